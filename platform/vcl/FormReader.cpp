// The form-resource reader.
//
// Sections: tokens (TParser) - values - objects and properties - fix-ups and Loaded -
// entry point. Every fault in the text becomes EParserError/EReadError with the line and
// column of the token at fault; nesting is bounded so hostile text cannot exhaust the stack.

#include "vcl/RegistryInternal.h"
#include "vcl/Streaming.h"

namespace {

// Turns form text into a live component tree in a single pass with one token of lookahead. The
// parser holds the current token, and the reader's methods test it, use it and step on. ReadRoot
// creates or adopts the root, then ReadObjectBody and ReadChild call each other for nested
// objects, while ReadProperty and ReadValue set properties through their type information.
// References to components wait in FFixups until the whole tree exists, and Loaded runs after they
// are set. A failure up to that point goes through Cleanup, which takes back what was created.
constexpr int MaxObjectDepth = 200;
// Counts the dots of a property path: 32 nested steps are accepted, the 33rd is an error. The
// writer stops at the same bound.
constexpr int MaxPathDepth = 32;

// ---------------------------------------------------------------------------------------
// Tokens

enum class TToken { Eof, Ident, String, Integer, Symbol, Binary };

// Both counts start at 1. Columns count bytes, since Advance adds one for each char, so a two-byte
// UTF-8 character takes two columns.
struct TPos {
  int Line = 1;
  int Column = 1;
};

// Holds only a view of the text, so the caller's buffer must outlive the parser. FToken,
// FTokenText, FSymbol and FTokenPos together describe the current token, and Next replaces them.
class TParser {
public:
  // The first token is read during construction, so text that opens with a malformed token throws
  // here, before a component exists or the caller's instance is touched.
  explicit TParser(std::string_view Text) : FText(Text) { Next(); }

  TToken Token() const { return FToken; }
  const String& Text() const { return FTokenText; }  // identifier, number text, string value
  char Symbol() const { return FSymbol; }
  TPos Pos() const { return FTokenPos; }
  // FSymbol keeps its old value when a token of another kind follows, so the kind has to be tested
  // as well.
  bool IsSymbol(char c) const { return FToken == TToken::Symbol && FSymbol == c; }
  bool IsIdent(std::string_view s) const { return FToken == TToken::Ident && SameText(FTokenText, s); }

  [[noreturn]] void Error(const String& Msg) const { throw EParserError(Msg, FTokenPos.Line, FTokenPos.Column); }
  void ExpectSymbol(char c) {
    if (!IsSymbol(c)) Error(String("'") + c + "' expected but " + Describe() + " found");
    Next();
  }
  String ExpectIdent(const char* What) {
    if (FToken != TToken::Ident) Error(String(What) + " expected but " + Describe() + " found");
    // Copied first, because Next clears the token text.
    String s = FTokenText;
    Next();
    return s;
  }
  String Describe() const {
    switch (FToken) {
      case TToken::Eof: return "end of file";
      case TToken::Ident: return "identifier '" + FTokenText + "'";
      case TToken::String: return "string";
      case TToken::Integer: return "number " + FTokenText;
      case TToken::Symbol: return String("'") + FSymbol + "'";
      case TToken::Binary: return "binary data";
    }
    return "token";
  }

  void Next() {
    SkipBlanks();
    // Taken after the blanks, so an error points at the token itself. The text is cleared here
    // because the Read methods only append to it.
    FTokenPos = FPos;
    FTokenText.clear();
    if (AtEnd()) {
      FToken = TToken::Eof;
      return;
    }
    char c = Peek();
    if (IsAlpha(c)) {
      ReadIdent();
    } else if (c == '\'' || c == '#') {
      ReadString();
    } else if (c == '{') {
      ReadBinaryToken();
    } else if (IsDigit(c) || c == '$' ||
               ((c == '-' || c == '+') && FOffset + 1 < FText.size() &&
                (IsDigit(FText[FOffset + 1]) || FText[FOffset + 1] == '$'))) {
      // A sign belongs to the number only when a digit or '$' follows directly: -5 is one token,
      // while the + between two string pieces stays a symbol for ReadStringValue.
      ReadNumber();
    } else {
      FToken = TToken::Symbol;
      FSymbol = c;
      Advance();
    }
  }

private:
  static bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  bool AtEnd() const { return FOffset >= FText.size(); }
  char Peek() const { return FText[FOffset]; }
  // Moves are made only through here, which keeps line and column in step with FOffset. The caller
  // must have checked AtEnd, since the character is read without a test.
  void Advance() {
    if (FText[FOffset] == '\n') {
      ++FPos.Line;
      FPos.Column = 1;
    } else {
      ++FPos.Column;
    }
    ++FOffset;
  }
  void SkipBlanks() {
    while (!AtEnd() && static_cast<unsigned char>(Peek()) <= ' ') Advance();
  }

  void ReadIdent() {
    // Dotted names (Font.Name, Form1.Button1) are one token.
    while (true) {
      while (!AtEnd() && (IsAlpha(Peek()) || IsDigit(Peek()))) {
        FTokenText += Peek();
        Advance();
      }
      // The dot is taken only when a letter or underscore follows. Font.Name is one token, but in
      // A.1 the dot is left over as a symbol.
      if (!AtEnd() && Peek() == '.' && FOffset + 1 < FText.size() && IsAlpha(FText[FOffset + 1])) {
        FTokenText += '.';
        Advance();
        continue;
      }
      break;
    }
    FToken = TToken::Ident;
  }

  void ReadNumber() {
    // Collected generously, then judged by the integer conversion, so "1.5" or "12ab"
    // is reported as one bad number rather than as a puzzling next token.
    FTokenText += Peek();
    Advance();
    while (!AtEnd() && (IsAlpha(Peek()) || IsDigit(Peek()) || Peek() == '$' || Peek() == '.')) {
      FTokenText += Peek();
      Advance();
    }
    FToken = TToken::Integer;
  }

  void ReadString() {
    // 'quoted' pieces ('' is one quote) and #nn character codes, written side by side.
    while (!AtEnd()) {
      if (Peek() == '\'') {
        Advance();
        while (true) {
          // A quoted piece must close on its own line. FTokenPos still marks the start of the
          // whole token, so that is the place reported.
          if (AtEnd() || Peek() == '\n' || Peek() == '\r') Error("Unterminated string");
          if (Peek() == '\'') {
            Advance();
            // Two quotes in a row stand for one, so 'It''s' gives It's. A single quote ends the
            // piece, and the outer loop then looks for another piece directly behind it.
            if (!AtEnd() && Peek() == '\'') {
              FTokenText += '\'';
              Advance();
              continue;
            }
            break;
          }
          FTokenText += Peek();
          Advance();
        }
      } else if (Peek() == '#') {
        TPos at = FPos;
        Advance();
        std::uint32_t code = 0;
        int digits = 0;
        bool hex = !AtEnd() && Peek() == '$';
        if (hex) Advance();
        while (!AtEnd() && (hex ? HexValue(Peek()) >= 0 : IsDigit(Peek()))) {
          code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(hex ? HexValue(Peek()) : Peek() - '0');
          // Tested after each digit, so code is at most 0x10FFFF before the next multiplication
          // and cannot wrap in 32 bits, however many digits follow.
          if (code > 0x10FFFF) {
            FTokenPos = at;
            Error("Character code out of range");
          }
          ++digits;
          Advance();
        }
        if (digits == 0) {
          FTokenPos = at;
          Error("Character code expected after '#'");
        }
        AppendCode(code);
      } else {
        break;
      }
    }
    FToken = TToken::String;
  }
  void ReadBinaryToken() {
    // { hex digits }: pairs of digits, blanks and line breaks anywhere between pairs.
    Advance();
    while (true) {
      SkipBlanks();
      if (AtEnd()) Error("'}' expected but end of file found");
      if (Peek() == '}') {
        Advance();
        break;
      }
      // Blanks are skipped only before a pair: 0A FF is two bytes, but in 0 A the first digit
      // meets a blank and is refused. An odd digit before the closing brace fails the same way,
      // and the error is placed on that digit.
      TPos at = FPos;
      int hi = HexValue(Peek());
      Advance();
      int lo = AtEnd() ? -1 : HexValue(Peek());
      if (hi < 0 || lo < 0) {
        FTokenPos = at;
        Error("Invalid binary value");
      }
      Advance();
      FTokenText += static_cast<char>(hi * 16 + lo);
    }
    FToken = TToken::Binary;
  }
  static int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  // Larger codes are split into six-bit groups below a lead byte: #8364 is 0x20AC and becomes E2
  // 82 AC. The limit at 255 matters to the writer, whose codes are single bytes: #233 must give
  // back the one byte E9.
  void AppendCode(std::uint32_t code) {
    // Codes up to 255 are bytes as they were written; larger ones are characters in UTF-8.
    if (code <= 0xFF) {
      FTokenText += static_cast<char>(code);
    } else if (code <= 0x7FF) {
      FTokenText += static_cast<char>(0xC0 | (code >> 6));
      FTokenText += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code <= 0xFFFF) {
      FTokenText += static_cast<char>(0xE0 | (code >> 12));
      FTokenText += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      FTokenText += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      FTokenText += static_cast<char>(0xF0 | (code >> 18));
      FTokenText += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      FTokenText += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      FTokenText += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  std::string_view FText;
  std::size_t FOffset = 0;
  TPos FPos;
  TPos FTokenPos;
  TToken FToken = TToken::Eof;
  String FTokenText;
  char FSymbol = 0;
};

// A component reference whose target may not have been read yet. Pos is the place of the value,
// kept so that an unresolved name can be reported there long after the parser has moved on.
struct TFixup {
  TObject* Instance;
  const TPropInfo* Prop;
  String Name;
  TPos Pos;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// The reader

class TReaderImpl : public TReader {
public:
  explicit TReaderImpl(std::string_view Text) : FParser(Text) {}

  TComponent* ReadRoot(TComponent* Instance, TComponent* Owner);

  // TFiler / TReader
  void DefineProperty(std::string_view Name, TReaderProc ReadData, TWriterProc, bool) override {
    // ReadProperty puts the name it looks for into FDefinedWanted and calls DefineProperties. The
    // properties declared there arrive here, and only the first match that has a read routine
    // consumes the value.
    if (!FDefinedWanted.empty() && !FDefinedFound && SameText(Name, FDefinedWanted) && ReadData) {
      FDefinedFound = true;
      ReadData(*this);
    }
  }
  TComponent* Root() const override { return FRoot; }
  Integer ReadInteger() override {
    if (FParser.Token() != TToken::Integer) FParser.Error("Integer expected but " + FParser.Describe() + " found");
    Integer v = ToInteger();
    FParser.Next();
    return v;
  }
  String ReadString() override {
    if (FParser.Token() != TToken::String) FParser.Error("String expected but " + FParser.Describe() + " found");
    return ReadStringValue();
  }
  bool ReadBoolean() override {
    if (FParser.IsIdent("True")) {
      FParser.Next();
      return true;
    }
    if (FParser.IsIdent("False")) {
      FParser.Next();
      return false;
    }
    FParser.Error("Boolean expected but " + FParser.Describe() + " found");
  }
  String ReadIdent() override { return FParser.ExpectIdent("Identifier"); }
  void ReadListBegin() override { FParser.ExpectSymbol('('); }
  bool EndOfList() override {
    // A loop that reads items until this returns true would never finish on a list without ')', so
    // the end of the text raises an error instead.
    if (FParser.Token() == TToken::Eof) FParser.Error("')' expected but end of file found");
    return FParser.IsSymbol(')');
  }
  void ReadListEnd() override { FParser.ExpectSymbol(')'); }
  std::vector<std::uint8_t> ReadBinary() override {
    if (FParser.Token() != TToken::Binary)
      FParser.Error("Binary data expected but " + FParser.Describe() + " found");
    // The decoded bytes sit in the token text and must be copied before Next clears it.
    std::vector<std::uint8_t> data(FParser.Text().begin(), FParser.Text().end());
    FParser.Next();
    return data;
  }
  [[noreturn]] void Error(const String& Message) override {
    // This is the position of the current token, which is the one after the value if a Read method
    // has already consumed that value.
    TPos p = FParser.Pos();
    throw EReadError(Message, p.Line, p.Column);
  }

private:
  [[noreturn]] void ErrorAt(TPos p, const String& Message) { throw EReadError(Message, p.Line, p.Column); }
  // Leaves the token in place, so ReadValue can check the range before it steps on.
  Integer ToInteger() {
    Integer v = 0;
    if (!TryStrToInt(FParser.Text(), v)) FParser.Error("Invalid integer value " + FParser.Text());
    return v;
  }
  // Joins 'ab' + 'cd' to abcd. A + without a string behind it is an error, so a broken
  // continuation does not pass as a shorter string.
  String ReadStringValue() {
    String s = FParser.Text();
    FParser.Next();
    while (FParser.IsSymbol('+')) {  // long strings continue on the next line
      FParser.Next();
      if (FParser.Token() != TToken::String) FParser.Error("String expected but " + FParser.Describe() + " found");
      s += FParser.Text();
      FParser.Next();
    }
    return s;
  }

  void ReadObjectBody(TComponent* Component, int Depth);
  TComponent* ReadChild(TComponent* Parent, int Depth);
  void ReadProperty(TPersistent* Instance);
  void ReadValue(TObject* Instance, const TPropInfo* Prop, TPos NamePos);
  void ResolveFixups();
  void Cleanup(TComponent* Instance);
  // Marks the component as being read and enters it for the Loaded round. It is called right after
  // creation, so the name and property setters already run with both states on.
  void Start(TComponent* C) {
    C->IncludeState(csLoading);
    C->IncludeState(csReading);
    FLoaded.push_back(C);
  }

  TParser FParser;
  TComponent* FRoot = nullptr;
  bool FRootCreated = false;
  std::vector<TComponent*> FCreated;  // children made by the reader, in order
  std::vector<TComponent*> FLoaded;   // root first, then every component read
  std::vector<TFixup> FFixups;
  // The name sought through DefineProperties; empty outside such a search, which makes
  // DefineProperty do nothing.
  String FDefinedWanted;
  bool FDefinedFound = false;
};

// ---------------------------------------------------------------------------------------
// Objects and properties

TComponent* TReaderImpl::ReadRoot(TComponent* Instance, TComponent* Owner) {
  try {
    if (!FParser.IsIdent("object")) FParser.Error("'object' expected but " + FParser.Describe() + " found");
    FParser.Next();
    TPos classPos = FParser.Pos();
    String name = FParser.ExpectIdent("Component name");
    String className;
    // Two forms are accepted: object Panel1: TPanel, and object TPanel for a component without a
    // name, where the single identifier is the class.
    if (FParser.IsSymbol(':')) {
      FParser.Next();
      classPos = FParser.Pos();
      className = FParser.ExpectIdent("Class name");
    } else {
      className = name;
      name.clear();
    }
    if (Instance) {
      bool fits = false;
      // Walks up the ancestors, so text that names a base class can be read into an instance of a
      // derived one. Only names are compared; GetClass is not asked.
      for (TClass c = Instance->ClassType(); c && !fits; c = c->ClassParent())
        fits = SameText(c->ClassName(), className);
      if (!fits) ErrorAt(classPos, "A " + className + " cannot be read into a " + Instance->ClassName());
      FRoot = Instance;
    } else {
      TClass c = GetClass(className);
      if (!c) ErrorAt(classPos, "Class " + className + " not found");
      if (!c->InheritsFrom(TComponent::StaticClass()) || !c->CanCreate())
        ErrorAt(classPos, "Class " + className + " is no component class that can be created");
      // The flag is global, so it is up only while the constructor runs and is lowered on both
      // ways out. Otherwise it would still be set when components are created elsewhere.
      vcl_internal::GConstructingForRead = true;
      try {
        FRoot = c->Create(Owner);
      } catch (...) {
        vcl_internal::GConstructingForRead = false;
        throw;
      }
      vcl_internal::GConstructingForRead = false;
      // Set only once Create has returned. If the constructor throws, FRoot is still null and
      // Cleanup has no root to delete.
      FRootCreated = true;
    }
    Start(FRoot);
    if (!name.empty()) {
      try {
        FRoot->SetName(name);
      } catch (const EComponentError& e) {
        ErrorAt(classPos, e.Message());
      }
    }
    ReadObjectBody(FRoot, 0);
    if (FParser.Token() != TToken::Eof) FParser.Error("End of file expected but " + FParser.Describe() + " found");
    // All components are created and named by now, so references to ones further down in the text
    // can be found too.
    ResolveFixups();
  } catch (...) {
    Cleanup(Instance);
    throw;
  }
  // Two separate rounds: csReading is off for the whole tree before the first Loaded runs, so a
  // Loaded that touches another component does not find it still being read.
  for (TComponent* c : FLoaded) c->ExcludeState(csReading);
  for (TComponent* c : FLoaded) c->Loaded();
  return FRoot;
}

// Children are owned by the root, so deleting a root made here is enough. A root supplied by the
// caller survives: the children added to it are deleted newest first, so inner ones go before
// those they were placed in, and its two states are taken back. Property values already set on it
// stay.
void TReaderImpl::Cleanup(TComponent* Instance) {
  vcl_internal::GConstructingForRead = false;
  if (FRootCreated) {
    delete FRoot;  // frees every child it owns
  } else {
    for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it) delete *it;
    if (Instance) {
      Instance->ExcludeState(csReading);
      Instance->ExcludeState(csLoading);
    }
  }
  FCreated.clear();
  FLoaded.clear();
  FFixups.clear();
}

// Reads up to and including the 'end' that closes Component; properties and child objects may be
// mixed. The keywords are tested before property names and without regard to case, so a property
// with such a plain name cannot be read.
void TReaderImpl::ReadObjectBody(TComponent* Component, int Depth) {
  while (true) {
    if (FParser.Token() == TToken::Eof) FParser.Error("'end' expected but end of file found");
    if (FParser.IsIdent("end")) {
      FParser.Next();
      return;
    }
    if (FParser.IsIdent("object")) {
      ReadChild(Component, Depth + 1);
      continue;
    }
    if (FParser.IsIdent("inherited") || FParser.IsIdent("inline"))
      FParser.Error("Inherited and inline objects are not supported");
    ReadProperty(Component);
  }
}

TComponent* TReaderImpl::ReadChild(TComponent* Parent, int Depth) {
  // The root is depth 0, so 200 levels of children are accepted and level 201 is refused.
  if (Depth > MaxObjectDepth) FParser.Error("Objects nested too deeply");
  FParser.Next();  // object
  TPos namePos = FParser.Pos();
  String name = FParser.ExpectIdent("Component name");
  TPos classPos = namePos;
  String className;
  if (FParser.IsSymbol(':')) {
    FParser.Next();
    classPos = FParser.Pos();
    className = FParser.ExpectIdent("Class name");
  } else {
    className = name;
    name.clear();
  }
  TClass c = GetClass(className);
  if (!c) ErrorAt(classPos, "Class " + className + " not found");
  if (!c->InheritsFrom(TComponent::StaticClass()) || !c->CanCreate())
    ErrorAt(classPos, "Class " + className + " is no component class that can be created");
  TComponent* child = nullptr;
  vcl_internal::GConstructingForRead = true;
  try {
    // The root owns each child, however deep it is nested; Parent receives it only through
    // SetParentComponent. This lets ResolveFixups find names by searching the root alone.
    child = c->Create(FRoot);
  } catch (...) {
    vcl_internal::GConstructingForRead = false;
    throw;
  }
  vcl_internal::GConstructingForRead = false;
  // Recorded before the steps below can throw, so that Cleanup knows of the child.
  FCreated.push_back(child);
  Start(child);
  if (!name.empty()) {
    try {
      child->SetName(name);
    } catch (const EComponentError& e) {
      ErrorAt(namePos, e.Message());
    }
  }
  try {
    // The child is placed before its own properties are read, so their setters run with the parent
    // already in place.
    child->SetParentComponent(Parent);
  } catch (const EInvalidCast&) {
    ErrorAt(classPos, "A " + className + " cannot be placed inside a " + Parent->ClassName());
  }
  ReadObjectBody(child, Depth);
  // Only csReading ends here. csLoading stays on, since references and Loaded are still to come.
  child->ExcludeState(csReading);
  return child;
}

void TReaderImpl::ReadProperty(TPersistent* Instance) {
  TPos namePos = FParser.Pos();
  String path = FParser.ExpectIdent("Property name");
  FParser.ExpectSymbol('=');
  // Walk the nested objects: Font.Name, ReadonlyAttr.Font.Style ...
  TObject* obj = Instance;
  std::size_t start = 0;
  int depth = 0;
  String prefix;
  // For Font.Name the first pass cuts out Font and moves obj to the object it holds. The second
  // finds no further dot, so Name is the property to set on that object.
  while (true) {
    std::size_t dot = path.find('.', start);
    String part = path.substr(start, dot == String::npos ? String::npos : dot - start);
    if (dot == String::npos) {
      if (const TPropInfo* p = GetPropInfo(obj, part)) {
        ReadValue(obj, p, namePos);
        return;
      }
      // Not published: perhaps a value the object defines itself (Strings of a list).
      if (Is<TPersistent>(obj)) {
        auto* pers = static_cast<TPersistent*>(obj);
        FDefinedWanted = part;
        FDefinedFound = false;
        // FDefinedWanted must be empty again on both ways out, or a later DefineProperties call
        // could take an unrelated value for this name.
        try {
          pers->DefineProperties(this);
        } catch (...) {
          FDefinedWanted.clear();
          throw;
        }
        FDefinedWanted.clear();
        if (FDefinedFound) return;
      }
      ErrorAt(namePos, "Property " + path + " does not exist");
    }
    if (++depth > MaxPathDepth) ErrorAt(namePos, "Property path too long");
    const TPropInfo* p = GetPropInfo(obj, part);
    if (!p) ErrorAt(namePos, "Property " + prefix + part + " does not exist");
    if (p->PropType->Kind != tkClass || !p->GetObj)
      ErrorAt(namePos, "Property " + prefix + part + " has no nested values");
    TObject* sub = p->GetObj(obj);
    // The reader does not create objects along a path; the property must already hold one.
    if (!sub) ErrorAt(namePos, "Property " + prefix + part + " holds no object");
    if (Is<TComponent>(sub) && !Is<TComponent>(Instance))
      ErrorAt(namePos, "Property " + prefix + part + " refers to a component");
    obj = sub;
    prefix += part + ".";
    start = dot + 1;
  }
}

void TReaderImpl::ReadValue(TObject* Instance, const TPropInfo* Prop, TPos NamePos) {
  PTypeInfo type = Prop->PropType;
  TPos valuePos = FParser.Pos();
  auto invalid = [&]() { ErrorAt(valuePos, "Invalid property value for " + Prop->Name); };
  // A missing setter is reported at the property name, a bad value at the value.
  auto needSetter = [&](bool has) {
    if (!has) ErrorAt(NamePos, "Property " + Prop->Name + " is read-only");
  };
  switch (type->Kind) {
    case tkInteger: {
      needSetter(bool(Prop->SetOrd));
      std::int64_t v = 0;
      if (FParser.Token() == TToken::Integer) {
        v = ToInteger();
      } else if (FParser.Token() == TToken::Ident) {
        // A name of the type (clBtnFace), or a number the integer conversion accepts
        // although it reads like a name (xFF).
        Integer iv = 0;
        if (!FindIdentToInt(type, FParser.Text(), iv) && !TryStrToInt(FParser.Text(), iv)) invalid();
        v = iv;
      } else {
        invalid();
      }
      // The range counts only if MaxValue lies above MinValue; equal bounds mean no limit. With
      // 0..4294967295, -1 fails as a signed value but passes as 4294967295. With 0..255 both tries
      // fail.
      if (type->MaxValue > type->MinValue && (v < type->MinValue || v > type->MaxValue)) {
        // Unsigned types: a 32-bit hexadecimal value above the signed range.
        std::int64_t u = static_cast<std::uint32_t>(v);
        if (u < type->MinValue || u > type->MaxValue) ErrorAt(valuePos, "Value out of range for " + Prop->Name);
        v = u;
      }
      FParser.Next();
      Prop->SetOrd(Instance, v);
      return;
    }
    case tkEnumeration: {
      needSetter(bool(Prop->SetOrd));
      if (FParser.Token() != TToken::Ident) invalid();
      int v = GetEnumValue(type, FParser.Text());
      if (v < 0) invalid();
      FParser.Next();
      Prop->SetOrd(Instance, v);
      return;
    }
    case tkSet: {
      needSetter(bool(Prop->SetOrd));
      if (!FParser.IsSymbol('[')) invalid();
      FParser.Next();
      std::uint64_t bits = 0;
      if (!FParser.IsSymbol(']')) {
        while (true) {
          TPos elemPos = FParser.Pos();
          if (FParser.Token() != TToken::Ident)
            FParser.Error("Set element expected but " + FParser.Describe() + " found");
          int e = GetEnumValue(type->CompType, FParser.Text());
          // The mask has 64 bits, and a shift by 64 or more would be undefined.
          if (e < 0 || e >= 64) ErrorAt(elemPos, "Invalid set element " + FParser.Text());
          // Elements 0 and 2 give 1 | 4 = 5. Naming an element twice changes nothing.
          bits |= std::uint64_t{1} << e;
          FParser.Next();
          // A comma must be followed by another element, so a trailing comma is an error. Empty
          // brackets skip the loop and store 0.
          if (FParser.IsSymbol(']')) break;
          FParser.ExpectSymbol(',');
        }
      }
      FParser.Next();
      Prop->SetOrd(Instance, static_cast<std::int64_t>(bits));
      return;
    }
    case tkString: {
      needSetter(bool(Prop->SetStr));
      if (FParser.Token() != TToken::String) invalid();
      Prop->SetStr(Instance, ReadStringValue());
      return;
    }
    case tkClass: {
      if (FParser.Token() != TToken::Ident) invalid();
      needSetter(bool(Prop->SetObj));
      // Only a component can be given by name. Other objects, such as a font, are filled through a
      // dotted path.
      if (!type->ClassType->InheritsFrom(TComponent::StaticClass())) invalid();
      if (SameText(FParser.Text(), "nil")) {
        FParser.Next();
        Prop->SetObj(Instance, nullptr);
        return;
      }
      // The name may belong to a component further down, so nothing is looked up yet; nil needs no
      // lookup and was set at once.
      FFixups.push_back(TFixup{Instance, Prop, FParser.Text(), valuePos});
      FParser.Next();
      return;
    }
    case tkMethod: {
      needSetter(bool(Prop->SetMethod));
      if (FParser.Token() != TToken::Ident) invalid();
      if (SameText(FParser.Text(), "nil")) {
        FParser.Next();
        Prop->SetMethod(Instance, TMethod());
        return;
      }
      // Handlers are looked up in the root's class, not in that of the component being read, and
      // bound to the root: the event of a nested button calls a method of its form.
      const TMethodInfo* m = FindPublishedMethod(FRoot->ClassType(), FParser.Text());
      if (!m) ErrorAt(valuePos, "Method " + FParser.Text() + " not found in " + FRoot->ClassName());
      // A missing signature on either side is refused like a different one, since the event would
      // otherwise call a method whose parameters are not known to match.
      if (!type->Signature || !m->Method.Signature || *type->Signature != *m->Method.Signature)
        ErrorAt(valuePos, "Method " + m->Name + " does not fit event " + Prop->Name);
      FParser.Next();
      Prop->SetMethod(Instance, m->Bind(FRoot));
      return;
    }
    case tkUnknown: break;
  }
  invalid();
}

// ---------------------------------------------------------------------------------------
// Fix-ups

void TReaderImpl::ResolveFixups() {
  for (const TFixup& f : FFixups) {
    TComponent* target = nullptr;
    std::size_t dot = f.Name.find('.');
    if (dot == String::npos) {
      // A bare name means the root itself or a component it owns. The dotted form must begin with
      // the root's name: with root Form1, Form1.Button1 looks up Button1.
      target = SameText(f.Name, FRoot->Name()) ? FRoot : FRoot->FindComponent(f.Name);
    } else if (SameText(f.Name.substr(0, dot), FRoot->Name())) {
      target = FRoot->FindComponent(f.Name.substr(dot + 1));
    }
    if (!target) ErrorAt(f.Pos, "Unresolved component reference " + f.Name);
    // The class can be checked only now, as ReadValue had no more than the name.
    if (!target->InheritsFrom(f.Prop->PropType->ClassType))
      ErrorAt(f.Pos,
              "Invalid property value for " + f.Prop->Name + ": " + f.Name + " is a " + target->ClassName());
    f.Prop->SetObj(f.Instance, target);
  }
  FFixups.clear();
}

// ---------------------------------------------------------------------------------------
// Entry point

TComponent* ReadComponentResText(std::string_view Text, TComponent* Instance, TComponent* Owner) {
  // One reader serves one call. With an Instance the text is read into it and Owner is not used;
  // without one the root is created for Owner.
  TReaderImpl reader(Text);
  return reader.ReadRoot(Instance, Owner);
}
