// The system's input as a user gives it (SendInput): it reaches whatever
// window lies under the cursor or has the keyboard focus, in any process.
#pragma once

#include <windows.h>

#include <string>

// Moves the cursor to the screen point, with the flags' button changes.
void SendMouse(DWORD flags, int x, int y);
// A click of the left (or right) button at the screen point.
void ClickAt(POINT at, bool right = false);
// The middle of the window on the screen.
POINT CenterOf(HWND window);
// Each character as a key press of its own (a Unicode packet).
void TypeText(const std::wstring& text);
// A press and release of the virtual key.
void SendKey(WORD key);
