// Drawing primitives of the skin engine: the painters of one frame of a
// skin image strip (nine-grid, three-part, tiled, stretched, centred,
// with magenta as the transparent colour), window regions from bitmaps,
// bitmap utilities, colour blending and cached gradients, and the
// wrappers of user32 entry points that older systems lack.
//
// Image strips hold Count equal frames side by side (or stacked when
// Vertical); frames are numbered from 1. Margins are the four widths of a
// nine-grid (left, top, right, bottom). A destination rectangle whose
// right is less than its left, or bottom less than its top, draws nothing.
#pragma once

#include <vector>

#include "Controls.h"
#include "Graphics.h"

constexpr TColor clSkinTransparent = clFuchsia;  // magenta, (255, 0, 255)

// ---- process-wide state, set up by the engine's start-up ----

// The NT family of Windows: wide text output and MaskBlt.
extern bool SkinIsNTPlatform;

// user32 entry points looked up by name; null when the system lacks one.
struct TSkinUser32 {
  decltype(&::GetScrollBarInfo) GetScrollBarInfo = nullptr;
  decltype(&::TrackMouseEvent) TrackMouseEvent = nullptr;
  decltype(&::GetComboBoxInfo) GetComboBoxInfo = nullptr;
  // Looked up with the others; the engine leaves ghosting as it is.
  decltype(&::DisableProcessWindowsGhosting) DisableProcessWindowsGhosting = nullptr;
};
extern TSkinUser32 SkinUser32;

// The drawing bitmap the caption and the menu bar are composed on
// (stretch mode COLORONCOLOR).
extern TBitmap* SkinDrawBitmap;

// Sets the platform flag, binds the user32 entry points and makes the
// drawing bitmap; the finalization frees them and the gradient cache.
void InitializeSkinDraw();
void FinalizeSkinDraw();

// ---- rectangles, bitmaps and device contexts ----

inline int RectWidth(const TRect& r) { return r.right - r.left; }
inline int RectHeight(const TRect& r) { return r.bottom - r.top; }

// A 24-bit bitmap to compose on.
TOwn<TBitmap> NewBitmap(int width, int height);

// The whole window's device context, released when done.
class TWindowDC {
 public:
  explicit TWindowDC(HWND window) : window_(window), dc_(GetWindowDC(window)) {}
  ~TWindowDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  TWindowDC(const TWindowDC&) = delete;
  TWindowDC& operator=(const TWindowDC&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// BeginPaint and EndPaint around the painting of a WM_PAINT.
class TPaintScope {
 public:
  explicit TPaintScope(HWND window) : window_(window) { dc_ = BeginPaint(window, &paint_); }
  ~TPaintScope() { EndPaint(window_, &paint_); }
  TPaintScope(const TPaintScope&) = delete;
  TPaintScope& operator=(const TPaintScope&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_ = nullptr;
};

// Clipping and other selections on a device context, taken back when done.
class TSavedDC {
 public:
  explicit TSavedDC(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
  ~TSavedDC() { RestoreDC(dc_, saved_); }
  TSavedDC(const TSavedDC&) = delete;
  TSavedDC& operator=(const TSavedDC&) = delete;

 private:
  HDC dc_;
  int saved_;
};

// ---- painters ----

// The nine-grid of frame Frame scaled to the rectangle's size (corners
// kept, edges and centre stretched, or the centre tiled when Tile).
TOwn<TBitmap> StretchSkinBitmap(const TRect& rect, TBitmap* image, const TRect& margins, int frame, int count,
                                bool tile, bool vertical);
// StretchSkinBitmap drawn into the rectangle; magenta left out when Transparent.
void DrawSkinPart(HDC dc, const TRect& rect, TBitmap* image, const TRect& margins, int frame, int count,
                  bool transparent, bool tile, bool vertical);
// Left cap, the middle repeated, right cap, each stretched to the height
// (margins.left and margins.right are used).
void DrawTiledStrip(TCanvas* canvas, const TRect& rect, TBitmap* image, const TRect& margins, int frame, int count,
                    bool transparent, bool vertical);
// Left part, stretched middle, right part (margins.left and
// margins.right); a frame wider than the rectangle is stretched whole.
void DrawThreePart(HDC dc, const TRect& rect, TBitmap* image, const TRect& margins, int frame, int count,
                   bool vertical);
// One frame of a horizontal strip stretched over the rectangle.
void DrawFrameStretched(HDC dc, const TRect& rect, TBitmap* image, int frame, int count, bool transparent);
// One frame of a horizontal strip at its own size, centred in the rectangle.
void DrawFrameCentred(HDC dc, const TRect& rect, TBitmap* image, int frame, int count, bool transparent);
// The image at the rectangle's top left, clipped to its size, without
// the pixels of the transparent colour.
void DrawTransparent(HDC dc, const TRect& rect, TBitmap* image, TColor transparentColor);
// Repeats the source rectangle of the bitmap over the destination, left
// to right and top to bottom; the last row and column overhang.
void TileDraw(TCanvas* canvas, const TRect& dest, TBitmap* source, const TRect& sourceRect);
// Has the control's parent erase and paint its background into the
// control's device context.
void DrawParentBackground(TControl* control, HDC dc);
// One-pixel bands from the start to the end colour, inside the clip box.
void GradientFill(HDC dc, const TRect& rect, TColor start, TColor end, bool vertical);
// DrawTextW on the NT family, else DrawTextA of the 8-bit text; the height.
int DrawTextWide(HDC dc, const WideString& text, TRect& rect, UINT format);

// ---- regions ----

// The pixels outside the transparent colour (each channel within its
// tolerance above the colour's), moved by the offset. The bitmap is
// converted to 32 bits per pixel.
TGdiHandle<HRGN> RegionFromBitmap(TBitmap* bitmap, int xOffset, int yOffset, TColor transparentColor,
                                  int redTolerance, int greenTolerance, int blueTolerance);

// ---- bitmap utilities (changed in place, left as 24 bits per pixel) ----

void MakeGrayscale(TBitmap* bitmap);
// Every exactly magenta pixel becomes the colour (taken as an RGB value).
void ReplaceKeyColor(TBitmap* bitmap, TColor color);
void MirrorHorizontally(TBitmap* bitmap);
void FlipVertically(TBitmap* bitmap);
void RotateQuarterLeft(TBitmap* bitmap);   // counter-clockwise
void RotateQuarterRight(TBitmap* bitmap);  // clockwise

// ---- colours ----

// Weight is colour 1's share: per cent below 100, else per mille. System
// colours are resolved.
TColor BlendColors(TColor color1, TColor color2, int weight);
// The slot of the gradient cache that holds Count colours from Start to End.
int GradientFor(int count, TColor start, TColor end);
const std::vector<COLORREF>& GradientColors(int slot);
// The saturation on a 0..255 scale for colours with a channel of 160 or
// more; 200 for darker colours.
int SaturationLevel(TColor color);

// ---- text and system wrappers ----

// The first Count characters, or all of them when Count is -1.
WideString WideLeft(const WideChar* text, int count);
// Asks for WM_MOUSELEAVE; nothing when the system lacks TrackMouseEvent.
void TrackMouseLeave(HWND window);
bool GetScrollBarInfoIfAny(HWND window, LONG objectId, SCROLLBARINFO& info);
