// Theme services over uxtheme.
#include <gtest/gtest.h>

#include "GraphicsFixtures.h"
#include "ImgList.h"
#include "Themes.h"

namespace {

// Counts the pixels that differ from the solid fill colour, so a result of zero means nothing was
// painted; a 60 by 24 bitmap has 1440 pixels to check.
int ChangedPixels(TBitmap* b, COLORREF background) {
  int n = 0;
  for (int y = 0; y < b->Height(); ++y)
    for (int x = 0; x < b->Width(); ++x) n += PixelAt(b, x, y) != background;
  return n;
}

}  // namespace

TEST(Themes, PushButtonsAndGroupBoxesAreDrawnWhenThemesAreActive) {
  TThemeServices* themes = ThemeServices();
  ASSERT_TRUE(themes->ThemesEnabled());  // Wine reports an active theme
  const TThemedElementDetails normal = themes->GetElementDetails(TThemedButton::tbPushButtonNormal);
  TOwn<TBitmap> b = SolidBitmap(60, 24, clFuchsia);
  HDC dc = b->Canvas()->Handle();
  themes->DrawElement(dc, normal, Rect(0, 0, 60, 24));
  // More than half the area, 720 of 1440 pixels, must change, so a push button has to fill most of
  // its rectangle and not draw only a border.
  EXPECT_GT(ChangedPixels(b.get(), RGB(255, 0, 255)), 60 * 24 / 2);

  // Margins must be taken off both sides of the button's bounds, while the content area still
  // keeps some height.
  const TRect content = themes->ContentRect(dc, normal, Rect(0, 0, 60, 24));
  EXPECT_GT(content.left, 0);
  EXPECT_LT(content.right, 60);
  EXPECT_GT(content.bottom, content.top);

  TOwn<TBitmap> text = SolidBitmap(60, 24, clWhite);
  themes->DrawText(text->Canvas()->Handle(), normal, WIDE("OK"), Rect(0, 0, 60, 24),
                   DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // More than five changed pixels on the white bitmap show that glyphs of the text were drawn.
  EXPECT_GT(ChangedPixels(text.get(), RGB(255, 255, 255)), 5);

  TOwn<TImageList> images = Make<TImageList>(nullptr);
  images->SetSize(8, 8);
  TOwn<TBitmap> red = SolidBitmap(8, 8, clRed);
  images->Add(red.get(), nullptr);
  TOwn<TBitmap> icon = SolidBitmap(20, 20, clWhite);
  // Image 0 is the solid red 8 by 8 bitmap; it is drawn into (2,2)-(10,10), so pixel (5,5) lies
  // inside it and must be pure red.
  themes->DrawIcon(icon->Canvas()->Handle(), normal, Rect(2, 2, 10, 10), images->Handle(), 0);
  EXPECT_EQ(PixelAt(icon.get(), 5, 5), RGB(255, 0, 0));

  TOwn<TBitmap> group = SolidBitmap(60, 40, clFuchsia);
  themes->DrawElement(group->Canvas()->Handle(), themes->GetElementDetails(TThemedButton::tbGroupBoxNormal),
                      Rect(0, 0, 60, 40));
  // A group box draws little more than a frame, so any changed pixel counts.
  EXPECT_GT(ChangedPixels(group.get(), RGB(255, 0, 255)), 0);
}

TEST(Themes, SwitchedOffNothingIsDrawn) {
  TThemeServices* themes = ThemeServices();
  // Once switched off, DrawElement must leave the bitmap untouched and ContentRect must return the
  // given bounds unchanged; the switch is turned back on at the end and checked.
  themes->SetThemesSwitchedOff(true);
  EXPECT_FALSE(themes->ThemesEnabled());
  TOwn<TBitmap> b = SolidBitmap(60, 24, clFuchsia);
  const auto details = themes->GetElementDetails(TThemedButton::tbPushButtonPressed);
  themes->DrawElement(b->Canvas()->Handle(), details, Rect(0, 0, 60, 24));
  EXPECT_EQ(ChangedPixels(b.get(), RGB(255, 0, 255)), 0);
  const TRect bounds = Rect(1, 2, 30, 20);
  const TRect content = themes->ContentRect(b->Canvas()->Handle(), details, bounds);
  EXPECT_TRUE(EqualRect(&content, &bounds));
  themes->SetThemesSwitchedOff(false);
  EXPECT_TRUE(themes->ThemesEnabled());
}
