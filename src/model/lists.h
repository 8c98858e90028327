// The list operations of the scenario: summaries, anchor points (the
// susceptibility profile), the spray list and the spray schedules.
//
// An operation that may have to tell the user something (a refusal, a
// memory failure) takes the UserInterface to tell as its last argument; a
// front end passes its own, a caller without one a quiet UserInterface{}.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "model/scenario.h"
#include "model/user_interface.h"

namespace sporavel {

// Converts a chart coordinate to a 16-bit value, truncating toward zero and
// saturating at the ends of the range (a damaged file may hold any value).
std::int16_t truncToInt16(double v);

// --- Summaries (newest first) ---
// Starts a new year: an empty record becomes the newest. False (list
// unchanged) when memory is short; the failure is reported.
bool startNewYear(Scenario& s, UserInterface& tell);
void clearSummaries(Scenario& s);
// The summary record that the season end fills: the newest record while it
// has not been filled yet (its year is still 0). None when the year's record
// could not be created: the newest record then belongs to an earlier year
// and must keep its summary.
SummaryRecord* seasonSummary(Scenario& s);

// --- Anchor points ---
// Creates a point with x, y derived from day and susceptibility and inserts it
// before `position`. Reports a memory failure and returns nothing.
std::optional<AnchorIt> createAnchor(Scenario& s, std::int16_t day, double susceptibility, AnchorIt position,
                                     UserInterface& tell);
// Day 0 at 100 % and day seasonLength at 100 %, replacing nothing: callers free first.
bool createDefaultProfile(Scenario& s, UserInterface& tell);
void freeProfile(Scenario& s);
void removeAnchor(Scenario& s, AnchorIt a);
void setDragLimits(Scenario& s, AnchorIt a);

// --- Spray list ---
std::optional<SprayIt> createSprayRecord(Scenario& s, std::int16_t day, SprayIt position, UserInterface& tell);
void removeSprayRecord(Scenario& s, SprayIt r);
void freeSprayList(Scenario& s);
// Tells `tell` (sprayListRebuilt) once the list is new.
void rebuildSprayList(Scenario& s, UserInterface& tell);
// A spray lies before the season's end: the last record may be dragged up to
// day seasonLength - 1 (a spray on day seasonLength would be charged but
// never applied).
void updateDragLimits(Scenario& s, SprayIt r);
// The record of `day`, or the list's end.
SprayIt findSpray(Scenario& s, int day);

// --- Spray schedules (f = 1..4; 0 stands for no fungicide) ---
void normalizeSchedule(Scenario& s, int f);
void updateNextSpray(Scenario& s, int f);
// A dose the model cannot run with (see checkValue's "dose") is refused with
// a message, as is a twenty-first application; a dose of 0 silently.
bool addApplication(Scenario& s, int f, std::int16_t day, double dose, UserInterface& tell);
bool removeApplication(Scenario& s, int f, std::int16_t day);

// --- Sprays edited with the mouse (chart x: day d at 200 + 20 d) ---
// The day of a chart x (integer division, toward zero).
int sprayDayAt(int x);
// Where a marker dragged to chart x stands: within its record's drag limits,
// and not before "today" for a spray that has not been applied yet.
int clampSprayDrag(const Scenario& s, const SprayRecord& r, int startDay, int x);

enum class SprayDrop {
    Unchanged,  // dropped on its own day (or no such spray)
    Applied,    // the spray has been applied: reported, nothing changed
    Moved,      // the record and the schedules of its fungicides moved
};
// The marker of the spray of `startDay` released at chart x.
SprayDrop dropSpray(Scenario& s, int startDay, int x, UserInterface& tell);

// A double-click on the chart's day `day`: adds the selected fungicides'
// applications at their default doses, unless the day is before "today", not
// before the season's end, no fungicide is selected or the day already has a
// spray. True when a spray of that day now exists to be edited (the list was
// rebuilt).
bool addSpraysOnDay(Scenario& s, int day, UserInterface& tell);

// One row of the fungicide application dialog: a selected fungicide, its
// check box and the dose read from its field.
struct ApplicationRow {
    int fungicide = 0;  // 0: no such row
    bool checked = false;
    double dose = 0.0;
};
enum class SprayEdit {
    Ignored,  // the spray has been applied: reported, nothing changed
    Kept,     // the record holds the fungicides its day is scheduled with
    Removed,  // no fungicide is sprayed that day any more: the record is gone
    Refused,  // a checked row's dose cannot be stored: reported, nothing changed
};
// The message for the first checked row whose dose the model cannot run
// with, naming its fungicide and the range; empty when every dose can be
// stored. The dialog may call it to keep itself open on a bad dose.
std::string checkApplicationRows(const Scenario& s, const std::array<ApplicationRow, 2>& rows);
// OK of the fungicide application dialog for the spray of `day`: each
// checked row's application is added (or its dose replaced), each unchecked
// row's removed; then the record's slots follow the schedules, so a dose that
// could not be added leaves the slot as the schedule still has it. A dose
// that checkApplicationRows refuses is reported and nothing is changed.
SprayEdit applySprayEdit(Scenario& s, int day, const std::array<ApplicationRow, 2>& rows, UserInterface& tell);

}  // namespace sporavel
