// Finding a program's windows from outside it and reading them, as the
// tests and the test tools drive the programs.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// How long a program gets for starting, answering and ending.
inline constexpr DWORD kProgramTimeout = 20000;

std::wstring WindowClassOf(HWND window);
// A window's text, also a control's of another process.
std::wstring WindowTextOf(HWND window);

// Polls until Pred holds or the time is up; Pred's last answer.
template <class P> bool WaitFor(P pred, DWORD ms = kProgramTimeout) {
  const DWORD end = GetTickCount() + ms;
  while (!pred()) {
    if (static_cast<LONG>(GetTickCount() - end) >= 0) return pred();
    Sleep(20);
  }
  return true;
}

// The first descendant of Parent of the class, with the text when one is
// given, or that Wanted accepts; null when there is none.
HWND ChildWindow(HWND parent, const std::wstring& className, const std::wstring& text = {});
HWND ChildWindow(HWND parent, const std::wstring& className, const std::function<bool(HWND)>& wanted);
