// Memory given back is filled and held back a while before it is freed,
// so that an object used after it was freed (a skinner freed while its
// menu loop still runs) fails at once instead of reading what was left
// there or what took its place, and a write into it shows. Blocks made
// while guarded lie on pages of their own that go when the block does.
#include "FreedMemory.h"

#include <malloc.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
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

// The guarded blocks: pages taken in turn from one reserved range, never
// used again. Each block starts a header's size into its first page; the
// header holds its page count.
constexpr std::size_t kPage = 4096;
constexpr std::size_t kGuardedPages = 16384;
constexpr std::size_t kHeader = 16;
std::atomic<char*> guardedRange{nullptr};
std::size_t guardedPagesUsed = 0;
std::atomic<int> guards{0};
LPTOP_LEVEL_EXCEPTION_FILTER outerFilter = nullptr;

void Fill(void* p) { std::memset(p, kFill, _msize(p)); }

bool Untouched(void* p) {
  const auto* bytes = static_cast<const unsigned char*>(p);
  return std::all_of(bytes, bytes + _msize(p), [](unsigned char b) { return b == kFill; });
}

bool Guarded(const void* p) {
  const char* range = guardedRange;
  const auto* at = static_cast<const char*>(p);
  return range && at >= range && at < range + kGuardedPages * kPage;
}

void* GuardedBlock(std::size_t size) {
  const std::lock_guard guard(lock);
  const std::size_t pages = (kHeader + size + kPage - 1) / kPage;
  if (guardedPagesUsed + pages > kGuardedPages) return nullptr;  // the ordinary heap, unguarded
  char* block = guardedRange.load() + guardedPagesUsed * kPage;
  if (!VirtualAlloc(block, pages * kPage, MEM_COMMIT, PAGE_READWRITE)) return nullptr;
  guardedPagesUsed += pages;
  *reinterpret_cast<std::size_t*>(block) = pages;
  return block + kHeader;
}

void GiveBackGuarded(void* p) {
  char* block = static_cast<char*>(p) - kHeader;
  VirtualFree(block, *reinterpret_cast<std::size_t*>(block) * kPage, MEM_DECOMMIT);
}

// A fault on a guarded block ends the test program at once, naming the
// cause, rather than waiting for a debugger.
LONG WINAPI ReportGuardedFault(EXCEPTION_POINTERS* e) {
  const EXCEPTION_RECORD& r = *e->ExceptionRecord;
  if (r.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r.NumberParameters >= 2 &&
      Guarded(reinterpret_cast<const void*>(r.ExceptionInformation[1]))) {
    std::fflush(stdout);
    std::fprintf(stderr, "Memory given back was used at %p, by code at %p\n",
                 reinterpret_cast<void*>(r.ExceptionInformation[1]), r.ExceptionAddress);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
  }
  return outerFilter ? outerFilter(e) : EXCEPTION_CONTINUE_SEARCH;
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

TFreedMemoryGuarded::TFreedMemoryGuarded() {
  {
    const std::lock_guard guard(lock);
    if (!guardedRange) {
      guardedRange = static_cast<char*>(VirtualAlloc(nullptr, kGuardedPages * kPage, MEM_RESERVE, PAGE_NOACCESS));
      if (!guardedRange) throw std::bad_alloc();
      outerFilter = SetUnhandledExceptionFilter(&ReportGuardedFault);
    }
  }
  ++guards;
}

TFreedMemoryGuarded::~TFreedMemoryGuarded() { --guards; }

void* operator new(std::size_t size) {
  if (guards > 0)
    if (void* p = GuardedBlock(size)) return p;
  for (;;) {
    if (void* p = std::malloc(size ? size : 1)) return p;
    const std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void operator delete(void* p) noexcept {
  if (!p) return;
  if (Guarded(p)) return GiveBackGuarded(p);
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
