/*
 * Reads a window's class name and text, and searches a parent's descendants for the first window
 * of a class that also passes a test. The text is read with timed messages, so each read of a
 * window that does not answer gives up after kProgramTimeout.
 */
#include "WindowSearch.h"

std::wstring WindowClassOf(HWND window) {
  wchar_t name[128] = {};
  GetClassNameW(window, name, 128);
  return name;
}

std::wstring WindowTextOf(HWND window) {
  DWORD_PTR length = 0;
  SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kProgramTimeout, &length);
  // One extra character holds the terminator; if the length query fails, length stays 0 and the
  // result is empty.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL, kProgramTimeout,
                      &copied);
  text.resize(text.find(L'\0'));
  return text;
}

HWND ChildWindow(HWND parent, const std::wstring& className, const std::wstring& text) {
  return ChildWindow(parent, className, [&](HWND window) { return text.empty() || WindowTextOf(window) == text; });
}

HWND ChildWindow(HWND parent, const std::wstring& className, const std::function<bool(HWND)>& wanted) {
  struct Search {
    const std::wstring& className;
    const std::function<bool(HWND)>& wanted;
    HWND found;
  } search{className, wanted, nullptr};
  EnumChildWindows(
      parent,
      [](HWND window, LPARAM data) -> BOOL __attribute__((stdcall)) {
        auto& s = *reinterpret_cast<Search*>(data);
        if (WindowClassOf(window) != s.className || !s.wanted(window)) return TRUE;
        s.found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}
