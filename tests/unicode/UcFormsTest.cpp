// Unicode forms, the Unicode application object and the message hook.
#include <gtest/gtest.h>

#include "ImportSwap.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "UcForms.h"

namespace {

const WideString kCaption = L"\x786E\x8BA4\x7FFB\x8BD1\x5185\x5BB9";  // 确认翻译内容

class TfrmUcTest : public TUcForm {
  DECLARE_CLASS(TfrmUcTest, TUcForm)
 public:
  int created = 0;
  void FormCreate(TObject*) { ++created; }
};
BEGIN_PUBLISHED(TfrmUcTest)
  PUBLISH_METHOD(TfrmUcTest, FormCreate)
END_PUBLISHED

class TfrmNoResource : public TUcForm {
  DECLARE_CLASS(TfrmNoResource, TUcForm)
};
IMPLEMENT_CLASS(TfrmNoResource)

// An edit control with a Unicode window that records what it receives.
class TUcKeyEdit : public TWinControl {
  DECLARE_CLASS(TUcKeyEdit, TWinControl)
 public:
  std::vector<WPARAM> chars;
  void CreateParams(TCreateParams& p) override {
    TWinControl::CreateParams(p);
    CreateSubClass(p, "EDIT");
  }
  void CreateWindowHandle(const TCreateParams& p) override { CreateUnicodeHandle(this, p, L"EDIT"); }
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_CHAR) chars.push_back(m.WParam);
    TWinControl::Dispatch(m);
  }
};
IMPLEMENT_CLASS(TUcKeyEdit)

struct MessageCounter : TObject {
  int chars = 0;
  void OnMessage(MSG& msg, bool&) {
    if (msg.message == WM_CHAR) ++chars;
  }
};

}  // namespace

TEST(UcForms, AFormIsMadeFromItsDescriptionWithAWideCaption) {
  RegisterClasses({TfrmUcTest::StaticClass()});
  TOwn<TfrmUcTest> form = Make<TfrmUcTest>(nullptr);
  EXPECT_EQ(form->created, 1);
  EXPECT_EQ(form->Caption(), kCaption);
  form->Show();
  wchar_t text[32], cls[64];
  GetWindowTextW(form->Handle(), text, 32);
  GetClassNameW(form->Handle(), cls, 64);
  EXPECT_EQ(WideString(text), kCaption);
  EXPECT_STREQ(cls, L"TfrmUcTest.UnicodeClass");
  try {
    Make<TfrmNoResource>(nullptr);
    FAIL();
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.Message(), L"Resource TfrmNoResource not found");
  }
}

TEST(UcForms, AWideCharacterThroughTheEightBitLoopArrivesOnceAndWhole) {
  TOwn<TUcForm> form(NewForm<TUcForm>(nullptr));
  TUcKeyEdit* edit = New<TUcKeyEdit>(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(8, 8, 150, 24);
  form->Show();
  MessageCounter counter;
  Application->OnMessage = MakeEvent<&MessageCounter::OnMessage>(&counter);
  PostMessageW(edit->Handle(), WM_CHAR, 0x4E2D, 1);
  PostMessageW(edit->Handle(), WM_CHAR, 'b', 1);
  Application->ProcessMessages();
  Application->OnMessage = TMessageEvent();
  // The library's handler sees the Chinese character as 255, the window whole.
  EXPECT_EQ(edit->chars, (std::vector<WPARAM>{0x4E2D0000 | 255, 'b'}));
  EXPECT_EQ(counter.chars, 2);
  wchar_t text[8];
  GetWindowTextW(edit->Handle(), text, 8);
  EXPECT_STREQ(text, L"\x4E2D" L"b");
}

// The title is set with DefWindowProcW straight, past every window
// procedure and hook: the texts set on the application window are
// counted in front of that function.
class TDefWindowProcSpy {
 public:
  TDefWindowProcSpy() {
    original_ = swap_.Original<WNDPROC>();
    sets_ = 0;
  }
  bool Installed() const { return swap_.Installed(); }
  int Sets() const { return sets_; }

 private:
  static LRESULT __stdcall Counting(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_SETTEXT && window == Application->Handle()) ++sets_;
    return original_(window, message, w, l);
  }
  static inline int sets_ = 0;
  static inline WNDPROC original_ = nullptr;
  TImportSwap swap_{"user32.dll", "DefWindowProcW", reinterpret_cast<const void*>(&Counting)};
};

TEST(UcForms, ApplicationTitleIsWideAndSettingItAgainDoesNothing) {
  UnicodeApplication->SetTitle(L"Mirquel");
  TDefWindowProcSpy spy;
  ASSERT_TRUE(spy.Installed());
  UnicodeApplication->SetTitle(L"Mirquel \x4E2D");
  EXPECT_EQ(spy.Sets(), 1);
  // The 8-bit application window keeps the wide text of its default procedure.
  wchar_t text[32];
  DefWindowProcW(Application->Handle(), WM_GETTEXT, 32, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, L"Mirquel \x4E2D");
  EXPECT_EQ(Application->Title(), "Mirquel ?");
  UnicodeApplication->SetTitle(L"Mirquel \x4E2D");
  EXPECT_EQ(spy.Sets(), 1);
  EXPECT_EQ(UnicodeApplication->Title(), L"Mirquel \x4E2D");
  // Another text of the same 8-bit form is set.
  UnicodeApplication->SetTitle(L"Mirquel \x6587");
  EXPECT_EQ(spy.Sets(), 2);
  EXPECT_EQ(UnicodeApplication->Title(), L"Mirquel \x6587");
}

TEST(UcForms, AHintActionCarriesTheWideApplicationHint) {
  struct ActionSpy : TObject {
    WideString seen;
    void Hook(TMessage& m, bool&) {
      if (m.Msg != CM_ACTIONEXECUTE) return;
      if (auto* a = Cast<TUcHintAction>(reinterpret_cast<TObject*>(m.LParam))) seen = a->WideHint();
    }
  } spy;
  Application->HookMainWindow(MakeEvent<&ActionSpy::Hook>(&spy));
  UnicodeApplication->SetHint(kCaption);
  Application->UnhookMainWindow(MakeEvent<&ActionSpy::Hook>(&spy));
  EXPECT_EQ(spy.seen, kCaption);
  EXPECT_EQ(Application->Hint(), "??????");
  UnicodeApplication->SetHint(L"");
}

// ---- MDI forms ----

namespace {

const WideString kHistory = L"\x804A\x5929\x8BB0\x5F55";  // 聊天记录
const WideString kZhangSan = L"\x5F20\x4E09";             // 张三

class TfrmUcMdiFrame : public TUcForm {
  DECLARE_CLASS(TfrmUcMdiFrame, TUcForm)
};
IMPLEMENT_CLASS(TfrmUcMdiFrame)

class TfrmUcMdiChild : public TUcForm {
  DECLARE_CLASS(TfrmUcMdiChild, TUcForm)
};
IMPLEMENT_CLASS(TfrmUcMdiChild)

WideString WindowTextW(HWND wnd) {
  wchar_t text[128] = {};
  GetWindowTextW(wnd, text, 128);
  return text;
}

HWND ActiveChild(HWND client) { return reinterpret_cast<HWND>(SendMessageW(client, WM_MDIGETACTIVE, 0, 0)); }

}  // namespace

TEST(UcForms, AnMDIChildIsAUnicodeWindowInTheClientOfTheMainMDIForm) {
  RegisterClasses({TfrmUcMdiFrame::StaticClass(), TfrmUcMdiChild::StaticClass()});
  TOwn<TfrmUcMdiChild> first = Make<TfrmUcMdiChild>(nullptr);
  ASSERT_EQ(Application->MainForm(), nullptr);
  try {
    first->Show();
    FAIL() << "an MDI child without an MDI main form";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), L"Cannot create form. No MDI forms are currently active");
  }

  TfrmUcMdiFrame* frame = nullptr;
  Application->CreateForm(frame);
  TOwn<TfrmUcMdiFrame> ownFrame(frame);
  frame->Show();
  const HWND client = frame->ClientHandle();
  ASSERT_NE(client, nullptr);
  first->Show();
  TOwn<TfrmUcMdiChild> second = Make<TfrmUcMdiChild>(nullptr);
  second->Show();
  const HWND a = first->Handle(), b = second->Handle();
  EXPECT_EQ(GetParent(a), client);
  EXPECT_TRUE(IsWindowUnicode(a));
  EXPECT_TRUE(GetWindowLongW(a, GWL_EXSTYLE) & WS_EX_MDICHILD);
  wchar_t cls[64] = {};
  GetClassNameW(a, cls, 64);
  EXPECT_STREQ(cls, L"TfrmUcMdiChild.UnicodeClass");
  EXPECT_EQ(GetPropA(a, MAKEINTATOM(UcControlAtom())), first.get());
  EXPECT_EQ(WindowTextW(a), kZhangSan);
  EXPECT_EQ(first->Caption(), kZhangSan);

  // The children's default handling is the MDI child's: activated, a
  // child becomes the client's active one.
  SendMessageW(a, WM_CHILDACTIVATE, 0, 0);
  EXPECT_EQ(ActiveChild(client), a);
  SendMessageW(b, WM_CHILDACTIVATE, 0, 0);
  EXPECT_EQ(ActiveChild(client), b);
  // The frame's is the wide MDI frame's: a maximized child's Chinese
  // caption shows in the frame's title.
  SendMessageW(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(a), 0);
  EXPECT_TRUE(IsZoomed(a));
  frame->SetCaption(kHistory);
  EXPECT_EQ(WindowTextW(frame->Handle()), kHistory + L" - [" + kZhangSan + L"]");
  SaveWindowScreenshot(frame->Handle(), "unicode-mdi-frame");
  SendMessageW(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(a), 0);
  second.reset();
  EXPECT_FALSE(IsWindow(b));
  EXPECT_EQ(ActiveChild(client), a);
  first.reset();

  // The frame's window made again: the trap let the old one go and keeps
  // the caption given meanwhile.
  const WideString renamed = kZhangSan + kHistory;
  frame->SetCaption(renamed);
  const HWND old = frame->Handle();
  frame->SetBorderIcons({biSystemMenu});
  ASSERT_NE(frame->Handle(), old);
  EXPECT_TRUE(IsWindowUnicode(frame->Handle()));
  EXPECT_EQ(WindowTextW(frame->Handle()), renamed);
  EXPECT_NE(frame->ClientHandle(), nullptr);
}

TEST(UcForms, ALayeredFormKeepsItsAttributesOnItsUnicodeWindow) {
  TOwn<TUcForm> form(NewForm<TUcForm>(nullptr));
  form->SetBounds(40, 40, 200, 120);
  form->SetCaption(kCaption);
  form->SetAlphaBlend(true);
  form->SetAlphaBlendValue(96);
  form->Show();
  EXPECT_TRUE(IsWindowUnicode(form->Handle()));
  TLayeredAttributes a = LayeredAttributesOf(form->Handle());
  EXPECT_EQ(a.flags, static_cast<DWORD>(LWA_ALPHA));
  EXPECT_EQ(a.alpha, 96);
  // The transparent colour alone, on a window made again.
  form->SetAlphaBlend(false);
  form->SetTransparentColorValue(clFuchsia);
  form->SetTransparentColor(true);
  form->RecreateWnd();
  a = LayeredAttributesOf(form->Handle());
  EXPECT_EQ(a.flags, static_cast<DWORD>(LWA_COLORKEY));
  EXPECT_EQ(a.key, RGB(255, 0, 255));
  EXPECT_EQ(WindowTextW(form->Handle()), kCaption);
}

TEST(UcForms, ADockSiteFormIsMadeBeforeItsDockManagerHooksIt) {
  TOwn<TUcForm> form(NewForm<TUcForm>(nullptr));
  form->SetCaption(kCaption);
  form->SetUseDockManager(true);
  ASSERT_FALSE(form->HandleAllocated());
  form->SetDockSite(true);
  EXPECT_TRUE(form->HandleAllocated());
  ASSERT_NE(form->DockManager(), nullptr);
  form->Show();
  // The dock manager lets go of the window procedure it hooked last; the
  // trap behind it still answers the library's 8-bit questions.
  form->SetDockSite(false);
  EXPECT_EQ(form->GetText(), "??????");
  EXPECT_EQ(WindowTextW(form->Handle()), kCaption);
}
