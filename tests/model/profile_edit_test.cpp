// Editing the susceptibility profile: clicks, drops and deletions of anchor
// points, and where a dragged point may go.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "model/lists.h"
#include "model/profile_edit.h"
#include "support/allocator.h"
#include "support/test_support.h"

using namespace sporavel;
using sporavel::testing::FailAllocations;

namespace {

using Points = std::vector<std::pair<int, double>>;  // (day, susceptibility)

// Builds the profile point by point, each appended at the end, and sets the drag limits only once
// all points exist, because each point's limits depend on both of its neighbours. The ASSERT_TRUE
// leaves this helper early if a point cannot be created.
void setProfile(Scenario& s, const Points& points) {
    freeProfile(s);
    for (const auto& [day, level] : points)
        ASSERT_TRUE(
            createAnchor(s, static_cast<std::int16_t>(day), level, s.anchors.end(), sporavel::testing::quietUi()));
    setAllDragLimits(s);
}

// Gives the profile as (day, susceptibility) pairs in list order, so a whole profile can be
// compared in one expectation.
Points profileOf(const Scenario& s) {
    Points out;
    for (const auto& a : s.anchors) out.emplace_back(a.day, a.susceptibility);
    return out;
}

// Steps along the list from its start; the index must be less than the number of points.
AnchorIt anchorAt(Scenario& s, int index) { return std::next(s.anchors.begin(), index); }

// Gives the expected screen x of a day: day 0 at 200 and 20 pixels a day, so x(30) is 800 and
// x(140) is 3000.
int x(int day) { return 200 + 20 * day; }
// Gives the expected screen y of a level: level 0 at 1100 and 10 pixels a unit, so higher levels
// lie higher up; y(100) is 100 and y(45) is 650.
int y(int level) { return 1100 - 10 * level; }

using ProfileEdit = sporavel::testing::DefaultScenarioTest;

struct LimitCase {
    const char* what;
    std::vector<int> days;
    int seasonLength;
    int index;                // the dragged point
    int leftmost, rightmost;  // the days it reaches dropped far left, then far right
};

class DragLimits : public ::testing::TestWithParam<LimitCase> {};

}  // namespace

// Each case drops one point twice, far outside the plot, and checks that its day, its level and
// its drawn position are clamped to the case's limits.
TEST_P(DragLimits, ADroppedPointStaysWithinItsLimits) {
    const LimitCase& c = GetParam();
    Scenario s = builtInScenario();
    s.seasonLength = static_cast<std::int16_t>(c.seasonLength);
    Points points;
    for (int day : c.days) points.emplace_back(day, 50.0);
    setProfile(s, points);

    // The drop at the top left must clamp to level 100 and the leftmost day; the drop at the
    // bottom right must clamp to level 0 and the rightmost day.
    for (const auto& [dropX, dropY, day, level] :
         {std::tuple{-5000, -5000, c.leftmost, 100}, std::tuple{9000, 9000, c.rightmost, 0}}) {
        dropAnchor(s, anchorAt(s, c.index), {dropX, dropY});
        const AnchorRecord& a = *anchorAt(s, c.index);
        EXPECT_EQ(a.day, day) << c.what;
        EXPECT_EQ(a.x, x(day)) << c.what;
        EXPECT_EQ(a.susceptibility, level) << c.what;
        EXPECT_EQ(a.y, y(level)) << c.what;
        // The days stay strictly increasing.
        for (auto it = std::next(s.anchors.begin()); it != s.anchors.end(); ++it)
            EXPECT_LT(std::prev(it)->day, it->day) << c.what;
    }
}

// In the interior case the point lies between days 0 and 140, so it can reach only days 1 to 139.
// In the last case the season of 50 days ends before the neighbour at day 100, so the point can go
// no lower than day 101.
INSTANTIATE_TEST_SUITE_P(
    Points, DragLimits,
    ::testing::Values(
        LimitCase{"the first point moves only up and down", {0, 140}, 140, 0, 0, 0},
        LimitCase{"the last point of a 140-day season stays on day 140", {0, 140}, 140, 1, 140, 140},
        LimitCase{"a longer season lets the last point reach its end", {0, 140}, 150, 1, 140, 150},
        LimitCase{"an interior point keeps a day from its neighbours", {0, 30, 140}, 140, 1, 1, 139},
        LimitCase{"a profile too short for the season is stretched to its end", {0, 100}, 140, 1, 100, 140},
        // Dropped on day 101 it may then move between the season's end and day 101.
        LimitCase{"after a shorter season the last point stays after its neighbour", {0, 100, 140}, 50, 2, 101, 101}));

struct ClickCase {
    const char* what;
    ProfilePoint at;
    ProfileClick result;
    Points after;
    int clickedIndex;  // the point that took the click
    ProfilePoint drawnAt;
};

class Clicks : public ::testing::TestWithParam<ClickCase> {};

// Each case starts from three points whose last day is 100, short of the 140-day season, and
// checks the result, the profile, where the clicked point is drawn and the drag limits afterwards.
TEST_P(Clicks, AClickSetsALevelOrAddsAPoint) {
    const ClickCase& c = GetParam();
    Document doc(builtInScenario());
    Scenario& s = doc.scenario;
    setProfile(s, {{0, 100}, {30, 60}, {100, 80}});  // too short for the 140-day season
    ASSERT_TRUE(inEditableArea(s, c.at)) << c.what;
    EXPECT_EQ(clickProfile(s, c.at, ui(doc)), c.result) << c.what;
    EXPECT_EQ(profileOf(s), c.after) << c.what;
    const AnchorRecord& a = *anchorAt(s, c.clickedIndex);
    EXPECT_EQ((ProfilePoint{a.x, a.y}), c.drawnAt) << c.what;
    // Every point can be dragged between its neighbours at once.
    for (auto it = std::next(s.anchors.begin()); std::next(it) != s.anchors.end(); ++it) {
        // Slot 0 holds the left limit and slot 2 the right limit, both in screen x. An interior
        // point may move from the day after its left neighbour to the day before its right one.
        EXPECT_EQ(it->dragLimits[0], x(std::prev(it)->day + 1)) << c.what;
        EXPECT_EQ(it->dragLimits[2], x(std::next(it)->day - 1)) << c.what;
    }
    // The last point cannot move left of its own day, but it can move right as far as the season's
    // end.
    EXPECT_EQ(s.anchors.back().dragLimits[0], x(s.anchors.back().day)) << c.what;
    EXPECT_EQ(s.anchors.back().dragLimits[2], x(140)) << c.what;
}

// In the second case x(30)+15, which is 815, still falls on day 30, and y 555 gives level
// (1100-555)/10 = 54.5, stored as 54. The point keeps y 555 but snaps to x(30). In the fourth case
// x(10)+7 falls on day 10, and y(25)-3 gives a level of 25.3, stored as 25.
INSTANTIATE_TEST_SUITE_P(Profile, Clicks,
                         ::testing::Values(ClickCase{"on a point's day",
                                                     {x(30), y(45)},
                                                     ProfileClick::LevelSet,
                                                     {{0, 100}, {30, 45}, {100, 80}},
                                                     1,
                                                     {x(30), y(45)}},
                                           ClickCase{"late in a point's day, between two levels",
                                                     {x(30) + 15, 555},
                                                     ProfileClick::LevelSet,
                                                     {{0, 100}, {30, 54}, {100, 80}},
                                                     1,
                                                     {x(30), 555}},
                                           ClickCase{"on the first day",
                                                     {x(0), y(20)},
                                                     ProfileClick::LevelSet,
                                                     {{0, 20}, {30, 60}, {100, 80}},
                                                     0,
                                                     {x(0), y(20)}},
                                           ClickCase{"between two points",
                                                     {x(10) + 7, y(25) - 3},
                                                     ProfileClick::PointAdded,
                                                     {{0, 100}, {10, 25}, {30, 60}, {100, 80}},
                                                     1,
                                                     {x(10), y(25)}},
                                           ClickCase{"after the last point",
                                                     {x(140), y(100)},
                                                     ProfileClick::PointAdded,
                                                     {{0, 100}, {30, 60}, {100, 80}, {140, 100}},
                                                     3,
                                                     {x(140), y(100)}}));

// The editable area spans x(0) to x(140) and y(100) to y(0). Points two pixels outside any edge
// fall outside it.
TEST_F(ProfileEdit, EditableAreaRunsFromDayZeroToTheSeasonsEnd) {
    EXPECT_TRUE(inEditableArea(s, {200, 100}));
    EXPECT_TRUE(inEditableArea(s, {3000, 1100}));
    EXPECT_FALSE(inEditableArea(s, {198, 500}));
    EXPECT_FALSE(inEditableArea(s, {3002, 500}));
    EXPECT_FALSE(inEditableArea(s, {500, 98}));
    EXPECT_FALSE(inEditableArea(s, {500, 1102}));
    // A profile that reaches past the season shows its last point's day.
    EXPECT_EQ(profileLastShownDay(s), 140);
    // The day is changed directly, without any call that updates the drag limits.
    s.anchors.back().day = 160;
    EXPECT_EQ(profileLastShownDay(s), 160);
}

TEST_F(ProfileEdit, AClickBeforeTheFirstPointAddsNothing) {
    setProfile(s, {{5, 100}, {140, 100}});  // only a saved file can start later than day 0
    EXPECT_EQ(clickProfile(s, {x(2), y(50)}, ui(doc)), ProfileClick::Ignored);
    EXPECT_EQ(profileOf(s), (Points{{5, 100}, {140, 100}}));
}

TEST_F(ProfileEdit, APointDroppedBetweenTwoDaysKeepsItsPlaceAndTakesTheEarlierDay) {
    setProfile(s, {{0, 100}, {30, 60}, {60, 40}, {140, 100}});
    // Here x(50)+10 lies in the middle of day 50, and y 605 gives a level of (1100-605)/10 = 49.5,
    // which is stored as 49.
    dropAnchor(s, anchorAt(s, 1), {x(50) + 10, 605});
    const AnchorRecord& a = *anchorAt(s, 1);
    EXPECT_EQ(a.x, x(50) + 10);
    EXPECT_EQ(a.y, 605);
    EXPECT_EQ(a.day, 50);
    EXPECT_EQ(a.susceptibility, 49);
    EXPECT_EQ(anchorAt(s, 2)->dragLimits[0], x(51));  // the neighbour's limit follows
    // Dropped beyond its neighbour it stops a day before it.
    dropAnchor(s, anchorAt(s, 1), {x(75), 605});
    EXPECT_EQ(anchorAt(s, 1)->day, 59);
}

// Endpoints are refused and the list keeps its size. Deleting a point widens its former
// neighbour's limit to the day after the point before it.
TEST_F(ProfileEdit, OnlyInteriorPointsCanBeDeleted) {
    setProfile(s, {{0, 100}, {30, 60}, {60, 40}, {140, 100}});
    EXPECT_FALSE(deleteAnchor(s, anchorAt(s, 0)));
    EXPECT_FALSE(deleteAnchor(s, anchorAt(s, 3)));
    EXPECT_EQ(s.anchors.size(), 4u);
    EXPECT_TRUE(deleteAnchor(s, anchorAt(s, 1)));
    EXPECT_EQ(profileOf(s), (Points{{0, 100}, {60, 40}, {140, 100}}));
    // The former neighbour may now move back to day 1.
    EXPECT_EQ(anchorAt(s, 1)->dragLimits[0], x(1));
    EXPECT_TRUE(deleteAnchor(s, anchorAt(s, 1)));
    // After the second deletion, index 1 is the last point, so this deletion is refused.
    EXPECT_FALSE(deleteAnchor(s, anchorAt(s, 1)));
    EXPECT_EQ(profileOf(s), (Points{{0, 100}, {140, 100}}));
}

TEST_F(ProfileEdit, APointThatCannotBeCreatedLeavesTheProfileAsItWas) {
    setProfile(s, {{0, 100}, {140, 100}});
    {
        // While this scope lasts, allocations of a list node's size fail: the record plus two
        // links. Only creating a new point should hit that failure.
        FailAllocations fail(sizeof(AnchorRecord) + 2 * sizeof(void*));  // a list node
        EXPECT_EQ(clickProfile(s, {x(20), y(50)}, ui(doc)), ProfileClick::NoMemory);
    }
    EXPECT_EQ(profileOf(s), (Points{{0, 100}, {140, 100}}));
    // The failure must be reported exactly once, with this text.
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text, "Insufficient memory; can't create anchor point.");
}
