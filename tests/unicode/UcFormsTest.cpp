// Unicode forms, the Unicode application object and the message hook.
#include <gtest/gtest.h>

#include "ImportSwap.h"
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
