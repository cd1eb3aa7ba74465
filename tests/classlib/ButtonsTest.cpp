// The library's bit button: face layout, the glyph object's lazily
// prepared state images, and real owner-drawn buttons on a form.
#include <gtest/gtest.h>

#include "ActnList.h"
#include "Buttons.h"
#include "GraphicsFixtures.h"
#include "Screenshot.h"
#include "StdCtrls.h"
#include "TestEnvironment.h"
#include "Themes.h"

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);

// A strip of 16 x 16 images on magenta: each a filled square of its
// colour from (4, 4) to (12, 12).
TOwn<TBitmap> GlyphStrip(std::initializer_list<TColor> colors) {
  TOwn<TBitmap> strip = SolidBitmap(16 * static_cast<int>(colors.size()), 16, clFuchsia);
  int x = 0;
  for (TColor c : colors) {
    strip->Canvas()->Brush()->SetColor(c);
    strip->Canvas()->FillRect(Rect(x + 4, 4, x + 12, 12));
    x += 16;
  }
  return strip;
}

// Image Index of a glyph's prepared list drawn transparently over white.
TOwn<TBitmap> PreparedImage(TButtonGlyph* glyph, int index) {
  TOwn<TBitmap> b = SolidBitmap(16, 16, clWhite);
  ImageList_DrawEx(glyph->GlyphList()->Handle(), index, b->Canvas()->Handle(), 0, 0, 0, 0, CLR_NONE, CLR_NONE,
                   ILD_TRANSPARENT);
  return b;
}

int CountPixels(TBitmap* b, COLORREF color) {
  int n = 0;
  for (int y = 0; y < b->Height(); ++y)
    for (int x = 0; x < b->Width(); ++x) n += PixelAt(b, x, y) == color;
  return n;
}

std::uint32_t ScreenRgb(COLORREF c) { return GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c); }

int CountScreen(const Image& img, COLORREF c) {
  int n = 0;
  for (std::uint32_t p : img.pixels) n += p == ScreenRgb(c);
  return n;
}

struct BitBtnClicks : TObject {
  int count = 0;
  void Click(TObject*) { ++count; }
};

class Buttons : public testing::Test {
 protected:
  TOwn<TForm> form{NewForm<TForm>(nullptr)};
  BitBtnClicks clicks;
  void SetUp() override {
    form->SetBounds(120, 120, 300, 200);
    form->Show();
  }
  void TearDown() override { ThemeServices()->SetThemesSwitchedOff(false); }
  TBitBtn* AddButton(RECT r) {
    auto* b = New<TBitBtn>(form.get());
    b->SetParent(form.get());
    b->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    b->OnClick = MakeEvent<&BitBtnClicks::Click>(&clicks);
    return b;
  }
};

}  // namespace

// ---- layout ----

TEST(ButtonFace, GlyphAndTextArePlacedByLayoutMarginAndSpacing) {
  struct Case {
    const char* name;
    TPoint client, glyph, text;
    TButtonLayout layout;
    int margin, spacing;
    TPoint glyphPos, textPos;
  };
  const Case cases[] = {
      // Margin and spacing both automatic: a third of the free width each.
      {"auto both", {80, 24}, {16, 16}, {40, 12}, blGlyphLeft, -1, -1, {8, 4}, {32, 6}},
      // The send button: glyph over the caption in a narrow, tall button.
      {"glyph on top", {34, 60}, {16, 16}, {24, 14}, blGlyphTop, -1, 4, {9, 13}, {5, 33}},
      {"glyph right", {100, 30}, {16, 16}, {40, 12}, blGlyphRight, -1, 4, {64, 7}, {20, 9}},
      {"glyph bottom", {40, 60}, {16, 16}, {20, 14}, blGlyphBottom, 5, 4, {12, 39}, {10, 21}},
      // Fixed margin, automatic spacing: the rest split around the text.
      {"auto spacing", {80, 24}, {16, 16}, {40, 12}, blGlyphLeft, 2, -1, {2, 4}, {29, 6}},
      // No text: spacing does not count and the glyph is centred.
      {"glyph only", {40, 24}, {16, 16}, {0, 0}, blGlyphLeft, -1, 4, {12, 4}, {28, 12}},
      // A caption wider than the button: margins go negative.
      {"too wide", {30, 20}, {16, 16}, {40, 12}, blGlyphLeft, -1, 4, {-14, 2}, {6, 4}},
  };
  for (const Case& c : cases) {
    const TButtonFaceLayout at = ArrangeButtonFace(c.client, c.glyph, c.text, c.layout, c.margin, c.spacing);
    EXPECT_EQ(at.GlyphPos.x, c.glyphPos.x) << c.name;
    EXPECT_EQ(at.GlyphPos.y, c.glyphPos.y) << c.name;
    EXPECT_EQ(at.TextPos.x, c.textPos.x) << c.name;
    EXPECT_EQ(at.TextPos.y, c.textPos.y) << c.name;
  }
}

// ---- the glyph object ----

TEST(ButtonGlyph, StateImagesArePreparedOnFirstUseWithTheBottomLeftColourTransparent) {
  TOwn<TButtonGlyph> glyph = Make<TButtonGlyph>();
  TOwn<TBitmap> strip = GlyphStrip({clRed, clBlue});
  glyph->SetGlyph(strip.get());
  EXPECT_EQ(glyph->NumGlyphs(), 2);  // from the strip's proportions
  for (TButtonState s : {bsUp, bsDisabled, bsDown, bsExclusive}) EXPECT_EQ(glyph->ImageIndex(s), -1);
  EXPECT_EQ(glyph->GlyphList(), nullptr);

  const int up = glyph->CreateButtonGlyph(bsUp);
  EXPECT_EQ(glyph->ImageIndex(bsUp), up);
  EXPECT_EQ(glyph->ImageIndex(bsDisabled), -1);
  // Two images: down shows the up image, disabled the second one.
  EXPECT_EQ(glyph->CreateButtonGlyph(bsDown), up);
  const int disabled = glyph->CreateButtonGlyph(bsDisabled);
  EXPECT_NE(disabled, up);

  TOwn<TBitmap> upImage = PreparedImage(glyph.get(), up);
  EXPECT_EQ(CountPixels(upImage.get(), RGB(255, 0, 0)), 64);
  EXPECT_EQ(CountPixels(upImage.get(), RGB(255, 255, 255)), 256 - 64);  // magenta is see-through
  TOwn<TBitmap> disabledImage = PreparedImage(glyph.get(), disabled);
  EXPECT_EQ(CountPixels(disabledImage.get(), RGB(0, 0, 255)), 64);

  // A new glyph drops the prepared images.
  TOwn<TBitmap> other = GlyphStrip({clLime});
  glyph->SetGlyph(other.get());
  EXPECT_EQ(glyph->NumGlyphs(), 1);
  EXPECT_EQ(glyph->ImageIndex(bsUp), -1);
}

TEST(ButtonGlyph, OneImageGetsAGeneratedDisabledImage) {
  TOwn<TButtonGlyph> glyph = Make<TButtonGlyph>();
  TOwn<TBitmap> strip = GlyphStrip({clRed});
  glyph->SetGlyph(strip.get());
  TOwn<TBitmap> image = PreparedImage(glyph.get(), glyph->CreateButtonGlyph(bsDisabled));
  EXPECT_EQ(CountPixels(image.get(), RGB(255, 0, 0)), 0);
  EXPECT_GT(CountPixels(image.get(), ColorToRGB(clBtnShadow)), 40);    // the square, embossed
  EXPECT_GT(CountPixels(image.get(), ColorToRGB(clBtnHighlight)), 10);  // its lit edge
  EXPECT_EQ(PixelAt(image.get(), 0, 0), RGB(255, 255, 255));            // outside stays see-through
  // Down shows the up image.
  EXPECT_EQ(glyph->CreateButtonGlyph(bsDown), glyph->ImageIndex(bsUp));
}

TEST(ButtonGlyph, NumGlyphsStaysWithinOneToFour) {
  TOwn<TButtonGlyph> glyph = Make<TButtonGlyph>();
  glyph->SetNumGlyphs(0);
  EXPECT_EQ(glyph->NumGlyphs(), 1);
  glyph->SetNumGlyphs(9);
  EXPECT_EQ(glyph->NumGlyphs(), 4);
  // Without glyph nothing is prepared.
  EXPECT_EQ(glyph->CreateButtonGlyph(bsUp), -1);
  // A strip of five squares is taken as one image.
  TOwn<TBitmap> strip = GlyphStrip({clRed, clRed, clRed, clRed, clRed});
  glyph->SetGlyph(strip.get());
  EXPECT_EQ(glyph->NumGlyphs(), 1);
}

// ---- the button ----

TEST_F(Buttons, TheButtonIsOwnerDrawnAndPreparesItsGlyphWhilePainting) {
  ThemeServices()->SetThemesSwitchedOff(true);
  TBitBtn* button = AddButton({20, 20, 120, 50});
  button->SetCaption("Start");
  TOwn<TBitmap> strip = GlyphStrip({clRed});
  button->SetGlyph(strip.get());
  HWND wnd = button->Handle();
  char cls[32];
  GetClassNameA(wnd, cls, sizeof cls);
  EXPECT_STREQ(cls, "TBitBtn");
  EXPECT_EQ(GetWindowLongA(wnd, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);

  TButtonGlyph* glyph = button->GlyphObject();
  EXPECT_EQ(glyph->ImageIndex(bsUp), -1);
  UpdateWindow(form->Handle());
  UpdateWindow(wnd);
  EXPECT_NE(glyph->ImageIndex(bsUp), -1);

  const Image shot = SaveWindowScreenshot(wnd, "bitbtn_classic");
  EXPECT_EQ(CountScreen(shot, RGB(255, 0, 0)), 64);
  EXPECT_EQ(CountScreen(shot, kMagenta), 0);

  // Focus moving to and from the button keeps it owner-drawn.
  auto* edit = New<TEdit>(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(20, 80, 100, 24);
  button->SetFocus();
  edit->SetFocus();
  EXPECT_EQ(GetWindowLongA(wnd, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
}

TEST_F(Buttons, ThemedGlyphIsDrawnWithoutItsTransparentColour) {
  ASSERT_TRUE(ThemeServices()->ThemesEnabled());
  TBitBtn* button = AddButton({20, 20, 120, 50});
  button->SetCaption("Go");
  TOwn<TBitmap> strip = GlyphStrip({clRed});
  button->SetGlyph(strip.get());
  const Image shot = SaveWindowScreenshot(button->Handle(), "bitbtn_themed");
  EXPECT_EQ(CountScreen(shot, RGB(255, 0, 0)), 64);
  EXPECT_EQ(CountScreen(shot, kMagenta), 0);
}

TEST_F(Buttons, AClickAndEnterOnTheDefaultButtonReachOnClick) {
  TBitBtn* button = AddButton({20, 20, 120, 50});
  button->SetCaption("OK");
  button->SetDefault(true);
  button->SetModalResult(mrOk);
  auto* edit = New<TEdit>(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(20, 80, 100, 24);

  HWND wnd = button->Handle();
  SendMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(wnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(clicks.count, 1);
  EXPECT_EQ(form->ModalResult(), mrOk);

  form->SetModalResult(mrNone);
  edit->SetFocus();
  PostMessageA(edit->Handle(), WM_KEYDOWN, VK_RETURN, 1);
  PostMessageA(edit->Handle(), WM_KEYUP, VK_RETURN, 0xC0000001);
  // Keys reach the controls through the application's message loop.
  for (int i = 0; i < 100 && clicks.count < 2; ++i) {
    Application->ProcessMessages();
    Sleep(10);
  }
  EXPECT_EQ(clicks.count, 2);
  EXPECT_EQ(form->ModalResult(), mrOk);
}

TEST_F(Buttons, AKindSetsCaptionModalResultAndDefaultUntilOneChanges) {
  TBitBtn* button = AddButton({20, 20, 100, 45});
  button->SetKind(bkOK);
  EXPECT_EQ(button->Caption(), "OK");
  EXPECT_EQ(button->ModalResult(), mrOk);
  EXPECT_TRUE(button->Default());
  EXPECT_EQ(button->Kind(), bkOK);
  const TPropInfo* caption = GetPropInfo(button, "Caption");
  EXPECT_FALSE(IsStoredProp(button, caption));  // the kind's own caption
  button->SetCaption("Fine");
  EXPECT_TRUE(IsStoredProp(button, caption));
  button->SetModalResult(mrNone);
  EXPECT_EQ(button->Kind(), bkCustom);

  TBitBtn* close = AddButton({20, 60, 100, 85});
  close->SetKind(bkClose);
  EXPECT_EQ(close->Caption(), "&Close");
  close->Click();
  EXPECT_FALSE(IsWindowVisible(form->Handle()));
  EXPECT_EQ(clicks.count, 0);  // closing the form is all it does
}

TEST_F(Buttons, AButtonWithoutGlyphTakesTheImageOfItsActionFromTheActionList) {
  TOwn<TImageList> images = Make<TImageList>(nullptr);
  images->SetSize(16, 16);
  TOwn<TBitmap> strip = GlyphStrip({clRed, clBlue});
  images->AddMasked(strip.get(), clFuchsia);
  TOwn<TActionList> actions = Make<TActionList>(nullptr);
  actions->SetImages(images.get());
  struct Case {
    int imageIndex;
    bool inList;
    bool ownGlyph;
    COLORREF shown;  // at the middle of the glyph; magenta: no glyph
  };
  for (const Case& c : {Case{1, true, false, RGB(0, 0, 255)}, Case{0, true, false, RGB(255, 0, 0)},
                        Case{2, true, false, kMagenta}, Case{-1, true, false, kMagenta},
                        Case{1, false, false, kMagenta}, Case{1, true, true, RGB(0, 255, 0)}}) {
    SCOPED_TRACE(c.imageIndex);
    TOwn<TAction> action = Make<TAction>(nullptr);
    action->SetCaption("Send");
    action->SetImageIndex(c.imageIndex);
    if (c.inList) action->SetActionList(actions.get());
    TBitBtn* button = AddButton({20, 20, 120, 50});
    TOwn<TBitmap> own = GlyphStrip({clLime});
    if (c.ownGlyph) button->SetGlyph(own.get());
    button->SetAction(action.get());
    EXPECT_EQ(button->Caption(), "Send");
    TBitmap* glyph = button->Glyph();
    EXPECT_EQ(glyph->Empty() ? kMagenta : PixelAt(glyph, 8, 8), c.shown);
    if (!glyph->Empty()) {
      EXPECT_EQ(PixelAt(glyph, 0, 15), kMagenta);  // around the image: transparent
    }
    Free(button);
  }
  // The list lets go of an action that goes, and of its images.
  TAction* lone = New<TAction>(nullptr);
  lone->SetActionList(actions.get());
  EXPECT_EQ(actions->ActionCount(), 1);
  Free(lone);
  EXPECT_EQ(actions->ActionCount(), 0);
  images.reset();
  EXPECT_EQ(actions->Images(), nullptr);
}

TEST_F(Buttons, AButtonStoresNoCaptionThatItsActionSupplies) {
  TOwn<TAction> action = Make<TAction>(nullptr);
  action->SetCaption("Send");
  auto* button = New<TButton>(form.get());
  button->SetParent(form.get());
  const TPropInfo* caption = GetPropInfo(button, "Caption");
  EXPECT_TRUE(IsStoredProp(button, caption));
  button->SetAction(action.get());
  EXPECT_FALSE(IsStoredProp(button, caption));
  button->SetCaption("Other");
  EXPECT_TRUE(IsStoredProp(button, caption));
}
