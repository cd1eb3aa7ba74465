// While a TFreedMemoryHeld lives (in the test programs that link
// freed/FreedMemory.cpp), memory given back is filled and held back a
// while before it is freed, so that an object used after it was freed
// fails at once. Off otherwise: measurements of the heap stay true.
#pragma once

class TFreedMemoryHeld {
 public:
  TFreedMemoryHeld();
  // The last one lets the memory held back go.
  ~TFreedMemoryHeld();
  TFreedMemoryHeld(const TFreedMemoryHeld&) = delete;
  TFreedMemoryHeld& operator=(const TFreedMemoryHeld&) = delete;
};

// True when something wrote into memory given back since the check
// before (of the blocks still held back): an object written to after it
// was freed.
bool FreedMemoryWritten();

// While a TFreedMemoryGuarded lives, each block allocated gets pages of
// its own, which are taken away for good when the block is given back:
// reading a freed object (a window handle or a pointer in it), which the
// filling cannot show, then faults at once. Every block takes a page, so
// it guards the making of the few objects a case frees, not a program.
class TFreedMemoryGuarded {
 public:
  TFreedMemoryGuarded();
  ~TFreedMemoryGuarded();
  TFreedMemoryGuarded(const TFreedMemoryGuarded&) = delete;
  TFreedMemoryGuarded& operator=(const TFreedMemoryGuarded&) = delete;
};
