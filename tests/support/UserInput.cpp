/*
 * Builds single SendInput packets for mouse and keyboard and combines them into clicks, key
 * presses and typed text. Mouse points are screen pixels scaled to the absolute range, and each
 * key or character is a down packet followed by an up packet.
 */
#include "UserInput.h"

namespace {

void SendKeyboard(WORD key, WORD scan, DWORD flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = scan;
  input.ki.dwFlags = flags;
  SendInput(1, &input, sizeof input);
}

}  // namespace

void SendMouse(DWORD flags, int x, int y) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  // Absolute coordinates run 0..65535 across the primary screen, so x maps to x*65535/(width-1):
  // on a 1920-wide screen x=0 gives 0 and x=1919 gives 65535.
  input.mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
  input.mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  SendInput(1, &input, sizeof input);
}

void ClickAt(POINT at, bool right) {
  SendMouse(0, at.x, at.y);
  Sleep(50);  // the window under the cursor sees it arrive first
  SendMouse(right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN, at.x, at.y);
  SendMouse(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP, at.x, at.y);
}

POINT CenterOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void TypeText(const std::wstring& text) {
  for (const wchar_t c : text) {
    SendKeyboard(0, c, KEYEVENTF_UNICODE);
    SendKeyboard(0, c, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP);
  }
}

void SendKey(WORD key) {
  SendKeyboard(key, 0, 0);
  SendKeyboard(key, 0, KEYEVENTF_KEYUP);
}
