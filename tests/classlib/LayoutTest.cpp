// Alignment, anchors, modal forms and closing.
#include <gtest/gtest.h>

#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "TestEnvironment.h"

namespace {

// The parent is both the owner and the parent. Bounds are converted from the RECT's corners to
// width and height, and the alignment is set only after the bounds.
TButton* AddButton(TWinControl* parent, TAlign align, RECT r) {
  TButton* b = New<TButton>(parent);
  b->SetParent(parent);
  b->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
  b->SetAlign(align);
  return b;
}

}  // namespace

TEST(Layout, AlignedControlsShareTheClientAreaInOrder) {
  TOwn<TForm> form(NewForm<TForm>(nullptr));
  form->SetBorderStyle(bsSizeable);
  form->SetClientWidth(300);
  form->SetClientHeight(200);
  // In a 300 by 200 client area, the top button takes 30 and the bottom button 20 at y 180. The
  // side buttons get the 150 left between them, and the client button gets 300 - 40 - 50 = 210
  // wide at x 40.
  TButton* top = AddButton(form.get(), alTop, {0, 0, 10, 30});
  TButton* bottom = AddButton(form.get(), alBottom, {0, 0, 10, 20});
  TButton* left = AddButton(form.get(), alLeft, {0, 0, 40, 10});
  TButton* right = AddButton(form.get(), alRight, {0, 0, 50, 10});
  TButton* client = AddButton(form.get(), alClient, {0, 0, 1, 1});
  form->Show();
  // Pumping lets the shown window handle its sizing messages before the bounds are read.
  PumpMessages(50);
  auto bounds = [](TControl* c) { return std::vector<int>{c->Left(), c->Top(), c->Width(), c->Height()}; };
  EXPECT_EQ(bounds(top), (std::vector<int>{0, 0, 300, 30}));
  EXPECT_EQ(bounds(bottom), (std::vector<int>{0, 180, 300, 20}));
  EXPECT_EQ(bounds(left), (std::vector<int>{0, 30, 40, 150}));
  EXPECT_EQ(bounds(right), (std::vector<int>{250, 30, 50, 150}));
  EXPECT_EQ(bounds(client), (std::vector<int>{40, 30, 210, 150}));

  // Widening by 100 gives the extra width to the client button (310), and the right button moves
  // to 350.
  form->SetClientWidth(400);
  PumpMessages(50);
  EXPECT_EQ(bounds(client), (std::vector<int>{40, 30, 310, 150}));
  EXPECT_EQ(right->Left(), 350);
}

TEST(Layout, AnchorsKeepTheDistancesToTheParentsEdges) {
  TOwn<TForm> form(NewForm<TForm>(nullptr));
  form->SetClientWidth(300);
  form->SetClientHeight(200);
  // The stretching button keeps 10-pixel margins, so at 400 by 260 it becomes 380 by 240. The
  // corner button keeps its distance of 10 from the right and bottom and its width of 40.
  TButton* stretch = AddButton(form.get(), alNone, {10, 10, 290, 190});
  stretch->SetAnchors({akLeft, akTop, akRight, akBottom});
  TButton* corner = AddButton(form.get(), alNone, {250, 170, 290, 190});
  corner->SetAnchors({akRight, akBottom});
  form->Show();
  PumpMessages(50);
  form->SetClientWidth(400);
  form->SetClientHeight(260);
  PumpMessages(50);
  EXPECT_EQ(stretch->Width(), 380);
  EXPECT_EQ(stretch->Height(), 240);
  EXPECT_EQ(corner->Left(), 350);
  EXPECT_EQ(corner->Top(), 230);
  EXPECT_EQ(corner->Width(), 40);
}

TEST(Forms, ShowModalRunsTimersAndEndsWithTheModalResult) {
  struct Closer : TObject {
    TForm* form = nullptr;
    int ticks = 0;
    void Tick(TObject*) {
      if (++ticks == 3) form->SetModalResult(mrOk);
    }
  } closer;
  TOwn<TForm> form(NewForm<TForm>(nullptr));
  closer.form = form.get();
  TOwn<TTimer> timer = Make<TTimer>(nullptr);
  timer->SetInterval(20);
  timer->SetOnTimer(MakeEvent<&Closer::Tick>(&closer));
  // ShowModal runs a message loop that fires the 20 ms timer. The third tick sets mrOk, which ends
  // the loop, and that result is returned.
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_EQ(closer.ticks, 3);
  EXPECT_FALSE(form->Visible());
  // Calling ShowModal on a form that is already visible raises EInvalidOperation.
  EXPECT_THROW({ form->Show(); form->ShowModal(); }, EInvalidOperation);
}

TEST(Forms, CloseAsksCloseQueryAndHides) {
  struct Guard : TObject {
    bool allow = false;
    int asked = 0;
    void Query(TObject*, bool& canClose) {
      ++asked;
      canClose = allow;
    }
  } guard;
  TOwn<TForm> form(NewForm<TForm>(nullptr));
  form->OnCloseQuery = MakeEvent<&Guard::Query>(&guard);
  form->Show();
  // The first WM_CLOSE is refused by OnCloseQuery, so the form stays visible. The second is
  // allowed and hides both the form and its window.
  SendMessageA(form->Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(form->Visible());
  guard.allow = true;
  SendMessageA(form->Handle(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(IsWindowVisible(form->Handle()));
  EXPECT_EQ(guard.asked, 2);
}

TEST(Forms, FocusingAHiddenControlRaises) {
  TOwn<TForm> form(NewForm<TForm>(nullptr));
  TButton* b = AddButton(form.get(), alNone, {10, 10, 80, 35});
  form->Show();
  b->SetVisible(false);
  // Focusing a control that is not visible raises. Once it is visible again, focus succeeds and it
  // becomes the form's active control.
  EXPECT_THROW(b->SetFocus(), EInvalidOperation);
  b->SetVisible(true);
  b->SetFocus();
  EXPECT_TRUE(b->Focused());
  EXPECT_EQ(form->ActiveControl(), b);
}
