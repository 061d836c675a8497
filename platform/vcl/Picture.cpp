// TGraphic, TBitmap and TPicture.
#include <fstream>
#include <iterator>
#include <memory>

#include "vcl/Graphics.h"
#include "vcl/gfx/BmpCodec.h"

// ---- TGraphic ---------------------------------------------------------------------------

DEFINE_CLASS(TGraphic) {}

// Reads the whole file into memory and passes it to the virtual LoadFromBytes, so a graphic class
// supplies only its decoder. A failed open or read throws before the graphic is touched.
void TGraphic::LoadFromFile(const String& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) throw EInvalidGraphic("Cannot open file \"" + FileName + "\"");
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw EInvalidGraphic("Cannot read file \"" + FileName + "\"");
  LoadFromBytes(bytes);
}

void TGraphic::SaveToFile(const String& FileName) const {
  // The bytes are made before the file is opened, so an exception while encoding does not truncate
  // an existing file.
  const std::vector<std::uint8_t> bytes = SaveToBytes();
  std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered; testing the stream only afterwards catches a failed
  // open, write or flush in one place.
  out.close();
  if (!out) throw EInvalidGraphic("Cannot write file \"" + FileName + "\"");
}

void TGraphic::Changed(TObject*) {
  FModified = true;
  if (FOnChange) FOnChange(this);
}

// ---- TBitmap ----------------------------------------------------------------------------

// The canvas of a bitmap draws through a context on the bitmap's own pixels.
class TBitmapCanvas : public TCanvas {
public:
  explicit TBitmapCanvas(TBitmap* Bitmap) : FBitmap(Bitmap) {}

protected:
  // The context belongs to the bitmap, which deletes it in FreeContext; the canvas only borrows
  // the handle.
  void CreateHandle() override {
    if (!FBitmap->FContext) FBitmap->FContext = CreateSurfaceDC(&FBitmap->FImage);
    SetHandle(FBitmap->FContext);
  }
  // Passes drawing on to the bitmap, which marks itself modified and fires its OnChange; for a
  // bitmap held by a TPicture that leads on to the picture's own OnChange.
  void Changed() override {
    TCanvas::Changed();
    FBitmap->Changed(FBitmap);
  }

private:
  TBitmap* FBitmap;
};

DEFINE_CLASS(TBitmap) {}

TBitmap::TBitmap() = default;

// FreeContext still uses the canvas, so it must run before the canvas is deleted.
TBitmap::~TBitmap() {
  FreeContext();
  delete FCanvas;
}

// Takes the handle from the canvas before deleting the context, so the canvas is not left with a
// dead one. CreateHandle makes a new context when FContext is null.
void TBitmap::FreeContext() {
  if (FCanvas) FCanvas->SetHandle(nullptr);
  if (FContext) DeleteDC(FContext);
  FContext = nullptr;
}

TCanvas* TBitmap::Canvas() {
  if (!FCanvas) FCanvas = new TBitmapCanvas(this);
  return FCanvas;
}

void TBitmap::SetSize(Integer AWidth, Integer AHeight) {
  if (AWidth == Width() && AHeight == Height()) return;
  // The product is taken in 64 bits because two permitted sides may still give too many pixels:
  // 65536 * 65536 would wrap to 0 in 32 bits.
  if (AWidth < 0 || AHeight < 0 || AWidth > vcl::Surface::kMaxSide || AHeight > vcl::Surface::kMaxSide ||
      static_cast<std::int64_t>(AWidth) * AHeight > vcl::Surface::kMaxPixels)
    throw EInvalidGraphic("Bitmap size out of range");
  // A context knows the size of its surface: make a new one after the change.
  FreeContext();
  FImage.Resize(AWidth, AHeight, 0);
  Changed(this);
}

// Nil empties the image and palette but keeps the pixel format. The context is freed before FImage
// is replaced because it draws on that surface.
void TBitmap::Assign(TPersistent* Source) {
  if (!Source) {
    FreeContext();
    FImage = vcl::Surface();
    FPalette.clear();
    Changed(this);
    return;
  }
  if (auto* b = dynamic_cast<TBitmap*>(Source)) {
    if (b == this) return;
    FreeContext();
    FImage = b->FImage;
    FPixelFormat = b->FPixelFormat;
    FPalette = b->FPalette;
    SetTransparent(b->Transparent());
    Changed(this);
    return;
  }
  inherited::Assign(Source);
}

// Assign takes a non-const source but only reads from it, hence the cast. It leaves the copy
// marked as modified, so the flag is cleared; OnChange is not copied.
TGraphic* TBitmap::Clone() const {
  auto* b = new TBitmap;
  b->Assign(const_cast<TBitmap*>(this));
  b->SetModified(false);
  return b;
}

void TBitmap::LoadFromBytes(std::span<const std::uint8_t> Data) {
  if (Data.empty()) {  // no data is an empty bitmap, as an empty field gives
    Assign(nullptr);
    return;
  }
  // Decoding goes into a local image first, so an exception here leaves the context, pixels and
  // palette unchanged.
  vcl::BmpImage img = vcl::DecodeBmp(Data);
  FreeContext();
  FImage = std::move(img.pixels);
  FPalette = std::move(img.palette);
  switch (img.bitCount) {
    case 1: FPixelFormat = pf1bit; break;
    case 4: FPixelFormat = pf4bit; break;
    case 8: FPixelFormat = pf8bit; break;
    case 16: FPixelFormat = pf16bit; break;
    case 32: FPixelFormat = pf32bit; break;
    default: FPixelFormat = pf24bit; break;
  }
  Changed(this);
}

// An empty bitmap gives no bytes, which LoadFromBytes turns back into an empty bitmap. A bitmap
// read from a 16-bit file is written with 24 bits.
std::vector<std::uint8_t> TBitmap::SaveToBytes() const {
  if (Empty()) return {};
  int bits = 24;
  switch (FPixelFormat) {
    case pf1bit: bits = 1; break;
    case pf4bit: bits = 4; break;
    case pf8bit: bits = 8; break;
    case pf32bit: bits = 32; break;
    default: break;
  }
  return vcl::EncodeBmp(FImage, bits,
                        bits <= 8 ? std::span<const vcl::Pixel>(FPalette) : std::span<const vcl::Pixel>());
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (Empty()) return;
  HDC dst = ACanvas->Handle();
  // A temporary source context is used, so drawing does not disturb the one the bitmap's canvas
  // may hold.
  HDC src = CreateSurfaceDC(&FImage);
  StretchBlt(dst, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), src, 0, 0, Width(), Height(), SRCCOPY);
  DeleteDC(src);
}

// ---- TPicture ---------------------------------------------------------------------------

DEFINE_CLASS(TPicture) {}

TPicture::~TPicture() { delete FGraphic; }

// Takes ownership of NewGraphic and deletes the old graphic first, so it must not be given the
// graphic already held. It replaces the new graphic's OnChange handler with the picture's and
// reports a change, for nil too.
void TPicture::Take(TGraphic* NewGraphic) {
  delete FGraphic;
  FGraphic = NewGraphic;
  if (FGraphic) FGraphic->SetOnChange(TNotifyEvent(this, &TPicture::Changed));
  Changed(this);
}

void TPicture::SetGraphic(TGraphic* Value) {
  if (Value == FGraphic && Value) return;
  Take(Value ? Value->Clone() : nullptr);
}

// The cast also fails for nil, so an empty picture gets a bitmap as well. That replacement fires
// OnChange, although the caller only asked for the bitmap.
TBitmap* TPicture::Bitmap() {
  if (!dynamic_cast<TBitmap*>(FGraphic)) Take(new TBitmap);
  return static_cast<TBitmap*>(FGraphic);
}

void TPicture::Assign(TPersistent* Source) {
  if (!Source) {
    SetGraphic(nullptr);
  } else if (auto* p = dynamic_cast<TPicture*>(Source)) {
    if (p != this) SetGraphic(p->FGraphic);
  } else if (auto* g = dynamic_cast<TGraphic*>(Source)) {
    SetGraphic(g);
  } else {
    inherited::Assign(Source);
  }
}

// Serves a graphic that is assigned from a picture: the held graphic is assigned to Dest, so Dest
// gets the image and not the picture.
void TPicture::AssignTo(TPersistent* Dest) {
  if (FGraphic && dynamic_cast<TGraphic*>(Dest)) {
    Dest->Assign(FGraphic);
    return;
  }
  inherited::AssignTo(Dest);
}

// The bitmap is filled before Take is called, so an exception frees the new bitmap and keeps the
// old graphic. Empty data leaves the picture holding an empty bitmap, not nil.
void TPicture::LoadFromBytes(std::span<const std::uint8_t> Data) {
  auto b = std::make_unique<TBitmap>();
  b->LoadFromBytes(Data);
  b->SetModified(false);
  Take(b.release());
}

void TPicture::LoadFromFile(const String& FileName) {
  auto b = std::make_unique<TBitmap>();
  b->LoadFromFile(FileName);
  b->SetModified(false);
  Take(b.release());
}

// With no graphic held, no file is created or changed.
void TPicture::SaveToFile(const String& FileName) const {
  if (FGraphic) FGraphic->SaveToFile(FileName);
}

void TPicture::Changed(TObject*) {
  if (FOnChange) FOnChange(this);
}

std::span<const std::uint8_t> StripGraphicHeader(std::span<const std::uint8_t> Data) {
  if (Data.size() < 8) return Data;
  const unsigned count = Data[0] | (Data[1] << 8), type = Data[2] | (Data[3] << 8);
  const std::uint32_t size = static_cast<std::uint32_t>(Data[4]) | (static_cast<std::uint32_t>(Data[5]) << 8) |
                             (static_cast<std::uint32_t>(Data[6]) << 16) |
                             (static_cast<std::uint32_t>(Data[7]) << 24);
  // All three fields must match, read low byte first. For 108 bytes starting 01 00 00 01 64 00 00
  // 00, count is 1, type 0x0100 and size 100 = 108 - 8, so the last 100 bytes are returned. A BMP
  // file starts with "BM", which reads as count 0x4D42 and is left whole. The result is a view
  // into Data, not a copy.
  if (count == 1 && type == 0x0100 && size == Data.size() - 8) return Data.subspan(8);
  return Data;
}
