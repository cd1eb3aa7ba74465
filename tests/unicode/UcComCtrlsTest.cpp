// The Unicode common controls through real windows, with Chinese text on
// the Western code page (1252), where it has no 8-bit form: tool bars,
// page controls and rich edits. The tests named "OnADoubleByteCodePage"
// run in a test entry of their own on the Chinese code page (936).
#include <gtest/gtest.h>

#include <optional>

#include "Screenshot.h"
#include "TestEnvironment.h"
#include "EightBitPlatform.h"
#include "ExtCtrls.h"
#include "UcComCtrls.h"

namespace {

const WideString kSendLang = L"\x53D1\x9001\x8BED\x79CD";   // 发送语种
const WideString kRecvLang = L"\x63A5\x6536\x8BED\x79CD";   // 接收语种
const WideString kHistory = L"\x804A\x5929\x8BB0\x5F55";    // 聊天记录
const WideString kChinese = L"\x4E2D\x6587";                // 中文
const WideString kEnglish = L"\x82F1\x6587";                // 英文
const WideString kFunction = L"\x529F\x80FD\x9009\x9879";   // 功能选项
const WideString kSettings = L"\x8BBE\x7F6E";               // 设置
const WideString kAbout = L"\x5173\x4E8E";                  // 关于

struct UcComCtrlsEvents : TObject {
  std::vector<std::string> log;
  std::vector<TObject*> senders;
  // Each handler only appends a tag to log, so a test can count notices or check their order; the
  // struct is a TObject so that MakeEvent can bind its member functions as library events.
  void Change(TObject*) { log.push_back("change"); }
  void Click(TObject* sender) {
    log.push_back("click");
    // The sender is kept as well as the tag, so a test can tell which of several buttons sharing
    // the handler was clicked.
    senders.push_back(sender);
  }
  void SelectionChange(TObject*) { log.push_back("selection"); }
};

// Both messages are sent, not posted, so the control has handled the whole click before the next
// line runs; the point is in the window's client coordinates.
void ClickAt(HWND wnd, POINT p) {
  SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  SendMessageW(wnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

// Integer halves: for the rectangle {0, 0, 60, 38} the centre is (30, 19).
POINT Center(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The wide text is read straight from the tool bar window, so it shows what the control itself
// holds rather than the class's own copy of the caption.
WideString ButtonText(HWND bar, int command) {
  wchar_t text[128] = {};
  SendMessageW(bar, TB_GETBUTTONTEXTW, command, reinterpret_cast<LPARAM>(text));
  return text;
}

RECT ButtonRect(HWND bar, int index) {
  RECT r{};
  SendMessageW(bar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
  return r;
}

// The item is read with TCM_GETITEMW into a 128-unit buffer, so the tab's text is checked in the
// control's wide form, not through the page control class.
WideString TabText(HWND tabs, int index) {
  wchar_t text[128] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 128;
  SendMessageW(tabs, TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&item));
  return text;
}

RECT TabRect(HWND tabs, int index) {
  RECT r{};
  SendMessageW(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
  return r;
}

WideString ClassOf(HWND wnd) {
  wchar_t name[64] = {};
  GetClassNameW(wnd, name, 64);
  return name;
}

// Eleven 16 x 16 images, each of its own colour.
TOwn<TImageList> ToolImages() {
  static const TColor colours[] = {clRed, clLime, clBlue, clYellow, clFuchsia, clAqua,
                                   clMaroon, clGreen, clNavy, clOlive, clPurple};
  TOwn<TImageList> list = Make<TImageList>(nullptr);
  list->SetSize(16, 16);
  TOwn<TBitmap> strip = Make<TBitmap>();
  strip->SetPixelFormat(pf24bit);
  strip->SetSize(16 * 11, 16);
  for (int i = 0; i < 11; ++i) {
    strip->Canvas()->Brush()->SetColor(colours[i]);
    strip->Canvas()->FillRect(Rect(16 * i, 0, 16 * i + 16, 16));
  }
  // Adding the whole strip to a list sized 16 x 16 splits it into the eleven images in order.
  list->Add(strip.get(), nullptr);
  return list;
}

// The colour of the character at a position of the control.
COLORREF ColourAt(HWND edit, int controlPosition) {
  // Selecting one position, from p to p + 1, makes EM_GETCHARFORMAT report the format of exactly
  // that character; the position counts as the control does, with one unit per line break.
  SendMessageW(edit, EM_SETSEL, controlPosition, controlPosition + 1);
  CHARFORMATW format{};
  format.cbSize = sizeof format;
  SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  // With CFE_AUTOCOLOR set the character has no colour of its own and shows in the system window
  // text colour, so that colour is returned instead of crTextColor.
  return (format.dwEffects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : format.crTextColor;
}

CHARRANGE ControlSelection(HWND edit) {
  CHARRANGE r{};
  SendMessageW(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
  return r;
}

// Every caret position of the wide text is set and read back, and every
// character from it selected (a line break whole): positions count in the
// wide text, with two units per line break, whatever the control counts.
// An 8-bit window holds the text as the system code page does.
void ExpectSelectionsInTheWideText(TUcRichEdit* edit, const WideString& text, const char* what) {
  // On an 8-bit window the selected text comes back through the system code page, so the expected
  // text is converted the same way below.
  const bool wide = IsWindowUnicode(edit->Handle());
  for (int t = 0; t <= static_cast<int>(text.size()); ++t) {
    // For the text "a\r\nb" the positions tried are 0, 1, 3 and 4; position 2 would fall between
    // the CR and the LF of one break.
    if (t > 0 && text[t - 1] == L'\r') continue;  // inside a CR LF
    edit->SetSelStart(t);
    EXPECT_EQ(edit->GetSelStart(), t) << what << " at " << t;
    if (t == static_cast<int>(text.size())) continue;
    // A selection that starts on a CR takes the LF as well, so a line break is always selected
    // whole.
    const int n = text[t] == L'\r' ? 2 : 1;
    edit->SetSelLength(n);
    EXPECT_EQ(edit->GetSelLength(), n) << what << " at " << t;
    const WideString part = text.substr(t, n);
    // On a Western code page each Chinese character of part turns into "?", so the 8-bit
    // expectation holds question marks where the wide one holds the characters.
    EXPECT_EQ(edit->SelText(), wide ? part : AnsiStringToWide(WideStringToAnsi(part))) << what << " at " << t;
  }
}

class UcComCtrls : public testing::Test {
 protected:
  // A fresh form is made for each test, and every control Add makes is owned by it and freed with
  // it when the fixture ends.
  TOwn<TUcForm> form{NewForm<TUcForm>(nullptr)};
  UcComCtrlsEvents events;
  void SetUp() override {
    form->SetBounds(100, 100, 480, 360);
    form->Font()->SetName("Tahoma");
    form->Show();
  }
  // The form owns each control even where another control is its parent, so controls placed on a
  // tool bar or a sheet are still freed with the form.
  template <class T> T* Add(RECT r, TWinControl* parent = nullptr) {
    T* c = New<T>(form.get());
    c->SetParent(parent ? parent : form.get());
    c->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    return c;
  }
  void ExpectEightBitSelectionsInTheWideText();
  TUcRichEdit* RichEdit(RECT r = {10, 10, 400, 250}) {
    auto* edit = Add<TUcRichEdit>(r);
    // A Chinese font at a fixed height makes the text measure the same from run to run, which the
    // screenshots and the wrapping test rely on.
    edit->Font()->SetName("SimSun");
    edit->Font()->SetHeight(-12);
    return edit;
  }
  TUcToolButton* Button(TToolBar* bar, const WideString& caption) {
    auto* b = New<TUcToolButton>(form.get());
    b->SetLeft(10000);  // after the others
    b->SetParent(bar);
    b->SetCaption(caption);
    return b;
  }
};

}  // namespace

// ---- tool bars ----

TEST_F(UcComCtrls, ToolButtonsShowTheirChineseCaptionsOnAWesternSystem) {
  // The test needs the Western code page, where the Chinese captions have no 8-bit form and only
  // the wide path can show them.
  ASSERT_EQ(GetACP(), 1252u);
  TOwn<TImageList> images = ToolImages();
  auto* bar = Add<TUcToolBar>({0, 0, 480, 40});
  bar->SetShowCaptions(true);
  bar->SetButtonWidth(60);
  bar->SetButtonHeight(38);
  bar->SetImages(images.get());
  TUcToolButton* send = Button(bar, kSendLang);
  TUcToolButton* recv = Button(bar, kRecvLang);
  send->SetImageIndex(1);
  recv->SetImageIndex(7);
  HWND h = bar->Handle();
  // The bar's window is of the Unicode class, and the next two checks confirm that the window and
  // the control's notifications are both wide.
  EXPECT_EQ(ClassOf(h), L"TUcToolBar.UnicodeClass");
  EXPECT_TRUE(IsWindowUnicode(h));
  EXPECT_EQ(SendMessageW(h, CCM_GETUNICODEFORMAT, 0, 0), 1);
  EXPECT_EQ(ButtonText(h, 0), kSendLang);
  EXPECT_EQ(ButtonText(h, 1), kRecvLang);
  EXPECT_EQ(send->Caption(), kSendLang);

  // A caption with the same 8-bit form as the old one still reaches the bar.
  send->SetCaption(kChinese);
  EXPECT_EQ(ButtonText(h, 0), kChinese);
  send->SetCaption(kEnglish);
  EXPECT_EQ(ButtonText(h, 0), kEnglish);
  // A library button on the bar shows its own caption.
  auto* plain = New<TToolButton>(form.get());
  plain->SetLeft(10000);
  plain->SetParent(bar);
  plain->SetCaption("Plain");
  // The library's 8-bit button sits as index 2 after the two wide buttons and its text reaches the
  // Unicode bar intact.
  EXPECT_EQ(ButtonText(h, 2), L"Plain");

  recv->OnClick = MakeEvent<&UcComCtrlsEvents::Click>(&events);
  ClickAt(h, Center(ButtonRect(h, 1)));
  // Only recv is recorded, so the click at the centre of button 1 was routed to that button and to
  // no other.
  EXPECT_EQ(events.senders, std::vector<TObject*>{recv});

  // The images show: the middle of the second button's image is image 7 (green).
  Image shot = SaveWindowScreenshot(h, "unicode-toolbar");
  const RECT r = ButtonRect(h, 1);
  bool green = false;
  // The scan stops at the first pure green pixel found anywhere in the button's rectangle, so the
  // test does not depend on where the image sits within the button.
  for (int y = r.top; y < r.bottom && !green; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (shot.At(x, y) == 0x008000u) green = true;
  EXPECT_TRUE(green);
  // The image list is a local of this test while the bar lives until the fixture's form is freed,
  // so the bar is detached from the list before the list goes.
  bar->SetImages(nullptr);
}

TEST_F(UcComCtrls, AHiddenToolButtonShownLaterShowsItsCaption) {
  auto* bar = Add<TUcToolBar>({0, 0, 480, 40});
  bar->SetShowCaptions(true);
  Button(bar, kSendLang);
  auto* history = New<TUcToolButton>(form.get());
  history->SetLeft(10000);
  // The button is hidden before it is put on the bar, so its caption is set while the control has
  // it as a hidden button.
  history->SetVisible(false);
  history->SetParent(bar);
  history->SetCaption(kHistory);
  HWND h = bar->Handle();
  EXPECT_TRUE(SendMessageW(h, TB_ISBUTTONHIDDEN, 1, 0));
  history->Show();
  // Show must both unhide index 1 and put the wide caption in; the width check confirms the button
  // was sized for its text.
  EXPECT_FALSE(SendMessageW(h, TB_ISBUTTONHIDDEN, 1, 0));
  EXPECT_EQ(ButtonText(h, 1), kHistory);
  EXPECT_GT(history->Width(), 0);
}

TEST_F(UcComCtrls, AToolBarKeepsItsOwnWideTextBesideItsWindow) {
  auto* bar = Add<TUcToolBar>({0, 0, 480, 40});
  bar->SetCaption(kChinese);
  EXPECT_EQ(bar->Caption(), kChinese);
  wchar_t text[16] = {};
  EXPECT_EQ(GetWindowTextW(bar->Handle(), text, 16), 2);
  EXPECT_EQ(WideString(text), kChinese);
  // A buffer of two units holds one character and the closing null, so only the first of the two
  // characters is copied and 1 is returned.
  EXPECT_EQ(GetWindowTextW(bar->Handle(), text, 2), 1);  // cut to the buffer
  EXPECT_EQ(text[0], kChinese[0]);
  EXPECT_EQ(GetWindowTextLengthW(bar->Handle()), 2);
}

TEST_F(UcComCtrls, AMenuOnAUnicodeToolBarGivesUnicodeButtons) {
  TOwn<TMainMenu> menu = Make<TMainMenu>(nullptr);
  for (const WideString& caption : {kSendLang, kRecvLang}) {
    auto* item = New<TUcMenuItem>(menu.get());
    item->SetCaption(caption);
    // The hint holds the caption twice around a "|", and the buttons made from the menu are
    // expected to keep that whole string.
    item->SetHint(caption + L"|" + caption);
    menu->Items()->Add(item);
  }
  auto* bar = Add<TUcToolBar>({0, 0, 480, 40});
  bar->SetShowCaptions(true);
  Button(bar, kHistory);
  bar->SetMenu(menu.get());
  // Setting the menu replaces the button made just before it, so the bar holds the two menu
  // buttons and not three.
  ASSERT_EQ(bar->ButtonCount(), 2);
  for (int i = 0; i < 2; ++i) {
    auto* button = Cast<TUcToolButton>(bar->Buttons(i));
    ASSERT_NE(button, nullptr);
    // Each button is tied to the menu item at its own index.
    EXPECT_EQ(button->MenuItem(), menu->Items()->Items(i));
    EXPECT_EQ(button->Caption(), i == 0 ? kSendLang : kRecvLang);
    EXPECT_EQ(button->Hint(), button->Caption() + L"|" + button->Caption());
    EXPECT_EQ(ButtonText(bar->Handle(), i), button->Caption());
  }
  // The bar, not the form, owns the buttons made from the menu.
  EXPECT_EQ(bar->Buttons(0)->Owner(), bar);
}

// ---- page controls ----

namespace {
// The published fields and methods let the form bind the controls and event handlers it reads, by
// name, to these members.
class TfrmUcComCtrls : public TUcForm {
  DECLARE_CLASS(TfrmUcComCtrls, TUcForm)
 public:
  TUcToolBar* tlbMain = nullptr;
  TUcToolButton* btnSendLang = nullptr;
  TUcToolButton* btnChatHistory = nullptr;
  TUcPageControl* MainPageControl = nullptr;
  TUcTabSheet* FunctionSheet = nullptr;
  TUcTabSheet* SystemSetSheet = nullptr;
  TUcTabSheet* AboutSheet = nullptr;
  TUcCheckBox* chkAutoRead = nullptr;
  TUcRichEdit* edtReceive = nullptr;
  // The handlers append to log, and the test then checks the order in which the form's own events
  // fired.
  std::vector<std::string> log;
  void btnSendLangClick(TObject*) { log.push_back("send"); }
  void MainPageControlChange(TObject*) { log.push_back("page"); }
  void edtReceiveChange(TObject*) { log.push_back("receive"); }
};
BEGIN_PUBLISHED(TfrmUcComCtrls)
  PUBLISH_FIELD(TfrmUcComCtrls, tlbMain)
  PUBLISH_FIELD(TfrmUcComCtrls, btnSendLang)
  PUBLISH_FIELD(TfrmUcComCtrls, btnChatHistory)
  PUBLISH_FIELD(TfrmUcComCtrls, MainPageControl)
  PUBLISH_FIELD(TfrmUcComCtrls, FunctionSheet)
  PUBLISH_FIELD(TfrmUcComCtrls, SystemSetSheet)
  PUBLISH_FIELD(TfrmUcComCtrls, AboutSheet)
  PUBLISH_FIELD(TfrmUcComCtrls, chkAutoRead)
  PUBLISH_FIELD(TfrmUcComCtrls, edtReceive)
  PUBLISH_METHOD(TfrmUcComCtrls, btnSendLangClick)
  PUBLISH_METHOD(TfrmUcComCtrls, MainPageControlChange)
  PUBLISH_METHOD(TfrmUcComCtrls, edtReceiveChange)
END_PUBLISHED
}  // namespace

TEST(UcComCtrlsForm, AFormReadsItsToolBarPagesAndRichEditWithWideTexts) {
  // The class is registered so that making the form can find it by name while reading it.
  RegisterClasses({TfrmUcComCtrls::StaticClass()});
  TOwn<TfrmUcComCtrls> f = Make<TfrmUcComCtrls>(nullptr);
  ASSERT_NE(f->MainPageControl, nullptr);
  // The values checked from here to the font charset are those the form read when it was made,
  // before any change by the test.
  EXPECT_EQ(f->MainPageControl->ActivePage(), f->FunctionSheet);
  EXPECT_EQ(f->AboutSheet->Caption(), kAbout);
  EXPECT_EQ(f->tlbMain->ButtonCount(), 5);
  EXPECT_FALSE(f->btnChatHistory->Visible());
  EXPECT_TRUE(f->edtReceive->ReadOnly());
  EXPECT_EQ(f->edtReceive->Font()->Charset(), GB2312_CHARSET);
  TOwn<TImageList> images = ToolImages();
  // The images belong to this test and are detached again at its end, before the list is
  // destroyed.
  f->tlbMain->SetImages(images.get());
  // The history button was read as hidden, so showing it here also checks that its wide caption
  // reaches the bar once it is visible.
  f->btnChatHistory->Show();
  f->Show();

  HWND bar = f->tlbMain->Handle();
  EXPECT_EQ(ButtonText(bar, 0), kSendLang);
  EXPECT_EQ(ButtonText(bar, 4), kHistory);
  EXPECT_FALSE(SendMessageW(bar, TB_ISBUTTONHIDDEN, 4, 0));
  // This click logs "send" and the tab click below logs "page", so the log then checks both
  // handlers and their order.
  ClickAt(bar, Center(ButtonRect(bar, 0)));

  HWND tabs = f->MainPageControl->Handle();
  EXPECT_EQ(ClassOf(tabs), L"TUcPageControl.UnicodeClass");
  EXPECT_EQ(TabText(tabs, 0), kFunction);
  EXPECT_EQ(TabText(tabs, 1), kSettings);
  EXPECT_EQ(TabText(tabs, 2), kAbout);
  SaveWindowScreenshot(f->Handle(), "unicode-monitor-and-pages");
  ClickAt(tabs, Center(TabRect(tabs, 1)));
  EXPECT_EQ(f->MainPageControl->ActivePage(), f->SystemSetSheet);
  // Choosing the settings tab must also show its controls, here the check box on that sheet.
  EXPECT_TRUE(IsWindowVisible(f->chkAutoRead->Handle()));
  EXPECT_EQ(f->log, (std::vector<std::string>{"send", "page"}));
  SaveWindowScreenshot(tabs, "unicode-pagecontrol");
  f->tlbMain->SetImages(nullptr);
}

class UcPageControls : public UcComCtrls {
 protected:
  TUcPageControl* control = nullptr;
  std::vector<TUcTabSheet*> sheets;
  // Each call makes a fresh page control and puts one sheet on it for each caption, in the order
  // given; sheets keeps them by that index.
  void Pages(std::initializer_list<WideString> captions) {
    control = Add<TUcPageControl>({8, 8, 420, 260});
    for (const WideString& caption : captions) {
      auto* sheet = New<TUcTabSheet>(form.get());
      // The sheet joins the control before its caption is set, so each caption goes to a tab that
      // already exists.
      sheet->SetPageControl(control);
      sheet->SetCaption(caption);
      sheets.push_back(sheet);
    }
  }
};

TEST_F(UcPageControls, TabsFollowTheSheetsWideCaptions) {
  Pages({kFunction, kSettings, kAbout});
  HWND h = control->Handle();
  EXPECT_TRUE(IsWindowUnicode(h));
  EXPECT_EQ(TabText(h, 2), kAbout);
  // The third sheet has no window yet; its new caption, with the same
  // 8-bit form, reaches the tab.
  ASSERT_FALSE(sheets[2]->HandleAllocated());
  sheets[2]->SetCaption(kChinese);
  sheets[2]->SetCaption(kEnglish);
  EXPECT_EQ(TabText(h, 2), kEnglish);
  // A sheet with a window.
  ASSERT_TRUE(sheets[0]->HandleAllocated());
  sheets[0]->SetCaption(kHistory);
  EXPECT_EQ(TabText(h, 0), kHistory);
  // The library setting the 8-bit caption moves the wide one along.
  static_cast<TTabSheet*>(sheets[1])->SetCaption("Options");
  EXPECT_EQ(sheets[1]->Caption(), L"Options");
  EXPECT_EQ(TabText(h, 1), L"Options");
  // Tabs moved and made again keep their wide texts.
  sheets[2]->SetPageIndex(0);
  EXPECT_EQ(TabText(h, 0), kEnglish);
  // Moving the tabs to the bottom makes a new window, so the texts must be given to the new tabs
  // again from the sheets.
  control->SetTabPosition(tpBottom);
  EXPECT_NE(control->Handle(), h);
  EXPECT_EQ(TabText(control->Handle(), 0), kEnglish);
  EXPECT_EQ(TabText(control->Handle(), 1), kHistory);
}

TEST_F(UcPageControls, AltWithATabCaptionsHotkeySwitchesToThatTab) {
  // The "&" in each caption marks the character after it as that tab's hotkey: F, S and A.
  Pages({kFunction + L"(&F)", kSettings + L"(&S)", kAbout + L"(&A)"});
  control->OnChange = MakeEvent<&UcComCtrlsEvents::Change>(&events);
  control->SetFocus();
  // The lParam has bit 29 set, meaning Alt is held, and a repeat count of 1; the message is posted
  // and only acted on once ProcessMessages dispatches it.
  PostMessageW(control->Handle(), WM_SYSCHAR, 'S', 0x20000001);
  Application->ProcessMessages();
  EXPECT_EQ(control->ActivePage(), sheets[1]);
  EXPECT_EQ(control->TabIndex(), 1);
  // Switching tabs through the hotkey fires OnChange exactly once.
  EXPECT_EQ(events.log, std::vector<std::string>{"change"});
  // A character that is no tab's hotkey goes on to the children.
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'Q'), 0);
  EXPECT_EQ(control->ActivePage(), sheets[1]);
  // A hidden tab is not chosen.
  sheets[2]->SetTabVisible(false);
  // The A key is the hidden third tab's hotkey, and with that tab hidden the character is again
  // not taken and the page stays put.
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'A'), 0);
  EXPECT_EQ(control->ActivePage(), sheets[1]);
}

// ---- rich edits ----

TEST_F(UcComCtrls, ARichEditKeepsLoneCRsInsideAndShowsCRLFOutside) {
  TUcRichEdit* edit = RichEdit();
  HWND h = edit->Handle();
  EXPECT_EQ(ClassOf(h), L"TUcRichEdit.UnicodeClass");
  EXPECT_TRUE(IsWindowUnicode(h));
  edit->Lines()->Add(kChinese + L" one");
  edit->Lines()->Add(kEnglish);
  EXPECT_EQ(edit->Lines()->Count(), 2);
  EXPECT_EQ(edit->Lines()->Get(0), kChinese + L" one");
  // Text ends with a line break because each Add ends its line, and each break is CR LF.
  EXPECT_EQ(edit->Text(), kChinese + L" one\r\n" + kEnglish + L"\r\n");
  wchar_t inside[32] = {};
  // GETTEXTEX asks for the text in code page 1200, UTF-16 little-endian, into a 64-byte buffer,
  // and GT_DEFAULT returns the text with the line breaks as the control keeps them.
  GETTEXTEX how{sizeof inside, GT_DEFAULT, 1200, nullptr, nullptr};
  SendMessageW(h, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&how), reinterpret_cast<LPARAM>(inside));
  EXPECT_EQ(WideString(inside), kChinese + L" one\r" + kEnglish + L"\r");

  // Selecting the start of the second line: the first line's length + 2.
  const int second = static_cast<int>((kChinese + L" one").size()) + 2;
  edit->SetSelStart(second);
  EXPECT_EQ(edit->GetSelStart(), second);
  EXPECT_EQ(ControlSelection(h).cpMin, second - 1);
  edit->SetSelStart(2);
  // From position 2, eight units are " one" (4), the CR LF (2) and kEnglish (2).
  edit->SetSelLength(8);
  EXPECT_EQ(edit->GetSelLength(), 8);
  EXPECT_EQ(edit->SelText(), L" one\r\n" + kEnglish);
  // The base class's 8-bit SelText gives the same selection through code page 1252, where each
  // Chinese character turns into "?".
  EXPECT_EQ(edit->TCustomRichEdit::SelText(), " one\r\n??");
}

TEST_F(UcComCtrls, AnyLineBreakOfANewTextShowsAsALineBreak) {
  TUcRichEdit* edit = RichEdit();
  for (const WideString& breakText : {WideString(L"\r\n"), WideString(L"\n"), WideString(L"\r")}) {
    // Each break kind is given between three parts, and in every case the control should show
    // three lines with CR LF between them.
    edit->SetText(L"a" + breakText + kChinese + breakText + L"c");
    EXPECT_EQ(SendMessageW(edit->Handle(), EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(edit->Lines()->Get(1), kChinese);
    EXPECT_EQ(edit->Text(), L"a\r\n" + kChinese + L"\r\nc");
  }
  // Rich text, in any case of its mark, shows formatted.
  for (const WideString& mark : {WideString(L"{\\rtf1"), WideString(L"{\\RTF1")}) {
    // The mark is matched without regard to case, and the text is read as formatted; position 1 is
    // the "e" of "red", inside the red run.
    edit->SetText(mark + L"{\\colortbl;\\red255\\green0\\blue0;}\\cf1 red\\par}");
    EXPECT_EQ(edit->Lines()->Get(0), L"red");
    EXPECT_EQ(ColourAt(edit->Handle(), 1), RGB(255, 0, 0));
  }
  // A text starting with "{" but not with the mark is shown as it is.
  edit->SetText(L"{not rich");
  EXPECT_EQ(edit->Text(), L"{not rich");
}

TEST_F(UcComCtrls, SelectionPositionsCountTwoUnitsPerLineBreak) {
  // Long lines wrap in a narrow edit; soft line ends are no breaks.
  const WideString text = L"alpha beta gamma delta epsilon\r\n\r\n" + kChinese + L" zeta eta theta iota kappa\r\nomega";
  // A fresh edit is made for each wrap setting and freed at the end of the pass, so the second
  // pass does not start from the first one's text or wrapping.
  for (bool wrap : {true, false}) {
    TUcRichEdit* edit = RichEdit({10, 10, 120, 200});
    edit->SetWordWrap(wrap);
    edit->SetText(text);
    if (wrap) {
      // More than four lines means that at least one line wrapped, since the text holds only four
      // real lines.
      EXPECT_GT(SendMessageW(edit->Handle(), EM_GETLINECOUNT, 0, 0), 4);
    }
    ExpectSelectionsInTheWideText(edit, text, wrap ? "wrapped" : "unwrapped");
    Free(edit);
  }
}

// Off the Unicode platform the rich edit is the class library's 8-bit one,
// and a wide message to it does nothing.
void UcComCtrls::ExpectEightBitSelectionsInTheWideText() {
  // The platform and the failing wide messages stay in force until the end of this method, while
  // the edit is made and checked.
  TEightBitPlatform platform;
  const TWideMessagesFail wide;
  ASSERT_TRUE(wide.Installed());
  TUcRichEdit* edit = RichEdit();
  ASSERT_FALSE(IsWindowUnicode(edit->Handle()));
  // The text opens and ends with Chinese and holds two line breaks in a row, so positions are
  // tried on both sides of each break and around characters that may need two bytes.
  const WideString text = kChinese + L"ab\r\n" + kEnglish + L"\r\n\r\ncd" + kChinese;
  edit->SetText(text);
  // Text comes back as the system code page holds it, so on code page 1252 each Chinese character
  // reads back as "?".
  EXPECT_EQ(edit->Text(), AnsiStringToWide(WideStringToAnsi(text)));
  ExpectSelectionsInTheWideText(edit, text, "8-bit");
}

TEST_F(UcComCtrls, OffTheUnicodePlatformARichEditSelectsInItsWideText) {
  ExpectEightBitSelectionsInTheWideText();
}

// Where a Chinese character is two bytes of the 8-bit text. Run by the
// test entry with a double-byte system code page.
TEST_F(UcComCtrls, OffTheUnicodePlatformOnADoubleByteCodePageARichEditSelectsInItsWideText) {
  // Where the system code page is not 936, the test is skipped rather than failed.
  if (GetACP() != 936) GTEST_SKIP() << "needs the system code page 936";
  ExpectEightBitSelectionsInTheWideText();
}

// On either platform, with the wide messages failing as they do off the
// Unicode platform.
TEST_F(UcComCtrls, ChangeNoticesGoOffAndTheEventMaskComesBackOnEitherPlatform) {
  // Both notices are set on, so turning change notices off can be seen to leave the selection
  // notices alone.
  constexpr LPARAM mask = ENM_CHANGE | ENM_SELCHANGE;
  for (const bool unicodePlatform : {true, false}) {
    SCOPED_TRACE(unicodePlatform ? "Unicode platform" : "8-bit platform");
    // The 8-bit platform is made only for the second pass, and as the edit is freed before the end
    // of the pass, the edit never outlives it.
    std::optional<TEightBitPlatform> platform;
    if (!unicodePlatform) platform.emplace();
    TUcRichEdit* edit = RichEdit();
    const HWND h = edit->Handle();
    ASSERT_EQ(IsWindowUnicode(h) != FALSE, unicodePlatform);
    // The 8-bit message is used because, inside the block below, wide messages fail on either
    // platform.
    SendMessageA(h, EM_SETEVENTMASK, 0, mask);
    {
      const TWideMessagesFail wide;
      ASSERT_TRUE(wide.Installed());
      const TChangeNoticesOff quiet(h);
      // While quiet lives the mask lacks only ENM_CHANGE; leaving the block must put back the
      // whole mask as it was.
      EXPECT_EQ(SendMessageA(h, EM_GETEVENTMASK, 0, 0), ENM_SELCHANGE);
    }
    EXPECT_EQ(SendMessageA(h, EM_GETEVENTMASK, 0, 0), mask);
    Free(edit);
  }
}

TEST_F(UcComCtrls, LinesSetOnEitherPlatformAreNoChangeOfTheUsers) {
  for (const bool unicodePlatform : {true, false}) {
    SCOPED_TRACE(unicodePlatform ? "Unicode platform" : "8-bit platform");
    std::optional<TEightBitPlatform> platform;
    if (!unicodePlatform) platform.emplace();
    TUcRichEdit* edit = RichEdit();
    edit->OnChange = MakeEvent<&UcComCtrlsEvents::Change>(&events);
    // The log is cleared after the handler is set, so only notices from setting the lines are
    // counted.
    events.log.clear();
    {
      const TWideMessagesFail wide;
      ASSERT_TRUE(wide.Installed());
      edit->Lines()->SetTextStr(L"first\r\nsecond");
    }
    EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "change"), 0);
    EXPECT_EQ(edit->Lines()->Get(1), L"second");
    // Typing is reported again.
    EXPECT_TRUE(SendMessageA(edit->Handle(), EM_GETEVENTMASK, 0, 0) & ENM_CHANGE);
    Free(edit);
  }
}

TEST_F(UcComCtrls, LinesAddedInColourKeepTheirColours) {
  TUcRichEdit* edit = RichEdit();
  // The edit is read-only, yet lines added and coloured by code still go in.
  edit->SetReadOnly(true);
  auto show = [edit](const WideString& line, TColor colour) {
    // The text before the add ends with a line break, so n is where the new line starts and the
    // selection below covers exactly the new line.
    const int n = static_cast<int>(edit->Text().size());
    edit->Lines()->Add(line);
    edit->SetSelStart(n);
    edit->SetSelLength(static_cast<int>(edit->Text().size()) - n);
    edit->SelAttributes()->SetColor(colour);
  };
  // As a TColor, 0xFF0000 is blue and 0x8000 green, the same values as RGB(0, 0, 255) and RGB(0,
  // 128, 0) checked below; each lone CR in a line makes a line of its own.
  show(L"12:00:01 I say\r" + kChinese + L"\r{ " + kEnglish + L" }", static_cast<TColor>(0xFF0000));
  show(L"12:00:02 bob says\r" + kEnglish, static_cast<TColor>(0x8000));
  HWND h = edit->Handle();
  // The two added strings make 3 + 2 = 5 lines, because of their lone CRs.
  EXPECT_EQ(edit->Lines()->Count(), 5);
  EXPECT_EQ(edit->Lines()->Get(2), L"{ " + kEnglish + L" }");
  // Where a character of the wide text sits in the control.
  auto at = [edit, h](const WideString& part) {
    // find counts in the wide text, where a break is two units; reading cpMin back gives the same
    // place in the control, where a break is one.
    edit->SetSelStart(static_cast<int>(edit->Text().find(part)));
    return ControlSelection(h).cpMin;
  };
  EXPECT_EQ(ColourAt(h, at(L"12:00:01")), RGB(0, 0, 255));
  EXPECT_EQ(ColourAt(h, at(L"{ ")), RGB(0, 0, 255));
  EXPECT_EQ(ColourAt(h, at(L"12:00:02")), RGB(0, 128, 0));
  EXPECT_EQ(ColourAt(h, at(L"bob")), RGB(0, 128, 0));
  // The text " 英文 " of the third line is set off by spaces, so the search finds the break before
  // the last line; the position after it is the first character of that line.
  EXPECT_EQ(ColourAt(h, at(L"\r\n" + kEnglish + L"\r\n") + 1), RGB(0, 128, 0));
}

TEST_F(UcComCtrls, RichTextIsSavedWithItsColoursAndReadBack) {
  TempDir dir;
  TUcRichEdit* edit = RichEdit();
  edit->Lines()->Add(kChinese + L" plain");
  edit->Lines()->Add(kEnglish + L" blue");
  // The wide offset is 2 + 6 + 2 = 10, the start of the second line, and seven units cover
  // kEnglish (2) and " blue" (5).
  edit->SetSelStart(static_cast<int>((kChinese + L" plain\r\n").size()));
  edit->SetSelLength(7);
  edit->SelAttributes()->SetColor(clBlue);
  const WideString name = dir.Path() + L"Chat_1.doc";
  edit->Lines()->SaveToFile(name);
  const std::string bytes = ReadFileBytes(name);
  // rfind from position 0 only matches at the very start, so this checks that the file begins with
  // the rich-text mark.
  EXPECT_EQ(bytes.rfind("{\\rtf", 0), 0u);
  EXPECT_NE(bytes.find("\\cf"), std::string::npos);
  EXPECT_NE(bytes.find("\\u20013?"), std::string::npos);  // 中 with its 8-bit stand-in

  edit->Clear();
  edit->Lines()->LoadFromFile(name);
  EXPECT_EQ(edit->Lines()->Get(1), kEnglish + L" blue");
  // In the control the first line and its single CR are 2 + 6 + 1 = 9 units, so 9 is the start of
  // the second line and 10 lies inside the blue run.
  const int blue = static_cast<int>((kChinese + L" plain\r").size());
  EXPECT_EQ(ColourAt(edit->Handle(), blue + 1), RGB(0, 0, 255));
  // The first line was not coloured and must not read back as blue.
  EXPECT_NE(ColourAt(edit->Handle(), 1), RGB(0, 0, 255));
}

TEST_F(UcComCtrls, AChineseFileNameIsKeptOnlyForPlainText) {
  TempDir dir;
  TUcRichEdit* edit = RichEdit();
  edit->Lines()->Add(kChinese);
  const WideString name = dir.Path() + kChinese + L".doc";
  // Rich text goes under the 8-bit form of the name, "?" for each
  // Chinese character, which the system refuses.
  try {
    edit->Lines()->SaveToFile(name);
    ADD_FAILURE() << "saved under an 8-bit name with wildcards";
  } catch (const EFCreateError& e) {
    EXPECT_NE(WideStringToAnsi(e.Message()).find("\\??.doc\""), std::string::npos);
  }
  EXPECT_FALSE(WideFileExists(name));

  // As plain text the lines are saved under the wide name and read back from it.
  edit->SetPlainText(true);
  edit->Lines()->SaveToFile(name);
  const std::string bytes = ReadFileBytes(name);
  EXPECT_EQ(bytes, std::string("\xFF\xFE\x2D\x4E\x87\x65\r\0\n\0", 10));
  edit->Clear();
  edit->Lines()->LoadFromFile(name);
  // The file holds one line ended by CR LF, so Text ends with a line break as well.
  EXPECT_EQ(edit->Text(), kChinese + L"\r\n");
}

TEST_F(UcComCtrls, EnterNeedsCtrlWithoutWantReturns) {
  TUcRichEdit* edit = RichEdit();
  edit->SetWantReturns(false);
  edit->SetText(L"ab");
  edit->SetSelStart(1);
  HWND h = edit->Handle();
  // The keyboard state is set so that the control sees Ctrl as down or up while handling the key,
  // and it is cleared again afterwards so later tests do not see Ctrl held.
  auto pressEnter = [h](bool ctrl) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    SetKeyboardState(keys);
    SendMessageW(h, WM_KEYDOWN, VK_RETURN, 1);
    // The lParam has bits 30 and 31 set, marking a key that was down and is now released, with a
    // repeat count of 1.
    SendMessageW(h, WM_KEYUP, VK_RETURN, 0xC0000001);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
  };
  pressEnter(false);
  // Without WantReturns a plain Enter leaves the text unchanged.
  EXPECT_EQ(edit->Text(), L"ab");
  pressEnter(true);
  EXPECT_EQ(SendMessageW(h, EM_GETLINECOUNT, 0, 0), 2);
  // The caret was at 1, so Ctrl+Enter splits "ab" into "a" and "b".
  EXPECT_EQ(edit->Lines()->Get(1), L"b");
}

TEST_F(UcComCtrls, SettingLinesIsNoChangeOfTheUsersButTypingIs) {
  TUcRichEdit* edit = RichEdit();
  edit->OnChange = MakeEvent<&UcComCtrlsEvents::Change>(&events);
  edit->OnSelectionChange = MakeEvent<&UcComCtrlsEvents::SelectionChange>(&events);
  edit->Lines()->SetTextStr(kChinese + L"\r\n" + kEnglish);
  // Setting the lines from code must raise no OnChange.
  EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "change"), 0);
  TOwn<TUcStringList> more = Make<TUcStringList>();
  more->Add(L"more");
  events.log.clear();
  edit->Lines()->AddStrings(*more);
  // Adding lines from another list must raise no selection notices either, while the handler is
  // given back afterwards.
  EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "selection"), 0);
  EXPECT_EQ(edit->Lines()->Get(2), L"more");
  EXPECT_TRUE(edit->OnSelectionChange);  // given back

  edit->SetSelStart(static_cast<int>(edit->Text().size()));
  events.log.clear();
  // One typed character, sent at the end of the text, must raise exactly one change notice and
  // land at the end of the last line.
  SendMessageW(edit->Handle(), WM_CHAR, kChinese[0], 1);
  EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "change"), 1);
  EXPECT_EQ(edit->Lines()->Get(2), L"more" + kChinese.substr(0, 1));
}

TEST_F(UcComCtrls, ARichEditKeepsItsWideColouredTextInANewWindow) {
  TUcRichEdit* edit = RichEdit();
  edit->Lines()->Add(kChinese + L" blue");
  edit->SetSelStart(0);
  edit->SetSelLength(2);
  edit->SelAttributes()->SetColor(clBlue);
  HWND old = edit->Handle();
  // Changing the scroll bars makes a new window, and the text and its colours must be carried to
  // it.
  edit->SetScrollBars(ssVertical);
  ASSERT_NE(edit->Handle(), old);
  EXPECT_EQ(edit->Lines()->Get(0), kChinese + L" blue");
  // Position 1 is the second character of the blue pair at the start.
  EXPECT_EQ(ColourAt(edit->Handle(), 1), RGB(0, 0, 255));
}

TEST_F(UcComCtrls, PrintingWithoutAPrinterFailsAndLeavesTheTextLengthAlone) {
  TUcRichEdit* edit = RichEdit();
  edit->Lines()->Add(L"one");
  edit->Lines()->Add(L"two");
  // The length is read in the control's own counting before the failed print and compared after
  // it.
  const LRESULT length = SendMessageW(edit->Handle(), WM_GETTEXTLENGTH, 0, 0);
  EXPECT_THROW(edit->Print("Chat"), EPrinter);
  EXPECT_EQ(SendMessageW(edit->Handle(), WM_GETTEXTLENGTH, 0, 0), length);
}

// ---- docking into a page control ----

namespace {

class TfrmUcDocking : public TUcForm {
  DECLARE_CLASS(TfrmUcDocking, TUcForm)
 public:
  TUcPageControl* pgcDock = nullptr;
  TUcTabSheet* tsHome = nullptr;
};
BEGIN_PUBLISHED(TfrmUcDocking)
  PUBLISH_FIELD(TfrmUcDocking, pgcDock)
  PUBLISH_FIELD(TfrmUcDocking, tsHome)
END_PUBLISHED

class TfrmUcDockClient : public TUcForm {
  DECLARE_CLASS(TfrmUcDockClient, TUcForm)
};
IMPLEMENT_CLASS(TfrmUcDockClient)

// A panel that no tab sheet may hold.
class TSheetShyPanel : public TPanel {
  DECLARE_CLASS(TSheetShyPanel, TPanel)
 public:
  // Any tab sheet is refused by throwing before the parent changes, so a dock into a page control
  // fails after the page control has made a sheet for the panel.
  void SetParent(TWinControl* parent) override {
    if (Is<TTabSheet>(parent)) throw EInvalidOperation("not on a sheet");
    TPanel::SetParent(parent);
  }
};
IMPLEMENT_CLASS(TSheetShyPanel)

class UcDocking : public testing::Test {
 protected:
  TOwn<TfrmUcDocking> site;
  TUcPageControl* pages = nullptr;
  void SetUp() override {
    RegisterClasses({TfrmUcDocking::StaticClass(), TfrmUcDockClient::StaticClass()});
    site = Make<TfrmUcDocking>(nullptr);
    pages = site->pgcDock;
    site->Show();
  }
  // The sheet that holds the client is found through the page control, and Cast gives null where
  // that page is not a Unicode sheet.
  TUcTabSheet* SheetOf(TControl* client) { return Cast<TUcTabSheet>(pages->PageOfDockClient(client)); }
};

}  // namespace

TEST_F(UcDocking, ADockedFormGetsASheetWithItsWideCaptionThatGoesWithIt) {
  HWND tabs = pages->Handle();
  TOwn<TfrmUcDockClient> client = Make<TfrmUcDockClient>(nullptr);
  client->Show();
  ASSERT_TRUE(client->ManualDock(pages));
  // The page control starts with its home sheet; the docked form makes the second.
  ASSERT_EQ(pages->PageCount(), 2);
  TUcTabSheet* sheet = SheetOf(client.get());
  ASSERT_EQ(sheet, pages->Pages(1));
  // The sheet's caption is taken from the form's wide caption, and the tab shows it.
  EXPECT_EQ(sheet->Caption(), kHistory);
  EXPECT_EQ(TabText(tabs, 1), kHistory);
  EXPECT_EQ(pages->ActivePage(), sheet);
  // The form's window becomes a child of the sheet's window while docked.
  EXPECT_EQ(GetParent(client->Handle()), sheet->Handle());
  EXPECT_TRUE(IsWindowUnicode(client->Handle()));
  EXPECT_EQ(client->Caption(), kHistory);
  SaveWindowScreenshot(site->Handle(), "unicode-docked-form");

  // Floating takes the sheet away; the form is a window of its own again.
  ASSERT_TRUE(client->ManualDock(nullptr));
  EXPECT_EQ(pages->PageCount(), 1);
  EXPECT_EQ(pages->ActivePage(), site->tsHome);
  EXPECT_EQ(GetParent(client->Handle()), nullptr);
  EXPECT_EQ(client->Caption(), kHistory);
}

TEST_F(UcDocking, ASheetTakesTheFirstLineOfItsControlsNewText) {
  HWND tabs = pages->Handle();
  // In a Unicode window.
  TOwn<TfrmUcDockClient> shown = Make<TfrmUcDockClient>(nullptr);
  shown->Show();
  ASSERT_TRUE(shown->ManualDock(pages));
  // Only the first line of a text with a break goes to the sheet and its tab.
  shown->SetCaption(kChinese + L"\r\n" + kEnglish);
  EXPECT_EQ(SheetOf(shown.get())->Caption(), kChinese);
  EXPECT_EQ(TabText(tabs, 1), kChinese);

  // Without a window: its 8-bit text stands for the wide one, and a text
  // the library sets in 8-bit is taken widened.
  TOwn<TfrmUcDockClient> hidden = Make<TfrmUcDockClient>(nullptr);
  ASSERT_TRUE(hidden->ManualDock(pages));
  ASSERT_FALSE(hidden->HandleAllocated());
  // A client with no window gives a sheet whose tab is not shown.
  EXPECT_FALSE(SheetOf(hidden.get())->TabVisible());
  hidden->SetCaption(kAbout + L"\n" + kSettings);
  EXPECT_EQ(SheetOf(hidden.get())->Caption(), kAbout);
  // Setting the text through the base class's 8-bit setter still reaches the sheet, widened and
  // cut at the lone CR.
  static_cast<TControl*>(hidden.get())->SetText("Plain\rtext");
  EXPECT_EQ(SheetOf(hidden.get())->Caption(), L"Plain");

  // In an 8-bit window.
  TOwn<TPanel> panel = Make<TPanel>(nullptr);
  ASSERT_TRUE(panel->ManualDock(pages));
  // A plain panel has an 8-bit window, so this covers the third way a docked control's text can
  // change.
  ASSERT_FALSE(IsWindowUnicode(panel->Handle()));
  panel->SetCaption("Panel\r\nsecond");
  EXPECT_EQ(SheetOf(panel.get())->Caption(), L"Panel");
  // The panel's sheet became active on docking, so its tab index picks the panel's tab.
  EXPECT_EQ(TabText(tabs, pages->ActivePage()->TabIndex()), L"Panel");

  // A control that goes takes its sheet along.
  const int count = pages->PageCount();
  // Freeing the hidden form must also remove the sheet made for it.
  hidden.reset();
  EXPECT_EQ(pages->PageCount(), count - 1);
}

TEST_F(UcDocking, ASheetIsFreedWhenItsControlCannotDock) {
  TOwn<TSheetShyPanel> shy = Make<TSheetShyPanel>(nullptr);
  // The dock throws, and after it the page count, the dock clients and the tab control's own item
  // count are all as before the dock.
  EXPECT_THROW(shy->ManualDock(pages), EInvalidOperation);
  EXPECT_EQ(pages->PageCount(), 1);
  EXPECT_EQ(pages->DockClientCount(), 0);
  EXPECT_EQ(shy->HostDockSite(), nullptr);
  EXPECT_EQ(SendMessageW(pages->Handle(), TCM_GETITEMCOUNT, 0, 0), 1);
}
