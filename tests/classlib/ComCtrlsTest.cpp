// The common controls through their real windows: tool bars with their
// button messages, page controls with their tabs, rich edits with their
// files and colours, date-time pickers with their notifications.
#include <gtest/gtest.h>

#include "ComCtrls.h"

#include <commdlg.h>

#include "ExtCtrls.h"
#include "Forms.h"
#include "GraphicsFixtures.h"
#include "TestEnvironment.h"

namespace {

// Event sink shared by the tests. Each handler appends its name to log, and Change, Changing and
// Click also append their sender, so a test compares both vectors against the exact order of
// events. SelectionChange records no sender, so senders lines up only with change, changing and
// click entries.
struct ComCtrlsEvents : TObject {
  std::vector<std::string> log;
  std::vector<TObject*> senders;
  // Changing copies this into the control's allow flag, so setting it false makes the control
  // refuse the next change.
  bool allowChange = true;
  void Change(TObject* sender) {
    log.push_back("change");
    senders.push_back(sender);
  }
  void Changing(TObject* sender, bool& allow) {
    log.push_back("changing");
    senders.push_back(sender);
    allow = allowChange;
  }
  void Click(TObject* sender) {
    log.push_back("click");
    senders.push_back(sender);
  }
  void SelectionChange(TObject*) { log.push_back("selection"); }
};

// Each test gets a shown 460 x 340 form at (100, 100) in Tahoma. Controls made by Add are owned by
// the form and are freed with it, so tests do not free them one by one.
class ComCtrls : public testing::Test {
 protected:
  TOwn<TForm> form{NewForm<TForm>(nullptr)};
  ComCtrlsEvents events;
  void SetUp() override {
    form->SetBounds(100, 100, 460, 340);
    form->Font()->SetName("Tahoma");
    // The form is shown before any child exists, so later checks of IsWindowVisible on children
    // depend only on the children themselves.
    form->Show();
  }
  // Creates a T owned by the form and parents it to parent, or to the form when parent is null. It
  // converts the RECT's right and bottom into the width and height SetBounds takes: {8, 8, 400,
  // 250} gives left 8, top 8, width 392 and height 242.
  template <class T> T* Add(RECT r, TWinControl* parent = nullptr) {
    T* c = New<T>(form.get());
    c->SetParent(parent ? parent : form.get());
    c->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    return c;
  }
};

// Clicks the window at a point of its client area, as the mouse does.
void ClickAt(HWND wnd, POINT p) {
  // Both messages go through SendMessageA, so the control handles press and release before ClickAt
  // returns and the test can check results on the next line. The point is in client coordinates,
  // packed into lParam. The release carries no button flag because no button is held after it.
  SendMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  SendMessageA(wnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

// Integer midpoint of the rectangle: {0, 0, 60, 38} gives (30, 19). Clicks aimed here land inside
// a button or tab rather than on its border.
POINT Center(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// ---- tool bar helpers ----

AnsiString ButtonText(HWND bar, int command) {
  // The buffer starts zeroed, so if the window fills nothing the result is an empty string. 128
  // bytes hold every caption used here.
  char text[128] = {};
  SendMessageA(bar, TB_GETBUTTONTEXTA, command, reinterpret_cast<LPARAM>(text));
  return text;
}

TBBUTTON ButtonAt(HWND bar, int index) {
  // b starts zeroed, so any field the window does not fill reads as zero.
  TBBUTTON b{};
  SendMessageA(bar, TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&b));
  return b;
}

RECT ButtonRect(HWND bar, int index) {
  // The rectangle is in the tool bar's client coordinates, the same space ClickAt uses and the
  // space the buttons' Left and Width are compared against.
  RECT r{};
  SendMessageA(bar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
  return r;
}

// Three 16 x 16 images: red, green, blue.
TOwn<TImageList> ColourImages() {
  // One 48 x 16 strip is added to a list of 16 x 16 images, so the list cuts it into three images:
  // index 0 red, 1 lime, 2 blue. The caller owns the list and must detach it from any control
  // before freeing it.
  TOwn<TImageList> list = Make<TImageList>(nullptr);
  list->SetSize(16, 16);
  // The strip starts all red. The two FillRects below repaint columns 16 to 31 and 32 to 47.
  TOwn<TBitmap> strip = SolidBitmap(48, 16, clRed);
  strip->Canvas()->Brush()->SetColor(clLime);
  strip->Canvas()->FillRect(Rect(16, 0, 32, 16));
  strip->Canvas()->Brush()->SetColor(clBlue);
  strip->Canvas()->FillRect(Rect(32, 0, 48, 16));
  list->Add(strip.get(), nullptr);
  return list;
}

// A tool bar that records the messages its window procedure gets from
// the library, with the string index of every button record.
class TRecordingToolBar : public TToolBar {
  DECLARE_CLASS(TRecordingToolBar, TToolBar)
 public:
  // One logged message: its id, its wParam, and the string index it carries.
  struct Entry {
    UINT msg;
    WPARAM w;
    INT_PTR string;  // of a button record; the answer of TB_ADDSTRINGA
  };
  std::vector<Entry> seen;
  // The inherited procedure runs first, so for TB_ADDSTRINGA m.Result already holds the window's
  // answer, the index of the new string. For the two button messages the index is read through
  // lParam as a TBBUTTON's iString. Any other message passes through unrecorded.
  void WndProc(TMessage& m) override {
    TToolBar::WndProc(m);
    if (m.Msg == TB_ADDSTRINGA) seen.push_back({m.Msg, m.WParam, m.Result});
    if (m.Msg == TB_INSERTBUTTONA || m.Msg == TB_SETBUTTONINFOA)
      seen.push_back({m.Msg, m.WParam, reinterpret_cast<TBBUTTON*>(m.LParam)->iString});
  }
};
IMPLEMENT_CLASS(TRecordingToolBar)

}  // namespace

// ---- tool bars ----

TEST_F(ComCtrls, AToolBarShowsItsButtonsWithCaptionsAndImagesAndReportsClicks) {
  // The list belongs to the test, not the form, so the end of the test takes it off the bar before
  // freeing it.
  TOwn<TImageList> images = ColourImages();
  auto* bar = Add<TToolBar>({0, 0, 460, 40});
  bar->SetShowCaptions(true);
  bar->SetButtonWidth(60);
  bar->SetButtonHeight(38);
  bar->SetImages(images.get());
  const char* captions[] = {"Send", "Receive", "Stop"};
  std::vector<TToolButton*> buttons;
  for (int i = 0; i < 3; ++i) {
    auto* b = New<TToolButton>(form.get());
    // Each new button is placed at the far right before it gets its parent, so it lands at the end
    // and buttons[i] ends up at index i, as the loop below checks.
    b->SetLeft(1000);  // placed after the others
    b->SetParent(bar);
    b->SetCaption(captions[i]);
    // Image indexes run 2, 1, 0, opposite to the button indexes, so the iBitmap check can tell an
    // image index from a button index.
    b->SetImageIndex(2 - i);
    b->OnClick = MakeEvent<&ComCtrlsEvents::Click>(&events);
    buttons.push_back(b);
  }
  // Handle() creates the window if it does not exist yet. The count is asserted on both the object
  // and the window to show that they agree.
  HWND h = bar->Handle();
  ASSERT_EQ(bar->ButtonCount(), 3);
  ASSERT_EQ(SendMessageA(h, TB_BUTTONCOUNT, 0, 0), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(bar->Buttons(i), buttons[i]);
    EXPECT_EQ(buttons[i]->Index(), i);
    EXPECT_EQ(ButtonText(h, i), captions[i]);
    EXPECT_EQ(ButtonAt(h, i).iBitmap, 2 - i);
    // The button object covers its place in the window.
    const RECT r = ButtonRect(h, i);
    EXPECT_EQ(buttons[i]->Left(), r.left);
    EXPECT_EQ(buttons[i]->Width(), r.right - r.left);
  }
  // The window uses the very image list handle of the TImageList, not a copy of it.
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageA(h, TB_GETIMAGELIST, 0, 0)), images->Handle());

  // Clicking the middle button must give exactly one click event, with that button as its sender.
  ClickAt(h, Center(ButtonRect(h, 1)));
  EXPECT_EQ(events.log, std::vector<std::string>{"click"});
  EXPECT_EQ(events.senders, std::vector<TObject*>{buttons[1]});

  // A check button follows the window's toggling.
  buttons[2]->SetStyle(tbsCheck);
  // The first click puts the check button down and the second releases it. Down() is read after
  // each click, so it must mirror the window's state.
  ClickAt(h, Center(ButtonRect(h, 2)));
  EXPECT_TRUE(buttons[2]->Down());
  ClickAt(h, Center(ButtonRect(h, 2)));
  EXPECT_FALSE(buttons[2]->Down());

  // A disabled button takes no clicks.
  events.log.clear();
  // Disabling the object must reach the window at once; the following click then produces no
  // event.
  buttons[0]->SetEnabled(false);
  EXPECT_FALSE(SendMessageA(h, TB_ISBUTTONENABLED, 0, 0));
  ClickAt(h, Center(ButtonRect(h, 0)));
  EXPECT_TRUE(events.log.empty());
  // The bar drops the list before the list is destroyed, so the bar never holds a freed image
  // list.
  bar->SetImages(nullptr);
  images.reset();
}

TEST_F(ComCtrls, AButtonHiddenAtFirstShowsLaterWithItsCaption) {
  auto* bar = Add<TToolBar>({0, 0, 460, 40});
  bar->SetShowCaptions(true);
  auto* first = New<TToolButton>(form.get());
  first->SetParent(bar);
  first->SetCaption("Send");
  auto* history = New<TToolButton>(form.get());
  history->SetLeft(1000);
  // The button is hidden before it gets its parent, so its record reaches the window already
  // hidden, as the check on index 1 confirms.
  history->SetVisible(false);
  history->SetParent(bar);
  history->SetCaption("History");
  HWND h = bar->Handle();
  EXPECT_TRUE(SendMessageA(h, TB_ISBUTTONHIDDEN, 1, 0));

  // Showing it later must bring back its caption and give it a real width, placed after the first
  // button.
  history->SetVisible(true);
  EXPECT_FALSE(SendMessageA(h, TB_ISBUTTONHIDDEN, 1, 0));
  EXPECT_EQ(ButtonText(h, 1), "History");
  const RECT r = ButtonRect(h, 1);
  EXPECT_GT(r.right - r.left, 0);
  EXPECT_EQ(history->Left(), r.left);
  EXPECT_GE(history->Left(), first->Left() + first->Width());
}

TEST_F(ComCtrls, AToolBarSendsButtonCaptionsAndRecordsAsEightBitMessages) {
  auto* bar = Add<TRecordingToolBar>({0, 0, 460, 40});
  bar->SetShowCaptions(true);
  // The window exists before the button is added, so the button's messages pass through the
  // recorder.
  bar->HandleNeeded();
  auto* button = New<TToolButton>(form.get());
  // Giving a button its parent must send exactly two recorded messages, checked below in order.
  button->SetParent(bar);
  // A new button: its caption, then its record naming that caption.
  ASSERT_EQ(bar->seen.size(), 2u);
  EXPECT_EQ(bar->seen[0].msg, static_cast<UINT>(TB_ADDSTRINGA));
  EXPECT_EQ(bar->seen[1].msg, static_cast<UINT>(TB_INSERTBUTTONA));
  // wParam 0 is the insert position, the first and only place. The record's string index equals
  // the index the window returned for the caption, so the button names its own caption.
  EXPECT_EQ(bar->seen[1].w, 0u);
  EXPECT_EQ(bar->seen[1].string, bar->seen[0].string);

  // An existing button: the caption, then the record as message 0x442.
  bar->seen.clear();
  // Recaptioning an existing button again sends the string first. The record then follows under a
  // different message, whose number the test pins as 0x442.
  button->SetCaption("Stop");
  ASSERT_EQ(bar->seen.size(), 2u);
  EXPECT_EQ(bar->seen[0].msg, static_cast<UINT>(TB_ADDSTRINGA));
  EXPECT_EQ(bar->seen[1].msg, 0x442u);
  EXPECT_EQ(bar->seen[1].w, 0u);
  EXPECT_EQ(bar->seen[1].string, bar->seen[0].string);
  EXPECT_EQ(ButtonText(bar->Handle(), 0), "Stop");

  // Without captions no string is added and the record names none.
  bar->SetShowCaptions(false);
  bar->seen.clear();
  button->SetImageIndex(1);
  ASSERT_EQ(bar->seen.size(), 1u);
  EXPECT_EQ(bar->seen[0].string, -1);
}

TEST_F(ComCtrls, AMenuOnAToolBarBecomesOneButtonPerItem) {
  TOwn<TMainMenu> menu = Make<TMainMenu>(nullptr);
  const char* captions[] = {"File", "Edit", "Help"};
  for (const char* caption : captions) {
    auto* item = New<TMenuItem>(menu.get());
    item->SetCaption(caption);
    item->OnClick = MakeEvent<&ComCtrlsEvents::Click>(&events);
    // Each item shares the Click handler, so a click through the bar is logged with the item as
    // its sender.
    menu->Items()->Add(item);
  }
  auto* bar = Add<TToolBar>({0, 0, 460, 40});
  bar->SetShowCaptions(true);
  // SetMenu builds one grouped button per top-level item, linked through MenuItem() and carrying
  // the item's caption, in the window as well as on the object.
  bar->SetMenu(menu.get());
  ASSERT_EQ(bar->ButtonCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(bar->Buttons(i)->MenuItem(), menu->Items()->Items(i));
    EXPECT_EQ(bar->Buttons(i)->Caption(), captions[i]);
    EXPECT_TRUE(bar->Buttons(i)->Grouped());
    EXPECT_EQ(ButtonText(bar->Handle(), i), captions[i]);
  }
  // An item without sub-items is clicked through its button.
  ClickAt(bar->Handle(), Center(ButtonRect(bar->Handle(), 2)));
  // Clicking the third button fires the item's OnClick with the item, not the button, as its
  // sender.
  EXPECT_EQ(events.senders, std::vector<TObject*>{menu->Items()->Items(2)});
  // Destroying the menu must clear the bar's link to it and unlink the buttons from its items;
  // button 0 is checked for that.
  menu.reset();
  EXPECT_EQ(bar->Menu(), nullptr);
  EXPECT_EQ(bar->Buttons(0)->MenuItem(), nullptr);
}

namespace {
// Closes the menu being tracked once it is up, from its own modal loop.
struct MenuCloser : TObject {
  // PopupComponent of each popup, in the order the popups happen.
  std::vector<TComponent*> popups;
  TPopupMenu* menu = nullptr;
  void Popped(TObject*) { popups.push_back(menu->PopupComponent()); }
  // EndMenu runs from the timer, which fires inside the menu's own modal loop, so each popup
  // returns to the test instead of waiting for the user.
  void Close(TObject*) { EndMenu(); }
};
}  // namespace

TEST_F(ComCtrls, ADropDownButtonShowsItsMenuUnderItself) {
  TOwn<TPopupMenu> menu = Make<TPopupMenu>(nullptr);
  auto* item = New<TMenuItem>(menu.get());
  item->SetCaption("Only");
  menu->Items()->Add(item);
  MenuCloser closer;
  closer.menu = menu.get();
  menu->OnPopup = MakeEvent<&MenuCloser::Popped>(&closer);
  TOwn<TTimer> timer = Make<TTimer>(nullptr);
  // Every 50 ms the timer closes whatever menu is up.
  timer->SetInterval(50);
  timer->SetOnTimer(MakeEvent<&MenuCloser::Close>(&closer));

  auto* bar = Add<TToolBar>({0, 0, 460, 40});
  auto* arrow = New<TToolButton>(form.get());
  arrow->SetParent(bar);
  arrow->SetStyle(tbsDropDown);
  arrow->SetDropdownMenu(menu.get());
  arrow->OnClick = MakeEvent<&ComCtrlsEvents::Click>(&events);
  auto* plain = New<TToolButton>(form.get());
  plain->SetLeft(1000);
  plain->SetParent(bar);
  // The plain button keeps the default style but still has a menu, so its click must pop the menu
  // instead of firing OnClick.
  plain->SetDropdownMenu(menu.get());
  plain->OnClick = MakeEvent<&ComCtrlsEvents::Click>(&events);
  HWND h = bar->Handle();
  // The drop-down style has reached the window's button record.
  EXPECT_TRUE(ButtonAt(h, 0).fsStyle & TBSTYLE_DROPDOWN);

  // The arrow of a drop-down button, as the window reports it.
  NMTOOLBARA dropDown{};
  // The notification is addressed from the bar with its control id and sent to the form, its
  // parent, which must route it to the bar. TBDDRET_DEFAULT is the answer that the drop-down was
  // handled.
  dropDown.hdr.hwndFrom = h;
  dropDown.hdr.idFrom = GetDlgCtrlID(h);
  dropDown.hdr.code = TBN_DROPDOWN;
  dropDown.iItem = 0;
  EXPECT_EQ(SendMessageA(form->Handle(), WM_NOTIFY, dropDown.hdr.idFrom, reinterpret_cast<LPARAM>(&dropDown)),
            TBDDRET_DEFAULT);
  // A plain button with a menu shows it instead of clicking.
  ClickAt(h, Center(ButtonRect(h, 1)));
  // Both popups report their button, first the arrow, then the plain one, and neither counted as a
  // click.
  EXPECT_EQ(closer.popups, (std::vector<TComponent*>{arrow, plain}));
  EXPECT_TRUE(events.log.empty());
  // The menu leaves the smart pointer and is freed directly. The arrow's link to it must be
  // cleared.
  Free(menu.release());
  EXPECT_EQ(arrow->DropdownMenu(), nullptr);
}

namespace {
struct ToolBarDrawLog : TObject {
  int bars = 0;
  std::vector<std::pair<TToolButton*, TCustomDrawState>> buttons;
  TToolButton* skipped = nullptr;
  // The bar's canvas must have a device context while drawing, and the rectangle must have width.
  // Default drawing is then left on.
  void Bar(TToolBar* bar, const TRect& r, bool& defaultDraw) {
    ++bars;
    EXPECT_NE(bar->Canvas()->Handle(), nullptr);
    EXPECT_GT(r.right, 0);
    defaultDraw = true;
  }
  // Logs every button drawn with its state. For the skipped button defaultDraw is set false,
  // asking the bar to leave that button undrawn; the test checks only that the event still
  // arrives.
  void Button(TToolBar*, TToolButton* button, TCustomDrawState state, bool& defaultDraw) {
    buttons.emplace_back(button, state);
    if (button == skipped) defaultDraw = false;
  }
};
}  // namespace

TEST_F(ComCtrls, AToolBarReportsItsCustomDrawing) {
  auto* bar = Add<TToolBar>({0, 0, 460, 40});
  auto* plain = New<TToolButton>(form.get());
  plain->SetParent(bar);
  auto* checked = New<TToolButton>(form.get());
  checked->SetLeft(1000);
  checked->SetParent(bar);
  checked->SetStyle(tbsCheck);
  // The check button is put down before any drawing, so its drawing state should contain
  // cdsChecked.
  checked->SetDown(true);
  ToolBarDrawLog log;
  log.skipped = plain;
  bar->OnCustomDraw = MakeEvent<&ToolBarDrawLog::Bar>(&log);
  bar->OnCustomDrawButton = MakeEvent<&ToolBarDrawLog::Button>(&log);
  // RDW_UPDATENOW paints before RedrawWindow returns, so every custom draw event has fired by the
  // next line.
  RedrawWindow(bar->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  EXPECT_GE(log.bars, 1);
  ASSERT_GE(log.buttons.size(), 2u);
  bool sawChecked = false;
  // The last state logged for the checked button decides, because a button may be drawn more than
  // once.
  for (auto& [button, state] : log.buttons)
    if (button == checked) sawChecked = state.Contains(cdsChecked);
  EXPECT_TRUE(sawChecked);
}

// ---- page controls ----

namespace {
struct Pages {
  TPageControl* control;
  std::vector<TTabSheet*> sheets;
};

// cchTextMax is the buffer size, and the buffer starts zeroed, so a tab the window does not fill
// reads as an empty string.
AnsiString TabText(HWND tabs, int index) {
  char text[128] = {};
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(tabs, TCM_GETITEMA, index, reinterpret_cast<LPARAM>(&item));
  return text;
}

RECT TabRect(HWND tabs, int index) {
  RECT r{};
  SendMessageA(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
  return r;
}
}  // namespace

class PageControls : public ComCtrls {
 protected:
  // Builds a page control at {8, 8, 400, 250} with one sheet per caption, in order. Each sheet is
  // owned by the form and joined through SetPageControl, so sheets[i] is page i. Any number of
  // captions is accepted.
  Pages Make3(std::initializer_list<const char*> captions) {
    Pages p{Add<TPageControl>({8, 8, 400, 250}), {}};
    for (const char* caption : captions) {
      auto* sheet = New<TTabSheet>(form.get());
      sheet->SetPageControl(p.control);
      sheet->SetCaption(caption);
      p.sheets.push_back(sheet);
    }
    return p;
  }
};

TEST_F(PageControls, ClickingATabSwitchesPagesAndAnnouncesTheChange) {
  Pages p = Make3({"Function", "Settings", "About"});
  HWND h = p.control->Handle();
  ASSERT_EQ(SendMessageA(h, TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(TabText(h, 1), "Settings");
  EXPECT_EQ(p.control->ActivePage(), p.sheets[0]);  // the first page shows at once
  EXPECT_TRUE(p.sheets[0]->Visible());
  // The handlers are attached after the pages are made, so the first page's activation logs
  // nothing.
  p.control->OnChange = MakeEvent<&ComCtrlsEvents::Change>(&events);
  p.control->OnChanging = MakeEvent<&ComCtrlsEvents::Changing>(&events);

  // A click on tab 2 first asks through OnChanging, then reports through OnChange.
  ClickAt(h, Center(TabRect(h, 2)));
  EXPECT_EQ(events.log, (std::vector<std::string>{"changing", "change"}));
  EXPECT_EQ(p.control->ActivePage(), p.sheets[2]);
  EXPECT_EQ(p.control->TabIndex(), 2);
  EXPECT_TRUE(IsWindowVisible(p.sheets[2]->Handle()));
  EXPECT_FALSE(p.sheets[0]->Visible());
  // The page fills the display area under the tabs.
  const RECT display = p.control->DisplayRect();
  EXPECT_EQ(p.sheets[2]->BoundsRect().top, display.top);
  EXPECT_EQ(p.sheets[2]->Width(), display.right - display.left);

  // A refused change keeps the page.
  events.log.clear();
  // The Changing handler now writes false into allow, so the click is asked about but not carried
  // out; both the page and the window's tab index stay at 2.
  events.allowChange = false;
  ClickAt(h, Center(TabRect(h, 1)));
  EXPECT_EQ(events.log, std::vector<std::string>{"changing"});
  EXPECT_EQ(p.control->ActivePage(), p.sheets[2]);
  EXPECT_EQ(p.control->TabIndex(), 2);
}

TEST_F(PageControls, ActivePageInCodeSelectsTheTabSilently) {
  Pages p = Make3({"A", "B", "C"});
  p.control->OnChange = MakeEvent<&ComCtrlsEvents::Change>(&events);
  // Setting the page in code moves the tab and swaps visibility, but fires no OnChange.
  p.control->SetActivePage(p.sheets[1]);
  EXPECT_EQ(p.control->TabIndex(), 1);
  EXPECT_TRUE(p.sheets[1]->Visible());
  EXPECT_FALSE(p.sheets[0]->Visible());
  EXPECT_TRUE(events.log.empty());
  // A page of another control is ignored.
  Pages other = Make3({"X"});
  // The sheet belongs to the other control, so the active page stays sheets[1].
  p.control->SetActivePage(other.sheets[0]);
  EXPECT_EQ(p.control->ActivePage(), p.sheets[1]);
}

TEST_F(PageControls, HiddenTabsMovedPagesAndRemovedPagesKeepTabsAndPagesInStep) {
  Pages p = Make3({"A", "B", "C"});
  HWND h = p.control->Handle();
  p.control->SetActivePage(p.sheets[2]);

  // Hiding a tab removes it from the window but keeps the page. Tab indexes are renumbered over
  // visible tabs only: C moves from 2 to 1, B gets -1, and C stays active.
  p.sheets[1]->SetTabVisible(false);
  EXPECT_EQ(SendMessageA(h, TCM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(p.sheets[1]->TabIndex(), -1);
  EXPECT_EQ(p.sheets[2]->TabIndex(), 1);
  EXPECT_EQ(p.control->TabIndex(), 1);
  EXPECT_EQ(p.control->ActivePage(), p.sheets[2]);

  p.sheets[1]->SetTabVisible(true);
  // With B's tab back, moving A to page index 2 gives B, C, A in both pages and tabs, and the
  // selected tab still follows C.
  p.sheets[0]->SetPageIndex(2);
  EXPECT_EQ(p.control->Pages(2), p.sheets[0]);
  EXPECT_EQ(TabText(h, 0), "B");
  EXPECT_EQ(TabText(h, 2), "A");
  EXPECT_EQ(p.control->TabIndex(), p.sheets[2]->TabIndex());
  // Three pages means index 3 is past the end, so SetPageIndex throws EListError.
  EXPECT_THROW(p.sheets[0]->SetPageIndex(3), EListError);

  // A caption change reaches its tab.
  p.sheets[0]->SetCaption("First");
  EXPECT_EQ(TabText(h, 2), "First");

  // Freeing the active page shows the next one; another page keeps it.
  Free(p.sheets[2]);
  EXPECT_EQ(p.control->PageCount(), 2);
  EXPECT_EQ(p.control->ActivePage(), p.sheets[0]);
  EXPECT_EQ(TabText(h, p.control->TabIndex()), "First");
  Free(p.sheets[1]);
  EXPECT_EQ(p.control->ActivePage(), p.sheets[0]);
  EXPECT_EQ(SendMessageA(h, TCM_GETITEMCOUNT, 0, 0), 1);
}

TEST_F(PageControls, TabsAndTheActivePageSurviveANewWindow) {
  Pages p = Make3({"A", "B", "C"});
  p.control->SetActivePage(p.sheets[1]);
  HWND old = p.control->Handle();
  // Changing the style gives the control a new window. The three tabs, their text, the selection
  // and the active page must all be rebuilt in it.
  p.control->SetStyle(tsButtons);
  HWND h = p.control->Handle();
  EXPECT_NE(h, old);
  EXPECT_TRUE(GetWindowLongA(h, GWL_STYLE) & TCS_BUTTONS);
  EXPECT_EQ(SendMessageA(h, TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(TabText(h, 2), "C");
  EXPECT_EQ(p.control->TabIndex(), 1);
  EXPECT_EQ(p.control->ActivePage(), p.sheets[1]);
  p.control->OnChange = MakeEvent<&ComCtrlsEvents::Change>(&events);
  // A click in the new window still maps tab 0 to sheets[0].
  ClickAt(h, Center(TabRect(h, 0)));
  EXPECT_EQ(p.control->ActivePage(), p.sheets[0]);  // the objects came along
}

TEST_F(PageControls, AnAcceleratorOfATabSwitchesToIt) {
  Pages p = Make3({"&Function", "&Settings", "&About"});
  p.control->OnChange = MakeEvent<&ComCtrlsEvents::Change>(&events);
  p.sheets[2]->SetEnabled(false);
  // 's' matches the accelerator of "&Settings". Perform returns 1 when a control takes the
  // character, and the switch fires OnChange.
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 's'), 1);
  EXPECT_EQ(p.control->ActivePage(), p.sheets[1]);
  EXPECT_EQ(events.log, std::vector<std::string>{"change"});
  // The tab of a disabled page cannot be chosen so.
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'a'), 0);
  EXPECT_EQ(p.control->ActivePage(), p.sheets[1]);
}

TEST_F(PageControls, ADockedControlGetsAPageOfItsOwnThatGoesWithIt) {
  Pages p = Make3({"Home"});
  // As a dock site the control takes docked controls as pages.
  p.control->SetDockSite(true);
  HWND h = p.control->Handle();
  TOwn<TForm> docked{NewForm<TForm>(nullptr)};
  docked->SetCaption("Docked form");
  docked->Show();
  // Docking adds page 1, parents the form to it aligned to the client area, makes it active, and
  // names its tab with the form's caption.
  ASSERT_TRUE(docked->ManualDock(p.control));
  ASSERT_EQ(p.control->PageCount(), 2);
  TTabSheet* page = p.control->Pages(1);
  EXPECT_EQ(p.control->PageOfDockClient(docked.get()), page);
  EXPECT_EQ(docked->Parent(), page);
  EXPECT_EQ(docked->Align(), alClient);
  EXPECT_EQ(p.control->ActivePage(), page);
  EXPECT_EQ(TabText(h, 1), "Docked form");

  // The page follows its control's text (its first line) and visibility.
  docked->SetCaption("First line\r\nsecond line");
  // Only the text before the first line break reaches the page caption and the tab.
  EXPECT_EQ(page->Caption(), "First line");
  EXPECT_EQ(TabText(h, 1), "First line");
  // Hiding the docked form hides its tab; showing it brings the tab back.
  docked->Hide();
  EXPECT_FALSE(page->TabVisible());
  docked->Show();
  EXPECT_TRUE(page->TabVisible());

  // A hidden control's page is not shown, and a control that floats or
  // goes takes its page along.
  p.control->SetActivePage(page);
  // The panel docks while hidden, so page 2 gets no visible tab and the active page does not move
  // to it.
  TOwn<TPanel> panel = Make<TPanel>(nullptr);
  panel->SetVisible(false);
  ASSERT_TRUE(panel->ManualDock(p.control));
  EXPECT_FALSE(p.control->Pages(2)->TabVisible());
  EXPECT_EQ(p.control->ActivePage(), page);
  // Docking to nullptr floats the form: its parent goes, its page goes (3 to 2), and the active
  // page falls back to sheets[0].
  ASSERT_TRUE(docked->ManualDock(nullptr));
  EXPECT_EQ(docked->Parent(), nullptr);
  EXPECT_EQ(p.control->PageCount(), 2);
  EXPECT_EQ(p.control->ActivePage(), p.sheets[0]);
  // Destroying the panel removes its page as well, leaving only Home and no dock clients.
  panel.reset();
  EXPECT_EQ(p.control->PageCount(), 1);
  EXPECT_EQ(p.control->DockClientCount(), 0);
}

// ---- form descriptions ----

namespace {
// Its fields start null and are published by name, as is btnSendClick. The test below expects
// making the form to fill every field and to send the first tool button's click to btnSendClick,
// counted in clicks.
class TfrmComCtrls : public TForm {
  DECLARE_CLASS(TfrmComCtrls, TForm)
 public:
  TPageControl* MainPageControl = nullptr;
  TTabSheet* FunctionSheet = nullptr;
  TTabSheet* SystemSetSheet = nullptr;
  TTabSheet* AboutSheet = nullptr;
  TButton* btnOnSettings = nullptr;
  TToolBar* tlbMain = nullptr;
  TToolButton* btnSend = nullptr;
  TToolButton* btnHistory = nullptr;
  TRichEdit* edtReceive = nullptr;
  TDateTimePicker* dtpStartDate = nullptr;
  int clicks = 0;
  void btnSendClick(TObject*) { ++clicks; }
};
BEGIN_PUBLISHED(TfrmComCtrls)
  PUBLISH_FIELD(TfrmComCtrls, MainPageControl)
  PUBLISH_FIELD(TfrmComCtrls, FunctionSheet)
  PUBLISH_FIELD(TfrmComCtrls, SystemSetSheet)
  PUBLISH_FIELD(TfrmComCtrls, AboutSheet)
  PUBLISH_FIELD(TfrmComCtrls, btnOnSettings)
  PUBLISH_FIELD(TfrmComCtrls, tlbMain)
  PUBLISH_FIELD(TfrmComCtrls, btnSend)
  PUBLISH_FIELD(TfrmComCtrls, btnHistory)
  PUBLISH_FIELD(TfrmComCtrls, edtReceive)
  PUBLISH_FIELD(TfrmComCtrls, dtpStartDate)
  PUBLISH_METHOD(TfrmComCtrls, btnSendClick)
END_PUBLISHED
}  // namespace

TEST(ComCtrlsForms, AFormDescriptionNestsSheetsAndButtonsInTheirControls) {
  // The class is registered before the form is made.
  RegisterClasses({TfrmComCtrls::StaticClass()});
  TOwn<TfrmComCtrls> f = Make<TfrmComCtrls>(nullptr);
  ASSERT_NE(f->MainPageControl, nullptr);
  EXPECT_EQ(f->MainPageControl->PageCount(), 3);
  EXPECT_EQ(f->SystemSetSheet->PageControl(), f->MainPageControl);
  EXPECT_EQ(f->SystemSetSheet->PageIndex(), 1);
  EXPECT_EQ(f->MainPageControl->ActivePage(), f->SystemSetSheet);
  EXPECT_EQ(f->btnOnSettings->Parent(), f->SystemSetSheet);
  EXPECT_EQ(f->tlbMain->ButtonCount(), 2);
  EXPECT_EQ(f->tlbMain->Buttons(1), f->btnHistory);
  EXPECT_TRUE(f->edtReceive->ReadOnly());
  EXPECT_FALSE(f->edtReceive->PlainText());
  EXPECT_TRUE(f->dtpStartDate->ShowCheckbox());
  EXPECT_FALSE(f->dtpStartDate->Checked());
  EXPECT_EQ(f->dtpStartDate->Date(), EncodeDate(2012, 3, 4));

  // Once shown, the windows must match the objects: tab 1 selected, the settings button visible on
  // its sheet, button 1 hidden, and the unchecked picker reporting no value.
  f->Show();
  HWND tabs = f->MainPageControl->Handle();
  EXPECT_EQ(TabText(tabs, 0), "Function");
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(IsWindowVisible(f->btnOnSettings->Handle()));
  HWND bar = f->tlbMain->Handle();
  EXPECT_EQ(ButtonText(bar, 0), "Send");
  EXPECT_TRUE(SendMessageA(bar, TB_ISBUTTONHIDDEN, 1, 0));
  ClickAt(bar, Center(ButtonRect(bar, 0)));
  EXPECT_EQ(f->clicks, 1);
  SYSTEMTIME st{};
  EXPECT_EQ(SendMessageA(f->dtpStartDate->Handle(), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)), GDT_NONE);
}

// ---- rich edits ----

namespace {
// Upper-cases what it writes.
class TUpperConversion : public TConversion {
  DECLARE_CLASS(TUpperConversion, TConversion)
 public:
  // The buffer is copied and each byte upper-cased, going through unsigned char so bytes above 127
  // never reach toupper as negative values. The copy, still size bytes long, is written by the
  // base conversion.
  int ConvertWriteStream(TStream& stream, const char* buffer, int size) override {
    std::string upper(buffer, size);
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return TConversion::ConvertWriteStream(stream, upper.data(), size);
  }
};
IMPLEMENT_CLASS(TUpperConversion)

class TFailingConversion : public TConversion {
  DECLARE_CLASS(TFailingConversion, TConversion)
 public:
  // Both directions throw, so the test can check how the rich edit reports a conversion that fails
  // while saving or loading.
  int ConvertWriteStream(TStream&, const char*, int) override { throw EWriteError("disk full"); }
  int ConvertReadStream(TStream&, char*, int) override { throw EReadError("bad sector"); }
};
IMPLEMENT_CLASS(TFailingConversion)

COLORREF ColourAt(TRichEdit* edit, int position) {
  // Selects the single character at position, then reads the selection colour. ColorToRGB turns
  // system colours into plain RGB so they compare with RGB(). The edit's selection is left
  // changed.
  SendMessageA(edit->Handle(), EM_SETSEL, position, position + 1);
  return static_cast<COLORREF>(ColorToRGB(edit->SelAttributes()->Color()));
}
}  // namespace

TEST_F(ComCtrls, ARichEditKeepsItsLinesInARichEditWindow) {
  auto* edit = Add<TRichEdit>({10, 10, 300, 200});
  char cls[64] = {};
  GetClassNameA(edit->Handle(), cls, sizeof cls);
  // The window's class name is "TRichEdit".
  EXPECT_STREQ(cls, "TRichEdit");
  edit->Lines()->Add("first line");
  edit->Lines()->Add("second");
  EXPECT_EQ(edit->Lines()->Count(), 2);
  EXPECT_EQ(edit->Lines()->Get(1), "second");
  EXPECT_EQ(edit->Lines()->Text(), "first line\r\nsecond\r\n");
  // A rich edit: one unit per line break inside the control.
  GETTEXTLENGTHEX length{GTL_NUMCHARS, CP_ACP};
  // The control counts each line break as one unit, while Text() writes it as \r\n: "first line"
  // 10 + 1 + "second" 6 + 1 = 18.
  EXPECT_EQ(SendMessageA(edit->Handle(), EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0), 18);

  edit->OnSelectionChange = MakeEvent<&ComCtrlsEvents::SelectionChange>(&events);
  // From position 6, four characters of "first line" give "line". Moving the selection must fire
  // OnSelectionChange at least once.
  edit->SetSelStart(6);
  edit->SetSelLength(4);
  EXPECT_EQ(edit->SelText(), "line");
  EXPECT_FALSE(events.log.empty());
  edit->Clear();
  EXPECT_EQ(edit->Lines()->Count(), 0);
}

// Where the system code page is UTF-8 (run by the test entry with such a
// locale): the control counts its characters, each up to four bytes of
// its 8-bit text.
TEST_F(ComCtrls, OnAUtf8CodePageARichEditsTextReadsBackWhole) {
  // Without code page 65001 the bytes below are not UTF-8 text, so the test is skipped rather than
  // failed.
  if (GetACP() != CP_UTF8) GTEST_SKIP() << "needs the system code page 65001, not " << GetACP();
  auto* edit = Add<TRichEdit>({10, 10, 300, 200});
  const struct {
    const char* name;
    AnsiString text;
  } cases[] = {
      {"two bytes", "caf\xC3\xA9"},                 // é
      {"three bytes", "\xE4\xB8\xAD\xE6\x96\x87"},  // 中文
      {"four bytes", "\xF0\x9F\x98\x80"},           // an emoji outside the 16-bit range
      {"all on two lines", "\xC3\xA9\xE4\xB8\xAD\r\n\xF0\x9F\x98\x80 x"},
  };
  // Each text must come back byte for byte; the case name labels any failure.
  for (const auto& c : cases) {
    edit->SetText(c.text);
    EXPECT_EQ(edit->GetText(), c.text) << c.name;
  }
}

TEST_F(ComCtrls, ColouredTextGoesToARichTextFileAndComesBack) {
  TempDir dir;
  auto* edit = Add<TRichEdit>({10, 10, 300, 200});
  edit->Lines()->Add("plain");
  edit->Lines()->Add("blue line");
  // The control counts "plain" plus one break, so position 6 starts "blue line" and length 9
  // covers it. Position 8 lies inside it; position 0 keeps the default clWindowText.
  edit->SetSelStart(6);
  edit->SetSelLength(9);
  edit->SelAttributes()->SetColor(clBlue);
  EXPECT_EQ(ColourAt(edit, 8), RGB(0, 0, 255));
  EXPECT_EQ(edit->SelAttributes()->Color(), clBlue);
  edit->SetSelStart(0);
  edit->SetSelLength(1);
  EXPECT_EQ(edit->SelAttributes()->Color(), clWindowText);

  const AnsiString file = dir.AnsiPath() + "Chat_1.doc";
  // Not plain text, so the file holds rich text: it starts with {\rtf and its colour table holds
  // the blue.
  edit->Lines()->SaveToFile(file);
  const std::string bytes = ReadFileBytes(dir.File(L"Chat_1.doc"));
  EXPECT_EQ(bytes.rfind("{\\rtf", 0), 0u);
  EXPECT_NE(bytes.find("\\colortbl"), std::string::npos);
  EXPECT_NE(bytes.find("\\blue255"), std::string::npos);

  edit->Clear();
  edit->Lines()->LoadFromFile(file);
  EXPECT_EQ(edit->Lines()->Get(1), "blue line");
  EXPECT_EQ(ColourAt(edit, 8), RGB(0, 0, 255));
  EXPECT_NE(ColourAt(edit, 1), RGB(0, 0, 255));

  // Plain text stays plain.
  edit->SetPlainText(true);
  edit->Lines()->SaveToFile(dir.AnsiPath() + "plain.txt");
  EXPECT_EQ(ReadFileBytes(dir.File(L"plain.txt")).substr(0, 6), "plain\r");
}

TEST_F(ComCtrls, AFileIsConvertedByItsExtensionAndAFailingStreamIsReported) {
  TempDir dir;
  // Conversions are chosen by file extension. "UP" is registered in upper case yet a.up converts,
  // while a.txt is written unchanged.
  RegisterConversionFormat("UP", TUpperConversion::StaticClass());
  RegisterConversionFormat("bad", TFailingConversion::StaticClass());
  auto* edit = Add<TRichEdit>({10, 10, 300, 200});
  edit->SetPlainText(true);
  edit->Lines()->Add("shout");
  edit->Lines()->SaveToFile(dir.AnsiPath() + "a.up");
  edit->Lines()->SaveToFile(dir.AnsiPath() + "a.txt");
  EXPECT_EQ(ReadFileBytes(dir.File(L"a.up")).substr(0, 5), "SHOUT");
  EXPECT_EQ(ReadFileBytes(dir.File(L"a.txt")).substr(0, 5), "shout");

  try {
    // The conversion's EWriteError surfaces as EOutOfResources with "Failed to Save Stream";
    // loading turns EReadError into "Failed to Load Stream".
    edit->Lines()->SaveToFile(dir.AnsiPath() + "a.bad");
    FAIL() << "no error";
  } catch (const EOutOfResources& e) {
    EXPECT_EQ(WideStringToAnsi(e.Message()), "Failed to Save Stream");
  }
  WriteFileBytes(dir.File(L"b.bad"), "text");
  edit->SetPlainText(false);
  try {
    edit->Lines()->LoadFromFile(dir.AnsiPath() + "b.bad");
    FAIL() << "no error";
  } catch (const EOutOfResources& e) {
    EXPECT_EQ(WideStringToAnsi(e.Message()), "Failed to Load Stream");
  }
  // The folder does not exist, so creating the file fails with EFCreateError.
  EXPECT_THROW(edit->Lines()->SaveToFile(dir.AnsiPath() + "missing\\a.doc"), EFCreateError);
  // Text that is not rich text loads as plain text.
  WriteFileBytes(dir.File(L"c.doc"), "just words");
  // The file has no rich text header, so it loads as a plain line.
  edit->Lines()->LoadFromFile(dir.AnsiPath() + "c.doc");
  EXPECT_EQ(edit->Lines()->Get(0), "just words");
}

TEST_F(ComCtrls, ARichEditKeepsItsFormattedTextInANewWindow) {
  auto* edit = Add<TRichEdit>({10, 10, 300, 200});
  edit->Lines()->Add("keep me blue");
  edit->SetSelStart(8);
  edit->SetSelLength(4);
  edit->SelAttributes()->SetColor(clBlue);
  HWND old = edit->Handle();
  // Changing the scroll bars gives the edit a new window. The text and the blue on "blue"
  // (positions 8 to 11) must carry over.
  edit->SetScrollBars(ssBoth);
  EXPECT_NE(edit->Handle(), old);
  EXPECT_EQ(edit->Lines()->Get(0), "keep me blue");
  EXPECT_EQ(ColourAt(edit, 9), RGB(0, 0, 255));
}

TEST_F(ComCtrls, TypingIntoARichEditReportsTheChange) {
  auto* edit = Add<TRichEdit>({10, 10, 300, 200});
  edit->OnChange = MakeEvent<&ComCtrlsEvents::Change>(&events);
  // lParam 1 is a repeat count of one, so one typed character must give exactly one change event.
  SendMessageA(edit->Handle(), WM_CHAR, 'a', 1);
  EXPECT_EQ(edit->Lines()->Text(), "a");
  EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "change"), 1);
}

TEST_F(ComCtrls, PrintingWithoutAPrinterFails) {
  auto* edit = Add<TRichEdit>({10, 10, 300, 200});
  edit->Lines()->Add("page");
  // PD_RETURNDEFAULT asks for the default printer without showing a dialog. If there is one the
  // test is skipped, since Print would really print.
  PRINTDLGA probe{};
  probe.lStructSize = sizeof probe;
  probe.Flags = PD_RETURNDEFAULT;
  if (PrintDlgA(&probe)) GTEST_SKIP() << "this system has a printer";
  EXPECT_THROW(edit->Print("Chat"), EPrinter);
}

// ---- date-time pickers ----

namespace {
// What the control sends its parent when the user changes the value.
LRESULT NotifyChange(TDateTimePicker* picker, DWORD flags, const SYSTEMTIME& st) {
  // Builds the notification the picker window sends on a user change and delivers it to the
  // picker's parent window. It does not change the window's own value, so a test sets that with
  // DTM_SETSYSTEMTIME when both must agree.
  NMDATETIMECHANGE change{};
  change.nmhdr.hwndFrom = picker->Handle();
  change.nmhdr.idFrom = GetDlgCtrlID(picker->Handle());
  change.nmhdr.code = DTN_DATETIMECHANGE;
  change.dwFlags = flags;
  change.st = st;
  return SendMessageA(GetParent(picker->Handle()), WM_NOTIFY, change.nmhdr.idFrom, reinterpret_cast<LPARAM>(&change));
}

// Hour 9, minutes and seconds zero: a clear time of day for telling a taken time from a kept one.
SYSTEMTIME Day(Word year, Word month, Word day) {
  SYSTEMTIME st{};
  st.wYear = year;
  st.wMonth = month;
  st.wDay = day;
  st.wHour = 9;
  return st;
}
}  // namespace

TEST_F(ComCtrls, ADatePickerShowsItsValueAndFollowsTheUsersChanges) {
  auto* picker = Add<TDateTimePicker>({10, 10, 200, 34});
  picker->SetDateTime(EncodeDate(2011, 7, 8) + EncodeTime(15, 30, 0, 0));
  picker->OnChange = MakeEvent<&ComCtrlsEvents::Change>(&events);
  HWND h = picker->Handle();
  SYSTEMTIME st{};
  // Without a checkbox the window always has a value, so GDT_VALID is expected.
  ASSERT_EQ(SendMessageA(h, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)), GDT_VALID);
  EXPECT_EQ(st.wYear, 2011);
  EXPECT_EQ(st.wDay, 8);

  // The user picks another day: the date follows, the time of day stays.
  SYSTEMTIME picked = Day(2012, 2, 29);
  // The window gets the day before the notification, so the window and the object agree on it.
  SendMessageA(h, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&picked));
  NotifyChange(picker, GDT_VALID, picked);
  EXPECT_EQ(picker->Date(), EncodeDate(2012, 2, 29));
  // The date comes from the notification, while the 15:30 time of day is kept.
  EXPECT_NEAR(picker->Time(), EncodeTime(15, 30, 0, 0), 1e-6);
  EXPECT_EQ(events.log, std::vector<std::string>{"change"});
  EXPECT_TRUE(picker->Checked());

  // A time picker takes the time of day only.
  picker->SetKind(dtkTime);
  // Changing the kind gives a window with the time format style.
  EXPECT_EQ(GetWindowLongA(picker->Handle(), GWL_STYLE) & DTS_TIMEFORMAT, DTS_TIMEFORMAT);
  // In a time picker the notification's date is ignored and its 9:00 replaces the time.
  NotifyChange(picker, GDT_VALID, Day(2000, 1, 1));
  EXPECT_EQ(picker->Date(), EncodeDate(2012, 2, 29));
  EXPECT_NEAR(picker->Time(), EncodeTime(9, 0, 0, 0), 1e-6);
}

TEST_F(ComCtrls, ADatePickerWithACheckBoxShowsNoValueWhileUnchecked) {
  auto* picker = Add<TDateTimePicker>({10, 10, 200, 34});
  picker->SetShowCheckbox(true);
  picker->SetDate(EncodeDate(2013, 1, 2));
  picker->SetChecked(false);
  HWND h = picker->Handle();
  // ShowCheckbox maps to DTS_SHOWNONE, and an unchecked picker has no value in the window.
  EXPECT_TRUE(GetWindowLongA(h, GWL_STYLE) & DTS_SHOWNONE);
  SYSTEMTIME st{};
  EXPECT_EQ(SendMessageA(h, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)), GDT_NONE);

  picker->OnChange = MakeEvent<&ComCtrlsEvents::Change>(&events);
  // A GDT_VALID notification ticks the box and takes the date.
  NotifyChange(picker, GDT_VALID, Day(2013, 5, 6));  // the box ticked
  EXPECT_TRUE(picker->Checked());
  EXPECT_EQ(picker->Date(), EncodeDate(2013, 5, 6));
  // GDT_NONE clears the check but keeps the date. Two notifications give two change events.
  NotifyChange(picker, GDT_NONE, SYSTEMTIME{});  // and cleared again
  EXPECT_FALSE(picker->Checked());
  EXPECT_EQ(picker->Date(), EncodeDate(2013, 5, 6));
  EXPECT_EQ(events.log.size(), 2u);
  // Quoted separators appear literally, so the checked picker shows "2013-05-06".
  picker->SetFormat("yyyy'-'MM'-'dd");
  picker->SetChecked(true);
  char shown[32] = {};
  GetWindowTextA(picker->Handle(), shown, sizeof shown);
  EXPECT_STREQ(shown, "2013-05-06");
  picker->SetChecked(false);

  // A new window keeps the state.
  picker->SetDateFormat(dfLong);
  // The new window from SetDateFormat starts unchecked; checking it brings back the kept May date.
  EXPECT_EQ(SendMessageA(picker->Handle(), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)), GDT_NONE);
  picker->SetChecked(true);
  ASSERT_EQ(SendMessageA(picker->Handle(), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)), GDT_VALID);
  EXPECT_EQ(st.wMonth, 5);
}
