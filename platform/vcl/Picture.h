// Pictures: TGraphic (what a canvas can draw), TBitmap (a 32-bit image in memory that reads
// and writes BMP files) and TPicture (holds a graphic; what an image control shows and what
// a graphic field's data is assigned to). Included by vcl/Graphics.h.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "vcl/Graphics.h"
#include "vcl/gfx/Surface.h"

class TGraphic : public TPersistent {
  DECLARE_CLASS(TGraphic, TPersistent)
public:
  TGraphic() = default;

  virtual bool Empty() const = 0;
  virtual Integer Width() const = 0;
  virtual Integer Height() const = 0;
  virtual void SetWidth(Integer Value) = 0;
  virtual void SetHeight(Integer Value) = 0;
  // Reads the graphic from the whole of Data; damaged data raises EInvalidGraphic and
  // leaves the graphic as it was.
  virtual void LoadFromBytes(std::span<const std::uint8_t> Data) = 0;
  virtual std::vector<std::uint8_t> SaveToBytes() const = 0;
  // A new graphic of the same class holding the same image (the caller owns it).
  virtual TGraphic* Clone() const = 0;
  // EInvalidGraphic when the file cannot be read or written.
  void LoadFromFile(const String& FileName);
  void SaveToFile(const String& FileName) const;

  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value) { FTransparent = Value; }
  TNotifyEvent OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent Value) { FOnChange = Value; }

protected:
  friend class TCanvas;
  // Draws the graphic stretched over Rect of the canvas.
  virtual void Draw(TCanvas* ACanvas, const TRect& Rect) = 0;
  virtual void Changed(TObject* Sender);

private:
  bool FModified = false;
  bool FTransparent = false;
  TNotifyEvent FOnChange;
};
using TGraphicClass = TClassOf<TGraphic>;

DECLARE_ENUM(TPixelFormat, pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom)

class TBitmap : public TGraphic {
  DECLARE_CLASS(TBitmap, TGraphic)
public:
  TBitmap();
  ~TBitmap() override;
  void Assign(TPersistent* Source) override;

  bool Empty() const override { return FImage.Empty(); }
  Integer Width() const override { return FImage.Width(); }
  Integer Height() const override { return FImage.Height(); }
  void SetWidth(Integer Value) override { SetSize(Value, Height()); }
  void SetHeight(Integer Value) override { SetSize(Width(), Value); }
  // New pixels are black; EInvalidGraphic for a negative or too large size.
  void SetSize(Integer AWidth, Integer AHeight);
  void LoadFromBytes(std::span<const std::uint8_t> Data) override;
  // A BMP file in PixelFormat (24 bits for pfDevice and the formats BMP cannot hold).
  std::vector<std::uint8_t> SaveToBytes() const override;
  TGraphic* Clone() const override;

  // The format the bitmap was read in or is to be written in; the pixels are always 32-bit.
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TPixelFormat Value) { FPixelFormat = Value; }
  // The colour table of an indexed format (as read, or to be written).
  const std::vector<vcl::Pixel>& Palette() const { return FPalette; }
  void SetPalette(std::vector<vcl::Pixel> Value) { FPalette = std::move(Value); }

  // Draws on the pixels; the canvas lives as long as the bitmap.
  TCanvas* Canvas();
  vcl::Surface& Image() { return FImage; }
  const vcl::Surface& Image() const { return FImage; }

protected:
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

private:
  friend class TBitmapCanvas;
  void FreeContext();
  vcl::Surface FImage;
  TPixelFormat FPixelFormat = pfDevice;
  std::vector<vcl::Pixel> FPalette;
  TCanvas* FCanvas = nullptr;
  HDC FContext = nullptr;  // the canvas's context on FImage, made on first drawing
};

class TPicture : public TPersistent {
  DECLARE_CLASS(TPicture, TPersistent)
public:
  TPicture() = default;
  ~TPicture() override;

  // The graphic held, or nil; setting assigns a copy (nil empties the picture).
  TGraphic* Graphic() const { return FGraphic; }
  void SetGraphic(TGraphic* Value);
  // The graphic as a bitmap: an empty bitmap replaces any other graphic first.
  TBitmap* Bitmap();
  void SetBitmap(TBitmap* Value) { SetGraphic(Value); }
  Integer Width() const { return FGraphic ? FGraphic->Width() : 0; }
  Integer Height() const { return FGraphic ? FGraphic->Height() : 0; }

  // A picture, a graphic or nil; other sources are asked to assign themselves (AssignTo),
  // which is how a graphic field's data arrives.
  void Assign(TPersistent* Source) override;
  // BMP data; damaged data raises EInvalidGraphic and leaves the picture as it was.
  void LoadFromBytes(std::span<const std::uint8_t> Data);
  void LoadFromFile(const String& FileName);
  void SaveToFile(const String& FileName) const;

  TNotifyEvent OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent Value) { FOnChange = Value; }

protected:
  void AssignTo(TPersistent* Dest) override;
  virtual void Changed(TObject* Sender);

private:
  void Take(TGraphic* NewGraphic);
  TGraphic* FGraphic = nullptr;
  TNotifyEvent FOnChange;
};

// The data of a graphic blob field may begin with an 8-byte header (count 1, type 0x0100,
// size of the rest); this gives the data after it, or all the data when there is none.
std::span<const std::uint8_t> StripGraphicHeader(std::span<const std::uint8_t> Data);
