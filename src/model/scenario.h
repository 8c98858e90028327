// The scenario: every parameter, the season state and history, and the
// yearly summaries: the model and the saved file's fields, nothing of the
// application (see model/document.h). Copying a scenario is a plain copy,
// safe to hand to another thread.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <list>
#include <string>
#include <vector>

#include "model/records.h"

namespace sporavel {

using AnchorList = std::list<AnchorRecord>;
using AnchorIt = AnchorList::iterator;
using SprayList = std::list<SprayRecord>;
using SprayIt = SprayList::iterator;

struct Scenario {
    // Parameters.
    std::int16_t subpopulationMode = 0;
    std::int16_t year = 0;
    std::int16_t seasonLength = 0;
    std::int16_t startMonth = 0;
    std::int16_t startDay = 1;
    double applicationCost = 0.0;
    double fixedCosts = 0.0;
    double maximumRevenue = 0.0;
    std::array<std::int16_t, 2> selectedFungicides{};
    std::int16_t fungicideCount = 4;
    std::array<FungicideRecord, kFungicideRecords> fungicides{};
    LifeCycleBlock lifeCycle;
    DamageBlock damage;
    AnchorList anchors;  // ordered by strictly increasing day
    std::array<Colour, kCurveCount> curveColours{};
    std::array<std::int16_t, kCurveCount> curveVisible{};
    std::deque<SummaryRecord> summaries;  // newest first; front() is the head

    // Season state.
    std::int16_t seasonInProgress = 0;
    std::int16_t seasonFinished = 0;
    std::int16_t cannotContinue = 0;
    std::vector<DayRecord> dayRecords;  // seasonLength + 1 while a season exists
    std::int16_t targetDay = 0;
    std::int16_t currentDay = 0;
    std::array<double, kMaxSubpopulations> inoculumPerStep{};
    std::array<double, kMaxSubpopulations> subpopSporeSurvival{};
    std::array<double, kMaxSubpopulations> subpopLesionDevelopment{};
    std::array<double, kMaxSubpopulations> subpopSporulation{};
    std::array<double, 4> residueScale{};
    double lesionScale = 1.0;
    double plantSusceptibility = 0.0;
    double susceptibilitySlope = 0.0;
    std::int16_t nextAnchorDay = 0;
    int nextAnchor = -1;  // index into anchors during a season; -1 for none
    std::int16_t sprayDayCount = 0;
    double nextSeasonInoculum = 0.0;

    // Season result (valid while seasonFinished is set).
    double fungicideCostTotal = 0.0;
    double applicationCostTotal = 0.0;
    double totalCost = 0.0;
    double totalRevenue = 0.0;
    double profit = 0.0;

    // Derived at run time, never saved.
    std::int16_t scenarioModified = 0;
    int subpopulationCount = 4;
    int topFungicideBit = 2;
    int firstTracked = 0;
    int lastTracked = 1;
    double totalLesions = 0.0;
    double lesionRoom = 0.0;
    // The season was stopped because its numbers left the finite range.
    bool numbersOutOfRange = false;

    // The spray list (spray markers' data), in strictly increasing day order.
    SprayList sprayList;
};

// The record of the n-th tracked fungicide, by the tracking set up for the
// season (see deriveTracking).
inline FungicideRecord& trackedFungicide(Scenario& s, int n) {
    return s.firstTracked == 1 ? s.fungicides[n + 1] : s.fungicides[s.selectedFungicides[n]];
}

// The numbers (1..4) of the fungicides whose resistance a season's summary
// reports, in the order it reports them: all four with 16 subpopulations,
// else the sprayed pair in its selection order, without "none".
inline std::vector<int> reportedFungicides(const Scenario& s) {
    if (s.subpopulationMode) return {1, 2, 3, 4};
    std::vector<int> numbers;
    for (int f : s.selectedFungicides)
        if (f != 0) numbers.push_back(f);
    return numbers;
}

// Sets subpopulationCount, topFungicideBit, firstTracked, lastTracked from the mode.
void deriveTracking(Scenario& s);

}  // namespace sporavel
