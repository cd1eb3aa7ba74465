// Docking controls into dock sites in code: the default dock manager
// places the clients, floating and freeing take them out again.
#include <gtest/gtest.h>

#include "ExtCtrls.h"
#include "Forms.h"
#include "TestEnvironment.h"

namespace {

// Left, top, width and height.
std::vector<int> Box(const TControl* c) { return {c->Left(), c->Top(), c->Width(), c->Height()}; }

class Docking : public testing::Test {
 protected:
  TOwn<TForm> site{NewForm<TForm>(nullptr)};
  void SetUp() override {
    site->SetBounds(80, 80, 300, 200);
    site->SetClientWidth(400);
    site->SetClientHeight(200);
    site->SetUseDockManager(true);
    site->SetDockSite(true);
    site->Show();
  }
  TPanel* Client() {
    auto* panel = New<TPanel>(site.get());
    panel->SetBounds(0, 0, 50, 50);
    return panel;
  }
};

}  // namespace

TEST_F(Docking, DockedControlsShareTheSiteAndLeaveItByFloatingOrGoing) {
  ASSERT_NE(Cast<TDockTree>(site->DockManager()), nullptr);
  TPanel* a = Client();
  TPanel* b = Client();
  EXPECT_TRUE(a->ManualDock(site.get()));
  EXPECT_TRUE(b->ManualDock(site.get()));
  EXPECT_FALSE(b->ManualDock(site.get()));  // docked there already
  EXPECT_EQ(site->DockClientCount(), 2);
  EXPECT_EQ(a->HostDockSite(), site.get());
  EXPECT_EQ(a->Parent(), site.get());
  EXPECT_EQ(Box(a), (std::vector<int>{0, 0, 200, 200}));
  EXPECT_EQ(Box(b), (std::vector<int>{200, 0, 200, 200}));

  // The dock manager follows the site's size.
  site->SetClientWidth(300);
  EXPECT_EQ(Box(b), (std::vector<int>{150, 0, 150, 200}));

  // Floating leaves the site to the other client.
  EXPECT_TRUE(a->ManualDock(nullptr));
  EXPECT_EQ(a->HostDockSite(), nullptr);
  EXPECT_EQ(a->Parent(), nullptr);
  EXPECT_EQ(site->DockClientCount(), 1);
  EXPECT_EQ(Box(b), (std::vector<int>{0, 0, 300, 200}));

  // A client that goes leaves its site.
  Free(b);
  EXPECT_EQ(site->DockClientCount(), 0);
  EXPECT_EQ(Cast<TDockTree>(site->DockManager())->ControlCount(), 0);
}

TEST_F(Docking, OnlyADockSiteTakesControlsAndAFormBecomesAChildWindowThere) {
  TOwn<TForm> plain{NewForm<TForm>(nullptr)};
  TPanel* panel = Client();
  EXPECT_FALSE(panel->ManualDock(plain.get()));
  EXPECT_EQ(panel->HostDockSite(), nullptr);

  // A shown form is made again as a child window of the site, and as a
  // window of its own when it floats.
  TOwn<TForm> docked{NewForm<TForm>(nullptr)};
  docked->SetBounds(500, 100, 120, 90);
  docked->Show();
  ASSERT_FALSE(GetWindowLongA(docked->Handle(), GWL_STYLE) & WS_CHILD);
  ASSERT_TRUE(docked->ManualDock(site.get()));
  EXPECT_EQ(GetParent(docked->Handle()), site->Handle());
  EXPECT_TRUE(GetWindowLongA(docked->Handle(), GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(IsWindowVisible(docked->Handle()));
  ASSERT_TRUE(docked->ManualDock(nullptr));
  EXPECT_FALSE(GetWindowLongA(docked->Handle(), GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(IsWindowVisible(docked->Handle()));

  // The dock site going first leaves its clients docked nowhere.
  TOwn<TPanel> survivor = Make<TPanel>(nullptr);
  ASSERT_TRUE(survivor->ManualDock(site.get()));
  survivor->SetParent(nullptr);
  site.reset();
  EXPECT_EQ(survivor->HostDockSite(), nullptr);
}
