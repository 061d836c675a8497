// Form resources in the text format:
//
//   object Form1: TForm1
//     Caption = 'Form1'#13#10'second line'
//     Color = clBtnFace
//     Font.Style = [fsItalic]
//     OnCreate = FormCreate
//     object List1: TListBox
//       DataSource = DataSource1
//       Items.Strings = (
//         'one'
//         'two')
//     end
//     object Image1: TImage
//       Picture.Data = {
//         07544269746D6170}
//     end
//   end
//
// Reading creates the components (owned by the root), sets their properties in the order
// the text holds them, binds events to the root's published methods by name (case does not
// count), resolves references to components once the whole text is read, then calls Loaded
// on every component read. Writing stores what the declared defaults and stored predicates
// say. Malformed text raises EParserError / EReadError with its line and column. Built in
// FormReader.cpp and FormWriter.cpp.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "vcl/Classes.h"

// Reads Text into Instance, whose class must be the one the outer object names (or one it
// inherits from); with Instance null the root is created from the class registry, owned by
// Owner. Returns the root. On an error every component the reader created is freed again.
TComponent* ReadComponentResText(std::string_view Text, TComponent* Instance = nullptr,
                                 TComponent* Owner = nullptr);
// The text form of Instance and the components it writes (GetChildren).
String WriteComponentResText(TComponent* Instance);

// What DefineProperties procedures read and write through.
class TReader : public TFiler {
public:
  virtual Integer ReadInteger() = 0;
  virtual String ReadString() = 0;
  virtual bool ReadBoolean() = 0;
  virtual String ReadIdent() = 0;
  virtual void ReadListBegin() = 0;
  virtual bool EndOfList() = 0;
  virtual void ReadListEnd() = 0;
  // Binary data written as { hexadecimal digits }, line breaks allowed (Picture.Data ...).
  virtual std::vector<std::uint8_t> ReadBinary() = 0;
  // Raises EReadError at the current position of the text.
  [[noreturn]] virtual void Error(const String& Message) = 0;
};

class TWriter : public TFiler {
public:
  virtual void WriteInteger(Integer Value) = 0;
  virtual void WriteString(std::string_view Value) = 0;
  virtual void WriteBoolean(bool Value) = 0;
  virtual void WriteIdent(std::string_view Ident) = 0;
  virtual void WriteListBegin() = 0;
  virtual void WriteListEnd() = 0;
  virtual void WriteBinary(std::span<const std::uint8_t> Data) = 0;
};
