#include "model/lists.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "model/user_interface.h"

namespace sporavel {

std::int16_t truncToInt16(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 32767.0) return 32767;
    if (v <= -32768.0) return -32768;
    return static_cast<std::int16_t>(v);
}

// --- Summaries ---

bool startNewYear(Scenario& s) {
    try {
        s.summaries.emplace_front();
        return true;
    } catch (const std::bad_alloc&) {
        ui(s).message("Insufficient memory; can't create summary record.", " Sporavel ", MessageIcon::Error);
        return false;
    }
}

void clearSummaries(Scenario& s) { s.summaries.clear(); }

// --- Anchor points ---

std::optional<AnchorIt> createAnchor(Scenario& s, std::int16_t day, double susceptibility, AnchorIt position) {
    AnchorRecord a;
    a.day = day;
    a.susceptibility = susceptibility;
    a.x = truncToInt16(20.0 * day + 200.0);
    a.y = truncToInt16(1100.0 - 10.0 * susceptibility);
    try {
        return s.anchors.insert(position, a);
    } catch (const std::bad_alloc&) {
        ui(s).message("Insufficient memory; can't create anchor point.", " Sporavel ", MessageIcon::Stop);
        return std::nullopt;
    }
}

bool createDefaultProfile(Scenario& s) {
    return createAnchor(s, 0, 100.0, s.anchors.end()) && createAnchor(s, s.seasonLength, 100.0, s.anchors.end());
}

void freeProfile(Scenario& s) { s.anchors.clear(); }

void removeAnchor(Scenario& s, AnchorIt a) { s.anchors.erase(a); }

void setDragLimits(Scenario& s, AnchorIt a) {
    const bool hasPrevious = a != s.anchors.begin();
    const bool hasNext = std::next(a) != s.anchors.end();
    auto& lim = a->dragLimits;
    if (hasPrevious && hasNext) {
        lim[0] = truncToInt16(20.0 * (std::prev(a)->day + 1) + 200);
        lim[2] = truncToInt16(20.0 * (std::next(a)->day - 1) + 200);
    } else if (hasPrevious) {
        lim[0] = truncToInt16(20.0 * std::min<int>(a->day, s.seasonLength) + 200);
        lim[2] = truncToInt16(20.0 * std::max<int>(a->day, s.seasonLength) + 200);
    } else if (hasNext) {
        lim[0] = lim[2] = truncToInt16(20.0 * a->day + 200);
    }
    lim[1] = 100;
    lim[3] = 1100;
}

// --- Spray list ---

std::optional<SprayIt> createSprayRecord(Scenario& s, std::int16_t day, SprayIt position) {
    SprayRecord r;
    r.day = day;
    r.x = truncToInt16(day * 20.0 + 200.0);
    r.y = 1120;
    try {
        return s.sprayList.insert(position, r);
    } catch (const std::bad_alloc&) {
        ui(s).message("Insufficient memory; can't create spray nozzle.", "Sporavel", MessageIcon::Stop);
        return std::nullopt;
    }
}

void removeSprayRecord(Scenario& s, SprayIt r) { s.sprayList.erase(r); }

void freeSprayList(Scenario& s) { s.sprayList.clear(); }

void updateDragLimits(Scenario& s, SprayIt r) {
    auto& lim = r->dragLimits;
    lim[0] = r != s.sprayList.begin() ? truncToInt16(std::prev(r)->day * 20.0 + 220) : 220;
    lim[2] = std::next(r) != s.sprayList.end() ? truncToInt16(std::next(r)->day * 20.0 + 180)
                                              : truncToInt16(s.seasonLength * 20.0 + 200);
    lim[1] = 100;
    lim[3] = 1100;
}

namespace {

int firstScheduled(const FungicideRecord& f) {
    int i = 0;
    while (i < kScheduleEntries && f.schedule[i].day == 0) ++i;
    return i;
}

bool appendSpray(Scenario& s, std::int16_t day, int slot0Fungicide, double slot0Dose) {
    auto r = createSprayRecord(s, day, s.sprayList.end());
    if (!r) return false;
    (*r)->fungicide[0] = static_cast<std::int16_t>(slot0Fungicide);
    (*r)->dose[0] = slot0Dose;
    return true;
}

}  // namespace

void rebuildSprayList(Scenario& s) {
    freeSprayList(s);
    const int fa = s.selectedFungicides[0], fb = s.selectedFungicides[1];
    const auto& a = s.fungicides[fa].schedule;
    const auto& b = s.fungicides[fb].schedule;
    int i = firstScheduled(s.fungicides[fa]);
    int j = firstScheduled(s.fungicides[fb]);
    // After a memory failure the remaining entries get no record (the
    // partial list is kept); the failure has been reported once.
    bool ok = true;
    while (ok && i < kScheduleEntries && j < kScheduleEntries) {
        if (a[i].day < b[j].day) {
            ok = appendSpray(s, a[i].day, fa, a[i].dose);
            ++i;
        } else if (b[j].day < a[i].day) {
            ok = appendSpray(s, b[j].day, fb, b[j].dose);
            ++j;
        } else {
            ok = appendSpray(s, b[j].day, fa, a[i].dose);
            if (ok) {
                auto& r = s.sprayList.back();
                r.fungicide[1] = static_cast<std::int16_t>(fb);
                r.dose[1] = b[j].dose;
            }
            ++i;
            ++j;
        }
    }
    for (; ok && i < kScheduleEntries; ++i) ok = appendSpray(s, a[i].day, fa, a[i].dose);
    for (; ok && j < kScheduleEntries; ++j) ok = appendSpray(s, b[j].day, fb, b[j].dose);
    for (auto it = s.sprayList.begin(); it != s.sprayList.end(); ++it) updateDragLimits(s, it);
    ui(s).sprayListRebuilt(s);
}

// --- Spray schedules ---

void normalizeSchedule(Scenario& s, int f) {
    auto& sched = s.fungicides[f].schedule;
    for (auto& e : sched) {
        if (e.day != 0 && e.dose == 0.0) e.day = 0;
        if (e.day == 0) e.dose = 0.0;
    }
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
    int n = 0;
    for (const auto& e : fr.schedule)
        if (e.day == 0 || e.day < s.targetDay) ++n;
    fr.nextSpray = static_cast<std::int16_t>(n);
}

bool addApplication(Scenario& s, int f, std::int16_t day, double dose) {
    if (f == 0 || day == 0 || dose == 0.0) return false;
    auto& fr = s.fungicides[f];
    bool placed = false;
    for (auto& e : fr.schedule) {
        if (e.day != day) continue;
        if (!placed) {
            e.dose = dose;
            placed = true;
        } else {
            e = ScheduleEntry{};
        }
    }
    if (!placed) {
        for (auto& e : fr.schedule) {
            if (e.day == 0) {
                e = ScheduleEntry{day, dose};
                placed = true;
                break;
            }
        }
    }
    if (!placed) {
        ui(s).message("You have already scheduled\n20 applications of " + nameString(fr.name) +
                          ".\nNo more applications can be\nadded to the schedule.",
                      "Sporavel", MessageIcon::Stop);
        return false;
    }
    normalizeSchedule(s, f);
    updateNextSpray(s, f);
    return true;
}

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

}  // namespace sporavel
