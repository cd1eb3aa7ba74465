// The drawing primitives on bitmaps, checked pixel by pixel: the
// nine-grid, tiling and stretching, magenta transparency, regions built
// from bitmaps, the bitmap utilities and the colour routines.
#include <gtest/gtest.h>

#include <functional>

#include "ExtCtrls.h"
#include "Forms.h"
#include "SkinDraw.h"
#include "TestEnvironment.h"

namespace {

// The key colour the drawing and region calls below treat as see-through when asked to; ordinary
// magenta, so it can be painted with Paint like any other colour.
constexpr TColor kMagenta = clFuchsia;

// Builds a bitmap of exactly w by h pixels at 24 bits and sets every pixel from colour(x, y). The
// format is set before the size, so the size is allocated at 24 bits; later tests compare pixels
// exactly.
TOwn<TBitmap> Paint(int w, int h, const std::function<TColor(int, int)>& colour) {
  TOwn<TBitmap> b = Make<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->Canvas()->SetPixels(x, y, colour(x, y));
  return b;
}

// Reads one pixel back through the canvas, giving a TColor that EXPECT_EQ can compare directly
// with the expected colour.
TColor At(TBitmap* b, int x, int y) { return b->Canvas()->Pixels(x, y); }

// Two 9 x 9 frames side by side; each of the nine 3 x 3 regions of a
// frame has its own colour: red is the frame, green the column, blue the row.
TColor Region(int frame, int column, int row) {
  // All eighteen colours differ, so one pixel tells which frame, column and row it came from. Red
  // is 100 or 200; green and blue step 40, 100, 160. For example, Region(2, 1, 0) is RGB(200, 100,
  // 40).
  return static_cast<TColor>(RGB(100 * frame, 40 + 60 * column, 40 + 60 * row));
}
TOwn<TBitmap> NineGrid() {
  // x / 9 + 1 picks frame 1 for x 0..8 and frame 2 for 9..17. (x % 9) / 3 picks the column and y /
  // 3 the row, so (13, 7) is frame 2, column 1, row 2.
  return Paint(18, 9, [](int x, int y) { return Region(x / 9 + 1, (x % 9) / 3, y / 3); });
}
// Three pixels on each side, matching the 3 x 3 regions of NineGrid, so the corners and edges are
// exactly one region wide.
const TRect kMargins = Rect(3, 3, 3, 3);

std::vector<RECT> RegionRects(HRGN region) {
  // A call with a zero size and no buffer returns only the byte count the region data needs. The
  // second call then fills a buffer of that size.
  const DWORD size = GetRegionData(region, 0, nullptr);
  std::vector<Byte> data(size);
  auto* rgn = reinterpret_cast<RGNDATA*>(data.data());
  GetRegionData(region, size, rgn);
  // The rectangles follow the RGNDATA header in Buffer. There are rdh.nCount of them, so an empty
  // region gives an empty vector.
  const auto* r = reinterpret_cast<const RECT*>(rgn->Buffer);
  return std::vector<RECT>(r, r + rgn->rdh.nCount);
}

}  // namespace


TEST(SkinDraw, NineGridKeepsCornersAndStretchesEdgesAndCentre) {
  TOwn<TBitmap> image = NineGrid();
  // Every probe expects Region(2, ...), so the arguments 2, 2 draw the second frame. The 30 x 20
  // result keeps the 3-pixel corners. The 3-pixel centre column widens to x 3..26, and the centre
  // row to y 3..16.
  TOwn<TBitmap> out = StretchSkinBitmap(Rect(10, 10, 40, 30), image.get(), kMargins, 2, 2, false, false);
  ASSERT_EQ(out->Width(), 30);
  ASSERT_EQ(out->Height(), 20);
  struct Probe {
    int x, y, column, row;
  };
  // The probes sit at each corner's extreme pixels and at both ends and the middle of each
  // stretched band. For example, (26, 2) is the last pixel of the stretched top edge, and (1, 16)
  // is the last pixel of the stretched left edge.
  const Probe probes[] = {
      {0, 0, 0, 0},  {2, 2, 0, 0},   {27, 0, 2, 0},  {29, 2, 2, 0},  {0, 17, 0, 2},  {29, 19, 2, 2},
      {15, 1, 1, 0}, {3, 0, 1, 0},   {26, 2, 1, 0},  {1, 10, 0, 1},  {1, 3, 0, 1},   {1, 16, 0, 1},
      {15, 10, 1, 1}, {3, 3, 1, 1},  {26, 16, 1, 1}, {28, 10, 2, 1}, {15, 18, 1, 2},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(At(out.get(), p.x, p.y), Region(2, p.column, p.row)) << p.x << "," << p.y;

  // Narrower than both side margins: they are dropped and the frame's
  // columns are stretched over the whole width.
  TOwn<TBitmap> narrow = StretchSkinBitmap(Rect(0, 0, 4, 20), image.get(), kMargins, 1, 2, false, false);
  // A 4-pixel width is less than 3 + 3. Pixel 0 still shows column 0 and pixel 3 shows column 2,
  // so all nine source columns are squeezed into four. Row 10 of 20 lies between the kept top and
  // bottom margins.
  EXPECT_EQ(At(narrow.get(), 0, 10), Region(1, 0, 1));
  EXPECT_EQ(At(narrow.get(), 3, 10), Region(1, 2, 1));
  EXPECT_EQ(At(narrow.get(), 0, 0), Region(1, 0, 0)) << "the top margin stays";

  // Stacked frames.
  TOwn<TBitmap> stacked = Paint(9, 18, [](int x, int y) { return Region(y / 9 + 1, x / 3, (y % 9) / 3); });
  // The last argument true takes frames from the stacked layout: frame 2 is y 9..17 of the source.
  // (10, 10) falls in the centre of the 20 x 20 result, and (19, 19) in its bottom-right corner.
  TOwn<TBitmap> v = StretchSkinBitmap(Rect(0, 0, 20, 20), stacked.get(), kMargins, 2, 2, false, true);
  EXPECT_EQ(At(v.get(), 10, 10), Region(2, 1, 1));
  EXPECT_EQ(At(v.get(), 19, 19), Region(2, 2, 2));
}

TEST(SkinDraw, TiledCentreRepeatsWhereTheStretchedOneWidens) {
  // The centre's three columns have their own colours.
  TOwn<TBitmap> image = Paint(9, 9, [](int x, int y) {
    // The ring is black. Each centre row is red, lime, blue across x = 3, 4, 5, so the column
    // pattern shows how the centre was widened.
    if (x < 3 || x > 5 || y < 3 || y > 5) return clBlack;
    return static_cast<TColor>(RGB(x == 3 ? 255 : 0, x == 4 ? 255 : 0, x == 5 ? 255 : 0));
  });
  // Width 21 leaves 15 centre pixels. Tiling repeats red, lime, blue: x = 6 is red again, (6 - 3)
  // % 3 = 0.
  TOwn<TBitmap> tiled = StretchSkinBitmap(Rect(0, 0, 21, 9), image.get(), kMargins, 1, 1, true, false);
  TOwn<TBitmap> stretched = StretchSkinBitmap(Rect(0, 0, 21, 9), image.get(), kMargins, 1, 1, false, false);
  const TColor columns[] = {clRed, clLime, clBlue};
  for (int x = 3; x < 18; ++x) EXPECT_EQ(At(tiled.get(), x, 4), columns[(x - 3) % 3]) << x;
  // Fifteen pixels from three: five of each.
  for (int x = 3; x < 18; ++x) EXPECT_EQ(At(stretched.get(), x, 4), columns[(x - 3) / 5]) << x;
  // Pixel 18 is the first pixel of the right margin, taken from the black ring.
  EXPECT_EQ(At(tiled.get(), 18, 4), clBlack) << "the right edge covers the overhang";
}

TEST(SkinDraw, MagentaIsLeftOutOnBothPlatformPaths) {
  // A 9 x 9 frame: a white ring around a magenta centre.
  TOwn<TBitmap> image = Paint(9, 9, [](int x, int y) { return x > 2 && x < 6 && y > 2 && y < 6 ? kMagenta : clWhite; });
  // The platform flag is global, so it is saved here and restored after the loop. That way both
  // drawing branches run, and later tests see the original value.
  const bool nt = SkinIsNTPlatform;
  for (const bool ntPath : {true, false}) {
    SkinIsNTPlatform = ntPath;
    TOwn<TBitmap> dest = Paint(20, 20, [](int, int) { return clNavy; });
    // With the seventh argument true, the magenta centre (dest x and y 5..13) leaves navy showing.
    // The left margin, x 2..4, is white.
    DrawSkinPart(dest->Canvas()->Handle(), Rect(2, 2, 17, 17), image.get(), kMargins, 1, 1, true, false, false);
    EXPECT_EQ(At(dest.get(), 9, 9), clNavy) << ntPath;
    EXPECT_EQ(At(dest.get(), 3, 9), clWhite) << ntPath;
    EXPECT_EQ(At(dest.get(), 1, 9), clNavy) << ntPath << " outside the rectangle";
    // With that argument false, the same centre is copied as plain magenta.
    DrawSkinPart(dest->Canvas()->Handle(), Rect(2, 2, 17, 17), image.get(), kMargins, 1, 1, false, false, false);
    EXPECT_EQ(At(dest.get(), 9, 9), kMagenta) << ntPath;
  }
  SkinIsNTPlatform = nt;

  // A rectangle turned inside out draws nothing.
  TOwn<TBitmap> dest = Paint(20, 20, [](int, int) { return clNavy; });
  // Left 10 is greater than right 5, so the width is negative. The pixel at 7 between them must
  // stay navy.
  DrawSkinPart(dest->Canvas()->Handle(), Rect(10, 2, 5, 17), image.get(), kMargins, 1, 1, false, false, false);
  EXPECT_EQ(At(dest.get(), 7, 9), clNavy);
}

TEST(SkinDraw, StripAndFramePainters) {
  // Two frames of 9 x 4: left cap red, middle green, right cap blue;
  // frame 2 a shade darker.
  TOwn<TBitmap> strip = Paint(18, 4, [](int x, int) {
    // Each 9-pixel frame has a 2-pixel left cap (x % 9 of 0..1), a 5-pixel middle (2..6) and a
    // 2-pixel right cap (7..8). This matches caps = Rect(2, 0, 2, 0).
    const int part = (x % 9) < 2 ? 0 : (x % 9) < 7 ? 1 : 2;
    // Frame 1 uses 255 and frame 2 uses 128, so every check can tell which frame was drawn.
    const int v = x < 9 ? 255 : 128;
    return static_cast<TColor>(RGB(part == 0 ? v : 0, part == 1 ? v : 0, part == 2 ? v : 0));
  });
  const TRect caps = Rect(2, 0, 2, 0);
  TOwn<TBitmap> dest = Paint(40, 10, [](int, int) { return clWhite; });
  // Frame 2 is drawn into 40 x 10 from a 4-pixel-high source. The checks sit in the left cap, the
  // middle and the right cap, at rows 9, 5 and 0.
  DrawTiledStrip(dest->Canvas(), Rect(0, 0, 40, 10), strip.get(), caps, 2, 2, false, false);
  EXPECT_EQ(At(dest.get(), 0, 9), static_cast<TColor>(RGB(128, 0, 0)));
  EXPECT_EQ(At(dest.get(), 20, 5), static_cast<TColor>(RGB(0, 128, 0)));
  EXPECT_EQ(At(dest.get(), 39, 0), static_cast<TColor>(RGB(0, 0, 128)));

  // Caps that leave no middle: only the caps, and no endless loop.
  TOwn<TBitmap> capsOnly = Paint(8, 4, [](int x, int) { return x < 4 ? clRed : clBlue; });
  // 4 + 4 caps use all 8 source pixels, so the middle has width zero. The left cap lands at 0..3
  // and the right cap at 36..39.
  DrawTiledStrip(dest->Canvas(), Rect(0, 0, 40, 10), capsOnly.get(), Rect(4, 0, 4, 0), 1, 1, false, false);
  EXPECT_EQ(At(dest.get(), 3, 5), clRed);
  EXPECT_EQ(At(dest.get(), 36, 5), clBlue);

  // COLORONCOLOR discards pixels when shrinking instead of blending them, so stretched pixels keep
  // exact colours for EXPECT_EQ.
  SetStretchBltMode(dest->Canvas()->Handle(), COLORONCOLOR);
  // Frame 1 is drawn, so the colours are full red, lime and blue.
  DrawThreePart(dest->Canvas()->Handle(), Rect(0, 0, 30, 10), strip.get(), caps, 1, 2, false);
  EXPECT_EQ(At(dest.get(), 1, 5), clRed);
  EXPECT_EQ(At(dest.get(), 15, 5), clLime);
  EXPECT_EQ(At(dest.get(), 29, 5), clBlue);
  // A frame wider than the rectangle is squeezed whole into it.
  DrawThreePart(dest->Canvas()->Handle(), Rect(0, 0, 6, 10), strip.get(), caps, 1, 2, false);
  EXPECT_EQ(At(dest.get(), 0, 5), clRed);
  EXPECT_EQ(At(dest.get(), 5, 5), clBlue);

  // 9 source pixels stretched to 36 is a factor of 4. Pixel 4 comes from source 1 (left cap) and
  // pixel 18 from source 4 (middle).
  DrawFrameStretched(dest->Canvas()->Handle(), Rect(0, 0, 36, 10), strip.get(), 2, 2, false);
  EXPECT_EQ(At(dest.get(), 4, 9), static_cast<TColor>(RGB(128, 0, 0)));
  EXPECT_EQ(At(dest.get(), 18, 9), static_cast<TColor>(RGB(0, 128, 0)));

  // A 10-pixel frame centred in a 5-pixel rectangle starts 2 pixels left of it.
  TOwn<TBitmap> ten = Paint(20, 3, [](int x, int) { return x < 10 ? clRed : clBlue; });
  TOwn<TBitmap> centred = Paint(30, 9, [](int, int) { return clWhite; });
  // The offset is (10 - 5) / 2 = 2 with integer division, so frame 2 (blue) covers x 10..19. It
  // reaches past both sides of the 12..17 rectangle, while x 9 and 20 stay white. Vertically, (9 -
  // 3) / 2 = 3, giving rows 3..5.
  DrawFrameCentred(centred->Canvas()->Handle(), Rect(12, 0, 17, 9), ten.get(), 2, 2, false);
  EXPECT_EQ(At(centred.get(), 9, 4), clWhite);
  EXPECT_EQ(At(centred.get(), 10, 3), clBlue);
  EXPECT_EQ(At(centred.get(), 19, 5), clBlue);
  EXPECT_EQ(At(centred.get(), 20, 4), clWhite);
  EXPECT_EQ(At(centred.get(), 15, 2), clWhite) << "three rows centred in nine";
}

TEST(SkinDraw, RegionsFromBitmaps) {
  TOwn<TBitmap> allMagenta = Paint(4, 3, [](int, int) { return kMagenta; });
  // When every pixel matches the key, the region has no rectangles at all.
  EXPECT_TRUE(RegionRects(RegionFromBitmap(allMagenta.get(), 0, 0, kMagenta, 1, 1, 1).get()).empty());

  // The middle column is magenta, or within the tolerance of one: two
  // one-pixel rectangles per row.
  TOwn<TBitmap> columns = Paint(3, 2, [](int x, int y) {
    // Row 0 of the middle column is exact magenta. Row 1 is RGB(255, 1, 255), one step off in
    // green, so the tolerance arguments decide it.
    return x == 1 ? (y == 0 ? kMagenta : static_cast<TColor>(RGB(255, 1, 255))) : clWhite;
  });
  auto expected = [](int dx, int dy) {
    // The region starts empty and is ORed with the four white pixels shifted by (dx, dy). This
    // gives the region expected for that offset.
    TGdiHandle<HRGN> r(CreateRectRgn(0, 0, 0, 0));
    for (const RECT& p : {RECT{0, 0, 1, 1}, RECT{2, 0, 3, 1}, RECT{0, 1, 1, 2}, RECT{2, 1, 3, 2}}) {
      TGdiHandle<HRGN> part(CreateRectRgn(p.left + dx, p.top + dy, p.right + dx, p.bottom + dy));
      CombineRgn(r.get(), r.get(), part.get(), RGN_OR);
    }
    return r;
  };
  EXPECT_TRUE(EqualRgn(RegionFromBitmap(columns.get(), 0, 0, kMagenta, 1, 1, 1).get(), expected(0, 0).get()));
  // Building the region leaves the source bitmap at 32 bits per pixel.
  EXPECT_EQ(columns->PixelFormat(), pf32bit) << "the bitmap is converted";
  EXPECT_TRUE(EqualRgn(RegionFromBitmap(columns.get(), 5, 7, kMagenta, 1, 1, 1).get(), expected(5, 7).get()));
  // Without tolerance the near-magenta pixel stays.
  TGdiHandle<HRGN> exact = RegionFromBitmap(columns.get(), 0, 0, kMagenta, 0, 0, 0);
  EXPECT_TRUE(PtInRegion(exact.get(), 1, 1));
  EXPECT_FALSE(PtInRegion(exact.get(), 1, 0));

  // One row, and a checkerboard of more runs than one batch holds.
  TOwn<TBitmap> row = Paint(5, 1, [](int x, int) { return x == 2 ? kMagenta : clWhite; });
  // White runs 0..1 and 3..4 around the magenta pixel 2 give two rectangles.
  EXPECT_EQ(RegionRects(RegionFromBitmap(row.get(), 0, 0, kMagenta, 1, 1, 1).get()).size(), 2u);
  // Pixels where x + y is even are white: 50 per row, none next to each other. That makes 100 × 50
  // = 5000 one-pixel rectangles.
  TOwn<TBitmap> checker = Paint(100, 100, [](int x, int y) { return (x + y) % 2 ? kMagenta : clWhite; });
  TGdiHandle<HRGN> region = RegionFromBitmap(checker.get(), 0, 0, kMagenta, 1, 1, 1);
  EXPECT_EQ(RegionRects(region.get()).size(), 5000u);
  // Every point here has an even x + y, so it is white and inside the region. The points in the
  // next line all have odd sums.
  for (const POINT p : {POINT{0, 0}, POINT{99, 99}, POINT{51, 1}, POINT{50, 98}}) EXPECT_TRUE(PtInRegion(region.get(), p.x, p.y));
  for (const POINT p : {POINT{1, 0}, POINT{0, 99}, POINT{50, 1}}) EXPECT_FALSE(PtInRegion(region.get(), p.x, p.y));
}

TEST(SkinDraw, BitmapUtilitiesMoveEveryPixel) {
  // A 3 x 2 picture of six colours.
  auto six = [] { return Paint(3, 2, [](int x, int y) { return static_cast<TColor>(RGB(10 + x, 20 + y, 30)); }); };
  // Each pixel's colour encodes its source position, so any moved pixel shows where it came from.
  auto pixel = [](int x, int y) { return static_cast<TColor>(RGB(10 + x, 20 + y, 30)); };

  TOwn<TBitmap> b = six();
  MirrorHorizontally(b.get());
  // Mirroring swaps columns 0 and 2; the middle column, as at (1, 1), stays put.
  EXPECT_EQ(At(b.get(), 0, 0), pixel(2, 0));
  EXPECT_EQ(At(b.get(), 1, 1), pixel(1, 1));
  b = six();
  FlipVertically(b.get());
  EXPECT_EQ(At(b.get(), 2, 0), pixel(2, 1));
  b = six();
  RotateQuarterLeft(b.get());
  // A quarter turn swaps the sides: 3 x 2 becomes 2 x 3.
  ASSERT_EQ(b->Width(), 2);
  ASSERT_EQ(b->Height(), 3);
  EXPECT_EQ(At(b.get(), 0, 2), pixel(0, 0));  // the top-left corner goes to the bottom left
  // The top-right corner of the rotated picture receives the old bottom-right (2, 1).
  EXPECT_EQ(At(b.get(), 1, 0), pixel(2, 1));
  b = six();
  RotateQuarterRight(b.get());
  EXPECT_EQ(At(b.get(), 1, 0), pixel(0, 0));  // the top-left corner goes to the top right
  // Turning right sends the old bottom-right (2, 1) to the bottom left.
  EXPECT_EQ(At(b.get(), 0, 2), pixel(2, 1));

  TOwn<TBitmap> grey = Paint(1, 1, [](int, int) { return static_cast<TColor>(RGB(10, 20, 40)); });
  MakeGrayscale(grey.get());
  // 23 matches the channel mean 70 / 3 truncated.
  EXPECT_EQ(At(grey.get(), 0, 0), static_cast<TColor>(RGB(23, 23, 23)));

  TOwn<TBitmap> keyed = Paint(2, 1, [](int x, int) { return x ? kMagenta : static_cast<TColor>(RGB(254, 0, 255)); });
  // The bitmap is switched to 32 bits first, so the check that follows shows ReplaceKeyColor
  // leaves it at 24 bits.
  keyed->SetPixelFormat(pf32bit);
  ReplaceKeyColor(keyed.get(), static_cast<TColor>(RGB(1, 2, 3)));
  EXPECT_EQ(keyed->PixelFormat(), pf24bit);
  EXPECT_EQ(At(keyed.get(), 1, 0), static_cast<TColor>(RGB(1, 2, 3)));
  EXPECT_EQ(At(keyed.get(), 0, 0), static_cast<TColor>(RGB(254, 0, 255))) << "only exact magenta";
}

TEST(SkinDraw, ColourBlendsGradientsAndSaturation) {
  // The expected values fit 50 read as a percentage, half of 255 being 127.5 and rounding to 128.
  // They also fit 150 read as per mille of the first colour: 255 × 0.15 = 38.25 → 38.
  EXPECT_EQ(BlendColors(clWhite, clBlack, 50), static_cast<TColor>(RGB(128, 128, 128)));
  EXPECT_EQ(BlendColors(clWhite, clBlack, 150), static_cast<TColor>(RGB(38, 38, 38))) << "15 per cent, in per mille";
  // Blending the system colour with itself must give its actual value, so system colour constants
  // resolve through GetSysColor.
  EXPECT_EQ(BlendColors(clBtnFace, clBtnFace, 30), static_cast<TColor>(GetSysColor(COLOR_BTNFACE)));

  const int slot = GradientFor(3, clBlack, clRed);
  // Three steps from 0 to 255 give a midpoint of 127.5, which becomes 128.
  EXPECT_EQ(GradientColors(slot), (std::vector<COLORREF>{RGB(0, 0, 0), RGB(128, 0, 0), RGB(255, 0, 0)}));
  // The same count and colours return the same slot.
  EXPECT_EQ(GradientFor(3, clBlack, clRed), slot) << "served from the cache";
  // Falling channels round toward the start: red to black ends at 1.
  EXPECT_EQ(GradientColors(GradientFor(3, clRed, clBlack)),
            (std::vector<COLORREF>{RGB(255, 0, 0), RGB(128, 0, 0), RGB(1, 0, 0)}));

  EXPECT_EQ(SaturationLevel(static_cast<TColor>(RGB(150, 0, 0))), 200) << "dark colours";
  EXPECT_EQ(SaturationLevel(clRed), 255);
  EXPECT_EQ(SaturationLevel(static_cast<TColor>(RGB(200, 100, 100))), 128) << "127.5 rounds to even";
  EXPECT_EQ(SaturationLevel(clWhite), 0);
}

TEST(SkinDraw, GradientFillPaintsOnlyInsideTheClipBox) {
  TOwn<TBitmap> dest = Paint(4, 10, [](int, int) { return clWhite; });
  HDC dc = dest->Canvas()->Handle();
  const int saved = SaveDC(dc);
  // Only rows 3..5 may be painted. SaveDC and RestoreDC keep this clip from staying on the
  // bitmap's canvas.
  IntersectClipRect(dc, 0, 3, 4, 6);
  GradientFill(dc, Rect(0, 0, 4, 10), clBlack, clBlue, true);
  RestoreDC(dc, saved);
  // The 10-pixel-high fill uses the 10-step gradient, one band per row, so row y inside the clip
  // must equal bands[y].
  const std::vector<COLORREF>& bands = GradientColors(GradientFor(10, clBlack, clBlue));
  for (int y = 0; y < 10; ++y)
    EXPECT_EQ(static_cast<COLORREF>(At(dest.get(), 1, y)), y >= 3 && y < 6 ? bands[y] : RGB(255, 255, 255)) << y;
}

TEST(SkinDraw, ParentBackgroundLandsUnderTheControl) {
  TOwn<TForm> form(NewForm<TForm>(nullptr));
  form->SetColor(clRed);
  form->SetBounds(0, 0, 200, 150);
  TPanel* panel = New<TPanel>(form.get());
  panel->SetParent(form.get());
  panel->SetBounds(10, 5, 30, 20);
  // Creates the window handles before drawing, so the form and panel exist as real windows.
  form->HandleNeeded();

  TOwn<TBitmap> dest = Make<TBitmap>();
  dest->SetPixelFormat(pf24bit);
  dest->SetSize(40, 40);
  dest->Canvas()->Brush()->SetColor(clWhite);
  dest->Canvas()->FillRect(Rect(0, 0, 40, 40));
  DrawParentBackground(panel, dest->Canvas()->Handle());
  // The panel is 30 x 20. Pixels 30 across and 20 down are the first ones past it and must stay
  // white.
  EXPECT_EQ(At(dest.get(), 0, 0), clRed) << "the parent's (10, 5) is the control's (0, 0)";
  EXPECT_EQ(At(dest.get(), 29, 19), clRed);
  EXPECT_EQ(At(dest.get(), 30, 10), clWhite) << "clipped to the control";
  EXPECT_EQ(At(dest.get(), 10, 20), clWhite);

  TOwn<TPanel> orphan = Make<TPanel>(nullptr);
  // A control with no parent must return without drawing or failing.
  DrawParentBackground(orphan.get(), dest->Canvas()->Handle());  // no parent: nothing
}

TEST(SkinDraw, TextAndSystemWrappers) {
  EXPECT_EQ(WideLeft(L"abcdef", 3), L"abc");
  // A negative count returns the whole string.
  EXPECT_EQ(WideLeft(L"abcdef", -1), L"abcdef");

  ASSERT_NE(SkinUser32.GetScrollBarInfo, nullptr) << "the start-up binds what user32 has";
  ASSERT_NE(SkinUser32.TrackMouseEvent, nullptr);
  // Looked up like the others, found where user32 has it.
  EXPECT_EQ(reinterpret_cast<FARPROC>(SkinUser32.DisableProcessWindowsGhosting),
            GetProcAddress(GetModuleHandleA("user32.dll"), "DisableProcessWindowsGhosting"));
  EXPECT_NE(SkinUser32.DisableProcessWindowsGhosting, nullptr);
  // Clearing the table stands in for a user32 without these entries. The wrappers must then report
  // false or do nothing, and the saved copy is put back afterwards.
  const TSkinUser32 bound = SkinUser32;
  SkinUser32 = {};
  // SCROLLBARINFO needs its cbSize set before use.
  SCROLLBARINFO info{sizeof info};
  EXPECT_FALSE(GetScrollBarInfoIfAny(GetDesktopWindow(), OBJID_VSCROLL, info));
  TrackMouseLeave(GetDesktopWindow());  // nothing to call
  SkinUser32 = bound;

  TOwn<TBitmap> dest = Paint(60, 20, [](int, int) { return clWhite; });
  TRect r = Rect(0, 0, 60, 20);
  const bool nt = SkinIsNTPlatform;
  for (const bool ntPath : {true, false}) {
    SkinIsNTPlatform = ntPath;
    // DT_CALCRECT only measures. The returned height must be positive on both platform branches.
    EXPECT_GT(DrawTextWide(dest->Canvas()->Handle(), L"Skin", r, DT_SINGLELINE | DT_CALCRECT), 0) << ntPath;
  }
  SkinIsNTPlatform = nt;
}
