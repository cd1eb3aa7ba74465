// The viewer's list box, splitter and date-time picker through real
// windows and messages, with Chinese text on the Western code page (1252),
// where it has no 8-bit form.
#include <gtest/gtest.h>


#include "EightBitPlatform.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "UcForms.h"
#include "UcViewerCtrls.h"

namespace {

// Drives the Unicode list box, splitter and date-time picker through real windows. Each test shows
// a fresh form, places controls on it with Add and sends Win32 messages straight to their handles.
// Results are checked against both the wide item view and the library's 8-bit view. Events
// collects the draw, data and change callbacks bound with MakeEvent, and the three string lists
// serve only as distinct object pointers. The last two tests load a published form description,
// once normally and once under TEightBitPlatform, where the same list box runs as an 8-bit window.
const WideString kZhangSan = L"\x5F20\x4E09";  // 张三
const WideString kLiSi = L"\x674E\x56DB";      // 李四

// Counts and records control callbacks. The data handlers build text from the index, so item 2
// becomes kZhangSan followed by '2', or "item2" from the 8-bit handler.
struct Events : TObject {
  std::vector<int> drawn;
  int changes = 0;
  void Draw(TWinControl*, int index, TRect, TOwnerDrawState) { drawn.push_back(index); }
  void WideData(TWinControl*, int index, WideString& data) { data = kZhangSan + static_cast<WideChar>(L'0' + index); }
  void AnsiData(TWinControl*, int index, AnsiString& data) { data = "item" + std::to_string(index); }
  void Change(TObject*) { ++changes; }
};

// Reads the window class name into a 64-character buffer, enough for the class names compared
// here.
WideString ClassOf(HWND wnd) {
  wchar_t name[64] = {};
  GetClassNameW(wnd, name, 64);
  return name;
}

// Asks the window itself for an item through LB_GETTEXT, bypassing the control's item list; the
// buffer limits this to short items.
WideString WindowItem(HWND list, int index) {
  wchar_t item[64] = {};
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item));
  return item;
}

class UcViewerCtrls : public testing::Test {
 protected:
  TOwn<TUcForm> form{NewForm<TUcForm>(nullptr)};
  Events events;
  void SetUp() override {
    form->SetBounds(100, 100, 420, 320);
    form->Show();
  }
  // Creates a control with the form as owner and parent, turning the RECT's right and bottom edges
  // into a size, so {10, 10, 200, 110} gives a 190 by 100 box at 10, 10.
  template <class T> T* Add(RECT r) {
    T* c = New<T>(form.get());
    c->SetParent(form.get());
    c->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    return c;
  }
  TUcListBox* List(std::initializer_list<WideString> items) {
    auto* list = Add<TUcListBox>({10, 10, 200, 110});
    for (const WideString& item : items) list->Items()->Add(item);
    return list;
  }
  // Markers for the items' objects.
  TOwn<TStringList> first = Make<TStringList>(), second = Make<TStringList>(), third = Make<TStringList>();
};

// ---- list box ----

TEST_F(UcViewerCtrls, ListBoxItemsAreWideInAUnicodeWindow) {
  TUcListBox* list = List({L"alice", kZhangSan});
  HWND w = list->Handle();
  // The control registers its own window class, so the handle is a Unicode window and the text
  // read back from it is the real wide string.
  EXPECT_EQ(ClassOf(w), L"TUcListBox.UnicodeClass");
  EXPECT_TRUE(IsWindowUnicode(w));
  EXPECT_EQ(list->Items()->GetCount(), 2);
  EXPECT_EQ(list->Items()->Get(1), kZhangSan);
  EXPECT_EQ(WindowItem(w, 1), kZhangSan);
  // Two Chinese characters become two question marks in the 8-bit view.
  EXPECT_EQ(list->TCustomListBox::Items()->Get(1), "??");  // the library's 8-bit view

  try {
    // Index 2 of a two-item list raises EStringListError naming the index.
    list->Items()->Get(2);
    FAIL() << "no error past the end";
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), L"List index out of bounds (2)");
  }
  try {
    // An insert at 5 in a two-item list is passed to the window, and its refusal surfaces as
    // EOutOfResources rather than as an index error.
    list->Items()->Insert(5, kLiSi);
    FAIL() << "the system took an item past the end";
  } catch (const EOutOfResources& e) {
    EXPECT_EQ(e.Message(), L"Unable to insert a line");
  }
}

TEST_F(UcViewerCtrls, IndexOfFindsWholeItemsIgnoringCase) {
  TUcListBox* list = List({L"Alice", L"alice", L"Bob Smith", kZhangSan});
  struct Case {
    WideString name;
    int index;
  };
  // Only whole items match and Latin case is ignored; the first of equal items wins, so both
  // spellings of alice give 0, while a prefix, a longer name or a single Chinese character gives
  // -1.
  for (const Case& c : {Case{L"ALICE", 0}, Case{L"alice", 0}, Case{L"bob smith", 2}, Case{kZhangSan, 3},
                        Case{L"Bob", -1}, Case{L"Alice2", -1}, Case{L"\x5F20", -1}}) {
    SCOPED_TRACE(WideStringToAnsi(c.name));
    EXPECT_EQ(list->Items()->IndexOf(c.name), c.index);
  }
}

TEST_F(UcViewerCtrls, PutExchangeAndMoveKeepObjectsAndSelection) {
  TUcListBox* list = Add<TUcListBox>({10, 10, 200, 110});
  list->Items()->AddObject(L"a", first.get());
  list->Items()->AddObject(L"b", second.get());
  list->Items()->AddObject(L"c", third.get());
  list->SetItemIndex(0);

  // Put replaces only the text; the object stays and the selection is unchanged.
  list->Items()->Put(0, kZhangSan);
  EXPECT_EQ(list->Items()->Get(0), kZhangSan);
  EXPECT_EQ(list->Items()->GetObject(0), first.get());
  EXPECT_EQ(list->ItemIndex(), 0);

  list->Items()->Exchange(0, 2);
  EXPECT_EQ(list->Items()->Get(0), L"c");
  EXPECT_EQ(list->Items()->Get(2), kZhangSan);
  EXPECT_EQ(list->Items()->GetObject(0), third.get());
  EXPECT_EQ(list->Items()->GetObject(2), first.get());
  EXPECT_EQ(list->ItemIndex(), 2);  // the selection went with the item

  // Moving item 2 to 1 shifts b down to 2, and both objects travel with their texts.
  list->Items()->Move(2, 1);
  EXPECT_EQ(list->Items()->Get(1), kZhangSan);
  EXPECT_EQ(list->Items()->GetObject(1), first.get());
  EXPECT_EQ(list->Items()->Get(2), L"b");
  EXPECT_EQ(list->Items()->GetObject(2), second.get());
}

TEST_F(UcViewerCtrls, RemakingTheWindowKeepsItemsScrollPositionAndSelection) {
  TUcListBox* list = List({});
  // Thirty items make the list scroll; only item 12 carries an object, so its survival shows
  // objects are carried per item.
  for (int i = 0; i < 30; ++i) list->Items()->AddObject(kZhangSan + std::to_wstring(i), i == 12 ? first.get() : nullptr);
  list->SetTopIndex(10);
  list->SetItemIndex(12);
  HWND before = list->Handle();

  list->SetBorderStyle(bsNone);  // the library makes the window again
  // A new handle proves the window was rebuilt, so every check below is on state carried over from
  // the old window.
  ASSERT_NE(list->Handle(), before);
  ASSERT_EQ(list->Items()->GetCount(), 30);
  EXPECT_EQ(list->Items()->Get(29), kZhangSan + L"29");
  EXPECT_EQ(list->Items()->GetObject(12), first.get());
  EXPECT_EQ(list->TopIndex(), 10);
  EXPECT_EQ(list->ItemIndex(), 12);
}

TEST_F(UcViewerCtrls, VirtualItemsComeFromTheDataEvents) {
  TUcListBox* list = Add<TUcListBox>({10, 10, 200, 110});
  // In virtual style, item text comes only from the data events, and SetCount decides how many
  // items there are.
  list->SetStyle(lbVirtual);
  list->SetCount(3);
  HWND w = list->Handle();
  EXPECT_EQ(SendMessageW(w, LB_GETTEXTLEN, 0, 0), LB_ERR);  // no event

  // With only the library's 8-bit handler set, its text is widened for the wide view.
  list->TCustomListBox::OnData = MakeEvent<&Events::AnsiData>(&events);
  EXPECT_EQ(list->Items()->Get(1), L"item1");

  // Once the wide handler is set it is used, and the window's length of 3 counts two Chinese
  // characters plus the digit.
  list->OnData = MakeEvent<&Events::WideData>(&events);
  EXPECT_EQ(list->Items()->Get(2), kZhangSan + L"2");
  EXPECT_EQ(SendMessageW(w, LB_GETTEXTLEN, 2, 0), 3);
  EXPECT_EQ(WindowItem(w, 0), kZhangSan + L"0");
  // Indices before the first item and past the last get LB_ERR for both length and text, even with
  // a null buffer.
  for (int outside : {-1, 3}) {
    EXPECT_EQ(SendMessageW(w, LB_GETTEXTLEN, static_cast<WPARAM>(outside), 0), LB_ERR);
    EXPECT_EQ(SendMessageW(w, LB_GETTEXT, static_cast<WPARAM>(outside), 0), LB_ERR);
  }
}

TEST_F(UcViewerCtrls, OwnerDrawnItemsShowTheirWideText) {
  // The third item is empty, so its band is background only and supplies the reference pixel.
  TUcListBox* list = List({kZhangSan, L"??", L""});
  list->SetStyle(lbOwnerDrawFixed);
  // With 20-pixel items, item n covers rows 2 + 20n up to 2 + 20(n + 1) inside the frame; item 1
  // spans rows 22 to 41.
  list->SetItemHeight(20);
  list->Update();
  PumpMessages(100);
  const Image image = CaptureWindow(list->Handle());
  // Ink in a row band of the item, inside the list box's frame.
  auto ink = [&](int item) {
    std::vector<std::uint32_t> band;
    for (int y = 2 + item * 20; y < 2 + (item + 1) * 20; ++y)
      for (int x = 2; x < image.width - 20; ++x) band.push_back(image.At(x, y));
    return band;
  };
  // An item has ink when any pixel in its band differs from the first pixel of the empty item's
  // band.
  auto hasInk = [&](int item) {
    for (std::uint32_t p : ink(item))
      if (p != ink(2).front()) return true;
    return false;
  };
  EXPECT_TRUE(hasInk(0));
  EXPECT_TRUE(hasInk(1));
  EXPECT_FALSE(hasInk(2));
  EXPECT_NE(ink(0), ink(1));  // the Chinese item is not drawn as its 8-bit "??"

  // With a drawing handler set, the full repaint calls it once per item, in index order, instead
  // of drawing the text.
  list->OnDrawItem = MakeEvent<&Events::Draw>(&events);
  InvalidateRect(list->Handle(), nullptr, TRUE);
  PumpMessages(100);
  EXPECT_EQ(events.drawn, (std::vector<int>{0, 1, 2}));
}

TEST_F(UcViewerCtrls, CopySelectionAddsWideItemsWithTheirObjects) {
  TUcListBox* source = List({});
  source->Items()->AddObject(kZhangSan, first.get());
  source->Items()->AddObject(L"alice", second.get());
  source->Items()->AddObject(kLiSi, third.get());
  auto* target = Add<TUcListBox>({220, 10, 400, 110});

  source->CopySelection(target);  // nothing selected
  EXPECT_EQ(target->Items()->GetCount(), 0);
  source->SetItemIndex(2);
  // With single selection, the item index alone decides what is copied, and the object pointer
  // goes with the text.
  source->CopySelection(target);
  ASSERT_EQ(target->Items()->GetCount(), 1);
  EXPECT_EQ(target->Items()->Get(0), kLiSi);
  EXPECT_EQ(target->Items()->GetObject(0), third.get());

  source->SetMultiSelect(true);
  source->SetSelected(0, true);
  source->SetSelected(2, true);
  target->Items()->Clear();
  // In multi-select, every selected item is copied in list order and the unselected alice is
  // skipped.
  source->CopySelection(target);
  ASSERT_EQ(target->Items()->GetCount(), 2);
  EXPECT_EQ(target->Items()->Get(0), kZhangSan);
  EXPECT_EQ(target->Items()->GetObject(0), first.get());
  EXPECT_EQ(target->Items()->Get(1), kLiSi);
}

// ---- splitter ----

TEST_F(UcViewerCtrls, SplitterShowsItsWideHintAndResizesThePartnerList) {
  auto* list = List({kZhangSan});
  // The list and splitter are both aligned left, so the splitter sits on the list's right edge and
  // resizes it when dragged.
  list->SetAlign(alLeft);
  list->SetWidth(150);
  auto* splitter = Add<TUcSplitter>({150, 0, 153, 200});
  splitter->SetAlign(alLeft);
  splitter->SetHint(L"\x62D6\x52A8");  // 拖动
  EXPECT_EQ(splitter->Hint(), L"\x62D6\x52A8");

  THintInfo info;
  info.HintControl = splitter;
  info.HintWindowClass = THintWindow::StaticClass();
  // Showing the hint swaps in a Unicode hint window class and leaves the wide hint where
  // GetWideHintFromHintInfo reads it.
  splitter->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_TRUE(info.HintWindowClass->InheritsFrom(TUcCustomHintWindow::StaticClass()));
  EXPECT_EQ(GetWideHintFromHintInfo(info), L"\x62D6\x52A8");

  // Dragged 40 pixels to the right, as the mouse does it.
  HWND parent = form->Handle();
  // The press lands one pixel inside the splitter, in the form's client coordinates, because the
  // mouse messages go to the form's window.
  const int x = splitter->Left() + 1, y = 50;
  SendMessageW(parent, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageW(parent, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 40, y));
  SendMessageW(parent, WM_LBUTTONUP, 0, MAKELPARAM(x + 40, y));
  // A 40-pixel drag widens the 150-pixel list to 190.
  EXPECT_EQ(list->Width(), 190);
}

// ---- date-time picker ----

TEST_F(UcViewerCtrls, DatePickerIsAUnicodeCommonControl) {
  auto* picker = Add<TUcDateTimePicker>({10, 10, 160, 31});
  // A leap day checks that the date reaches the window unchanged.
  picker->SetDate(EncodeDate(2024, 2, 29));
  HWND w = picker->Handle();
  EXPECT_EQ(ClassOf(w), L"TUcDateTimePicker.UnicodeClass");
  EXPECT_TRUE(IsWindowUnicode(w));
  SYSTEMTIME shown{};
  // GDT_VALID means the window holds a date rather than the unchecked state.
  EXPECT_EQ(SendMessageW(w, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shown)), GDT_VALID);
  EXPECT_EQ(shown.wYear, 2024);
  EXPECT_EQ(shown.wMonth, 2);
  EXPECT_EQ(shown.wDay, 29);
}

TEST_F(UcViewerCtrls, TheFirstClickOnAPickerWithACheckBoxIsReportedAsAChange) {
  struct Case {
    bool showCheckbox;
    int afterFirst, afterSecond;
  };
  // With a check box, the first click counts as one change and the second adds none; without a
  // check box, no click counts.
  for (const Case& c : {Case{true, 1, 1}, Case{false, 0, 0}}) {
    SCOPED_TRACE(c.showCheckbox);
    auto* picker = Add<TUcDateTimePicker>({10, 10, 160, 31});
    picker->SetShowCheckbox(c.showCheckbox);
    picker->OnChange = MakeEvent<&Events::Change>(&events);
    // events is shared by both cases, so the counter is reset for each.
    events.changes = 0;
    HWND w = picker->Handle();
    // On the day field, not on the check box nor the drop-down button.
    const LPARAM day = MAKELPARAM(60, 10);
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, day);
    SendMessageW(w, WM_LBUTTONUP, 0, day);
    EXPECT_EQ(events.changes, c.afterFirst);
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, day);
    SendMessageW(w, WM_LBUTTONUP, 0, day);
    EXPECT_EQ(events.changes, c.afterSecond);

    picker->RecreateWnd();  // a new window: its first click counts again
    w = picker->Handle();
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, day);
    SendMessageW(w, WM_LBUTTONUP, 0, day);
    // After the rebuild the first click counts again, giving 2 with a check box and 0 without.
    EXPECT_EQ(events.changes, c.afterSecond + c.afterFirst);
    // Each case frees its picker before the next case adds another at the same place.
    Free(picker);
  }
}

TEST_F(UcViewerCtrls, TheFirstClickTakesOverTheCheckBoxStateOfTheWindow) {
  auto* picker = Add<TUcDateTimePicker>({10, 10, 160, 31});
  picker->SetShowCheckbox(true);
  HWND w = picker->Handle();
  ASSERT_TRUE(picker->Checked());
  // The box was unticked in the window without a notification.
  SYSTEMTIME st{};
  // GDT_NONE unticks the window's box directly, so the control learns of it only through the
  // click.
  SendMessageW(w, DTM_SETSYSTEMTIME, GDT_NONE, reinterpret_cast<LPARAM>(&st));
  const LPARAM day = MAKELPARAM(60, 10);
  SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, day);
  SendMessageW(w, WM_LBUTTONUP, 0, day);
  // The click makes the control take the window's state, so Checked turns false.
  EXPECT_FALSE(picker->Checked());
}

TEST_F(UcViewerCtrls, TheCheckBoxStateSurvivesANewWindow) {
  auto* picker = Add<TUcDateTimePicker>({10, 10, 160, 31});
  picker->SetShowCheckbox(true);
  SYSTEMTIME st{};
  // Both states are tried, so the rebuild is shown to restore each one and not just the default.
  for (bool checked : {false, true}) {
    picker->SetChecked(checked);
    picker->RecreateWnd();
    EXPECT_EQ(picker->Checked(), checked);
    // The rebuilt window reports GDT_VALID for a ticked box and GDT_NONE for an unticked one.
    EXPECT_EQ(SendMessageW(picker->Handle(), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)),
              checked ? GDT_VALID : GDT_NONE);
  }
}

// ---- form reading ----

class TfrmViewerCtrls : public TUcForm {
  DECLARE_CLASS(TfrmViewerCtrls, TUcForm)
 public:
  TUcListBox* lstFriendList = nullptr;
  TUcSplitter* UcSplitter1 = nullptr;
  TUcDateTimePicker* dtpDay = nullptr;
};
// Publishing the fields lets loading the form set them to the controls of the same names in its
// description.
BEGIN_PUBLISHED(TfrmViewerCtrls)
  PUBLISH_FIELD(TfrmViewerCtrls, lstFriendList)
  PUBLISH_FIELD(TfrmViewerCtrls, UcSplitter1)
  PUBLISH_FIELD(TfrmViewerCtrls, dtpDay)
END_PUBLISHED

TEST(UcViewerCtrlsForm, ReadsWideItemsAndHintsFromTheDescription) {
  // The class is registered before the form is made, so its description can be found and read.
  RegisterClasses({TfrmViewerCtrls::StaticClass()});
  const TOwn<TfrmViewerCtrls> form = Make<TfrmViewerCtrls>(nullptr);
  ASSERT_EQ(form->lstFriendList->Items()->GetCount(), 2);
  EXPECT_EQ(form->lstFriendList->Items()->Get(1), kZhangSan);
  EXPECT_EQ(form->lstFriendList->Hint(), L"\x597D\x53CB\x5217\x8868");
  EXPECT_EQ(form->UcSplitter1->Hint(), L"\x62D6\x52A8");
  EXPECT_EQ(form->dtpDay->Hint(), L"\x65E5\x671F");
  EXPECT_TRUE(form->dtpDay->ShowCheckbox());
  // The description stores a shown but unticked box.
  EXPECT_FALSE(form->dtpDay->Checked());
}

TEST(UcViewerCtrlsForm, OffTheUnicodePlatformTheListBoxKeepsItsItemsInEightBit) {
  RegisterClasses({TfrmViewerCtrls::StaticClass()});
  // With this platform object in place, the form's list box is made as a plain 8-bit window under
  // the base class name.
  TEightBitPlatform platform;
  const TOwn<TfrmViewerCtrls> form = Make<TfrmViewerCtrls>(nullptr);
  TUcListBox* list = form->lstFriendList;
  const HWND w = list->Handle();
  EXPECT_FALSE(IsWindowUnicode(w));
  EXPECT_EQ(ClassOf(w), L"TUcListBox");
  ASSERT_EQ(list->Items()->GetCount(), 2);
  EXPECT_EQ(list->Items()->Get(0), L"alice");
  EXPECT_EQ(list->Items()->Get(1), L"??");  // as the code page holds the Chinese name
  EXPECT_EQ(list->Items()->IndexOf(L"ALICE"), 0);
  // In 8-bit mode IndexOf still ignores case, but it matches only whole items.
  EXPECT_EQ(list->Items()->IndexOf(L"ali"), -1);
  list->Items()->Insert(1, L"Bob");
  list->Items()->Put(0, L"carol");
  EXPECT_EQ(list->Items()->Get(0), L"carol");
  EXPECT_EQ(list->Items()->Get(1), L"Bob");
  // After the insert there are three items, so index 3 is past the end.
  EXPECT_THROW(list->Items()->Get(3), EStringListError);

  // A virtual list box answers in 8-bit, with the length of what it copies.
  struct Texts : TObject {
    std::vector<WideString> texts;
    void Data(TWinControl*, int index, WideString& data) { data = texts.at(index); }
  } data;
  data.texts = {kZhangSan + L"1", L"\xD83D\xDE00 smile"};
  auto* virtualList = New<TUcListBox>(form.get());
  virtualList->SetParent(form.get());
  virtualList->SetStyle(lbVirtual);
  virtualList->SetCount(2);
  virtualList->OnData = MakeEvent<&Texts::Data>(&data);
  const HWND v = virtualList->Handle();
  for (int i = 0; i < 2; ++i) {
    // The expected 8-bit text is taken from WideStringToAnsi rather than written out.
    const AnsiString expected = WideStringToAnsi(data.texts[i]);
    char text[32] = {};
    // Both the length and the copy report the size of the converted text, so a buffer sized from
    // LB_GETTEXTLEN holds the whole item.
    EXPECT_EQ(SendMessageA(v, LB_GETTEXTLEN, i, 0), static_cast<LRESULT>(expected.size()));
    EXPECT_EQ(SendMessageA(v, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text)), static_cast<LRESULT>(expected.size()));
    EXPECT_EQ(AnsiString(text), expected);
  }
  EXPECT_EQ(virtualList->Items()->Get(0), L"??1");
}

}  // namespace
