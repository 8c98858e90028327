// Memory: a simulated day allocates nothing (the daily model runs on the
// storage that season set-up created), and a season that cannot get its day
// records is not started.
#include <gtest/gtest.h>

#include <new>

#include "engine_fixture.h"
#include "support/allocator.h"

using namespace sporavel;
using namespace sporavel::testing;

// Set-up by runContinue and initialiseSeason happens before the counter is read, so only the daily
// loop is measured, in both subpopulation modes; the lesion check confirms that the loop really
// simulated the season.
TEST(Allocation, SimulateDayAllocatesNothing) {
    for (int mode : {0, 1}) {
        Document doc(builtInScenario());
        Scenario& s = doc.scenario;
        s.subpopulationMode = static_cast<std::int16_t>(mode);
        selectFungicides(s, 2, 4);
        runContinue(doc);
        initialiseSeason(s);
        const long before = allocationCount();
        for (; s.currentDay < s.seasonLength; ++s.currentDay) simulateDay(s);
        EXPECT_EQ(allocationCount() - before, 0) << "mode " << mode;
        EXPECT_GT(s.dayRecords[140].lesions, 0.0);
    }
}

// Calling through volatile function pointers keeps the compiler from removing the new/delete pair,
// so a count of exactly one shows that the counter sees allocations.
TEST(Allocation, CounterSeesAllocations) {
    const long before = allocationCount();
    void* (*volatile allocate)(std::size_t) = &::operator new;
    void (*volatile release)(void*) noexcept = &::operator delete;
    release(allocate(16));
    EXPECT_EQ(allocationCount() - before, 1);
}

// A 999-day season needs 1000 day records (days 0 to 999); the last anchor is moved to 999 so the
// profile check passes and the allocation is the step that fails. The guard's scope closes before
// the checks.
TEST(Allocation, NoMemoryForTheDayRecordsStartsNoSeason) {
    Document doc(builtInScenario());
    Scenario& s = doc.scenario;
    RecordingUi recorder;
    doc.ui = &recorder;
    s.seasonLength = 999;
    s.anchors.back().day = 999;
    {
        FailAllocations fail(1000 * sizeof(DayRecord));
        runContinue(doc);
    }
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text, "Insufficient memory for specified season length.\nSimulation aborted.\n");
    EXPECT_EQ(recorder.messages[0].caption, "Sporavel");
    EXPECT_EQ(s.seasonInProgress, 0);
    EXPECT_TRUE(s.dayRecords.empty());
    EXPECT_EQ(s.summaries.size(), 1u);  // nothing else changed
}
