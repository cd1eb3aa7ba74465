// The control skinner base: published properties by name, taking over a
// library control's or a raw window's messages, switching skinning off
// and on, detaching when the window goes first, the forwarded mouse-down,
// and a control that its own handling frees with its skinner.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ExtCtrls.h"
#include "FreedMemory.h"
#include "Freer.h"
#include "SkinButtons.h"
#include "SkinCheckBox.h"
#include "SkinControlSupport.h"
#include "SkinEdits.h"
#include "SkinScrollBars.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "TestEnvironment.h"
#include "TypInfo.h"
#include "UserInput.h"

// A skinner that paints its window red and counts its paints.
class TRedProbeSkinner : public TSkinControl {
  DECLARE_CLASS(TRedProbeSkinner, TSkinControl)
 public:
  int paints = 0;
  // Every call is counted and the given rectangle filled red, so a 0xFF0000 pixel shows the
  // skinner painted and an unchanged count shows it was not asked to.
  void PaintSkin(HDC dc, const TRect& rect) override {
    ++paints;
    FillSolid(dc, rect, clRed);
  }
};
IMPLEMENT_CLASS(TRedProbeSkinner)

// Published properties of every kind the routines read.
class TPropertyProbe : public TComponent {
  DECLARE_CLASS(TPropertyProbe, TComponent)
 public:
  // The font is made here and freed in Destroy, so the Font property read through the published
  // table is the probe's own object.
  void Create(TComponent* owner) override {
    TComponent::Create(owner);
    font_ = New<TFont>();
  }
  void Destroy() override {
    FreeAndNil(font_);
    TComponent::Destroy();
  }
  int Count = 7;
  TAlign Align = alClient;
  bool Shown = true;
  WideString Title = WIDE("\u4E2D\u6587");
  AnsiString Label = "plain";
  TFont* Font() const { return font_; }
  // Published with a getter only (see the table below), so writing Fixed by name must leave it
  // unchanged.
  int Fixed() const { return 3; }

 private:
  TFont* font_ = nullptr;
};
// Five fields are published readable and writable through member pointers; Font and Fixed have
// only a getter, which makes them read-only.
BEGIN_PUBLISHED(TPropertyProbe)
  PUBLISH(Count, &TPropertyProbe::Count, &TPropertyProbe::Count)
  PUBLISH(Align, &TPropertyProbe::Align, &TPropertyProbe::Align)
  PUBLISH(Shown, &TPropertyProbe::Shown, &TPropertyProbe::Shown)
  PUBLISH(Title, &TPropertyProbe::Title, &TPropertyProbe::Title)
  PUBLISH(Label, &TPropertyProbe::Label, &TPropertyProbe::Label)
  b.template Property<&TPropertyProbe::Font>("Font");
  b.template Property<&TPropertyProbe::Fixed>("Fixed");
END_PUBLISHED

// A windowed control that can claim a width its window cannot have.
class THugeProbeControl : public TWinControl {
  DECLARE_CLASS(THugeProbeControl, TWinControl)
 public:
  // Writes the inherited width field without going through SetBounds, so the control claims a
  // width its 100-pixel window does not have.
  void ClaimWidth(int width) { width_ = width; }
};
IMPLEMENT_CLASS(THugeProbeControl)

namespace {

class SkinControlTest : public SkinControlFixture {};

// Starts with values the tested calls never give (right button, position -1), so a missing or
// partial call fails the checks.
struct TMouseDownRecorder : TObject {
  int calls = 0;
  TMouseButton button = mbRight;
  TShiftState shift;
  int x = -1, y = -1;
  void MouseDown(TObject*, TMouseButton b, TShiftState s, int px, int py) {
    ++calls;
    button = b;
    shift = s;
    x = px;
    y = py;
  }
};

}  // namespace

// Names match regardless of case ('count', 'SHOWN'). A missing name, a property of another kind or
// a null object gives the neutral answer: -1, an empty string or null.
TEST(SkinControlProperties, ReadByNameWithNeutralAnswers) {
  TOwn<TPropertyProbe> probe = Make<TPropertyProbe>(nullptr);
  EXPECT_EQ(GetOrdPropByName(probe.get(), "count"), 7);
  EXPECT_EQ(GetOrdPropByName(probe.get(), "Missing"), -1);
  EXPECT_EQ(GetOrdPropByName(probe.get(), "Title"), -1);  // not an integer
  EXPECT_EQ(GetOrdPropByName(nullptr, "Count"), -1);

  EXPECT_EQ(GetEnumPropByName(probe.get(), "Align"), "alClient");
  EXPECT_EQ(GetEnumPropByName(probe.get(), "SHOWN"), "True");
  EXPECT_EQ(GetEnumPropByName(probe.get(), "Count"), "");
  EXPECT_EQ(GetEnumPropByName(nullptr, "Align"), "");

  EXPECT_EQ(GetTextPropByName(probe.get(), "Title"), WideString(WIDE("\u4E2D\u6587")));
  EXPECT_EQ(GetTextPropByName(probe.get(), "Label"), WideString(WIDE("plain")));
  EXPECT_EQ(GetTextPropByName(probe.get(), "Missing"), WideString());

  // The object comes back only if it is of the asked class: a TFont asked for as a TBitmap gives
  // null, and a non-object property gives null even with no class given.
  EXPECT_EQ(GetObjectPropByName(probe.get(), "Font", TFont::StaticClass()), probe->Font());
  EXPECT_EQ(GetObjectPropByName(probe.get(), "Font", TBitmap::StaticClass()), nullptr);
  EXPECT_EQ(GetObjectPropByName(probe.get(), "Count", nullptr), nullptr);
}

TEST(SkinControlProperties, WriteByNameByKind) {
  TOwn<TPropertyProbe> probe = Make<TPropertyProbe>(nullptr);
  // Each value is a string converted according to the property's kind: a number, an enumeration or
  // boolean name, or text.
  SetPropByName(probe.get(), "Count", "42");
  SetPropByName(probe.get(), "Align", "alTop");
  SetPropByName(probe.get(), "Shown", "false");
  SetPropByName(probe.get(), "Label", "text");
  SetPropByName(probe.get(), "Title", "wide");
  EXPECT_EQ(probe->Count, 42);
  EXPECT_EQ(probe->Align, alTop);
  EXPECT_FALSE(probe->Shown);
  EXPECT_EQ(probe->Label, "text");
  EXPECT_EQ(probe->Title, WideString(WIDE("wide")));

  // Unknown properties, read-only ones, other kinds and unknown value
  // names change nothing; a bad number is an error.
  SetPropByName(probe.get(), "Missing", "1");
  SetPropByName(probe.get(), "Fixed", "9");
  SetPropByName(probe.get(), "Font", "x");
  SetPropByName(probe.get(), "Align", "alNowhere");
  EXPECT_EQ(probe->Align, alTop);
  // The conversion fails before anything is written, so Count keeps the 42 from the write above.
  EXPECT_THROW(SetPropByName(probe.get(), "Count", "4x"), EConvertError);
  EXPECT_EQ(probe->Count, 42);
}

TEST(SkinControlProperties, ReplaceFirstReplacesOnlyTheFirst) {
  struct TCase {
    const WideChar* text;
    const WideChar* expected;
  };
  const TCase cases[] = {
      {WIDE("a||b||c"), WIDE("a\r\nb||c")},
      {WIDE("||"), WIDE("\r\n")},
      {WIDE("none"), WIDE("none")},
      {WIDE(""), WIDE("")},
  };
  // Only the first '||' becomes CRLF; text without it, including empty text, comes back unchanged.
  for (const TCase& c : cases)
    EXPECT_EQ(ReplaceFirst(c.text, WIDE("||"), WIDE("\r\n")), WideString(c.expected));
}

TEST_F(SkinControlTest, TakesOverTheControlAndCanBeSwitchedOff) {
  TButton* button = New<TButton>(form_.get());
  button->SetParent(form_.get());
  button->SetBounds(20, 20, 90, 30);
  const HWND window = button->Handle();
  // Before attaching, the button's own handling answers 0, which the test reads as not skinned.
  EXPECT_EQ(SendMessageA(window, SKM_ISSKINNED, 0, 0), 0);

  // Attach pumps messages after attaching, so the first skinned paint has already happened by the
  // time paints is checked.
  auto* probe = Attach<TRedProbeSkinner>(button);
  EXPECT_TRUE(probe->Attached());
  EXPECT_EQ(probe->StateCode(), kControlAttached);
  EXPECT_EQ(probe->Window(), window);
  EXPECT_NE(std::find(skinner_->ControlSkinners().begin(), skinner_->ControlSkinners().end(), probe),
            skinner_->ControlSkinners().end());
  EXPECT_EQ(SendMessageA(window, SKM_ISSKINNED, 0, 0), 1);
  EXPECT_GT(probe->paints, 0);
  // Point (45, 15) is the centre of the 90 x 30 button.
  EXPECT_EQ(ClientPixel(window, 45, 15), 0xFF0000u);
  RECT screen{};
  GetWindowRect(window, &screen);
  // SkinnedWindowRect is in screen coordinates, the same as GetWindowRect's.
  const TRect painted = probe->SkinnedWindowRect();
  EXPECT_TRUE(EqualRect(&painted, &screen));

  // Off: the control alone handles its messages and paints itself.
  SendMessageA(window, SKM_CONTROLSKINNING, 0, 0);
  EXPECT_EQ(SendMessageA(window, SKM_ISSKINNED, 0, 0), 0);
  // The count is kept so the forced redraw below can show that no PaintSkin ran while skinning was
  // off.
  const int paints = probe->paints;
  // RDW_UPDATENOW paints before RedrawWindow returns, so the checks after it need no pumping.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_EQ(probe->paints, paints);
  EXPECT_NE(ClientPixel(window, 45, 15), 0xFF0000u);

  // On again: repainted at once.
  SendMessageA(window, SKM_CONTROLSKINNING, 1, 0);
  // No messages are pumped here, so the repaint happened inside the SKM_CONTROLSKINNING call
  // itself.
  EXPECT_GT(probe->paints, paints);
  EXPECT_EQ(ClientPixel(window, 45, 15), 0xFF0000u);

  // Freed: the control's procedure is back and the window skinner forgets it.
  Free(probe);
  EXPECT_EQ(SendMessageA(window, SKM_ISSKINNED, 0, 0), 0);
  EXPECT_TRUE(skinner_->ControlSkinners().empty());
}

TEST_F(SkinControlTest, WindowDestroyedFirstDetachesOnce) {
  TPanel* panel = New<TPanel>(form_.get());
  panel->SetParent(form_.get());
  panel->SetBounds(10, 10, 100, 60);
  // Yellow is set before attaching with recolouring on, so both the swap to the skin's button face
  // and the later restore can be seen.
  panel->SetColor(clYellow);
  // The procedure is kept to check that attaching replaced it and that detaching put it back.
  const TWndMethod original = panel->WindowProc;

  auto* probe = Attach<TRedProbeSkinner>(panel, true);
  EXPECT_EQ(panel->Color(), Skin()->ColorButtonFace);
  EXPECT_NE(panel->WindowProc, original);

  // Destroying the handle detaches at once: the state changes, the skinner goes inactive and the
  // panel's own colour comes back.
  panel->DestroyHandle();
  EXPECT_EQ(probe->StateCode(), kControlWindowGone);
  EXPECT_FALSE(probe->Active());
  EXPECT_EQ(panel->Color(), clYellow);

  // The window skinner drops skinners of destroyed windows without
  // detaching them again.
  panel->SetColor(clAqua);
  skinner_->PurgeDestroyedControlSkinners();
  EXPECT_TRUE(skinner_->ControlSkinners().empty());
  EXPECT_EQ(panel->Color(), clAqua);
  EXPECT_EQ(panel->WindowProc, original);
  // The skinner that Attach made with the panel as argument is no longer among the panel's
  // components after the purge.
  EXPECT_EQ(panel->ComponentCount(), 0);
}

TEST_F(SkinControlTest, RawWindowIsSubclassedAndRestored) {
  const HWND form = form_->Handle();
  // Made with CreateWindowExW, so the window is Unicode and its wide caption must be read back
  // whole.
  const HWND button = CreateWindowExW(0, L"BUTTON", L"\u4E2D\u6587 raw", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 90,
                                      100, 30, form, nullptr, nullptr, nullptr);
  ASSERT_NE(button, nullptr);
  const LONG_PTR original = GetWindowLongPtrW(button, GWLP_WNDPROC);

  auto* probe = AttachRaw<TRedProbeSkinner>(button);
  EXPECT_TRUE(probe->UnicodeWindow());
  // Attached by handle, the skinner has no library control.
  EXPECT_EQ(probe->Control(), nullptr);
  EXPECT_EQ(probe->Text(), WideString(L"\u4E2D\u6587 raw"));
  EXPECT_NE(GetWindowLongPtrW(button, GWLP_WNDPROC), original);
  EXPECT_EQ(SendMessageW(button, SKM_ISSKINNED, 0, 0), 1);
  EXPECT_EQ(ClientPixel(button, 50, 15), 0xFF0000u);
  // Wide text still reaches the window through the skinner.
  SendMessageW(button, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"\u65B0"));
  EXPECT_EQ(GetWindowTextWide(button), WideString(L"\u65B0"));

  Free(probe);
  EXPECT_EQ(GetWindowLongPtrW(button, GWLP_WNDPROC), original);
  // Restoring the procedure must leave the window Unicode.
  EXPECT_TRUE(IsWindowUnicode(button));

  // Destroyed first: the skinner only frees its thunk later.
  probe = AttachRaw<TRedProbeSkinner>(button);
  DestroyWindow(button);
  EXPECT_EQ(probe->StateCode(), kControlWindowGone);
  // Once the window is gone, the purge drops the skinner from the form skinner's list.
  skinner_->PurgeDestroyedControlSkinners();
  EXPECT_TRUE(skinner_->ControlSkinners().empty());
}

TEST_F(SkinControlTest, ForwardedMouseDownTakesTheCursorForHugeControls) {
  TMouseDownRecorder recorder;
  auto* control = New<THugeProbeControl>(form_.get());
  control->SetParent(form_.get());
  control->SetBounds(10, 10, 100, 60);
  control->OnMouseDown = MakeEvent<&TMouseDownRecorder::MouseDown>(&recorder);
  auto* probe = Attach<TRedProbeSkinner>(control);

  // The wParam flags become the left button and ssShift, and the lParam's low and high words
  // become the position (5, 6).
  probe->ForwardMouseDown(MakeMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(5, 6)));
  EXPECT_EQ(recorder.calls, 1);
  EXPECT_EQ(recorder.button, mbLeft);
  EXPECT_TRUE(recorder.shift.Contains(ssShift));
  EXPECT_EQ(recorder.x, 5);
  EXPECT_EQ(recorder.y, 6);

  // Wider than 16 bits of position can tell.
  control->ClaimWidth(0x8001);
  // The cursor is put at client point (33, 44). With the claimed width beyond what a signed 16-bit
  // coordinate holds, the forwarded press takes its position from the cursor instead of from the
  // lParam's (5, 6).
  const POINT at = ScreenPointOf(control->Handle(), 33, 44);
  SetCursorPos(at.x, at.y);
  probe->ForwardMouseDown(MakeMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6)));
  EXPECT_EQ(recorder.calls, 2);
  EXPECT_EQ(recorder.x, 33);
  EXPECT_EQ(recorder.y, 44);
}

TEST_F(SkinControlTest, AControlFreedByItsOwnHandlingTakesItsSkinnerAlongUntouched) {
  struct TCase {
    const char* name;
    // Makes and skins the control and sets up its freeing; answers where
    // the mouse presses and releases.
    std::function<POINT(TFreer&)> make;
  };
  // A skinned button at the top left, to be freed.
  const auto button = [this](TFreer& f) {
    auto* b = New<TButton>(form_.get());
    b->SetParent(form_.get());
    b->SetBounds(20, 20, 100, 30);
    Attach<TSkinButton>(b);
    // victim is what the freer is to free; the loop below waits until it reads null.
    f.victim = b;
    return b;
  };
  const TCase cases[] = {
      {"button freed by its OnMouseUp",
       [&](TFreer& f) {
         TButton* b = button(f);
         b->OnMouseUp = MakeEvent<&TFreer::MouseEvent>(&f);
         return CenterOf(b->Handle());
       }},
      // The skinner gives the button the focus before it handles the press.
      {"button freed by its OnEnter",
       [&](TFreer& f) {
         TButton* b = button(f);
         b->OnEnter = MakeEvent<&TFreer::Event>(&f);
         return CenterOf(b->Handle());
       }},
      {"button freed by the OnExit of the control that had the focus",
       [&](TFreer& f) {
         auto* edit = New<TEdit>(form_.get());
         edit->SetParent(form_.get());
         edit->SetBounds(250, 200, 100, 24);  // clear of the later cases' controls
         edit->OnExit = MakeEvent<&TFreer::Event>(&f);
         // The edit takes the focus first, so clicking the button moves the focus and fires the
         // edit's OnExit.
         edit->SetFocus();
         return CenterOf(button(f)->Handle());
       }},
      // The system tracks the held arrow of the bar laid over the memo's.
      {"memo freed by a timer while its scroll arrow is held",
       [this](TFreer& f) {
         auto* memo = New<TMemo>(form_.get());
         memo->SetParent(form_.get());
         memo->SetBounds(20, 20, 220, 140);
         memo->SetScrollBars(ssVertical);
         AnsiString text;
         // Sixty lines overflow the 140-pixel memo, so the vertical bar has a range and an arrow
         // to press.
         for (int i = 0; i < 60; ++i) text += "line " + IntToStr(i) + "\r\n";
         memo->Lines()->SetTextStr(text);
         auto* skinner = New<TSkinScrollbar>(memo);
         skinner->AttachScrollbars(memo, Skin(), skinner_, skinner_->ControlCanvas());
         PumpSkinned();
         f.victim = memo;
         // The memo is freed by a timer 300 ms later, while the press is being tracked, and not by
         // a handler of the press.
         f.FreeAfter(300);
         RECT bar{};
         GetWindowRect(skinner->VerticalBar()->Handle(), &bar);
         // Five pixels above the bottom edge of the skinner's vertical bar is on its lower arrow.
         return POINT{(bar.left + bar.right) / 2, bar.bottom - 5};
       }},
      // The list's skinner drags the thumb in a loop of its own.
      {"combo box freed by a timer while its list's thumb is dragged",
       [this](TFreer& f) {
         auto* combo = New<TComboBox>(form_.get());
         combo->SetParent(form_.get());
         combo->SetStyle(csDropDownList);
         combo->SetBounds(20, 20, 180, 24);
         for (int i = 0; i < 30; ++i) combo->Items()->Add("item " + IntToStr(i));
         Attach<TSkinComBox>(combo);
         // The list is dropped down so that its scroll bar and thumb exist to be pressed.
         SendMessageA(combo->Handle(), CB_SHOWDROPDOWN, TRUE, 0);
         PumpSkinned();
         f.victim = combo;
         f.FreeAfter(300);
         COMBOBOXINFO info{};
         info.cbSize = sizeof info;
         GetComboBoxInfo(combo->Handle(), &info);
         SCROLLBARINFO bar{};
         bar.cbSize = sizeof bar;
         GetScrollBarInfo(info.hwndList, OBJID_VSCROLL, &bar);
         // xyThumbTop and xyThumbBottom are offsets from the bar's top, so their mean added to the
         // top gives the thumb's middle; 8 pixels in from the left edge keeps the point on the
         // bar.
         return POINT{bar.rcScrollBar.left + 8, bar.rcScrollBar.top + (bar.xyThumbTop + bar.xyThumbBottom) / 2};
       }},
      // The skinner's procedure on the edit part runs around the press.
      {"combo box freed by its OnEnter when its edit part is clicked",
       [this](TFreer& f) {
         auto* combo = New<TComboBox>(form_.get());
         combo->SetParent(form_.get());
         combo->SetStyle(csDropDown);
         combo->SetBounds(20, 20, 180, 24);
         combo->OnEnter = MakeEvent<&TFreer::Event>(&f);
         auto* skinner = Attach<TSkinComBox>(combo);
         f.victim = combo;
         return ScreenPointOf(skinner->EditChild(), 10, 5);
       }},
      // Last: the form goes.
      {"check box whose OnClick frees its form",
       [this](TFreer& f) {
         auto* box = New<TCheckBox>(form_.get());
         box->SetParent(form_.get());
         box->SetBounds(20, 20, 150, 24);
         box->SetCaption("Confirm");
         box->OnClick = MakeEvent<&TFreer::Event>(&f);
         Attach<TSkinCheckBox>(box);
         // The freer takes the form itself, which leaves form_ empty: the check after the loop is
         // skipped and TearDown's reset has nothing to free. Coming last keeps the form alive for
         // the cases before it.
         f.victim = form_.release();
         return ScreenPointOf(box->Handle(), 8, 12);
       }},
  };
  for (const TCase& c : cases) {
    // A fresh freer for each case, so calls and victim start clean.
    TFreer freer;
    const POINT at = [&] {
      const TFreedMemoryGuarded guarded;  // what the case makes, and frees
      return c.make(freer);
    }();
    MouseMoveTo(at.x, at.y);
    // Called once before the press with its answer dropped, so the check afterwards asks only
    // about what follows the press.
    FreedMemoryWritten();
    MouseLeftButton(true);
    MouseLeftButton(false);
    // The freeing may come from a timer, so messages are pumped for up to two seconds until victim
    // is cleared.
    EXPECT_TRUE(PumpUntil([&] { return freer.victim == nullptr; }, 2000)) << c.name;
    EXPECT_EQ(freer.calls, 1) << c.name;
    EXPECT_FALSE(FreedMemoryWritten()) << c.name;
    // Only the check-box case leaves form_ empty.
    if (form_) {
      EXPECT_TRUE(skinner_->ControlSkinners().empty()) << c.name;
    }
  }
}

TEST_F(SkinControlTest, AProcedurePutInFrontAfterTheSkinnersKeepsItsPlaceWhenTheSkinnerGoes) {
  const HWND button = CreateWindowExW(0, L"BUTTON", L"raw", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 90, 100, 30,
                                      form_->Handle(), nullptr, nullptr, nullptr);
  const HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 140, 90, 160, 200,
                                     form_->Handle(), nullptr, nullptr, nullptr);
  // An ANSI combo box, so that the second case covers an 8-bit edit part.
  ASSERT_FALSE(IsWindowUnicode(combo));
  auto* comboSkinner = AttachRaw<TSkinComBox>(combo);
  ASSERT_NE(comboSkinner->EditChild(), nullptr);
  struct TCase {
    const char* name;
    TSkinControl* skinner;
    HWND subclassed;
    bool unicode;
  };
  const TCase cases[] = {
      {"raw window", AttachRaw<TRedProbeSkinner>(button), button, true},
      {"edit part of an 8-bit combo box", comboSkinner, comboSkinner->EditChild(), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectALaterSubclassKeepsItsPlace(c.subclassed, c.unicode, [&] { Free(c.skinner); });
  }
  // Both windows are destroyed and their messages pumped, so nothing outlives the fixture's form.
  DestroyWindow(button);
  DestroyWindow(combo);
  PumpSkinned();
}
