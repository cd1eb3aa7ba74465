// Button skinners: glyph and caption layout, the "Buttons" frames for
// the normal, hot, pressed, focused and disabled states driven by real
// mouse and key input, the click made on button-up, raw dialog buttons,
// bit-button glyphs, the transparent tag, menu and speed buttons.
#include <gtest/gtest.h>

#include "Buttons.h"
#include "ExtCtrls.h"
#include "SkinButtons.h"
#include "SkinControlSupport.h"
#include "StdCtrls.h"
#include "TestEnvironment.h"
#include "TypInfo.h"

// A windowless button with the published state a speed button has.
class TSpeedProbeButton : public TGraphicControl {
  // Down and Flat are plain fields whose published read and write both name the field itself; the
  // speed-button test sets them directly and then invalidates to repaint.
  DECLARE_CLASS(TSpeedProbeButton, TGraphicControl)
 public:
  bool Down = false;
  bool Flat = false;
};
// Caption reads the field TGraphicControl supplies and writes through SetCaption, so all three
// properties show in the published list the speed-button skinner is given.
BEGIN_PUBLISHED(TSpeedProbeButton)
  PUBLISH(Down, &TSpeedProbeButton::Down, &TSpeedProbeButton::Down)
  PUBLISH(Flat, &TSpeedProbeButton::Flat, &TSpeedProbeButton::Flat)
  PUBLISH(Caption, &TSpeedProbeButton::Caption, &TSpeedProbeButton::SetCaption)
END_PUBLISHED

namespace {

// Button helpers over SkinControlFixture, whose form_, skinner_, Skin() and pumping helpers every
// test here uses.
class SkinButtonTest : public SkinControlFixture {
 protected:
  // Owned by and parented to the fixture's form, 100 x 30 unless told otherwise; FaceAt's row 15
  // is the vertical middle only at that default height.
  TButton* MakeButton(const char* caption, int left, int top, int width = 100, int height = 30) {
    TButton* button = New<TButton>(form_.get());
    button->SetParent(form_.get());
    button->SetBounds(left, top, width, height);
    button->SetCaption(caption);
    return button;
  }
  // A point of the frame's centre part, left of a centred caption.
  static std::uint32_t FaceAt(HWND window) { return ClientPixel(window, 12, 15); }
  // The centre colour of one frame of the skin's "Buttons" strip, read as a strip of 5 frames;
  // frame takes the kButton constants, and this is what FaceAt is compared with.
  static std::uint32_t ButtonFrame(int frame) { return StripCentre(Skin()->SkinButtons->Bitmap.get(), frame, 5); }
  // Parks the real cursor at screen (1000, 900), taken to lie off every test window, so no button
  // starts hot or stays hot from an earlier test.
  static void MoveMouseAway() { MouseMoveTo(1000, 900); }
};

// Target of an OnClick made with MakeEvent; clicks counts each call, so a test can tell one click
// from none or two.
struct TClickCounter : TObject {
  int clicks = 0;
  void Click(TObject*) { ++clicks; }
};

// Static because the window procedure below is a lambda with no captures and cannot reach an
// object; commands must be reset before each use, since the values outlive a test.
struct TCommandSink {
  static inline int commands = 0;
  static inline WPARAM id = 0;
  static inline LPARAM from = 0;
};

// Registers a window class whose procedure records each WM_COMMAND in TCommandSink, then creates
// one visible child at (20, 120), 200 x 80, inside parent. A second registration of the same name
// fails and the first class stays in use, which is harmless because the procedure is the same.
HWND MakeCommandSink(HWND parent) {
  WNDCLASSW cls{};
  // A lambda without captures converts to a plain function pointer; the stdcall attribute gives it
  // the calling convention a window procedure needs.
  cls.lpfnWndProc = [](HWND w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT __attribute__((stdcall)) {
    if (msg == WM_COMMAND) {
      ++TCommandSink::commands;
      TCommandSink::id = wp;
      TCommandSink::from = lp;
      return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
  };
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.lpszClassName = L"SkinButtonsTestSink";
  cls.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  RegisterClassW(&cls);
  return CreateWindowExW(0, L"SkinButtonsTestSink", L"", WS_CHILD | WS_VISIBLE, 20, 120, 200, 80, parent, nullptr,
                         cls.hInstance, nullptr);
}

// Two 16 x 16 frames of flat colour; the bottom-left pixel of each is
// the transparent colour.
TOwn<TBitmap> TwoFrameGlyph(TColor first, TColor second) {
  TOwn<TBitmap> glyph = Make<TBitmap>();
  glyph->SetPixelFormat(pf24bit);
  glyph->SetSize(32, 16);
  FillSolid(glyph->Canvas()->Handle(), Rect(0, 0, 16, 16), first);
  FillSolid(glyph->Canvas()->Handle(), Rect(16, 0, 32, 16), second);
  // The two corners sit in the bottom row (y 15) at the left edge of each frame (x 0 and x 16);
  // olive appears nowhere else, so a transparent corner can only show the button behind it.
  glyph->Canvas()->SetPixels(0, 15, clOlive);
  glyph->Canvas()->SetPixels(16, 15, clOlive);
  return glyph;
}

}  // namespace

TEST(SkinButtonLayout, GlyphAndCaptionPlacement) {
  struct TCase {
    TPoint client, glyph, text;
    int layout, margin, spacing;
    bool centred;
    int bias;
    TPoint glyphAt, textAt;
    UINT flags;
  };
  // In the first row: 80 - 16 - 40 = 24 pixels spare, split three ways into 8, so the glyph sits
  // at x 8, the text at 8 + 16 + 8 = 32, and y is (24 - 16) / 2 = 4 and (24 - 14) / 2 = 5. In the
  // second, with margin 4, the glyph ends 4 from the right at 60, and the spacing is (80 - 4 - 16
  // - 40) / 2 = 10, which puts the text at 10.
  const TCase cases[] = {
      // Margin and spacing computed alike: (80 - 56) / 3.
      {{80, 24}, {16, 16}, {40, 14}, kGlyphLeft, -1, -1, false, 0, {8, 4}, {32, 5}, DT_WORDBREAK},
      {{80, 24}, {16, 16}, {40, 14}, kGlyphRight, 4, -1, false, 0, {60, 4}, {10, 5}, DT_WORDBREAK | DT_RIGHT},
      {{60, 50}, {16, 16}, {30, 14}, kGlyphTop, -1, 2, false, 0, {22, 9}, {15, 27}, DT_WORDBREAK | DT_CENTER},
      {{60, 50}, {16, 16}, {30, 14}, kGlyphBottom, 3, 5, false, 0, {22, 31}, {15, 12}, DT_WORDBREAK | DT_CENTER},
      // A centred caption spreads the room even with a margin given.
      {{80, 24}, {16, 16}, {40, 14}, kGlyphLeft, 6, -1, true, 0, {8, 4}, {32, 5}, DT_WORDBREAK},
      // Without text there is no spacing.
      {{80, 24}, {16, 16}, {0, 0}, kGlyphLeft, -1, 4, false, 0, {32, 4}, {48, 12}, DT_WORDBREAK},
      // The speed button's margin is one pixel further in.
      {{80, 24}, {16, 16}, {40, 14}, kGlyphLeft, -1, 4, false, 1, {11, 4}, {31, 5}, DT_WORDBREAK},
  };
  // Streaming &c - cases prints the failing row's index, so a failure names its case.
  for (const TCase& c : cases) {
    const TGlyphTextLayout l =
        ArrangeGlyphAndText(c.client, c.glyph, c.text, c.layout, c.margin, c.spacing, c.centred, c.bias);
    EXPECT_EQ(l.Glyph.x, c.glyphAt.x) << &c - cases;
    EXPECT_EQ(l.Glyph.y, c.glyphAt.y) << &c - cases;
    EXPECT_EQ(l.Text.x, c.textAt.x) << &c - cases;
    EXPECT_EQ(l.Text.y, c.textAt.y) << &c - cases;
    EXPECT_EQ(l.TextFlags, c.flags) << &c - cases;
  }
  EXPECT_EQ(GlyphLayoutByName("blglyphtop"), kGlyphTop);
  EXPECT_EQ(GlyphLayoutByName("unknown"), kGlyphLeft);
}

// Focus goes to the form first so the button starts unfocused. The checks then show that hot
// outranks focused while the mouse is over it, pressed outranks hot, and disabled wins over focus.
TEST_F(SkinButtonTest, FramesFollowFocusAndTheMouse) {
  MoveMouseAway();
  TButton* button = MakeButton("Go", 20, 20);
  const HWND window = button->Handle();
  Attach<TSkinButton>(button);
  SetFocus(form_->Handle());
  PumpSkinned();
  EXPECT_EQ(FaceAt(window), ButtonFrame(kButtonNormal));

  SetFocus(window);
  PumpSkinned();
  EXPECT_EQ(FaceAt(window), ButtonFrame(kButtonFocused));

  const POINT inside = ScreenPointOf(window, 50, 15);
  MouseMoveTo(inside.x, inside.y);
  EXPECT_EQ(FaceAt(window), ButtonFrame(kButtonHot));

  // Real mouse input through the system queue, not messages sent straight to the window. The
  // button is released before the mouse leaves, so no press carries into the leave check.
  MouseLeftButton(true);
  EXPECT_EQ(FaceAt(window), ButtonFrame(kButtonPressed));
  MouseLeftButton(false);

  // Leaving ends the hot look (the system reports the leave).
  MoveMouseAway();
  // PumpUntil keeps pumping messages and re-reading the pixel until it matches or 1500 ms pass.
  EXPECT_TRUE(PumpUntil([&] { return FaceAt(window) == ButtonFrame(kButtonFocused); }, 1500));

  button->SetEnabled(false);
  PumpSkinned();
  EXPECT_EQ(FaceAt(window), ButtonFrame(kButtonDisabled));
}

// Pressing gives the button focus; letting go away from it must not click. The frame then falls
// back from pressed to focused, not to normal.
TEST_F(SkinButtonTest, ClickOnlyWhenReleasedOverTheButton) {
  MoveMouseAway();
  TClickCounter counter;
  TButton* button = MakeButton("Go", 20, 20);
  button->OnClick = MakeEvent<&TClickCounter::Click>(&counter);
  const HWND window = button->Handle();
  Attach<TSkinButton>(button);

  const POINT inside = ScreenPointOf(window, 50, 15);
  MouseMoveTo(inside.x, inside.y);
  MouseLeftButton(true);
  EXPECT_EQ(GetFocus(), window);
  MoveMouseAway();
  MouseLeftButton(false);
  EXPECT_EQ(counter.clicks, 0);
  EXPECT_TRUE(PumpUntil([&] { return FaceAt(window) == ButtonFrame(kButtonFocused); }, 1500));

  // A press and release both inside count exactly one click.
  MouseClickAt(inside.x, inside.y);
  EXPECT_EQ(counter.clicks, 1);

  // The Space key clicks through the button's own handling.
  PressKey(VK_SPACE);
  EXPECT_EQ(counter.clicks, 2);
}

// A plain system BUTTON with id 77, passed in the menu-handle slot, whose parent is the sink; the
// skinned click must reach that parent as WM_COMMAND.
TEST_F(SkinButtonTest, RawDialogButtonPostsItsCommandToTheParent) {
  MoveMouseAway();
  const HWND sink = MakeCommandSink(form_->Handle());
  const HWND button = CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 100, 30, sink,
                                      reinterpret_cast<HMENU>(77), nullptr, nullptr);
  AttachRaw<TSkinButton>(button);
  EXPECT_EQ(FaceAt(button), ButtonFrame(kButtonNormal));
  // Reset just before the click, since the static counter may hold commands from earlier tests or
  // from creation.
  TCommandSink::commands = 0;

  const POINT inside = ScreenPointOf(button, 50, 15);
  MouseMoveTo(inside.x, inside.y);
  MouseLeftButton(true);
  EXPECT_EQ(FaceAt(button), ButtonFrame(kButtonPressed));
  MouseLeftButton(false);
  EXPECT_EQ(TCommandSink::commands, 1);
  EXPECT_EQ(TCommandSink::id, 77u);
  // lParam of the command carries the button's own window handle.
  EXPECT_EQ(TCommandSink::from, reinterpret_cast<LPARAM>(button));
  MoveMouseAway();
}

TEST_F(SkinButtonTest, BitButtonGlyphAndItsGreyDisabledFrame) {
  TBitBtn* button = New<TBitBtn>(form_.get());
  button->SetParent(form_.get());
  button->SetBounds(20, 20, 120, 40);
  button->SetCaption("Send");
  // TColor keeps red in the low byte, so 0xF03C1E reads back from the screen as 0x1E3CF0 (red,
  // green, blue).
  TOwn<TBitmap> glyph = TwoFrameGlyph(static_cast<TColor>(0xF03C1E), static_cast<TColor>(0x00C000));
  button->SetGlyph(glyph.get());
  button->SetNumGlyphs(2);
  button->SetMargin(5);
  button->SetSpacing(4);
  const HWND window = button->Handle();
  SetFocus(form_->Handle());
  Attach<TSkinBitButton>(button);

  // The glyph at the margin, centred vertically: (40 - 16 + 1) / 2.
  EXPECT_EQ(ClientPixel(window, 5 + 8, 12 + 8), 0x1E3CF0u);
  EXPECT_EQ(ClientPixel(window, 5, 12 + 15), ClientPixel(window, 4, 12 + 15));  // transparent corner
  // (108, 20) lies right of the short caption and inside the frame's border, so it shows the
  // frame's centre.
  EXPECT_EQ(ClientPixel(window, 108, 20), ButtonFrame(kButtonNormal));

  // Disabled: the second glyph in grey, frame 3.
  button->SetEnabled(false);
  PumpSkinned();
  // These grey values follow from which glyph is drawn: the green second frame here, the blue
  // first frame once NumGlyphs is 1.
  EXPECT_EQ(ClientPixel(window, 5 + 8, 12 + 8), 0x404040u);
  EXPECT_EQ(ClientPixel(window, 108, 20), ButtonFrame(kButtonDisabled));

  // With one glyph the first one is greyed.
  button->SetNumGlyphs(1);
  // Repainted explicitly before pixels are read again.
  button->Invalidate();
  PumpSkinned();
  EXPECT_EQ(ClientPixel(window, 5 + 8, 12 + 8), 0x6E6E6Eu);
}

TEST_F(SkinButtonTest, TransparentTagShowsTheParentInTheCorners) {
  TBitmap* strip = Skin()->SkinButtons->Bitmap.get();
  // Precondition: frame 1 of the 5-frame strip has magenta in its top-left corner, the colour the
  // transparent tag lets through.
  ASSERT_EQ(FramePixel(strip, 1, 5, false, 0, 0), 0xFF00FFu);
  TPanel* panel = New<TPanel>(form_.get());
  panel->SetParent(form_.get());
  panel->SetBounds(10, 10, 300, 120);
  panel->SetBevelOuter(bvNone);
  panel->SetColor(clYellow);
  // Pumped so the yellow panel has painted before any button is skinned over it.
  PumpSkinned();
  TButton* plain = New<TButton>(form_.get());
  plain->SetParent(panel);
  plain->SetBounds(10, 10, 100, 30);
  TButton* see = New<TButton>(form_.get());
  see->SetParent(panel);
  see->SetBounds(10, 60, 100, 30);
  see->SetTag(kTransparentTag);
  auto* plainSkinner = Attach<TSkinButton>(plain);
  auto* seeSkinner = Attach<TSkinButton>(see);
  EXPECT_FALSE(plainSkinner->Transparent());
  EXPECT_TRUE(seeSkinner->Transparent());
  EXPECT_EQ(ClientPixel(plain->Handle(), 0, 0), Rgb(Skin()->ColorButtonFace));
  // clYellow, read back as red plus green.
  EXPECT_EQ(ClientPixel(see->Handle(), 0, 0), 0xFFFF00u);
}

TEST_F(SkinButtonTest, MenuButtonCountsFocusAsHotAndDrawsItsArrow) {
  TButton* button = MakeButton("More", 20, 20, 100, 30);
  const HWND window = button->Handle();
  Attach<TSkinMenuButton>(button);
  SetFocus(form_->Handle());
  PumpSkinned();
  EXPECT_EQ(FaceAt(window), ButtonFrame(kButtonNormal));
  // 12 pixels in from the right edge at mid-height; 0 is black, the window-text colour.
  EXPECT_EQ(ClientPixel(window, 100 - 12, 15), 0u);  // the arrow in the window-text colour
  SetFocus(window);
  PumpSkinned();
  EXPECT_EQ(FaceAt(window), ButtonFrame(kButtonHot));
}

TEST_F(SkinButtonTest, SpeedButtonPaintedOnItsParent) {
  auto* button = New<TSpeedProbeButton>(form_.get());
  button->SetParent(form_.get());
  button->SetBounds(200, 20, 60, 30);
  // Windowless, so it is attached through AttachToSpeedButton with skinner_'s control canvas
  // rather than through Attach, and it paints onto the form's client area.
  auto* skinner = New<TSkinSpeedButton>(button);
  skinner->AttachToSpeedButton(skinner_, Skin(), skinner_->ControlCanvas());
  PumpSkinned();
  const HWND form = form_->Handle();
  // Read in form coordinates: the button's origin (200, 20) plus (10, 15) inside it.
  auto face = [&] { return ClientPixel(form, 200 + 10, 20 + 15); };
  auto repaint = [&] {
    button->Invalidate();
    PumpSkinned();
  };
  EXPECT_EQ(face(), ButtonFrame(kButtonNormal));

  button->Down = true;
  repaint();
  EXPECT_EQ(face(), ButtonFrame(kButtonPressed));

  // Flat: no frame until the mouse is over it.
  button->Down = false;
  button->Flat = true;
  repaint();
  EXPECT_EQ(face(), Rgb(Skin()->ColorButtonFace));
  // Perform delivers CM_MOUSEENTER and CM_MOUSELEAVE straight to the control, without moving the
  // real mouse.
  button->Perform(CM_MOUSEENTER);
  PumpSkinned();
  EXPECT_EQ(face(), ButtonFrame(kButtonHot));
  button->Perform(CM_MOUSELEAVE);
  PumpSkinned();
  EXPECT_NE(face(), ButtonFrame(kButtonHot));

  // Freeing the skinner must also take it out of skinner_'s list.
  Free(skinner);
  EXPECT_TRUE(skinner_->ControlSkinners().empty());
}
