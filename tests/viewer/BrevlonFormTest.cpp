// The viewer's window in this process, where the cursor it sets while a
// query works and what it puts into its history view can be seen.
#include <gtest/gtest.h>
#include <richedit.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BrevlonForm.h"
#include "EightBitPlatform.h"
#include "HistoryWriter.h"
#include "TestEnvironment.h"

namespace {

const WideString kPartner = L"cursor-test";

// The cursor and the text whenever text goes into the history view.
struct InsertionWatch {
  static inline HWND view = nullptr;
  static inline std::vector<HCURSOR> cursors;
  static inline std::vector<std::wstring> texts;
  HHOOK hook;
  explicit InsertionWatch(HWND v) : hook(SetWindowsHookExW(WH_CALLWNDPROC, Watch, nullptr, GetCurrentThreadId())) {
    view = v;
    cursors.clear();
    texts.clear();
  }
  ~InsertionWatch() { UnhookWindowsHookEx(hook); }
  static LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->hwnd == view && call->message == EM_REPLACESEL) {
      cursors.push_back(GetCursor());
      texts.emplace_back(reinterpret_cast<const wchar_t*>(call->lParam));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
};

// The view takes insertions as the system's own rich edit does at its
// text limit, where Wine's grows the limit to take any insertion: what
// does not fit is cut off.
struct CutAtTheTextLimit {
  static inline WNDPROC original = nullptr;
  HWND view;
  CutAtTheTextLimit(HWND v, int limit) : view(v) {
    SendMessageW(v, EM_EXLIMITTEXT, 0, limit);
    original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(v, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Cut)));
  }
  ~CutAtTheTextLimit() { SetWindowLongPtrW(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original)); }
  static LRESULT CALLBACK Cut(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != EM_REPLACESEL) return CallWindowProcW(original, w, msg, wParam, lParam);
    GETTEXTLENGTHEX how{GTL_NUMCHARS, 1200};
    const LRESULT length = CallWindowProcW(original, w, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&how), 0);
    const LRESULT limit = CallWindowProcW(original, w, EM_GETLIMITTEXT, 0, 0);
    std::wstring text = reinterpret_cast<const wchar_t*>(lParam);
    text.resize(static_cast<std::size_t>(std::clamp<LRESULT>(limit - length, 0, static_cast<LRESULT>(text.size()))));
    return CallWindowProcW(original, w, msg, wParam, reinterpret_cast<LPARAM>(text.c_str()));
  }
};

// Day files of a partner in the program directory's history folder,
// removed again after the test.
class BrevlonForm : public testing::Test {
 protected:
  const WideString programDir = WideExtractFilePath(WideParamStr(0));
  const WideString folder = programDir + L"History\\" + kPartner + L"\\";
  std::vector<WideString> files;

  void SetUp() override {
    for (int day = 0; day < 5; ++day) {
      AppendHistoryRecord(programDir, kPartner, L"10:00:00 record " + std::to_wstring(day),
                          EncodeDate(2024, 3, 1 + day) + 0.5);
      files.push_back(folder + L"2024-03-0" + std::to_wstring(1 + day) + L".dat");
    }
  }
  void TearDown() override {
    for (const WideString& file : files) DeleteFileW(file.c_str());
    RemoveDirectoryW(folder.c_str());
    RemoveDirectoryW((programDir + L"History").c_str());  // when nothing else is in it
  }
  // The window, with the partner selected.
  static TfrmBrevlon* OpenForm() {
    TfrmBrevlon* form = nullptr;
    Application->CreateForm(form);
    form->lstFriendList->SetItemIndex(form->lstFriendList->Items()->IndexOf(kPartner));
    EXPECT_GE(form->lstFriendList->ItemIndex(), 0);
    return form;
  }
  // Each day file's text as the view shows it: its record, then a line break.
  static std::wstring Shown(int from, int to, const std::wstring& lineBreak) {
    std::wstring text;
    for (int day = from; day < to; ++day)
      text += L"2024-03-0" + std::to_wstring(1 + day) + L" 10:00:00 record " + std::to_wstring(day) + lineBreak +
              lineBreak;
    return text;
  }
};

TEST_F(BrevlonForm, AQueryShowsTheHourglassWhileItWorksAndTheCursorAgainAfterwards) {
  TfrmBrevlon* const form = OpenForm();
  const HCURSOR wait = LoadCursorW(nullptr, MAKEINTRESOURCEW(32514));   // IDC_WAIT
  const HCURSOR arrow = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  {
    const InsertionWatch watch(form->edtContent->Handle());
    form->btnQueryAllClick(form);
    ASSERT_EQ(InsertionWatch::cursors.size(), files.size());
    for (HCURSOR cursor : InsertionWatch::cursors) EXPECT_EQ(cursor, wait);
  }
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_EQ(GetCursor(), arrow);

  // A file held open without sharing ends the query with its error; the
  // cursor comes back all the same.
  const HANDLE held = CreateFileW(files[2].c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_ANY_THROW(form->btnQueryAllClick(form));
  CloseHandle(held);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_EQ(GetCursor(), arrow);
  Free(form);
}

// Each file goes in as one text: its lines and one more line break, the
// view's lone CRs, except that a lone CR alone, which some rich edits
// ignore, goes in as CR LF.
TEST_F(BrevlonForm, EachDayFileGoesInAsItsLinesAndALineBreakAnEmptyOneAsCRLF) {
  files.push_back(folder + L"2024-03-06.dat");
  WriteFileBytes(files.back(), "");
  TfrmBrevlon* const form = OpenForm();
  {
    const InsertionWatch watch(form->edtContent->Handle());
    form->btnQueryAllClick(form);
    std::vector<std::wstring> expected;
    for (int day = 0; day < 5; ++day) expected.push_back(Shown(day, day + 1, L"\r"));
    expected.push_back(L"\r\n");
    EXPECT_EQ(InsertionWatch::texts, expected);
  }
  EXPECT_EQ(form->edtContent->Text(), Shown(0, 5, L"\r\n") + L"\r\n");
  Free(form);
}

TEST_F(BrevlonForm, AnInsertionThatDoesNotLandWholeEndsTheQueryWithTheInsertionError) {
  TfrmBrevlon* const form = OpenForm();
  const HWND view = form->edtContent->Handle();
  const LRESULT events = SendMessageW(view, EM_GETEVENTMASK, 0, 0);
  {
    const CutAtTheTextLimit limit(view, 40);  // room for the first day's text, not the second's
    try {
      form->btnQueryAllClick(form);
      ADD_FAILURE() << "no error";
    } catch (const EOutOfResources& e) {
      EXPECT_EQ(e.Message(), L"RichEdit line insertion error");
    }
  }
  // What went in shows, and the view reports its changes again.
  EXPECT_EQ(form->edtContent->Text().rfind(Shown(0, 1, L"\r\n"), 0), 0u);
  EXPECT_EQ(SendMessageW(view, EM_GETEVENTMASK, 0, 0), events);
  Free(form);
}

TEST_F(BrevlonForm, OffTheUnicodePlatformTheFilesGoInThroughTheViewsEightBitLines) {
  const TEightBitPlatform platform;
  TfrmBrevlon* const form = OpenForm();
  const HWND view = form->edtContent->Handle();
  ASSERT_FALSE(IsWindowUnicode(view));
  const LRESULT events = SendMessageA(view, EM_GETEVENTMASK, 0, 0);
  {
    const TWideMessagesFail wide;
    ASSERT_TRUE(wide.Installed());
    form->btnQueryAllClick(form);
  }
  char text[512] = {};
  GetWindowTextA(view, text, sizeof text);
  EXPECT_EQ(AnsiStringToWide(text), Shown(0, 5, L"\r\n"));
  EXPECT_EQ(SendMessageA(view, EM_GETEVENTMASK, 0, 0), events);
  Free(form);
}

}  // namespace
