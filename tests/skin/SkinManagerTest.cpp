// The skin manager: started by streaming a skin component, skinning
// windows when they are activated, the windows it leaves alone, the skin
// component it picks, and the actions the components queue.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "SkinClassify.h"
#include "SkinControlSupport.h"
#include "SkinEdits.h"
#include "SkinManager.h"
#include "SkinWindowSupport.h"
#include "TestEnvironment.h"

namespace {

// Tests for the global SkinManager, which builds forms or raw Win32 windows and skins them either
// directly through SkinWindow or by showing and activating them. Each test then checks the
// manager's skinner list, the window procedure and the window's answer to SKM_ISSKINNED. Raw
// windows use a test class whose answer to that query can be set per window, so a window can claim
// it is already skinned. A window skinner reads as attached right after SkinWindow, running once
// its start message has been pumped, and released after its window is destroyed, until
// PurgeReleased drops it. Some tests switch the skin component's Active flag, which queues an
// unskin-all or skin-all action for the manager's timer, and they hook OnSkinChanged or
// OnFormSkin, clearing those hooks before they end.
class SkinManagerTest : public PatternSkinTest {};

// A window class of the test whose windows answer the skinned query with
// their user data.
LRESULT __stdcall TestWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  // A new window's user data is zero, so it answers 0 until a test stores 1, as the second case of
  // WindowsTheManagerLeavesAlone does.
  if (msg == SKM_ISSKINNED) return GetWindowLongPtrA(w, GWLP_USERDATA);
  return DefWindowProcA(w, msg, wp, lp);
}

// Registers each class name only once per process, because GetClassInfoA succeeding means it
// already exists. CS_GLOBALCLASS lets CreateWindowExA find the class even when it is given another
// module's instance.
void RegisterTestClass(const char* name) {
  WNDCLASSA cls{};
  if (GetClassInfoA(MainInstance(), name, &cls)) return;
  cls.style = CS_GLOBALCLASS;
  cls.lpfnWndProc = &TestWindowProc;
  cls.hInstance = MainInstance();
  cls.lpszClassName = name;
  RegisterClassA(&cls);
}

// Destroys its window when it leaves scope, so a failed ASSERT inside a loop still tears the
// window down. A null handle is skipped.
struct TRawWindow {
  HWND handle = nullptr;
  ~TRawWindow() {
    if (handle) DestroyWindow(handle);
  }
};

// The window is created at (50, 50) without WS_VISIBLE, so callers show it themselves. By default
// it is an unowned captioned popup of the program's module.
HWND MakeRawWindow(const char* className, int width, int height, HWND parent = nullptr,
                   DWORD style = WS_POPUP | WS_CAPTION, HINSTANCE instance = MainInstance()) {
  RegisterTestClass(className);
  return CreateWindowExA(0, className, "raw", style, 50, 50, width, height, parent, nullptr, instance, nullptr);
}

// Counts OnSkinChanged calls and records every class name passed to OnFormSkin. It clears doSkin
// only for "SkinVetoed" and leaves the flag as given for any other name.
struct TChangeCounter : TObject {
  int changes = 0;
  void Changed(TObject*) { ++changes; }
  std::vector<AnsiString> asked;
  void FormSkin(TObject*, const AnsiString& name, bool& doSkin) {
    asked.push_back(name);
    if (name == "SkinVetoed") doSkin = false;
  }
};

// Records the changes of a form's WS_VISIBLE style bit, and the stage of
// its window skinner at each.
struct TVisibilityWatch : TObject {
  TWinControl* control = nullptr;
  TWndMethod saved;
  std::vector<std::pair<bool, int>> changes;
  // Saves the control's current procedure and puts Proc in front of it. Proc passes every message
  // on, so the form behaves as before.
  explicit TVisibilityWatch(TWinControl* c) : control(c), saved(c->WindowProc) {
    c->WindowProc = MakeEvent<&TVisibilityWatch::Proc>(this);
  }
  void Proc(TMessage& m) {
    // The GWL_STYLE check drops extended-style changes. XOR keeps only the bits that flipped, so
    // only a WS_VISIBLE flip is recorded, with stage -1 when no skinner is listed yet.
    if (m.Msg == WM_STYLECHANGED && static_cast<int>(m.WParam) == GWL_STYLE) {
      const auto* change = reinterpret_cast<const STYLESTRUCT*>(m.LParam);
      if ((change->styleOld ^ change->styleNew) & WS_VISIBLE) {
        const TSkinForm* s = SkinManager->FindSkinForm(control->Handle());
        changes.emplace_back((change->styleNew & WS_VISIBLE) != 0, s ? s->Stage() : -1);
      }
    }
    saved(m);
  }
};

// The control layer for the tests that need raw windows' controls skinned.
struct TControlLayer {
  // Control skinning is initialised for the lifetime of this object and finalised when it leaves
  // scope, even after a failed assertion.
  TControlLayer() { InitializeSkinControls(); }
  ~TControlLayer() { FinalizeSkinControls(); }
};

}  // namespace

TEST_F(SkinManagerTest, StreamingStartsTheManagerAndActivationSkinsAForm) {
  ASSERT_NE(SkinManager, nullptr);
  EXPECT_TRUE(SkinManager->HookInstalled());
  EXPECT_TRUE(SkinManager->Active);
  EXPECT_EQ(SkinManager->MainSkinData(), Skin());
  // The count is taken here so that skinners left over from earlier tests do not affect the
  // comparison.
  const std::size_t before = SkinManager->SkinForms().size();

  TOwn<TForm> form = MakeForm(bsSizeable, 80, 80, 300, 200);
  const HWND w = form->Handle();
  // The library's control property, found by the engine's own atom.
  EXPECT_EQ(FindControlObject(w), form.get());
  EXPECT_EQ(FindControlObject(nullptr), nullptr);
  // Saved before skinning, to show that skinning replaces the window procedure.
  const LONG_PTR ownProc = GetWindowLongPtrA(w, GWLP_WNDPROC);
  // The form has not been shown yet, so nothing has attached to it.
  EXPECT_EQ(SendMessageA(w, SKM_ISSKINNED, 0, 0), 0);
  TSkinForm* skinner = ShowSkinned(form.get());
  ASSERT_NE(skinner, nullptr);
  EXPECT_EQ(skinner->FormObject(), form.get());
  EXPECT_EQ(skinner->Owner(), form.get());  // freed with the form
  EXPECT_EQ(skinner->SkinData(), Skin());
  EXPECT_EQ(skinner->WindowName(), "TForm");
  EXPECT_NE(GetWindowLongPtrA(w, GWLP_WNDPROC), ownProc);
  EXPECT_EQ(SendMessageA(w, SKM_ISSKINNED, 0, 0), 1);
  EXPECT_EQ(SkinManager->Running, kManagerRunning);
  // Never twice.
  EXPECT_FALSE(SkinManager->SkinWindow(w));
  // Exactly one skinner was added for this form.
  EXPECT_EQ(SkinManager->SkinForms().size(), before + 1);

  // The form owns its skinner, so freeing the form removes the skinner from the list at once, with
  // no PurgeReleased needed.
  form.reset();
  EXPECT_EQ(SkinManager->FindSkinForm(w), nullptr);
  EXPECT_EQ(SkinManager->SkinForms().size(), before);
}

TEST_F(SkinManagerTest, WindowsTheManagerLeavesAlone) {
  TChangeCounter veto;
  Skin()->OnFormSkin = MakeEvent<&TChangeCounter::FormSkin>(&veto);
  // The parent for the plain child window case.
  TRawWindow owner{MakeRawWindow("SkinOwner", 300, 200)};
  // user32's module handle makes a window look as if another module created it. Creation works
  // because the class is global.
  const HINSTANCE otherModule = GetModuleHandleA("user32.dll");
  struct TCase {
    const char* what;
    std::function<HWND()> make;
    bool skinned;
  };
  // Each case makes a fresh window and expects SkinWindow's result and FindSkinForm to agree with
  // the skinned flag.
  const TCase cases[] = {
      {"a window of the program", [] { return MakeRawWindow("SkinPlain", 200, 100); }, true},
      {"a window answering the skinned query", [] {
         HWND h = MakeRawWindow("SkinPlain", 200, 100);
         // Stored user data of 1 makes TestWindowProc answer the skinned query with 1.
         SetWindowLongPtrA(h, GWLP_USERDATA, 1);
         return h;
       }, false},
      {"a window without area", [] { return MakeRawWindow("SkinPlain", 0, 0); }, false},
      {"a window of another module",
       [&] { return MakeRawWindow("SkinPlain", 200, 100, nullptr, WS_POPUP | WS_CAPTION, otherModule); }, false},
      {"a plain child window", [&] { return MakeRawWindow("SkinPlain", 100, 50, owner.handle, WS_CHILD); }, false},
      {"a preview class without the preview option", [&] {
         // The preview class is accepted only when xoPreview is set. Each lambda sets the option
         // just before SkinWindow checks it, and the last preview case leaves xoPreview included.
         Skin()->Options.Exclude(xoPreview);
         return MakeRawWindow("SkinPrintPreview", 200, 100);
       }, false},
      {"a preview class with the preview option", [&] {
         Skin()->Options.Include(xoPreview);
         return MakeRawWindow("SkinPrintPreview", 200, 100);
       }, true},
      {"a class the skin component vetoes", [] { return MakeRawWindow("SkinVetoed", 200, 100); }, false},
  };
  // The window is destroyed at the end of each iteration, but its skinner stays listed until the
  // purge below.
  for (const TCase& c : cases) {
    TRawWindow window{c.make()};
    ASSERT_NE(window.handle, nullptr) << c.what;
    EXPECT_EQ(SkinManager->SkinWindow(window.handle), c.skinned) << c.what;
    EXPECT_EQ(SkinManager->FindSkinForm(window.handle) != nullptr, c.skinned) << c.what;
  }
  PumpMessages(50);
  Skin()->OnFormSkin.Clear();
  // The vetoed class name reached OnFormSkin, so the refusal came from the component's callback.
  EXPECT_NE(std::find(veto.asked.begin(), veto.asked.end(), "SkinVetoed"), veto.asked.end());

  // The application window and a form tagged 99.
  EXPECT_FALSE(SkinManager->SkinWindow(Application->Handle()));
  // Tag 99 keeps the form out. It is shown and brought to the foreground, and 400 ms of pumping
  // would be enough for activation to skin it otherwise.
  TOwn<TForm> tagged = MakeForm(bsSizeable, 80, 80, 200, 100);
  tagged->SetTag(99);
  tagged->Show();
  SetForegroundWindow(tagged->Handle());
  PumpMessages(400);
  EXPECT_EQ(SkinManager->FindSkinForm(tagged->Handle()), nullptr);
  EXPECT_EQ(SendMessageA(tagged->Handle(), SKM_ISSKINNED, 0, 0), 0);
  // Raw windows' skinners went with their windows.
  SkinManager->PurgeReleased();
  // After the purge, no remaining skinner is in the released stage.
  for (const TSkinForm* s : SkinManager->SkinForms()) EXPECT_NE(s->Stage(), kStageReleased);
}

TEST_F(SkinManagerTest, RawWindowWaitsForItsStartMessageAndGoesWithItsWindow) {
  const HWND h = MakeRawWindow("SkinPlain", 240, 120);
  // Taken before skinning to show that the skinned frame keeps the client area the same size.
  RECT client{};
  GetClientRect(h, &client);
  ASSERT_TRUE(SkinManager->SkinWindow(h));
  TSkinForm* s = SkinManager->FindSkinForm(h);
  ASSERT_NE(s, nullptr);
  // With no owner and no form object, nothing frees this skinner along with a form. It goes only
  // through PurgeReleased.
  EXPECT_EQ(s->Owner(), nullptr);
  EXPECT_EQ(s->FormObject(), nullptr);
  EXPECT_EQ(s->Stage(), kStageAttached);
  // Until the start message the frame is left alone.
  EXPECT_EQ(SendMessageA(h, WM_NCACTIVATE, TRUE, 0), 0);
  // Pumping delivers the start message. The stage must reach running within 1000 ms.
  ASSERT_TRUE(PumpUntil([&] { return s->Stage() == kStageRunning; }, 1000));
  EXPECT_EQ(s->BorderKind(), kBorderSingle);
  RECT skinned{};
  GetClientRect(h, &skinned);
  EXPECT_TRUE(EqualRect(&client, &skinned));
  // A raw window's background is the skin's face colour.
  HDC screen = GetDC(nullptr);
  // A memory DC holding a 20x20 bitmap gives WM_ERASEBKGND a surface whose pixel (5, 5) can be
  // read back.
  HDC dc = CreateCompatibleDC(screen);
  const TGdiHandle<HBITMAP> bitmap(CreateCompatibleBitmap(screen, 20, 20));
  ReleaseDC(nullptr, screen);
  const HGDIOBJ old = SelectObject(dc, bitmap.get());
  EXPECT_EQ(SendMessageA(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
  EXPECT_EQ(GetPixel(dc, 5, 5), ColorToRGB(Skin()->ColorButtonFace));
  // The old bitmap is selected back before the DC is deleted.
  SelectObject(dc, old);
  DeleteDC(dc);

  // Destruction marks the skinner released, but the same pointer stays listed until PurgeReleased.
  DestroyWindow(h);
  ASSERT_EQ(SkinManager->FindSkinForm(h), s);
  EXPECT_EQ(s->Stage(), kStageReleased);
  SkinManager->PurgeReleased();
  EXPECT_EQ(SkinManager->FindSkinForm(h), nullptr);
}

TEST_F(SkinManagerTest, AManagerGoingAwayGivesWindowsTheirProceduresBack) {
  TRawWindow window{MakeRawWindow("SkinPlain", 200, 100)};
  const LONG_PTR ownProc = GetWindowLongPtrA(window.handle, GWLP_WNDPROC);
  // A second manager, separate from the global one. It needs skin data and Active set before
  // SkinWindow accepts a window.
  TOwn<TSkinManage> manager = Make<TSkinManage>();
  manager->RegisterSkinData(Skin());
  manager->Active = true;
  ASSERT_TRUE(manager->SkinWindow(window.handle));
  EXPECT_NE(GetWindowLongPtrA(window.handle, GWLP_WNDPROC), ownProc);
  // Freeing the manager puts the window's own procedure back.
  manager.reset();
  EXPECT_EQ(GetWindowLongPtrA(window.handle, GWLP_WNDPROC), ownProc);
  PumpMessages(50);  // the start message reaches the window's own procedure
  // The user data is still zero, so the test procedure answers 0.
  EXPECT_EQ(SendMessageA(window.handle, SKM_ISSKINNED, 0, 0), 0);
}

// Another library subclasses a skinned window, or its MDI client, after
// the skinner did: when the skinner lets go, the later procedure keeps
// its place and the skinner's stays in the chain behind it.
TEST_F(SkinManagerTest, AProcedurePutInFrontOfASkinnedWindowKeepsItsPlaceWhenTheSkinnerGoes) {
  // A Unicode class on DefWindowProcW. A repeated registration fails but leaves the class in
  // place.
  WNDCLASSW wide{};
  wide.lpfnWndProc = &DefWindowProcW;
  wide.hInstance = MainInstance();
  wide.lpszClassName = L"SkinWide";
  RegisterClassW(&wide);
  // window is what the skinner attaches to, and subclassed is the window another procedure is put
  // in front of. They differ only in the MDI case.
  struct TSkinned {
    TOwn<TForm> form;
    HWND window = nullptr;  // the skinned one
    HWND subclassed = nullptr;
    bool unicode = false;
  };
  const struct {
    const char* name;
    std::function<void(TSkinned&)> make;
  } cases[] = {
      {"8-bit form",
       [](TSkinned& t) {
         t.form = MakeForm(bsSizeable, 80, 80, 300, 200);
         t.window = t.subclassed = t.form->Handle();
       }},
      {"MDI client of a frame form",
       [](TSkinned& t) {
         t.form = MakeForm(bsSizeable, 80, 80, 300, 200);
         t.form->SetFormStyle(fsMDIForm);
         t.window = t.form->Handle();
         // The MDI client is the frame's child of class "MDIClient".
         t.subclassed = FindWindowExA(t.window, nullptr, "MDIClient", nullptr);
       }},
      {"raw Unicode window",
       [](TSkinned& t) {
         t.window = t.subclassed = CreateWindowExW(0, L"SkinWide", L"raw", WS_POPUP | WS_CAPTION, 50, 50, 240, 120,
                                                   nullptr, nullptr, MainInstance(), nullptr);
         t.unicode = true;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSkinned t;
    c.make(t);
    ASSERT_NE(t.subclassed, nullptr);
    // Confirms the window's character set matches the flag before the flag is passed on.
    ASSERT_EQ(IsWindowUnicode(t.subclassed) != FALSE, t.unicode);
    TSkinForm* s = nullptr;
    // Forms are skinned by being shown. A raw window is handed to SkinWindow and then waited on
    // until its skinner runs.
    if (t.form) s = ShowSkinned(t.form.get());
    else if (SkinManager->SkinWindow(t.window)) s = WaitSkinned(t.window);
    ASSERT_NE(s, nullptr);
    // The lambda unskins and frees the skinner while the helper's later procedure is in place.
    ExpectALaterSubclassKeepsItsPlace(t.subclassed, t.unicode, [&] {
      s->Unskin();
      Free(s);
    });
    // Nothing owns the raw window, so it is destroyed here. Forms go with t.form.
    if (!t.form) DestroyWindow(t.window);
  }
}

TEST_F(SkinManagerTest, WindowsOfOtherThreadsAreNotSkinned) {
  std::atomic<HWND> shown{nullptr};
  std::atomic<bool> stop{false};
  // The other thread creates, shows and activates its window, then pumps its own queue until stop
  // is set. The window must stay unskinned.
  std::thread other([&] {
    HWND h = MakeRawWindow("SkinPlain", 200, 100);
    ShowWindow(h, SW_SHOW);
    SetForegroundWindow(h);
    shown = h;
    while (!stop) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      Sleep(5);
    }
    DestroyWindow(h);
  });
  PumpUntil([&] { return shown.load() != nullptr; }, 2000);
  // 400 ms gives activation time to skin the window if windows of other threads were skinned.
  PumpMessages(400);
  const HWND h = shown;
  EXPECT_EQ(SkinManager->FindSkinForm(h), nullptr);
  // A cross-thread SendMessageA is answered by the other thread's pump loop, which keeps running
  // until stop is set.
  EXPECT_EQ(SendMessageA(h, SKM_ISSKINNED, 0, 0), 0);
  // The window is destroyed by its own thread, since DestroyWindow works only from the thread that
  // created the window.
  stop = true;
  other.join();
}

TEST_F(SkinManagerTest, QueuedActionsUnskinAndSkinAgain) {
  TChangeCounter counter;
  Skin()->OnSkinChanged = MakeEvent<&TChangeCounter::Changed>(&counter);
  TOwn<TForm> form = MakeForm(bsSizeable, 80, 80, 300, 200);
  const HWND w = form->Handle();
  const LONG_PTR ownProc = GetWindowLongPtrA(w, GWLP_WNDPROC);
  ASSERT_NE(ShowSkinned(form.get()), nullptr);
  const TColor skinFace = Skin()->ColorButtonFace;
  // While skinned, the form takes the skin's face colour.
  EXPECT_EQ(form->Color(), skinFace);

  // Switching the component off only queues kUnskinAll and enables the timer. The work runs when
  // the timer fires during pumping, and OnSkinChanged marks its end.
  Skin()->SetActive(false);
  EXPECT_EQ(SkinManager->QueuedAction(), kUnskinAll);
  EXPECT_TRUE(SkinManager->TimerEnabled());
  ASSERT_TRUE(PumpUntil([&] { return counter.changes == 1; }, 2000));
  EXPECT_FALSE(SkinManager->Active);
  EXPECT_EQ(SkinManager->FindSkinForm(w), nullptr);
  EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), ownProc);
  EXPECT_EQ(SendMessageA(w, SKM_ISSKINNED, 0, 0), 0);
  EXPECT_NE(form->Color(), skinFace);
  TGdiHandle<HRGN> region(CreateRectRgn(0, 0, 0, 0));
  // GetWindowRgn returns ERROR when the window has no region, so unskinning removed the skinned
  // region.
  EXPECT_EQ(GetWindowRgn(w, region.get()), ERROR);
  EXPECT_EQ(form->ClientWidth(), 300);
  EXPECT_EQ(form->ClientHeight(), 200);
  // Nothing is skinned while skinning is off.
  SetForegroundWindow(Application->Handle());
  SetForegroundWindow(w);
  PumpMessages(100);
  EXPECT_EQ(SkinManager->FindSkinForm(w), nullptr);

  // Switching back on queues kSkinAll, which skins the form again and raises the second change.
  Skin()->SetActive(true);
  EXPECT_EQ(SkinManager->QueuedAction(), kSkinAll);
  EXPECT_NE(WaitSkinned(w), nullptr);
  EXPECT_TRUE(PumpUntil([&] { return counter.changes == 2; }, 2000));
  EXPECT_EQ(form->ClientWidth(), 300);
  EXPECT_EQ(form->ClientHeight(), 200);
  Skin()->OnSkinChanged.Clear();
}

TEST_F(SkinManagerTest, FormsSkinnedAllAtOnceStayOutOfSightUntilTheirStart) {
  TChangeCounter counter;
  Skin()->OnSkinChanged = MakeEvent<&TChangeCounter::Changed>(&counter);
  TOwn<TForm> form = MakeForm(bsSingle, 80, 80, 300, 200);
  const HWND w = form->Handle();
  // Installed before any skinning, so every visibility flip is recorded.
  TVisibilityWatch watch(form.get());
  // Skinned as it is shown and activated: it is never hidden.
  ASSERT_NE(ShowSkinned(form.get()), nullptr);
  // Skinning during show and activation produced no visibility flips.
  EXPECT_TRUE(watch.changes.empty());

  Skin()->SetActive(false);
  ASSERT_TRUE(PumpUntil([&] { return counter.changes == 1; }, 2000));
  SetForegroundWindow(w);
  Skin()->SetActive(true);
  ASSERT_NE(WaitSkinned(w), nullptr);
  // Hidden when attached, shown again by the start, before it ends.
  EXPECT_EQ(watch.changes, (std::vector<std::pair<bool, int>>{{false, -1}, {true, kStageAttached}}));
  EXPECT_TRUE(IsWindowVisible(w));
  // And painted whole, skinned.
  PumpMessages(100);
  const Image shot = CaptureWindow(w);
  // The top border pixel must equal the one FramePixel computes from the top border bitmap, and a
  // client pixel must be the face colour.
  EXPECT_EQ(shot.At(200, 13), FramePixel(Skin()->SkinBorderTop->Bitmap.get(), 1, 2, true, 60, 13));
  EXPECT_EQ(shot.At(150, 100), Rgb(Skin()->ColorButtonFace));
  Skin()->OnSkinChanged.Clear();
}

TEST_F(SkinManagerTest, AWindowAskedToHideIsShownByItsStartOnly) {
  struct TCase {
    const char* what;
    DWORD style;
    bool shown;
    // For example, a shown captioned window is invisible after the attach and visible after the
    // start. A window without a caption is never hidden, and a window not yet shown stays hidden
    // throughout.
    bool hidden;  // between the attach and the start
  };
  const TCase cases[] = {
      {"a window with a caption", WS_POPUP | WS_CAPTION, true, true},
      {"a window without a caption", WS_POPUP, true, false},
      {"a window not shown yet", WS_POPUP | WS_CAPTION, false, false},
  };
  for (const TCase& c : cases) {
    TRawWindow window{MakeRawWindow("SkinPlain", 240, 120, nullptr, c.style)};
    if (c.shown) ShowWindow(window.handle, SW_SHOWNOACTIVATE);
    // HideUntilStart is set only around this call, so windows skinned later are not hidden.
    SkinManager->HideUntilStart = true;
    ASSERT_TRUE(SkinManager->SkinWindow(window.handle)) << c.what;
    SkinManager->HideUntilStart = false;
    TSkinForm* s = SkinManager->FindSkinForm(window.handle);
    EXPECT_EQ(IsWindowVisible(window.handle) != FALSE, c.shown && !c.hidden) << c.what;
    ASSERT_TRUE(PumpUntil([&] { return s->Stage() == kStageRunning; }, 1000)) << c.what;
    EXPECT_EQ(IsWindowVisible(window.handle) != FALSE, c.shown) << c.what;
  }

  // Unskinned before its start, a hidden window is shown again.
  TRawWindow window{MakeRawWindow("SkinPlain", 240, 120)};
  ShowWindow(window.handle, SW_SHOWNOACTIVATE);
  SkinManager->HideUntilStart = true;
  ASSERT_TRUE(SkinManager->SkinWindow(window.handle));
  SkinManager->HideUntilStart = false;
  TSkinForm* s = SkinManager->FindSkinForm(window.handle);
  EXPECT_FALSE(IsWindowVisible(window.handle));
  // Unskinning before the start shows the hidden window again.
  s->Unskin();
  Free(s);
  EXPECT_TRUE(IsWindowVisible(window.handle));
  EXPECT_EQ(SkinManager->FindSkinForm(window.handle), nullptr);
  PumpMessages(50);
}

TEST_F(SkinManagerTest, ARawWindowsControlLosesItsHotLookWhenTheMouseLeavesIt) {
  const TControlLayer layer;
  // (1000, 900) lies outside the window, which spans (50, 50) to (370, 250), so no control is hot
  // when the test starts.
  MouseMoveTo(1000, 900);
  TRawWindow window{MakeRawWindow("SkinPlain", 320, 200)};
  const HWND combo = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 160, 200,
                                     window.handle, nullptr, nullptr, nullptr);
  const HWND button = CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 60, 100, 30,
                                      window.handle, nullptr, nullptr, nullptr);
  ShowWindow(window.handle, SW_SHOW);
  SetForegroundWindow(window.handle);
  // Showing and activating the window is what skins it and its two child controls.
  TSkinForm* s = WaitSkinned(window.handle);
  ASSERT_NE(s, nullptr);
  // Finds the control skinner attached to a child window by searching linearly, or returns
  // nullptr.
  auto skinnerOf = [&](HWND h) -> ISkinControl* {
    for (ISkinControl* c : s->ControlSkinners())
      if (c->SkinnedWindow() == h) return c;
    return nullptr;
  };
  auto* comboSkinner = Cast<TSkinComBox>(skinnerOf(combo)->SkinnerObject());
  ASSERT_NE(comboSkinner, nullptr);
  ASSERT_NE(skinnerOf(button), nullptr);
  TDataSkinObject* picture = Skin()->SkinComboButton.get();
  const TRect arrow = comboSkinner->ButtonRect();
  // Samples the centre of the drop-down button, in the combo box's client coordinates.
  auto arrowFace = [&] { return ClientPixel(combo, (arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2); };

  const POINT overArrow = ScreenPointOf(combo, (arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2);
  MouseMoveTo(overArrow.x, overArrow.y);
  EXPECT_TRUE(comboSkinner->Hot());
  EXPECT_EQ(s->HoveredControl(), comboSkinner);
  // While hot, the arrow shows frame 4 of the skin's combo button strip. After the mouse leaves,
  // it shows frame 1.
  EXPECT_EQ(arrowFace(), StripCentre(picture->Bitmap.get(), 4, picture->FrameCount));
  // The system tells a raw combo box nothing when the mouse leaves it:
  // the window skinner's hover check does.
  MouseMoveTo(1000, 900);
  // The window skinner's hover check runs only while messages are pumped, here for up to 1500 ms.
  EXPECT_TRUE(PumpUntil([&] { return !comboSkinner->Hot(); }, 1500));
  EXPECT_EQ(s->HoveredControl(), nullptr);
  EXPECT_EQ(arrowFace(), StripCentre(picture->Bitmap.get(), 1, picture->FrameCount));

  // Straight from one control onto the next: the first is left at once.
  MouseMoveTo(overArrow.x, overArrow.y);
  EXPECT_TRUE(comboSkinner->Hot());
  // (50, 15) is the centre of the 100x30 button.
  const POINT overButton = ScreenPointOf(button, 50, 15);
  MouseMoveTo(overButton.x, overButton.y);
  // No pumping is needed, because entering the button ends the combo box's hot state straight
  // away.
  EXPECT_FALSE(comboSkinner->Hot());
  EXPECT_EQ(s->HoveredControl(), skinnerOf(button));
  MouseMoveTo(1000, 900);
}

// A fresh manager that is not running only switches Active on a queued action and leaves the timer
// off. Once Running is set, queuing enables the timer.
TEST(SkinManage, ActionsQueuedBeforeAnyWindowRunsOnlySwitchSkinning) {
  TOwn<TSkinManage> manager = Make<TSkinManage>();
  manager->QueueAction(kSkinAll, 250);
  EXPECT_TRUE(manager->Active);
  EXPECT_FALSE(manager->TimerEnabled());
  manager->QueueAction(kUnskinAll, 250);
  EXPECT_FALSE(manager->Active);
  EXPECT_FALSE(manager->TimerEnabled());
  manager->Running = kManagerRunning;
  manager->QueueAction(kSkinAll, 250);
  EXPECT_TRUE(manager->TimerEnabled());
}

TEST_F(SkinManagerTest, MessageBoxIsSkinnedWithTheDialogComponent) {
  // A second skin component of dialog type. The manager's main skin data stays the first
  // component.
  TOwn<TComponent> dialogHolder = ReadSkinComponent("PATTERN_SKN", "    SkinFormtype = sfDialog\n");
  TSkinData* dialogSkin = SkinDataOf(dialogHolder);
  EXPECT_EQ(SkinManager->MainSkinData(), Skin());
  TOwn<TForm> form = MakeForm(bsSizeable, 80, 80, 300, 200);
  ASSERT_NE(ShowSkinned(form.get()), nullptr);

  struct TSeen {
    bool skinned = false;
    TSkinData* data = nullptr;
    int border = -1;
    bool dialogClass = false;
  } seen;
  // A static pointer, because the timer callback is a captureless lambda passed as a TIMERPROC and
  // cannot capture seen.
  static TSeen* current = nullptr;
  current = &seen;
  // A thread timer firing every 100 ms, which MessageBoxA's modal loop dispatches while the box is
  // open.
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) __attribute__((stdcall)) {
    HWND box = FindWindowA("#32770", "Skinned box");
    if (!box || !current) return;
    // Records what the box's skinner shows once it runs, then posts IDOK on every tick so the
    // modal call returns.
    if (TSkinForm* s = SkinManager->FindSkinForm(box); s && s->Stage() == kStageRunning) {
      current->skinned = SendMessageA(box, SKM_ISSKINNED, 0, 0) == 1;
      current->data = s->SkinData();
      current->border = s->BorderKind();
      current->dialogClass = s->IsDialogClass();
    }
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  });
  MessageBoxA(form->Handle(), "A message", "Skinned box", MB_OK);
  KillTimer(nullptr, timer);
  // Cleared so that any tick still pending does nothing.
  current = nullptr;
  EXPECT_TRUE(seen.skinned);
  EXPECT_EQ(seen.data, dialogSkin);
  EXPECT_EQ(seen.border, kBorderDialog);
  EXPECT_TRUE(seen.dialogClass);
  PumpMessages(50);
  // The message box's skinner is released once its window is gone, and is dropped here.
  SkinManager->PurgeReleased();
}
