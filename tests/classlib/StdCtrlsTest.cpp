// The library's standard controls driven through their real windows:
// edits and memos, combo and list boxes, check boxes, group boxes, labels.
#include <gtest/gtest.h>

#include "Forms.h"
#include "Screenshot.h"
#include "StdCtrls.h"
#include "TestEnvironment.h"

namespace {

// Records the events of the controls under test.
struct Events : TObject {
  // log holds event names in firing order; keys holds every character the key-press handler saw,
  // including swallowed ones.
  std::vector<std::string> log;
  std::string keys;
  void Change(TObject*) { log.push_back("change"); }
  void Click(TObject*) { log.push_back("click"); }
  void Select(TObject*) { log.push_back("select"); }
  // Setting the key to 0 tells the control to drop it, so 'x' never reaches the text.
  void Swallow(TObject*, char& key) {
    keys += key;
    if (key == 'x') key = 0;
  }
  // The exception message is wide, so it is converted for comparison with plain strings.
  void OnException(TObject*, const Exception& e) { log.push_back(WideStringToAnsi(e.Message())); }
};

class StdCtrls : public testing::Test {
 protected:
  // Each test gets a fresh form; controls created with it as owner are freed along with it.
  TOwn<TForm> form{NewForm<TForm>(nullptr)};
  Events events;
  void SetUp() override {
    form->SetBounds(100, 100, 420, 320);
    form->Show();
  }
  // The rectangle is given as edges and turned into a size: {10, 10, 200, 34} gives 190 by 24 at
  // (10, 10).
  template <class T> T* Add(RECT r) {
    T* c = New<T>(form.get());
    c->SetParent(form.get());
    c->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    return c;
  }
  // WM_CHAR is sent straight to the window with a repeat count of 1, so no focus is needed and the
  // text is updated before the call returns.
  static void Type(HWND wnd, const std::string& text) {
    for (char c : text) SendMessageA(wnd, WM_CHAR, static_cast<unsigned char>(c), 1);
  }
  static void Key(HWND wnd, WPARAM key) {
    SendMessageA(wnd, WM_KEYDOWN, key, 1);
    // The key-up lParam sets the previous-state and transition bits, as the system does for a
    // release.
    SendMessageA(wnd, WM_KEYUP, key, 0xC0000001);
  }
  // The style is set before the items are added.
  TComboBox* Combo(TComboBoxStyle style, std::initializer_list<const char*> items) {
    TComboBox* combo = Add<TComboBox>({10, 10, 200, 30});
    combo->SetStyle(style);
    for (const char* item : items) combo->Items()->Add(item);
    return combo;
  }
};

class TThrowingCombo : public TComboBox {
  DECLARE_CLASS(TThrowingCombo, TComboBox)
 protected:
  // A WM_APP sent to either sub-window throws; every other message goes to the base handling.
  void ComboWndProc(TMessage& m, HWND wnd, WNDPROC proc) override {
    if (m.Msg == WM_APP) throw EConvertError("bad item");
    TComboBox::ComboWndProc(m, wnd, proc);
  }
};
IMPLEMENT_CLASS(TThrowingCombo)

struct DrawLog : TObject {
  std::vector<std::pair<int, TOwnerDrawState>> items;
  void Draw(TWinControl*, int index, TRect, TOwnerDrawState state) { items.emplace_back(index, state); }
  // Supplies "row N" as the text of item N of a virtual list.
  void Data(TWinControl*, int index, AnsiString& text) { text = "row " + IntToStr(index); }
};

}  // namespace

// ---- edits and memos ----

TEST_F(StdCtrls, TypingIntoAnEditChangesItsTextAndSelection) {
  auto* edit = Add<TEdit>({10, 10, 200, 34});
  edit->OnChange = MakeEvent<&Events::Change>(&events);
  edit->OnKeyPress = MakeEvent<&Events::Swallow>(&events);
  char cls[32];
  GetClassNameA(edit->Handle(), cls, sizeof cls);
  EXPECT_STREQ(cls, "TEdit");
  // Four characters are typed, and the swallowed x produces no change, so three OnChange calls are
  // logged.
  Type(edit->Handle(), "abxc");
  EXPECT_EQ(edit->GetText(), "abc");  // the handler swallowed the x
  EXPECT_EQ(events.log.size(), 3u);
  EXPECT_TRUE(edit->Modified());

  edit->SetSelStart(1);
  edit->SetSelLength(1);
  EXPECT_EQ(edit->SelText(), "b");
  // Replacing the selection leaves the caret after the inserted text, at 1 + 3 = 4, with nothing
  // selected.
  edit->SetSelText("BBB");
  EXPECT_EQ(edit->GetText(), "aBBBc");
  EXPECT_EQ(edit->SelStart(), 4);
  EXPECT_EQ(edit->SelLength(), 0);

  // "aBBBc" is 5 long, so only one of the three z's fits under a limit of 6; it goes in at the
  // caret, position 4.
  edit->SetMaxLength(6);
  Type(edit->Handle(), "zzz");
  EXPECT_EQ(edit->GetText(), "aBBBzc");
  edit->SetReadOnly(true);
  EXPECT_TRUE(GetWindowLongA(edit->Handle(), GWL_STYLE) & ES_READONLY);
  Type(edit->Handle(), "q");
  EXPECT_EQ(edit->GetText(), "aBBBzc");
}

TEST_F(StdCtrls, ThePasswordCharacterReachesOnlyAWindowTheControlKnows) {
  auto* edit = Add<TEdit>({10, 10, 200, 34});
  HWND wnd = edit->Handle();
  edit->SetPasswordChar('#');
  EXPECT_EQ(SendMessageA(wnd, EM_GETPASSWORDCHAR, 0, 0), '#');
  // With the window hidden from it, the setter leaves the window alone.
  edit->SetWindowHandle(nullptr);
  edit->SetPasswordChar('*');
  edit->SetWindowHandle(wnd);
  EXPECT_EQ(SendMessageA(wnd, EM_GETPASSWORDCHAR, 0, 0), '#');
  EXPECT_EQ(edit->PasswordChar(), '*');
  // A new window takes the character from the control.
  edit->RecreateWnd();
  EXPECT_NE(edit->Handle(), wnd);
  EXPECT_EQ(SendMessageA(edit->Handle(), EM_GETPASSWORDCHAR, 0, 0), '*');
}

TEST_F(StdCtrls, MemoLinesAreReadAndWrittenThroughTheWindow) {
  auto* memo = Add<TMemo>({10, 10, 300, 200});
  TStrings* lines = memo->Lines();
  EXPECT_EQ(lines->Count(), 0);
  lines->Add("one");
  lines->Add("two");
  lines->Add("three");
  // Each added line ends with CRLF in the window text.
  EXPECT_EQ(memo->GetText(), "one\r\ntwo\r\nthree\r\n");
  // one,two,three becomes one,between,two,three; then between,two,three; then between,two,THREE.
  lines->Insert(1, "between");
  lines->Delete(0);
  lines->Put(2, "THREE");
  EXPECT_EQ(lines->Count(), 3);
  EXPECT_EQ(lines->Get(0), "between");
  EXPECT_EQ(lines->Get(2), "THREE");
  // An index past the end reads as an empty string and does not throw.
  EXPECT_EQ(lines->Get(7), "");

  // Past the last line a line is appended to a last line with text only.
  memo->SetText("last");
  lines->Insert(1, "after");
  EXPECT_EQ(memo->GetText(), "last\r\nafter");
  memo->SetText("");
  lines->Insert(1, "nowhere");
  EXPECT_EQ(memo->GetText(), "");

  // A lone LF and a lone CR both split lines and come out as CRLF; no break is added after the
  // last line.
  lines->SetTextStr("a\nb\rc");
  EXPECT_EQ(memo->GetText(), "a\r\nb\r\nc");
  EXPECT_EQ(lines->Count(), 3);
}

TEST_F(StdCtrls, AMemoWithoutWantReturnsDropsEnter) {
  auto* memo = Add<TMemo>({10, 10, 300, 200});
  Type(memo->Handle(), "a\rb");
  EXPECT_EQ(memo->GetText(), "a\r\nb");
  // With WantReturns on, a typed CR becomes a line break. Turned off, the CR is dropped and the
  // dialog code no longer claims all keys.
  memo->SetWantReturns(false);
  memo->SetText("");
  Type(memo->Handle(), "a\rb");
  EXPECT_EQ(memo->GetText(), "ab");
  EXPECT_EQ(SendMessageA(memo->Handle(), WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, 0);
}

// ---- combo boxes ----

TEST_F(StdCtrls, ADropDownListSelectsByMessageAndByKeyboard) {
  TComboBox* combo = Combo(csDropDownList, {"English", "French", "German"});
  combo->OnChange = MakeEvent<&Events::Change>(&events);
  combo->OnClick = MakeEvent<&Events::Click>(&events);
  char cls[32];
  GetClassNameA(combo->Handle(), cls, sizeof cls);
  EXPECT_STREQ(cls, "TComboBox");
  // A drop-down list has a list sub-window but no edit one.
  EXPECT_NE(combo->ListHandle(), nullptr);
  EXPECT_EQ(combo->EditHandle(), nullptr);

  combo->SetItemIndex(1);
  EXPECT_EQ(combo->GetText(), "French");
  EXPECT_TRUE(events.log.empty());  // set by code: no events
  // Down moves the choice from 1 to 2 and fires OnClick, then OnChange.
  Key(combo->Handle(), VK_DOWN);
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(combo->GetText(), "German");
  EXPECT_EQ(events.log, (std::vector<std::string>{"click", "change"}));

  // OnSelect takes the place of OnChange.
  combo->OnSelect = MakeEvent<&Events::Select>(&events);
  events.log.clear();
  combo->SetDroppedDown(true);
  EXPECT_TRUE(combo->DroppedDown());
  // Up moves back to 1, and Enter closes the open list.
  Key(combo->Handle(), VK_UP);
  Key(combo->Handle(), VK_RETURN);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->GetText(), "French");
  EXPECT_EQ(events.log, (std::vector<std::string>{"click", "select"}));
}

TEST_F(StdCtrls, AnItemIndexPastTheEndMeansNoChoice) {
  // For each style, index 2 with two items clears both choice and text, and a negative index also
  // reads back as -1. Each combo is freed so the next one starts fresh.
  for (TComboBoxStyle style : {csDropDown, csSimple, csDropDownList}) {
    TComboBox* combo = Combo(style, {"a", "b"});
    combo->SetItemIndex(1);
    combo->SetItemIndex(2);
    EXPECT_EQ(combo->ItemIndex(), -1) << style;
    EXPECT_EQ(combo->GetText(), "") << style;
    combo->SetItemIndex(-5);
    EXPECT_EQ(combo->ItemIndex(), -1) << style;
    Free(combo);
  }
}

TEST_F(StdCtrls, TheLibrarysAutoCompletionCompletesTypedPrefixes) {
  TComboBox* list = Combo(csDropDownList, {"English", "French", "German", "Greek"});
  // The long delay joins the typed characters into one prefix: "Gr" skips German and lands on
  // Greek.
  list->SetAutoCompleteDelay(10000);
  list->OnKeyPress = MakeEvent<&Events::Swallow>(&events);
  Type(list->Handle(), "Gr");
  EXPECT_EQ(list->GetText(), "Greek");
  // A key that matches nothing leaves the choice alone, but the handler still sees it exactly
  // once.
  Type(list->Handle(), "z");  // nothing starts with "Grz"
  EXPECT_EQ(list->GetText(), "Greek");
  EXPECT_EQ(events.keys, "Grz");  // once each, also when passed on to the list

  TComboBox* edit = Combo(csDropDown, {"Spanish", "Swedish"});
  // With an edit, completion fills in the text and selects the completed rest: the caret stays at
  // 2, and 5 of the 7 letters are selected.
  Type(edit->EditHandle(), "Sw");
  EXPECT_EQ(edit->GetText(), "Swedish");
  EXPECT_EQ(edit->SelStart(), 2);
  EXPECT_EQ(edit->SelLength(), 5);
}

TEST_F(StdCtrls, RecreatingAComboBoxKeepsItsItemsIndexAndText) {
  TComboBox* list = Combo(csDropDownList, {"b", "c", "a"});
  // Changing the style recreates the window; the items, the object attached to item 1 and the
  // index all carry over.
  list->Items()->PutObject(1, list);
  list->SetItemIndex(1);
  HWND old = list->Handle();
  list->SetStyle(csOwnerDrawFixed);
  EXPECT_NE(list->Handle(), old);
  EXPECT_EQ(list->Items()->Text(), "b\r\nc\r\na\r\n");
  EXPECT_EQ(list->Items()->GetObject(1), list);
  EXPECT_EQ(list->ItemIndex(), 1);

  TComboBox* edit = Combo(csDropDown, {"b", "a"});
  // Text that matches no item survives the recreation caused by SetSorted, while the items come
  // back sorted.
  edit->SetText("typed");
  edit->SetSorted(true);
  EXPECT_EQ(edit->Items()->Text(), "a\r\nb\r\n");
  EXPECT_EQ(edit->GetText(), "typed");
  EXPECT_NE(edit->EditHandle(), nullptr);
}

TEST_F(StdCtrls, AnExceptionInASubWindowReachesTheApplicationHandler) {
  // The handler is installed on the global Application only for the two sends and is reset before
  // the checks.
  Application->OnException = MakeEvent<&Events::OnException>(&events);
  auto* combo = Add<TThrowingCombo>({10, 10, 200, 30});
  SendMessageA(combo->EditHandle(), WM_APP, 0, 0);
  SendMessageA(combo->ListHandle(), WM_APP, 0, 0);
  Application->OnException = TExceptionEvent();
  EXPECT_EQ(events.log, (std::vector<std::string>{"bad item", "bad item"}));
  // After both exceptions, the combo still takes input normally.
  Type(combo->EditHandle(), "ok");
  EXPECT_EQ(combo->GetText(), "ok");
}

TEST_F(StdCtrls, AnOwnerDrawnComboDrawsItsItemsThroughItsHandler) {
  DrawLog log;
  TComboBox* combo = Combo(csOwnerDrawFixed, {"a", "b"});
  // The item height reaches the window. Repainting draws the chosen item in the edit part, which
  // is flagged odComboBoxEdit.
  combo->SetItemHeight(24);
  combo->OnDrawItem = MakeEvent<&DrawLog::Draw>(&log);
  EXPECT_EQ(SendMessageA(combo->Handle(), CB_GETITEMHEIGHT, 0, 0), 24);
  combo->SetItemIndex(1);
  InvalidateRect(combo->Handle(), nullptr, TRUE);
  UpdateWindow(combo->Handle());
  ASSERT_FALSE(log.items.empty());
  EXPECT_EQ(log.items.back().first, 1);
  EXPECT_TRUE(log.items.back().second.Contains(odComboBoxEdit));
}

// ---- list boxes ----

TEST_F(StdCtrls, AListBoxKeepsItsItemsAcrossANewWindow) {
  auto* list = Add<TListBox>({10, 10, 150, 100});
  // Small integers cast to pointers, 1 to 20, are attached as objects to track where each item
  // goes. Move(0, 19) sends item 0 to the end, so index 0 now holds the item with object 2.
  for (int i = 0; i < 20; ++i) list->Items()->AddObject("item " + IntToStr(i), reinterpret_cast<TObject*>(i + 1));
  list->Items()->Move(0, 19);
  EXPECT_EQ(list->Items()->Get(19), "item 0");
  EXPECT_EQ(list->Items()->GetObject(19), reinterpret_cast<TObject*>(1));
  list->SetTopIndex(5);
  list->SetItemIndex(7);
  HWND old = list->Handle();
  // The style change recreates the window; the count, objects, top index and item index all
  // survive it.
  list->SetStyle(lbOwnerDrawFixed);
  EXPECT_NE(list->Handle(), old);
  EXPECT_EQ(list->Items()->Count(), 20);
  EXPECT_EQ(list->Items()->GetObject(0), reinterpret_cast<TObject*>(2));
  EXPECT_EQ(list->TopIndex(), 5);
  EXPECT_EQ(list->ItemIndex(), 7);
  // IndexOf ignores case; after the move, "item 3" sits at index 2.
  EXPECT_EQ(list->Items()->IndexOf("ITEM 3"), 2);
  // Unlike memo lines, reading past the end throws.
  EXPECT_THROW(list->Items()->Get(20), EStringListError);
}

TEST_F(StdCtrls, AMultiSelectListCopiesItsSelection) {
  auto* from = Add<TListBox>({10, 10, 150, 100});
  auto* to = Add<TListBox>({160, 10, 300, 100});
  from->SetMultiSelect(true);
  for (const char* s : {"a", "b", "c", "d"}) from->Items()->Add(s);
  from->SetSelected(1, true);
  from->SetSelected(3, true);
  EXPECT_EQ(from->SelCount(), 2);
  // CopySelection adds only the selected items, b and d, to the other list; DeleteSelected then
  // leaves a and c.
  from->CopySelection(to);
  EXPECT_EQ(to->Items()->Text(), "b\r\nd\r\n");
  from->DeleteSelected();
  EXPECT_EQ(from->Items()->Text(), "a\r\nc\r\n");
}

TEST_F(StdCtrls, AVirtualListBoxTakesItsItemsFromItsEvents) {
  DrawLog log;
  auto* list = Add<TListBox>({10, 10, 150, 100});
  list->SetStyle(lbVirtual);
  list->OnData = MakeEvent<&DrawLog::Data>(&log);
  // A virtual list stores no strings: both Get and LB_GETTEXT ask OnData, and the message returns
  // the length 6 of "row 12".
  list->SetCount(1000);
  EXPECT_EQ(list->Items()->Count(), 1000);
  EXPECT_EQ(list->Items()->Get(999), "row 999");
  char buf[32] = {};
  EXPECT_EQ(SendMessageA(list->Handle(), LB_GETTEXT, 12, reinterpret_cast<LPARAM>(buf)), 6);
  EXPECT_STREQ(buf, "row 12");
  // Index 1000 is past a count of 1000, so the window answers LB_ERR; and in the standard style,
  // SetCount throws.
  EXPECT_EQ(SendMessageA(list->Handle(), LB_GETTEXTLEN, 1000, 0), LB_ERR);
  list->SetStyle(lbStandard);
  EXPECT_THROW(list->SetCount(3), EListError);
}

TEST_F(StdCtrls, TypingInAListBoxSearchesItsItems) {
  auto* list = Add<TListBox>({10, 10, 150, 100});
  for (const char* s : {"apple", "banana", "blueberry", "cherry"}) list->Items()->Add(s);
  list->SetAutoCompleteDelay(10000);
  list->OnClick = MakeEvent<&Events::Click>(&events);
  // "b" selects banana and "bl" selects blueberry at 2; each selection fires OnClick, giving two
  // clicks.
  Type(list->Handle(), "bl");
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(events.log, (std::vector<std::string>{"click", "click"}));
}

// ---- buttons, check boxes, group boxes, labels ----

TEST_F(StdCtrls, ClickingACheckBoxTogglesItsState) {
  auto* box = Add<TCheckBox>({10, 10, 200, 30});
  box->SetCaption("&Confirm");
  box->OnClick = MakeEvent<&Events::Click>(&events);
  // Each BM_CLICK toggles the box and fires OnClick, so two clicks log two events.
  SendMessageA(box->Handle(), BM_CLICK, 0, 0);
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(SendMessageA(box->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
  SendMessageA(box->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(box->State(), cbUnchecked);
  EXPECT_EQ(events.log.size(), 2u);

  // With AllowGrayed, Toggle cycles from unchecked through grayed and checked back to unchecked.
  box->SetAllowGrayed(true);
  std::vector<TCheckBoxState> states;
  for (int i = 0; i < 3; ++i) {
    box->Toggle();
    states.push_back(box->State());
  }
  EXPECT_EQ(states, (std::vector<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked}));
  box->SetState(cbGrayed);
  EXPECT_EQ(SendMessageA(box->Handle(), BM_GETCHECK, 0, 0), BST_INDETERMINATE);

  // Alt+C: focus and toggle.
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'c', 0), 1);
  EXPECT_TRUE(box->Focused());
  EXPECT_EQ(box->State(), cbChecked);
}

TEST_F(StdCtrls, AGroupBoxFramesItsChildrenAndPassesItsAcceleratorOn) {
  form->SetColor(clBtnFace);
  auto* group = Add<TGroupBox>({10, 10, 210, 130});
  group->SetCaption("&Options");
  auto* edit = New<TEdit>(form.get());
  edit->SetParent(group);
  edit->SetAlign(alClient);
  EXPECT_GT(edit->Top(), 10);  // below the caption
  // The group's accelerator 'o' moves focus on to its child edit.
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'o', 0), 1);
  EXPECT_TRUE(edit->Focused());
  Image shot = SaveWindowScreenshot(group->Handle(), "classlib-groupbox");
  int caption = 0;
  // Counts black pixels in the strip where the caption is drawn; more than ten means the caption
  // text was painted.
  for (int x = 8; x < 60; ++x)
    for (int y = 0; y < 14; ++y)
      if (shot.At(x, y) == 0) ++caption;
  EXPECT_GT(caption, 10);
}

TEST_F(StdCtrls, ALabelSizesItselfAndPassesItsAcceleratorToItsControl) {
  auto* label = Add<TLabel>({10, 10, 20, 20});
  auto* edit = Add<TEdit>({10, 40, 200, 64});
  label->SetCaption("&Name of the partner");
  label->SetFocusControl(edit);
  // With AutoSize on, the shorter caption gives a narrower label.
  const int wide = label->Width();
  label->SetCaption("&N");
  EXPECT_LT(label->Width(), wide);
  EXPECT_GT(label->Height(), 5);
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'n', 0), 1);
  EXPECT_TRUE(edit->Focused());
  // Without ShowAccelChar, the & has no meaning, so 'n' is not handled and Perform returns 0.
  label->SetShowAccelChar(false);
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'n', 0), 0);
}

// Under some renderers glyphs advance by other widths than text
// measurement reports (every "." in 11-pixel Tahoma is drawn a pixel
// wider under Wine); a label as wide as its measured text still shows
// all of it, in every alignment: the same pixels as the text left-aligned
// where it begins, with room to spare.
TEST_F(StdCtrls, ALabelShowsAllOfATextItsWidthWasMeasuredFor) {
  // Alignment, room beside the measured width, where the text begins.
  struct Case {
    TAlignment alignment;
    int room;
    int start;
  };
  int top = 10;
  // Centred text with 2 spare pixels starts 1 pixel in; right-justified text with 10 spare starts
  // 10 in.
  for (const Case& c : {Case{taLeftJustify, 0, 0}, Case{taCenter, 2, 1}, Case{taRightJustify, 10, 10}}) {
    auto* label = Add<TLabel>({60, top, 70, top + 20});
    label->Font()->SetName("Tahoma");
    label->Font()->SetHeight(-11);
    label->SetCaption("1.0.0.0.0");
    const int measured = label->Width();
    label->SetAutoSize(false);
    label->SetAlignment(c.alignment);
    label->SetWidth(measured + c.room);
    PumpMessages(50);
    // The captured area reaches 20 pixels left of the label at 60 and 20 past its widest right
    // edge, so text drawn outside the label would show too.
    const RECT area{40, top, 60 + measured + c.room + 20, top + label->Height()};
    const Image shown = CaptureClient(form->Handle(), area);
    label->SetAlignment(taLeftJustify);
    // Redrawn left-aligned at the expected start and with extra width, the label must give
    // identical pixels, showing that the aligned text was drawn in full.
    label->SetBounds(60 + c.start, top, measured + 20, label->Height());
    PumpMessages(50);
    EXPECT_EQ(CaptureClient(form->Handle(), area).pixels, shown.pixels)
        << "alignment " << static_cast<int>(c.alignment);
    top += 30;
  }
}
