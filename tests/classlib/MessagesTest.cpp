// Message dispatch: Perform, per-class handlers, the default handler, the
// WindowProc chain, reflection to child controls and exceptions raised in
// window procedures.
#include <gtest/gtest.h>

#include "Forms.h"
#include "StdCtrls.h"
#include "TestEnvironment.h"

namespace {

constexpr UINT WM_PROBE = WM_APP + 1;

class TProbe : public TWinControl {
  DECLARE_CLASS(TProbe, TWinControl)
 public:
  std::vector<UINT> handled;
  std::vector<UINT> defaulted;
  bool throwOnCommand = false;
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_PROBE) {
      handled.push_back(m.Msg);
      m.Result = 42;
      return;
    }
    if (m.Msg == CN_COMMAND) {
      handled.push_back(m.Msg);
      if (throwOnCommand) throw EConvertError("bad input");
      return;
    }
    TWinControl::Dispatch(m);
  }
  void DefaultHandler(TMessage& m) override {
    if (m.Msg >= WM_APP) defaulted.push_back(m.Msg);
    TWinControl::DefaultHandler(m);
  }
  void CreateParams(TCreateParams& p) override {
    TWinControl::CreateParams(p);
    CreateSubClass(p, "BUTTON");
  }
};
IMPLEMENT_CLASS(TProbe)

// Sits in front of a control's WindowProc and counts what passes.
class TSpy : public TObject {
  DECLARE_CLASS(TSpy, TObject)
 public:
  TWndMethod previous;
  int seen = 0;
  void Hook(TControl* c) {
    previous = c->WindowProc;
    c->WindowProc = MakeEvent<&TSpy::WndProc>(this);
  }
  void WndProc(TMessage& m) {
    ++seen;
    previous(m);
  }
};
IMPLEMENT_CLASS(TSpy)

// Subclasses a window and lets go of it when the window's last message
// reaches it, before or after passing it on.
struct TLastMessageRelease : TObject {
  HWND window = nullptr;
  bool releaseFirst = false;
  TWindowSubclass subclass;
  void Proc(TMessage& m) {
    if (m.Msg == WM_NCDESTROY && releaseFirst) subclass.Release();
    m.Result = subclass.CallPrevious(m);
    if (m.Msg == WM_NCDESTROY && !releaseFirst) subclass.Release();
  }
};

// Put in front of a window by another library that never gives it back.
WNDPROC laterPrevious = nullptr;
LRESULT CALLBACK LaterProc(HWND window, UINT msg, WPARAM w, LPARAM l) {
  return CallWindowProcA(laterPrevious, window, msg, w, l);
}

struct Host {
  TOwn<TForm> form{NewForm<TForm>(nullptr)};
  TProbe* probe;
  Host() {
    form->SetBounds(50, 50, 200, 120);
    probe = New<TProbe>(form.get());
    probe->SetParent(form.get());
    probe->SetBounds(10, 10, 80, 30);
    form->Show();
  }
};

}  // namespace

TEST(Messages, PerformReachesTheClassHandlerWithoutTheSystem) {
  Host h;
  EXPECT_EQ(h.probe->Perform(WM_PROBE, 1, 2), 42);
  EXPECT_EQ(h.probe->handled, std::vector<UINT>{WM_PROBE});
  // Unhandled messages fall through every Dispatch to the default handler.
  h.probe->Perform(WM_PROBE + 1);
  EXPECT_EQ(h.probe->defaulted, std::vector<UINT>{WM_PROBE + 1});
}

TEST(Messages, TextGoesThroughTheWindowOrTheFieldWithout) {
  TOwn<TProbe> loose = Make<TProbe>(nullptr);
  loose->SetText("before");
  EXPECT_EQ(loose->GetText(), "before");
  EXPECT_FALSE(loose->HandleAllocated());

  Host h;
  h.probe->SetText("caption");
  HWND w = h.probe->Handle();
  char buf[32];
  GetWindowTextA(w, buf, sizeof buf);
  EXPECT_STREQ(buf, "caption");
  SetWindowTextA(w, "changed");
  EXPECT_EQ(h.probe->GetText(), "changed");
  // Re-creating the window keeps the text.
  h.probe->RecreateWnd();
  EXPECT_NE(h.probe->Handle(), w);
  EXPECT_EQ(h.probe->GetText(), "changed");
}

TEST(Messages, WindowProcChainsAreComparableAndCanBeUndone) {
  Host h;
  TOwn<TSpy> spy = Make<TSpy>();
  TWndMethod own = h.probe->WindowProc;
  EXPECT_EQ(own, MakeEvent<&TControl::WndProc>(static_cast<TControl*>(h.probe)));
  spy->Hook(h.probe);
  EXPECT_NE(h.probe->WindowProc, own);
  h.probe->Perform(WM_PROBE);
  SendMessageA(h.probe->Handle(), WM_PROBE, 0, 0);
  EXPECT_EQ(spy->seen, 2);
  h.probe->WindowProc = spy->previous;
  h.probe->Perform(WM_PROBE);
  EXPECT_EQ(spy->seen, 2);
}

// A subclass let go while its window goes, with another procedure in
// front of it, passes the rest of the window's last message on and goes
// after it: windows made and destroyed so leave no memory behind.
TEST(Messages, ASubclassLetGoAsItsWindowGoesBehindALaterProcedureGoesWithTheWindow) {
  for (const bool releaseFirst : {true, false}) {
    SCOPED_TRACE(releaseFirst ? "let go before passing the message on" : "let go after passing it on");
    const auto cycle = [releaseFirst] {
      TLastMessageRelease owner;
      owner.releaseFirst = releaseFirst;
      owner.window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
      owner.subclass.Subclass(owner.window, MakeEvent<&TLastMessageRelease::Proc>(&owner), false);
      laterPrevious = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(owner.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LaterProc)));
      DestroyWindow(owner.window);
      EXPECT_FALSE(owner.subclass.Active());
    };
    cycle();  // whatever is made once
    const SIZE_T before = HeapInUse();
    for (int i = 0; i < 200; ++i) cycle();
    EXPECT_LT(HeapInUse(), before + 1024);
  }
}

TEST(Messages, ParentReflectsCommandsToTheChildControl) {
  Host h;
  // A click on the button makes the system send WM_COMMAND to the form.
  SendMessageA(h.probe->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(h.probe->handled, std::vector<UINT>{CN_COMMAND});
}

TEST(Messages, AnExceptionInAWindowProcedureReachesTheApplicationHandler) {
  struct Catcher : TObject {
    std::vector<std::wstring> seen;
    void OnException(TObject*, const Exception& e) { seen.push_back(e.Message()); }
  } catcher;
  Application->OnException = MakeEvent<&Catcher::OnException>(&catcher);
  Host h;
  h.probe->throwOnCommand = true;
  SendMessageA(h.probe->Handle(), BM_CLICK, 0, 0);
  Application->OnException = TExceptionEvent();
  EXPECT_EQ(catcher.seen, std::vector<std::wstring>{L"bad input"});
  // The process and the window are still there.
  EXPECT_TRUE(IsWindow(h.probe->Handle()));
}

TEST(Messages, AFormSurvivesItsWindowBeingDestroyedFromOutside) {
  Host h;
  h.form->SetCaption("Conversation");
  HWND w = h.form->Handle();
  DestroyWindow(w);
  EXPECT_FALSE(h.form->HandleAllocated());
  EXPECT_FALSE(h.probe->HandleAllocated());
  EXPECT_EQ(h.form->Caption(), "Conversation");
  EXPECT_FALSE(h.form->HandleAllocated());
}

TEST(Messages, InvalidateRepaintsAWindowedControlAndAGraphicControlsArea) {
  Host h;
  TLabel* label = New<TLabel>(h.form.get());
  label->SetParent(h.form.get());
  label->SetBounds(10, 60, 80, 20);
  PumpMessages(50);
  ASSERT_FALSE(GetUpdateRect(h.probe->Handle(), nullptr, FALSE));
  h.probe->Invalidate();
  EXPECT_TRUE(GetUpdateRect(h.probe->Handle(), nullptr, FALSE));

  PumpMessages(50);
  ASSERT_FALSE(GetUpdateRect(h.form->Handle(), nullptr, FALSE));
  label->Invalidate();
  RECT dirty{};
  ASSERT_TRUE(GetUpdateRect(h.form->Handle(), &dirty, FALSE));
  EXPECT_EQ(dirty.top, 60);
  EXPECT_EQ(dirty.bottom, 80);
}
