// The list operations of the scenario: summaries, anchor points (the
// susceptibility profile), the spray list and the spray schedules.
#pragma once

#include <cstdint>
#include <optional>

#include "model/scenario.h"

namespace sporavel {

// Converts a chart coordinate to a 16-bit value, truncating toward zero and
// saturating at the ends of the range (a damaged file may hold any value).
std::int16_t truncToInt16(double v);

// --- Summaries (newest first) ---
// Starts a new year: an empty record becomes the newest. False (list
// unchanged) when memory is short; the failure is reported.
bool startNewYear(Scenario& s);
void clearSummaries(Scenario& s);

// --- Anchor points ---
// Creates a point with x, y derived from day and susceptibility and inserts it
// before `position`. Reports a memory failure and returns nothing.
std::optional<AnchorIt> createAnchor(Scenario& s, std::int16_t day, double susceptibility, AnchorIt position);
// Day 0 at 100 % and day seasonLength at 100 %, replacing nothing: callers free first.
bool createDefaultProfile(Scenario& s);
void freeProfile(Scenario& s);
void removeAnchor(Scenario& s, AnchorIt a);
void setDragLimits(Scenario& s, AnchorIt a);

// --- Spray list ---
std::optional<SprayIt> createSprayRecord(Scenario& s, std::int16_t day, SprayIt position);
void removeSprayRecord(Scenario& s, SprayIt r);
void freeSprayList(Scenario& s);
void rebuildSprayList(Scenario& s);
void updateDragLimits(Scenario& s, SprayIt r);

// --- Spray schedules (f = 1..4; 0 stands for no fungicide) ---
void normalizeSchedule(Scenario& s, int f);
void updateNextSpray(Scenario& s, int f);
bool addApplication(Scenario& s, int f, std::int16_t day, double dose);
bool removeApplication(Scenario& s, int f, std::int16_t day);

}  // namespace sporavel
