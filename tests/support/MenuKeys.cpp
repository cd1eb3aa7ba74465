/*
 * Finds a thread's visible popup menu by its window class. From a worker thread, it waits for that
 * menu and posts keys to it; the destructor joins the worker.
 */
#include "MenuKeys.h"

#include <string>

namespace {

BOOL __stdcall FindMenu(HWND w, LPARAM found) {
  wchar_t cls[16] = {};
  GetClassNameW(w, cls, 16);
  // #32768 is the window class that popup menus use.
  if (std::wstring(cls) != L"#32768" || !IsWindowVisible(w)) return TRUE;
  *reinterpret_cast<HWND*>(found) = w;
  return FALSE;
}

}  // namespace

HWND FindThreadMenu(DWORD threadId) {
  HWND menu = nullptr;
  EnumThreadWindows(threadId, &FindMenu, reinterpret_cast<LPARAM>(&menu));
  return menu;
}

TMenuKeys::TMenuKeys(std::vector<WPARAM> keys, std::function<void(HWND)> look)
    : owner_(GetCurrentThreadId()), worker_([this, keys, look] { Run(keys, look); }) {}

TMenuKeys::~TMenuKeys() { worker_.join(); }

void TMenuKeys::Run(const std::vector<WPARAM>& keys, const std::function<void(HWND)>& look) const {
  HWND menu = nullptr;
  // Up to 300 polls 10 ms apart, about three seconds; if no menu appears, neither look nor any key
  // is ever called or sent.
  for (int i = 0; i < 300 && !(menu = FindThreadMenu(owner_)); ++i) Sleep(10);
  if (!menu) return;
  Sleep(150);  // painted
  if (look) look(menu);
  for (WPARAM key : keys) {
    PostMessageW(menu, WM_KEYDOWN, key, 0);
    Sleep(40);
  }
}
