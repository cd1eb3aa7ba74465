// Memory given back is filled and held back a while before it is freed
// (in the test programs that link freed/FreedMemory.cpp), so that an
// object used after it was freed fails at once.
#pragma once

// True when something wrote into memory given back since the check
// before (of the blocks still held back): an object written to after it
// was freed.
bool FreedMemoryWritten();
