/*
 * Replaces the global new and delete with malloc and free wrappers that count successful
 * allocations and throw std::bad_alloc while a FailAllocations object lives. The failure switches
 * are shared atomics: one fails every request, the other fails only requests of exactly one byte
 * size.
 */
#include "support/allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> allocations{0};
std::atomic<bool> failAll{false};
std::atomic<std::size_t> failSize{0};

void* allocate(std::size_t n) {
    // A failSize of zero means no size is targeted. Refused requests are thrown before the
    // increment, so they are never counted.
    if (failAll.load() || (failSize.load() != 0 && n == failSize.load())) throw std::bad_alloc();
    ++allocations;
    // malloc(0) may return null, so zero-byte requests ask for 1 byte and still get a distinct
    // pointer.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace sporavel::testing {

long allocationCount() { return allocations.load(); }

FailAllocations::FailAllocations() { failAll = true; }
FailAllocations::FailAllocations(std::size_t size) { failSize = size; }
// Clears both switches, whichever constructor set one.
FailAllocations::~FailAllocations() {
    failAll = false;
    failSize = 0;
}

}  // namespace sporavel::testing
