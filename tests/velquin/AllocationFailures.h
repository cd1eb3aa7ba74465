// Memory running out, on demand: the test program's own operator new.
#pragma once

#include <cstddef>

// From now on allocations of at least Size bytes raise std::bad_alloc;
// 0 lets every allocation succeed again.
void FailAllocationsFrom(std::size_t size);
