/*
 * Keeps the scenario's lists: year summaries (newest at the front), the anchor points of the
 * susceptibility profile, the spray list drawn on the chart and each fungicide's fixed schedule of
 * day and dose entries. The spray list is derived: rebuildSprayList merges the two selected
 * fungicides' schedules into one record a day, and the mouse and dialog edits change the schedules
 * first, then rebuild the list or patch one record and its neighbours' drag limits. Schedules are
 * kept normalized, with empty entries (day 0, dose 0) sorted first and then ascending days, and
 * nextSpray counts the entries before targetDay. Every creation catches bad_alloc, reports it once
 * through the UserInterface and leaves the list as it was.
 */
#include "model/lists.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "model/chart_units.h"
#include "model/checks.h"
#include "model/parameters.h"
#include "model/user_interface.h"

namespace sporavel {

namespace {

// Made at start-up: a memory failure is reported without allocating.
const std::string kNoSummary = "Insufficient memory; can't create summary record.";
const std::string kNoAnchor = "Insufficient memory; can't create anchor point.";
const std::string kNoNozzle = "Insufficient memory; can't create spray nozzle.";
// The spaced caption goes with summary and anchor failures, the plain one with the spray nozzle
// and the spray messages.
const std::string kSpacedCaption = " Sporavel ";
const std::string kCaption = "Sporavel";

// Reports a failed allocation once the failure has been handled. When even
// the report finds no memory, the user is not told; the list is as it was.
void reportNoMemory(UserInterface& tell, const std::string& text, const std::string& caption, MessageIcon icon) {
    try {
        tell.message(text, caption, icon);
    } catch (const std::bad_alloc&) {}
}

}  // namespace

// NaN gives 0; otherwise the cast truncates toward zero, e.g. -3.7 gives -3 and 40000.0 saturates
// to 32767.
std::int16_t truncToInt16(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 32767.0) return 32767;
    if (v <= -32768.0) return -32768;
    return static_cast<std::int16_t>(v);
}

// --- Summaries ---

bool startNewYear(Scenario& s, UserInterface& tell) {
    bool created = false;
    try {
        s.summaries.emplace_front();
        created = true;
    } catch (const std::bad_alloc&) {}
    // The report is made after the try block, once the failed allocation has unwound.
    if (!created) reportNoMemory(tell, kNoSummary, kSpacedCaption, MessageIcon::Error);
    return created;
}

void clearSummaries(Scenario& s) { s.summaries.clear(); }

SummaryRecord* seasonSummary(Scenario& s) {
    // No record at all, or a newest record whose year is already set, means there is no record for
    // this season to fill.
    if (s.summaries.empty() || s.summaries.front().year != 0) return nullptr;
    return &s.summaries.front();
}

// --- Anchor points ---

std::optional<AnchorIt> createAnchor(Scenario& s, std::int16_t day, double susceptibility, AnchorIt position,
                                     UserInterface& tell) {
    AnchorRecord a;
    a.day = day;
    a.susceptibility = susceptibility;
    // x and y are worked out before the insert, so a failed insert leaves no half-made record.
    a.x = truncToInt16(units::chartX(day));
    a.y = truncToInt16(units::chartY(susceptibility));
    std::optional<AnchorIt> created;
    try {
        created = s.anchors.insert(position, a);
    } catch (const std::bad_alloc&) {}
    if (!created) reportNoMemory(tell, kNoAnchor, kSpacedCaption, MessageIcon::Stop);
    return created;
}

bool createDefaultProfile(Scenario& s, UserInterface& tell) {
    // Both points are appended; if the first fails the second is not tried, and if the second
    // fails the day-0 point stays.
    return createAnchor(s, 0, 100.0, s.anchors.end(), tell) &&
           createAnchor(s, s.seasonLength, 100.0, s.anchors.end(), tell);
}

void freeProfile(Scenario& s) { s.anchors.clear(); }

void removeAnchor(Scenario& s, AnchorIt a) { s.anchors.erase(a); }

// lim[0] and lim[2] are the left and right chart x of the drag, lim[1] and lim[3] the top and the
// axis; a lone anchor keeps the horizontal limits it had.
void setDragLimits(Scenario& s, AnchorIt a) {
    const bool hasPrevious = a != s.anchors.begin();
    const bool hasNext = std::next(a) != s.anchors.end();
    auto& lim = a->dragLimits;
    if (hasPrevious && hasNext) {
        // A middle point moves strictly between its neighbours' days: neighbours on days 10 and 20
        // allow days 11 to 19, chart x 420 to 580.
        lim[0] = truncToInt16(units::chartX(std::prev(a)->day + 1));
        lim[2] = truncToInt16(units::chartX(std::next(a)->day - 1));
    } else if (hasPrevious) {
        // The last point moves between its own day and the season's end in either order: day 120
        // in a 100-day season gives x 2200 to 2600.
        lim[0] = truncToInt16(units::chartX(std::min<int>(a->day, s.seasonLength)));
        lim[2] = truncToInt16(units::chartX(std::max<int>(a->day, s.seasonLength)));
    } else if (hasNext) {
        // The first point cannot move sideways: both limits are its own day.
        lim[0] = lim[2] = truncToInt16(units::chartX(a->day));
    }
    lim[1] = units::kTopY;
    lim[3] = units::kAxisY;
}

// --- Spray list ---

std::optional<SprayIt> createSprayRecord(Scenario& s, std::int16_t day, SprayIt position, UserInterface& tell) {
    SprayRecord r;
    r.day = day;
    r.x = truncToInt16(units::chartX(day));
    // Every spray marker sits on one fixed row; appendSpray fills slot 0 and the merge fills slot
    // 1.
    r.y = units::kMarkerRow;
    std::optional<SprayIt> created;
    try {
        created = s.sprayList.insert(position, r);
    } catch (const std::bad_alloc&) {}
    if (!created) reportNoMemory(tell, kNoNozzle, kCaption, MessageIcon::Stop);
    return created;
}

void removeSprayRecord(Scenario& s, SprayIt r) { s.sprayList.erase(r); }

void freeSprayList(Scenario& s) { s.sprayList.clear(); }

void updateDragLimits(Scenario& s, SprayIt r) {
    auto& lim = r->dragLimits;
    // Example: neighbours on days 10 and 30 give a drag range of days 11 to 29; the first record
    // cannot go before day 1.
    lim[0] = r != s.sprayList.begin() ? truncToInt16(units::chartX(std::prev(r)->day + 1)) : units::chartX(1);
    lim[2] = std::next(r) != s.sprayList.end() ? truncToInt16(units::chartX(std::next(r)->day - 1))
                                               : truncToInt16(units::chartX(s.seasonLength - 1));
    lim[1] = units::kTopY;
    lim[3] = units::kAxisY;
}

// A linear search that returns the first record of that day.
SprayIt findSpray(Scenario& s, int day) {
    return std::find_if(s.sprayList.begin(), s.sprayList.end(), [day](const SprayRecord& r) { return r.day == day; });
}

namespace {

// Normalized schedules put empty entries first, so this is the first used entry; kScheduleEntries
// when the schedule is empty, which keeps the merge from reading it.
int firstScheduled(const FungicideRecord& f) {
    int i = 0;
    while (i < kScheduleEntries && f.schedule[i].day == 0) ++i;
    return i;
}

// Appends at the end, so the caller must add records in ascending day order; slot 1 stays as the
// new record has it.
bool appendSpray(Scenario& s, std::int16_t day, int slot0Fungicide, double slot0Dose, UserInterface& tell) {
    auto r = createSprayRecord(s, day, s.sprayList.end(), tell);
    if (!r) return false;
    (*r)->fungicide[0] = static_cast<std::int16_t>(slot0Fungicide);
    (*r)->dose[0] = slot0Dose;
    return true;
}

}  // namespace

void rebuildSprayList(Scenario& s, UserInterface& tell) {
    freeSprayList(s);
    // The merge takes fungicide A from the first selection and B from the second; on a shared day
    // A fills slot 0.
    const int fa = s.selectedFungicides[0], fb = s.selectedFungicides[1];
    const auto& a = s.fungicides[fa].schedule;
    const auto& b = s.fungicides[fb].schedule;
    int i = firstScheduled(s.fungicides[fa]);
    int j = firstScheduled(s.fungicides[fb]);
    // After a memory failure the remaining entries get no record (the
    // partial list is kept); the failure has been reported once.
    bool ok = true;
    // One record a day: a day that a schedule of an older file holds twice
    // shows its first entry (the one the season applies); moving or editing
    // the spray moves or rewrites every entry of that day.
    const auto next = [](const std::array<ScheduleEntry, kScheduleEntries>& sched, int& k) {
        // Skips the entries that repeat the day just used, e.g. days 5, 5, 9 from k = 0 lead to k
        // = 2; sorting keeps such repeats next to each other.
        ++k;
        while (k < kScheduleEntries && sched[k].day == sched[k - 1].day) ++k;
    };
    // A merge of two sorted schedules: the earlier day is taken first, and a day in both schedules
    // gives one record with both fungicides.
    while (ok && i < kScheduleEntries && j < kScheduleEntries) {
        if (a[i].day < b[j].day) {
            ok = appendSpray(s, a[i].day, fa, a[i].dose, tell);
            next(a, i);
        } else if (b[j].day < a[i].day) {
            ok = appendSpray(s, b[j].day, fb, b[j].dose, tell);
            next(b, j);
        } else {
            ok = appendSpray(s, b[j].day, fa, a[i].dose, tell);
            if (ok) {
                auto& r = s.sprayList.back();
                r.fungicide[1] = static_cast<std::int16_t>(fb);
                r.dose[1] = b[j].dose;
            }
            next(a, i);
            next(b, j);
        }
    }
    // Once one schedule runs out, the rest of the other is appended in order.
    for (; ok && i < kScheduleEntries; next(a, i)) ok = appendSpray(s, a[i].day, fa, a[i].dose, tell);
    for (; ok && j < kScheduleEntries; next(b, j)) ok = appendSpray(s, b[j].day, fb, b[j].dose, tell);
    // Limits are set only once the whole list exists, because each depends on both of its
    // neighbours.
    for (auto it = s.sprayList.begin(); it != s.sprayList.end(); ++it) updateDragLimits(s, it);
    tell.sprayListRebuilt();
}

// --- Spray schedules ---

void normalizeSchedule(Scenario& s, int f) {
    auto& sched = s.fungicides[f].schedule;
    for (auto& e : sched) {
        // Example: {12, 0.0} becomes an empty entry, and an empty entry holding 2.5 gets dose 0,
        // so day 0 and dose 0 always go together.
        if (e.day != 0 && e.dose == 0.0) e.day = 0;
        if (e.day == 0) e.dose = 0.0;
    }
    // A bubble sort that swaps only on a strictly smaller day: empty entries move to the front and
    // entries of equal days keep their order, so the first of a repeated day stays first.
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int i = 0; i + 1 < kScheduleEntries; ++i) {
            if (sched[i + 1].day < sched[i].day) {
                std::swap(sched[i], sched[i + 1]);
                swapped = true;
            }
        }
    }
}

void updateNextSpray(Scenario& s, int f) {
    auto& fr = s.fungicides[f];
    // With the schedule sorted, the count is the index of the first entry on or after targetDay:
    // days 0, 0, 5, 12, 20 with target 12 give 3.
    int n = 0;
    for (const auto& e : fr.schedule)
        if (e.day == 0 || e.day < s.targetDay) ++n;
    fr.nextSpray = static_cast<std::int16_t>(n);
}

bool addApplication(Scenario& s, int f, std::int16_t day, double dose, UserInterface& tell) {
    // No fungicide, no day or a zero dose is refused without a message.
    if (f == 0 || day == 0 || dose == 0.0) return false;
    auto& fr = s.fungicides[f];
    // The dose is checked before any entry changes, so a refusal leaves the schedule as it was.
    if (const std::string refused = checkValue("dose", "The dose of " + fungicideShownName(s, f), dose);
        !refused.empty()) {
        tell.message(refused, kCaption, MessageIcon::Stop);
        return false;
    }
    bool placed = false;
    // The first entry of that day takes the new dose and any repeat of the day is emptied, leaving
    // one entry a day.
    for (auto& e : fr.schedule) {
        if (e.day != day) continue;
        if (!placed) {
            e.dose = dose;
            placed = true;
        } else {
            e = ScheduleEntry{};
        }
    }
    // A new day takes the first empty entry; normalizeSchedule then moves it into day order.
    if (!placed) {
        for (auto& e : fr.schedule) {
            if (e.day == 0) {
                e = ScheduleEntry{day, dose};
                placed = true;
                break;
            }
        }
    }
    // The 20 in the message matches the 20 entries that the stored layout holds.
    if (!placed) {
        tell.message("You have already scheduled\n20 applications of " + displayName(fr.name) +
                         ".\nNo more applications can be\nadded to the schedule.",
                     "Sporavel", MessageIcon::Stop);
        return false;
    }
    // Sorting first makes nextSpray an index into the sorted schedule.
    normalizeSchedule(s, f);
    updateNextSpray(s, f);
    return true;
}

// Every entry of that day is emptied, repeats included; false when the day had none.
bool removeApplication(Scenario& s, int f, std::int16_t day) {
    if (f == 0 || day == 0) return false;
    bool cleared = false;
    for (auto& e : s.fungicides[f].schedule) {
        if (e.day == day) {
            e = ScheduleEntry{};
            cleared = true;
        }
    }
    if (!cleared) return false;
    normalizeSchedule(s, f);
    updateNextSpray(s, f);
    return true;
}

// --- Sprays edited with the mouse ---

int sprayDayAt(int x) { return units::dayAt(x); }

int clampSprayDrag(const Scenario& s, const SprayRecord& r, int startDay, int x) {
    // Limits that cross (a spray scheduled on or after the season's last day
    // next to one on the day before) hold the marker where it is.
    const int left = r.dragLimits[0];
    // Raising the right limit to the left one keeps std::clamp's lower bound at or below its upper
    // bound.
    const int right = std::max<int>(left, r.dragLimits[2]);
    x = std::clamp(x, left, right);
    // A spray still to come cannot go left of today: with targetDay 30 the marker stays at x 800
    // or more.
    if (startDay >= s.targetDay) x = std::max(x, units::chartX(s.targetDay));
    return x;
}

SprayDrop dropSpray(Scenario& s, int startDay, int x, UserInterface& tell) {
    const SprayIt r = findSpray(s, startDay);
    if (r == s.sprayList.end()) return SprayDrop::Unchanged;
    // The day is compared before the applied check, so releasing an applied spray on its own day
    // is silent.
    const int day = sprayDayAt(clampSprayDrag(s, *r, startDay, x));
    if (day == startDay) return SprayDrop::Unchanged;
    if (startDay < s.targetDay) {
        tell.message("That spray has\nalready been applied\nand cannot be rescheduled.", kCaption, MessageIcon::Stop);
        return SprayDrop::Applied;
    }
    // The record moves in place; the clamp keeps it between its neighbours' days, so the list
    // stays in day order.
    r->day = static_cast<std::int16_t>(day);
    r->x = truncToInt16(units::chartX(day));
    // The neighbours' limits depend on this record's day, so they are reset along with its own.
    if (r != s.sprayList.begin()) updateDragLimits(s, std::prev(r));
    if (std::next(r) != s.sprayList.end()) updateDragLimits(s, std::next(r));
    updateDragLimits(s, r);
    // Every entry of the old day in each sprayed fungicide's schedule moves to the new day, then
    // the schedule is re-sorted and nextSpray recounted.
    for (const int f : r->fungicide) {
        if (f == 0) continue;
        for (auto& e : s.fungicides[f].schedule)
            if (e.day == startDay) e.day = static_cast<std::int16_t>(day);
        normalizeSchedule(s, f);
        updateNextSpray(s, f);
    }
    return SprayDrop::Moved;
}

bool addSpraysOnDay(Scenario& s, int day, UserInterface& tell) {
    // Example: with targetDay 30 and a 100-day season, only days 30 to 99 take a new spray.
    if (day < 1 || day < s.targetDay || day >= s.seasonLength) return false;
    if (s.selectedFungicides[0] == 0 && s.selectedFungicides[1] == 0) return false;
    if (findSpray(s, day) != s.sprayList.end()) return false;
    // When one schedule is full and the other takes the day, the spray is
    // made with the one fungicide and shown at once.
    bool added = false;
    // Each selected fungicide is tried at its default dose; one refused or full schedule does not
    // stop the other.
    for (const int f : s.selectedFungicides)
        if (f != 0 && addApplication(s, f, static_cast<std::int16_t>(day), s.fungicides[f].defaultDose, tell))
            added = true;
    if (!added) return false;
    // Rebuilt so the new day's record carries the right slots and every record's drag limits are
    // reset.
    rebuildSprayList(s, tell);
    return findSpray(s, day) != s.sprayList.end();
}

std::string checkApplicationRows(const Scenario& s, const std::array<ApplicationRow, 2>& rows) {
    for (const ApplicationRow& row : rows) {
        // Rows outside 1 to kFungicideRecords - 1 and unchecked rows are not checked; the first
        // refusal is returned.
        if (row.fungicide <= 0 || row.fungicide >= kFungicideRecords || !row.checked) continue;
        std::string refused = checkValue("dose", "The dose of " + fungicideShownName(s, row.fungicide), row.dose);
        if (!refused.empty()) return refused;
    }
    return {};
}

SprayEdit applySprayEdit(Scenario& s, int day, const std::array<ApplicationRow, 2>& rows, UserInterface& tell) {
    // An applied spray is never changed, whatever the rows hold.
    if (day < s.targetDay) {
        tell.message("This spray has\nalready been applied.\nChanges will be ignored.", kCaption, MessageIcon::Stop);
        return SprayEdit::Ignored;
    }
    // Every checked row is checked before any change, so a refusal leaves both schedules
    // untouched.
    if (const std::string refused = checkApplicationRows(s, rows); !refused.empty()) {
        tell.message(refused, kCaption, MessageIcon::Stop);
        return SprayEdit::Refused;
    }
    const auto d = static_cast<std::int16_t>(day);
    for (const ApplicationRow& row : rows) {
        if (row.fungicide == 0) continue;
        // Results are not used: the slots below are read back from the schedules, so a refused or
        // full schedule shows as it still stands.
        if (row.checked) addApplication(s, row.fungicide, d, row.dose, tell);
        else removeApplication(s, row.fungicide, d);
    }
    const SprayIt r = findSpray(s, day);
    if (r == s.sprayList.end()) return SprayEdit::Removed;
    // The slots as the schedules now have that day: the first selected
    // fungicide first, an unsprayed one leaving no gap.
    r->fungicide = {0, 0};
    r->dose = {0.0, 0.0};
    int placed = 0;
    // Slots are refilled in selection order, and only the first entry of the day in each schedule
    // is used.
    for (const int f : s.selectedFungicides) {
        if (f == 0) continue;
        for (const auto& e : s.fungicides[f].schedule) {
            if (e.day != d) continue;
            r->fungicide[placed] = static_cast<std::int16_t>(f);
            r->dose[placed] = e.dose;
            ++placed;
            break;
        }
    }
    if (placed > 0) return SprayEdit::Kept;
    // The neighbours may then be dragged up to each other.
    const SprayIt previous = r != s.sprayList.begin() ? std::prev(r) : s.sprayList.end();
    const SprayIt next = std::next(r);
    removeSprayRecord(s, r);
    // With the record gone, the neighbours' limits widen up to each other.
    if (previous != s.sprayList.end()) updateDragLimits(s, previous);
    if (next != s.sprayList.end()) updateDragLimits(s, next);
    return SprayEdit::Removed;
}

}  // namespace sporavel
