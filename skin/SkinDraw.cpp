/*
 * Drawing helpers shared by the skinned controls. They cut numbered frames out of horizontal or
 * vertical image strips, stretch or tile those frames around fixed margins, and draw the result
 * either opaque or with clSkinTransparent masked out. Other helpers build window regions from a
 * bitmap's opaque pixels, change 24-bit pixels in place, blend colours and cache gradients.
 * InitializeSkinDraw must run before the globals are used: it sets the platform flag, looks up
 * optional user32 functions and creates SkinDrawBitmap. FinalizeSkinDraw releases all of these and
 * empties the 16-slot gradient cache that GradientFill fills through GradientFor.
 */
#include "SkinDraw.h"

#include <algorithm>
#include <array>
#include <cmath>

// Reset from GetVersion in InitializeSkinDraw; it chooses the wide text path and the single
// MaskBlt in DrawTransparent.
bool SkinIsNTPlatform = true;
// Entry points looked up at startup; any of them may stay null, and the wrappers at the end test
// before calling.
TSkinUser32 SkinUser32;
TBitmap* SkinDrawBitmap = nullptr;

namespace {

HMODULE user32Library = nullptr;

// 16 gradients, filled round-robin.
struct TGradientCache {
  // Each slot holds one colour per pixel step. next is the slot the next miss overwrites, so a
  // vector from GradientColors lasts only until that slot comes round again.
  std::array<std::vector<COLORREF>, 16> slots;
  int next = 0;
};
TGradientCache gradients;

// Where frame Frame of a strip lies in its image.
struct TFrameRect {
  int x, y, w, h;
};

// Frames are numbered from 1 and take equal shares of the image, with any remainder unused; 120
// pixels with 4 frames gives 30-pixel frames, and frame 3 starts at x 60.
TFrameRect FrameOf(TBitmap* image, int frame, int count, bool vertical) {
  count = std::max(count, 1);  // a description may say 0 frames
  if (vertical) {
    const int h = image->Height() / count;
    return {0, (frame - 1) * h, image->Width(), h};
  }
  const int w = image->Width() / count;
  return {(frame - 1) * w, 0, w, image->Height()};
}

// A stretched copy; pieces without area are left out.
void Stretch(HDC dest, int dx, int dy, int dw, int dh, HDC source, int sx, int sy, int sw, int sh) {
  if (dw > 0 && dh > 0 && sw > 0 && sh > 0) StretchBlt(dest, dx, dy, dw, dh, source, sx, sy, sw, sh, SRCCOPY);
}

void DrawResult(HDC dc, const TRect& rect, TBitmap* image, bool transparent) {
  // Opaque output copies the whole image at the rect's top-left, without clipping to the rect.
  if (transparent) DrawTransparent(dc, rect, image, clSkinTransparent);
  else BitBlt(dc, rect.left, rect.top, image->Width(), image->Height(), image->Canvas()->Handle(), 0, 0, SRCCOPY);
}

COLORREF ResolveColor(TColor color) {
  // A negative TColor names a system colour whose index is in its low byte; any other value is
  // used as RGB.
  return color < 0 ? GetSysColor(static_cast<int>(color & 0xFF)) : static_cast<COLORREF>(color);
}

// Pixels of a 24-bit bitmap as top-down rows of B, G, R.
struct TPixels24 {
  // Converts to 24 bits on construction, so every row holds 3-byte pixels.
  explicit TPixels24(TBitmap* bitmap) : bitmap_(bitmap) { bitmap->SetPixelFormat(pf24bit); }
  Byte* Row(int y) { return static_cast<Byte*>(bitmap_->ScanLine(y)); }
  int Width() const { return bitmap_->Width(); }
  int Height() const { return bitmap_->Height(); }

 private:
  TBitmap* bitmap_;
};

}  // namespace

TOwn<TBitmap> NewBitmap(int width, int height) {
  TOwn<TBitmap> bitmap = Make<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(width, height);
  return bitmap;
}

void InitializeSkinDraw() {
  SkinIsNTPlatform = (GetVersion() & 0x80000000u) == 0;
  // The functions are looked up one by one, so a system that lacks some of them keeps nulls for
  // just those.
  user32Library = LoadLibraryA("user32.dll");
  if (user32Library) {
    SkinUser32.GetScrollBarInfo =
        reinterpret_cast<decltype(SkinUser32.GetScrollBarInfo)>(GetProcAddress(user32Library, "GetScrollBarInfo"));
    SkinUser32.TrackMouseEvent =
        reinterpret_cast<decltype(SkinUser32.TrackMouseEvent)>(GetProcAddress(user32Library, "TrackMouseEvent"));
    SkinUser32.GetComboBoxInfo =
        reinterpret_cast<decltype(SkinUser32.GetComboBoxInfo)>(GetProcAddress(user32Library, "GetComboBoxInfo"));
    SkinUser32.DisableProcessWindowsGhosting = reinterpret_cast<decltype(SkinUser32.DisableProcessWindowsGhosting)>(
        GetProcAddress(user32Library, "DisableProcessWindowsGhosting"));
  }
  SkinDrawBitmap = New<TBitmap>();
  SetStretchBltMode(SkinDrawBitmap->Canvas()->Handle(), COLORONCOLOR);
}

void FinalizeSkinDraw() {
  FreeAndNil(SkinDrawBitmap);
  // The pointers are cleared before the library is freed, so none points into an unloaded module.
  SkinUser32 = {};
  if (user32Library) FreeLibrary(user32Library);
  user32Library = nullptr;
  gradients = {};
}

// ---- painters ----

TOwn<TBitmap> StretchSkinBitmap(const TRect& rect, TBitmap* image, const TRect& margins, int frame, int count,
                                bool tile, bool vertical) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  TOwn<TBitmap> result = NewBitmap(w, h);
  if (w <= 0 || h <= 0 || !image || image->Empty()) return result;
  const TFrameRect f = FrameOf(image, frame, count, vertical);
  int l = margins.left, t = margins.top, r = margins.right, b = margins.bottom;
  // If the rect is smaller than both margins together, that pair is dropped and the whole frame
  // stretches; for example width 10 with left and right margins of 6.
  if (w < l + r) l = r = 0;
  if (h < t + b) t = b = 0;

  HDC dest = result->Canvas()->Handle();
  HDC source = image->Canvas()->Handle();
  SetStretchBltMode(dest, COLORONCOLOR);
  auto piece = [&](int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) {
    Stretch(dest, dx, dy, dw, dh, source, f.x + sx, f.y + sy, sw, sh);
  };
  // Nine pieces: corners are copied at margin size, edges stretch along one axis and the centre
  // along both. A 30 x 20 frame with margins of 5 on a 100 x 40 rect stretches a 20 x 10 centre to
  // 90 x 30.
  if (l * t > 0) piece(0, 0, l, t, 0, 0, l, t);
  if (l * b > 0) piece(0, h - b, l, b, 0, f.h - b, l, b);
  if (r * t > 0) piece(w - r, 0, r, t, f.w - r, 0, r, t);
  if (l > 0) piece(0, t, l, h - t - b, 0, t, l, f.h - t - b);
  if (t > 0) piece(l, 0, w - l - r, t, l, 0, f.w - l - r, t);
  // Tiles running over the centre are covered by the pieces drawn after it.
  if (tile)
    TileDraw(result->Canvas(), Rect(l, t, w - r, h - b), image, Rect(f.x + l, f.y + t, f.x + f.w - r, f.y + f.h - b));
  else piece(l, t, w - l - r, h - t - b, l, t, f.w - l - r, f.h - t - b);
  if (r * b > 0) piece(w - r, h - b, r, b, f.w - r, f.h - b, r, b);
  if (r > 0) piece(w - r, t, r, h - t - b, f.w - r, t, r, f.h - t - b);
  if (b > 0) piece(l, h - b, w - l - r, b, l, f.h - b, f.w - l - r, b);
  return result;
}

void DrawSkinPart(HDC dc, const TRect& rect, TBitmap* image, const TRect& margins, int frame, int count,
                  bool transparent, bool tile, bool vertical) {
  // Composed off screen first, so the transparent colour can be masked out of one whole picture.
  if (RectWidth(rect) <= 0 || RectHeight(rect) <= 0 || !image || image->Empty()) return;
  TOwn<TBitmap> part = StretchSkinBitmap(rect, image, margins, frame, count, tile, vertical);
  DrawResult(dc, rect, part.get(), transparent);
}

void DrawTiledStrip(TCanvas* canvas, const TRect& rect, TBitmap* image, const TRect& margins, int frame, int count,
                    bool transparent, bool vertical) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  if (w <= 0 || h <= 0 || !image || image->Empty()) return;
  const TFrameRect f = FrameOf(image, frame, count, vertical);
  // The middle of the frame is repeated at its own width and stretched only in height. A 30-wide
  // frame with caps of 5 tiles 20-pixel pieces at x 5, 25, 45, 65 and 85 across 100, and the right
  // cap, drawn last, covers 95 to 100.
  const int l = margins.left, r = margins.right, middle = f.w - l - r;
  TOwn<TBitmap> strip = NewBitmap(w, h);
  HDC dest = strip->Canvas()->Handle();
  HDC source = image->Canvas()->Handle();
  SetStretchBltMode(dest, COLORONCOLOR);
  Stretch(dest, 0, 0, l, h, source, f.x, f.y, l, f.h);
  if (middle > 0)
    for (int x = l; x < w - r; x += middle) Stretch(dest, x, 0, middle, h, source, f.x + l, f.y, middle, f.h);
  Stretch(dest, w - r, 0, r, h, source, f.x + f.w - r, f.y, r, f.h);
  if (transparent) {
    strip->SetTransparentColor(clSkinTransparent);
    strip->SetTransparent(true);
    canvas->Draw(rect.left, rect.top, strip.get());
  } else BitBlt(canvas->Handle(), rect.left, rect.top, w, h, dest, 0, 0, SRCCOPY);
}

void DrawThreePart(HDC dc, const TRect& rect, TBitmap* image, const TRect& margins, int frame, int count,
                   bool vertical) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  if (w <= 0 || h <= 0 || !image || image->Empty()) return;
  const TFrameRect f = FrameOf(image, frame, count, vertical);
  HDC source = image->Canvas()->Handle();
  // Draws straight to the DC without transparency. A frame wider than the rect is squeezed whole;
  // otherwise the caps keep their width and the middle stretches.
  if (f.w > w) {
    Stretch(dc, rect.left, rect.top, w, h, source, f.x, f.y, f.w, f.h);
    return;
  }
  const int l = margins.left, r = margins.right;
  Stretch(dc, rect.left, rect.top, l, h, source, f.x, f.y, l, f.h);
  Stretch(dc, rect.left + l, rect.top, w - l - r, h, source, f.x + l, f.y, f.w - l - r, f.h);
  Stretch(dc, rect.right - r, rect.top, r, h, source, f.x + f.w - r, f.y, r, f.h);
}

void DrawFrameStretched(HDC dc, const TRect& rect, TBitmap* image, int frame, int count, bool transparent) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  if (w <= 0 || h <= 0 || !image || image->Empty()) return;
  const TFrameRect f = FrameOf(image, frame, count, false);
  TOwn<TBitmap> part = NewBitmap(w, h);
  SetStretchBltMode(part->Canvas()->Handle(), COLORONCOLOR);
  Stretch(part->Canvas()->Handle(), 0, 0, w, h, image->Canvas()->Handle(), f.x, f.y, f.w, f.h);
  DrawResult(dc, rect, part.get(), transparent);
}

void DrawFrameCentred(HDC dc, const TRect& rect, TBitmap* image, int frame, int count, bool transparent) {
  // An empty rect still centres the frame on its position, and a larger frame overhangs the rect
  // on both sides; a 9 x 7 frame in a 19 x 21 rect lands at offset (5, 7).
  if (RectWidth(rect) < 0 || RectHeight(rect) < 0 || !image || image->Empty()) return;
  const TFrameRect f = FrameOf(image, frame, count, false);
  if (f.w <= 0 || f.h <= 0) return;
  TOwn<TBitmap> part = NewBitmap(f.w, f.h);
  BitBlt(part->Canvas()->Handle(), 0, 0, f.w, f.h, image->Canvas()->Handle(), f.x, f.y, SRCCOPY);
  const int x = rect.left + (RectWidth(rect) - f.w) / 2, y = rect.top + (RectHeight(rect) - f.h) / 2;
  DrawResult(dc, Rect(x, y, x + f.w, y + f.h), part.get(), transparent);
}

void DrawTransparent(HDC dc, const TRect& rect, TBitmap* image, TColor transparentColor) {
  if (!image || image->Empty()) return;
  // Draws from the image's top-left, at most the smaller of rect and image in each direction.
  const int w = std::min(RectWidth(rect), image->Width()), h = std::min(RectHeight(rect), image->Height());
  if (w <= 0 || h <= 0) return;
  // The mask: the transparent colour white, everything else black.
  TOwn<TBitmap> mask = Make<TBitmap>();
  mask->Assign(image);
  mask->Mask(transparentColor);
  HDC source = image->Canvas()->Handle();
  if (SkinIsNTPlatform) {
    MaskBlt(dc, rect.left, rect.top, w, h, source, 0, 0, mask->Handle(), 0, 0, MAKEROP4(0x00AA0029, SRCCOPY));
    return;
  }
  // A white background and black text make a monochrome mask map set bits to white and clear bits
  // to black. The XOR, AND, XOR sequence keeps the screen where the mask is white and shows the
  // image where it is black. Both colours are restored afterwards.
  const COLORREF background = SetBkColor(dc, RGB(255, 255, 255));
  const COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
  BitBlt(dc, rect.left, rect.top, w, h, source, 0, 0, SRCINVERT);
  BitBlt(dc, rect.left, rect.top, w, h, mask->Canvas()->Handle(), 0, 0, SRCAND);
  BitBlt(dc, rect.left, rect.top, w, h, source, 0, 0, SRCINVERT);
  SetBkColor(dc, background);
  SetTextColor(dc, text);
}

void TileDraw(TCanvas* canvas, const TRect& dest, TBitmap* source, const TRect& sourceRect) {
  const int w = RectWidth(sourceRect), h = RectHeight(sourceRect);
  // Tiles start at the destination's top-left; the last row and column may run past its right and
  // bottom edges.
  if (w <= 0 || h <= 0) return;
  TOwn<TBitmap> tile = NewBitmap(w, h);
  HDC tileDC = tile->Canvas()->Handle();
  BitBlt(tileDC, 0, 0, w, h, source->Canvas()->Handle(), sourceRect.left, sourceRect.top, SRCCOPY);
  HDC dc = canvas->Handle();
  for (int y = dest.top; y < dest.bottom; y += h)
    for (int x = dest.left; x < dest.right; x += w) BitBlt(dc, x, y, w, h, tileDC, 0, 0, SRCCOPY);
}

void DrawParentBackground(TControl* control, HDC dc) {
  TWinControl* parent = control->Parent();
  if (!parent) return;
  // The viewport shift lets the parent paint in its own coordinates into this DC, clipped to the
  // control's client area given in parent coordinates; SaveDC and RestoreDC undo both.
  const int saved = SaveDC(dc);
  OffsetViewportOrgEx(dc, -control->Left(), -control->Top(), nullptr);
  const TRect client = control->ClientRect();
  IntersectClipRect(dc, control->Left() + client.left, control->Top() + client.top, control->Left() + client.right,
                    control->Top() + client.bottom);
  SendMessageW(parent->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  SendMessageW(parent->Handle(), WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  RestoreDC(dc, saved);
}

void GradientFill(HDC dc, const TRect& rect, TColor start, TColor end, bool vertical) {
  if (!RectVisible(dc, &rect)) return;
  // Only the one-pixel bands inside the clip box are filled: a rect with top 100 and height 40,
  // clipped to 120 to 130, fills bands 20 to 29.
  const int n = vertical ? RectHeight(rect) : RectWidth(rect);
  if (n <= 0) return;
  // Endpoints are resolved to RGB first, so system colours match cached gradients by value.
  const auto& colours = GradientColors(
      GradientFor(n, static_cast<TColor>(ColorToRGB(start)), static_cast<TColor>(ColorToRGB(end))));
  TRect clip{};
  GetClipBox(dc, &clip);
  const int origin = vertical ? rect.top : rect.left;
  const int clipStart = vertical ? clip.top : clip.left, clipEnd = vertical ? clip.bottom : clip.right;
  const int first = std::max(0, clipStart - origin);
  const int last = std::min(n - 1, clipEnd - origin - 1);
  for (int i = first; i <= last; ++i) {
    const TGdiHandle<HBRUSH> brush(CreateSolidBrush(colours[i]));
    const TRect band = vertical ? Rect(rect.left, rect.top + i, rect.right, rect.top + i + 1)
                                : Rect(rect.left + i, rect.top, rect.left + i + 1, rect.bottom);
    FillRect(dc, &band, brush.get());
  }
}

int DrawTextWide(HDC dc, const WideString& text, TRect& rect, UINT format) {
  // Other systems get the text converted to ANSI and drawn up to its terminating null.
  if (SkinIsNTPlatform) return DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
  const AnsiString ansi = WideStringToAnsi(text);
  return DrawTextA(dc, ansi.c_str(), -1, &rect, format);
}

// ---- regions ----

TGdiHandle<HRGN> RegionFromBitmap(TBitmap* bitmap, int xOffset, int yOffset, TColor transparentColor,
                                  int redTolerance, int greenTolerance, int blueTolerance) {
  // A pixel counts as transparent when each channel lies between the key's value and that value
  // plus its tolerance, capped at 255; the tolerance only widens upward.
  const COLORREF key = ColorToRGB(transparentColor);
  const int low[3] = {GetRValue(key), GetGValue(key), GetBValue(key)};
  const int high[3] = {std::min(255, low[0] + redTolerance), std::min(255, low[1] + greenTolerance),
                       std::min(255, low[2] + blueTolerance)};
  // 32 bits gives 4-byte pixels in blue, green, red order, which the test below indexes.
  bitmap->SetPixelFormat(pf32bit);

  // Rectangles are batched: systems of the 9x family refuse regions of
  // more than about 4000 rectangles.
  constexpr std::size_t kGrowth = 500, kBatch = 2000;
  std::vector<Byte> buffer(sizeof(RGNDATAHEADER) + kGrowth * sizeof(RECT));
  std::size_t capacity = kGrowth, used = 0;
  TGdiHandle<HRGN> result;
  auto header = [&] { return reinterpret_cast<RGNDATAHEADER*>(buffer.data()); };
  auto rects = [&] { return reinterpret_cast<RECT*>(buffer.data() + sizeof(RGNDATAHEADER)); };
  // Builds one region from the pending rects, bounded by their union, and ORs it into the result.
  // With nothing pending it makes an empty region, so a fully transparent bitmap still returns a
  // region.
  auto flush = [&] {
    RGNDATAHEADER* h = header();
    *h = RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(used), 0, {}};
    h->rcBound = used ? rects()[0] : RECT{};
    for (std::size_t i = 1; i < used; ++i) UnionRect(&h->rcBound, &h->rcBound, &rects()[i]);
    TGdiHandle<HRGN> part(used ? ExtCreateRegion(nullptr, static_cast<DWORD>(buffer.size()),
                                                 reinterpret_cast<RGNDATA*>(buffer.data()))
                               : CreateRectRgn(0, 0, 0, 0));
    if (!result) result = std::move(part);
    else CombineRgn(result.get(), result.get(), part.get(), RGN_OR);
    used = 0;
  };

  const int width = bitmap->Width();
  for (int y = 0; y < bitmap->Height(); ++y) {
    const auto* row = static_cast<const Byte*>(bitmap->ScanLine(y));
    auto transparent = [&](int x) {
      const Byte* p = row + 4 * x;
      return p[2] >= low[0] && p[2] <= high[0] && p[1] >= low[1] && p[1] <= high[1] && p[0] >= low[2] &&
             p[0] <= high[2];
    };
    // Each run of opaque pixels becomes a one-pixel-high rect, shifted by the offsets; a row T T O
    // O O T O gives x 2 to 5 and 6 to 7. The loop's ++x steps past the transparent pixel that
    // ended the run.
    for (int x = 0; x < width; ++x) {
      const int x0 = x;
      while (x < width && !transparent(x)) ++x;
      if (x > x0) {
        // The buffer grows by 500 rects at a time and is flushed at 2000.
        if (used == capacity) {
          capacity += kGrowth;
          buffer.resize(sizeof(RGNDATAHEADER) + capacity * sizeof(RECT));
        }
        rects()[used++] = RECT{x0 + xOffset, y + yOffset, x + xOffset, y + yOffset + 1};
        if (used == kBatch) flush();
      }
    }
  }
  flush();
  return result;
}

// ---- bitmap utilities ----

void MakeGrayscale(TBitmap* bitmap) {
  TPixels24 pixels(bitmap);
  for (int y = 0; y < pixels.Height(); ++y) {
    Byte* p = pixels.Row(y);
    for (int x = 0; x < pixels.Width(); ++x, p += 3) p[0] = p[1] = p[2] = static_cast<Byte>((p[0] + p[1] + p[2]) / 3);
  }
}

void ReplaceKeyColor(TBitmap* bitmap, TColor color) {
  const auto value = static_cast<std::uint32_t>(color);
  // TColor keeps red in its low byte while rows store blue first, so the writes are reversed; only
  // exact magenta pixels change.
  const Byte red = value & 0xFF, green = (value >> 8) & 0xFF, blue = (value >> 16) & 0xFF;
  TPixels24 pixels(bitmap);
  for (int y = 0; y < pixels.Height(); ++y) {
    Byte* p = pixels.Row(y);
    for (int x = 0; x < pixels.Width(); ++x, p += 3)
      if (p[0] == 255 && p[1] == 0 && p[2] == 255) {
        p[0] = blue;
        p[1] = green;
        p[2] = red;
      }
  }
}

void MirrorHorizontally(TBitmap* bitmap) {
  TPixels24 pixels(bitmap);
  const int w = pixels.Width();
  for (int y = 0; y < pixels.Height(); ++y) {
    Byte* row = pixels.Row(y);
    // Swaps pixel x with pixel w - 1 - x; the middle column of an odd width stays in place.
    for (int x = 0; x < w / 2; ++x) std::swap_ranges(row + 3 * x, row + 3 * x + 3, row + 3 * (w - 1 - x));
  }
}

void FlipVertically(TBitmap* bitmap) {
  TPixels24 pixels(bitmap);
  const int h = pixels.Height(), rowBytes = 3 * pixels.Width();
  for (int y = 0; y < h / 2; ++y) std::swap_ranges(pixels.Row(y), pixels.Row(y) + rowBytes, pixels.Row(h - 1 - y));
}

namespace {

// Destination (x, y) of source pixel (x, y) for a picture of w x h.
template <class Place> void Rotate(TBitmap* bitmap, Place place) {
  TPixels24 pixels(bitmap);
  const int w = pixels.Width(), h = pixels.Height();
  // The pixels are saved before the resize to h x w; the resized bitmap then gets each source
  // pixel at the position place returns.
  std::vector<Byte> source(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) std::copy_n(pixels.Row(y), 3 * w, source.begin() + static_cast<std::ptrdiff_t>(3 * w * y));
  bitmap->SetSize(h, w);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const POINT to = place(x, y, w, h);
      std::copy_n(source.begin() + 3 * (static_cast<std::ptrdiff_t>(w) * y + x), 3, pixels.Row(to.y) + 3 * to.x);
    }
}

}  // namespace

void RotateQuarterLeft(TBitmap* bitmap) {
  // The top-right source pixel ends at the top-left: with w = 4, (3, 0) goes to (0, 0).
  Rotate(bitmap, [](int x, int y, int w, int) { return POINT{y, w - 1 - x}; });
}

void RotateQuarterRight(TBitmap* bitmap) {
  Rotate(bitmap, [](int x, int y, int, int h) { return POINT{h - 1 - y, x}; });
}

// ---- colours ----

TColor BlendColors(TColor color1, TColor color2, int weight) {
  const COLORREF c1 = ResolveColor(color1), c2 = ResolveColor(color2);
  // weight is color1's share: a percentage below 100, per mille from 100 up, so 100 gives 10 %.
  // Each channel is rounded to nearest: weight 15 of gray 128 against 240 gives (240 * 85 + 128 *
  // 15 + 50) / 100 = 223.
  const int scale = weight < 100 ? 100 : 1000;
  auto channel = [&](int shift) {
    const int a = (c1 >> shift) & 0xFF, b = (c2 >> shift) & 0xFF;
    return ((b * (scale - weight) + a * weight + scale / 2) / scale) << shift;
  };
  return static_cast<TColor>(channel(0) | channel(8) | channel(16));
}

int GradientFor(int count, TColor start, TColor end) {
  const auto c1 = static_cast<COLORREF>(start), c2 = static_cast<COLORREF>(end);
  // Searched from the last slot down for one with the same length and end colours; a count of 0
  // never matches.
  for (int slot = 15; slot >= 0; --slot) {
    const auto& s = gradients.slots[slot];
    if (static_cast<int>(s.size()) == count && count > 0 && s.front() == c1 && s.back() == c2) return slot;
  }
  const int slot = gradients.next;
  gradients.next = (gradients.next + 1) % 16;
  auto& colours = gradients.slots[slot];
  colours.assign(static_cast<std::size_t>(std::max(count, 0)), 0);
  const int d = count - 1;
  for (int i = 0; i < count; ++i) {
    COLORREF c = 0;
    for (int shift : {0, 8, 16}) {
      const int from = (c1 >> shift) & 0xFF, delta = static_cast<int>((c2 >> shift) & 0xFF) - from;
      // Each channel steps linearly with rounding: 0 to 255 over 40 steps gives (i * 255 + 19) /
      // 39 and ends at exactly 255. A single step takes the midpoint.
      const int value = d == 0 ? from + delta / 2 : from + (i * delta + d / 2) / d;
      c |= static_cast<COLORREF>(value & 0xFF) << shift;
    }
    colours[i] = c;
  }
  return slot;
}

const std::vector<COLORREF>& GradientColors(int slot) { return gradients.slots.at(static_cast<std::size_t>(slot)); }

int SaturationLevel(TColor color) {
  const COLORREF c = ColorToRGB(color);
  const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  const int most = std::max({r, g, b}), least = std::min({r, g, b});
  // Colours whose brightest channel is below 160 all report 200. Others report saturation scaled
  // to 255: (250, 200, 150) gives 100 / 250 * 255 = 102.
  if (most < 160) return 200;
  const double saturation = static_cast<double>(most - least) / most;
  return static_cast<int>(std::nearbyint(saturation * 255));
}

// ---- text and system wrappers ----

WideString WideLeft(const WideChar* text, int count) {
  return count == -1 ? WideString(text) : WideString(text, static_cast<std::size_t>(count));
}

void TrackMouseLeave(HWND window) {
  // Does nothing if TrackMouseEvent was not found at startup; otherwise asks for a mouse-leave
  // notice for the window.
  if (!SkinUser32.TrackMouseEvent) return;
  TRACKMOUSEEVENT request{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, 0};
  SkinUser32.TrackMouseEvent(&request);
}

bool GetScrollBarInfoIfAny(HWND window, LONG objectId, SCROLLBARINFO& info) {
  // Returns false both when the function is missing and when the call fails.
  return SkinUser32.GetScrollBarInfo && SkinUser32.GetScrollBarInfo(window, objectId, &info);
}
