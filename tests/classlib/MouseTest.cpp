// Mouse handling of the library's controls, driven by real mouse input:
// a control that its own handling frees (an event handler, or a timer
// while the system tracks a click) is touched no more, nor is a form that
// a graphic control's event frees.
#include <gtest/gtest.h>

#include <functional>

#include "ExtCtrls.h"
#include "Forms.h"
#include "FreedMemory.h"
#include "Freer.h"
#include "StdCtrls.h"
#include "TestEnvironment.h"
#include "UserInput.h"

namespace {

// A scroll-bar control: the system tracks a click on it until the release.
class TMouseTestScrollBar : public TWinControl {
  DECLARE_CLASS(TMouseTestScrollBar, TWinControl)
 protected:
  void CreateParams(TCreateParams& params) override {
    TWinControl::CreateParams(params);
    CreateSubClass(params, "SCROLLBAR");
    params.Style |= SBS_VERT;
  }
};
IMPLEMENT_CLASS(TMouseTestScrollBar)

class Mouse : public testing::Test {
 protected:
  TOwn<TForm> form{NewForm<TForm>(nullptr)};
  void SetUp() override {
    form->SetBounds(100, 100, 420, 320);
    form->Show();
    PumpMessages(100);
  }
  template <class T> T* Add(int left, int top, int width, int height) {
    T* c = New<T>(form.get());
    c->SetParent(form.get());
    c->SetBounds(left, top, width, height);
    return c;
  }
  static void Press(POINT at, DWORD flags) {
    SendMouse(0, at.x, at.y);
    PumpMessages(50);
    SendMouse(flags, at.x, at.y);
    PumpMessages(50);
  }
};

}  // namespace

TEST_F(Mouse, AControlFreedByItsOwnHandlingIsTouchedNoMore) {
  struct TCase {
    const char* name;
    // Makes the control and sets up its freeing; answers where to press.
    std::function<POINT(TFreer&)> make;
    bool doubleClick;
  };
  const TCase cases[] = {
      // The button's own procedure clicks it.
      {"button freed by OnClick",
       [this](TFreer& f) {
         auto* button = Add<TButton>(20, 20, 100, 30);
         button->OnClick = MakeEvent<&TFreer::Event>(&f);
         f.victim = button;
         return CenterOf(button->Handle());
       },
       false},
      // The library clicks it on the release.
      {"panel freed by OnClick",
       [this](TFreer& f) {
         auto* panel = Add<TPanel>(20, 20, 100, 60);
         panel->OnClick = MakeEvent<&TFreer::Event>(&f);
         f.victim = panel;
         return CenterOf(panel->Handle());
       },
       false},
      {"panel freed by OnDblClick",
       [this](TFreer& f) {
         auto* panel = Add<TPanel>(20, 20, 100, 60);
         panel->OnDblClick = MakeEvent<&TFreer::Event>(&f);
         f.victim = panel;
         return CenterOf(panel->Handle());
       },
       true},
      // The form's own handling of the release goes on after the event.
      {"image whose OnClick frees its form",
       [](TFreer& f) {
         TForm* owner = NewForm<TForm>(nullptr);
         owner->SetBounds(100, 100, 420, 320);
         auto* image = New<TImage>(owner);
         image->SetParent(owner);
         image->SetBounds(20, 20, 100, 60);
         image->OnClick = MakeEvent<&TFreer::Event>(&f);
         owner->Show();
         f.victim = owner;
         POINT center{70, 50};
         ClientToScreen(owner->Handle(), &center);
         return center;
       },
       false},
      // Freed while the system's tracking of the held arrow runs.
      {"scroll bar freed by a timer while its arrow is held",
       [this](TFreer& f) {
         auto* bar = Add<TMouseTestScrollBar>(300, 20, 17, 200);
         SetScrollRange(bar->Handle(), SB_CTL, 0, 100, TRUE);
         f.victim = bar;
         f.FreeAfter(300);
         POINT arrow{8, 190};
         ClientToScreen(bar->Handle(), &arrow);
         return arrow;
       },
       false},
  };
  const TFreedMemoryHeld held;
  for (const TCase& c : cases) {
    TFreer freer;
    const POINT at = [&] {
      const TFreedMemoryGuarded guarded;  // what the case makes, and frees
      return c.make(freer);
    }();
    PumpMessages(100);
    FreedMemoryWritten();
    Press(at, MOUSEEVENTF_LEFTDOWN);
    if (c.doubleClick) {
      Press(at, MOUSEEVENTF_LEFTUP);
      Press(at, MOUSEEVENTF_LEFTDOWN);
    }
    Press(at, MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(PumpUntil([&] { return freer.victim == nullptr; }, 2000)) << c.name;
    EXPECT_EQ(freer.calls, 1) << c.name;
    EXPECT_FALSE(FreedMemoryWritten()) << c.name;
    EXPECT_EQ(form->ControlCount(), 0) << c.name;
  }
}
