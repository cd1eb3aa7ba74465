// Edit, combo box and date picker skinners: the flat border of edits
// with a border only, the up-down of a spin edit skinned once, the paint
// requests of edits, the combo button's picture for each state and side
// and whatever order the system paints in, the skinners of drop-down and
// simple lists, the edit part of 8-bit combo boxes, raw combo windows, and
// the date picker's arrow button.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "ComCtrls.h"
#include "SkinControlSupport.h"
#include "SkinEdits.h"
#include "SkinScrollBars.h"
#include "SkinTrackBars.h"
#include "StdCtrls.h"
#include "TestEnvironment.h"

namespace {

// RDW_FRAME makes the non-client frame repaint along with the client area, and RDW_UPDATENOW
// paints at once, so the skinner's frame drawing is on screen before the pumped messages finish
// and pixels are read.
void Repaint(HWND window) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
  PumpMessages(30);
}

// Integer midpoint, rounding down: a rectangle from (0,0) to (17,24) gives (8,12).
TPoint Centre(const TRect& r) { return Point((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

}  // namespace

class SkinEditsTest : public SkinControlFixture {
 protected:
  // Each test starts with the form's own window focused, after the base fixture's setup has run.
  void SetUp() override {
    SkinControlFixture::SetUp();
    SetFocus(form_->Handle());
  }
  // The edit is parented before its bounds are set and PumpSkinned runs before it is returned, so
  // callers get a laid-out 150x24 edit at (10,10) before any skinner is attached.
  TEdit* MakeEdit(TBorderStyle border) {
    auto* edit = New<TEdit>(form_.get());
    edit->SetBorderStyle(border);
    edit->SetParent(form_.get());
    edit->SetBounds(10, 10, 150, 24);
    PumpSkinned();
    return edit;
  }
  // A csSimple combo gets 120 pixels of height because its list lies inside the window; the other
  // styles get 24. Items are named "Item 0" to "Item N-1", and eight rows are shown when dropped,
  // fewer than the 14 items one test adds.
  template <class C> C* MakeCombo(TComboBoxStyle style, int items = 3) {
    auto* combo = New<C>(form_.get());
    combo->SetStyle(style);
    combo->SetParent(form_.get());
    combo->SetBounds(10, 10, 160, style == csSimple ? 120 : 24);
    for (int i = 0; i < items; ++i) combo->Items()->Add("Item " + IntToStr(i));
    combo->SetDropDownCount(8);
    PumpSkinned();
    return combo;
  }
  // Rgb turns the skin's shadow colour into the same form as the pixels that WindowPixels and
  // PixelOf return, so the two can be compared directly.
  static std::uint32_t Shadow() { return Rgb(Skin()->ColorButtonShadow); }
  // Centre colour of one frame of the combo button strip. The tests use frame 1 for normal, 2 for
  // pressed, 3 for disabled and 4 for hot.
  static std::uint32_t ComboColour(int frame) {
    return StripCentre(Skin()->SkinComboButton->Bitmap.get(), frame, Skin()->SkinComboButton->FrameCount);
  }
  // Samples the window at the centre of the skinner's current button rectangle, so the check
  // follows the button to whichever side it is on.
  static std::uint32_t ButtonPixel(TSkinComBox* skinner) {
    const TPoint p = Centre(skinner->ButtonRect());
    return WindowPixels(skinner->Window()).At(p.x, p.y);
  }
};

// A single border is replaced by a one-pixel shadow line with white just inside it. An edit with
// bsNone must come out pixel for pixel the same as before the skinner was attached.
TEST_F(SkinEditsTest, BorderFlattenedOnlyWhereTheEditHasOne) {
  TEdit* framed = MakeEdit(bsSingle);
  Attach<TSkinEdit>(framed);
  Repaint(framed->Handle());
  const Image image = WindowPixels(framed->Handle());
  EXPECT_EQ(image.At(0, 0), Shadow());
  EXPECT_EQ(image.At(image.width - 1, image.height / 2), Shadow());
  EXPECT_EQ(image.At(1, 1), 0xFFFFFFu);
  EXPECT_EQ(image.At(2, image.height / 2), 0xFFFFFFu);
  Free(framed);

  TEdit* bare = MakeEdit(bsNone);
  const Image before = WindowPixels(bare->Handle());
  Attach<TSkinEdit>(bare);
  Repaint(bare->Handle());
  const Image after = WindowPixels(bare->Handle());
  EXPECT_EQ(after.pixels, before.pixels);
}

// A real up-down and a window of a class registered here are both taken as the spinner. A Static
// child is not. The second repaint, together with the count of exactly one control skinner for the
// child, shows that further frame paints add no second skinner.
TEST_F(SkinEditsTest, SpinEditGetsOneEmbeddedUpDownAtItsFirstFramePaint) {
  InitCommonControl(ICC_UPDOWN_CLASS);
  WNDCLASSW spinner{};
  spinner.lpfnWndProc = DefWindowProcW;
  spinner.hInstance = GetModuleHandleW(nullptr);
  spinner.lpszClassName = L"TestSpinner";
  RegisterClassW(&spinner);
  struct Case {
    const wchar_t* childClass;
    bool skinned;
  };
  for (const Case c : {Case{UPDOWN_CLASSW, true}, Case{L"TestSpinner", true}, Case{L"Static", false}}) {
    SCOPED_TRACE(testing::Message() << WideStringToAnsi(c.childClass));
    TEdit* edit = MakeEdit(bsSingle);
    const HWND child = CreateWindowExW(0, c.childClass, L"", WS_CHILD | WS_VISIBLE, 120, 0, 20, 20, edit->Handle(),
                                       nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    auto* skinner = Attach<TSkinEdit>(edit);
    Repaint(edit->Handle());
    Repaint(edit->Handle());
    if (c.skinned) {
      ASSERT_NE(skinner->UpDown(), nullptr);
      EXPECT_EQ(skinner->UpDown()->Window(), child);
      EXPECT_TRUE(skinner->UpDown()->Embedded());
      EXPECT_EQ(std::count_if(skinner_->ControlSkinners().begin(), skinner_->ControlSkinners().end(),
                              [&](ISkinControl* s) { return s->SkinnedWindow() == child; }),
                1);
    } else {
      EXPECT_EQ(skinner->UpDown(), nullptr);
    }
    Free(edit);
  }
}

// The target bitmap is the size of the window rectangle, frame included, and it is filled with
// lime before each request. Any pixel that is not lime was painted by the call under test.
TEST_F(SkinEditsTest, PaintRequestsAnswered) {
  TEdit* edit = MakeEdit(bsSingle);
  edit->SetText("WWWWWWWW");
  auto* skinner = Attach<TSkinEdit>(edit);
  RECT w{};
  GetWindowRect(edit->Handle(), &w);
  TOwn<TBitmap> target = Make<TBitmap>();
  target->SetPixelFormat(pf24bit);
  target->SetSize(w.right - w.left, w.bottom - w.top);
  auto clear = [&] {
    target->Canvas()->Brush()->SetColor(clLime);
    target->Canvas()->FillRect(Rect(0, 0, target->Width(), target->Height()));
  };
  auto changed = [&] {
    int n = 0;
    for (int y = 0; y < target->Height(); ++y)
      for (int x = 0; x < target->Width(); ++x) n += PixelOf(target.get(), x, y) != 0x00FF00u;
    return n;
  };

  clear();
  // The marker passed in lParam must come back as the result; a plain window procedure would not
  // return it.
  EXPECT_EQ(SendMessageA(edit->Handle(), SKM_PAINTCONTROL, reinterpret_cast<WPARAM>(target->Canvas()->Handle()),
                         SKIN_MARKER),
            SKIN_MARKER);
  EXPECT_GT(changed(), 0) << "the edit painted its text into the context";

  clear();
  // The white stock brush is selected first, so the inner white pixel checked below can only come
  // from that brush, not from the lime fill.
  SelectObject(target->Canvas()->Handle(), GetStockObject(WHITE_BRUSH));
  skinner->PaintPrintFrame(target->Canvas()->Handle());
  EXPECT_EQ(PixelOf(target.get(), 0, 0), Shadow());
  EXPECT_EQ(PixelOf(target.get(), 1, target->Height() / 2), 0xFFFFFFu);

  TEdit* bare = MakeEdit(bsNone);
  clear();
  Attach<TSkinEdit>(bare)->PaintPrintFrame(target->Canvas()->Handle());
  EXPECT_EQ(changed(), 0) << "an edit without a border keeps its look";
}

// Each pass builds a fresh combo and runs through normal, hot, left, disabled and pressed states.
// WS_EX_LEFTSCROLLBAR moves the button from two pixels inside the right edge to two pixels inside
// the left edge.
TEST_F(SkinEditsTest, ComboButtonShowsItsStateOnEitherSide) {
  struct Case {
    bool left;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.left ? "button on the left" : "button on the right");
    TComboBox* combo = MakeCombo<TComboBox>(csDropDownList);
    if (c.left)
      SetWindowLongA(combo->Handle(), GWL_EXSTYLE, GetWindowLongA(combo->Handle(), GWL_EXSTYLE) | WS_EX_LEFTSCROLLBAR);
    auto* skinner = Attach<TSkinComBox>(combo);
    Repaint(combo->Handle());
    const TRect button = skinner->ButtonRect();
    if (c.left) EXPECT_EQ(button.left, 2);
    else EXPECT_EQ(button.right, combo->Width() - 2);
    EXPECT_EQ(ButtonPixel(skinner), ComboColour(1));

    auto move = [&](int x, int y) {
      SendMessageA(combo->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
      PumpMessages(20);
    };
    const TPoint onButton = Centre(button);
    // A point 20 pixels in from the side away from the button is over the text.
    const int textX = c.left ? combo->Width() - 20 : 20;
    move(textX, 10);
    EXPECT_FALSE(skinner->Hot()) << "over the text";
    EXPECT_EQ(ButtonPixel(skinner), ComboColour(1));
    move(onButton.x, onButton.y);
    EXPECT_TRUE(skinner->Hot());
    EXPECT_EQ(ButtonPixel(skinner), ComboColour(4));
    move(textX, 10);
    EXPECT_FALSE(skinner->Hot()) << "off the button";
    move(onButton.x, onButton.y);
    // Moving back onto the button and then sending CM_MOUSELEAVE checks that leaving the window
    // drops the hot state even when the mouse was last over the button.
    SendMessageA(combo->Handle(), CM_MOUSELEAVE, 0, 0);
    PumpMessages(20);
    EXPECT_FALSE(skinner->Hot()) << "out of the window";
    EXPECT_EQ(ButtonPixel(skinner), ComboColour(1));

    combo->SetEnabled(false);
    Repaint(combo->Handle());
    EXPECT_EQ(ButtonPixel(skinner), ComboColour(3));
    combo->SetEnabled(true);

    SendMessageA(combo->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(onButton.x, onButton.y));
    PumpMessages(20);
    EXPECT_TRUE(skinner->Pressed());
    EXPECT_EQ(ButtonPixel(skinner), ComboColour(2));
    SendMessageA(combo->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(onButton.x, onButton.y));
    // Closing the list and releasing capture undoes whatever the press started, so the next pass
    // and later tests begin without an open list or captured mouse.
    SendMessageA(combo->Handle(), CB_SHOWDROPDOWN, FALSE, 0);
    ReleaseCapture();
    PumpSkinned();
    EXPECT_FALSE(skinner->Pressed());
    Free(combo);
  }
}

TEST_F(SkinEditsTest, AFrameRepaintAheadOfThePaintKeepsTheTextAndTheButton) {
  TComboBox* combo = MakeCombo<TComboBox>(csDropDownList);
  combo->SetItemIndex(0);
  auto* skinner = Attach<TSkinComBox>(combo);
  // The system may paint the frame and erase the background at once and
  // leave the painting to the message queue, as when a parent is shown.
  RedrawWindow(combo->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ERASENOW);
  PumpSkinned();
  EXPECT_EQ(ButtonPixel(skinner), ComboColour(1));
  const Image image = WindowPixels(combo->Handle());
  // The background colour is taken at the middle column, four pixels above the bottom. Pixels that
  // differ from it in the left half count as text, and more than ten are required.
  const std::uint32_t background = image.At(image.width / 2, image.height - 4);
  int textPixels = 0;
  for (int x = 4; x < image.width / 2; ++x)
    for (int y = 4; y < image.height - 4; ++y) textPixels += image.At(x, y) != background;
  EXPECT_GT(textPixels, 10) << "the selected item is shown";
}

TEST_F(SkinEditsTest, OtherComboStylesDrawTheWholeBoxOrTheButtonWithItsGlyph) {
  TDataSkinBorder* element = Skin()->SkinComboButton.get();
  // The destructor puts the skin element's Style back when the test ends, so later tests see the
  // skin's own value.
  struct StyleScope {
    TDataSkinBorder* element;
    int saved;
    ~StyleScope() { element->Style = saved; }
  } scope{element, element->Style};
  TComboBox* combo = MakeCombo<TComboBox>(csDropDownList);
  auto* skinner = Attach<TSkinComBox>(combo);

  // Style 2: the picture stretched over the whole box.
  element->Style = 2;
  Repaint(combo->Handle());
  Image image = WindowPixels(combo->Handle());
  EXPECT_EQ(image.At(image.width / 2, image.height / 2), ComboColour(1));

  // Other styles: the button picture in the button column, the glyph of
  // "ExtraImages" centred in it, the text area left to the control.
  element->Style = 0;
  combo->SetEnabled(false);
  Repaint(combo->Handle());
  image = WindowPixels(combo->Handle());
  const int a = GetSystemMetrics(SM_CXHSCROLL);
  // With Style 0 the button column spans the window height and reaches from a+2 left of the right
  // edge to the edge itself. For a 160-pixel window with a = 17, that is x from 141 to 160.
  const TRect expected = Rect(image.width - a - 2, 0, image.width, image.height);
  EXPECT_TRUE(EqualRect(&skinner->ButtonRect(), &expected));
  EXPECT_EQ(image.At(image.width - a, 2), ComboColour(3));
  TDataSkinObject* extra = Skin()->SkinExtraImages.get();
  // The glyph is centred in the column using one frame's width, bitmap width divided by
  // FrameCount, and centred vertically on the bitmap's height. The sample point is offset by 8
  // pixels in each direction from the glyph's corner.
  const int glyphX = image.width - a - 2 + (a - extra->Bitmap->Width() / extra->FrameCount) / 2;
  const int glyphY = (image.height - extra->Bitmap->Height()) / 2;
  EXPECT_EQ(image.At(glyphX + 8, glyphY + 8), StripCentre(extra->Bitmap.get(), 3, extra->FrameCount));
  EXPECT_NE(image.At(image.width / 2, image.height / 2), ComboColour(3)) << "the text area is the control's";
}

TEST_F(SkinEditsTest, DropDownListGetsItsBarAndFollowsOpening) {
  // Fourteen items against eight visible rows. The list window reported by GetComboBoxInfo must
  // carry the drop-down bar skinner.
  auto* combo = MakeCombo<TComboBox>(csDropDownList, 14);
  auto* skinner = Attach<TSkinComBox>(combo);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(combo->Handle(), &info));
  ASSERT_NE(skinner->DropListBar(), nullptr);
  EXPECT_EQ(skinner->DropListBar()->Window(), info.hwndList);
  EXPECT_EQ(skinner->ListBars(), nullptr);
  EXPECT_EQ(skinner->EditChild(), nullptr) << "a drop-down list has no edit part";

  SendMessageW(combo->Handle(), CB_SHOWDROPDOWN, TRUE, 0);
  PumpMessages(30);
  EXPECT_TRUE(skinner->DroppedDown());
  SendMessageW(combo->Handle(), CB_SHOWDROPDOWN, FALSE, 0);
  PumpMessages(30);
  EXPECT_FALSE(skinner->DroppedDown());

  // Detach releases the drop-down list's bar skinner.
  skinner->Detach();
  EXPECT_EQ(skinner->DropListBar(), nullptr);
}

TEST_F(SkinEditsTest, SimpleComboSkinsTheBarsOfItsList) {
  auto* combo = MakeCombo<TComboBox>(csSimple, 20);
  auto* skinner = Attach<TSkinComBox>(combo);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(combo->Handle(), &info));
  EXPECT_EQ(skinner->ListWindow(), info.hwndList);
  ASSERT_NE(skinner->ListBars(), nullptr);
  EXPECT_EQ(skinner->ListBars()->Window(), info.hwndList);
  EXPECT_EQ(skinner->DropListBar(), nullptr);
}

// Only an ANSI combo's edit part is subclassed here. A click inside it must show the pressed
// button frame, and Detach must restore the edit's own window procedure.
TEST_F(SkinEditsTest, EditPartOfAn8BitComboPressesTheButtonAndIsGivenBack) {
  auto* combo = MakeCombo<TComboBox>(csDropDown);
  if (IsWindowUnicode(combo->Handle())) GTEST_SKIP() << "the library's combo box is a Unicode window";
  const HWND edit = GetWindow(combo->Handle(), GW_CHILD);
  ASSERT_NE(edit, nullptr);
  const LONG_PTR own = GetWindowLongPtrA(edit, GWLP_WNDPROC);
  auto* skinner = Attach<TSkinComBox>(combo);
  ASSERT_EQ(skinner->EditChild(), edit);
  EXPECT_NE(GetWindowLongPtrA(edit, GWLP_WNDPROC), own);

  SendMessageA(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PumpMessages(20);
  EXPECT_TRUE(skinner->Pressed());
  EXPECT_EQ(ButtonPixel(skinner), ComboColour(2));
  SendMessageA(edit, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  ReleaseCapture();
  PumpMessages(20);
  EXPECT_FALSE(skinner->Pressed());

  skinner->Detach();
  EXPECT_EQ(GetWindowLongPtrA(edit, GWLP_WNDPROC), own);
}

TEST_F(SkinEditsTest, RawComboWindowPaintedWithoutListSkinners) {
  // The 200-pixel height is the API's size including the dropped list. AttachRaw skins the window
  // without a library control, so no list skinner is made.
  const HWND combo = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 160, 200,
                                     form_->Handle(), nullptr, nullptr, nullptr);
  auto* skinner = AttachRaw<TSkinComBox>(combo);
  Repaint(combo);
  EXPECT_EQ(skinner->DropListBar(), nullptr);
  EXPECT_EQ(ButtonPixel(skinner), ComboColour(1));
  // The skinner is freed while the window still exists, and the window is destroyed afterwards.
  Free(skinner);
  DestroyWindow(combo);
}

TEST_F(SkinEditsTest, DatePickerArrowButtonOpensTheCalendar) {
  InitCommonControl(ICC_DATE_CLASSES);
  auto* picker = New<TDateTimePicker>(form_.get());
  picker->SetParent(form_.get());
  picker->SetBounds(10, 10, 160, 24);
  PumpSkinned();
  auto* skinner = Attach<TSkinDateTime>(picker);
  TArrowButton* arrow = skinner->Arrow();
  ASSERT_NE(arrow, nullptr);
  Repaint(picker->Handle());
  EXPECT_EQ(GetParent(arrow->Handle()), picker->Handle());
  // The arrow sits at the top of the picker, ArrowSize plus 4 pixels in from the right edge.
  // WS_CLIPCHILDREN stops the picker's own painting from drawing over it.
  EXPECT_EQ(arrow->Left(), picker->Width() - arrow->ArrowSize() - 4);
  EXPECT_EQ(arrow->Top(), 0);
  EXPECT_TRUE(GetWindowLongA(picker->Handle(), GWL_STYLE) & WS_CLIPCHILDREN);
  const Image frame = WindowPixels(picker->Handle());
  EXPECT_EQ(frame.At(0, 0), Shadow());
  EXPECT_EQ(frame.At(1, 1), 0xFFFFFFu);

  TDataSkinObject* picture = Skin()->SkinComboArrow.get();
  const auto arrowCentre = [&] { return ClientPixel(arrow->Handle(), arrow->Width() / 2, arrow->Height() / 2); };
  EXPECT_EQ(arrowCentre(), StripCentre(picture->Bitmap.get(), 1, picture->FrameCount));
  arrow->Perform(CM_MOUSEENTER, 0, 0);
  // Update paints the hot state right away, so the pixel read that follows sees frame 4.
  arrow->Update();
  EXPECT_TRUE(arrow->Hot());
  EXPECT_EQ(arrowCentre(), StripCentre(picture->Bitmap.get(), 4, picture->FrameCount));
  arrow->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(arrow->Hot());

  const POINT p = ScreenPointOf(arrow->Handle(), arrow->Width() / 2, arrow->Height() / 2);
  MouseClickAt(p.x, p.y);
  PumpMessages(100);
  // DTM_GETMONTHCAL returns a window only while the calendar is open. Escape closes it so it does
  // not outlast the test.
  const HWND calendar = reinterpret_cast<HWND>(SendMessageA(picker->Handle(), DTM_GETMONTHCAL, 0, 0));
  EXPECT_NE(calendar, nullptr);
  if (calendar) PressKey(VK_ESCAPE);
  PumpMessages(60);

  // With WS_EX_LEFTSCROLLBAR the next repaint moves the arrow to two pixels from the left edge.
  SetWindowLongA(picker->Handle(), GWL_EXSTYLE, GetWindowLongA(picker->Handle(), GWL_EXSTYLE) | WS_EX_LEFTSCROLLBAR);
  Repaint(picker->Handle());
  EXPECT_EQ(arrow->Left(), 2);
}
