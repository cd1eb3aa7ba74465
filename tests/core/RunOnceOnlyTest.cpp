// The single-instance guard, in this process and with two real starts of
// the program.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include "RunOnceOnly.h"
#include "TestEnvironment.h"

namespace {

// The class of the class library's application window, which is what an
// instance of the program stores.
const char kApplicationClass[] = "TApplication";

// Owns a test window of className, STATIC by default, with an optional owner; the destructor
// destroys it only if it still exists.
struct Window {
  HWND handle;
  explicit Window(HWND owner = nullptr, DWORD style = WS_OVERLAPPEDWINDOW, const char* className = "STATIC") {
    handle = CreateWindowExA(0, className, "guard test", style, 10, 10, 100, 60, owner, nullptr, GetModuleHandleA(nullptr),
                             nullptr);
  }
  ~Window() {
    if (IsWindow(handle)) DestroyWindow(handle);
  }
};

// Records WM_SYSCOMMAND arriving at a window.
std::vector<WPARAM> sysCommands;
WNDPROC originalProc = nullptr;
// Forwards every message to the procedure saved in originalProc, so the subclassed window still
// works; originalProc must hold what SetWindowLongPtrA returned before messages arrive.
LRESULT __stdcall RecordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_SYSCOMMAND) sysCommands.push_back(wp);
  return CallWindowProcA(originalProc, w, m, wp, lp);
}

class Guard : public testing::Test {
 protected:
  // Closing after each test means every test opens the mapping itself and starts without a view
  // left from an earlier test.
  void TearDown() override { CloseInstanceMapping(); }
};

std::wstring ProgramPath(const wchar_t* name) {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring dir = exe;
  // Keeps the executable's folder up to and including its last backslash, so the name is resolved
  // beside the test program.
  return dir.substr(0, dir.find_last_of(L'\\') + 1) + name;
}

struct Process {
  // Stays zeroed if CreateProcessW fails, which lets the destructor skip cleanup.
  PROCESS_INFORMATION info{};
  explicit Process(const std::wstring& path) {
    STARTUPINFOW si{sizeof si};
    std::wstring cmd = L"\"" + path + L"\"";
    CreateProcessW(path.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &info);
  }
  ~Process() {
    if (info.hProcess) {
      // A program still running when the test ends is terminated with exit code 1 so it cannot
      // outlive the test.
      if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info.hProcess, 1);
      CloseHandle(info.hProcess);
      CloseHandle(info.hThread);
    }
  }
  bool Ended(DWORD ms) const { return WaitForSingleObject(info.hProcess, ms) == WAIT_OBJECT_0; }
};

// The main windows of one process.
std::vector<HWND> MainWindowsOf(DWORD pid) {
  struct Ctx {
    DWORD pid;
    std::vector<HWND> found;
  } ctx{pid, {}};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL __attribute__((stdcall)) {
        auto* c = reinterpret_cast<Ctx*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        wchar_t cls[64];
        GetClassNameW(w, cls, 64);
        // Only windows of the given process whose class is the main form's window class count.
        if (owner == c->pid && std::wstring(cls) == L"TfrmSkype_Main.UnicodeClass") c->found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&ctx));
  return ctx.found;
}

// The class library's application window of a process.
HWND ApplicationWindowOf(DWORD pid) {
  struct Ctx {
    DWORD pid;
    HWND found;
  } ctx{pid, nullptr};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL __attribute__((stdcall)) {
        auto* c = reinterpret_cast<Ctx*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        char cls[32] = {};
        GetClassNameA(w, cls, sizeof cls);
        if (owner != c->pid || std::string(cls) != kApplicationClass) return TRUE;
        c->found = w;
        // Returning FALSE stops the enumeration at the first match.
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&ctx));
  return ctx.found;
}

HWND WaitForMainWindow(const Process& p) {
  HWND found = nullptr;
  PumpUntil(
      [&] {
        auto list = MainWindowsOf(p.info.dwProcessId);
        found = list.empty() ? nullptr : list.front();
        return found != nullptr;
      },
      10000);
  return found;
}

// Closing the window only hides it to the tray; the end of the session
// ends the program.
void CloseProgram(const Process& p, HWND main) {
  // Posted rather than sent, so the test does not wait on the program's reply.
  PostMessageA(main, WM_QUERYENDSESSION, 0, 0);
  EXPECT_TRUE(p.Ended(10000));
}

}  // namespace

TEST_F(Guard, TheFirstStartStoresItsWindowAndASecondWakesItAndItsPopup) {
  // first and other are both application-class windows and popup is owned by first; after the two
  // SetForegroundWindow calls other is in front and popup is first's last active popup.
  Window first(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, kApplicationClass);
  Window other(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, kApplicationClass);
  Window popup(first.handle, WS_POPUP | WS_VISIBLE);
  sysCommands.clear();
  originalProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(first.handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingProc)));
  SetForegroundWindow(popup.handle);
  SetForegroundWindow(other.handle);
  ASSERT_EQ(GetLastActivePopup(first.handle), popup.handle);

  OpenInstanceMapping();
  ASSERT_NE(InstanceView, nullptr);
  // The new mapping starts with a null cell; the first call stores its window and reports no other
  // instance.
  EXPECT_EQ(*InstanceView, nullptr);
  EXPECT_FALSE(AlreadyRunning(first.handle));
  EXPECT_EQ(*InstanceView, first.handle);

  // The second start finds the stored window alive: that window gets exactly one SC_RESTORE, its
  // last active popup comes to the front, and the cell still names the first.
  EXPECT_TRUE(AlreadyRunning(other.handle));
  EXPECT_EQ(sysCommands, std::vector<WPARAM>{SC_RESTORE});
  EXPECT_EQ(GetForegroundWindow(), popup.handle);
  EXPECT_EQ(*InstanceView, first.handle);
}

// A destroyed window's handle in the cell does not count as a running instance, so the new window
// replaces it.
TEST_F(Guard, ACellNamingAWindowThatIsGoneMakesThisStartTheFirst) {
  HWND gone;
  {
    Window w;
    gone = w.handle;
  }
  OpenInstanceMapping();
  *InstanceView = gone;
  Window mine;
  EXPECT_FALSE(AlreadyRunning(mine.handle));
  EXPECT_EQ(*InstanceView, mine.handle);
}

TEST_F(Guard, ACellNamingAWindowThatIsNoInstancesMakesThisStartTheFirst) {
  // The handle of an ended instance given to a window of another kind, and
  // the application window of another program of the class library.
  Window recycled(nullptr, WS_OVERLAPPEDWINDOW);
  Process viewer(ProgramPath(L"Brevlon.exe"));
  HWND otherProgram = nullptr;
  ASSERT_TRUE(
      PumpUntil([&] { return (otherProgram = ApplicationWindowOf(viewer.info.dwProcessId)) != nullptr; }, 10000));
  // Each pass subclasses recycled afresh, then undoes it and closes the mapping, so the second
  // pass starts from a fresh cell; recycled must receive no restore in either pass.
  for (const HWND stored : {recycled.handle, otherProgram}) {
    sysCommands.clear();
    originalProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(recycled.handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingProc)));
    OpenInstanceMapping();
    *InstanceView = stored;
    Window mine(nullptr, WS_OVERLAPPEDWINDOW, kApplicationClass);
    EXPECT_FALSE(AlreadyRunning(mine.handle));
    EXPECT_EQ(*InstanceView, mine.handle);
    EXPECT_TRUE(sysCommands.empty());
    SetWindowLongPtrA(recycled.handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(originalProc));
    CloseInstanceMapping();
  }
}

TEST_F(Guard, AMappingMadeByAnotherStartBetweenOpenAndCreateKeepsItsCell) {
  // A mapping of the name that this process may map but not open with all
  // access: the open step fails, the create step finds it.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // The rights in this descriptor are meant, per the comment above, to allow mapping but not a
  // full-access open; the ASSERT_EQ on opened checks that.
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(A;;0xF0007;;;WD)", SDDL_REVISION_1, &descriptor,
                                                                   nullptr));
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  const HANDLE other = CreateFileMappingA(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0, sizeof(HWND),
                                          InstanceMappingName);
  LocalFree(descriptor);
  ASSERT_NE(other, nullptr);
  const HANDLE opened = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, InstanceMappingName);
  if (opened) CloseHandle(opened);
  ASSERT_EQ(opened, nullptr);
  auto* const cell = static_cast<HWND*>(MapViewOfFile(other, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(cell, nullptr);
  Window first(nullptr, WS_OVERLAPPEDWINDOW, kApplicationClass);
  *cell = first.handle;

  // The handle written through the other view must show in this process's view, so the existing
  // cell is reused and not cleared.
  OpenInstanceMapping();
  ASSERT_NE(InstanceView, nullptr);
  EXPECT_EQ(*InstanceView, first.handle);
  Window mine(nullptr, WS_OVERLAPPEDWINDOW, kApplicationClass);
  EXPECT_TRUE(AlreadyRunning(mine.handle));
  UnmapViewOfFile(cell);
  CloseHandle(other);
}

TEST_F(Guard, WithoutTheMappingEveryStartRunsAsTheFirst) {
  // An object of another kind holds the name: the mapping cannot be made.
  HANDLE squatter = CreateMutexA(nullptr, FALSE, InstanceMappingName);
  // Kernel objects share one namespace, so a mutex under the mapping's name makes creating the
  // mapping fail.
  OpenInstanceMapping();
  EXPECT_EQ(InstanceView, nullptr);
  Window w;
  EXPECT_FALSE(AlreadyRunning(w.handle));
  // Called twice with the same window, neither call reports another instance.
  EXPECT_FALSE(AlreadyRunning(w.handle));
  CloseHandle(squatter);
}

TEST(Program, ASecondStartRestoresTheFirstAndEndsWithoutAWindow) {
  Process first(ProgramPath(L"Velquin.exe"));
  HWND main = WaitForMainWindow(first);
  ASSERT_NE(main, nullptr);
  // Minimized first, so the restore done by the second start can be seen.
  ShowWindow(main, SW_MINIMIZE);
  ASSERT_TRUE(PumpUntil([&] { return IsIconic(main) != 0; }, 3000));

  Process second(ProgramPath(L"Velquin.exe"));
  ASSERT_TRUE(second.Ended(10000));
  // Starts at 1 so a failed GetExitCodeProcess cannot pass as exit code 0.
  DWORD code = 1;
  GetExitCodeProcess(second.info.hProcess, &code);
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(PumpUntil([&] { return !IsIconic(main); }, 3000));
  // The first process still shows exactly one main window.
  EXPECT_EQ(MainWindowsOf(first.info.dwProcessId).size(), 1u);
  CloseProgram(first, main);

  // After the first ended, the next start runs again.
  Process third(ProgramPath(L"Velquin.exe"));
  HWND again = WaitForMainWindow(third);
  ASSERT_NE(again, nullptr);
  CloseProgram(third, again);
}

TEST(Program, WithoutTheMappingTwoInstancesRun) {
  // The mutex keeps either process from making the mapping, so each runs as the first; it is
  // closed only after both programs end.
  HANDLE squatter = CreateMutexA(nullptr, FALSE, InstanceMappingName);
  Process first(ProgramPath(L"Velquin.exe"));
  HWND a = WaitForMainWindow(first);
  Process second(ProgramPath(L"Velquin.exe"));
  HWND b = WaitForMainWindow(second);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  // A program whose window never appeared is left to the Process destructor.
  if (a) CloseProgram(first, a);
  if (b) CloseProgram(second, b);
  CloseHandle(squatter);
}
