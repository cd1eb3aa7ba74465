/*
 * Wraps a system image list for a component. The handle is created on first use from the stored
 * width, height, masked flag and background color. Changing the size or the masking drops the list
 * and recreates it empty. Images are added from bitmaps, masked bitmaps or icons through 24-bit
 * copies, and drawn either normally or as an embossed outline for the disabled state. Adding,
 * deleting and setting properties fire OnChange through Change. Streamed "Bitmap" data waits until
 * Loaded so the strip is split with the final size.
 */
#include "ImgList.h"

#include <vector>

namespace {

// clNone and clDefault map to the image list's own "none" and "default" values; every other color,
// system colors included, becomes RGB.
COLORREF ListColor(TColor color) {
  if (color == clNone) return CLR_NONE;
  if (color == clDefault) return CLR_DEFAULT;
  return ColorToRGB(color);
}

// ((D xor P) and S) xor D: the brush where the source is white, else the destination.
constexpr DWORD ropDSPDxax = 0x00E20746;
// D and not S: black where the source is white.
constexpr DWORD ropDSna = 0x00220326;

}  // namespace

IMPLEMENT_CLASS(TCustomImageList)

BEGIN_PUBLISHED(TImageList)
  PUBLISH(BkColor, &TImageList::BkColor, &TImageList::SetBkColor)
  PUBLISH(Height, &TImageList::Height, &TImageList::SetHeight)
  PUBLISH(Masked, &TImageList::Masked, &TImageList::SetMasked)
  PUBLISH(Width, &TImageList::Width, &TImageList::SetWidth)
  PUBLISH(OnChange, &TImageList::OnChange, &TImageList::OnChange)
END_PUBLISHED

void TCustomImageList::Loaded() {
  TComponent::Loaded();
  if (pendingStrip_) {
    // Moved out first, so the pending fields are already empty when AddStrip runs.
    TOwn<TBitmap> strip = std::move(pendingStrip_), mask = std::move(pendingMask_);
    AddStrip(strip.get(), mask.get());
  }
}

HIMAGELIST TCustomImageList::Handle() {
  if (!handle_) {
    // 24-bit color, plus a mask only when Masked; the list starts with room for 4 images and grows
    // by 4.
    handle_.reset(ImageList_Create(width_, height_, ILC_COLOR24 | (masked_ ? ILC_MASK : 0), 4, 4));
    if (!handle_) throw EInvalidOperation("Failed to create the image list");
    ImageList_SetBkColor(handle_.get(), ListColor(bkColor_));
  }
  return handle_.get();
}

void TCustomImageList::SetHandle(HIMAGELIST list) {
  // The list takes ownership of the handle and adopts its image size; with a null handle the old
  // size stays.
  handle_.reset(list);
  if (list) ImageList_GetIconSize(list, &width_, &height_);
  Change();
}

void TCustomImageList::Recreate() {
  // A missing handle stays missing; an existing one is replaced by a new empty list, so its images
  // are lost.
  if (handle_) {
    handle_.reset();
    Handle();
  }
  Change();
}

void TCustomImageList::SetSize(int width, int height) {
  // Unchanged, zero or negative sizes are ignored.
  if ((width == width_ && height == height_) || width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  Recreate();
}

void TCustomImageList::SetBkColor(TColor color) {
  if (color == bkColor_) return;
  bkColor_ = color;
  if (handle_) ImageList_SetBkColor(handle_.get(), ListColor(color));
  Change();
}

void TCustomImageList::SetMasked(bool masked) {
  if (masked == masked_) return;
  masked_ = masked;
  Recreate();
}

// No handle means no images; Count never creates a handle.
int TCustomImageList::Count() const { return handle_ ? ImageList_GetImageCount(handle_.get()) : 0; }

void TCustomImageList::Change() {
  if (OnChange) OnChange(this);
}

int TCustomImageList::Add(TBitmap* image, TBitmap* mask) {
  if (!image || image->Empty()) return -1;
  // Transparent drawing ORs the image over the masked background, so the
  // masked pixels must be black; the caller's bitmap stays as it was.
  TOwn<TBitmap> copy = Make<TBitmap>();
  copy->Assign(image);
  copy->SetPixelFormat(pf24bit);
  // ropDSna turns the copy black wherever the mask is white.
  if (mask && !mask->Empty())
    BitBlt(copy->Canvas()->Handle(), 0, 0, copy->Width(), copy->Height(), mask->Canvas()->Handle(), 0, 0, ropDSna);
  // An image wider than the list's width is split into several images; the index returned is that
  // of the first.
  int index = ImageList_Add(Handle(), copy->Handle(), mask ? mask->Handle() : nullptr);
  if (index < 0) throw EInvalidOperation("Failed to add the image");
  Change();
  return index;
}

int TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) {
  if (!image || image->Empty()) return -1;
  // The system blackens the masked pixels of the bitmap it is given.
  TOwn<TBitmap> copy = Make<TBitmap>();
  copy->Assign(image);
  copy->SetPixelFormat(pf24bit);
  // clDefault takes the image's own transparent color.
  if (maskColor == clDefault) maskColor = image->TransparentColor();
  int index = ImageList_AddMasked(Handle(), copy->Handle(), ColorToRGB(maskColor));
  if (index < 0) throw EInvalidOperation("Failed to add the image");
  Change();
  return index;
}

int TCustomImageList::AddIcon(TIcon* icon) {
  if (!icon || !icon->Handle()) return -1;
  // Index -1 appends the icon instead of replacing one.
  int index = ImageList_ReplaceIcon(Handle(), -1, icon->Handle());
  if (index < 0) throw EInvalidOperation("Failed to add the image");
  Change();
  return index;
}

void TCustomImageList::Delete(int index) {
  // CheckIndex passes only when Count is positive, which needs a handle, so handle_ is valid here.
  CheckIndex(index);
  ImageList_Remove(handle_.get(), index);
  Change();
}

void TCustomImageList::Clear() {
  // Index -1 removes every image.
  if (handle_) ImageList_Remove(handle_.get(), -1);
  Change();
}

void TCustomImageList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) throw EInvalidOperation("Invalid ImageList Index");
}

void TCustomImageList::GetBitmap(int index, TBitmap* image) {
  CheckIndex(index);
  image->SetSize(width_, height_);
  TCanvas* canvas = image->Canvas();
  canvas->Brush()->SetColor(clWhite);
  // Filled white first, so masked pixels come out white.
  canvas->FillRect(Rect(0, 0, width_, height_));
  Draw(canvas, 0, 0, index, true);
}

void TCustomImageList::GetIcon(int index, TIcon* icon) {
  CheckIndex(index);
  HICON h = ImageList_GetIcon(handle_.get(), index, ILD_NORMAL);
  if (!h) RaiseLastOSError();
  icon->SetHandle(h);
}

void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled) {
  // Out-of-range indexes, including any index while there is no handle, draw nothing.
  if (index < 0 || index >= Count()) return;
  canvas->Changing();
  HDC dc = canvas->Handle();
  if (enabled) {
    ImageList_DrawEx(handle_.get(), index, dc, x, y, 0, 0, ListColor(bkColor_), CLR_DEFAULT, ILD_NORMAL);
    canvas->Changed();
    return;
  }
  // The outline: the image over white, then every non-white pixel black
  // in a monochrome bitmap (rows padded to 16 bits).
  TOwn<TBitmap> image = Make<TBitmap>();
  image->SetPixelFormat(pf24bit);
  image->SetSize(width_, height_);
  {
    TMemoryDC on(image->Handle());
    ImageList_DrawEx(handle_.get(), index, on.Handle(), 0, 0, 0, 0, CLR_NONE, CLR_DEFAULT, ILD_NORMAL);
  }
  // Example: a width of 20 gives (20 + 15) / 16 * 2 = 4 bytes per row. Bits start at 1 (white),
  // and pixel column 10 clears bit 0x20 of the row's byte 1.
  const int rowBytes = (width_ + 15) / 16 * 2;
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(rowBytes) * height_, 0xFF);
  for (int row = 0; row < height_; ++row) {
    auto* p = static_cast<const std::uint8_t*>(image->ScanLine(row));
    for (int col = 0; col < width_; ++col)
      if (p[3 * col] != 0xFF || p[3 * col + 1] != 0xFF || p[3 * col + 2] != 0xFF)
        bits[row * rowBytes + col / 8] &= static_cast<std::uint8_t>(~(0x80 >> (col % 8)));
  }
  TGdiHandle<HBITMAP> mono(CreateBitmap(width_, height_, 1, 1, bits.data()));
  if (!mono) RaiseLastOSError();
  TMemoryDC source(mono.get());
  // From a monochrome source, 0 bits take the text color and 1 bits the background color, so the
  // image's non-white pixels become white, and ropDSPDxax paints the brush there.
  const COLORREF oldText = ::SetTextColor(dc, RGB(255, 255, 255)), oldBk = ::SetBkColor(dc, RGB(0, 0, 0));
  TGdiHandle<HBRUSH> highlight(CreateSolidBrush(ColorToRGB(clBtnHighlight)));
  TGdiHandle<HBRUSH> shadow(CreateSolidBrush(ColorToRGB(clBtnShadow)));
  HGDIOBJ oldBrush = SelectObject(dc, highlight.get());
  // The highlight copy sits one pixel down and right; the shadow copy drawn at x, y covers most of
  // it and leaves the embossed edge.
  BitBlt(dc, x + 1, y + 1, width_, height_, source.Handle(), 0, 0, ropDSPDxax);
  SelectObject(dc, shadow.get());
  BitBlt(dc, x, y, width_, height_, source.Handle(), 0, 0, ropDSPDxax);
  SelectObject(dc, oldBrush);
  ::SetTextColor(dc, oldText);
  ::SetBkColor(dc, oldBk);
  canvas->Changed();
}

void TCustomImageList::LoadFromResourceName(HINSTANCE instance, const AnsiString& name, int width, TColor maskColor) {
  TOwn<TBitmap> strip = Make<TBitmap>();
  strip->LoadFromResourceName(instance, name);
  // The old list is dropped so that AddMasked's Handle() creates one with the given width and the
  // strip's height, splitting the strip into width-wide images.
  handle_.reset();
  width_ = width;
  height_ = strip->Height();
  AddMasked(strip.get(), maskColor);
}

void TCustomImageList::AddStrip(TBitmap* strip, TBitmap* mask) {
  // The strip must match the list's height; its width decides how many images it becomes.
  if (strip->Height() != height_)
    throw EInvalidGraphic(
        Format("%s: the images are %d pixels high, not %d", {Name(), strip->Height(), height_}));
  // Replaces all content; without a mask, the strip's own transparent color masks it.
  Clear();
  if (mask) Add(strip, mask);
  else AddMasked(strip, clDefault);
}

void TCustomImageList::DefineProperties(TFiler& filer) {
  TComponent::DefineProperties(filer);
  // "Bitmap" is read through ReadData; the last argument marks it as holding data only while the
  // list has images.
  filer.DefineBinaryProperty("Bitmap", MakeEvent<&TCustomImageList::ReadData>(this), TStreamProc(), Count() > 0);
}

void TCustomImageList::ReadData(TStream& stream) {
  TOwn<TBitmap> strip = Make<TBitmap>();
  strip->LoadFromStream(stream);
  TOwn<TBitmap> mask;
  // A mask bitmap follows only if bytes remain in the stream.
  if (stream.Position() < stream.Size()) {
    mask = Make<TBitmap>();
    mask->LoadFromStream(stream);
  }
  // While loading, the strip waits for Loaded so it is split with the final size.
  if (IsLoading()) {
    pendingStrip_ = std::move(strip);
    pendingMask_ = std::move(mask);
  } else {
    AddStrip(strip.get(), mask.get());
  }
}
