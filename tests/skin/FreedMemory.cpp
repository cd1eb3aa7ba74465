// Memory given back is filled and held back a while before it is freed,
// so that an object used after it was freed (a skinner freed while its
// menu loop still runs) fails at once instead of reading what was left
// there or what took its place.
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace {
constexpr std::size_t kHeldBack = 4096;
void* heldBack[kHeldBack] = {};
std::size_t next = 0;
std::mutex lock;
}  // namespace

void operator delete(void* p) noexcept {
  if (!p) return;
  std::memset(p, 0xFE, _msize(p));
  void* oldest = nullptr;
  {
    const std::lock_guard guard(lock);
    oldest = std::exchange(heldBack[next], p);
    next = (next + 1) % kHeldBack;
  }
  std::free(oldest);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
