// Brevlon as the user meets it: the real program started from a temporary
// program directory whose "History" folder Velquin's writer filled.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "BrevlonDriver.h"
#include "Screenshot.h"
#include "SysUtils.h"

namespace {

// These are matched exactly as button captions by Button. kShow runs the query over the date
// range, and kShowAll the query over all of a partner's files.
const std::wstring kShow = L"\x663E\x793A";                        // 显示
const std::wstring kShowAll = L"\x663E\x793A\x6240\x6709";         // 显示所有
const std::wstring kZhangSan = L"\x5F20\x4E09";                    // 张三
// This is the message that both queries give when no partner is selected; kHintCaption is the
// caption of that box.
const std::wstring kNoFriend =                                      // 请先在好友列表中选择一个好友。
    L"\x8BF7\x5148\x5728\x597D\x53CB\x5217\x8868\x4E2D\x9009\x62E9\x4E00\x4E2A\x597D\x53CB\x3002";
const std::wstring kHintCaption = L"\x63D0\x793A";                 // 提示

// Day files are named by the yyyy-mm-dd pattern, so DayName gives a name such as 2024-03-01.dat.
std::wstring DayText(double day) { return AnsiStringToWide(FormatDateTime("yyyy-mm-dd", day)); }
std::wstring DayName(double day) { return DayText(day) + L".dat"; }

// A day file as the viewer shows it: every record after its date, each
// line break as CR LF, and a line break after the file.
std::wstring Shown(double day, const std::vector<std::wstring>& records) {
  std::wstring text;
  for (const std::wstring& record : records) {
    text += DayText(day) + L" ";
    // Each lone CR becomes CR LF, as the view reports its breaks. For example, the record "a\rb"
    // on 2024-01-02 gives "2024-01-02 a\r\nb\r\n", and the file as a whole ends with one more CR
    // LF.
    for (wchar_t c : record) text += c == L'\r' ? std::wstring(L"\r\n") : std::wstring(1, c);
    text += L"\r\n";
  }
  return text + L"\r\n";
}

// Each record has a CR between its header line and its text. kDay2 also carries a tab, a CR and a
// braced part after its text, which the viewer must keep.
const std::wstring kDay2 = L"10:00:00 \x6211\x8BF4\xFF1A\rday-2 hello\t\r{ \x4F60\x597D }";
const std::wstring kDay1 = L"11:00:00 alice \x8BF4\xFF1A\rday-1 morning";
const std::wstring kToday1 = L"09:00:00 \x6211\x8BF4\xFF1A\rtoday first";
const std::wstring kToday2 = L"09:30:00 alice \x8BF4\xFF1A\rtoday second";

// The markers appear in the text in this order, and no others of the list.
void ExpectShown(const std::wstring& text, const std::vector<std::wstring>& shown,
                 const std::vector<std::wstring>& hidden = {}) {
  // at moves to the start of each match, so markers must appear in order. A marker listed twice
  // can match the same place.
  std::size_t at = 0;
  for (const std::wstring& marker : shown) {
    const std::size_t found = text.find(marker, at);
    EXPECT_NE(found, std::wstring::npos) << "missing or out of order: " << WideStringToAnsi(marker);
    // A missing marker leaves at where it was, so the markers after it are still checked.
    if (found != std::wstring::npos) at = found;
  }
  for (const std::wstring& marker : hidden)
    EXPECT_EQ(text.find(marker), std::wstring::npos) << "shown: " << WideStringToAnsi(marker);
}

void CloseBox(HWND box) {
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  // Waits up to 5 seconds (250 × 20 ms) for the box to go, so the next step does not find it still
  // open.
  for (int i = 0; i < 250 && IsWindow(box); ++i) Sleep(20);
}

class Brevlon : public testing::Test {
 protected:
  BrevlonProgram program;
  const double today = Today();

  void SetUp() override {
    // alice gets files for two days ago and for yesterday, plus two records today. The later calls
    // add sub-folders and other partners for the listing and query tests.
    program.AddRecord(L"alice", kDay2, today - 2);
    program.AddRecord(L"alice", kDay1, today - 1);
    program.AddRecord(L"alice", kToday1, today);
    program.AddRecord(L"alice", kToday2, today);
    // These land in alice's sub-folders archive, 0old and Zeta. Their dates lie outside every
    // range that is queried.
    AddToSubfolder(L"archive", L"archived", EncodeDate(2020, 5, 5));
    AddToSubfolder(L"0old", L"oldest", EncodeDate(2019, 1, 1));
    AddToSubfolder(L"Zeta", L"zeta", EncodeDate(2018, 2, 2));
    program.AddRecord(L"Bob Smith", L"bob today", today);
    program.AddRecord(kZhangSan, L"zhang today \x4E2D\x6587", today);
    // Handles that cannot be folder names as they stand.
    program.AddRecord(L"live:alice", L"live today", today);
    program.AddRecord(L"..", L"dots today", today);
    // An empty partner puts today's day file straight into History, where the list shows it under
    // its file name.
    program.AddRecord(L"", L"no partner", today);  // a day file right in History
    const std::wstring hidden = program.HistoryFolder() + L"hidden";
    CreateDirectoryW(hidden.c_str(), nullptr);
    // A hidden folder, which the listing test requires to be left out of the list.
    SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
  }

  // A day file in a sub-folder of alice's folder.
  void AddToSubfolder(const std::wstring& subfolder, const std::wstring& text, double day) const {
    // Written under the partner moved, then the whole folder is renamed into alice's folder, so
    // each sub-folder holds exactly one day file. The rename frees the name moved for the next
    // call.
    program.AddRecord(L"moved", text, day);
    MoveFileW((program.HistoryFolder() + L"moved").c_str(), (program.HistoryFolder() + L"alice\\" + subfolder).c_str());
  }
  static int IndexOf(const BrevlonProcess& brevlon, const std::wstring& partner) {
    const std::vector<std::wstring> partners = brevlon.Partners();
    // A partner that is not listed gives the size of the list, which no selection index ever
    // equals.
    return static_cast<int>(std::find(partners.begin(), partners.end(), partner) - partners.begin());
  }
  // Holds the day file open as Velquin's append does (write access,
  // sharing reads and writes) while the object lives.
  struct HeldOpen {
    HANDLE file;
    explicit HeldOpen(const std::wstring& path)
        : file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           0, nullptr)) {}
    ~HeldOpen() { CloseHandle(file); }
  };
};

TEST_F(Brevlon, ListsEveryEntryOfTheHistoryFolderAndSelectsNothingWithoutArguments) {
  BrevlonProcess brevlon(program, L"");
  ASSERT_TRUE(brevlon.WaitForForm());
  EXPECT_EQ(BrevlonProcess::WindowText(brevlon.Form()), L"\x804A\x5929\x8BB0\x5F55\x67E5\x770B\x5668");
  const std::vector<std::wstring> partners = brevlon.Partners();
  EXPECT_EQ(std::set<std::wstring>(partners.begin(), partners.end()),
            (std::set<std::wstring>{L"alice", L"Bob Smith", kZhangSan, L"live:alice", L"..", DayName(today)}));
  // Without a partner on the command line, nothing is selected.
  EXPECT_EQ(brevlon.SelectedPartner(), -1);
  EXPECT_EQ(brevlon.Text(), L"");
  EXPECT_EQ(brevlon.Close(), 0);
}

TEST_F(Brevlon, OpensAtThePartnerOfTheCommandLineWithTodaysFile) {
  struct Case {
    std::wstring arguments, partner, shown;
  };
  // ALICE selects alice, so the command-line match ignores case. live:alice and .. still list and
  // open under their own names.
  for (const Case& c : {Case{L"alice", L"alice", L"today first"}, Case{L"ALICE", L"alice", L"today first"},
                        Case{L"Bob Smith", L"Bob Smith", L"bob today"},
                        Case{kZhangSan, kZhangSan, L"zhang today \x4E2D\x6587"},
                        Case{L"live:alice", L"live:alice", L"live today"}, Case{L"..", L"..", L"dots today"}}) {
    SCOPED_TRACE(WideStringToAnsi(c.arguments));
    BrevlonProcess brevlon(program, c.arguments);
    ASSERT_TRUE(brevlon.WaitForForm());
    EXPECT_EQ(brevlon.SelectedPartner(), IndexOf(brevlon, c.partner));
    EXPECT_EQ(GetForegroundWindow(), brevlon.Form());
    // Only today's file shows; the earlier days stay hidden.
    ExpectShown(brevlon.Text(), {c.shown}, {L"day-1", L"day-2"});
  }
}

TEST_F(Brevlon, StartedForAnUnknownPartnerTheRangeQueryStaysSilent) {
  BrevlonProcess brevlon(program, L"nobody");
  ASSERT_TRUE(brevlon.WaitForForm());
  EXPECT_EQ(brevlon.SelectedPartner(), -1);
  EXPECT_EQ(brevlon.Text(), L"");
  brevlon.ClickLater(kShow);
  // The range query, with nothing selected, must show no box within a second.
  EXPECT_EQ(brevlon.WaitForMessageBox(1000), nullptr);
  // The full query asks whatever the command line was.
  brevlon.ClickLater(kShowAll);
  HWND box = brevlon.WaitForMessageBox(5000);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(BrevlonProcess::MessageBoxText(box), kNoFriend);
  CloseBox(box);
}

TEST_F(Brevlon, WithoutASelectionBothQueriesAskForAPartner) {
  BrevlonProcess brevlon(program, L"");
  ASSERT_TRUE(brevlon.WaitForForm());
  for (const std::wstring& button : {kShow, kShowAll}) {
    SCOPED_TRACE(WideStringToAnsi(button));
    brevlon.ClickLater(button);
    HWND box = brevlon.WaitForMessageBox(5000);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BrevlonProcess::MessageBoxText(box), kNoFriend);
    EXPECT_EQ(BrevlonProcess::WindowText(box), kHintCaption);
    CloseBox(box);
    // Closing the box puts the focus on the partner list, and the view stays empty.
    EXPECT_EQ(brevlon.FocusedWindow(), brevlon.PartnerList());
    EXPECT_EQ(brevlon.Text(), L"");
  }
}

TEST_F(Brevlon, ShowShowsTheChosenDaysInDateOrder) {
  BrevlonProcess brevlon(program, L"");
  ASSERT_TRUE(brevlon.WaitForForm());
  // Clicked as the mouse would click, so the program's own selection handling runs.
  brevlon.ClickPartner(IndexOf(brevlon, L"alice"));
  ASSERT_EQ(brevlon.SelectedPartner(), IndexOf(brevlon, L"alice"));

  // A two-day range shows both files in date order and leaves today out.
  brevlon.SetRange(today - 2, today - 1);
  brevlon.Click(kShow);
  ExpectShown(brevlon.Text(), {L"day-2 hello", L"{ \x4F60\x597D }", L"day-1 morning"}, {L"today"});

  // One day: exactly its file.
  brevlon.SetRange(today - 1, today - 1);
  brevlon.Click(kShow);
  ExpectShown(brevlon.Text(), {L"day-1 morning"}, {L"day-2", L"today"});

  // An end before the start: the days between them, still in date order.
  brevlon.SetRange(today, today - 2);
  brevlon.Click(kShow);
  // archived is years old, outside any range shown here.
  ExpectShown(brevlon.Text(), {L"day-2", L"day-1", L"today first", L"today second"}, {L"archived"});

  // A plain file of the history folder is a partner without day files.
  brevlon.ClickPartner(IndexOf(brevlon, DayName(today)));
  brevlon.Click(kShow);
  EXPECT_EQ(brevlon.Text(), L"");
}

TEST_F(Brevlon, ShowAllShowsEveryDayFileOfThePartnerInPathOrder) {
  BrevlonProcess brevlon(program, L"alice");
  ASSERT_TRUE(brevlon.WaitForForm());
  brevlon.Click(kShowAll);
  // Sorted by full path without regard to case: "0old\" before the day
  // files, "archive\" after them and "Zeta\" after "archive\"; each
  // file's text as it stands.
  EXPECT_EQ(brevlon.Text(), Shown(EncodeDate(2019, 1, 1), {L"oldest"}) + Shown(today - 2, {kDay2}) +
                                Shown(today - 1, {kDay1}) + Shown(today, {kToday1, kToday2}) +
                                Shown(EncodeDate(2020, 5, 5), {L"archived"}) + Shown(EncodeDate(2018, 2, 2), {L"zeta"}));
}

TEST_F(Brevlon, DayFilesShowAsTheirLinesWhateverTheirEncoding) {
  const std::wstring carol = program.HistoryFolder() + L"carol\\";
  CreateDirectoryW(carol.c_str(), nullptr);
  // Read by their byte-order marks; every line ends with a break, and a
  // zero character ends the text.
  WriteFileBytes(carol + L"2024-01-01.dat", "\xEF\xBB\xBFline one\nline two");
  // The length is given explicitly, because the bytes contain zeros at which a plain literal would
  // end.
  WriteFileBytes(carol + L"2024-01-02.dat", std::string("\xFE\xFF\0b\0e\0\r\0\n", 10));
  // Without a byte-order mark the text is read as 8-bit. LF and CR each count as a break, so the
  // closing LF CR adds an empty line before the file's own break.
  WriteFileBytes(carol + L"2024-01-03.dat", "ansi\rtext\n\r");
  // The zero character after kept ends the text, so the x after it is not shown.
  WriteFileBytes(carol + L"2024-01-04.dat", std::string("\xFF\xFEk\0e\0p\0t\0\0\0x\0", 14));
  // An empty file adds only the file's line break.
  WriteFileBytes(carol + L"2024-01-05.dat", "");
  BrevlonProcess brevlon(program, L"carol");
  ASSERT_TRUE(brevlon.WaitForForm());
  brevlon.Click(kShowAll);
  EXPECT_EQ(brevlon.Text(), L"line one\r\nline two\r\n\r\n"
                            L"be\r\n\r\n"
                            L"ansi\r\ntext\r\n\r\n\r\n"
                            L"kept\r\n\r\n"
                            L"\r\n");
}

TEST_F(Brevlon, ADayFileHeldOpenForWritingGivesTheOpenErrorAndKeepsWhatWasShown) {
  BrevlonProcess brevlon(program, L"alice");
  ASSERT_TRUE(brevlon.WaitForForm());
  const std::wstring held = program.HistoryFolder() + L"alice\\" + DayName(today - 1);
  {
    HeldOpen writer(held);
    ASSERT_NE(writer.file, INVALID_HANDLE_VALUE);
    brevlon.SetRange(today - 2, today);
    brevlon.ClickLater(kShow);
    HWND box = brevlon.WaitForMessageBox(5000);
    ASSERT_NE(box, nullptr);
    // Only the start of the message is compared; what follows it is not checked.
    EXPECT_EQ(BrevlonProcess::MessageBoxText(box).rfind(L"Cannot open file \"" + held + L"\". ", 0), 0u)
        << WideStringToAnsi(BrevlonProcess::MessageBoxText(box));
    EXPECT_EQ(BrevlonProcess::WindowText(box), L"Brevlon");
    CloseBox(box);
    // The query stops at yesterday's held file. The file for two days ago, read before it, stays
    // in the view.
    EXPECT_EQ(brevlon.Text(), Shown(today - 2, {kDay2}));
  }
  // Once the handle is closed, the same range reads all three days.
  brevlon.Click(kShow);
  ExpectShown(brevlon.Text(), {L"day-2", L"day-1", L"today first"});
}

TEST_F(Brevlon, AnErrorWhileStartingIsReportedAndTheWindowStillOpens) {
  HeldOpen writer(program.HistoryFolder() + L"alice\\" + DayName(today));
  BrevlonProcess brevlon(program, L"alice");
  // Today's file is held during start-up, so the opening query fails with a box before the form
  // shows.
  HWND box = brevlon.WaitForMessageBox(5000);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(BrevlonProcess::MessageBoxText(box).rfind(L"Cannot open file", 0), 0u);
  CloseBox(box);
  ASSERT_TRUE(brevlon.WaitForForm());
  EXPECT_EQ(brevlon.SelectedPartner(), IndexOf(brevlon, L"alice"));
  EXPECT_EQ(brevlon.Text(), L"");
  EXPECT_EQ(brevlon.Close(), 0);
}

TEST_F(Brevlon, TheConfiguredInterfaceLanguageChoosesTextsAndMessages) {
  // LangIndex 1 switches the captions and the message texts to English.
  program.WriteConfig("[Option]\r\nLangIndex=1\r\n");
  BrevlonProcess brevlon(program, L"");
  ASSERT_TRUE(brevlon.WaitForForm());
  EXPECT_EQ(BrevlonProcess::WindowText(brevlon.Form()), L"Chat history viewer");
  brevlon.ClickLater(L"Show");
  HWND box = brevlon.WaitForMessageBox(5000);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(BrevlonProcess::MessageBoxText(box), L"Please select a friend in the list first.");
  EXPECT_EQ(BrevlonProcess::WindowText(box), L"Information");
  CloseBox(box);
}

TEST_F(Brevlon, AConfigurationThatCannotBeReadLeavesTheListEmpty) {
  program.WriteConfig("[Option]\r\nTransMothed=XYZ\r\n");
  BrevlonProcess brevlon(program, L"alice");
  HWND box = brevlon.WaitForMessageBox(5000);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(BrevlonProcess::MessageBoxText(box), L"Error: not a Hex String.");
  CloseBox(box);
  ASSERT_TRUE(brevlon.WaitForForm());
  // After the error no partners are loaded. The full query then has nothing to ask about, and no
  // box shows.
  EXPECT_TRUE(brevlon.Partners().empty());
  brevlon.ClickLater(kShowAll);
  EXPECT_EQ(brevlon.WaitForMessageBox(1000), nullptr);
}

// The program copy here has no History folder at all.
TEST(BrevlonWithoutHistory, TheListStaysEmptyAndTheButtonsDoNothing) {
  BrevlonProgram program;
  BrevlonProcess brevlon(program, L"alice");
  ASSERT_TRUE(brevlon.WaitForForm());
  EXPECT_TRUE(brevlon.Partners().empty());
  for (const std::wstring& button : {kShow, kShowAll}) {
    brevlon.ClickLater(button);
    EXPECT_EQ(brevlon.WaitForMessageBox(1000), nullptr);
  }
  EXPECT_EQ(brevlon.Close(), 0);
}

// The screen colour of a system colour, as screenshots hold it.
std::uint32_t ScreenColor(int index) {
  const COLORREF c = GetSysColor(index);
  // Builds 0xRRGGBB from COLORREF's 0x00BBGGRR order. For example, red 0x000000FF becomes
  // 0xFF0000.
  return static_cast<std::uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
}

TEST_F(Brevlon, ScreenshotOfAPartnersHistory) {
  // Forty more lines three days back make the text taller than the view, so the scroll position
  // becomes visible.
  for (int i = 0; i < 40; ++i) program.AddRecord(L"alice", L"day-3 line " + std::to_wstring(i), today - 3);
  BrevlonProcess brevlon(program, L"alice");
  ASSERT_TRUE(brevlon.WaitForForm());
  brevlon.SetRange(today - 3, today);
  brevlon.Click(kShow);
  const Image image = SaveWindowScreenshot(brevlon.Form(), "brevlon-history");
  RECT frame;
  GetWindowRect(brevlon.Form(), &frame);
  ASSERT_EQ(image.width, frame.right - frame.left);
  // Client rectangles in the picture's coordinates.
  auto clientRect = [&](HWND control) {
    RECT r;
    GetClientRect(control, &r);
    MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&r), 2);
    OffsetRect(&r, -frame.left, -frame.top);
    return r;
  };

  // The history text is drawn.
  const RECT text = clientRect(brevlon.Content());
  int dark = 0;
  for (int y = text.top; y < text.bottom; ++y)
    for (int x = text.left; x < text.right; ++x) dark += (image.At(x, y) & 0xFF) < 0x60;
  EXPECT_GT(dark, 500);
  // Scrolled to the end: the scroll bar's thumb sits on its lower arrow,
  // the track (in the face colour) shows above it.
  const int bar = text.right + GetSystemMetrics(SM_CXVSCROLL) / 2;
  const int arrow = GetSystemMetrics(SM_CYVSCROLL);
  // Just below the upper arrow the track shows. Near the lower arrow the thumb covers it.
  EXPECT_EQ(image.At(bar, text.top + arrow + 6), ScreenColor(COLOR_BTNFACE));
  EXPECT_NE(image.At(bar, text.bottom - arrow - 6), ScreenColor(COLOR_BTNFACE));
  // The partner's row is highlighted in the list.
  const RECT list = clientRect(brevlon.PartnerList());
  const auto row = static_cast<int>(SendMessageW(brevlon.PartnerList(), LB_GETITEMHEIGHT, 0, 0));
  // Aims at the middle of the selected row, 10 pixels in from the right edge, with rows counted
  // from the top of the list.
  EXPECT_EQ(image.At(list.right - 10, list.top + brevlon.SelectedPartner() * row + row / 2),
            ScreenColor(COLOR_HIGHLIGHT));
}


// The width of a caption in the form's font (Tahoma, height -11).
int CaptionWidth(const std::wstring& caption) {
  const HDC dc = GetDC(nullptr);
  // A negative height asks for a character height of 11, not a cell height.
  const HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
  const HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

TEST(BrevlonLayout, TheDateLabelsShowTheirWholeTextInEitherLanguage) {
  struct Case {
    int langIndex;
    std::wstring from, to;
  };
  // Language 0 uses its two captions given here, and language 1 uses From and To.
  for (const Case& c : {Case{0, L"\x4ECE", L"\x81F3"}, Case{1, L"From", L"To"}}) {
    SCOPED_TRACE(c.langIndex);
    BrevlonProgram program;
    program.WriteConfig("[Option]\r\nLangIndex=" + std::to_string(c.langIndex) + "\r\n");
    BrevlonProcess brevlon(program, L"");
    ASSERT_TRUE(brevlon.WaitForForm());
    const Image image = SaveWindowScreenshot(brevlon.Form(), "brevlon-labels-" + std::to_string(c.langIndex));
    RECT frame;
    GetWindowRect(brevlon.Form(), &frame);
    for (int i = 0; i < 2; ++i) {
      const std::wstring& caption = i == 0 ? c.from : c.to;
      SCOPED_TRACE(WideStringToAnsi(caption));
      // The label's text sits left of its picker, on the picker's rows.
      RECT picker;
      GetWindowRect(brevlon.DatePicker(i), &picker);
      OffsetRect(&picker, -frame.left, -frame.top);
      const int width = CaptionWidth(caption);
      int first = -1, last = -1;
      // Scans a strip left of the picker, as wide as the caption plus 8 pixels, over the picker's
      // rows.
      for (int x = picker.left - width - 8; x < picker.left; ++x)
        for (int y = picker.top; y < picker.bottom; ++y)
          if ((image.At(x, y) & 0xFF) < 0x60) {
            if (first < 0) first = x;
            last = x;
          }
      ASSERT_GE(first, 0) << "no label";
      // Whole, and clear of the picker.
      EXPECT_GE(last - first + 1, width - 3);
      // The label must also end more than 2 pixels before the picker.
      EXPECT_LT(last, picker.left - 2);
    }
  }
}

}  // namespace
