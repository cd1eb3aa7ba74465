#include "RunOnceOnly.h"

const char* const InstanceMappingName = "{4F565A7A-F39C-4445-9605-95F08387E983}";
HANDLE InstanceMapping = nullptr;
volatile HWND* InstanceView = nullptr;

namespace {
// A hung first instance must not hang the second start.
const UINT kRestoreTimeoutMs = 3000;

volatile HWND* MapCell(HANDLE mapping) {
  return static_cast<volatile HWND*>(MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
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
  InstanceView = MapCell(InstanceMapping);
  if (InstanceView) *InstanceView = nullptr;
  else {
    CloseHandle(InstanceMapping);
    InstanceMapping = nullptr;
  }
}

bool AlreadyRunning(HWND applicationWindow) {
  if (!InstanceView) return false;
  HWND first = *InstanceView;
  // A cell naming a window that is gone belongs to an instance that ended
  // while another process still held the mapping: this start is the first.
  if (!first || !IsWindow(first)) {
    *InstanceView = applicationWindow;
    return false;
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
