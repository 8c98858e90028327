// A simulated day allocates nothing: the daily model runs on the storage
// that season set-up created.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine_fixture.h"

namespace {
// Counts every call to the replaced global operator new in this test program.
std::atomic<long> allocations{0};
}

// Counts, then takes memory from malloc; a zero-size request asks for 1 byte so a distinct
// non-null pointer comes back, and failure throws bad_alloc as the standard requires.
void* operator new(std::size_t n) {
    ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Both the plain and the sized delete return memory through std::free, to match the malloc above.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace sporavel;
using namespace sporavel::testing;

// Here runContinue takes the Scenario itself, and the counter is read only after season set-up, so
// only simulateDay is measured.
TEST(NoAllocation, SimulateDayAllocatesNothing) {
    for (int mode : {0, 1}) {
        Scenario s;
        resetToBuiltInDefaults(s);
        s.subpopulationMode = static_cast<std::int16_t>(mode);
        selectFungicides(s, 2, 4);
        runContinue(s);
        initialiseSeason(s);
        const long before = allocations.load();
        for (; s.currentDay < s.seasonLength; ++s.currentDay) simulateDay(s);
        EXPECT_EQ(allocations.load() - before, 0) << "mode " << mode;
        EXPECT_GT(s.dayRecords[140].lesions, 0.0);
    }
}

// Volatile function pointers keep the new/delete pair from being optimised away, so exactly one
// count proves that the replacement is in use.
TEST(NoAllocation, CounterSeesAllocations) {
    const long before = allocations.load();
    void* (*volatile allocate)(std::size_t) = &::operator new;
    void (*volatile release)(void*) noexcept = &::operator delete;
    release(allocate(16));
    EXPECT_EQ(allocations.load() - before, 1);
}
