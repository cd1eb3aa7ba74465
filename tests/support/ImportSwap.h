// Puts a replacement in front of a system function for as long as it
// lives: the test program's import-table entry of the function is
// swapped, so that every call the program makes (product code included)
// reaches the replacement, which may call the original. For counting
// calls that no hook sees, or for answers the system under test does not
// give (a right-to-left system).
#pragma once

#include <windows.h>

class TImportSwap {
 public:
  TImportSwap(const char* module, const char* function, const void* replacement);
  ~TImportSwap();
  TImportSwap(const TImportSwap&) = delete;
  TImportSwap& operator=(const TImportSwap&) = delete;
  // False when the program does not import the function.
  bool Installed() const { return slot_ != nullptr; }
  template <class F> F Original() const { return reinterpret_cast<F>(original_); }

 private:
  void Write(const void* value);
  FARPROC original_ = nullptr;
  const void** slot_ = nullptr;
};
