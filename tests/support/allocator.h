// The test binaries' replacement of the global allocator: it counts
// allocations and can be told to fail them, to show how the core behaves
// when memory runs out.
#pragma once

#include <cstddef>

namespace sporavel::testing {

long allocationCount();

// While alive, allocations fail (throw std::bad_alloc): all of them, or those
// of exactly `size` bytes.
class FailAllocations {
public:
    FailAllocations();                           // every allocation
    explicit FailAllocations(std::size_t size);  // allocations of exactly `size` bytes
    ~FailAllocations();
    FailAllocations(const FailAllocations&) = delete;
    FailAllocations& operator=(const FailAllocations&) = delete;
};

}  // namespace sporavel::testing
