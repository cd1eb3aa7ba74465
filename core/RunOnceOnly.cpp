#include "RunOnceOnly.h"

#include <cstring>
#include <string>

const char* const InstanceMappingName = "{4F565A7A-F39C-4445-9605-95F08387E983}";
HANDLE InstanceMapping = nullptr;
volatile HWND* InstanceView = nullptr;

namespace {
// A hung first instance must not hang the second start.
const UINT kRestoreTimeoutMs = 3000;

volatile HWND* MapCell(HANDLE mapping) {
  return static_cast<volatile HWND*>(MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
}

// The file name of a process's program, empty when it cannot be asked.
std::wstring ProgramFileName(DWORD processId) {
  wchar_t path[MAX_PATH] = {};
  DWORD length = MAX_PATH;
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return {};
  const BOOL named = QueryFullProcessImageNameW(process, 0, path, &length);
  CloseHandle(process);
  if (!named) return {};
  const wchar_t* const name = std::wcsrchr(path, L'\\');
  return name ? name + 1 : path;
}

// The application window of an instance of this program: a handle in the
// cell may have been given to another window since that instance ended.
bool IsInstanceWindow(HWND window) {
  char className[32] = {};
  if (!IsWindow(window) || !GetClassNameA(window, className, sizeof className) ||
      std::strcmp(className, "TApplication") != 0)
    return false;
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  const std::wstring other = ProgramFileName(processId), own = ProgramFileName(GetCurrentProcessId());
  return !own.empty() &&
         CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, other.c_str(), -1, own.c_str(), -1) == CSTR_EQUAL;
}
}  // namespace

void OpenInstanceMapping() {
  InstanceMapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, InstanceMappingName);
  if (InstanceMapping) {
    InstanceView = MapCell(InstanceMapping);
    if (!InstanceView) {
      CloseHandle(InstanceMapping);
      InstanceMapping = nullptr;
    }
    return;
  }
  InstanceMapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(HWND), InstanceMappingName);
  if (!InstanceMapping) return;
  // Another start may have made it since the open: its cell stays.
  const bool madeHere = GetLastError() != ERROR_ALREADY_EXISTS;
  InstanceView = MapCell(InstanceMapping);
  if (!InstanceView) {
    CloseHandle(InstanceMapping);
    InstanceMapping = nullptr;
  } else if (madeHere) {
    *InstanceView = nullptr;
  }
}

bool AlreadyRunning(HWND applicationWindow) {
  if (!InstanceView) return false;
  HWND first = *InstanceView;
  // An empty cell, or one naming a window that is no instance's any more
  // (its owner ended while another process still held the mapping): this
  // start is the first, unless another one claims the cell at the same
  // moment.
  while (!first || !IsInstanceWindow(first)) {
    const HWND seen = static_cast<HWND>(InterlockedCompareExchangePointer(
        reinterpret_cast<void* volatile*>(InstanceView), applicationWindow, first));
    if (seen == first) return false;
    first = seen;
  }
  DWORD_PTR result;
  SendMessageTimeoutA(first, WM_SYSCOMMAND, SC_RESTORE, 0, SMTO_ABORTIFHUNG, kRestoreTimeoutMs, &result);
  HWND popup = GetLastActivePopup(*InstanceView);
  if (popup && popup != *InstanceView && IsWindowVisible(popup) && IsWindowEnabled(popup)) SetForegroundWindow(popup);
  return true;
}

void CloseInstanceMapping() {
  if (InstanceView) UnmapViewOfFile(const_cast<HWND*>(InstanceView));
  InstanceView = nullptr;
  if (InstanceMapping) CloseHandle(InstanceMapping);
  InstanceMapping = nullptr;
}
