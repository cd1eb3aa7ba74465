// The viewer's window in this process, where the cursor it sets while a
// query works can be seen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BrevlonForm.h"
#include "HistoryWriter.h"
#include "TestEnvironment.h"

namespace {

const WideString kPartner = L"cursor-test";

// The cursor whenever text goes into the history view.
struct CursorWatch {
  static inline HWND view = nullptr;
  static inline std::vector<HCURSOR> seen;
  HHOOK hook;
  explicit CursorWatch(HWND v) : hook(SetWindowsHookExW(WH_CALLWNDPROC, Watch, nullptr, GetCurrentThreadId())) {
    view = v;
    seen.clear();
  }
  ~CursorWatch() { UnhookWindowsHookEx(hook); }
  static LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->hwnd == view && call->message == EM_REPLACESEL) seen.push_back(GetCursor());
    return CallNextHookEx(nullptr, code, wParam, lParam);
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
};

TEST_F(BrevlonForm, AQueryShowsTheHourglassWhileItWorksAndTheCursorAgainAfterwards) {
  TfrmBrevlon* form = nullptr;
  Application->CreateForm(form);
  form->lstFriendList->SetItemIndex(form->lstFriendList->Items()->IndexOf(kPartner));
  ASSERT_GE(form->lstFriendList->ItemIndex(), 0);
  const HCURSOR wait = LoadCursorW(nullptr, MAKEINTRESOURCEW(32514));   // IDC_WAIT
  const HCURSOR arrow = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  {
    const CursorWatch watch(form->edtContent->Handle());
    form->btnQueryAllClick(form);
    ASSERT_EQ(CursorWatch::seen.size(), files.size());
    for (HCURSOR cursor : CursorWatch::seen) EXPECT_EQ(cursor, wait);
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

}  // namespace
