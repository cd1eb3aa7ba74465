/*
 * Helpers the tests share: library start and stop, a self-removing temporary directory, heap
 * accounting, whole-file reads and writes, layered-window attributes and message pumping. TempDir
 * builds its folder name from the process id and a counter, and RemoveTree deletes it depth first.
 */
#include "TestEnvironment.h"

#include <algorithm>
#include <stdexcept>

#include <shellapi.h>

#include "ClassesWin.h"
#include "Startup.h"

void StartLibraryForTests() { StartClassLibrary(); }

void StopLibraryForTests() { StopClassLibrary(); }

TempDir::TempDir() {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  static int counter = 0;
  for (;;) {
    // Tries names with a rising counter until CreateDirectoryW succeeds, so an existing folder
    // with the same process id is skipped; the loop ends only on success.
    path_ = std::wstring(base) + L"vqtest" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++counter) + L"\\";
    if (CreateDirectoryW(path_.c_str(), nullptr)) break;
  }
}

namespace {
void RemoveTree(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring full = dir + name;
      // Subfolders are emptied and removed before their parent, and attributes are reset first so
      // that read-only entries can be deleted.
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(full + L"\\");
      else {
        SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(full.c_str());
      }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  SetFileAttributesW(dir.c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryW(dir.c_str());
}
}  // namespace

TempDir::~TempDir() { RemoveTree(path_); }

std::string TempDir::AnsiPath() const {
  char buf[MAX_PATH * 2];
  int n = WideCharToMultiByte(CP_ACP, 0, path_.c_str(), -1, buf, sizeof buf, nullptr, nullptr);
  // n counts the terminating null, which is dropped; a failed conversion gives an empty string.
  return std::string(buf, n > 0 ? n - 1 : 0);
}

SIZE_T HeapInUse() {
  HANDLE heaps[64];
  // GetProcessHeaps returns the total number of heaps, which can exceed the 64 handles it filled,
  // so only those 64 are walked.
  const DWORD count = std::min<DWORD>(GetProcessHeaps(64, heaps), 64);
  SIZE_T total = 0;
  for (DWORD i = 0; i < count; ++i) {
    PROCESS_HEAP_ENTRY entry{};
    // Locking keeps other threads from changing the heap during the walk; only busy blocks are
    // counted.
    HeapLock(heaps[i]);
    while (HeapWalk(heaps[i], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
    HeapUnlock(heaps[i]);
  }
  return total;
}

std::string ReadFileBytes(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  // A file that cannot be opened reads as empty, and the string is cut to the bytes actually read.
  std::string r(GetFileSize(h, nullptr), '\0');
  DWORD n = 0;
  if (!r.empty()) ReadFile(h, r.data(), static_cast<DWORD>(r.size()), &n, nullptr);
  CloseHandle(h);
  r.resize(n);
  return r;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  if (h == INVALID_HANDLE_VALUE) return;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  CloseHandle(h);
}

TLayeredAttributes LayeredAttributesOf(HWND wnd) {
  TLayeredAttributes a;
  // The extended style is checked first, so a window that is not layered throws before any
  // attributes are read.
  if (!(GetWindowLongW(wnd, GWL_EXSTYLE) & WS_EX_LAYERED) || !GetLayeredWindowAttributes(wnd, &a.key, &a.alpha, &a.flags))
    throw std::runtime_error("not a layered window");
  return a;
}

void PumpMessages(DWORD ms) {
  DWORD end = GetTickCount() + ms;
  do {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // CheckSynchronize runs calls queued for the main thread, and the wait sleeps up to 5 ms
    // unless input arrives, so the loop does not spin.
    CheckSynchronize();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  } while (static_cast<LONG>(GetTickCount() - end) < 0);
}
