// JPEG pictures, decoded through libjpeg's (6b) interface.
#pragma once

#include "Graphics.h"

// jf8Bit: decoded to at most 256 colours chosen for the picture (colour
// quantization), as on screens of 8 bits per pixel or fewer.
DECLARE_ENUM(TJPEGPixelFormat, jf24Bit, jf8Bit)

// A JPEG file image and the bitmap decoded from it. A new image decodes
// to 8 bits when the screen has 8 bits per pixel or fewer.
class TJPEGImage : public TGraphic {
  DECLARE_CLASS(TJPEGImage, TGraphic)
 public:
  void Create() override;
  void Destroy() override;
  void Assign(TPersistent* source) override;

  bool Empty() const override { return bitmap_->Empty(); }
  int Width() const override { return bitmap_->Width(); }
  int Height() const override { return bitmap_->Height(); }
  // The size comes from the data: EInvalidGraphicOperation.
  void SetWidth(int) override;
  void SetHeight(int) override;
  TJPEGPixelFormat PixelFormat() const { return pixelFormat_; }
  // Decodes the data again in the new format.
  void SetPixelFormat(TJPEGPixelFormat format);
  // The decoded picture: pf24bit, or pf8bit with its colour table.
  TBitmap* Bitmap() const { return bitmap_; }

  // EInvalidGraphic "JPEG error #n: text" for data libjpeg cannot decode;
  // the image keeps what it held. Warnings (a truncated file) are not
  // errors: what could be decoded is kept.
  void LoadFromStream(TStream& stream) override;
  // The JPEG data as read.
  void SaveToStream(TStream& stream) override;

 protected:
  void Draw(TCanvas* canvas, const TRect& rect) override;

 private:
  std::string data_;
  TBitmap* bitmap_ = nullptr;
  TJPEGPixelFormat pixelFormat_ = jf24Bit;
};

// Registers TJPEGImage for ".jpg" and ".jpeg" with the picture loader.
void InitializeJpeg();
void FinalizeJpeg();
