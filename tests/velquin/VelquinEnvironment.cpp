/*
 * Sets up Velquin once for the whole executable: a global environment registers the automation
 * server and starts and stops the application units. Helpers give the program folder, build
 * UTF-16LE file bytes and remove the history tree. BoxWatcher polls on its own thread for visible
 * dialogs of this process, records each one and answers it. ProgramFileGuard saves a file and
 * restores or deletes it on destruction. The VelquinTest fixture resets the configuration and
 * history, sets the engine mode, and drives the main window: create, start, find monitors, free.
 */
#include "VelquinEnvironment.h"

#include "EngineBinding.h"
#include "MonitorWindow.h"
#include "OstrelleControl.h"
#include "ServerRegistration.h"
#include "VelquinStartup.h"

namespace {

class VelquinEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    // A failed registration stops the environment's setup at this point, before the units are
    // started.
    ASSERT_EQ(RegisterChatClientServer(ProgramFolder() + kAutomationDllName), ERROR_SUCCESS);
    StartApplicationUnits();
  }
  void TearDown() override { StopApplicationUnits(); }
};
// Registered during static initialization; googletest owns the environment and runs it around all
// tests.
const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new VelquinEnvironment);

std::wstring TextOf(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

// Depth-first: every file and subfolder is removed before the folder itself. A missing path makes
// both the search and RemoveDirectoryW fail without effect.
void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(path + L"\\" + name);
      else DeleteFileW((path + L"\\" + name).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(path.c_str());
}

}  // namespace

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::wstring folder = path;
  // Keeps the trailing backslash: a path of C:\t\run.exe gives C:\t\.
  return folder.substr(0, folder.rfind(L'\\') + 1);
}

// Low byte first: L"A" (0x0041) gives FF FE 41 00.
std::string Utf16File(const std::wstring& text) {
  std::string bytes = "\xFF\xFE";
  for (wchar_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// ---- BoxWatcher ----

BoxWatcher::BoxWatcher() {
  InitializeCriticalSection(&lock_);
  // The thread starts only after the lock is initialized, because Run uses it at once.
  thread_ = std::thread([this] { Run(); });
}

BoxWatcher::~BoxWatcher() {
  // Run checks stop_ on every pass and in its wait for a box to close, so join returns promptly.
  stop_ = true;
  thread_.join();
  DeleteCriticalSection(&lock_);
}

void BoxWatcher::Run() {
  while (!stop_) {
    HWND box = nullptr;
    EnumWindows(
        [](HWND window, LPARAM found) -> BOOL __attribute__((stdcall)) {
          DWORD pid = 0;
          GetWindowThreadProcessId(window, &pid);
          wchar_t name[16] = {};
          GetClassNameW(window, name, 16);
          // Skips every window that is not a visible window of the standard dialog class belonging
          // to this process; returning FALSE stops the enumeration at the first match.
          if (pid != GetCurrentProcessId() || std::wstring(name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
          *reinterpret_cast<HWND*>(found) = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&box));
    if (box) {
      const Box seen{TextOf(box), TextOf(GetDlgItem(box, 0xFFFF)), GetWindow(box, GW_OWNER)};
      EnterCriticalSection(&lock_);
      boxes_.push_back(seen);
      LeaveCriticalSection(&lock_);
      // The first button answers the box, whatever buttons it has.
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      while (IsWindow(box) && !stop_) Sleep(10);
    }
    Sleep(10);
  }
}

std::vector<BoxWatcher::Box> BoxWatcher::Wait(DWORD ms) {
  // Messages are pumped while waiting, so boxes owned by this thread can appear; Wait(0) only
  // reports what has already been recorded.
  PumpUntil(
      [this] {
        EnterCriticalSection(&lock_);
        const bool any = !boxes_.empty();
        LeaveCriticalSection(&lock_);
        return any;
      },
      ms);
  EnterCriticalSection(&lock_);
  std::vector<Box> boxes = boxes_;
  LeaveCriticalSection(&lock_);
  return boxes;
}

// ---- ProgramFileGuard ----

ProgramFileGuard::ProgramFileGuard(const std::wstring& name)
    : path_(ProgramFolder() + name), existed_(GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES) {
  // The bytes are saved only when the file existed, which tells the destructor whether to restore
  // the file or delete it.
  if (existed_) saved_ = ReadFileBytes(path_);
}

ProgramFileGuard::~ProgramFileGuard() {
  if (existed_) WriteFileBytes(path_, saved_);
  else DeleteFileW(path_.c_str());
}

void ProgramFileGuard::Write(const std::string& bytes) const { WriteFileBytes(path_, bytes); }

// ---- VelquinTest ----

void VelquinTest::SetUp() {
  DeleteFileW((ProgramFolder() + L"ConfigEN.ini").c_str());
  RemoveTree(ProgramFolder() + L"History");
  // As the real engine does, answers come from a thread of the engine's own.
  SetEngineMode("async=10 translate");
}

void VelquinTest::TearDown() { FreeMainWindow(); }

void VelquinTest::CreateMainWindow() {
  Application->CreateForm(frmSkype_Main);
  frmSkype_Main->Show();
  PumpMessages(50);
}

void VelquinTest::FreeMainWindow() {
  // Safe to call twice: it does nothing once the window has been freed.
  if (!frmSkype_Main) return;
  Free(frmSkype_Main);
  frmSkype_Main = nullptr;
  PumpMessages(20);
}

bool VelquinTest::StartTranslation(int sendIndex, int recvIndex) {
  frmSkype_Main->cbbSendLang->SetItemIndex(sendIndex);
  frmSkype_Main->cbbRecvLang->SetItemIndex(recvIndex);
  Click(frmSkype_Main->btnStart);  // returns once the start has succeeded or failed
  // The tracking timer runs only after a successful start.
  return frmSkype_Main->tmrMain->Enabled();
}

TfrmSkype_Monitor* VelquinTest::MonitorOf(HWND conversation) const {
  for (int slot = 0; slot < TfrmSkype_Main::MonitorSlots; ++slot) {
    TfrmSkype_Monitor* const monitor = frmSkype_Main->Monitor(slot);
    // Monitors are matched on their FSkypeWnd field, not on their window parent.
    if (monitor && monitor->FSkypeWnd == conversation) return monitor;
  }
  return nullptr;
}

void VelquinTest::SetEngineMode(const char* mode) {
  // ASSERT_NE returns from this function when the engine library lacks the export, so control is
  // never called through null.
  const auto control = reinterpret_cast<OstrelleControlProc>(GetProcAddress(EngineLibrary, "OstrelleControl"));
  ASSERT_NE(control, nullptr);
  control(mode);
}

void VelquinTest::Click(TWinControl* button) { SendMessageW(button->Handle(), BM_CLICK, 0, 0); }
