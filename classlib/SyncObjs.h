// A recursive lock on a critical section of the system, for objects made
// and freed again and again: the mutexes of the standard library on this
// thread library make their system object at the first lock and never
// free it, a block of memory lost with every object.
#pragma once

#include <windows.h>

class TCriticalSection {
 public:
  TCriticalSection() { InitializeCriticalSection(&section_); }
  ~TCriticalSection() { DeleteCriticalSection(&section_); }
  TCriticalSection(const TCriticalSection&) = delete;
  TCriticalSection& operator=(const TCriticalSection&) = delete;

  void Acquire() { EnterCriticalSection(&section_); }
  void Release() { LeaveCriticalSection(&section_); }
  bool TryEnter() { return TryEnterCriticalSection(&section_) != 0; }

  // The standard library's lock interface, for its guards.
  void lock() { Acquire(); }
  void unlock() { Release(); }
  bool try_lock() { return TryEnter(); }

 private:
  CRITICAL_SECTION section_;
};
