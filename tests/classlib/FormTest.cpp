// Forms made from their descriptions, shown on the screen and driven with
// real messages.
#include <gtest/gtest.h>

#include "Forms.h"
#include "Screenshot.h"
#include "StdCtrls.h"
#include "TestEnvironment.h"

namespace {

class TTestForm : public TForm {
  DECLARE_CLASS(TTestForm, TForm)
 public:
  TLabel* lblTitle = nullptr;
  TButton* btnOk = nullptr;
  int created = 0;
  int clicks = 0;
  void FormCreate(TObject*) { ++created; }
  void btnOkClick(TObject* sender) {
    ++clicks;
    EXPECT_EQ(sender, btnOk);
  }
};

BEGIN_PUBLISHED(TTestForm)
  PUBLISH_FIELD(TTestForm, lblTitle)
  PUBLISH_FIELD(TTestForm, btnOk)
  PUBLISH_METHOD(TTestForm, FormCreate)
  PUBLISH_METHOD(TTestForm, btnOkClick)
END_PUBLISHED

class TNoResourceForm : public TForm {
  DECLARE_CLASS(TNoResourceForm, TForm)
};
IMPLEMENT_CLASS(TNoResourceForm)

POINT ClientPos(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  POINT p{r.left, r.top};
  ScreenToClient(GetParent(child), &p);
  return p;
}

}  // namespace

TEST(Forms, FormIsMadeFromItsDescriptionAndShown) {
  TOwn<TTestForm> form = Make<TTestForm>(nullptr);
  EXPECT_EQ(form->created, 1);
  EXPECT_EQ(form->Name(), "TestForm");
  ASSERT_NE(form->btnOk, nullptr);
  ASSERT_NE(form->lblTitle, nullptr);
  EXPECT_EQ(form->btnOk->Parent(), form.get());
  EXPECT_EQ(form->btnOk->Owner(), form.get());
  EXPECT_EQ(form->Caption(), "Form under test");
  EXPECT_EQ(form->lblTitle->Font()->Height(), -24);
  EXPECT_FALSE(form->Visible());

  form->Show();
  PumpMessages(200);
  HWND wnd = form->Handle();
  char cls[64];
  GetClassNameA(wnd, cls, sizeof cls);
  EXPECT_STREQ(cls, "TTestForm");
  RECT cr;
  GetClientRect(wnd, &cr);
  EXPECT_EQ(cr.right, 300);
  EXPECT_EQ(cr.bottom, 200);
  HWND button = form->btnOk->Handle();
  POINT at = ClientPos(button);
  EXPECT_EQ(at.x, 120);
  EXPECT_EQ(at.y, 150);
  EXPECT_EQ(GetPropA(button, MAKEINTATOM(ControlAtom())), form->btnOk);
  EXPECT_EQ(GetPropA(wnd, MAKEINTATOM(WindowAtom())), form.get());
  EXPECT_EQ(FindControl(button), form->btnOk);

  Image shot = SaveWindowScreenshot(wnd, "classlib-form");
  ASSERT_GT(shot.width, 300);
  // The label's large dark text lies in its bounds; the face colour elsewhere.
  POINT origin{0, 0};
  ClientToScreen(wnd, &origin);
  RECT wr;
  GetWindowRect(wnd, &wr);
  int ox = origin.x - wr.left, oy = origin.y - wr.top;
  const std::uint32_t face = GetSysColor(COLOR_BTNFACE);
  const std::uint32_t faceRgb = (face & 0xFF) << 16 | (face & 0xFF00) | (face >> 16 & 0xFF);
  EXPECT_EQ(shot.At(ox + 250, oy + 60), faceRgb);
  int dark = 0;
  const TLabel* l = form->lblTitle;
  for (int y = l->Top(); y < l->Top() + l->Height(); ++y)
    for (int x = l->Left(); x < l->Left() + l->Width(); ++x)
      if ((shot.At(ox + x, oy + y) & 0xFF) < 0x40) ++dark;
  EXPECT_GT(dark, 20);
}

TEST(Forms, AClickOnAButtonReachesItsHandler) {
  TOwn<TTestForm> form = Make<TTestForm>(nullptr);
  form->Show();
  PumpMessages(100);
  HWND button = form->btnOk->Handle();
  PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  PostMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_TRUE(PumpUntil([&] { return form->clicks == 1; }, 2000));
}

TEST(Forms, AFormClassWithoutDescriptionRaisesResourceNotFound) {
  try {
    Make<TNoResourceForm>(nullptr);
    FAIL() << "no exception";
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.Message(), L"Resource TNoResourceForm not found");
  }
  // The form went with the failed construction.
  for (int i = 0; i < Screen->FormCount(); ++i) EXPECT_FALSE(Is<TNoResourceForm>(Screen->Forms(i)));
}

TEST(Forms, FreeingTheFocusedControlLeavesNoActiveControlBehind) {
  TOwn<TForm> form{NewForm<TForm>(nullptr)};
  form->SetBounds(40, 40, 240, 120);
  TEdit* edit = New<TEdit>(form.get());
  edit->SetParent(form.get());
  form->Show();
  edit->SetFocus();
  PumpMessages(50);
  ASSERT_EQ(Screen->ActiveControl(), edit);
  Free(edit);
  EXPECT_EQ(Screen->ActiveControl(), nullptr);
  // The form's own teardown must not reach the freed control.
  form.reset();
  PumpMessages(50);
}
