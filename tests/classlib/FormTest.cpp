// Forms made from their descriptions, shown on the screen and driven with
// real messages.
#include <gtest/gtest.h>

#include "ActnList.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Menus.h"
#include "Screenshot.h"
#include "StdCtrls.h"
#include "TestEnvironment.h"

namespace {

// The form is built from a description found by its class name, as the error at 569 shows for a
// class that has none. Its fields are published so the reader can fill them with the components it
// makes by name, and its methods so the handler names in the description can be resolved.
class TTestForm : public TForm {
  DECLARE_CLASS(TTestForm, TForm)
 public:
  TLabel* lblTitle = nullptr;
  TButton* btnOk = nullptr;
  int created = 0;
  int clicks = 0;
  void FormCreate(TObject*) { ++created; }
  // The handler checks that the sender is the button the description bound it to.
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
  // This class has no description, so making it has to fail with EResNotFound.
  DECLARE_CLASS(TNoResourceForm, TForm)
};
IMPLEMENT_CLASS(TNoResourceForm)

// Forms without descriptions in the MDI styles.
class TMdiFrame : public TForm {
  DECLARE_CLASS(TMdiFrame, TForm)
 public:
  // CreateNew makes the form without reading a description, which this class does not have; the
  // MDI style is set afterwards, before any window exists.
  void Create(TComponent* owner) override {
    CreateNew(owner);
    SetFormStyle(fsMDIForm);
  }
};
IMPLEMENT_CLASS(TMdiFrame)

class TMdiChild : public TForm {
  DECLARE_CLASS(TMdiChild, TForm)
 public:
  void Create(TComponent* owner) override {
    CreateNew(owner);
    SetFormStyle(fsMDIChild);
  }
};
IMPLEMENT_CLASS(TMdiChild)

HWND ActiveChild(HWND client) { return reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)); }

// The window rectangle's top-left corner, turned into the parent's client coordinates, gives the
// child's position inside its parent.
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
  // FormCreate ran exactly once while the form was being made, and the form stays hidden until
  // Show (checked at 515).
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
  // The button's window and the form's window each carry a property that points back to their
  // object; FindControl maps a window handle back to its control in the same way.
  EXPECT_EQ(GetPropA(button, MAKEINTATOM(ControlAtom())), form->btnOk);
  EXPECT_EQ(GetPropA(wnd, MAKEINTATOM(WindowAtom())), form.get());
  EXPECT_EQ(FindControl(button), form->btnOk);

  Image shot = SaveWindowScreenshot(wnd, "classlib-form");
  ASSERT_GT(shot.width, 300);
  // The label's large dark text lies in its bounds; the face colour elsewhere.
  POINT origin{0, 0};
  // The screenshot includes the frame, so ox and oy are the client area's offset inside it; every
  // client coordinate below is shifted by that offset.
  ClientToScreen(wnd, &origin);
  RECT wr;
  GetWindowRect(wnd, &wr);
  int ox = origin.x - wr.left, oy = origin.y - wr.top;
  const std::uint32_t face = GetSysColor(COLOR_BTNFACE);
  // The same byte swap as in Rgb: the system colour's COLORREF is turned into the screenshot's
  // RRGGBB order.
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
  // The messages are posted, not sent, so they go through the queue and the button's normal click
  // handling; PumpUntil keeps pumping until the handler has counted one click or 2000 runs out.
  PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  PostMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_TRUE(PumpUntil([&] { return form->clicks == 1; }, 2000));
}

TEST(Forms, AFormClassWithoutDescriptionRaisesResourceNotFound) {
  try {
    Make<TNoResourceForm>(nullptr);
    FAIL() << "no exception";
  } catch (const EResNotFound& e) {
    // The message names the class whose description was looked up.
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
  // Freeing the focused edit has to clear the screen's active control rather than leave a pointer
  // to the freed object.
  EXPECT_EQ(Screen->ActiveControl(), nullptr);
  // The form's own teardown must not reach the freed control.
  form.reset();
  // The form is destroyed first, and the pump then handles any messages its teardown left behind,
  // which must not reach the freed edit.
  PumpMessages(50);
}

TEST(Forms, AnMDIChildIsMadeInTheClientOfTheMainMDIForm) {
  TOwn<TMdiChild> first = Make<TMdiChild>(nullptr);
  // There is no main form yet, so showing an MDI child throws and no window is made for it.
  ASSERT_EQ(Application->MainForm(), nullptr);
  try {
    first->Show();
    FAIL() << "an MDI child without an MDI main form";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), L"Cannot create form. No MDI forms are currently active");
  }
  EXPECT_FALSE(first->HandleAllocated());

  TMdiFrame* frame = nullptr;
  Application->CreateForm(frame);
  // The frame made by CreateForm is handed to a TOwn so the test frees it; after this, the Show
  // that failed above succeeds.
  TOwn<TMdiFrame> ownFrame(frame);
  TPanel* bar = New<TPanel>(frame);
  bar->SetParent(frame);
  // The top-aligned bar is 30 high, so the MDI client window starts at y=30 and is as tall as the
  // client height minus 30.
  bar->SetHeight(30);
  bar->SetAlign(alTop);
  frame->SetBounds(60, 60, 500, 400);
  frame->Show();
  const HWND client = frame->ClientHandle();
  ASSERT_NE(client, nullptr);
  char cls[32] = {};
  GetClassNameA(client, cls, sizeof cls);
  EXPECT_STRCASEEQ(cls, "MDIClient");
  // The client takes what the aligned panel leaves, also after a resize.
  frame->SetClientWidth(420);
  EXPECT_EQ(ClientPos(client).y, 30);
  RECT area;
  GetWindowRect(client, &area);
  EXPECT_EQ(area.right - area.left, 420);
  EXPECT_EQ(area.bottom - area.top, frame->ClientHeight() - 30);

  first->Show();
  TOwn<TMdiChild> second = Make<TMdiChild>(nullptr);
  second->Show();
  const HWND a = first->Handle(), b = second->Handle();
  EXPECT_EQ(GetParent(a), client);
  EXPECT_TRUE(GetWindowLongA(a, GWL_EXSTYLE) & WS_EX_MDICHILD);
  EXPECT_TRUE(first->FormState().Contains(fsCreatedMDIChild));
  // The children's default handling is the MDI child's: activated, a
  // child becomes the client's active one.
  SendMessageA(a, WM_CHILDACTIVATE, 0, 0);
  EXPECT_EQ(ActiveChild(client), a);
  SendMessageA(b, WM_CHILDACTIVATE, 0, 0);
  EXPECT_EQ(ActiveChild(client), b);
  // The frame's is the MDI frame's: a maximized child shows in its title.
  frame->SetCaption("Frame");
  first->SetCaption("Child");
  // Maximizing goes through the client window; the frame's caption is then set again so the
  // frame's default handling can build the combined title.
  SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(a), 0);
  EXPECT_TRUE(IsZoomed(a));
  frame->SetCaption("Frame");
  char title[64] = {};
  GetWindowTextA(frame->Handle(), title, sizeof title);
  EXPECT_STREQ(title, "Frame - [Child]");
  SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(a), 0);

  // A child goes through its client.
  second.reset();
  // Freeing the second child destroys its window through the client, and activation falls back to
  // the first child.
  EXPECT_FALSE(IsWindow(b));
  EXPECT_EQ(ActiveChild(client), a);
  first.reset();
  // After both children are gone, the client has no child windows left.
  EXPECT_EQ(GetWindow(client, GW_CHILD), nullptr);
}

TEST(Forms, ALayeredFormIsTranslucentOrSeeThroughAsAsked) {
  struct Case {
    bool alpha;
    bool transparent;
    DWORD flags;
  };
  // Each case lists which of the alpha and colour-key effects is switched on and the
  // layered-window flags that have to result; both effects together must set both flags.
  for (const Case& c : {Case{true, false, LWA_ALPHA}, Case{false, true, LWA_COLORKEY},
                        Case{true, true, LWA_ALPHA | LWA_COLORKEY}}) {
    SCOPED_TRACE(c.flags);
    TOwn<TForm> form{NewForm<TForm>(nullptr)};
    form->SetBounds(40, 40, 200, 120);
    form->SetAlphaBlendValue(128);
    form->SetTransparentColorValue(clFuchsia);
    form->SetAlphaBlend(c.alpha);
    form->SetTransparentColor(c.transparent);
    form->Show();
    const HWND h = form->Handle();
    TLayeredAttributes a = LayeredAttributesOf(h);
    EXPECT_EQ(a.flags, c.flags);
    // When an effect is off, the expected value is the read value itself, so only the flags are
    // checked for it.
    EXPECT_EQ(a.alpha, c.alpha ? 128 : a.alpha);
    // clFuchsia is stored as the key RGB(255,0,255).
    EXPECT_EQ(a.key, c.transparent ? RGB(255, 0, 255) : a.key);
    // Changed on the shown window, and switched off again.
    form->SetAlphaBlendValue(200);
    a = LayeredAttributesOf(h);
    EXPECT_EQ(a.alpha, c.alpha ? 200 : a.alpha);
    form->SetAlphaBlend(false);
    form->SetTransparentColor(false);
    // Switching both effects off must remove the layered style itself, not just clear the flags.
    EXPECT_FALSE(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_LAYERED);
  }
}

TEST(Forms, AControlsHintCarriesTheShortcutOfItsAction) {
  TOwn<TForm> form{NewForm<TForm>(nullptr)};
  auto* button = New<TButton>(form.get());
  button->SetParent(form.get());
  TOwn<TAction> action = Make<TAction>(nullptr);
  action->SetHint("Send|Sends the message");
  button->SetAction(action.get());
  struct Case {
    bool shortCuts;
    TShortCut shortCut;
    const char* hint;
    const char* shown;
  };
  // The hint is the part before '|'. " (Ctrl+S)" is added only when HintShortCuts is on, the
  // action has a shortcut and the hint is not empty; each of the other three cases turns off one
  // of those conditions.
  for (const Case& c : {Case{true, scCtrl | 'S', "Send", "Send (Ctrl+S)"}, Case{false, scCtrl | 'S', "Send", "Send"},
                        Case{true, scNone, "Send", "Send"}, Case{true, scCtrl | 'S', "", ""}}) {
    SCOPED_TRACE(c.shown);
    Application->HintShortCuts = c.shortCuts;
    action->SetShortCut(c.shortCut);
    THintInfo info;
    info.HintControl = button;
    info.HintStr = c.hint;
    EXPECT_EQ(button->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(info.HintStr, c.shown);
  }
  // HintShortCuts is global, so it is put back to true for the tests that follow.
  Application->HintShortCuts = true;
}
