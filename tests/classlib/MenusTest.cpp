// Menu items written into Windows menus, popup menus tracked for real and
// driven with keys, the popup list, owner drawing, main menus on forms.
#include <gtest/gtest.h>

#include "Forms.h"
#include "MenuKeys.h"
#include "Menus.h"
#include "Screenshot.h"
#include "StdCtrls.h"
#include "TestEnvironment.h"

namespace {

// Reads the text of the item at a position. The zeroed 128-byte buffer makes a separator, or a
// call that writes nothing, come back as an empty string, and longer text is cut to 127
// characters.
AnsiString MenuText(HMENU menu, UINT position) {
  char text[128] = {};
  GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
  return text;
}

// Asks only for type, state, sub-menu and command id. The call's result isn't checked, so a
// position with no item gives fields that stay zero from the initializer.
MENUITEMINFOA ItemInfo(HMENU menu, UINT position) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_ID;
  GetMenuItemInfoA(menu, position, TRUE, &info);
  return info;
}

// Caption and shortcut are set before Add, so the item goes into its parent with both already in
// place.
TMenuItem* AddItem(TMenuItem* parent, const AnsiString& caption, TShortCut shortCut = scNone) {
  auto* item = New<TMenuItem>(parent);
  item->SetCaption(caption);
  item->SetShortCut(shortCut);
  parent->Add(item);
  return item;
}

// Records what menus do to it.
struct TRecorder : TObject {
  // Senders in the order their clicks arrived, so a test can check both which item was clicked and
  // how often.
  std::vector<TObject*> clicks;
  int popups = 0;
  int updates = 0;
  std::vector<AnsiString> hints;
  void Click(TObject* sender) { clicks.push_back(sender); }
  void Popped(TObject*) { ++popups; }
  void Updated(TObject*) { ++updates; }
  // Reads the application's hint at the moment of each event, so the list keeps every hint as it
  // was then, including the empty one when a menu closes.
  void Hinted(TObject*) { hints.push_back(Application->Hint()); }
};

// Application hints go to the recorder while it lives.
struct THintCapture {
  // The destructor clears OnHint so no hint reaches the recorder after the scope that owns it has
  // ended.
  explicit THintCapture(TRecorder& r) { Application->OnHint = MakeEvent<&TRecorder::Hinted>(&r); }
  ~THintCapture() { Application->OnHint.Clear(); }
};

}  // namespace

TEST(Menus, ShortCutsConvertToTextAndBack) {
  struct Case {
    TShortCut shortCut;
    const char* text;
  } cases[] = {
      {scCtrl | 'S', "Ctrl+S"},
      {scShift | scCtrl | VK_F5, "Shift+Ctrl+F5"},
      {scAlt | VK_F4, "Alt+F4"},
      {VK_DELETE, "Del"},
      {scCtrl | VK_RETURN, "Ctrl+Enter"},
      {VK_NUMPAD3, "3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortCutToText(c.shortCut), c.text);
    // The numeric-keypad 3 shows as "3", the same text a plain digit key would have, so reading
    // the text back can't give the keypad key; the reverse check is skipped for it.
    if (c.shortCut != VK_NUMPAD3) {
      EXPECT_EQ(TextToShortCut(c.text), c.shortCut) << c.text;
    }
  }
  // Parsing ignores case and the order of the modifiers; a "+" with no key after it, or an unknown
  // name, gives scNone.
  EXPECT_EQ(TextToShortCut("ALT+F4"), scAlt | VK_F4);
  EXPECT_EQ(TextToShortCut("ctrl+shift+a"), scCtrl | scShift | 'A');
  EXPECT_EQ(TextToShortCut("Ctrl+"), scNone);
  EXPECT_EQ(TextToShortCut("Nonsense"), scNone);
  EXPECT_EQ(ShortCut('O', TShiftState{ssCtrl, ssAlt}), scCtrl | scAlt | 'O');
}

TEST(Menus, HotkeyMarksAreStrippedAndFound) {
  struct Case {
    const char* caption;
    const char* stripped;
    const char* hotkey;
  } cases[] = {
      {"&File", "File", "F"}, {"Save &As", "Save As", "A"}, {"Fish && Chips", "Fish & Chips", ""},
      {"a&&b&c", "a&bc", "c"}, {"Trailing&", "Trailing", ""},  {"Plain", "Plain", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StripHotkey(c.caption), c.stripped) << c.caption;
    EXPECT_EQ(GetHotkey(c.caption), c.hotkey) << c.caption;
  }
  // The hotkey mark and letter case are ignored, but the rest of the caption must match in full.
  EXPECT_TRUE(AnsiSameCaption("&Open", "open"));
  EXPECT_FALSE(AnsiSameCaption("&Open", "Opened"));
}

TEST(Menus, ItemsAreWrittenIntoTheWindowsMenuAndKeptInStep) {
  TOwn<TPopupMenu> menu = Make<TPopupMenu>(nullptr);
  TMenuItem* root = menu->Items();
  TMenuItem* open = AddItem(root, "&Open", scCtrl | 'O');
  AddItem(root, "-");
  TMenuItem* more = AddItem(root, "More");
  TMenuItem* deep = AddItem(more, "Deep", VK_F5);
  TMenuItem* off = AddItem(root, "Off");
  off->SetEnabled(false);
  TMenuItem* on = AddItem(root, "On");
  on->SetChecked(true);

  // Handle() builds the Windows menu, and the separator counts as one of its five items.
  HMENU h = menu->Handle();
  ASSERT_EQ(GetMenuItemCount(h), 5);
  // The shortcut's text follows the caption after a tab.
  EXPECT_EQ(MenuText(h, 0), "&Open\tCtrl+O");
  EXPECT_EQ(ItemInfo(h, 0).wID, open->Command());
  EXPECT_TRUE(ItemInfo(h, 1).fType & MFT_SEPARATOR);
  EXPECT_EQ(MenuText(h, 2), "More");  // a sub-menu shows no shortcut
  EXPECT_EQ(ItemInfo(h, 2).hSubMenu, more->Handle());
  EXPECT_EQ(MenuText(more->Handle(), 0), "Deep\tF5");
  EXPECT_TRUE(ItemInfo(h, 3).fState & MFS_GRAYED);
  EXPECT_TRUE(ItemInfo(h, 4).fState & MFS_CHECKED);
  EXPECT_EQ(menu->FindItem(deep->Command(), TFindItemKind::fkCommand), deep);
  // A sub-menu item can be found by its sub-menu's handle, cast to an integer.
  EXPECT_EQ(menu->FindItem(reinterpret_cast<std::intptr_t>(more->Handle()), TFindItemKind::fkHandle), more);
  EXPECT_NE(open->Command(), deep->Command());

  // Radio items of one group check one at a time.
  TMenuItem* left = AddItem(more, "Left");
  TMenuItem* right = AddItem(more, "Right");
  for (TMenuItem* item : {left, right}) {
    item->SetRadioItem(true);
    item->SetGroupIndex(1);
  }
  // In a radio group, checking Right unchecks Left.
  left->SetChecked(true);
  right->SetChecked(true);
  EXPECT_FALSE(left->Checked());
  EXPECT_TRUE(ItemInfo(more->Handle(), 2).fType & MFT_RADIOCHECK);
  Free(left);
  Free(right);

  open->SetCaption("&Open file");
  EXPECT_EQ(MenuText(h, 0), "&Open file\tCtrl+O");
  // A hidden item is taken out of the Windows menu itself, so the count drops from 5 to 4.
  open->SetVisible(false);
  EXPECT_EQ(GetMenuItemCount(h), 4);
  open->SetVisible(true);
  on->SetChecked(false);
  EXPECT_FALSE(ItemInfo(h, 4).fState & MFS_CHECKED);
  // Freeing an item removes it from the Windows menu: "On" moves up from position 4 to 3.
  Free(off);
  ASSERT_EQ(GetMenuItemCount(h), 4);
  EXPECT_EQ(MenuText(h, 3), "On");
  // With its only sub-item removed, More stops being a sub-menu.
  more->Remove(deep);
  EXPECT_EQ(ItemInfo(h, 2).hSubMenu, nullptr);  // no sub-items left: a plain item again
  EXPECT_THROW(root->Add(on), EMenuError);      // already in the menu
  Free(deep);
}

namespace {
// Sees the Windows menu when the library tells it of a change.
class TProbeItem : public TMenuItem {
  DECLARE_CLASS(TProbeItem, TMenuItem)
 public:
  std::vector<AnsiString> seen;

 protected:
  // The base class runs first, so the Windows menu already holds the new text when the probe reads
  // it by command id.
  void MenuChanged(bool rebuild) override {
    TMenuItem::MenuChanged(rebuild);
    // An item with no parent, or a parent whose menu isn't built yet, has no Windows menu to read
    // from.
    if (Parent() && Parent()->HandleAllocated()) {
      char text[64] = {};
      GetMenuStringA(Parent()->Handle(), Command(), text, sizeof text, MF_BYCOMMAND);
      seen.push_back(text);
    }
  }
};
IMPLEMENT_CLASS(TProbeItem)
}  // namespace

TEST(Menus, ChangesAreAnnouncedAfterTheEightBitTextIsWritten) {
  TOwn<TPopupMenu> menu = Make<TPopupMenu>(nullptr);
  auto* probe = New<TProbeItem>(menu.get());
  probe->SetCaption("Before");
  menu->Items()->Add(probe);
  // Building the menu here means later changes are written to it and announced; clearing drops
  // whatever was seen while it was built.
  menu->Handle();
  probe->seen.clear();
  probe->SetCaption("After");
  probe->SetShortCut(scCtrl | 'A');
  // Each setter announces once, and the caption is in place before the shortcut text is added to
  // it.
  EXPECT_EQ(probe->seen, (std::vector<AnsiString>{"After", "After\tCtrl+A"}));
}

TEST(Menus, APopupMenuClicksTheItemPickedWithTheKeyboard) {
  TRecorder r;
  THintCapture capture(r);
  TOwn<TPopupMenu> menu = Make<TPopupMenu>(nullptr);
  menu->OnPopup = MakeEvent<&TRecorder::Popped>(&r);
  TMenuItem* first = AddItem(menu->Items(), "First");
  AddItem(menu->Items(), "-");
  TMenuItem* second = AddItem(menu->Items(), "Second");
  second->SetHint("Second|Does the second thing");
  TMenuItem* more = AddItem(menu->Items(), "More");
  TMenuItem* sub = AddItem(more, "Sub");
  TOwn<TAction> action = Make<TAction>(nullptr);
  action->OnUpdate = MakeEvent<&TRecorder::Updated>(&r);
  sub->SetAction(action.get());
  for (TMenuItem* item : {first, second, sub}) item->OnClick = MakeEvent<&TRecorder::Click>(&r);

  {
    // Down, down skips the separator and lands on Second; Return picks it.
    TMenuKeys keys({VK_DOWN, VK_DOWN, VK_RETURN});
    menu->Popup(200, 200);
  }
  // The click arrives through the message queue after Popup returns, so messages are pumped until
  // it comes or two seconds pass.
  ASSERT_TRUE(PumpUntil([&] { return !r.clicks.empty(); }, 2000));
  EXPECT_EQ(r.clicks, std::vector<TObject*>{second});
  EXPECT_EQ(r.popups, 1);
  EXPECT_EQ(menu->PopupPoint().x, 200);
  // The application's hint got the text after the "|" of the item's hint.
  EXPECT_NE(std::find(r.hints.begin(), r.hints.end(), "Does the second thing"), r.hints.end());
  ASSERT_FALSE(r.hints.empty());
  EXPECT_EQ(r.hints.back(), "");  // the closed menu leaves no hint

  // Opening the sub-menu updates its items' actions.
  r.clicks.clear();
  const int updatesBefore = r.updates;
  {
    // Up moves to More, the last item; Right opens its sub-menu, and Return picks Sub.
    TMenuKeys keys({VK_UP, VK_RIGHT, VK_RETURN});
    menu->Popup(200, 200);
  }
  ASSERT_TRUE(PumpUntil([&] { return !r.clicks.empty(); }, 2000));
  EXPECT_EQ(r.clicks, std::vector<TObject*>{sub});
  EXPECT_GT(r.updates, updatesBefore);
}

TEST(Menus, AutomaticHotkeysGoIntoTheCaptionsUnlessManual) {
  // Escape closes the menu at once; building it for the popup is what assigns the hotkeys. "Open"
  // takes O, "Options" finds O taken and takes p, "&Save" keeps its S, and "S && Q" can't have S,
  // so it gets Q.
  for (TMenuAutoFlag flag : {maAutomatic, maManual}) {
    TOwn<TPopupMenu> menu = Make<TPopupMenu>(nullptr);
    menu->SetAutoHotkeys(flag);
    TMenuItem* open = AddItem(menu->Items(), "Open");
    TMenuItem* options = AddItem(menu->Items(), "Options");
    TMenuItem* save = AddItem(menu->Items(), "&Save");
    TMenuItem* both = AddItem(menu->Items(), "S && Q");
    {
      TMenuKeys keys({VK_ESCAPE});
      menu->Popup(200, 200);
    }
    const bool automatic = flag == maAutomatic;
    EXPECT_EQ(open->Caption(), automatic ? "&Open" : "Open");
    EXPECT_EQ(options->Caption(), automatic ? "O&ptions" : "Options");
    EXPECT_EQ(save->Caption(), "&Save");
    EXPECT_EQ(both->Caption(), automatic ? "S && &Q" : "S && Q");  // "&&" is no hotkey, S is taken
    // The assigned hotkey is also written into the Windows menu's text.
    EXPECT_EQ(MenuText(menu->Handle(), 1), automatic ? "O&ptions" : "Options");
  }
}

TEST(Menus, RedundantSeparatorsAreLeftOutUnlessManual) {
  for (TMenuAutoFlag flag : {maAutomatic, maManual}) {
    TOwn<TPopupMenu> menu = Make<TPopupMenu>(nullptr);
    // Hotkeys stay manual so captions like "A" and "B" come back unchanged.
    menu->SetAutoHotkeys(maManual);
    menu->SetAutoLineReduction(flag);
    for (const char* caption : {"-", "A", "-", "-", "B", "-"}) AddItem(menu->Items(), caption);
    {
      TMenuKeys keys({VK_ESCAPE});
      menu->Popup(200, 200);
    }
    HMENU h = menu->Handle();
    if (flag == maAutomatic) {
      // Of "-", A, "-", "-", B, "-", the leading, doubled and trailing separators are dropped,
      // which leaves A, one separator, B.
      ASSERT_EQ(GetMenuItemCount(h), 3);
      EXPECT_EQ(MenuText(h, 0), "A");
      EXPECT_TRUE(ItemInfo(h, 1).fType & MFT_SEPARATOR);
      EXPECT_EQ(MenuText(h, 2), "B");
    } else {
      EXPECT_EQ(GetMenuItemCount(h), 6);
    }
  }
}

namespace {
class TRecordingPopupList : public TPopupList {
  DECLARE_CLASS(TRecordingPopupList, TPopupList)
 public:
  std::vector<UINT> messages;

 protected:
  // Records each message before the base class handles it, so the test sees what reached the
  // list's window.
  void WndProc(TMessage& m) override {
    messages.push_back(m.Msg);
    TPopupList::WndProc(m);
  }
};
IMPLEMENT_CLASS(TRecordingPopupList)

bool Has(const std::vector<UINT>& list, UINT msg) { return std::find(list.begin(), list.end(), msg) != list.end(); }
}  // namespace

TEST(Menus, ThePopupListCanBeReplaced) {
  // Kept so the library's list can be put back at the end; otherwise popup menus made later would
  // register with a list freed when this test ends.
  TPopupList* const library = PopupList;
  TOwn<TRecordingPopupList> mine = Make<TRecordingPopupList>();
  PopupList = mine.get();
  TRecorder r;
  {
    TOwn<TPopupMenu> menu = Make<TPopupMenu>(nullptr);
    // A popup menu registers with whichever list PopupList names when the menu is made.
    EXPECT_TRUE(mine->Contains(menu.get()));
    EXPECT_FALSE(library->Contains(menu.get()));
    AddItem(menu->Items(), "Only")->OnClick = MakeEvent<&TRecorder::Click>(&r);
    {
      TMenuKeys keys({VK_DOWN, VK_RETURN});
      menu->Popup(150, 150);
    }
    PumpUntil([&] { return !r.clicks.empty(); }, 2000);
    EXPECT_EQ(r.clicks.size(), 1u);
    EXPECT_TRUE(Has(mine->messages, WM_INITMENUPOPUP));
    EXPECT_TRUE(Has(mine->messages, WM_MENUSELECT));
    EXPECT_TRUE(Has(mine->messages, WM_COMMAND));
  }
  // Destroying the menu at the end of the block took it off the list again.
  EXPECT_EQ(mine->Count(), 0);
  PopupList = library;
}

namespace {
struct TDrawRecorder : TObject {
  std::vector<TMenuItem*> measured, drawn;
  int width = 0, height = 0;
  WideString fontName;
  // Reports 150 by 28 pixels for each item and notes the font on the canvas it was given.
  void Measure(TObject* sender, TCanvas* canvas, int& w, int& h) {
    measured.push_back(static_cast<TMenuItem*>(sender));
    fontName = canvas->Font()->Name();
    w = 150;
    h = 28;
  }
  void Draw(TObject* sender, TCanvas* canvas, TRect rect, bool selected) {
    drawn.push_back(static_cast<TMenuItem*>(sender));
    // Unselected items are filled red and the selected item blue, so the screenshot shows which
    // handler drew what.
    canvas->Brush()->SetColor(selected ? clBlue : clRed);
    canvas->FillRect(rect);
  }
};
}  // namespace

TEST(Menus, OwnerDrawnItemsReachTheirHandlersWithACanvas) {
  TDrawRecorder d;
  TOwn<TPopupMenu> menu = Make<TPopupMenu>(nullptr);
  menu->SetAutoHotkeys(maManual);
  TMenuItem* a = AddItem(menu->Items(), "A");
  TMenuItem* b = AddItem(menu->Items(), "B");
  for (TMenuItem* item : {a, b}) {
    item->OnMeasureItem = MakeEvent<&TDrawRecorder::Measure>(&d);
    item->OnDrawItem = MakeEvent<&TDrawRecorder::Draw>(&d);
  }
  // Turned on after the items exist, and the existing Windows items still become owner-drawn.
  menu->SetOwnerDraw(true);
  EXPECT_TRUE(ItemInfo(menu->Handle(), 0).fType & MFT_OWNERDRAW);
  Image shot;
  RECT bounds{};
  {
    TMenuKeys keys({VK_DOWN, VK_ESCAPE}, [&](HWND w) {
      GetWindowRect(w, &bounds);
      shot = CaptureWindow(w);
      SavePng(shot, ScreenshotPath("menus-owner-drawn"));
    });
    menu->Popup(120, 120);
  }
  EXPECT_EQ(d.measured, (std::vector<TMenuItem*>{a, b}));
  EXPECT_FALSE(d.drawn.empty());
  EXPECT_EQ(d.fontName, Screen->MenuFont()->Name());
  ASSERT_GT(shot.width, 0);
  // The window is at least as wide as the measured width, and between two item heights (56) and 76
  // pixels tall, which leaves room for the frame.
  EXPECT_GE(shot.width, 150);           // the measured width
  EXPECT_GE(shot.height, 2 * 28);       // two items of the measured height
  EXPECT_LT(shot.height, 2 * 28 + 20);  // and the frame
  // Both sample points are in the middle column, one in the top half and one in the bottom half,
  // so there is one point in each item.
  EXPECT_EQ(shot.At(shot.width / 2, shot.height / 4), 0xFF0000u);      // item A, red
  EXPECT_EQ(shot.At(shot.width / 2, shot.height * 3 / 4), 0xFF0000u);  // item B, red
}

namespace {
class TfrmMenus : public TForm {
  DECLARE_CLASS(TfrmMenus, TForm)
 public:
  TButton* btnTarget = nullptr;
  TMainMenu* mnuMain = nullptr;
  TMenuItem* mniFile = nullptr;
  TMenuItem* mniNew = nullptr;
  TPopupMenu* pmContext = nullptr;
  int newClicks = 0;
  int contextPopups = 0;
  void mniNewClick(TObject*) { ++newClicks; }
  void pmContextPopup(TObject*) { ++contextPopups; }
};
// These published fields and methods are what the form fills and binds by name when it is made;
// the test below relies on mnuMain being set.
BEGIN_PUBLISHED(TfrmMenus)
  PUBLISH_FIELD(TfrmMenus, btnTarget)
  PUBLISH_FIELD(TfrmMenus, mnuMain)
  PUBLISH_FIELD(TfrmMenus, mniFile)
  PUBLISH_FIELD(TfrmMenus, mniNew)
  PUBLISH_FIELD(TfrmMenus, pmContext)
  PUBLISH_METHOD(TfrmMenus, mniNewClick)
  PUBLISH_METHOD(TfrmMenus, pmContextPopup)
END_PUBLISHED
}  // namespace

TEST(Menus, AFormReadsItsMainMenuAndDispatchesItsMessages) {
  TOwn<TfrmMenus> form = Make<TfrmMenus>(nullptr);
  ASSERT_NE(form->mnuMain, nullptr);
  EXPECT_EQ(form->Menu(), form->mnuMain);
  EXPECT_EQ(form->mniNew->Parent(), form->mniFile);
  EXPECT_EQ(form->mniFile->GetParentMenu(), form->mnuMain);
  EXPECT_EQ(form->mniNew->Owner(), form.get());
  form->Show();
  HWND h = form->Handle();
  ASSERT_EQ(GetMenu(h), form->mnuMain->Handle());
  EXPECT_EQ(MenuText(GetMenu(h), 0), "&File");  // the bar shows no shortcut
  EXPECT_EQ(MenuText(form->mniFile->Handle(), 0), "&New\tCtrl+N");

  // A WM_COMMAND carrying the item's command id reaches its bound click handler.
  SendMessageA(h, WM_COMMAND, form->mniNew->Command(), 0);
  EXPECT_EQ(form->newClicks, 1);
  TRecorder r;
  {
    THintCapture capture(r);
    // Selecting New puts its hint on the application. Flags of 0xFFFF with no menu handle mean the
    // menu closed, which clears the hint to "".
    SendMessageA(h, WM_MENUSELECT, MAKEWPARAM(form->mniNew->Command(), MF_STRING),
                 reinterpret_cast<LPARAM>(form->mniFile->Handle()));
    SendMessageA(h, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  }
  EXPECT_EQ(r.hints, (std::vector<AnsiString>{"Makes a new file", ""}));

  // Freeing the menu takes it off the form and its window.
  Free(form->mnuMain);
  EXPECT_EQ(form->Menu(), nullptr);
  EXPECT_EQ(GetMenu(h), nullptr);
}

TEST(Menus, AControlShowsItsPopupMenuOnAContextMenuRequest) {
  TOwn<TfrmMenus> form = Make<TfrmMenus>(nullptr);
  form->Show();
  EXPECT_EQ(form->btnTarget->PopupMenu(), form->pmContext);
  HWND button = form->btnTarget->Handle();
  POINT inside{10, 10};
  ClientToScreen(button, &inside);
  {
    TMenuKeys keys({VK_ESCAPE});
    // A result of 1 means the control handled the request by opening its popup menu.
    EXPECT_EQ(SendMessageA(button, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(button), MAKELPARAM(inside.x, inside.y)), 1);
  }
  EXPECT_EQ(form->contextPopups, 1);
  EXPECT_EQ(form->pmContext->PopupComponent(), form->btnTarget);
  EXPECT_EQ(form->pmContext->PopupPoint().x, inside.x);

  // From the keyboard (-1, -1) the menu opens at the control's top left.
  {
    TMenuKeys keys({VK_ESCAPE});
    SendMessageA(button, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(button), MAKELPARAM(-1, -1));
  }
  EXPECT_EQ(form->pmContext->PopupPoint().x, form->btnTarget->ClientToScreen(POINT{0, 0}).x);

  // Without AutoPopup nothing opens.
  form->pmContext->SetAutoPopup(false);
  // With AutoPopup off the menu doesn't open, so the count stays at 2.
  SendMessageA(button, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(button), MAKELPARAM(inside.x, inside.y));
  EXPECT_EQ(form->contextPopups, 2);
}

namespace {
TMenuItem* AddGroupItem(TMenuItem* parent, const AnsiString& caption, Byte group) {
  TMenuItem* item = AddItem(parent, caption);
  item->SetGroupIndex(group);
  return item;
}

// Texts of all top-level items, in bar order.
std::vector<AnsiString> BarTexts(HMENU bar) {
  std::vector<AnsiString> texts;
  for (int i = 0; i < GetMenuItemCount(bar); ++i) texts.push_back(MenuText(bar, i));
  return texts;
}
}  // namespace

TEST(Menus, AMergedMainMenuTakesTheGroupsOfItsItems) {
  TOwn<TForm> form{NewForm<TForm>(nullptr)};
  TMainMenu* bar = New<TMainMenu>(form.get());
  AddGroupItem(bar->Items(), "File", 0);
  AddGroupItem(bar->Items(), "Edit", 1);
  AddGroupItem(bar->Items(), "Window", 9);
  AddGroupItem(bar->Items(), "Help", 9);
  TOwn<TMainMenu> child = Make<TMainMenu>(nullptr);
  TMenuItem* view = AddGroupItem(child->Items(), "View", 2);
  TMenuItem* tools = AddGroupItem(child->Items(), "Tools", 9);
  TMenuItem* options = AddItem(tools, "Options");
  TRecorder r;
  options->OnClick = MakeEvent<&TRecorder::Click>(&r);
  form->SetMenu(bar);
  form->Show();
  HWND h = form->Handle();

  // Merging puts child items into the bar by group index. View's group 2 goes between Edit (1) and
  // the group-9 items, and Tools, also in group 9, takes the place of both Window and Help.
  bar->Merge(child.get());
  EXPECT_EQ(BarTexts(GetMenu(h)), (std::vector<AnsiString>{"File", "Edit", "View", "Tools"}));
  EXPECT_EQ(bar->Items()->Merged(), child->Items());
  EXPECT_EQ(child->Items()->MergedWith(), bar->Items());
  // Their commands and sub-menus work through the form's menu.
  SendMessageA(h, WM_COMMAND, options->Command(), 0);
  EXPECT_EQ(r.clicks, std::vector<TObject*>{options});
  EXPECT_EQ(MenuText(GetSubMenu(GetMenu(h), 3), 0), "Options");
  // A merged item that changes changes on the form's bar.
  view->SetCaption("Look");
  EXPECT_EQ(MenuText(GetMenu(h), 2), "Look");

  // Unmerging another menu does nothing; this one's items go again.
  TOwn<TMainMenu> other = Make<TMainMenu>(nullptr);
  // This menu was never merged, so the bar keeps its four items.
  bar->Unmerge(other.get());
  EXPECT_EQ(GetMenuItemCount(GetMenu(h)), 4);
  bar->Unmerge(child.get());
  EXPECT_EQ(BarTexts(GetMenu(h)), (std::vector<AnsiString>{"File", "Edit", "Window", "Help"}));
  EXPECT_EQ(child->Items()->MergedWith(), nullptr);

  // A merged menu that goes takes its items off the bar.
  bar->Merge(child.get());
  // Destroying the merged menu unmerges it by itself: the bar's own items come back and Merged is
  // cleared.
  child.reset();
  EXPECT_EQ(bar->Items()->Merged(), nullptr);
  EXPECT_EQ(BarTexts(GetMenu(h)), (std::vector<AnsiString>{"File", "Edit", "Window", "Help"}));
}
