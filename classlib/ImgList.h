// Image lists: pictures of one size kept in a system image list, drawn
// by index (tool bars, menus, tray animation, bit-button glyphs).
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "Graphics.h"

struct TImageListDeleter {
  void operator()(HIMAGELIST h) const { ImageList_Destroy(h); }
};

// In form descriptions the images are the defined binary property
// "Bitmap": a BMP file with all images side by side (image i at x = i *
// Width, the strip Height pixels high), optionally followed by a second,
// monochrome BMP file of the same size with their masks (white =
// transparent). Without the masks, the strip's bottom-left pixel gives
// the transparent colour. The strip's BMP header must state its file
// size when the masks follow.
class TCustomImageList : public TComponent {
  DECLARE_CLASS(TCustomImageList, TComponent)
 public:
  void Loaded() override;

  // The system image list, made on first use.
  HIMAGELIST Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }
  // Takes ownership of a list; its image size becomes Width and Height.
  void SetHandle(HIMAGELIST list);

  int Width() const { return width_; }
  // A new image size empties the list.
  void SetWidth(int width) { SetSize(width, height_); }
  int Height() const { return height_; }
  void SetHeight(int height) { SetSize(width_, height); }
  void SetSize(int width, int height);
  // clNone: images are drawn transparently.
  TColor BkColor() const { return bkColor_; }
  void SetBkColor(TColor color);
  // Keep masks for the images; changing it empties the list.
  bool Masked() const { return masked_; }
  void SetMasked(bool masked);
  int Count() const;

  // Adds the images of a bitmap (as many as its width holds) with an
  // optional monochrome mask (white = transparent); returns the first
  // index. EInvalidOperation "Failed to add the image" on failure.
  int Add(TBitmap* image, TBitmap* mask);
  // The pixels of MaskColor become transparent (clDefault: the bottom-left
  // pixel's colour). The image is left as it was.
  int AddMasked(TBitmap* image, TColor maskColor);
  int AddIcon(TIcon* icon);
  void Delete(int index);
  void Clear();

  // Image Index drawn over white into Image, sized to the list's images.
  // EInvalidOperation "Invalid ImageList Index" out of range.
  void GetBitmap(int index, TBitmap* image);
  void GetIcon(int index, TIcon* icon);
  // A disabled image is drawn as the embossed outline of its opaque,
  // non-white pixels in the button highlight and shadow colours.
  void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true);

  // Replaces the images with those of an RT_BITMAP resource cut into
  // images Width pixels wide; EResNotFound.
  void LoadFromResourceName(HINSTANCE instance, const AnsiString& name, int width, TColor maskColor);

  void DefineProperties(TFiler& filer) override;
  TNotifyEvent OnChange;

 protected:
  virtual void Change();

 private:
  void CheckIndex(int index) const;
  void ReadData(TStream& stream);
  void AddStrip(TBitmap* strip, TBitmap* mask);
  void Recreate();

  std::unique_ptr<std::remove_pointer_t<HIMAGELIST>, TImageListDeleter> handle_;
  int width_ = 16;
  int height_ = 16;
  TColor bkColor_ = clNone;
  bool masked_ = true;
  // Images read from a form, added once every property is read.
  TOwn<TBitmap> pendingStrip_;
  TOwn<TBitmap> pendingMask_;
};

class TImageList : public TCustomImageList {
  DECLARE_CLASS(TImageList, TCustomImageList)
};
