// Velquin.exe as the user runs it: a copy of the program in a temporary
// program directory, driven through its windows from this process.
#include <gtest/gtest.h>

#include "ProgramDriver.h"

namespace {

const wchar_t kMainClass[] = L"TfrmSkype_Main.UnicodeClass";
const wchar_t kComboClass[] = L"TUcComboBox.UnicodeClass";

TEST(VelquinProgram, ExitStoresTheLanguageChoicesForTheNextStart) {
  VelquinProgram program;
  program.Start();
  const HWND main = program.WaitForWindow(kMainClass);
  ASSERT_NE(main, nullptr);
  // The send box holds the first language by default, the receive box the third.
  const HWND sendBox = program.Child(main, kComboClass, [](HWND box) { return SendMessageW(box, CB_GETCURSEL, 0, 0) == 0; });
  ASSERT_NE(sendBox, nullptr);
  SendMessageW(sendBox, CB_SETCURSEL, 5, 0);
  const HWND exitButton = program.Child(main, L"TUcBitBtn.UnicodeClass", L"退       出");
  ASSERT_NE(exitButton, nullptr);
  PostMessageW(exitButton, BM_CLICK, 0, 0);
  ASSERT_EQ(program.WaitForExit(), 0);
  EXPECT_NE(program.Config().find("SendIndex=5"), std::string::npos) << program.Config();
}

TEST(VelquinProgram, EndsWithTheSessionAndSavesItsConfiguration) {
  VelquinProgram program;
  program.Start();
  const HWND main = program.WaitForWindow(kMainClass);
  ASSERT_NE(main, nullptr);
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, kProgramTimeout, &answer);
  EXPECT_EQ(answer, 1u);
  ASSERT_EQ(program.WaitForExit(), 0);
  EXPECT_NE(program.Config().find("[Option]"), std::string::npos);
}

TEST(VelquinProgram, ABrokenConfigurationIsReportedAndEndsTheProgram) {
  VelquinProgram program;
  WriteFileBytes(program.Dir().File(L"ConfigEN.ini"), "[Option]\r\nTransMothed=XYZ\r\n");
  program.Start();
  const HWND box = program.WaitForWindow(L"#32770");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(WindowTextOf(box), L"Information");
  EXPECT_EQ(WindowTextOf(GetDlgItem(box, 0xFFFF)), L"Error: not a Hex String");
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(program.WaitForExit(), 0);
}

}  // namespace
