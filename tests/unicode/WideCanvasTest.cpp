// UTF-16 text on a class-library canvas: drawn as the wide system call
// draws it, measured, with the pen moved and the change announced.
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "WideCanvas.h"
#include "WideSysUtils.h"

namespace {

// Counts OnChanging and OnChange separately, so a test can check how many times each one fired.
class ChangeCounter : public TObject {
 public:
  void Changing(TObject*) { ++changing; }
  void Changed(TObject*) { ++changed; }
  int changing = 0, changed = 0;
};

// Each call gives a fresh 160×40 24-bit bitmap with the same font, so two drawings can be compared
// pixel by pixel. The negative height sets the character height in pixels.
TOwn<TBitmap> WhiteBitmap() {
  auto bitmap = Make<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(160, 40);
  TCanvas* canvas = bitmap->Canvas();
  canvas->Font()->SetName(WideString(L"Tahoma"));
  canvas->Font()->SetHeight(-16);
  return bitmap;
}

// Reads b at a's size, so b must be at least as large as a.
bool SamePixels(TBitmap& a, TBitmap& b) {
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Canvas()->Pixels(x, y) != b.Canvas()->Pixels(x, y)) return false;
  return true;
}

// Two Chinese characters, a space and ASCII, so the wide and the 8-bit drawings differ.
const WideString kText = L"\x4E2D\x6587 ab";

}  // namespace

TEST(WideCanvas, DrawsWideTextAndMovesThePen) {
  InitializeWideSysUtils();
  const auto drawn = WhiteBitmap();
  TCanvas& canvas = *drawn->Canvas();
  ChangeCounter counter;
  canvas.OnChanging = MakeEvent<&ChangeCounter::Changing>(&counter);
  canvas.OnChange = MakeEvent<&ChangeCounter::Changed>(&counter);
  WideCanvasTextOut(canvas, 5, 5, kText);
  EXPECT_GE(counter.changing, 1);  // taking the canvas's handle announces one too
  // Exactly one OnChange per WideCanvasTextOut call.
  EXPECT_EQ(counter.changed, 1);
  const int width = WideCanvasTextWidth(canvas, kText);
  EXPECT_GT(width, 0);
  // The pen ends just past the text: x grows by the measured width and y stays the same.
  EXPECT_EQ(canvas.PenPos().x, 5 + width);
  EXPECT_EQ(canvas.PenPos().y, 5);

  // The same as the wide system call with the canvas's font and brush.
  const auto expected = WhiteBitmap();
  TCanvas& reference = *expected->Canvas();
  // Selects the canvas's font and brush into its DC before the raw call below uses that DC
  // directly.
  reference.RequiredState(csAllValid);
  ExtTextOutW(reference.Handle(), 5, 5, 0, nullptr, kText.c_str(), static_cast<UINT>(kText.size()), nullptr);
  EXPECT_TRUE(SamePixels(*drawn, *expected));
  // Not what the 8-bit text of the code page gives.
  const auto ansi = WhiteBitmap();
  // The 8-bit conversion of kText turns its Chinese characters into '?', so this drawing must
  // differ.
  ansi->Canvas()->TextOut(5, 5, WideStringToAnsi(kText));
  EXPECT_FALSE(SamePixels(*drawn, *ansi));
}

TEST(WideCanvas, MeasuresWithTheCanvasFont) {
  InitializeWideSysUtils();
  const auto bitmap = WhiteBitmap();
  TCanvas& canvas = *bitmap->Canvas();
  const TSize extent = WideCanvasTextExtent(canvas, kText);
  SIZE expected{0, 0};
  GetTextExtentPoint32W(canvas.Handle(), kText.c_str(), static_cast<int>(kText.size()), &expected);
  EXPECT_EQ(extent.cx, expected.cx);
  EXPECT_EQ(extent.cy, expected.cy);
  EXPECT_EQ(WideCanvasTextHeight(canvas, kText), expected.cy);
  // Empty text measures 0 wide.
  EXPECT_EQ(WideCanvasTextExtent(canvas, L"").cx, 0);
  canvas.Font()->SetHeight(-32);
  EXPECT_GT(WideCanvasTextWidth(canvas, kText), extent.cx);
}

TEST(WideCanvas, RightToLeftCanvasesStartAfterTheText) {
  InitializeWideSysUtils();
  const auto bitmap = WhiteBitmap();
  TCanvas& canvas = *bitmap->Canvas();
  canvas.SetTextFlags(ETO_RTLREADING);
  // A window origin of 10 together with the RTL flag is what makes the canvas report
  // right-to-left.
  SetWindowOrgEx(canvas.Handle(), 10, 0, nullptr);
  ASSERT_EQ(canvas.CanvasOrientation(), coRightToLeft);
  const int width = WideCanvasTextWidth(canvas, kText);
  WideCanvasTextOut(canvas, 5, 5, kText);
  // In right-to-left mode the pen moves twice the width, plus one: a width of 40 would leave x at
  // 5 + 40 + 1 + 40 = 86.
  EXPECT_EQ(canvas.PenPos().x, 5 + width + 1 + width);
}
