// The Unicode standard controls through real windows and messages, with
// Chinese text on the Western code page (1252), where it has no 8-bit form.
#include <gtest/gtest.h>

#include <richedit.h>

#include "Screenshot.h"
#include "TestEnvironment.h"
#include "Themes.h"
#include "UcMenus.h"
#include "UcStdCtrls.h"

namespace {

// Every character below lies outside code page 1252, so each one turns into '?' in the library's
// 8-bit text; that is why the 8-bit views in these tests read as runs of '?'.
const WideString kZhong = L"\x4E2D";                   // 中
const WideString kChinese = L"\x4E2D\x6587";           // 中文
const WideString kEnglish = L"\x82F1\x6587";           // 英文
const WideString kLanguages = L"\x7FFB\x8BD1\x8BED\x79CD";  // 翻译语种

// Records each handler call in order so a test can compare the whole sequence. Key also keeps
// every key the library hands to OnKeyPress, and it throws on '!' so that exception routing can be
// tested.
struct Events : TObject {
  std::vector<std::string> log;
  std::vector<int> keys;
  void Change(TObject*) { log.push_back("change"); }
  void Click(TObject*) { log.push_back("click"); }
  void Select(TObject*) { log.push_back("select"); }
  void Key(TObject*, char& key) {
    // Cast through unsigned char so keys above 127 are logged as 128 to 255 rather than as
    // negative numbers; for example, the 255 expected for a Chinese character.
    keys.push_back(static_cast<unsigned char>(key));
    if (key == '!') throw EConvertError("no exclamations");
  }
  // The message is converted to 8-bit text so the log holds plain strings; the messages these
  // tests throw are ASCII, so they convert unchanged.
  void OnException(TObject*, const Exception& e) { log.push_back(WideStringToAnsi(e.Message())); }
};

// Each test gets a fresh 420×320 form that is shown before the test body runs. Add, Combo and
// New<T> create controls with that form as their owner.
class UcStdCtrls : public testing::Test {
 protected:
  TOwn<TUcForm> form{NewForm<TUcForm>(nullptr)};
  Events events;
  void SetUp() override {
    form->SetBounds(100, 100, 420, 320);
    // Shown here so that the focus checks and the window screenshots in the tests work on a
    // visible window.
    form->Show();
  }
  // Takes the box as left, top, right, bottom and turns it into a size: {10, 10, 250, 34} becomes
  // 240×24 at (10, 10). The parent defaults to the form; a group box is passed for nested
  // controls.
  template <class T> T* Add(RECT r, TWinControl* parent = nullptr) {
    T* c = New<T>(form.get());
    c->SetParent(parent ? parent : form.get());
    c->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    return c;
  }
  static void Type(HWND wnd, const WideString& text) {
    // Sends one WM_CHAR for each UTF-16 unit through the wide API, with a repeat count of 1.
    // SendMessageW runs the handler before it returns, so the checks that follow already see the
    // result.
    for (WideChar c : text) SendMessageW(wnd, WM_CHAR, c, 1);
  }
  // A key press as a pair: the down message, then the up message with its lParam marked as a
  // release.
  static void Key(HWND wnd, WPARAM key) {
    SendMessageW(wnd, WM_KEYDOWN, key, 1);
    SendMessageW(wnd, WM_KEYUP, key, 0xC0000001);
  }
  static WideString WindowText(HWND wnd) {
    // Fixed buffers: text longer than 255 units (or 63 for class names) is cut, which is enough
    // for the short texts used here.
    wchar_t buf[256] = {};
    GetWindowTextW(wnd, buf, 256);
    return buf;
  }
  static WideString ClassOf(HWND wnd) {
    wchar_t buf[64] = {};
    GetClassNameW(wnd, buf, 64);
    return buf;
  }
  // The style is set before any item is added, so the items go into the window of the chosen
  // style.
  TUcComboBox* Combo(TComboBoxStyle style, std::initializer_list<WideString> items) {
    auto* combo = Add<TUcComboBox>({10, 10, 250, 30});
    combo->SetStyle(style);
    for (const WideString& item : items) combo->Items()->Add(item);
    return combo;
  }
};

// A memo whose window is a Unicode EDIT, with wide lines over its 8-bit ones.
class TUcTestMemo : public TCustomMemo {
  DECLARE_CLASS(TUcTestMemo, TCustomMemo)
 public:
  TUcMemoStrings* wide = nullptr;
  // The wide list is built over the memo's own Lines(), after the base Create has run.
  void Create(TComponent* owner) override {
    TCustomMemo::Create(owner);
    wide = New<TUcMemoStrings>(this, Lines());
  }
  void Destroy() override {
    TCustomMemo::Destroy();
    // Freed after the base Destroy, and the pointer is reset to null.
    FreeAndNil(wide);
  }
  // Gives the memo a wide EDIT window, so text typed or set through the wide API reaches it
  // without an 8-bit round trip.
  void CreateWindowHandle(const TCreateParams& p) override { CreateUnicodeHandle(this, p, L"EDIT"); }
};
IMPLEMENT_CLASS(TUcTestMemo)

// The same over a "RichEdit20W" window, whose lines keep lone CRs.
class TUcTestRichMemo : public TUcTestMemo {
  DECLARE_CLASS(TUcTestRichMemo, TUcTestMemo)
 public:
  void Create(TComponent* owner) override {
    // Loads the rich edit library first, so the "RichEdit20W" class is registered before anything
    // makes this control's window.
    LoadLibraryA("riched20.dll");
    TUcTestMemo::Create(owner);
    // Set after TUcTestMemo::Create, because wide exists only once that has run.
    wide->SetRichEditMode(true);
    wide->SetLineBreakStyle(lbsCR);
  }
  void CreateParams(TCreateParams& p) override {
    TUcTestMemo::CreateParams(p);
    // Bases the create parameters on the rich edit class; CreateWindowHandle below then makes the
    // window through the wide API under the same class name.
    CreateSubClass(p, "RichEdit20W");
  }
  void CreateWindowHandle(const TCreateParams& p) override { CreateUnicodeHandle(this, p, L"RichEdit20W"); }
};
IMPLEMENT_CLASS(TUcTestRichMemo)

// Ink of a DIB: the rows that hold any pixel other than white.
struct TInk {
  // A memory DC with no bitmap of its own; the constructor selects the DIB into it, so drawing on
  // dc lands in bits.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap;
  void* bits = nullptr;
  int width, height;
  TInk(int w, int h) : width(w), height(h) {
    BITMAPINFO bi{};
    // A negative height makes the DIB top-down, so row 0 is the top row; at 32 bits per pixel,
    // pixel (x, y) is the uint32 at y * width + x.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB};
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, bitmap);
    RECT r{0, 0, w, h};
    // Starts all white, so LastInkRow and operator== see only what is drawn afterwards.
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~TInk() {
    // The DC is deleted first, which releases the bitmap that is still selected into it; only then
    // is the bitmap deleted.
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  // Masks off the top byte, so only the colour is compared.
  std::uint32_t At(int x, int y) const { return static_cast<const std::uint32_t*>(bits)[y * width + x] & 0xFFFFFF; }
  // Scans upward from the bottom row and returns the first row holding a non-white pixel; it
  // returns -1 when nothing was drawn.
  int LastInkRow() const {
    for (int y = height - 1; y >= 0; --y)
      for (int x = 0; x < width; ++x)
        if (At(x, y) != 0xFFFFFF) return y;
    return -1;
  }
  // Compares every pixel over this object's width and height, so o must be at least as large.
  bool operator==(const TInk& o) const {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (At(x, y) != o.At(x, y)) return false;
    return true;
  }
};

// A form read from a form description; each field is filled when its name matches a component in
// that description, and otherwise stays null.
class TfrmUcStdCtrls : public TUcForm {
  DECLARE_CLASS(TfrmUcStdCtrls, TUcForm)
 public:
  TUcGroupBox* grpTranOption = nullptr;
  TUcLabel* lblSendLang = nullptr;
  TUcComboBox* cbbSendLang = nullptr;
  TUcCheckBox* chkSaveHistory = nullptr;
};
// Lists the fields the form reader may assign by name.
BEGIN_PUBLISHED(TfrmUcStdCtrls)
  PUBLISH_FIELD(TfrmUcStdCtrls, grpTranOption)
  PUBLISH_FIELD(TfrmUcStdCtrls, lblSendLang)
  PUBLISH_FIELD(TfrmUcStdCtrls, cbbSendLang)
  PUBLISH_FIELD(TfrmUcStdCtrls, chkSaveHistory)
END_PUBLISHED

}  // namespace

// ---- edit and memo lines ----

TEST_F(UcStdCtrls, TypingChineseIntoAnEditKeepsItsWideTextAndSelection) {
  auto* edit = Add<TUcEdit>({10, 10, 250, 34});
  edit->OnKeyPress = MakeEvent<&Events::Key>(&events);
  // The window class name is the control's class name with ".UnicodeClass" appended.
  EXPECT_EQ(ClassOf(edit->Handle()), L"TUcEdit.UnicodeClass");
  Type(edit->Handle(), kChinese + L"ab");
  EXPECT_EQ(edit->Text(), kChinese + L"ab");
  EXPECT_EQ(edit->GetText(), "??ab");  // the library's 8-bit view
  // Each Chinese character reaches OnKeyPress as 255, while ASCII characters come through
  // unchanged.
  EXPECT_EQ(events.keys, (std::vector<int>{255, 255, 'a', 'b'}));

  // In "中文ab", start 1 with length 2 selects "文a". Replacing it with 英文 gives 中英文b, and leaves the
  // caret at 1 + 2 = 3 with nothing selected.
  edit->SetSelStart(1);
  edit->SetSelLength(2);
  EXPECT_EQ(edit->GetSelText(), L"\x6587" L"a");
  edit->SetSelText(kEnglish);
  EXPECT_EQ(edit->Text(), kZhong + kEnglish + L"b");
  EXPECT_EQ(edit->GetSelStart(), 3);
  EXPECT_EQ(edit->GetSelLength(), 0);
}

TEST_F(UcStdCtrls, AWidePasswordCharacterKeepsAnEightBitTwin) {
  auto* edit = Add<TUcEdit>({10, 10, 250, 34});
  HWND wnd = edit->Handle();
  const WideChar dot = 0x25CF;
  // The wide character is set on the existing window: the handle check below shows that the window
  // was not recreated.
  edit->SetPasswordChar(dot);
  EXPECT_EQ(SendMessageW(wnd, EM_GETPASSWORDCHAR, 0, 0), dot);
  EXPECT_EQ(edit->Handle(), wnd);  // not made again
  // The library's 8-bit password character holds '*' while the wide property keeps the dot.
  EXPECT_EQ(edit->TCustomEdit::PasswordChar(), '*');
  EXPECT_EQ(edit->PasswordChar(), dot);
  // 8-bit code changed the library's character: the wide one follows.
  edit->TCustomEdit::SetPasswordChar('#');
  EXPECT_EQ(edit->PasswordChar(), L'#');

  // Set before the window exists, it reaches the window when made.
  auto* late = New<TUcEdit>(form.get());
  late->SetPasswordChar(dot);
  late->SetParent(form.get());
  EXPECT_EQ(SendMessageW(late->Handle(), EM_GETPASSWORDCHAR, 0, 0), dot);
}

TEST_F(UcStdCtrls, WideMemoLinesGoThroughTheUnicodeWindow) {
  auto* memo = Add<TUcTestMemo>({10, 10, 300, 200});
  TUcMemoStrings* lines = memo->wide;
  lines->Add(kChinese);
  lines->Add(L"two");
  lines->Insert(1, kEnglish);
  // Insert(1) places 英文 between the two added lines; every line, the last one included, ends with
  // CR LF in the window text.
  EXPECT_EQ(GetControlWideText(memo), kChinese + L"\r\n" + kEnglish + L"\r\ntwo\r\n");
  // Put(2) replaces "two"; Delete(0) then leaves 英文 and 翻译语种.
  lines->Put(2, kLanguages);
  lines->Delete(0);
  EXPECT_EQ(lines->Count(), 2);
  EXPECT_EQ(lines->Get(0), kEnglish);
  EXPECT_EQ(lines->Get(1), kLanguages);
  // An index past the last line reads as empty text instead of raising.
  EXPECT_EQ(lines->Get(5), L"");

  // Typed into the window, read back as lines.
  lines->Clear();
  // A typed CR starts a new line, so 中文, CR, 中 read back as two lines.
  Type(memo->Handle(), kChinese + L"\r" + kZhong);
  EXPECT_EQ(lines->Count(), 2);
  EXPECT_EQ(lines->Get(1), kZhong);
  memo->SetSelStart(0);
  memo->SetSelLength(4);
  // Start 0 with length 4 covers 中文 plus the CR LF between the two lines.
  EXPECT_EQ(memo->SelLength(), 4);  // a line break is two units of the wide text
  EXPECT_EQ(memo->GetText().size(), 5u);

  // A lone LF and a lone CR each become CR LF, which gives three lines.
  lines->SetTextStr(kChinese + L"\n" + kZhong + L"\r" + L"end");
  EXPECT_EQ(lines->Text(), kChinese + L"\r\n" + kZhong + L"\r\nend");
  EXPECT_EQ(lines->Count(), 3);
  // Past the last line: appended to it.
  lines->Insert(3, L"more");
  EXPECT_EQ(lines->Get(3), L"more");

  // With word wrap off, the 70000 units set below stay a single line, and reading that line is
  // expected to throw EOutOfResources.
  memo->SetWordWrap(false);
  SetWindowTextW(memo->Handle(), WideString(70000, L'x').c_str());
  EXPECT_THROW(lines->Get(0), EOutOfResources);
}

TEST_F(UcStdCtrls, RichEditLinesKeepLoneCarriageReturns) {
  auto* memo = Add<TUcTestRichMemo>({10, 10, 300, 200});
  // ASSERT, because a window of any other class would make the line checks below meaningless.
  ASSERT_EQ(ClassOf(memo->Handle()), L"TUcTestRichMemo.UnicodeClass");
  TUcMemoStrings* lines = memo->wide;
  lines->Add(kChinese);
  lines->Add(L"");  // sent as CR LF, counted as one break
  lines->Add(L"three");
  EXPECT_EQ(lines->Count(), 3);
  EXPECT_EQ(lines->Get(2), L"three");
  // Text rebuilds each lone CR held by the rich edit into CR LF, with one break after each of the
  // three lines.
  EXPECT_EQ(lines->Text(), kChinese + L"\r\n\r\nthree\r\n");
}

// ---- combo boxes ----

TEST_F(UcStdCtrls, AComboBoxKeepsWideItemsAndUnicodeSubWindows) {
  TUcComboBox* combo = Combo(csDropDown, {kChinese, kEnglish, L"English"});
  EXPECT_EQ(ClassOf(combo->Handle()), L"TUcComboBox.UnicodeClass");
  // ASSERT, because the rest of the test sends messages to the edit and list windows.
  ASSERT_NE(combo->EditHandle(), nullptr);
  EXPECT_TRUE(IsWindowUnicode(combo->EditHandle()));
  EXPECT_TRUE(IsWindowUnicode(combo->ListHandle()));
  EXPECT_EQ(combo->Items()->Get(1), kEnglish);
  // An index past the end gives empty text.
  EXPECT_EQ(combo->Items()->Get(3), L"");
  EXPECT_EQ(combo->TCustomComboBox::Items()->Get(0), "??");
  // IndexOf matches whole items and ignores case: "ENGLISH" finds item 2, while the prefix "Engl"
  // finds nothing.
  EXPECT_EQ(combo->Items()->IndexOf(L"ENGLISH"), 2);
  EXPECT_EQ(combo->Items()->IndexOf(L"Engl"), -1);

  // Picking an item from the list brings its wide text along.
  combo->OnChange = MakeEvent<&Events::Change>(&events);
  // The down arrow in the edit with nothing chosen picks item 0 and copies its wide text into the
  // edit.
  Key(combo->EditHandle(), VK_DOWN);
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(combo->Text(), kChinese);
  EXPECT_EQ(WindowText(combo->EditHandle()), kChinese);
  EXPECT_FALSE(events.log.empty());

  // A Chinese character nothing begins with goes into the edit whole.
  combo->SetText(L"");
  // No item begins with this character, so it is inserted as typed.
  Type(combo->EditHandle(), L"\x5B57");
  EXPECT_EQ(combo->Text(), L"\x5B57");
  combo->Items()->Clear();
  EXPECT_EQ(combo->Items()->Count(), 0);
  EXPECT_EQ(combo->Text(), L"\x5B57");  // clearing the items keeps the text
}

TEST_F(UcStdCtrls, TypingCompletesFromTheFirstItemWithThatPrefix) {
  TUcComboBox* combo = Combo(csDropDown, {L"Portuguese", L"Chinese (Traditional)", L"Chinese", L"Chinook"});
  combo->OnSelect = MakeEvent<&Events::Select>(&events);
  // Completion takes the first item in list order whose start matches, ignoring case: "c" already
  // reaches item 1, Chinese (Traditional), which comes before "Chinese" at item 2.
  Type(combo->EditHandle(), L"chi");
  EXPECT_EQ(combo->Text(), L"chinese (Traditional)");  // typed case kept, list order
  EXPECT_EQ(combo->ItemIndex(), 1);
  // The typed "chi" is kept, and the rest of the 21-unit item is selected: 21 - 3 = 18.
  EXPECT_EQ(combo->GetSelStart(), 3);
  EXPECT_EQ(combo->GetSelLength(), 18);
  EXPECT_EQ(combo->GetSelText(), L"nese (Traditional)");
  // OnSelect fires once for each typed character.
  EXPECT_EQ(events.log, (std::vector<std::string>{"select", "select", "select"}));

  // Typing inside the text completes nothing.
  combo->SetText(L"Por");
  // With the caret at 1 instead of at the end, the 'o' is inserted and nothing is completed:
  // "Poor".
  combo->SetSelStart(1);
  Type(combo->EditHandle(), L"o");
  EXPECT_EQ(combo->Text(), L"Poor");

  // With AutoComplete off the edit takes the character as it is.
  combo->SetAutoComplete(false);
  combo->SetText(L"");
  Type(combo->EditHandle(), L"Po");
  EXPECT_EQ(combo->Text(), L"Po");
}

TEST_F(UcStdCtrls, TypingAWholeItemClosesTheListWithAutoCloseUp) {
  TUcComboBox* combo = Combo(csDropDown, {L"Thai", L"Thailand", kChinese});
  combo->SetAutoCloseUp(true);
  combo->SetAutoDropDown(true);
  // With AutoDropDown the first typed character drops the list down.
  Type(combo->EditHandle(), L"Th");
  EXPECT_TRUE(combo->DroppedDown());  // dropped down by typing
  // "Tha" still begins both "Thai" and "Thailand", so the list stays open.
  Type(combo->EditHandle(), L"a");
  EXPECT_TRUE(combo->DroppedDown());
  // "Thai" now equals a whole item, so AutoCloseUp closes the list even though "Thailand" still
  // begins with it.
  Type(combo->EditHandle(), L"i");
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->Text(), L"Thai");
  combo->SetText(L"");
  // 中 completes to 中文 with 文 selected; typing 文 then replaces that selection, completes the item,
  // and closes the list.
  Type(combo->EditHandle(), kZhong);
  EXPECT_EQ(combo->Text(), kChinese);
  EXPECT_EQ(combo->GetSelText(), L"\x6587");
  Type(combo->EditHandle(), L"\x6587");
  EXPECT_FALSE(combo->DroppedDown());
}

TEST_F(UcStdCtrls, ADropDownListSearchesTheCharactersTypedInQuickSuccession) {
  TUcComboBox* combo =
      Combo(csDropDownList, {L"Arabic", L"Chinese (Simplified)", L"Chinese (Traditional)", L"Dutch", L"English",
                             L"French", L"German", L"Italian", L"Japanese", L"Korean", L"Portuguese", L"Russian",
                             L"Spanish", kChinese});
  combo->OnKeyPress = MakeEvent<&Events::Key>(&events);
  combo->OnClick = MakeEvent<&Events::Click>(&events);
  // Each character extends the search text: "chinese (" still matches item 1 first, and the 't'
  // moves the choice to item 2.
  Type(combo->Handle(), L"chinese (t");
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(combo->Text(), L"Chinese (Traditional)");
  EXPECT_TRUE(events.keys.empty());  // every character was taken

  Sleep(1300);  // a pause starts the search afresh
  Type(combo->Handle(), L"g");
  EXPECT_EQ(combo->Text(), L"German");
  // The search text "gq" matches no item, so the 'q' goes on to OnKeyPress and the choice stays
  // German.
  Type(combo->Handle(), L"q");  // "gq" matches nothing: on to the library
  EXPECT_EQ(events.keys, std::vector<int>{'q'});
  EXPECT_EQ(combo->Text(), L"German");

  Sleep(1300);
  Type(combo->Handle(), kZhong);
  // 中 matches the item 中文 at index 13, the last item.
  EXPECT_EQ(combo->ItemIndex(), 13);
  EXPECT_EQ(combo->Text(), kChinese);
  // A click is logged only when the choice changes: 'c' picks item 1, 't' item 2, 'g' German and 中
  // item 13, which makes four. The other characters keep the same item.
  EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "click"), 4);  // each new choice
}

TEST_F(UcStdCtrls, ADropDownListTakesItsWideTextFromTheChosenItem) {
  TUcComboBox* combo = Combo(csDropDownList, {kChinese, kEnglish, kLanguages});
  combo->OnSelect = MakeEvent<&Events::Select>(&events);
  // Setting the index in code fires no OnSelect; only the down arrow below does, which moves the
  // choice to item 1, 英文.
  combo->SetItemIndex(0);
  Key(combo->Handle(), VK_DOWN);
  EXPECT_EQ(combo->Text(), kEnglish);
  EXPECT_EQ(events.log, std::vector<std::string>{"select"});
  // Index 3 is past the last item, so the choice is cleared and the text is empty.
  combo->SetItemIndex(3);  // past the end: no choice
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), L"");
  EXPECT_EQ(combo->GetSelText(), L"");
}

TEST_F(UcStdCtrls, RecreatingTheComboBoxWindowKeepsItemsIndexAndText) {
  TUcComboBox* list = Combo(csDropDownList, {kChinese, kEnglish});
  // Any pointer will do as the object; the check below only needs it to come back unchanged.
  list->Items()->PutObject(1, list);
  list->SetItemIndex(1);
  HWND old = list->Handle();
  // A style change makes a new window: items, their objects, the index and the wide text must all
  // be carried over, and the new edit must be Unicode as well.
  list->SetStyle(csDropDown);
  EXPECT_NE(list->Handle(), old);
  EXPECT_EQ(list->Items()->Text(), kChinese + L"\r\n" + kEnglish + L"\r\n");
  EXPECT_EQ(list->Items()->GetObject(1), list);
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(list->Text(), kEnglish);
  EXPECT_TRUE(IsWindowUnicode(list->EditHandle()));

  // This text matches no item, and sorting must keep it while leaving the item count at 2.
  list->SetText(kLanguages);  // typed, no item
  list->SetSorted(true);
  EXPECT_EQ(list->Text(), kLanguages);
  EXPECT_EQ(list->Items()->Count(), 2);
  // The caret goes to the end of the four-unit text, so the typed character is appended; no item
  // starts with the result, so nothing is completed.
  list->SetSelStart(4);
  Type(list->EditHandle(), L"\x5B57");
  EXPECT_EQ(list->Text(), kLanguages + L"\x5B57");
}

TEST_F(UcStdCtrls, AnExceptionWhileTypingReachesTheApplicationHandler) {
  // Application is global and outlives the fixture's events, so the handler is cleared right after
  // typing, before any check runs.
  Application->OnException = MakeEvent<&Events::OnException>(&events);
  TUcComboBox* combo = Combo(csDropDown, {L"one"});
  combo->OnKeyPress = MakeEvent<&Events::Key>(&events);
  // The handler throws on '!': the exception goes to Application's handler, the '!' is not
  // inserted, and typing continues with 'b'.
  Type(combo->EditHandle(), L"a!b");
  Application->OnException = TExceptionEvent();
  EXPECT_EQ(events.log, std::vector<std::string>{"no exclamations"});
  EXPECT_EQ(combo->Text(), L"ab");
}

TEST_F(UcStdCtrls, TheEditableCompletionRefusesListOnlyStyles) {
  TUcComboBox* combo = Combo(csDropDownList, {L"one"});
  TMessage m = MakeMessage(WM_CHAR, 'o', 1);
  try {
    // Called directly on a csDropDownList combo box, it must raise EAssertionFailed; FAIL() ends
    // the test if it returns normally instead.
    combo->HandleEditCharMessage(m);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(),
              L"Internal Error: UcCombo_AutoCompleteKeyPress is only for csSimple and csDropDown style combo boxes.");
  }
}

// ---- labels, buttons, check boxes, group boxes ----

TEST_F(UcStdCtrls, ALabelSizesToItsWideCaptionAndAnswersItsWideHotkey) {
  auto* label = Add<TUcLabel>({10, 10, 20, 20});
  auto* edit = Add<TUcEdit>({10, 40, 200, 64});
  label->SetCaption(kZhong);
  // The width of a single character; the caption set next has four characters, so its width must
  // be more than three times this one.
  const int one = label->Width();
  label->SetCaption(kChinese + kChinese);
  EXPECT_GT(label->Width(), 3 * one);
  // The 8-bit caption holds one '?' for each of the four characters.
  EXPECT_EQ(label->TCustomLabel::Caption(), "????");

  label->SetCaption(L"&" + kLanguages);
  label->SetFocusControl(edit);
  // 0x7FFB is the first unit of 翻译语种, the character after the '&', so it is the label's hotkey and
  // moves focus to the edit.
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 0x7FFB, 0), 1);
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, '?', 0), 0);  // the 8-bit twin's "&?" is no hotkey
}

TEST_F(UcStdCtrls, AWrappedLabelShortensItsTextWordByWordToFit) {
  auto* label = Add<TUcLabel>({10, 10, 130, 30});
  label->SetAutoSize(false);
  label->SetWordWrap(true);
  label->SetEllipsisPosition(epEndEllipsis);
  // Eighteen pixels tall leaves room for one line of text only.
  label->SetBounds(10, 10, 120, 18);
  const WideString words[] = {L"\x4E2D\x6587", L"one", L"two", L"three", L"four", L"five", L"six", L"seven"};
  WideString caption;
  // Joins the words with single spaces, with none before the first word.
  for (const WideString& w : words) caption += (caption.empty() ? L"" : L" ") + w;
  label->SetCaption(caption);

  // The bitmap is 200 rows tall, so a wrapped second line would leave ink below row 18.
  TInk drawn(120, 200);
  label->Canvas()->SetHandle(drawn.dc);
  RECT r{0, 0, 120, 18};
  label->DoDrawText(r, DT_WORDBREAK);
  label->Canvas()->SetHandle(nullptr);
  EXPECT_LT(drawn.LastInkRow(), 18);  // one line, nothing wrapped below
  // It is the longest run of whole words that fits, followed by "...".
  bool matched = false;
  // Tries ever shorter runs, from the first seven words down to the first one, each followed by
  // "...". Each run is drawn with the label's font and colour and DT_END_ELLIPSIS, and a run
  // matches when its pixels equal the label's drawing and are not blank. For example, n = 3 gives
  // "中文 one two...".
  for (std::size_t n = std::size(words) - 1; n > 0 && !matched; --n) {
    WideString expected = words[0];
    for (std::size_t i = 1; i < n; ++i) expected += L" " + words[i];
    expected += L"...";
    TInk candidate(120, 200);
    SelectObject(candidate.dc, label->Font()->Handle());
    SetBkMode(candidate.dc, TRANSPARENT);
    SetTextColor(candidate.dc, ColorToRGB(label->Font()->Color()));
    RECT c{0, 0, 120, 18};
    DrawTextW(candidate.dc, expected.c_str(), -1, &c, DT_WORDBREAK | DT_END_ELLIPSIS);
    matched = candidate == drawn && candidate.LastInkRow() >= 0;
  }
  EXPECT_TRUE(matched);

  // A word too wide for any cut is still drawn whole (with its ellipsis).
  label->SetCaption(L"Incomprehensibilities");
  // Four pixels tall is less than one line of text, yet some ink must still show.
  label->SetBounds(10, 10, 60, 4);
  TInk lone(60, 100);
  label->Canvas()->SetHandle(lone.dc);
  RECT s{0, 0, 60, 4};
  label->DoDrawText(s, DT_WORDBREAK);
  label->Canvas()->SetHandle(nullptr);
  EXPECT_GE(lone.LastInkRow(), 0);
}

TEST_F(UcStdCtrls, AWideActionGivesItsCaptionAndHintToItsControls) {
  TUcAction* action = New<TUcAction>(form.get());
  action->SetWideCaption(kLanguages);
  action->SetWideHint(kChinese + L"|" + kEnglish);
  auto* box = Add<TUcCheckBox>({10, 10, 200, 30});
  auto* label = Add<TUcLabel>({10, 40, 200, 60});
  auto* combo = Combo(csDropDown, {});
  // Each control takes its caption and hint from the action when it is linked, and again on later
  // changes.
  for (TControl* c : std::initializer_list<TControl*>{box, label, combo}) c->SetAction(action);
  EXPECT_EQ(WindowText(box->Handle()), kLanguages);
  EXPECT_EQ(label->Caption(), kLanguages);
  EXPECT_EQ(combo->Text(), kLanguages);
  // The control keeps the whole hint, both parts with the '|', as the action holds it.
  EXPECT_EQ(box->Hint(), kChinese + L"|" + kEnglish);
  action->SetWideCaption(kEnglish);
  EXPECT_EQ(box->Caption(), kEnglish);
  EXPECT_EQ(label->Caption(), kEnglish);

  // The label's hint shows wide, its short part.
  THintInfo info;
  info.HintControl = label;
  info.HintWindowClass = THintWindow::StaticClass();
  // CM_HINTSHOW swaps the hint window class for the Unicode one and puts the short part, before
  // the '|', into the hint info.
  label->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.HintWindowClass, TUcCustomHintWindow::StaticClass());
  EXPECT_EQ(GetWideHintFromHintInfo(info), kChinese);
}

TEST_F(UcStdCtrls, TheShortcutOfTheActionFollowsTheWideHintWithTheKeyboardsKeyNames) {
  TUcAction* action = New<TUcAction>(form.get());
  action->SetWideHint(kChinese + L"|" + kEnglish);
  action->SetShortCut(scCtrl | 'S');
  auto* edit = Add<TUcEdit>({10, 10, 200, 34});
  edit->SetAction(action);
  edit->SetShowHint(true);
  // The short hint, then the shortcut's key names from ShortCutToWideText in parentheses.
  const WideString withShortCut = kChinese + L" (" + ShortCutToWideText(scCtrl | 'S') + L")";
  for (bool shortCuts : {true, false}) {
    // A global setting, so it is set back to true after the loop.
    Application->HintShortCuts = shortCuts;
    THintInfo info;
    info.HintControl = edit;
    info.HintWindowClass = THintWindow::StaticClass();
    edit->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(GetWideHintFromHintInfo(info), shortCuts ? withShortCut : kChinese);
  }
  Application->HintShortCuts = true;

  // The hint window under the mouse shows it.
  Application->HintPause = 10;
  const POINT p = edit->ClientToScreen(POINT{5, 5});
  SetCursorPos(p.x, p.y);
  edit->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  const bool shown = PumpUntil(
      [] { return Application->HintWindow() && IsWindowVisible(Application->HintWindow()->WindowHandle()); }, 2000);
  Application->HintPause = 500;
  ASSERT_TRUE(shown);
  auto* hint = Cast<TUcCustomHintWindow>(Application->HintWindow());
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->Caption(), withShortCut);
  Application->CancelHint();
}

// 中文 and 英文 share their 8-bit form ("??"): the change reaches the
// linked controls all the same, and a control whose text was changed by
// hand keeps it.
TEST_F(UcStdCtrls, AWideActionsTextOfTheSame8BitFormStillReachesItsControls) {
  TUcAction* action = New<TUcAction>(form.get());
  action->SetWideCaption(kChinese);
  action->SetWideHint(kChinese);
  auto* box = Add<TUcCheckBox>({10, 10, 200, 30});
  auto* label = Add<TUcLabel>({10, 40, 200, 60});
  auto* own = Add<TUcLabel>({10, 70, 200, 90});
  for (TControl* c : std::initializer_list<TControl*>{box, label, own}) c->SetAction(action);
  // Set by hand, so this label must keep its own caption and hint when the action changes.
  own->SetCaption(L"\x65E5\x672C");  // 日本, also "??"
  own->SetHint(L"\x65E5\x672C");

  // 英文 has the same 8-bit form as the old 中文, yet the wide change must still reach the box and the
  // label that follow the action.
  action->SetWideCaption(kEnglish);
  action->SetWideHint(kEnglish);
  EXPECT_EQ(action->WideCaption(), kEnglish);
  EXPECT_EQ(WindowText(box->Handle()), kEnglish);
  EXPECT_EQ(label->Caption(), kEnglish);
  EXPECT_EQ(box->Hint(), kEnglish);
  EXPECT_EQ(label->Hint(), kEnglish);
  EXPECT_EQ(own->Caption(), L"\x65E5\x672C");
  EXPECT_EQ(own->Hint(), L"\x65E5\x672C");
  // Still linked for the next change.
  action->SetWideCaption(kLanguages);
  EXPECT_EQ(label->Caption(), kLanguages);
  EXPECT_EQ(WindowText(box->Handle()), kLanguages);
}

TEST_F(UcStdCtrls, AButtonIsClickedByTheHotkeyOfItsWideCaption) {
  auto* button = Add<TUcButton>({10, 10, 120, 35});
  button->SetCaption(kLanguages + L"(&S)");
  button->OnClick = MakeEvent<&Events::Click>(&events);
  EXPECT_EQ(ClassOf(button->Handle()), L"TUcButton.UnicodeClass");
  EXPECT_EQ(WindowText(button->Handle()), kLanguages + L"(&S)");
  // The hotkey after '&' matches without regard to case, so 's' clicks the button; 'x' is no
  // hotkey and clicks nothing.
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 's', 0), 1);
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'x', 0), 0);
  EXPECT_EQ(events.log, std::vector<std::string>{"click"});
}

TEST_F(UcStdCtrls, ACheckBoxTogglesByClickAndByItsWideHotkey) {
  auto* box = Add<TUcCheckBox>({10, 10, 250, 30});
  box->SetCaption(L"&" + kChinese);
  box->OnClick = MakeEvent<&Events::Click>(&events);
  EXPECT_EQ(WindowText(box->Handle()), L"&" + kChinese);
  // BM_CLICK checks the box; the hotkey below then unchecks it and focuses it, so two clicks are
  // logged.
  SendMessageW(box->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(box->State(), cbChecked);
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 0x4E2D, 0), 1);
  EXPECT_TRUE(box->Focused());
  EXPECT_EQ(box->State(), cbUnchecked);
  EXPECT_EQ(SendMessageW(box->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(events.log.size(), 2u);
}

TEST_F(UcStdCtrls, AGroupBoxPaintsItsWideCaptionThemedAndClassic) {
  form->SetColor(clBtnFace);
  auto* group = Add<TUcGroupBox>({10, 10, 260, 130});
  group->Font()->SetHeight(-16);
  group->SetCaption(kLanguages);
  auto* check = Add<TUcCheckBox>({10, 30, 200, 50}, group);
  // With no '&' in the caption, no character is taken as the group box's hotkey.
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'x', 0), 0);
  group->SetCaption(L"&" + kLanguages);
  // With '&' added, 0x7FFB, the first caption character, becomes the hotkey, and focus goes to the
  // check box inside the group.
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 0x7FFB, 0), 1);
  EXPECT_TRUE(check->Focused());

  const std::uint32_t face = [] {
    COLORREF c = ColorToRGB(clBtnFace);
    // Swaps the low and high bytes of the COLORREF: 0x00F0E0D0 becomes 0x00D0E0F0, the order the
    // pixels are compared in.
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
  }();
  // Counts the pixels inside r that differ from the face colour.
  auto inkIn = [&](const Image& shot, RECT r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (shot.At(x, y) != face) ++n;
    return n;
  };
  for (bool classic : {false, true}) {
    // Themes are switched on for the first pass and off for the classic pass; they are switched
    // back on after the loop.
    ThemeServices()->SetThemesSwitchedOff(classic);
    Image shot = SaveWindowScreenshot(group->Handle(), classic ? "unicode-groupbox-classic" : "unicode-groupbox");
    EXPECT_GT(inkIn(shot, {10, 0, 80, 18}), 30) << classic;       // the four characters
    EXPECT_GT(inkIn(shot, {0, 30, 3, 110}), 50) << classic;       // the left frame line
    EXPECT_EQ(inkIn(shot, {120, 40, 240, 110}), 0) << classic;    // the empty inside
  }
  ThemeServices()->SetThemesSwitchedOff(false);
}

// ---- form reading ----

TEST(UcStdCtrlsForm, TheControlsOfAFormDescriptionCarryTheirWideTexts) {
  // The class must be registered before Make reads the form, so the reader can find it by name.
  RegisterClasses({TfrmUcStdCtrls::StaticClass()});
  TOwn<TfrmUcStdCtrls> form = Make<TfrmUcStdCtrls>(nullptr);
  ASSERT_NE(form->cbbSendLang, nullptr);
  EXPECT_EQ(form->grpTranOption->Caption(), kLanguages);
  EXPECT_EQ(form->lblSendLang->Caption(), L"\x53D1\x9001\x6D88\x606F");
  EXPECT_EQ(form->cbbSendLang->Items()->Count(), 3);
  EXPECT_EQ(form->cbbSendLang->Items()->Get(2), kChinese);
  EXPECT_EQ(form->cbbSendLang->ItemIndex(), 2);
  EXPECT_EQ(form->cbbSendLang->Text(), kChinese);
  EXPECT_TRUE(form->chkSaveHistory->Checked());
  // The check box was read as a child of the group box.
  EXPECT_EQ(form->chkSaveHistory->Parent(), form->grpTranOption);
  form->Show();
  // Once the form is shown, the window holds the wide caption that was read: six UTF-16 units.
  EXPECT_EQ(GetWindowTextLengthW(form->chkSaveHistory->Handle()), 6);
}
