// Memory given back is filled and held back a while before it is freed,
// so that an object used after it was freed (a skinner freed while its
// menu loop still runs) fails at once instead of reading what was left
// there or what took its place, and a write into it shows.
#include "FreedMemory.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace {
constexpr std::size_t kHeldBack = 4096;
constexpr unsigned char kFill = 0xFE;
void* heldBack[kHeldBack] = {};
std::size_t next = 0;
int holders = 0;
std::mutex lock;

void Fill(void* p) { std::memset(p, kFill, _msize(p)); }

bool Untouched(void* p) {
  const auto* bytes = static_cast<const unsigned char*>(p);
  return std::all_of(bytes, bytes + _msize(p), [](unsigned char b) { return b == kFill; });
}
}  // namespace

TFreedMemoryHeld::TFreedMemoryHeld() {
  const std::lock_guard guard(lock);
  ++holders;
}

TFreedMemoryHeld::~TFreedMemoryHeld() {
  const std::lock_guard guard(lock);
  if (--holders > 0) return;
  for (void*& p : heldBack) std::free(std::exchange(p, nullptr));
}

bool FreedMemoryWritten() {
  const std::lock_guard guard(lock);
  bool written = false;
  for (void* p : heldBack)
    if (p && !Untouched(p)) {
      written = true;
      Fill(p);  // reported once
    }
  return written;
}

void operator delete(void* p) noexcept {
  if (!p) return;
  void* oldest = p;
  {
    const std::lock_guard guard(lock);
    if (holders > 0) {
      Fill(p);
      oldest = std::exchange(heldBack[next], p);
      next = (next + 1) % kHeldBack;
    }
  }
  std::free(oldest);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
