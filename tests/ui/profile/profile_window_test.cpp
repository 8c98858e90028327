// The susceptibility profile window: markers and the profile line where the
// chart units put them, points added, moved and deleted with the mouse, the
// drag limits and readout, scrolling while a point is dragged beyond an edge,
// the main window's keys, and a season that follows the edited profile.
#include <gtest/gtest.h>

#include <QDialog>
#include <QMenu>
#include <QScrollBar>

#include <functional>

#include <cmath>
#include <utility>
#include <vector>

#include "model/dates.h"
#include "model/lists.h"
#include "model/profile_edit.h"
#include "ui/app/help_window.h"
#include "ui/profile/profile_window.h"
#include "ui_fixture.h"

using namespace sporavel;
using namespace sporavel::desktop;
using sporavel::testing::MainWindowTest;

namespace {

using Points = std::vector<std::pair<int, double>>;  // (day, susceptibility)

int X(int day) { return 200 + 20 * day; }
int Y(int level) { return 1100 - 10 * level; }

Points profileOf(const Scenario& s) {
    Points out;
    for (const auto& a : s.anchors) out.emplace_back(a.day, a.susceptibility);
    return out;
}

class Profile : public MainWindowTest {
protected:
    // Opens the window on a profile of the given points (all at 50 % when no
    // levels are wanted).
    ProfileWindow& open(const Points& points = {}) {
        if (!points.empty()) {
            freeProfile(s);
            for (const auto& [day, level] : points)
                EXPECT_TRUE(createAnchor(s, static_cast<std::int16_t>(day), level, s.anchors.end(), ui(doc)));
        }
        command(cmd::Susceptibility);
        ProfileWindow* w = window->profileWindow();
        EXPECT_TRUE(w);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        QApplication::processEvents();
        return *w;
    }
    static AnchorRecord& anchor(Scenario& s, int index) { return *std::next(s.anchors.begin(), index); }

    // The client area's pixel of a chart point.
    static QPoint at(ProfileWindow& w, int x, int y) { return w.view().pixel(x, y); }

    static void click(ProfileWindow& w, QPoint pixel) {
        QTest::mouseClick(w.client(), Qt::LeftButton, Qt::NoModifier, pixel);
        QApplication::processEvents();
    }
    // Presses the marker of `a` in its middle.
    static AnchorMarker* press(ProfileWindow& w, const AnchorRecord& a) {
        AnchorMarker* m = w.markerOf(a);
        EXPECT_TRUE(m);
        if (m) QTest::mousePress(m, Qt::LeftButton, Qt::NoModifier, middle(m));
        return m;
    }
    // Moves the pressed marker's pointer to a pixel of the client area.
    static void moveTo(ProfileWindow& w, AnchorMarker* m, QPoint pixel) {
        QTest::mouseMove(m, m->mapFrom(w.client(), pixel));
        QApplication::processEvents();
    }
    static void releaseAt(ProfileWindow& w, AnchorMarker* m, QPoint pixel) {
        QTest::mouseRelease(m, Qt::LeftButton, Qt::NoModifier, m->mapFrom(w.client(), pixel));
        QApplication::processEvents();
    }
    static void drag(ProfileWindow& w, const AnchorRecord& a, QPoint pixel) {
        AnchorMarker* m = press(w, a);
        if (!m) return;
        moveTo(w, m, pixel);
        releaseAt(w, m, pixel);
    }
    static void doubleClick(ProfileWindow& w, const AnchorRecord& a) {
        AnchorMarker* m = w.markerOf(a);
        ASSERT_TRUE(m);
        // As the system delivers it: a click, then the double-click and its release.
        const QPoint centre = middle(m);
        QTest::mouseClick(m, Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseDClick(m, Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseRelease(m, Qt::LeftButton, Qt::NoModifier, centre);
        QApplication::processEvents();
    }
    // The marker's middle: the anchor's point.
    static QPoint middle(const QWidget* m) { return QPoint(m->width() / 2, m->height() / 2); }
    static QPoint markerCentre(ProfileWindow& w, const AnchorRecord& a) {
        AnchorMarker* m = w.markerOf(a);
        return m ? m->pos() + middle(m) : QPoint(-1, -1);
    }
    static QImage clientImage(ProfileWindow& w) {
        return w.client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Whether a pixel within one pixel of `p` has `colour`.
    static bool near(const QImage& image, QPoint p, QColor colour) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (image.rect().contains(p + QPoint(dx, dy)) && image.pixelColor(p + QPoint(dx, dy)) == colour)
                    return true;
        return false;
    }
};

const QColor kBlue(0, 0, 255);

}  // namespace

TEST_F(Profile, OpensWithTheProfileLineAndAMarkerOnEachPoint) {
    ProfileWindow& w = open({{0, 100}, {70, 40}, {140, 100}});
    EXPECT_EQ(w.windowTitle(), "Susceptibility Profile");
    EXPECT_EQ(w.objectName(), "SusceptWClass");
    EXPECT_EQ(w.geometry().size(), QSize(1600, 750));
    EXPECT_EQ(w.ruler()->geometry(), QRect(0, 1, 100, 650));
    EXPECT_FALSE(enabled(cmd::Susceptibility));
    EXPECT_FALSE(enabled(cmd::SeasonLength));
    ASSERT_EQ(w.markers().size(), 3u);
    for (const AnchorRecord& a : s.anchors) {
        AnchorMarker* m = w.markerOf(a);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->objectName(), "AnchorWClass");
        EXPECT_EQ(m->geometry(), QRect(at(w, a.x - 20, a.y - 20), QSize(20, 20)));
    }
    // The line runs through the points; the axis is black with its ticks.
    const QImage image = clientImage(w);
    EXPECT_TRUE(near(image, at(w, X(35), Y(70)), kBlue));   // halfway down to day 70
    EXPECT_TRUE(near(image, at(w, X(105), Y(70)), kBlue));  // halfway up again
    EXPECT_FALSE(near(image, at(w, X(35), Y(50)), kBlue));
    EXPECT_EQ(image.pixelColor(at(w, X(100), 1100)), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(at(w, X(7), 1120)), QColor(Qt::black));  // the first week tick
    EXPECT_EQ(image.pixelColor(at(w, X(10), 1120)), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(at(w, X(70), Y(40))), kBlue);  // the middle marker

    w.close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_FALSE(window->profileWindow());
    EXPECT_TRUE(enabled(cmd::Susceptibility));
    EXPECT_TRUE(enabled(cmd::SeasonLength));
    EXPECT_EQ(s.anchors.size(), 3u);  // the points stay
}

TEST_F(Profile, TheMouseEditsTheProfileAndTheSeasonFollowsIt) {
    ProfileWindow& w = open();
    ASSERT_EQ(profileOf(s), (Points{{0, 100}, {140, 100}}));

    // A click adds a point, a second click on its day sets its level.
    click(w, at(w, X(30), Y(50)));
    EXPECT_EQ(profileOf(s), (Points{{0, 100}, {30, 50}, {140, 100}}));
    ASSERT_EQ(w.markers().size(), 3u);
    EXPECT_EQ(markerCentre(w, anchor(s, 1)), at(w, X(30), Y(50)));
    click(w, at(w, X(30), Y(70)));
    EXPECT_EQ(profileOf(s), (Points{{0, 100}, {30, 70}, {140, 100}}));
    EXPECT_EQ(markerCentre(w, anchor(s, 1)), at(w, X(30), Y(70)));
    // Outside the editable area (below 0 %, or after the season) nothing happens.
    click(w, at(w, X(60), Y(-5)));
    click(w, at(w, X(145), Y(50)));
    EXPECT_EQ(s.anchors.size(), 3u);

    // Its marker dragged to day 50 at 20 %: the readout follows, the point moves on release.
    AnchorMarker* m = press(w, anchor(s, 1));
    ASSERT_TRUE(w.readout());
    EXPECT_EQ(w.readout()->level, " 70 %");
    moveTo(w, m, at(w, X(50), Y(20)));
    ASSERT_TRUE(w.readout());
    EXPECT_EQ(w.readout()->date.toStdString(), seasonDate(s, 50, DateMonthDay));
    EXPECT_EQ(w.readout()->level, " 20 %");
    EXPECT_EQ(w.readout()->square, (ProfilePoint{X(50), Y(20)}));
    EXPECT_EQ(anchor(s, 1).day, 30);  // not yet
    EXPECT_TRUE(near(clientImage(w), at(w, X(50), Y(20)), QColor(128, 128, 128)));
    releaseAt(w, m, at(w, X(50), Y(20)));
    EXPECT_FALSE(w.dragging());
    EXPECT_FALSE(w.readout());
    EXPECT_EQ(profileOf(s), (Points{{0, 100}, {50, 20}, {140, 100}}));
    EXPECT_EQ(markerCentre(w, anchor(s, 1)), at(w, X(50), Y(20)));

    // A press and release without a move changes nothing, even off the middle.
    m = press(w, anchor(s, 1));
    releaseAt(w, m, markerCentre(w, anchor(s, 1)) + QPoint(6, 6));
    EXPECT_EQ(profileOf(s), (Points{{0, 100}, {50, 20}, {140, 100}}));

    // A double-click deletes an interior point, never the first or the last.
    click(w, at(w, X(100), Y(40)));
    ASSERT_EQ(s.anchors.size(), 4u);
    doubleClick(w, anchor(s, 0));
    doubleClick(w, anchor(s, 3));
    EXPECT_EQ(s.anchors.size(), 4u);
    doubleClick(w, anchor(s, 2));
    EXPECT_EQ(profileOf(s), (Points{{0, 100}, {50, 20}, {140, 100}}));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.markers().size(), 3u);

    // Run closes the window; the season's susceptibility follows the edited line.
    command(cmd::Run);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window->profileWindow());
    ASSERT_TRUE(s.seasonInProgress);
    s.targetDay = static_cast<std::int16_t>(s.seasonLength + 1);
    command(cmd::Advance);
    ASSERT_EQ(s.currentDay, 140);
    auto expected = [](int d) { return d <= 50 ? 1.0 + (0.2 - 1.0) * d / 50.0 : 0.2 + (1.0 - 0.2) * (d - 50) / 90.0; };
    for (int d : {0, 25, 49, 50, 51, 95, 139}) EXPECT_NEAR(s.dayRecords[d + 1].susceptibility, expected(d), 1e-9) << d;
}

struct LimitCase {
    const char* what;
    std::vector<int> days;
    int seasonLength;
    int index;                // the dragged point
    int leftmost, rightmost;  // the days it reaches dragged far left and far right
};

class ProfileLimits : public Profile, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ProfileLimits, AMarkerStopsAtItsDragLimits) {
    const LimitCase& c = GetParam();
    s.seasonLength = static_cast<std::int16_t>(c.seasonLength);
    Points points;
    for (int day : c.days) points.emplace_back(day, 50.0);
    ProfileWindow& w = open(points);
    AnchorRecord& a = anchor(s, c.index);
    // Far left (over the ruler) and high above the plot; far right (beyond
    // the window) and low below the axis.
    drag(w, a, QPoint(30, -40));
    EXPECT_EQ(a.day, c.leftmost) << c.what;
    EXPECT_EQ(a.susceptibility, 100) << c.what;
    drag(w, a, QPoint(w.client()->width() + 60, at(w, 0, 1300).y()));
    EXPECT_EQ(a.day, c.rightmost) << c.what;
    EXPECT_EQ(a.susceptibility, 0) << c.what;
    EXPECT_EQ(markerCentre(w, a), at(w, X(c.rightmost), Y(0))) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Points, ProfileLimits,
    ::testing::Values(LimitCase{"the first point moves only up and down", {0, 140}, 140, 0, 0, 0},
                      LimitCase{"so does the last point of the season", {0, 140}, 140, 1, 140, 140},
                      LimitCase{"in a 150-day season it reaches day 150", {0, 140}, 150, 1, 140, 150},
                      LimitCase{"an interior point keeps a day from its neighbours", {0, 30, 140}, 140, 1, 1, 139}));

TEST_F(Profile, APointDroppedBetweenTwoDaysKeepsItsPlace) {
    ProfileWindow& w = open({{0, 100}, {30, 60}, {140, 100}});
    drag(w, anchor(s, 1), at(w, X(40) + 10, Y(60)));  // five pixels past day 40
    EXPECT_EQ(anchor(s, 1).x, X(40) + 10);
    EXPECT_EQ(anchor(s, 1).day, 40);
    EXPECT_EQ(markerCentre(w, anchor(s, 1)), at(w, X(40) + 10, Y(60)));
}

TEST_F(Profile, TheReadoutStaysInsideThePlot) {
    ProfileWindow& w = open({{0, 100}, {30, 60}, {140, 100}});
    // A click on the point's day moves it; pressing its marker shows the new level.
    click(w, at(w, X(30), Y(45)));
    AnchorMarker* m = press(w, anchor(s, 1));
    ASSERT_TRUE(w.readout());
    EXPECT_EQ(w.readout()->level, " 45 %");
    EXPECT_EQ(w.readout()->date.toStdString(), seasonDate(s, 30, DateMonthDay));
    EXPECT_FALSE(w.readout()->square);

    const int cw = 7, ch = 16;
    const int right = w.client()->width();
    struct Case {
        QPoint pointer;
        bool leftOfPointer, above;
    };
    for (const Case& c :
         {Case{QPoint(800, 200), false, false}, Case{QPoint(right - 20, 200), true, false},  // near the right edge
          Case{QPoint(800, at(w, 0, 1100).y() - 20), false, true}}) {                        // near the 0 % line
        moveTo(w, m, c.pointer);
        ASSERT_TRUE(w.readout());
        const auto& r = *w.readout();
        const int x = c.pointer.x(), y = c.pointer.y();
        EXPECT_EQ(r.area.left(), c.leftOfPointer ? x - 9 * cw : x - cw) << x << "," << y;
        EXPECT_EQ(r.area.right(), c.leftOfPointer ? x + cw : x + 9 * cw) << x << "," << y;
        EXPECT_EQ(r.area.top(), c.above ? y - 4 * ch : y - ch) << x << "," << y;
        EXPECT_EQ(r.area.bottom(), c.above ? y + ch : y + 4 * ch) << x << "," << y;
        EXPECT_EQ(r.levelAt.y() - (c.above ? y - 3 * ch : y + ch), ch);
        EXPECT_TRUE(r.area.contains(r.dateAt));
        EXPECT_TRUE(r.area.contains(r.levelAt));
    }
    releaseAt(w, m, QPoint(800, 200));
}

TEST_F(Profile, DraggingBeyondAnEdgeScrollsEvery200Milliseconds) {
    ProfileWindow& w = open({{0, 100}, {30, 60}, {140, 100}});
    w.resize(800, 750);
    QApplication::processEvents();
    ASSERT_EQ(w.client()->width(), 800);
    // (800 / 1600 - 0.0625) x 22.86 = 10 weeks show; 20 - 10 + 2 = 12.
    EXPECT_EQ(w.maxScrollPos(), 12);
    EXPECT_EQ(w.scrollBar()->maximum(), 12);

    AnchorMarker* m = press(w, anchor(s, 1));
    moveTo(w, m, QPoint(850, 300));  // beyond the right edge
    EXPECT_EQ(w.scrollPos(), 1);
    EXPECT_FALSE(w.readout());
    QTest::qWait(700);
    const int scrolled = w.scrollPos();
    EXPECT_GE(scrolled, 3);
    EXPECT_LE(scrolled, 5);
    // Back inside, the scrolling stops.
    moveTo(w, m, QPoint(400, 300));
    const int stopped = w.scrollPos();
    QTest::qWait(500);
    EXPECT_EQ(w.scrollPos(), stopped);
    EXPECT_TRUE(w.readout());
    releaseAt(w, m, QPoint(400, 300));
    // The drop counts from the scrolled origin: 400 pixels are 800 units.
    EXPECT_EQ(anchor(s, 1).day, (800 + 140 * stopped - 200) / 20);

    // Over the ruler it scrolls back.
    m = press(w, anchor(s, 1));
    moveTo(w, m, QPoint(50, 300));
    EXPECT_EQ(w.scrollPos(), stopped - 1);
    releaseAt(w, m, QPoint(400, 300));
}

TEST_F(Profile, TheMainWindowsScrollKeysAndHelpKeyActOnIt) {
    ProfileWindow& w = open();
    w.resize(800, 750);
    w.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &w);
    EXPECT_EQ(doc.helpContext, cmd::Susceptibility);
    const int chartWeek = window->chart()->scrollWeek();
    QTest::keyClick(&w, Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_EQ(w.scrollPos(), 1);
    QTest::keyClick(&w, Qt::Key_PageDown, Qt::ControlModifier);  // a page: 800 / 28 - 1 weeks, clamped
    QApplication::processEvents();
    EXPECT_EQ(w.scrollPos(), w.maxScrollPos());
    QTest::keyClick(&w, Qt::Key_Left);
    QApplication::processEvents();
    EXPECT_EQ(w.scrollPos(), w.maxScrollPos() - 1);
    EXPECT_EQ(window->chart()->scrollWeek(), chartWeek);

    QTest::keyClick(&w, Qt::Key_F1);
    QApplication::processEvents();
    ASSERT_TRUE(window->helpWindow());
    EXPECT_EQ(window->helpWindow()->topic(), cmd::Susceptibility);

    window->activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(doc.helpContext, doc.baseHelpContext);
}

TEST_F(Profile, AProfileTooShortForTheSeasonIsMendedInTheWindowBeforeTheSeasonRuns) {
    s.anchors.back().day = 100;
    command(cmd::Run);  // the message, then the window opens
    QApplication::processEvents();
    ASSERT_FALSE(prompts.messages.empty());
    EXPECT_EQ(prompts.messages.back().text, "Susceptibility Profile is too short for season.");
    EXPECT_EQ(s.year, 0);
    EXPECT_EQ(itemText(cmd::Run), "&Run");
    ProfileWindow* w = window->profileWindow();
    ASSERT_TRUE(w);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->lastShownDay(), 140);
    drag(*w, s.anchors.back(), at(*w, X(140), Y(100)));
    EXPECT_EQ(s.anchors.back().day, 140);
    command(cmd::Run);
    EXPECT_TRUE(s.seasonInProgress);
    EXPECT_EQ(s.year, 1);
}

// --- Points under the ruler, the last day at the edge, drags that lose the mouse ----

TEST_F(Profile, PointsScrolledUnderTheRulerAreHiddenByIt) {
    ProfileWindow& w = open({{0, 100}, {30, 60}, {140, 100}});
    w.resize(800, 750);  // narrower than the season: it scrolls
    QApplication::processEvents();
    EXPECT_EQ(clientImage(w).pixelColor(at(w, X(0), Y(100))), kBlue);
    w.scrollWeeks(QAbstractSlider::SliderSingleStepAdd);
    QApplication::processEvents();
    ASSERT_EQ(w.scrollPos(), 1);
    const QPoint under = at(w, X(0), Y(100));
    ASSERT_TRUE(w.ruler()->geometry().contains(under));
    EXPECT_NE(clientImage(w).pixelColor(under), kBlue);
    EXPECT_EQ(clientImage(w).pixelColor(at(w, X(30), Y(60))), kBlue);  // beside the ruler it shows
}

TEST_F(Profile, TheLastPointReachesTheSeasonsLastDayWhileThePointerHoldsAtTheEdge) {
    s.seasonLength = 150;
    ProfileWindow& w = open({{0, 100}, {140, 100}});
    ASSERT_EQ(w.scrollPos(), 0);
    // The pointer can go no further than the last column: the season's last
    // day lies just beyond it until the window scrolls.
    const QPoint edge(w.client()->width() - 1, at(w, 0, Y(50)).y());
    AnchorMarker* m = press(w, s.anchors.back());
    moveTo(w, m, edge);
    QTest::qWait(450);
    EXPECT_EQ(w.scrollPos(), w.maxScrollPos());
    ASSERT_TRUE(w.readout());
    ASSERT_TRUE(w.readout()->square);
    EXPECT_EQ(profileDay(w.readout()->square->x), 150);
    releaseAt(w, m, edge);
    EXPECT_EQ(s.anchors.back().day, 150);
    EXPECT_EQ(s.anchors.back().susceptibility, 50);
}

struct ProfileInterruption {
    const char* what;
    std::function<void(ProfileWindow& w, AnchorMarker* m)> happen;
};
void PrintTo(const ProfileInterruption& c, std::ostream* os) { *os << c.what; }

class ProfileDragInterrupted : public Profile, public ::testing::WithParamInterface<ProfileInterruption> {};

TEST_P(ProfileDragInterrupted, NothingMovesAndTheNextClickWorks) {
    ProfileWindow& w = open({{0, 100}, {30, 60}, {140, 100}});
    AnchorMarker* m = press(w, anchor(s, 1));
    moveTo(w, m, at(w, X(50), Y(20)));
    ASSERT_TRUE(w.dragging());
    ASSERT_TRUE(w.readout() && w.readout()->square);

    GetParam().happen(w, m);
    QApplication::processEvents();
    EXPECT_FALSE(w.dragging());
    EXPECT_FALSE(w.readout()) << "the readout stays";
    // The button goes up at last, then another point is pressed and released.
    if (AnchorMarker* still = w.markerOf(anchor(s, 1))) releaseAt(w, still, at(w, X(50), Y(20)));
    AnchorMarker* last = press(w, anchor(s, 2));
    releaseAt(w, last, at(w, X(50), Y(20)));
    EXPECT_EQ(profileOf(s), (Points{{0, 100}, {30, 60}, {140, 100}}));
    EXPECT_EQ(markerCentre(w, anchor(s, 1)), at(w, X(30), Y(60)));

    // A click adds a point again.
    click(w, at(w, X(80), Y(30)));
    EXPECT_EQ(profileOf(s), (Points{{0, 100}, {30, 60}, {80, 30}, {140, 100}}));
}

INSTANTIATE_TEST_SUITE_P(
    Drag, ProfileDragInterrupted,
    ::testing::Values(
        ProfileInterruption{"the right button goes down",
                            [](ProfileWindow&, AnchorMarker* m) {
                                QTest::mousePress(m, Qt::RightButton, {}, m->rect().center());
                                QTest::mouseRelease(m, Qt::RightButton, {}, m->rect().center());
                            }},
        ProfileInterruption{"a popup menu takes the mouse",
                            [](ProfileWindow& w, AnchorMarker*) {
                                QMenu menu(&w);
                                menu.addAction("Item");
                                menu.popup(w.mapToGlobal(QPoint(100, 100)));
                                QApplication::processEvents();
                                menu.close();
                            }},
        ProfileInterruption{"mouse input reaches another widget (the grab is lost)",
                            [](ProfileWindow& w, AnchorMarker*) { QTest::mouseMove(w.scrollBar(), QPoint(20, 5)); }},
        ProfileInterruption{"a dialog opens",
                            [](ProfileWindow& w, AnchorMarker*) {
                                QDialog dialog(&w);
                                dialog.show();
                                QApplication::processEvents();
                                dialog.close();
                            }},
        ProfileInterruption{"the window loses the focus",
                            [](ProfileWindow& w, AnchorMarker*) {
                                QEvent deactivate(QEvent::WindowDeactivate);
                                QApplication::sendEvent(&w, &deactivate);
                            }},
        ProfileInterruption{"Escape is pressed",
                            [](ProfileWindow& w, AnchorMarker*) { QTest::keyClick(&w, Qt::Key_Escape); }}),
    [](const auto& info) { return std::to_string(info.index); });
