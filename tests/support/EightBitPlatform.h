// Runs a block on the 8-bit paths of the Unicode library, as on a
// platform without the wide interface. Header only: for the tests that
// link the Unicode library.
#pragma once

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
