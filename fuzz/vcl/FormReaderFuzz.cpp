// Form-resource reader on arbitrary text: it must raise a read error or succeed, never crash
// or read out of bounds; what it accepted must write and read back.
#include <cstddef>
#include <cstdint>

#include "vcl/Streaming.h"

namespace {

DECLARE_ENUM(TFuzzMode, fmOne, fmTwo, fmThree)
using TFuzzModes = TSetOf<TFuzzMode>;

class TFuzzPart : public TPersistent {
  DECLARE_CLASS(TFuzzPart, TPersistent)
public:
  // The last argument tells the writer whether there is anything to store: with FData empty,
  // "Data" is left out and the object read back keeps its own empty vector.
  void DefineProperties(TFiler* Filer) override {
    Filer->DefineProperty(
        "Data", [this](TReader& Reader) { FData = Reader.ReadBinary(); },
        [this](TWriter& Writer) { Writer.WriteBinary(FData); }, !FData.empty());
  }
  String FText;
  Integer FSize = 8;
  TFuzzModes FModes;
  std::vector<std::uint8_t> FData;
};
DEFINE_CLASS(TFuzzPart) {
  Def.Property("Text", &TFuzzPart::FText, &TFuzzPart::FText);
  // The default must equal FSize's initializer. A value of 8 is not written, so a new part has to
  // start at 8 to read back the same; Mode and On below depend on their initializers likewise.
  Def.Property("Size", &TFuzzPart::FSize, &TFuzzPart::FSize).Default(8);
  Def.Property("Modes", &TFuzzPart::FModes, &TFuzzPart::FModes);
}

class TFuzzItem : public TComponent {
  DECLARE_CLASS(TFuzzItem, TComponent)
public:
  explicit TFuzzItem(TComponent* AOwner) : TComponent(AOwner) {}
  // The part and the list are made by the member initializers and freed here; FLink is only a
  // reference and is not freed.
  ~TFuzzItem() override {
    delete FPart;
    delete FLines;
  }
  Integer FWidth = 0;
  TFuzzMode FMode = fmOne;
  bool FOn = true;
  String FCaption;
  TFuzzPart* FPart = new TFuzzPart;
  TStrings* FLines = new TStringList;
  TFuzzItem* FLink = nullptr;
  TNotifyEvent FOnPing;
  TFuzzPart* GetPart() const { return FPart; }
  TStrings* GetLines() const { return FLines; }
};
DEFINE_CLASS(TFuzzItem) {
  Def.Property("Width", &TFuzzItem::FWidth, &TFuzzItem::FWidth);
  Def.Property("Mode", &TFuzzItem::FMode, &TFuzzItem::FMode).Default(fmOne);
  Def.Property("On", &TFuzzItem::FOn, &TFuzzItem::FOn).Default(true);
  Def.Property("Caption", &TFuzzItem::FCaption, &TFuzzItem::FCaption);
  // With a getter and no setter, Part and Lines are filled in place, so the pointers the
  // destructor deletes stay the same.
  Def.Property("Part", &TFuzzItem::GetPart);
  Def.Property("Lines", &TFuzzItem::GetLines);
  Def.Property("Link", &TFuzzItem::FLink, &TFuzzItem::FLink);
  Def.Property("OnPing", &TFuzzItem::FOnPing, &TFuzzItem::FOnPing);
}

class TFuzzRoot : public TFuzzItem {
  DECLARE_CLASS(TFuzzRoot, TFuzzItem)
public:
  explicit TFuzzRoot(TComponent* AOwner) : TFuzzItem(AOwner) {}
  void Ping(TObject*) {}
};
// Registered by name so that an OnPing value in the text can find a handler on the root.
DEFINE_CLASS(TFuzzRoot) { Def.Method("Ping", &TFuzzRoot::Ping); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string_view text(reinterpret_cast<const char*>(Data), Size);
  TFuzzRoot root(nullptr);
  try {
    ReadComponentResText(text, &root);
  } catch (const EReadError&) {
    // A refused input ends the run normally; an exception of a type not caught here escapes and
    // counts as a crash.
    return 0;
  } catch (const EComponentError&) {
    return 0;
  }
  String written = WriteComponentResText(&root);
  TFuzzRoot again(nullptr);
  ReadComponentResText(written, &again);  // must not raise: the writer only writes what reads
  // Compared with the first written text, not the input, which may spell the same values
  // differently.
  if (WriteComponentResText(&again) != written) __builtin_trap();
  return 0;
}
