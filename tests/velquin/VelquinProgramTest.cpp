// Velquin.exe as the user runs it: a copy of the program in a temporary
// program directory, driven through its windows from this process.
#include <gtest/gtest.h>

#include "MonitorDriver.h"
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
  WriteFileBytes(program.Path() + L"ConfigEN.ini", "[Option]\r\nTransMothed=XYZ\r\n");
  program.Start();
  const HWND box = program.WaitForWindow(L"#32770");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(WindowTextOf(box), L"Information");
  EXPECT_EQ(WindowTextOf(GetDlgItem(box, 0xFFFF)), L"Error: not a Hex String");
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(program.WaitForExit(), 0);
}

TEST(VelquinProgram, StoresHistoryInAProgramDirectoryOutsideTheSystemCodePage) {
  ChatClientSimulator simulator([](ChatClientControl& client) {
    client.SetChats({{L"#alice", L"Alice | holiday", L"alice", {kMe, kAlice}}});
  });
  const HWND conversation = simulator.Control().OpenConversation({ConversationKind::Conversation, L"Alice"});
  VelquinProgram program(L"Velquin.exe", {}, L"\x8BD1\x8005 \x0439");
  program.Start();
  const HWND main = program.WaitForWindow(kMainClass);
  ASSERT_NE(main, nullptr);
  PostMessageW(program.Child(main, L"TUcBitBtn.UnicodeClass", L"启动翻译"), BM_CLICK, 0, 0);
  HWND monitor = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    return (monitor = FindWindowExW(conversation, nullptr, L"TfrmSkype_Monitor.UnicodeClass", L"Alice")) != nullptr;
  }));
  // The input box is the monitor's rich edit that can be written to.
  const HWND input = program.Child(monitor, L"TUcRichEdit.UnicodeClass",
                                   [](HWND edit) { return (GetWindowLongW(edit, GWL_STYLE) & ES_READONLY) == 0; });
  ASSERT_NE(input, nullptr);
  for (const wchar_t c : std::wstring(L"Hi")) PostMessageW(input, WM_CHAR, c, 1);
  PostMessageW(input, WM_KEYDOWN, VK_RETURN, 0x001C0001);
  PostMessageW(input, WM_KEYUP, VK_RETURN, 0xC01C0001);

  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t day[16];
  swprintf(day, 16, L"%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
  const std::wstring file = program.Path() + L"History\\alice\\" + day + L".dat";
  // Either the record is stored, or the program reports why not.
  WaitFor([&] { return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES || program.Window(L"#32770"); });
  EXPECT_NE(ReadFileBytes(file).find(std::string("H\0i\0\t\0\r\0{\0", 10)), std::string::npos);
  EXPECT_EQ(program.Window(L"#32770"), nullptr);
  SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, kProgramTimeout, nullptr);
  EXPECT_EQ(program.WaitForExit(), 0);
}

}  // namespace
