// Tab skinners: tab strips on every side with the focused tab raised and
// the page frame from the skin, close boxes that ask the form before a
// page goes, the strip kept off the tab scroller, button-style tabs, raw
// tab controls, tab sets that show only the tabs that fit, and the tab
// pictures handed to other libraries' page controls.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <utility>

#include "ComCtrls.h"
#include "FreedMemory.h"
#include "SkinControlSupport.h"
#include "SkinTabs.h"
#include "SkinTrackBars.h"
#include "StdCtrls.h"
#include "TestEnvironment.h"
#include "TypInfo.h"

namespace {

// Reads tab Index's rectangle with TCM_GETITEMRECT, in the control's client coordinates; if the
// message fills nothing, the zeroed rectangle is returned, which the raw tab-control test checks
// with IsRectEmpty.
TRect ItemRect(HWND tabs, int index) {
  RECT r{};
  SendMessageA(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
  return r;
}

// Truncating midpoint: left 10 and right 21 give x 15, so the point always lies inside a rectangle
// at least one pixel wide.
TPoint Centre(const TRect& r) { return Point((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// Invalidates, erases and paints at once, so pixels read right after this reflect the skinner's
// drawing and not a pending update.
void Repaint(HWND window) { RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }

}  // namespace

// A tab set of another kind: a strip of tabs without pages, described by
// its published properties; its first owned component is its scroller.
class TTabSet : public TCustomControl {
  DECLARE_CLASS(TTabSet, TCustomControl)
 public:
  // The list is made after the base creation and freed in Destroy before the base is torn down, so
  // Tabs() is valid between the two.
  void Create(TComponent* owner) override {
    TCustomControl::Create(owner);
    tabs_ = New<TStringList>();
  }
  void Destroy() override {
    FreeAndNil(tabs_);
    TCustomControl::Destroy();
  }
  TStrings* Tabs() const { return tabs_; }
  // Assign copies the strings into the set's own list; the caller keeps ownership of Value.
  void SetTabs(TStrings* value) { tabs_->Assign(value); }
  // The tab-set test sets this to 1 while making tab 1 too wide to fit, and expects drawing to
  // start at tab 2.
  int FirstIndex = 0;
  int StartMargin = 5;
  int EndMargin = 5;
  int TabIndex = 0;

 private:
  TStrings* tabs_ = nullptr;
};
BEGIN_PUBLISHED(TTabSet)
  PUBLISH(Tabs, &TTabSet::Tabs, &TTabSet::SetTabs)
  PUBLISH(FirstIndex, &TTabSet::FirstIndex, &TTabSet::FirstIndex)
  PUBLISH(StartMargin, &TTabSet::StartMargin, &TTabSet::StartMargin)
  PUBLISH(EndMargin, &TTabSet::EndMargin, &TTabSet::EndMargin)
  PUBLISH(TabIndex, &TTabSet::TabIndex, &TTabSet::TabIndex)
END_PUBLISHED

// A page control of another library that takes its tab pictures.
class TPicturePages : public TCustomControl {
  DECLARE_CLASS(TPicturePages, TCustomControl)
 public:
  void Create(TComponent* owner) override {
    TCustomControl::Create(owner);
    normal_ = New<TBitmap>();
    active_ = New<TBitmap>();
  }
  void Destroy() override {
    FreeAndNil(normal_);
    FreeAndNil(active_);
    TCustomControl::Destroy();
  }
  TBitmap* TabBackGround() const { return normal_; }
  // Both setters copy into bitmaps the control owns; the detach test expects these owned bitmaps
  // to be emptied, not replaced.
  void SetTabBackGround(TBitmap* value) { normal_->Assign(value); }
  TBitmap* TabBackGroundActive() const { return active_; }
  void SetTabBackGroundActive(TBitmap* value) { active_->Assign(value); }

 private:
  TBitmap* normal_ = nullptr;
  TBitmap* active_ = nullptr;
};
BEGIN_PUBLISHED(TPicturePages)
  PUBLISH(TabBackGround, &TPicturePages::TabBackGround, &TPicturePages::SetTabBackGround)
  PUBLISH(TabBackGroundActive, &TPicturePages::TabBackGroundActive, &TPicturePages::SetTabBackGroundActive)
END_PUBLISHED

// Answers the close-box question of a form and counts the questions.
struct TCloseQuestion : TObject {
  TControl* form = nullptr;
  TWndMethod saved;
  LRESULT answer = 0;
  int asked = 0;
  WPARAM tabWindow = 0;
  LPARAM tabIndex = -1;
  TComponent* freedOnAsking = nullptr;
  // Answers only SKM_CLOSETABPAGE and passes every other message to the saved procedure; the tests
  // show that an answer of 0 lets the page close and 1 keeps it.
  void Proc(TMessage& m) {
    if (m.Msg == SKM_CLOSETABPAGE) {
      ++asked;
      tabWindow = m.WParam;
      tabIndex = m.LParam;
      m.Result = answer;
      // std::exchange clears the field before the free, so a test can tell from a null field that
      // the free happened.
      if (freedOnAsking) Free(std::exchange(freedOnAsking, nullptr));
      return;
    }
    saved(m);
  }
  // The old procedure is saved before the new one is set, because every message the question does
  // not answer is passed on to it.
  void Install(TControl* target) {
    form = target;
    saved = target->WindowProc;
    target->WindowProc = MakeEvent<&TCloseQuestion::Proc>(this);
  }
  // Restores the form's procedure only if Install ran; question objects live inside a test body,
  // so this runs before the fixture's form goes away.
  ~TCloseQuestion() {
    if (form) form->WindowProc = saved;
  }
};

class SkinTabsTest : public SkinControlFixture {
 protected:
  // A page control of Count pages whose captions are blank, so the
  // centre of every tab shows the skin's picture.
  TPageControl* MakePages(int count, TTabPosition position, TTabStyle style = tsTabs, int tag = 0,
                          const char* caption = "          ") {
    // Owner and parent are both the form; pages are added before the active page is chosen.
    InitCommonControl(ICC_TAB_CLASSES);
    auto* pages = New<TPageControl>(form_.get());
    pages->SetTag(tag);
    pages->SetStyle(style);
    pages->SetTabPosition(position);
    pages->SetParent(form_.get());
    pages->SetBounds(10, 10, 300, 200);
    for (int i = 0; i < count; ++i) {
      auto* sheet = New<TTabSheet>(pages);
      sheet->SetPageControl(pages);
      sheet->SetCaption(caption);
    }
    // With more than one page, page 1 is made active, so the focused tab is not the first one and
    // a raised tab cannot be confused with a tab that is only in first position.
    pages->SetActivePage(pages->Pages(count > 1 ? 1 : 0));
    // Messages are pumped before any skinner is attached, so the control is created and laid out
    // first.
    PumpSkinned();
    return pages;
  }
  static TDataSkinBorder* Tabs() { return Skin()->SkinTabs.get(); }
  // Frame 1 is the normal tab and frame 2 the focused one, as the tests compare them.
  static std::uint32_t TabColour(int frame) { return StripCentre(Tabs()->Bitmap.get(), frame, Tabs()->FrameCount); }
  static std::uint32_t PaneBand() { return FramePixel(Skin()->SkinTabPane->Bitmap.get(), 1, 1, false, 1, 20); }
};

// Runs once for each tab position, checking the orientation the skinner reports, the raised
// focused tab and the pane band on the edge opposite the tabs.
TEST_F(SkinTabsTest, FocusedTabRaisedAndPaneFramedOnEverySide) {
  struct Case {
    TTabPosition position;
    int orientation;
  };
  for (const Case c : {Case{tpTop, kTabsTop}, Case{tpBottom, kTabsBottom}, Case{tpLeft, kTabsLeft},
                       Case{tpRight, kTabsRight}}) {
    SCOPED_TRACE(static_cast<int>(c.position));
    TPageControl* pages = MakePages(3, c.position);
    auto* skinner = Attach<TSkinTab>(pages);
    EXPECT_EQ(skinner->Orientation(), c.orientation);
    Repaint(pages->Handle());
    const Image image = WindowPixels(pages->Handle());
    const int focused = static_cast<int>(SendMessageA(pages->Handle(), TCM_GETCURFOCUS, 0, 0));
    ASSERT_GE(focused, 0);
    for (int i = 0; i < 3; ++i) {
      const TPoint p = Centre(ItemRect(pages->Handle(), i));
      EXPECT_EQ(image.At(p.x, p.y), TabColour(i == focused ? 2 : 1)) << "tab " << i;
    }
    RECT page{};
    GetClientRect(pages->Handle(), &page);
    // With FALSE, TCM_ADJUSTRECT shrinks the client rectangle to the page's display area.
    SendMessageA(pages->Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
    // Growing by 4 moves out to the frame, so the band points sit 1 or 2 pixels inside the frame's
    // far edge.
    InflateRect(&page, 4, 4);
    // The band of the pane picture along the page's far edge from the tabs.
    const TPoint band = c.orientation == kTabsTop      ? Point((page.left + page.right) / 2, page.bottom - 2)
                        : c.orientation == kTabsBottom ? Point((page.left + page.right) / 2, page.top + 1)
                        : c.orientation == kTabsLeft   ? Point(page.right - 2, (page.top + page.bottom) / 2)
                                                       : Point(page.left + 1, (page.top + page.bottom) / 2);
    EXPECT_EQ(image.At(band.x, band.y), PaneBand());
    Free(pages);
  }
}

TEST_F(SkinTabsTest, SkinOfStyle0TakesThePaneFromTheTabsBorderPicture) {
  TDataSkinBorder* tabs = Tabs();
  struct StyleScope {
    TDataSkinBorder* tabs;
    int saved;
    // Restores the style and empties Bitmap2 even when an assertion ends the test early, so later
    // tests see the skin unchanged.
    ~StyleScope() {
      tabs->Style = saved;
      tabs->Bitmap2->Assign(Make<TBitmap>().get());
    }
  } scope{tabs, tabs->Style};
  TPageControl* pages = MakePages(2, tpTop);
  auto* skinner = Attach<TSkinTab>(pages);
  RECT page{};
  GetClientRect(pages->Handle(), &page);
  SendMessageA(pages->Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
  InflateRect(&page, 4, 4);
  const TPoint band = Point((page.left + page.right) / 2, page.bottom - 2);

  // Style 0 with no border picture must not draw the pane band; once Bitmap2 holds the pane
  // picture, it must.
  tabs->Style = 0;
  skinner->SkinChanged();
  PumpSkinned();
  EXPECT_NE(WindowPixels(pages->Handle()).At(band.x, band.y), PaneBand()) << "style 0 without a border picture";

  tabs->Bitmap2->Assign(Skin()->SkinTabPane->Bitmap.get());
  skinner->SkinChanged();
  PumpSkinned();
  EXPECT_EQ(WindowPixels(pages->Handle()).At(band.x, band.y), PaneBand());
}

TEST_F(SkinTabsTest, CloseBoxesAskTheFormBeforeAPageGoes) {
  TPageControl* pages = MakePages(3, tpTop, tsTabs, kTabCloseBoxTag);
  auto* skinner = Attach<TSkinTab>(pages);
  Repaint(pages->Handle());
  ASSERT_TRUE(skinner->CloseBoxMode());
  ASSERT_EQ(skinner->CloseBoxes().size(), 3u);
  const Image image = WindowPixels(pages->Handle());
  for (int i = 0; i < 3; ++i) {
    const TRect box = skinner->CloseBoxes()[static_cast<std::size_t>(i)];
    const TRect tab = ItemRect(pages->Handle(), i);
    // Each box is 6 pixels wide, with its right edge 2 pixels inside the tab's right edge; its
    // top-left pixel is black.
    EXPECT_EQ(box.right - box.left, 6);
    EXPECT_EQ(box.right, tab.right - 2);
    EXPECT_EQ(image.At(box.left, box.top), 0u) << "the box is drawn with the pen";
  }

  TCloseQuestion question;
  question.Install(form_.get());
  // Sends the press and release straight to the tab window, then pumps so that any page removal
  // takes effect.
  auto clickBox = [&](int index) {
    const TPoint p = Centre(skinner->CloseBoxes()[static_cast<std::size_t>(index)]);
    SendMessageA(pages->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageA(pages->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    PumpSkinned();
  };
  // Answer 1 refuses: the form is asked with the tab window and index 2, and all three pages stay.
  question.answer = 1;
  TTabSheet* third = pages->Pages(2);
  clickBox(2);
  EXPECT_EQ(question.asked, 1);
  EXPECT_EQ(question.tabWindow, reinterpret_cast<WPARAM>(pages->Handle()));
  EXPECT_EQ(question.tabIndex, 2);
  EXPECT_EQ(pages->PageCount(), 3) << "a refused close keeps the page";

  // Answer 0 closes tab 0, so the former third page moves to index 1 and the next paint leaves two
  // boxes.
  question.answer = 0;
  Repaint(pages->Handle());
  clickBox(0);
  EXPECT_EQ(question.asked, 2);
  ASSERT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(pages->Pages(1), third);
  Repaint(pages->Handle());
  EXPECT_EQ(skinner->CloseBoxes().size(), 2u);
}

TEST_F(SkinTabsTest, AFormThatFreesThePageControlWhileAskedLeavesNothingToClose) {
  TPageControl* pages = MakePages(3, tpTop, tsTabs, kTabCloseBoxTag);
  auto* skinner = Attach<TSkinTab>(pages);
  Repaint(pages->Handle());
  ASSERT_EQ(skinner->CloseBoxes().size(), 3u);
  TCloseQuestion question;
  question.Install(form_.get());
  // The form frees the page control while it is being asked, then answers 0 ("close it").
  question.answer = 0;  // "close it", after the page control went
  question.freedOnAsking = pages;
  const TPoint box = Centre(skinner->CloseBoxes()[1]);
  const POINT at = ScreenPointOf(pages->Handle(), box.x, box.y);
  // Called before the click and again after it, so the final check concerns only what happens
  // during the click.
  FreedMemoryWritten();
  // A real mouse click, so the press goes through the message queue rather than a direct send.
  MouseClickAt(at.x, at.y);
  EXPECT_EQ(question.asked, 1);
  EXPECT_EQ(question.freedOnAsking, nullptr);
  // The page control was the form's only control, so a count of 0 shows it was really freed.
  EXPECT_EQ(form_->ControlCount(), 0);
  EXPECT_FALSE(FreedMemoryWritten());
}

TEST_F(SkinTabsTest, CloseBoxesOnlyForTaggedPageControlsWithTabsAtTheTop) {
  struct Case {
    TTabPosition position;
    int tag;
  };
  // A tagged control with its tabs at the bottom, and an untagged one at the top: neither has
  // close boxes, and clicking a tab keeps both pages.
  for (const Case c : {Case{tpBottom, kTabCloseBoxTag}, Case{tpTop, 0}}) {
    TPageControl* pages = MakePages(2, c.position, tsTabs, c.tag);
    auto* skinner = Attach<TSkinTab>(pages);
    Repaint(pages->Handle());
    EXPECT_FALSE(skinner->CloseBoxMode());
    for (const TRect& box : skinner->CloseBoxes()) EXPECT_TRUE(IsRectEmpty(&box));
    const TPoint p = Centre(ItemRect(pages->Handle(), 0));
    SendMessageA(pages->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageA(pages->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    PumpSkinned();
    EXPECT_EQ(pages->PageCount(), 2);
    Free(pages);
  }
}

TEST_F(SkinTabsTest, StripLeavesTheTabScrollerToItsOwnSkinner) {
  // Fourteen pages with long captions overflow the strip, so the tab control shows its up-down
  // scroller.
  TPageControl* pages = MakePages(14, tpTop, tsTabs, 0, "Page with a long name");
  HWND scroller = FindWindowExA(pages->Handle(), nullptr, UPDOWN_CLASSA, nullptr);
  ASSERT_NE(scroller, nullptr);
  ASSERT_TRUE(IsWindowVisible(scroller));
  auto* skinner = Attach<TSkinTab>(pages);
  ASSERT_NE(skinner->ScrollerSkinner(), nullptr);
  EXPECT_EQ(skinner->ScrollerSkinner()->Window(), scroller);
  Repaint(pages->Handle());
  // A second paint must not register the scroller again; the count below must stay at one.
  Repaint(pages->Handle());
  EXPECT_EQ(std::count_if(skinner_->ControlSkinners().begin(), skinner_->ControlSkinners().end(),
                          [&](ISkinControl* s) { return s->SkinnedWindow() == scroller; }),
            1)
      << "the scroller is skinned once";

  RECT own{}, area{};
  GetWindowRect(pages->Handle(), &own);
  GetWindowRect(scroller, &area);
  // Converts the scroller's screen rectangle into the page control's window coordinates, which is
  // where PaintSkin draws.
  OffsetRect(&area, -own.left, -own.top);
  TOwn<TBitmap> target = Make<TBitmap>();
  target->SetPixelFormat(pf24bit);
  target->SetSize(own.right - own.left, own.bottom - own.top);
  // The lime fill shows where PaintSkin draws nothing: the scroller's area must stay lime.
  target->Canvas()->Brush()->SetColor(clLime);
  target->Canvas()->FillRect(Rect(0, 0, target->Width(), target->Height()));
  skinner->PaintSkin(target->Canvas()->Handle(), Rect(0, 0, target->Width(), target->Height()));
  EXPECT_EQ(PixelOf(target.get(), (area.left + area.right) / 2, (area.top + area.bottom) / 2), 0x00FF00u);
  const TPoint tab = Centre(ItemRect(pages->Handle(), 1));
  // Three pixels left of the scroller, level with a tab, the strip has been drawn.
  EXPECT_NE(PixelOf(target.get(), area.left - 3, tab.y), 0x00FF00u) << "the strip is drawn beside it";
}

TEST_F(SkinTabsTest, PlainTabControlPaintsItsGraphicChildrenOverTheFrame) {
  InitCommonControl(ICC_TAB_CLASSES);
  auto* tabs = New<TCustomTabControl>(form_.get());
  tabs->SetParent(form_.get());
  tabs->SetBounds(10, 10, 300, 200);
  tabs->Tabs()->Add("          ");
  tabs->Tabs()->Add("          ");
  auto* label = New<TLabel>(form_.get());
  label->SetParent(tabs);
  label->SetAutoSize(false);
  label->SetTransparent(false);
  label->SetColor(clRed);
  // A red, opaque label lying over the tab control's page frame.
  label->SetBounds(2, 100, 40, 16);
  PumpSkinned();
  auto* skinner = New<TSkinTab>(tabs);
  // The option makes the skinner paint the label over the frame it draws.
  skinner->SetSubclassOption(kTabPaintGraphicChildren);
  skinner->AttachToControl(skinner_, Skin(), false, skinner_->ControlCanvas());
  Repaint(tabs->Handle());
  const Image image = WindowPixels(tabs->Handle());
  EXPECT_EQ(image.At(20, 108), 0xFF0000u) << "the label lies over the page frame";
  const TPoint tab = Centre(ItemRect(tabs->Handle(), 1));
  EXPECT_EQ(image.At(tab.x, tab.y), TabColour(1));
}

TEST_F(SkinTabsTest, ButtonStyleTabsDrawnFromTheButtonPicture) {
  TPageControl* pages = MakePages(3, tpTop, tsButtons);
  Attach<TSkinTabBtn>(pages);
  Repaint(pages->Handle());
  const Image image = WindowPixels(pages->Handle());
  TDataSkinButton* buttons = Skin()->SkinButtons.get();
  const int focused = static_cast<int>(SendMessageA(pages->Handle(), TCM_GETCURFOCUS, 0, 0));
  for (int i = 0; i < 3; ++i) {
    TRect r = ItemRect(pages->Handle(), i);
    // Each item rectangle is moved one pixel down before its centre is sampled.
    OffsetRect(&r, 0, 1);
    const TPoint p = Centre(r);
    // The button picture is read as a strip of 5 frames: frame 2 for the focused tab, frame 1 for
    // the others.
    EXPECT_EQ(image.At(p.x, p.y), StripCentre(buttons->Bitmap.get(), i == focused ? 2 : 1, 5)) << "tab " << i;
  }
}

TEST_F(SkinTabsTest, RawTabControlPaintedWithItsTexts) {
  InitCommonControl(ICC_TAB_CLASSES);
  const HWND tabs = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 10, 10, 300,
                                    150, form_->Handle(), nullptr, nullptr, nullptr);
  for (int i = 0; i < 3; ++i) {
    // The buffer is writable because TCITEMW takes a non-const text pointer.
    wchar_t text[] = L"  WWWWWW  ";
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    SendMessageW(tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  SendMessageW(tabs, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
  SendMessageW(tabs, TCM_SETCURSEL, 2, 0);
  auto* skinner = AttachRaw<TSkinTab>(tabs);
  EXPECT_TRUE(skinner->IsEnabled());
  Repaint(tabs);
  const Image image = WindowPixels(tabs);
  const int focused = static_cast<int>(SendMessageW(tabs, TCM_GETCURFOCUS, 0, 0));
  // Texts in the colour of their tab's frame: NormalColour2 black,
  // MouseOverColour2 navy for the focused tab.
  const auto count = [&](const TRect& r, std::uint32_t colour) {
    // Counts the pixels in R that exactly match Colour.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += image.At(x, y) == colour;
    return n;
  };
  for (int i = 0; i < 3; ++i) {
    const TRect r = ItemRect(tabs, i);
    ASSERT_FALSE(IsRectEmpty(&r)) << "tab " << i;
    // A point near the tab's top-left corner, away from its centred text, shows the tab's frame
    // colour.
    EXPECT_EQ(image.At(r.left + 5, r.top + 6), TabColour(i == focused ? 2 : 1)) << "tab " << i;
    EXPECT_GT(count(r, i == focused ? Rgb(Tabs()->MouseOverColour2) : Rgb(Tabs()->NormalColour2)), 10) << "tab " << i;
  }
  Free(skinner);
  DestroyWindow(tabs);
}

TEST_F(SkinTabsTest, TabSetShowsOnlyTheTabsThatFitFromItsFirstVisibleTab) {
  auto* set = New<TTabSet>(form_.get());
  set->SetParent(form_.get());
  // 240 pixels wide: the second tab's caption is far wider than this, so it cannot be shown.
  set->SetBounds(10, 10, 240, 24);
  set->Tabs()->Add("  A  ");
  set->Tabs()->Add("A tab far too wide to fit in this tab set at all");
  set->Tabs()->Add("  B  ");
  set->Tabs()->Add("  C  ");
  set->FirstIndex = 1;
  set->TabIndex = 3;
  PumpSkinned();
  auto* skinner = Attach<TSkinTab31>(set);
  Repaint(set->Handle());
  ASSERT_EQ(skinner->DrawnTabs().size(), 2u);
  EXPECT_EQ(skinner->DrawnTabs()[0].first, 2);
  EXPECT_EQ(skinner->DrawnTabs()[1].first, 3);
  // The first tab drawn starts at StartMargin, and each later tab starts where the one before it
  // ends.
  EXPECT_EQ(skinner->DrawnTabs()[0].second.left, set->StartMargin);
  EXPECT_EQ(skinner->DrawnTabs()[1].second.left, skinner->DrawnTabs()[0].second.right);

  const Image image = WindowPixels(set->Handle());
  // Tab 3 is TabIndex, so it is drawn from frame 2 and tab 2 from frame 1.
  for (const auto& [index, tab] : skinner->DrawnTabs())
    EXPECT_EQ(image.At(tab.left + 5, tab.bottom / 2), TabColour(index == set->TabIndex ? 2 : 1)) << "tab " << index;
}

TEST_F(SkinTabsTest, OtherLibrariesPageControlGetsTabPicturesUntilDetached) {
  auto* pages = New<TPicturePages>(form_.get());
  pages->SetParent(form_.get());
  pages->SetBounds(10, 10, 200, 100);
  PumpSkinned();
  auto* skinner = New<TSkinAdvPage>(pages);
  skinner->SetKind(kAdvPageBuildTabs);
  // The kind is set before attaching; attaching fills both tab pictures and sets the control's
  // colour to the skin's button face.
  skinner->AttachToControl(skinner_, Skin(), true, skinner_->ControlCanvas());
  for (const auto& [picture, frame] : {std::pair{pages->TabBackGround(), 1}, std::pair{pages->TabBackGroundActive(), 2}}) {
    // Each picture is 100 by 21 pixels, with the centre of the normal tab frame or the active tab
    // frame at (50, 10).
    ASSERT_EQ(picture->Width(), 100);
    ASSERT_EQ(picture->Height(), 21);
    EXPECT_EQ(PixelOf(picture, 50, 10), TabColour(frame));
  }
  EXPECT_EQ(pages->Color(), Skin()->ColorButtonFace);
  // Detaching empties both pictures, so the control no longer shows the skin's tabs.
  skinner->Detach();
  EXPECT_TRUE(pages->TabBackGround()->Empty());
  EXPECT_TRUE(pages->TabBackGroundActive()->Empty());
}
