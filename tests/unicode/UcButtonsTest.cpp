// The Unicode bit button through real owner-drawn windows: the glyph
// prepared by the library's drawing, the wide caption, the themed and
// classic looks, clicks, Enter and hotkeys.
#include <gtest/gtest.h>

#include "Screenshot.h"
#include "TestEnvironment.h"
#include "Themes.h"
#include "UcButtons.h"

namespace {

const WideString kSend = L"\x53D1\x9001";  // 发送
// Colours in the 0xRRGGBB form that ScreenRgb builds, for comparing with screenshot pixels.
constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kMagenta = 0xFF00FF;

// Resolves the TColor, which may name a system colour such as clBtnShadow, to its current RGB;
// COLORREF keeps red in the low byte, so the channels are taken apart and packed as 0xRRGGBB.
std::uint32_t ScreenRgb(TColor c) {
  const COLORREF rgb = ColorToRGB(c);
  return GetRValue(rgb) << 16 | GetGValue(rgb) << 8 | GetBValue(rgb);
}

// Counts pixels exactly equal to the colour; the glyph squares are 8 by 8, so one fully shown
// square counts 64.
int Count(const Image& img, std::uint32_t rgb) {
  int n = 0;
  for (std::uint32_t p : img.pixels) n += p == rgb;
  return n;
}

// First and last row holding a pixel of the colour (-1 when none).
std::pair<int, int> RowsOf(const Image& img, std::uint32_t rgb) {
  int first = -1, last = -1;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.At(x, y) == rgb) {
        if (first < 0) first = y;
        last = y;
      }
  return {first, last};
}

// Rows with a dark (text) pixel in the columns given.
std::pair<int, int> InkRows(const Image& img, int fromX, int toX) {
  int first = -1, last = -1;
  for (int y = 0; y < img.height; ++y)
    for (int x = fromX; x < toX; ++x) {
      const std::uint32_t p = img.At(x, y);
      // Dark means red, green and blue are each under 80, so black caption text counts while the
      // red, blue and magenta test colours, each with a full channel, do not.
      if (((p >> 16) & 0xFF) < 80 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80) {
        if (first < 0) first = y;
        last = y;
      }
    }
  return {first, last};
}

// 16 x 16 images on magenta, each a filled square of its colour from
// (4, 4) to (12, 12).
TOwn<TBitmap> GlyphStrip(std::initializer_list<TColor> colors) {
  // Each image is 16 wide, so two colours give a 32 by 16 strip with squares at x 4..11 and
  // 20..27, FillRect leaving out the right and bottom edges.
  TOwn<TBitmap> strip = Make<TBitmap>();
  strip->SetSize(16 * static_cast<int>(colors.size()), 16);
  TCanvas* c = strip->Canvas();
  // Magenta fills the background; the tests then expect no magenta pixel in a screenshot.
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(Rect(0, 0, strip->Width(), 16));
  int x = 0;
  for (TColor color : colors) {
    c->Brush()->SetColor(color);
    c->FillRect(Rect(x + 4, 4, x + 12, 12));
    x += 16;
  }
  return strip;
}

// Receives OnClick from every button the fixture adds and counts the calls.
struct UcBitBtnClicks : TObject {
  int count = 0;
  void Click(TObject*) { ++count; }
};

// Counts its wide paintings.
class TCountingBitBtn : public TUcBitBtn {
 public:
  int paints = 0;

 protected:
  // Counts each paint request before handing it on, so a test can see that painting ran more than
  // once.
  void PaintItem(const DRAWITEMSTRUCT& item) override {
    ++paints;
    TUcBitBtn::PaintItem(item);
  }
};

class UcButtons : public testing::Test {
 protected:
  TOwn<TUcForm> form{NewForm<TUcForm>(nullptr)};
  UcBitBtnClicks clicks;
  void SetUp() override {
    // A fixed position, size and a Tahoma font of 12-pixel character height keep screenshots and
    // layout numbers the same between runs.
    form->SetBounds(150, 150, 320, 220);
    form->Font()->SetName(WideString(L"Tahoma"));
    form->Font()->SetHeight(-12);
    form->Show();
  }
  // Tests switch themes off for the classic look; turning them back on here keeps later tests
  // themed even when one fails midway.
  void TearDown() override { ThemeServices()->SetThemesSwitchedOff(false); }
  // Creates a button of type T owned and parented by the form, wires its clicks to the counter
  // and, only when colours are given, sets a glyph strip of them.
  template <class T = TUcBitBtn> T* AddButton(RECT r, std::initializer_list<TColor> glyph = {}) {
    T* b = New<T>(form.get());
    b->SetParent(form.get());
    b->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    b->OnClick = MakeEvent<&UcBitBtnClicks::Click>(&clicks);
    if (glyph.size()) {
      TOwn<TBitmap> strip = GlyphStrip(glyph);
      b->SetGlyph(strip.get());
    }
    return b;
  }
  // Keys reach the controls through the application's message loop.
  template <class P> static bool PumpApplicationUntil(P pred) {
    // At most 100 rounds of about 10 ms, so it gives up after roughly a second; posted key
    // messages are delivered only when ProcessMessages runs.
    for (int i = 0; i < 100 && !pred(); ++i) {
      Application->ProcessMessages();
      Sleep(10);
    }
    return pred();
  }
  // Pumps until the button has painted with its images prepared.
  static Image Shot(TUcBitBtn* b, const std::string& name) {
    PumpMessages(50);
    return SaveWindowScreenshot(b->Handle(), name);
  }
};

}  // namespace

TEST_F(UcButtons, AGlyphAboveAChineseCaptionThemedAndClassic) {
  // Checks the classic look first, then the themed one; each pass makes its own button and frees
  // it at the end.
  for (bool classic : {true, false}) {
    ThemeServices()->SetThemesSwitchedOff(classic);
    // A 44 by 64 button whose strip holds a red first image and a blue second one.
    auto* button = AddButton({20, 20, 64, 84}, {clRed, clBlue});
    button->SetLayout(blGlyphTop);
    button->SetCaption(kSend);
    wchar_t cls[64], text[16];
    GetClassNameW(button->Handle(), cls, 64);
    GetWindowTextW(button->Handle(), text, 16);
    EXPECT_STREQ(cls, L"TUcBitBtn.UnicodeClass");
    EXPECT_EQ(WideString(text), kSend);
    // BS_TYPEMASK isolates the button type, which must be owner-drawn.
    EXPECT_EQ(GetWindowLongW(button->Handle(), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);

    const Image shot = Shot(button, classic ? "ucbitbtn_glyph_top_classic" : "ucbitbtn_glyph_top_themed");
    EXPECT_EQ(Count(shot, kRed), 64) << classic;  // the whole up image, nothing else
    EXPECT_EQ(Count(shot, kMagenta), 0) << classic;
    EXPECT_EQ(Count(shot, kBlue), 0) << classic;
    const auto glyphRows = RowsOf(shot, kRed);
    const auto textRows = InkRows(shot, 4, shot.width - 4);
    ASSERT_GE(textRows.first, 0) << classic;
    EXPECT_GT(textRows.first, glyphRows.second) << classic;  // the caption under the glyph
    EXPECT_GE(textRows.second - textRows.first, 8) << classic;  // drawn glyphs, not a dot
    Free(button);
  }
}

TEST_F(UcButtons, TheFirstPaintIsAbandonedAndRepeatedWithTheImagesPrepared) {
  auto* button = AddButton<TCountingBitBtn>({20, 20, 120, 50}, {clRed});
  TButtonGlyph* glyph = button->GetGlyphObject();
  // Index -1 means no image has been prepared yet for the up state.
  EXPECT_EQ(glyph->ImageIndex(bsUp), -1);
  EXPECT_EQ(button->paints, 0);
  button->SetCaption(kSend);  // the button repaints at once
  const Image shot = Shot(button, "ucbitbtn_first_paint");
  EXPECT_NE(glyph->ImageIndex(bsUp), -1);
  // Two or more paints show that the first was abandoned and repeated once the images were ready.
  EXPECT_GE(button->paints, 2);
  EXPECT_EQ(Count(shot, kRed), 64);

  // Asked outside painting, the preparation still ends with the silent abort.
  glyph->SetNumGlyphs(1);
  // Setting a new glyph drops the prepared images, so the index is back to -1.
  TOwn<TBitmap> other = GlyphStrip({clBlue});
  button->SetGlyph(other.get());
  EXPECT_EQ(glyph->ImageIndex(bsUp), -1);
  // The call throws EAbortPaint, yet the index is set afterwards: the exception ends the call
  // without undoing the preparation.
  EXPECT_THROW(button->PrepareGlyphImages(), EAbortPaint);
  EXPECT_NE(glyph->ImageIndex(bsUp), -1);
}

TEST_F(UcButtons, DisabledAndPressedButtonsShowTheirStateImages) {
  // Classic look for every screenshot in this test.
  ThemeServices()->SetThemesSwitchedOff(true);
  // One image: the disabled one is made from it; the caption is embossed.
  auto* single = AddButton({20, 20, 120, 50}, {clRed});
  single->SetCaption(kSend);
  single->SetEnabled(false);
  Image shot = Shot(single, "ucbitbtn_disabled_generated");
  // The generated disabled image replaces the red one: no red remains and more than 40 pixels take
  // the current system shadow colour.
  EXPECT_EQ(Count(shot, kRed), 0);
  EXPECT_GT(Count(shot, ScreenRgb(clBtnShadow)), 40);
  EXPECT_NE(single->GetGlyphObject()->ImageIndex(bsDisabled), -1);
  const auto ink = InkRows(shot, 4, shot.width - 4);
  EXPECT_EQ(ink.first, -1);  // no caption in the normal text colour

  // Two images: disabled shows the second, pressed still the first.
  auto* pair = AddButton({20, 60, 120, 90}, {clRed, clBlue});
  pair->SetCaption(kSend);
  pair->SetEnabled(false);
  shot = Shot(pair, "ucbitbtn_disabled_second_image");
  EXPECT_EQ(Count(shot, kBlue), 64);
  EXPECT_EQ(Count(shot, kRed), 0);
  pair->SetEnabled(true);
  // BM_SETSTATE TRUE shows the button pushed without any click; it is reset at the end of the
  // test.
  SendMessageW(pair->Handle(), BM_SETSTATE, TRUE, 0);
  shot = Shot(pair, "ucbitbtn_pressed");
  EXPECT_EQ(Count(shot, kRed), 64);
  EXPECT_EQ(Count(shot, kBlue), 0);
  SendMessageW(pair->Handle(), BM_SETSTATE, FALSE, 0);
}

TEST_F(UcButtons, AClickEnterAndTheWideHotkeyReachOnClick) {
  auto* button = AddButton({20, 20, 120, 50}, {clRed});
  // The "(&S)" suffix makes S the caption's mnemonic.
  button->SetCaption(kSend + L"(&S)");
  // As the default button it is clicked by Enter pressed in the edit.
  button->SetDefault(true);
  auto* edit = New<TUcEdit>(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(20, 80, 100, 24);

  HWND wnd = button->Handle();
  // SendMessageW runs the window procedure directly, so the click is counted before the next line
  // without any pumping.
  SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(wnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(clicks.count, 1);

  edit->SetFocus();
  // Posted messages wait for the application's loop; lParam 1 is a repeat count of one, and
  // 0xC0000001 on key-up also sets the previous-state and transition bits.
  PostMessageW(edit->Handle(), WM_KEYDOWN, VK_RETURN, 1);
  PostMessageW(edit->Handle(), WM_KEYUP, VK_RETURN, 0xC0000001);
  EXPECT_TRUE(PumpApplicationUntil([&] { return clicks.count == 2; }));

  // Alt+S on the edit, then the Chinese hotkey of another caption.
  PostMessageW(edit->Handle(), WM_SYSCHAR, 's', 0x20000001);
  EXPECT_TRUE(PumpApplicationUntil([&] { return clicks.count == 3; }));
  // An ampersand before the first character makes that character the hotkey, and S stops being
  // one.
  button->SetCaption(L"&" + kSend);
  // CM_DIALOGCHAR answers 1 only when a control took the character: the first character of kSend
  // is taken, a plain 's' now is not.
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 0x53D1, 0), 1);
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 's', 0), 0);
  // Four clicks in all: mouse, Enter, Alt+S and the wide hotkey.
  EXPECT_EQ(clicks.count, 4);
}

TEST_F(UcButtons, ThemedLooksFollowTheMouseAndTheFocus) {
  // Needs visual styles on; without them the hot and focused looks could not be told apart from
  // the normal one.
  ASSERT_TRUE(ThemeServices()->ThemesEnabled());
  auto* button = AddButton({20, 20, 120, 50}, {clRed});
  button->SetCaption(kSend);
  // A second button without glyph takes the focus, so the normal shot shows the first button
  // unfocused.
  auto* other = AddButton({20, 60, 120, 90});
  other->SetFocus();
  const Image normal = Shot(button, "ucbitbtn_themed_normal");
  // The mouse messages are performed directly, so the hot look changes without moving the real
  // cursor.
  button->Perform(CM_MOUSEENTER);
  const Image hot = Shot(button, "ucbitbtn_themed_hot");
  EXPECT_NE(hot.pixels, normal.pixels);
  button->Perform(CM_MOUSELEAVE);
  // Leaving must restore exactly the pixels of the normal look.
  EXPECT_EQ(Shot(button, "ucbitbtn_themed_left").pixels, normal.pixels);
  button->SetFocus();
  const Image focused = Shot(button, "ucbitbtn_themed_focused");
  EXPECT_NE(focused.pixels, normal.pixels);
  EXPECT_EQ(Count(focused, kRed), 64);
}

TEST_F(UcButtons, TheSendButtonCentresGlyphAndCaptionWithTheFreeHeightAboveTheGlyph) {
  // A 34 by 60 button; the placement is computed for a rectangle of that size at the origin.
  auto* button = AddButton({20, 20, 54, 80}, {clRed, clBlue});
  button->SetLayout(blGlyphTop);
  button->SetCaption(kSend);
  TOwn<TCanvas> canvas = Make<TCanvas>();
  HDC dc = GetDC(button->Handle());
  canvas->SetHandle(dc);
  canvas->Font()->Assign(button->Font());
  RECT text{0, 0, 0, 0};
  // DT_CALCRECT only measures: text.right and text.bottom become the caption's width and height in
  // the button's font.
  DrawTextW(canvas->Handle(), kSend.c_str(), -1, &text, DT_CALCRECT);
  TUcButtonFace face;
  face.Caption = kSend;
  face.Layout = blGlyphTop;
  const TUcFacePlacement at = LayoutGlyphAndCaption(button, canvas.get(), Rect(0, 0, 34, 60), TPoint{0, 0}, face);
  canvas->SetHandle(nullptr);
  ReleaseDC(button->Handle(), dc);
  // The free height is what remains of 60 after the 16-pixel glyph, a 4-pixel gap and the caption:
  // a caption 13 high leaves 27.
  const int free = 60 - (16 + 4 + text.bottom);
  // The glyph sits half the free height down, the odd pixel above it: 27 gives y 14.
  EXPECT_EQ(at.GlyphPos.y, (free + 1) / 2);
  // Centred across 34 pixels, the 16-wide glyph starts at x 9.
  EXPECT_EQ(at.GlyphPos.x, (34 - 16 + 1) / 2);
  EXPECT_EQ(at.TextBounds.top, at.GlyphPos.y + 16 + 4);
  // The caption is centred the same way: a width of 25 starts at x 5.
  EXPECT_EQ(at.TextBounds.left, (34 - text.right + 1) / 2);
}

TEST_F(UcButtons, TheCaptionIsStoredByTheRuleOfTheKind) {
  auto* button = AddButton({20, 20, 100, 45});
  const TPropInfo* caption = GetPropInfo(button, "Caption");
  EXPECT_EQ(caption->Kind(), TTypeKind::tkWString);
  struct Case {
    TBitBtnKind kind;
    WideString text;
    bool stored;
  };
  // Caption is stored unless the kind is a standard one and the text is that kind's own, as with
  // bkOK and "OK"; an empty custom caption is still stored.
  for (const Case& c : {Case{bkCustom, L"", true}, Case{bkCustom, kSend, true}, Case{bkOK, L"OK", false},
                        Case{bkOK, kSend, true}, Case{bkCancel, L"Cancel", false}}) {
    button->SetKind(c.kind);
    button->SetCaption(c.text);
    EXPECT_EQ(IsStoredProp(button, caption), c.stored) << int(c.kind);
    // Each case starts again from bkCustom.
    button->SetKind(bkCustom);
  }
}

TEST_F(UcButtons, AControlWithoutGlyphIsRefused) {
  auto* plain = New<TUcButton>(form.get());
  try {
    // A TUcButton does not support IUcGlyphButton, so asking for a state's glyph index throws
    // EUcInternalError.
    GlyphIndexForState(plain, bsUp);
    // Reached only when nothing was thrown.
    FAIL() << "no exception";
  } catch (const EUcInternalError& e) {
    EXPECT_EQ(e.Message(), L"Internal Error: Control does not support IUcGlyphButton.");
  }
}

// ---- actions ----

namespace {
class TfrmUcActions : public TUcForm {
  DECLARE_CLASS(TfrmUcActions, TUcForm)
 public:
  TImageList* ImageList1 = nullptr;
  TActionList* ActionList1 = nullptr;
  TUcAction* actSend = nullptr;
  TUcHintAction* actStatus = nullptr;
  TUcBitBtn* btnSend = nullptr;
  TUcBitBtn* btnOwnCaption = nullptr;
};
BEGIN_PUBLISHED(TfrmUcActions)
  PUBLISH_FIELD(TfrmUcActions, ImageList1)
  PUBLISH_FIELD(TfrmUcActions, ActionList1)
  PUBLISH_FIELD(TfrmUcActions, actSend)
  PUBLISH_FIELD(TfrmUcActions, actStatus)
  PUBLISH_FIELD(TfrmUcActions, btnSend)
  PUBLISH_FIELD(TfrmUcActions, btnOwnCaption)
END_PUBLISHED
}  // namespace

TEST(UcActions, WideActionsAreReadWithTheirCompanionsAndGiveButtonsCaptionAndImage) {
  // Registers the form class before creating a form of it.
  RegisterClasses({TfrmUcActions::StaticClass()});
  TOwn<TfrmUcActions> f = Make<TfrmUcActions>(nullptr);
  ASSERT_NE(f->actSend, nullptr);
  EXPECT_EQ(f->actSend->WideCaption(), kSend);
  EXPECT_EQ(f->actSend->WideHint(), L"\x53D1\x9001\x6D88\x606F");
  EXPECT_EQ(f->actSend->ActionList(), f->ActionList1);
  EXPECT_EQ(f->actStatus->WideHint(), L"\x5C31\x7EEA");
  EXPECT_EQ(f->ActionList1->ActionCount(), 2);

  // The button without glyph shows the action's image and its caption,
  // which it does not store; a caption of its own is stored.
  TUcBitBtn* send = f->btnSend;
  EXPECT_EQ(send->Caption(), kSend);
  ASSERT_FALSE(send->Glyph()->Empty());
  EXPECT_EQ(send->Glyph()->Width(), 16);
  // The pixel at (8, 8) lies inside the image's square, which is blue.
  EXPECT_EQ(static_cast<COLORREF>(send->Glyph()->Canvas()->Pixels(8, 8)), RGB(0, 0, 255));
  const TPropInfo* caption = GetPropInfo(send, "Caption");
  EXPECT_FALSE(IsStoredProp(send, caption));
  EXPECT_EQ(f->btnOwnCaption->Caption(), L"\x522B\x7684");
  EXPECT_TRUE(IsStoredProp(f->btnOwnCaption, caption));

  f->Show();
  const Image shot = SaveWindowScreenshot(send->Handle(), "unicode-bitbtn-action-image");
  // 64 blue pixels is the action's whole 8 by 8 square, with no magenta background shown.
  EXPECT_EQ(Count(shot, kBlue), 64);
  EXPECT_EQ(Count(shot, kMagenta), 0);
}
