/*
 * Turns mouse positions on the susceptibility chart into changes to the scenario's anchor list. A
 * click sets a day's level or inserts a point, a drop moves a point within a range bounded by its
 * drag limits and its neighbours' days, and a deletion removes an inner point. Every change to
 * days recomputes the drag limits of the changed point and its neighbours, so setAllDragLimits
 * must have run before dragging relies on them.
 */
#include "model/profile_edit.h"

#include <algorithm>
#include <iterator>

#include "model/chart_units.h"
#include "model/lists.h"

namespace sporavel {

int profileDay(int x) { return units::dayAt(x); }

int profileLevel(int y) { return units::valueAt(y); }

int profileLastShownDay(const Scenario& s) {
    // With no anchors only the season length counts.
    const int last = s.anchors.empty() ? 0 : s.anchors.back().day;
    return std::max<int>(last, s.seasonLength);
}

bool inEditableArea(const Scenario& s, ProfilePoint p) {
    // Both ends are inclusive; y grows downward, so kTopY is the top level and kAxisY the axis.
    return p.x >= units::chartX(0) && p.x <= units::chartX(s.seasonLength) && p.y >= units::kTopY &&
           p.y <= units::kAxisY;
}

ProfileClick clickProfile(Scenario& s, ProfilePoint p, UserInterface& tell) {
    const int day = profileDay(p.x);
    const int level = profileLevel(p.y);
    // A point before the first one would become a first point that may
    // move sideways; the first point of a profile stays where it is.
    if (s.anchors.empty() || day < s.anchors.front().day) return ProfileClick::Ignored;
    // Walks the anchors in rising day order, skipping each one whose next neighbour lies on or
    // before the clicked day, so the first anchor not skipped is the last one with a day below the
    // click.
    for (auto a = s.anchors.begin(); a != s.anchors.end(); ++a) {
        if (a->day == day) {
            // Only the height and level change; x and day stay, so the list order is kept.
            a->y = static_cast<std::int16_t>(p.y);
            a->susceptibility = level;
            return ProfileClick::LevelSet;
        }
        const auto n = std::next(a);
        if (n != s.anchors.end() && n->day <= day) continue;
        // The new point goes before n: between a and n, or at the end when a is the last anchor.
        // For example, anchors on days 0 and 10 and a click on day 4 insert day 4 between them.
        const auto added = createAnchor(s, static_cast<std::int16_t>(day), level, n, tell);
        // On failure nothing has changed yet, so no drag limits need recomputing.
        if (!added) return ProfileClick::NoMemory;
        // The new point narrows how far a and n may move, so their limits are recomputed along
        // with its own.
        setDragLimits(s, a);
        setDragLimits(s, *added);
        if (n != s.anchors.end()) setDragLimits(s, n);
        return ProfileClick::PointAdded;
    }
    return ProfileClick::Ignored;
}

DragRange dragRange(const Scenario& s, AnchorIt a) {
    DragRange r{a->dragLimits[0], units::kTopY, a->dragLimits[2], units::kAxisY};
    // Across, the point stays at least one day after the previous anchor and one before the next;
    // neighbours on days 3 and 7 allow days 4 to 6.
    if (a != s.anchors.begin()) r.left = std::max(r.left, units::chartX(std::prev(a)->day + 1));
    if (std::next(a) != s.anchors.end()) r.right = std::min(r.right, units::chartX(std::next(a)->day - 1));
    // Neighbours closer than the limits leave the point where it is.
    if (r.right < r.left) r.left = r.right = a->x;
    return r;
}

ProfilePoint clampToDragRange(const Scenario& s, AnchorIt a, ProfilePoint p) {
    const DragRange r = dragRange(s, a);
    return {std::clamp(p.x, r.left, r.right), std::clamp(p.y, r.top, r.bottom)};
}

void dropAnchor(Scenario& s, AnchorIt a, ProfilePoint p) {
    const ProfilePoint at = clampToDragRange(s, a, p);
    a->x = static_cast<std::int16_t>(at.x);
    a->y = static_cast<std::int16_t>(at.y);
    // Day and level come from the clamped position, so they match what is drawn.
    a->day = static_cast<std::int16_t>(profileDay(at.x));
    a->susceptibility = profileLevel(at.y);
    // The neighbours' limits depend on this point's new day.
    if (a != s.anchors.begin()) setDragLimits(s, std::prev(a));
    if (std::next(a) != s.anchors.end()) setDragLimits(s, std::next(a));
    setDragLimits(s, a);
}

bool deleteAnchor(Scenario& s, AnchorIt a) {
    // The first and last anchors bound the profile and are never removed.
    if (a == s.anchors.begin() || std::next(a) == s.anchors.end()) return false;
    // The neighbours are taken before removal, since a is not used after it.
    const auto previous = std::prev(a);
    const auto next = std::next(a);
    removeAnchor(s, a);
    setDragLimits(s, previous);
    setDragLimits(s, next);
    return true;
}

void setAllDragLimits(Scenario& s) {
    for (auto a = s.anchors.begin(); a != s.anchors.end(); ++a) setDragLimits(s, a);
}

}  // namespace sporavel
