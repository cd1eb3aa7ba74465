/*
 * Replaces global operator new so that, once FailAllocationsFrom sets a size, each request of that
 * many bytes or more throws std::bad_alloc.
 */
#include "AllocationFailures.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> failingSize{0};
}  // namespace

void FailAllocationsFrom(std::size_t size) { failingSize = size; }

void* operator new(std::size_t size) {
  const std::size_t failing = failingSize;
  if (failing && size >= failing) throw std::bad_alloc();
  // A zero-byte request takes 1 byte, since malloc(0) may return null.
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
