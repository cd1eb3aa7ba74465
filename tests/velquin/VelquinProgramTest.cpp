// Velquin.exe as the user runs it: a copy of the program in a temporary
// program directory, driven through its windows from this process.
#include <gtest/gtest.h>

#include <functional>

#include "MonitorDriver.h"
#include "TestEnvironment.h"

namespace {

constexpr DWORD kTimeout = 20000;

std::wstring ClassOf(HWND window) {
  wchar_t name[128] = {};
  GetClassNameW(window, name, 128);
  return name;
}

std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

template <class P> bool WaitFor(P pred, DWORD ms = kTimeout) {
  const DWORD end = GetTickCount() + ms;
  while (!pred()) {
    if (static_cast<LONG>(GetTickCount() - end) >= 0) return pred();
    Sleep(20);
  }
  return true;
}

class VelquinProgram {
 public:
  // The program directory is the temporary folder, or a folder of that
  // name in it.
  explicit VelquinProgram(const std::wstring& folder = L"") : path_(dir_.Path()) {
    if (!folder.empty()) {
      path_ = dir_.File(folder + L"\\");
      CreateDirectoryW(path_.c_str(), nullptr);
    }
    for (const wchar_t* name : {L"Velquin.exe", L"Ostrelle.dll", L"CHS.ini", L"ENU.ini", L"LangsCN.ini", L"LangsEn.ini",
                                L"CHS.txt", L"ENU.txt"})
      CopyFileW((ProgramFolder() + name).c_str(), (path_ + name).c_str(), FALSE);
  }
  ~VelquinProgram() {
    if (process_.hProcess) {
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
      WaitForSingleObject(process_.hProcess, kTimeout);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
  }
  // The program directory, with its backslash.
  const std::wstring& Path() const { return path_; }

  void Start() {
    STARTUPINFOW startup{sizeof startup};
    std::wstring command = L"\"" + path_ + L"Velquin.exe\"";
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, path_.c_str(), &startup,
                               &process_));
  }

  // The first visible top-level window of the program of the class.
  HWND Window(const std::wstring& className) const {
    struct Search {
      DWORD pid;
      const std::wstring& className;
      HWND found;
    } search{process_.dwProcessId, className, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL __attribute__((stdcall)) {
          auto& s = *reinterpret_cast<Search*>(data);
          DWORD pid = 0;
          GetWindowThreadProcessId(window, &pid);
          if (pid != s.pid || !IsWindowVisible(window) || ClassOf(window) != s.className) return TRUE;
          s.found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
  HWND WaitForWindow(const std::wstring& className) const {
    HWND window = nullptr;
    WaitFor([&] { return (window = Window(className)) != nullptr; });
    return window;
  }

  HWND Child(HWND parent, const std::wstring& className, const std::wstring& text = {}) const {
    return Child(parent, className, [&](HWND window) { return text.empty() || TextOf(window) == text; });
  }
  HWND Child(HWND parent, const std::wstring& className, const std::function<bool(HWND)>& wanted) const {
    struct Search {
      const std::wstring& className;
      const std::function<bool(HWND)>& wanted;
      HWND found;
    } search{className, wanted, nullptr};
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM data) -> BOOL __attribute__((stdcall)) {
          auto& s = *reinterpret_cast<Search*>(data);
          if (ClassOf(window) != s.className || !s.wanted(window)) return TRUE;
          s.found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  // The exit code once the program has ended, or -1.
  int WaitForExit() const {
    if (WaitForSingleObject(process_.hProcess, kTimeout) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<int>(code);
  }

  std::string Config() const { return ReadFileBytes(path_ + L"ConfigEN.ini"); }

 private:
  TempDir dir_;
  std::wstring path_;
  PROCESS_INFORMATION process_{};
};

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
  SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, kTimeout, &answer);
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
  EXPECT_EQ(TextOf(box), L"Information");
  EXPECT_EQ(TextOf(GetDlgItem(box, 0xFFFF)), L"Error: not a Hex String");
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(program.WaitForExit(), 0);
}

TEST(VelquinProgram, StoresHistoryInAProgramDirectoryOutsideTheSystemCodePage) {
  ChatClientSimulator simulator([](ChatClientControl& client) {
    client.SetChats({{L"#alice", L"Alice | holiday", L"alice", {kMe, kAlice}}});
  });
  const HWND conversation = simulator.Control().OpenConversation({ConversationKind::Conversation, L"Alice"});
  VelquinProgram program(L"\x8BD1\x8005 \x0439");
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
  SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, kTimeout, nullptr);
  EXPECT_EQ(program.WaitForExit(), 0);
}

}  // namespace
