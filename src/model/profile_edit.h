// Editing the susceptibility profile with the mouse: what a click, the drop
// of a dragged anchor point and the deletion of one do to the anchor list.
// Positions are chart units: day d at x = 200 + 20 d, a susceptibility of
// v % at y = 1100 - 10 v. The profile window only turns pixels into these
// units and calls the operations below.
#pragma once

#include "model/scenario.h"

namespace sporavel {

class UserInterface;

struct ProfilePoint {
    int x = 0;
    int y = 0;
    bool operator==(const ProfilePoint&) const = default;
};

// The day and the level (in %) of a position: integer divisions, as stored.
int profileDay(int x);
int profileLevel(int y);

// The last day of the profile's time axis: the later of the last anchor's day
// and the season's last day.
int profileLastShownDay(const Scenario& s);

// Whether a position lies where a click edits the profile: days 0 to
// seasonLength, levels 0 to 100 %. (The window adds its own edges.)
bool inEditableArea(const Scenario& s, ProfilePoint p);

enum class ProfileClick {
    Ignored,     // before the first anchor point
    LevelSet,    // the anchor of that day took the clicked level
    PointAdded,  // a new anchor point on that day
    NoMemory,    // the point could not be created (reported); nothing changed
};
// A click at `p` (in the editable area): the anchor of the clicked day takes
// the clicked level, otherwise a point is added there, between its
// neighbours or after the last point.
ProfileClick clickProfile(Scenario& s, ProfilePoint p, UserInterface& tell);

// The rectangle a dragged anchor point may be dropped in: across, its drag
// limits, and never on or beyond the day of a neighbour (so that the days
// stay strictly increasing even after the season was shortened); down, the
// levels 100 % (y 100) to 0 % (y 1100).
struct DragRange {
    int left = 0, top = 0, right = 0, bottom = 0;
};
DragRange dragRange(const Scenario& s, AnchorIt a);
ProfilePoint clampToDragRange(const Scenario& s, AnchorIt a, ProfilePoint p);

// Drops a dragged point at `p` (clamped): it keeps the drawn position and
// stores the day and level of it; its own and its neighbours' drag limits
// follow.
void dropAnchor(Scenario& s, AnchorIt a, ProfilePoint p);

// Deletes a point that has neighbours on both sides; the first and the last
// point stay (false, nothing changes).
bool deleteAnchor(Scenario& s, AnchorIt a);

// The drag limits of every point (the profile window sets them on opening).
void setAllDragLimits(Scenario& s);

}  // namespace sporavel
