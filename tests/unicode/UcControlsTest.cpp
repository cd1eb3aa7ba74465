// Wide texts and hints of controls and the Unicode windows of windowed
// controls, driven through real windows and messages.
#include <gtest/gtest.h>

#include "Forms.h"
#include "StdCtrls.h"
#include "TestEnvironment.h"
#include "UcControls.h"

namespace {

// Checks that controls keep a wide caption and hint beside their 8-bit text, and that windowed
// controls get Unicode windows that carry a pointer back to their control. Before each test the
// fixture builds a probe form with a probe edit child but creates no handles. Tests set text
// through the wide helpers, send real messages or mouse moves, and compare the wide value with the
// 8-bit view.
const WideString kChinese = L"\x4E2D\x6587";  // no 8-bit form under code page 1252

// A windowed control with a Unicode window, as every Uc control makes.
class TUcProbeEdit : public TWinControl {
  DECLARE_CLASS(TUcProbeEdit, TWinControl)
 public:
  // Characters passed to KeyPress, widened through unsigned char so a byte of 0xFF is stored as
  // 255, not -1.
  std::vector<int> keys;
  WideString Text() { return GetControlWideText(this); }
  void SetText(const WideString& v) { SetControlWideText(this, v); }
  void CreateParams(TCreateParams& p) override {
    TWinControl::CreateParams(p);
    CreateSubClass(p, "EDIT");
    p.Style |= ES_AUTOHSCROLL | WS_BORDER;
  }
  // Creates the handle as a Unicode window based on EDIT instead of the default 8-bit creation;
  // the tests check IsWindowUnicode and the class name on the result.
  void CreateWindowHandle(const TCreateParams& p) override { CreateUnicodeHandle(this, p, L"EDIT"); }
  void KeyPress(char& key) override { keys.push_back(static_cast<unsigned char>(key)); }
};
IMPLEMENT_CLASS(TUcProbeEdit)

class TUcProbeForm : public TForm {
  DECLARE_CLASS(TUcProbeForm, TForm)
 public:
  // The form gets a Unicode window too, passing an empty base class name where the edit passes
  // EDIT; its class is expected as TUcProbeForm.UnicodeClass.
  void CreateWindowHandle(const TCreateParams& p) override { CreateUnicodeHandle(this, p, L""); }
};
IMPLEMENT_CLASS(TUcProbeForm)

class UcControls : public testing::Test {
 protected:
  TOwn<TUcProbeForm> form{NewForm<TUcProbeForm>(nullptr)};
  TUcProbeEdit* edit = nullptr;
  void SetUp() override {
    form->SetBounds(40, 40, 260, 120);
    edit = New<TUcProbeEdit>(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 10, 200, 24);
  }
};

}  // namespace

TEST_F(UcControls, ALabelKeepsAWideCaptionUntilEightBitCodeChangesIt) {
  TLabel* label = New<TLabel>(form.get());
  label->SetParent(form.get());
  SetControlWideText(label, kChinese);
  EXPECT_EQ(GetControlWideText(label), kChinese);
  EXPECT_EQ(label->Caption(), "??");
  // Code that knows only the 8-bit caption changes it here, and the wide text must follow instead
  // of keeping the old Chinese.
  label->SetCaption("plain");
  EXPECT_EQ(GetControlWideText(label), L"plain");
}

TEST_F(UcControls, AWideCaptionWithTheSameEightBitFormStillNotifiesTheControl) {
  TLabel* label = New<TLabel>(form.get());
  SetControlWideText(label, L"\x4E00\x4E01");  // "??" in 8-bit
  // Both wide texts map to the same 8-bit caption, so a plain 8-bit comparison would see no
  // change; counting WM_SETTEXT shows the helper still updates the control.
  struct Counter : TObject {
    int changes = 0;
    TWndMethod inner;
    void Proc(TMessage& m) {
      if (m.Msg == WM_SETTEXT) ++changes;
      inner(m);
    }
  } counter;
  // Wraps the label's WindowProc to count messages before passing each on; the original is put
  // back at the end so the label is not left calling the stack-local counter.
  counter.inner = label->WindowProc;
  label->WindowProc = MakeEvent<&Counter::Proc>(&counter);
  SetControlWideText(label, kChinese);  // also "??"
  EXPECT_EQ(counter.changes, 2);       // emptied first, then set
  EXPECT_EQ(GetControlWideText(label), kChinese);
  label->WindowProc = counter.inner;
}

TEST_F(UcControls, ACaptionSetBeforeTheWindowIsShownByItAndSurvivesRecreation) {
  edit->SetText(kChinese);
  EXPECT_FALSE(edit->HandleAllocated());
  form->Show();
  HWND w = edit->Handle();
  EXPECT_TRUE(IsWindowUnicode(w));
  wchar_t buf[16];
  GetWindowTextW(w, buf, 16);
  EXPECT_EQ(WideString(buf), kChinese);
  edit->RecreateWnd();
  EXPECT_NE(edit->Handle(), w);
  GetWindowTextW(edit->Handle(), buf, 16);
  EXPECT_EQ(WideString(buf), kChinese);
  // The library's own 8-bit view goes through the system's conversion.
  EXPECT_EQ(edit->GetText(), "??");
}

TEST_F(UcControls, WindowsGetTheUnicodeClassAndCarryTheirControl) {
  form->Show();
  wchar_t cls[64];
  GetClassNameW(form->Handle(), cls, 64);
  EXPECT_STREQ(cls, L"TUcProbeForm.UnicodeClass");
  GetClassNameW(edit->Handle(), cls, 64);
  EXPECT_STREQ(cls, L"TUcProbeEdit.UnicodeClass");
  // The window carries its control as a property under the library's atom, and FindControl maps
  // the handle back to the same control.
  EXPECT_EQ(GetPropA(edit->Handle(), MAKEINTATOM(UcControlAtom())), edit);
  EXPECT_EQ(FindControl(edit->Handle()), edit);
  // A second form of the class reuses the registration.
  TOwn<TUcProbeForm> second(NewForm<TUcProbeForm>(nullptr));
  second->Show();
  EXPECT_TRUE(IsWindowUnicode(second->Handle()));
  EXPECT_EQ(FindWindowW(L"TUcProbeForm.UnicodeClass", nullptr) != nullptr, true);
}

TEST_F(UcControls, AChineseCharacterReachesTheEightBitHandlerAs255AndTheWindowWhole) {
  form->Show();
  SendMessageW(edit->Handle(), WM_CHAR, 0x4E2D, 1);
  SendMessageW(edit->Handle(), WM_CHAR, L'a', 1);
  EXPECT_EQ(edit->keys, (std::vector<int>{255, 'a'}));
  EXPECT_EQ(edit->Text(), WideString(L"\x4E2D") + L"a");
}

TEST_F(UcControls, HintsShowTheirShortPartAndFallBackToTheParent) {
  SetControlWideHint(form.get(), kChinese + L"|long text");
  // The edit has no hint of its own, so the effective hint comes from its parent form and is split
  // at the bar.
  EXPECT_EQ(GetWideShortHint(GetEffectiveWideHint(edit)), kChinese);
  EXPECT_EQ(GetWideLongHint(GetEffectiveWideHint(edit)), L"long text");
  THintInfo info;
  info.HintControl = edit;
  info.HintWindowClass = THintWindow::StaticClass();
  HandleWideHintShow(info);
  EXPECT_EQ(info.HintWindowClass, TUcCustomHintWindow::StaticClass());
  EXPECT_TRUE(IsWideHintInfo(info.HintData));
  EXPECT_EQ(GetWideHintFromHintInfo(info), kChinese);
}

TEST_F(UcControls, TheWideHintWindowShowsTheWideHint) {
  SetControlWideHint(edit, kChinese);
  edit->SetShowHint(true);
  form->Show();
  // A short pause makes the hint appear quickly; it is set back at the end.
  Application->HintPause = 10;
  POINT p = edit->ClientToScreen(POINT{5, 5});
  SetCursorPos(p.x, p.y);
  edit->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  ASSERT_TRUE(PumpUntil([] { return Application->HintWindow() && IsWindowVisible(Application->HintWindow()->WindowHandle()); }, 2000));
  auto* hint = Cast<TUcCustomHintWindow>(Application->HintWindow());
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->Caption(), kChinese);
  Application->CancelHint();
  Application->HintPause = 500;
}
