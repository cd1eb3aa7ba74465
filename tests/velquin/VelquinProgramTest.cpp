// Velquin.exe as the user runs it: a copy of the program in a temporary
// program directory, driven through its windows from this process.
#include <gtest/gtest.h>

#include <functional>

#include "TestEnvironment.h"
#include "VelquinEnvironment.h"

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
  VelquinProgram() {
    for (const wchar_t* name : {L"Velquin.exe", L"Ostrelle.dll", L"CHS.ini", L"ENU.ini", L"LangsCN.ini", L"LangsEn.ini",
                                L"CHS.txt", L"ENU.txt"})
      CopyFileW((ProgramFolder() + name).c_str(), dir_.File(name).c_str(), FALSE);
  }
  ~VelquinProgram() {
    if (process_.hProcess) {
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
      WaitForSingleObject(process_.hProcess, kTimeout);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
  }
  const TempDir& Dir() const { return dir_; }

  void Start() {
    STARTUPINFOW startup{sizeof startup};
    std::wstring command = L"\"" + dir_.File(L"Velquin.exe") + L"\"";
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, dir_.Path().c_str(), &startup,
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

  std::string Config() const { return ReadFileBytes(dir_.File(L"ConfigEN.ini")); }

 private:
  TempDir dir_;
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
  WriteFileBytes(program.Dir().File(L"ConfigEN.ini"), "[Option]\r\nTransMothed=XYZ\r\n");
  program.Start();
  const HWND box = program.WaitForWindow(L"#32770");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(TextOf(box), L"Information");
  EXPECT_EQ(TextOf(GetDlgItem(box, 0xFFFF)), L"Error: not a Hex String");
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(program.WaitForExit(), 0);
}

}  // namespace
