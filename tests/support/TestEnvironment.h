// Start-up and helpers shared by the tests.
#pragma once

#include <windows.h>

#include <string>

#include "System.h"

void StartLibraryForTests();
void StopLibraryForTests();

// A fresh empty directory under the system's temporary folder, removed
// with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::wstring& Path() const { return path_; }  // with a trailing backslash
  std::wstring File(const std::wstring& name) const { return path_ + name; }
  std::string AnsiPath() const;

 private:
  std::wstring path_;
};

// The bytes of the blocks in use on every heap of the process.
SIZE_T HeapInUse();

std::string ReadFileBytes(const std::wstring& path);
void WriteFileBytes(const std::wstring& path, const std::string& bytes);

// What a layered window shows: its colour key and alpha value, and
// which of them it uses (LWA_COLORKEY, LWA_ALPHA). The window must be one.
struct TLayeredAttributes {
  COLORREF key = 0;
  BYTE alpha = 0;
  DWORD flags = 0;
};
TLayeredAttributes LayeredAttributesOf(HWND wnd);

// Pumps the thread's messages for about ms milliseconds.
void PumpMessages(DWORD ms);
// Pumps messages until pred() holds or ms pass; returns pred().
template <class P> bool PumpUntil(P pred, DWORD ms) {
  DWORD end = GetTickCount() + ms;
  while (!pred()) {
    if (static_cast<LONG>(GetTickCount() - end) >= 0) return pred();
    PumpMessages(10);
  }
  return true;
}
