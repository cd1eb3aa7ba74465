// Menus with wide captions: the hotkey and shortcut routines, popup menus
// read from a form description and driven with keys, automatic hotkeys,
// owner drawing of wide text, wide action links and main-menu hints.
#include <gtest/gtest.h>

#include "MenuKeys.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "UcMenus.h"

namespace {

// Reads an entry's wide text by position; the buffer holds 127 characters plus the terminator, and
// its zero start makes a failed call give an empty string.
WideString MenuTextW(HMENU menu, UINT position) {
  wchar_t text[128] = {};
  GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
  return text;
}

// The item is owned by parent and added to it; the shortcut defaults to none.
TUcMenuItem* AddItem(TMenuItem* parent, const WideString& caption, TShortCut shortCut = scNone) {
  auto* item = New<TUcMenuItem>(parent);
  item->SetCaption(caption);
  item->SetShortCut(shortCut);
  parent->Add(item);
  return item;
}

// Sets a flag for the duration.
struct TFlagScope {
  // Keeps the flag's value and restores it on destruction, also when an exception leaves the
  // scope.
  TFlagScope(bool& flag, bool value) : flag_(flag), saved_(flag) { flag = value; }
  ~TFlagScope() { flag_ = saved_; }
  bool& flag_;
  bool saved_;
};

struct TRecorder : TObject {
  std::vector<TObject*> clicks;
  std::vector<WideString> hints;
  void Click(TObject* sender) { clicks.push_back(sender); }
  // Records the application's wide hint as it stands when OnHint fires.
  void Hinted(TObject*) { hints.push_back(UnicodeApplication->Hint()); }
  // Used to check that a failing OnPopup still lets Popup clean up.
  void Throw(TObject*) { throw EAbort("no popup today"); }
};

struct THintCapture {
  // Installs the recorder on construction; the destructor clears the handler rather than putting
  // back an earlier one.
  explicit THintCapture(TRecorder& r) { Application->OnHint = MakeEvent<&TRecorder::Hinted>(&r); }
  ~THintCapture() { Application->OnHint.Clear(); }
};

bool Contains(const std::vector<WideString>& list, const WideString& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// The key name the keyboard layout gives a virtual key.
WideString KeyNameOf(UINT vk, bool extended = false) {
  wchar_t name[64] = {};
  // GetKeyNameTextW takes the scan code in bits 16 to 23 and the extended-key flag in bit 24;
  // MapVirtualKeyW with mode 0 gives that scan code. The flag separates, for example, the
  // navigation block's keys from the keypad's.
  GetKeyNameTextW(static_cast<LONG>((MapVirtualKeyW(vk, 0) | (extended ? 0x100 : 0)) << 16), name, 64);
  return name;
}

}  // namespace

TEST(UcMenus, HotkeyRoutinesFindAndStripTheMarks) {
  struct Case {
    const wchar_t* text;
    int position;
    const wchar_t* stripped;
  } cases[] = {
      {L"&File", 2, L"File"},          {L"a&&b&c", 6, L"a&bc"},   {L"Fish && Chips", 0, L"Fish & Chips"},
      {L"\x6587\x4EF6(&F)", 5, L"\x6587\x4EF6(F)"}, {L"End&", 0, L"End"}, {L"", 0, L""},
  };
  // position is the 1-based index of the marked character and 0 when none. In "a&&b&c" the doubled
  // ampersand is literal text, so the mark is the one before "c", at index 6. In "End&" a mark
  // with nothing after it counts as none and is still removed.
  for (const Case& c : cases) {
    EXPECT_EQ(WideHotKeyPosition(c.text), c.position) << c.text;
    // Index position-1 of the text is the character after the mark.
    EXPECT_EQ(WideHotKey(c.text), c.position ? WideString(1, c.text[c.position - 1]) : WideString()) << c.text;
    EXPECT_EQ(WideStripHotKey(c.text), c.stripped) << c.text;
  }
  {
    // A Far East caption names its hotkey in parentheses: the group goes.
    TFlagScope farEast(IsFarEastSystem, true);
    // With the flag set, the whole parenthesised group goes; a caption without one only loses its
    // mark.
    EXPECT_EQ(WideStripHotKey(L"\x6587\x4EF6(&F)"), L"\x6587\x4EF6");
    EXPECT_EQ(WideStripHotKey(L"&Open"), L"Open");
  }
  // Marks are ignored in both comparisons; only the first also ignores case.
  EXPECT_TRUE(WideSameCaption(L"&Open", L"oPEN"));
  EXPECT_FALSE(WideSameCaptionCaseSensitive(L"&Open", L"open"));
  EXPECT_TRUE(WideSameCaptionCaseSensitive(L"&\x6253\x5F00", L"\x6253&\x5F00"));

  // The marked character matches in either case; a caption without a mark matches nothing.
  EXPECT_TRUE(IsWideCharAccel('F', L"&File"));
  EXPECT_TRUE(IsWideCharAccel('f', L"&File"));
  EXPECT_FALSE(IsWideCharAccel('I', L"&File"));
  EXPECT_FALSE(IsWideCharAccel('F', L"File"));
  EXPECT_TRUE(IsWideCharAccel(0x4E2D, L"\x6587&\x4E2D"));
}

TEST(UcMenus, SyncHotKeyPositionPutsTheMarksWhereTheEightBitCaptionHasThem) {
  struct Case {
    const wchar_t* source;  // the 8-bit caption, widened
    const wchar_t* dest;
    const wchar_t* expected;
  } cases[] = {
      {L"&Open ??", L"Open \x6587\x4EF6", L"&Open \x6587\x4EF6"},
      {L"O&pen", L"&Open", L"O&pen"},
      {L"S && &Q", L"S && Q", L"S && &Q"},
      {L"Same", L"Same", L"Same"},
      {L"Other", L"Something else", L"Something else"},  // more than hotkeys differ: left alone
  };
  // The widened 8-bit source has '?' where characters were lost, so the comparison must treat
  // those as equal to anything. "O&pen" against "&Open" moves the mark, and literal doubled
  // ampersands are kept.
  for (const Case& c : cases) {
    WideString dest = c.dest;
    SyncHotKeyPosition(c.source, dest);
    EXPECT_EQ(dest, c.expected) << c.source;
  }
  {
    TFlagScope farEast(IsFarEastSystem, true);
    WideString dest = L"\x6587\x4EF6";
    // With the flag set, a parenthesised hotkey group in the source is appended to a destination
    // that lacks it.
    SyncHotKeyPosition(L"?\x3F(&F)", dest);
    EXPECT_EQ(dest, L"\x6587\x4EF6(&F)");
  }
  // A soft hyphen compares as nothing, but has an 8-bit form of its own:
  // the marks cannot be brought into step.
  WideString dest = L"a\x00AD" L"b";
  try {
    SyncHotKeyPosition(L"&ab", dest);
    FAIL() << "no error";
  } catch (const EUcInternalError& e) {
    // rfind from position 0 is a starts-with test, so only the message's beginning is pinned.
    EXPECT_EQ(e.Message().rfind(L"Internal Error: SyncHotKeyPosition Failed (\"&ab\" <> \"&a", 0), 0u) << e.Message();
  }
}

TEST(UcMenus, ShortCutTextsSpellTheKeysAsTheKeyboardNamesThem) {
  // Key names come from the keyboard layout, so the expectations are built from it instead of
  // fixed English words.
  const WideString ctrl = KeyNameOf(VK_CONTROL), shift = KeyNameOf(VK_SHIFT), alt = KeyNameOf(VK_MENU);
  ASSERT_FALSE(ctrl.empty());
  EXPECT_EQ(ShortCutToWideText(scCtrl | scShift | VK_F5), ctrl + L"+" + shift + L"+F5");
  EXPECT_EQ(ShortCutToWideText(scCtrl | scAlt | scShift | 'A'), ctrl + L"+" + alt + L"+" + shift + L"+A");
  // Home is named as an extended key.
  EXPECT_EQ(ShortCutToWideText(VK_HOME), KeyNameOf(VK_HOME, true));
  EXPECT_EQ(ShortCutToWideText(VK_RETURN), KeyNameOf(VK_RETURN));
  EXPECT_EQ(ShortCutToWideText(scNone), L"");
  // A key without a name leaves the modifiers alone.
  ASSERT_EQ(MapVirtualKeyW(VK_LBUTTON, 0), 0u);
  EXPECT_EQ(ShortCutToWideText(VK_LBUTTON), L"");
  // The modifiers keep their separators, leaving a trailing "+".
  EXPECT_EQ(ShortCutToWideText(scCtrl | scShift | VK_LBUTTON), ctrl + L"+" + shift + L"+");
  // Names are capitalised; a letter after "(" stays upper case.
  EXPECT_EQ(SpecialKeyName(MapVirtualKeyW(VK_F5, 0)), L"F5");
  EXPECT_EQ(ShortCutToWideText(VK_BACK), L"Backspace");  // the keyboard says "BackSpace"
}

namespace {
// The published fields start null and are filled by name when the form is read from its
// description; mniClick is published so the description can bind items to it.
class TfrmUcMenus : public TUcForm {
  DECLARE_CLASS(TfrmUcMenus, TUcForm)
 public:
  TUcPopupMenu* pmSendMethod = nullptr;
  TUcMenuItem* mniSingle = nullptr;
  TUcMenuItem* mniDouble = nullptr;
  TUcMenuItem* N5 = nullptr;
  TUcMenuItem* mniMore = nullptr;
  TUcMenuItem* mniDeep = nullptr;
  std::vector<TObject*> clicks;
  void mniClick(TObject* sender) { clicks.push_back(sender); }
};
BEGIN_PUBLISHED(TfrmUcMenus)
  PUBLISH_FIELD(TfrmUcMenus, pmSendMethod)
  PUBLISH_FIELD(TfrmUcMenus, mniSingle)
  PUBLISH_FIELD(TfrmUcMenus, mniDouble)
  PUBLISH_FIELD(TfrmUcMenus, N5)
  PUBLISH_FIELD(TfrmUcMenus, mniMore)
  PUBLISH_FIELD(TfrmUcMenus, mniDeep)
  PUBLISH_METHOD(TfrmUcMenus, mniClick)
END_PUBLISHED
}  // namespace

TEST(UcMenus, APopupMenuFromAFormDescriptionShowsWideCaptionsAndClicks) {
  TOwn<TfrmUcMenus> form = Make<TfrmUcMenus>(nullptr);
  TUcPopupMenu* menu = form->pmSendMethod;
  ASSERT_NE(menu, nullptr);
  // Four top-level entries, with the separator at index 2 checked below.
  ASSERT_EQ(menu->Items()->Count(), 4);
  // The root of the items is itself the wide item type.
  EXPECT_TRUE(Is<TUcMenuItem>(menu->Items()));
  EXPECT_EQ(form->mniDeep->Parent(), form->mniMore);
  EXPECT_EQ(form->mniSingle->Caption(), L"\x53EA\x53D1\x9001\x8BD1\x6587");
  EXPECT_EQ(form->mniSingle->TMenuItem::Caption(), "?????");  // its 8-bit twin on a Western system

  HMENU h = menu->Handle();
  // An item's menu text is its caption, a tab, and the shortcut's text.
  const WideString single = L"\x53EA\x53D1\x9001\x8BD1\x6587\t" + ShortCutToWideText(scCtrl | 'S');
  EXPECT_EQ(MenuTextW(h, 0), single);
  wchar_t buffer[80] = {};
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  // String, state and type are asked for; the state carries the checked flag.
  info.fMask = MIIM_STRING | MIIM_STATE | MIIM_FTYPE;
  info.dwTypeData = buffer;
  info.cch = 80;
  ASSERT_TRUE(GetMenuItemInfoW(h, 1, TRUE, &info));
  EXPECT_STREQ(buffer, L"\x53D1\x9001\x539F\x6587\x4E0E\x8BD1\x6587");
  EXPECT_TRUE(info.fState & MFS_CHECKED);
  // Reuses the structure asking only for the type, so the buffer keeps the earlier text.
  info.fMask = MIIM_FTYPE;
  ASSERT_TRUE(GetMenuItemInfoW(h, 2, TRUE, &info));
  EXPECT_TRUE(info.fType & MFT_SEPARATOR);
  EXPECT_EQ(MenuTextW(form->mniMore->Handle(), 0), L"\x6DF1\x5C42");

  // A caption changed later is written again, wide.
  form->mniDouble->SetCaption(L"\x4E24\x8005");
  EXPECT_EQ(MenuTextW(h, 1), L"\x4E24\x8005");

  // The library's list is kept to check that Popup puts it back afterwards.
  TPopupList* const library = PopupList;
  EXPECT_TRUE(UcPopupList->Contains(menu));
  EXPECT_FALSE(library->Contains(menu));
  TRecorder r;
  {
    THintCapture capture(r);
    TMenuKeys keys({VK_DOWN, VK_RETURN});
    menu->Popup(200, 200);
  }
  // The click is checked by pumping messages until it arrives, within a limit of 2000.
  ASSERT_TRUE(PumpUntil([&] { return !form->clicks.empty(); }, 2000));
  EXPECT_EQ(form->clicks, std::vector<TObject*>{form->mniSingle});
  // Contains, because other hints may be recorded while the keys move through the menu; the count
  // is printed on failure.
  EXPECT_TRUE(Contains(r.hints, L"\x53EA\x53D1\x9001\x8BD1\x6587\x5230\x5BF9\x8BDD")) << r.hints.size();
  EXPECT_EQ(PopupList, library);

  form->clicks.clear();
  {
    // Up from the top lands on the last entry, Right opens its submenu, and Enter clicks mniDeep.
    TMenuKeys keys({VK_UP, VK_RIGHT, VK_RETURN});
    menu->Popup(200, 200);
  }
  ASSERT_TRUE(PumpUntil([&] { return !form->clicks.empty(); }, 2000));
  EXPECT_EQ(form->clicks, std::vector<TObject*>{form->mniDeep});
}

TEST(UcMenus, ThePopupListIsRestoredWhenThePopupFails) {
  TPopupList* const library = PopupList;
  TRecorder r;
  TOwn<TUcPopupMenu> menu = Make<TUcPopupMenu>(nullptr);
  AddItem(menu->Items(), L"x");
  menu->OnPopup = MakeEvent<&TRecorder::Throw>(&r);
  EXPECT_THROW(menu->Popup(10, 10), EAbort);
  // The library's list is restored even though OnPopup threw.
  EXPECT_EQ(PopupList, library);
  menu.reset();
  // Freeing the menu leaves neither list holding it.
  EXPECT_EQ(UcPopupList->Count(), 0);
  EXPECT_EQ(library->Count(), 0);
}

TEST(UcMenus, AutomaticHotkeysShowInTheWideCaptionsUnlessManual) {
  for (TMenuAutoFlag flag : {maAutomatic, maManual}) {
    // A new menu for each flag, so the manual case sees no hotkeys from the automatic one.
    TOwn<TUcPopupMenu> menu = Make<TUcPopupMenu>(nullptr);
    menu->SetAutoHotkeys(flag);
    TUcMenuItem* open = AddItem(menu->Items(), L"Open \x6587\x4EF6");
    TUcMenuItem* options = AddItem(menu->Items(), L"Options");
    TUcMenuItem* chinese = AddItem(menu->Items(), L"\x663E\x793A\x4E3B\x7A97\x53E3");
    {
      TMenuKeys keys({VK_ESCAPE});
      // Showing the menu and closing it with Escape is what lets automatic hotkeys be assigned.
      menu->Popup(200, 200);
    }
    const bool automatic = flag == maAutomatic;
    // The 8-bit twin and the wide caption get the mark at the same place.
    EXPECT_EQ(open->TMenuItem::Caption(), automatic ? "&Open ??" : "Open ??");
    EXPECT_EQ(open->Caption(), automatic ? L"&Open \x6587\x4EF6" : L"Open \x6587\x4EF6");
    // "O" is already taken by the first item, so the next letter, "p", gets the mark.
    EXPECT_EQ(options->Caption(), automatic ? L"O&ptions" : L"Options");
    EXPECT_EQ(chinese->Caption(), L"\x663E\x793A\x4E3B\x7A97\x53E3");  // nothing to take a hotkey from
    EXPECT_EQ(MenuTextW(menu->Handle(), 0), open->Caption());
    EXPECT_EQ(MenuTextW(menu->Handle(), 1), options->Caption());
  }
}

namespace {
struct TBlueDraw : TObject {
  // Fills the item blue and draws no text, so any text seen there would come from elsewhere.
  void Draw(TObject*, TCanvas* canvas, TRect rect, bool) {
    canvas->Brush()->SetColor(clBlue);
    canvas->FillRect(rect);
  }
};

// True when each of the three colour channels is below 0x60, so pure blue, with one channel at
// 0xFF, never counts as dark.
bool IsDark(std::uint32_t rgb) { return ((rgb >> 16) & 0xFF) < 0x60 && ((rgb >> 8) & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60; }
}  // namespace

TEST(UcMenus, OwnerDrawnItemsShowTheWideTextMeasuredFromIt) {
  TOwn<TUcPopupMenu> menu = Make<TUcPopupMenu>(nullptr);
  // Manual, so no mark is added and the caption measured is the one drawn.
  menu->SetAutoHotkeys(maManual);
  const WideString caption = L"\x4E2D\x6587\x83DC\x5355\x9879\x76EE\x4E2D\x6587";
  AddItem(menu->Items(), caption, scCtrl | 'O');
  TBlueDraw blue;
  TUcMenuItem* painted = AddItem(menu->Items(), L"\x84DD");
  painted->OnDrawItem = MakeEvent<&TBlueDraw::Draw>(&blue);
  menu->SetOwnerDraw(true);

  // The caption's width in the menu font, as the text is drawn.
  HDC dc = GetDC(nullptr);
  // The caption is measured in the screen's menu font; the old object is selected back before the
  // device context is released.
  HGDIOBJ old = SelectObject(dc, Screen->MenuFont()->Handle());
  RECT r{};
  DrawTextW(dc, caption.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOCLIP);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  const int captionWidth = r.right - r.left;

  Image shot;
  {
    // The window is captured in the callback, while the menu is shown.
    TMenuKeys keys({VK_ESCAPE}, [&](HWND w) {
      shot = CaptureWindow(w);
      SavePng(shot, ScreenshotPath("ucmenus-owner-drawn"));
    });
    menu->Popup(150, 150);
  }
  ASSERT_GT(shot.width, 0);
  // 32 is the left edge of the text in the image, so the menu must be at least that plus the
  // caption's width.
  EXPECT_GE(shot.width, 32 + captionWidth);  // measured from the wide text
  // The first item's text: dark pixels from x = 32 on, in the upper half.
  int left = shot.width, right = -1;
  // Rows from 2 to half the height lie in the first of the two items; left and right bound its
  // dark pixels.
  for (int y = 2; y < shot.height / 2; ++y)
    for (int x = 0; x < shot.width; ++x)
      if (IsDark(shot.At(x, y))) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  EXPECT_GE(left, 32);
  EXPECT_LE(left, 36);
  EXPECT_GE(right, 32 + captionWidth);  // the shortcut right of the caption
  // and apart from it
  for (int y = 2; y < shot.height / 2; ++y)
    for (int x = 32 + captionWidth + 2; x < 32 + captionWidth + 8; ++x) EXPECT_FALSE(IsDark(shot.At(x, y))) << x;
  // The second item is the handler's alone: blue without text.
  const int y2 = shot.height * 3 / 4;
  for (int x = 8; x < shot.width - 8; ++x) ASSERT_EQ(shot.At(x, y2), 0x0000FFu) << x;
}

TEST(UcMenus, AWideActionCarriesItsCaptionToLinkedItems) {
  TOwn<TUcPopupMenu> menu = Make<TUcPopupMenu>(nullptr);
  menu->SetAutoHotkeys(maManual);
  TOwn<TUcAction> action = Make<TUcAction>(nullptr);
  action->SetWideCaption(L"\x6253\x5F00");
  action->SetWideHint(L"\x6253\x5F00\x6587\x4EF6");
  TUcMenuItem* linked = AddItem(menu->Items(), L"");
  // Both items take their caption and hint from the action as soon as they are linked.
  linked->SetAction(action.get());
  TUcMenuItem* renamed = AddItem(menu->Items(), L"");
  renamed->SetAction(action.get());
  EXPECT_EQ(linked->Caption(), L"\x6253\x5F00");
  EXPECT_EQ(linked->Hint(), L"\x6253\x5F00\x6587\x4EF6");
  EXPECT_TRUE(Is<TUcMenuActionLink>(linked->ActionLink()));

  // A hotkey of its own keeps the item linked; another caption does not.
  linked->SetCaption(L"&\x6253\x5F00");
  renamed->SetCaption(L"\x522B\x7684");
  // Not stored means the caption counts as the action's; a caption that differs in more than its
  // hotkey is stored.
  EXPECT_FALSE(IsStoredProp(linked, GetPropInfo(linked, "Caption")));
  EXPECT_TRUE(IsStoredProp(renamed, GetPropInfo(renamed, "Caption")));

  action->SetWideCaption(L"\x4FDD\x5B58\x6587\x4EF6");
  EXPECT_EQ(linked->Caption(), L"\x4FDD\x5B58\x6587\x4EF6");
  EXPECT_EQ(renamed->Caption(), L"\x522B\x7684");
  // The menu's own text follows the linked item.
  EXPECT_EQ(MenuTextW(menu->Handle(), 0), L"\x4FDD\x5B58\x6587\x4EF6");
  action->SetWideHint(L"\x4FDD\x5B58\x8FD9\x4E2A\x6587\x4EF6");
  EXPECT_EQ(linked->Hint(), L"\x4FDD\x5B58\x8FD9\x4E2A\x6587\x4EF6");

  // Another text of the same 8-bit form on code page 1252 ("????").
  action->SetWideCaption(L"\x53E6\x5B58\x6587\x4EF6");
  action->SetWideHint(L"\x53E6\x5B58\x8FD9\x4E2A\x6587\x4EF6");
  EXPECT_EQ(linked->Caption(), L"\x53E6\x5B58\x6587\x4EF6");
  EXPECT_EQ(MenuTextW(menu->Handle(), 0), L"\x53E6\x5B58\x6587\x4EF6");
  EXPECT_EQ(linked->Hint(), L"\x53E6\x5B58\x8FD9\x4E2A\x6587\x4EF6");
  EXPECT_EQ(renamed->Caption(), L"\x522B\x7684");
}

TEST(UcMenus, AFormsMainMenuGivesWideHintsAndShowsNoShortcutOnItsBar) {
  TOwn<TUcForm> form(NewForm<TUcForm>(nullptr));
  TMainMenu* bar = New<TMainMenu>(form.get());
  TUcMenuItem* file = AddItem(bar->Items(), L"\x6587\x4EF6", scCtrl | 'F');
  TUcMenuItem* open = AddItem(file, L"\x6253\x5F00", scCtrl | 'O');
  // Text after '|' is the long hint, and it is what OnHint records.
  open->SetHint(L"\x6253\x5F00|\x6253\x5F00\x4E00\x4E2A\x6587\x4EF6");
  form->SetMenu(bar);
  form->Show();
  HWND h = form->Handle();
  ASSERT_EQ(GetMenu(h), bar->Handle());
  // The bar shows no shortcut text even though the item has Ctrl+F; inside the submenu the
  // shortcut follows a tab.
  EXPECT_EQ(MenuTextW(bar->Handle(), 0), L"\x6587\x4EF6");
  EXPECT_EQ(MenuTextW(file->Handle(), 0), L"\x6253\x5F00\t" + ShortCutToWideText(scCtrl | 'O'));

  TRecorder r;
  {
    THintCapture capture(r);
    // Selecting the item by its command and the submenu handle gives its hint; flags 0xFFFF with a
    // null menu mean the menu closed, giving an empty hint.
    SendMessageW(h, WM_MENUSELECT, MAKEWPARAM(open->Command(), MF_STRING), reinterpret_cast<LPARAM>(file->Handle()));
    SendMessageW(h, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  }
  EXPECT_EQ(r.hints, (std::vector<WideString>{L"\x6253\x5F00\x4E00\x4E2A\x6587\x4EF6", L""}));
}

namespace {
// Records the pattern bitmaps a canvas's brush takes.
struct TBrushSpy : TObject {
  TBrush* brush = nullptr;
  TNotifyEvent inner;
  std::vector<TBitmap*> patterns;
  // Chains onto the brush's handler and puts it back on destruction, so the brush keeps its normal
  // change handling.
  explicit TBrushSpy(TCanvas* canvas) : brush(canvas->Brush()), inner(brush->OnChange) {
    brush->OnChange = MakeEvent<&TBrushSpy::Changed>(this);
  }
  ~TBrushSpy() { brush->OnChange = inner; }
  void Changed(TObject* sender) {
    // Records only changes that leave a pattern bitmap set.
    if (brush->Bitmap()) patterns.push_back(brush->Bitmap());
    inner(sender);
  }
};
}  // namespace

TEST(UcMenus, ACheckedItemDrawnUnselectedTakesTheCheckPatternBrush) {
  TOwn<TUcPopupMenu> menu = Make<TUcPopupMenu>(nullptr);
  TUcMenuItem* item = AddItem(menu->Items(), L"\x4E2D\x6587");
  // The expectation compares pointers, so it relies on this call giving the same bitmap that the
  // drawing uses.
  TBitmap* pattern = AllocPatternBitmap(clBtnFace, clBtnHighlight);
  struct Case {
    bool checked;
    bool selected;
    bool patterned;
  };
  // Only a checked item drawn unselected takes the pattern.
  for (const Case& c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
    // Labels each case, as 2 for checked and unselected.
    SCOPED_TRACE(c.checked * 2 + c.selected);
    item->SetChecked(c.checked);
    TOwn<TBitmap> target = Make<TBitmap>();
    target->SetSize(160, 22);
    // Declared after target, so the spy is destroyed and the handler restored while the canvas
    // still exists.
    TBrushSpy spy(target->Canvas());
    item->AdvancedDrawItem(target->Canvas(), Rect(0, 0, 160, 22),
                           c.selected ? TOwnerDrawState{odSelected} : TOwnerDrawState{}, false);
    EXPECT_EQ(spy.patterns, c.patterned ? std::vector<TBitmap*>{pattern} : std::vector<TBitmap*>{});
  }
}

// ---- merged main menus ----

namespace {
const WideString kFile = L"\x6587\x4EF6";    // 文件
const WideString kWindow = L"\x7A97\x53E3";  // 窗口
const WideString kEdit = L"\x7F16\x8F91";    // 编辑
const WideString kTools = L"\x5DE5\x5177";   // 工具
const WideString kCopy = L"\x590D\x5236";    // 复制
const WideString kView = L"\x89C6\x56FE";    // 视图

class TfrmUcMergeMenus : public TUcForm {
  DECLARE_CLASS(TfrmUcMergeMenus, TUcForm)
 public:
  TMainMenu* mnuMain = nullptr;
  TMainMenu* mnuChild = nullptr;
  TUcMenuItem* mniEdit = nullptr;
  TUcMenuItem* mniCopy = nullptr;
  std::vector<TObject*> clicks;
  void mniClick(TObject* sender) { clicks.push_back(sender); }
};
BEGIN_PUBLISHED(TfrmUcMergeMenus)
  PUBLISH_FIELD(TfrmUcMergeMenus, mnuMain)
  PUBLISH_FIELD(TfrmUcMergeMenus, mnuChild)
  PUBLISH_FIELD(TfrmUcMergeMenus, mniEdit)
  PUBLISH_FIELD(TfrmUcMergeMenus, mniCopy)
  PUBLISH_METHOD(TfrmUcMergeMenus, mniClick)
END_PUBLISHED

std::vector<WideString> BarTexts(HMENU bar) {
  std::vector<WideString> texts;
  for (int i = 0; i < GetMenuItemCount(bar); ++i) texts.push_back(MenuTextW(bar, i));
  return texts;
}
}  // namespace

TEST(UcMenus, AMergedMenuShowsItsWideCaptionsOnTheFormsBar) {
  // Registered before the form is read.
  RegisterClasses({TfrmUcMergeMenus::StaticClass()});
  TOwn<TfrmUcMergeMenus> f = Make<TfrmUcMergeMenus>(nullptr);
  f->Show();
  const HWND h = f->Handle();
  const HMENU bar = GetMenu(h);
  ASSERT_EQ(bar, f->mnuMain->Handle());
  EXPECT_EQ(BarTexts(bar), (std::vector<WideString>{kFile, kWindow}));

  // After merging, the child's two entries take the place of the Window entry.
  f->mnuMain->Merge(f->mnuChild);
  EXPECT_EQ(BarTexts(bar), (std::vector<WideString>{kFile, kEdit, kTools}));
  EXPECT_EQ(MenuTextW(GetSubMenu(bar, 1), 0), kCopy + L"\t" + ShortCutToWideText(scCtrl | 'C'));
  SaveWindowScreenshot(h, "ucmenus-merged-bar");
  // The merged items' commands, hints and changes go through the form.
  SendMessageW(h, WM_COMMAND, f->mniCopy->Command(), 0);
  EXPECT_EQ(f->clicks, std::vector<TObject*>{f->mniCopy});
  TRecorder r;
  {
    THintCapture capture(r);
    SendMessageW(h, WM_MENUSELECT, MAKEWPARAM(f->mniCopy->Command(), MF_STRING),
                 reinterpret_cast<LPARAM>(GetSubMenu(bar, 1)));
  }
  EXPECT_EQ(r.hints, std::vector<WideString>{L"\x590D\x5236\x6240\x9009\x7684\x6587\x5B57"});
  // A caption changed on a merged item is written again on the form's bar.
  f->mniEdit->SetCaption(kView);
  EXPECT_EQ(BarTexts(bar), (std::vector<WideString>{kFile, kView, kTools}));

  f->mnuMain->Unmerge(f->mnuChild);
  // Unmerging restores the form's own entries.
  EXPECT_EQ(BarTexts(bar), (std::vector<WideString>{kFile, kWindow}));
}
