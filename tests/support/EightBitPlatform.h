// Runs a block on the 8-bit paths of the Unicode library, as on a
// platform without the wide interface. Header only: for the tests that
// link the Unicode library.
#pragma once

#include <windows.h>

#include "ImportSwap.h"
#include "WideSysUtils.h"

class TEightBitPlatform {
 public:
  TEightBitPlatform() { IsUnicodePlatform = false; }
  ~TEightBitPlatform() { IsUnicodePlatform = saved_; }
  TEightBitPlatform(const TEightBitPlatform&) = delete;
  TEightBitPlatform& operator=(const TEightBitPlatform&) = delete;

 private:
  bool saved_ = IsUnicodePlatform;
};

// A system without the wide interface answers nothing to wide messages for
// the windows it makes, which are not Unicode: while this lives, the
// program's SendMessageW fails so for every window that is not Unicode.
class TWideMessagesFail {
 public:
  TWideMessagesFail() { original_ = swap_.Original<decltype(&SendMessageW)>(); }
  TWideMessagesFail(const TWideMessagesFail&) = delete;
  TWideMessagesFail& operator=(const TWideMessagesFail&) = delete;
  bool Installed() const { return swap_.Installed(); }

 private:
  static LRESULT WINAPI Send(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsWindowUnicode(window)) return original_(window, msg, wParam, lParam);
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
  }

  static inline decltype(&SendMessageW) original_ = nullptr;
  const TImportSwap swap_{"user32.dll", "SendMessageW", reinterpret_cast<const void*>(&Send)};
};
