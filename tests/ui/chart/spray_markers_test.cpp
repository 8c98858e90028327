// The spray markers of the chart and the fungicide application dialog, driven
// with the mouse as a user would: the markers' places and colours on the
// grabbed chart, dragging (limits, "today", scrolling past an edge), and the
// double-clicks that add and edit sprays.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>

#include <functional>
#include <vector>

#include "model/dates.h"
#include "model/lists.h"
#include "storage/season_file.h"
#include "support/test_support.h"
#include "ui/chart/figure.h"
#include "ui/chart/spray_markers.h"
#include "ui_fixture.h"

using namespace sporavel;
using namespace sporavel::desktop;
using sporavel::testing::setSchedule;

namespace {

using Days = std::vector<std::pair<int, double>>;

Days scheduled(const Scenario& s, int f) {
    Days out;
    for (const auto& e : s.fungicides[f].schedule)
        if (e.day != 0) out.emplace_back(e.day, e.dose);
    return out;
}

bool sorted(const Scenario& s, int f) {
    const auto& sched = s.fungicides[f].schedule;
    for (int i = 0; i + 1 < kScheduleEntries; ++i)
        if (sched[i].day > sched[i + 1].day) return false;
    return true;
}

int x(int day) { return 200 + 20 * day; }

class SprayMarkersTest : public sporavel::testing::MainWindowTest {
protected:
    ChartWidget* chart() { return window->chart(); }
    SprayMarkers& markers() { return chart()->sprayMarkers(); }
    SprayMarker* marker(int day) { return markers().markerOf(day); }
    std::vector<int> markerDays() {
        std::vector<int> days;
        for (const SprayMarker* m : markers().markers()) days.push_back(m->day());
        return days;
    }
    // The chart pixel in the middle of a day, at chart height y.
    QPoint dayPoint(int day, int y = 600) { return chart()->view().pixel(x(day) + 10, y); }

    // Schedules A (fungicide 1) and B (fungicide 2), both selected; a season runs.
    void start(const Days& a, const Days& b) {
        selectFungicides(s, 1, 2);
        setSchedule(s, 1, a);
        setSchedule(s, 2, b);
        command(cmd::Run);
        ASSERT_TRUE(s.seasonInProgress);
    }
    void advanceTo(int day) {
        chart()->dayScroll(ChartWidget::DayRequest::ThumbReleased, day);
        QApplication::processEvents();
        ASSERT_EQ(s.currentDay, day);
    }

    // Mouse input on a marker, at points of the chart.
    void pressOn(SprayMarker* m, QPoint at) { QTest::mousePress(m, Qt::LeftButton, {}, at - m->pos()); }
    void moveTo(SprayMarker* m, QPoint at) { QTest::mouseMove(m, at - m->pos()); }
    void releaseOn(SprayMarker* m, QPoint at) {
        QTest::mouseRelease(m, Qt::LeftButton, {}, at - m->pos());
        QApplication::processEvents();
    }
    void drag(int fromDay, QPoint to) {
        SprayMarker* m = marker(fromDay);
        ASSERT_TRUE(m);
        const QPoint from = m->geometry().center();
        pressOn(m, from);
        moveTo(m, to);
        releaseOn(m, to);
    }

    // Makes `trigger` happen and works on the modal dialog it opens; a dialog
    // still open afterwards is cancelled. False when no dialog opened.
    bool withNextDialog(const std::function<void()>& trigger, const std::function<void(LayoutDialog&)>& act,
                        int waitMs = 3000) {
        bool ran = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<LayoutDialog*>(QApplication::activeModalWidget());
            if (!dialog || ran) return;
            ran = true;
            poll.stop();
            act(*dialog);
            if (dialog->isVisible()) dialog->reject();
        });
        poll.start();
        trigger();
        static_cast<void>(QTest::qWaitFor([&] { return ran; }, waitMs));  // `ran` tells
        QApplication::processEvents();
        return ran;
    }
    static QCheckBox* check(LayoutDialog& d, int id) { return d.findChild<QCheckBox*>(QString("id%1").arg(id)); }
};

}  // namespace

TEST_F(SprayMarkersTest, OneMarkerPerSprayDayInTheResidueColours) {
    start({{10, 1.0}, {20, 2.0}}, {{20, 3.0}, {30, 4.0}});
    ASSERT_EQ(markerDays(), (std::vector<int>{10, 20, 30}));
    const ChartView v = chart()->view();
    const QColor a = curveColour(s, 0), b = curveColour(s, 1), white(Qt::white);
    ASSERT_NE(a, b);
    struct Expected {
        int day;
        QColor left, right;
    };
    const QImage image = chartImage();
    const QImage figure = renderFigure(s, v, chart()->font());
    for (const Expected& e : {Expected{10, a, a}, Expected{20, a, b}, Expected{30, b, b}}) {
        SCOPED_TRACE(e.day);
        const SprayMarker* m = marker(e.day);
        // Centred on (200 + 20 day, 1120): 45 units are 23 pixels here, 22 are 11.
        EXPECT_EQ(m->geometry(), QRect(v.pixel(x(e.day), 1120) - QPoint(11, 11), QSize(24, 24)));
        EXPECT_EQ(m->objectName(), "NozzleWClass");
        EXPECT_TRUE(m->isVisible());
        // The two halves of the triangle; the corners above it show the chart.
        const QPoint origin = m->pos();
        for (const QImage* shown : {&image, &figure}) {
            EXPECT_EQ(shown->pixelColor(origin + QPoint(8, 20)), e.left);
            EXPECT_EQ(shown->pixelColor(origin + QPoint(16, 20)), e.right);
            EXPECT_EQ(shown->pixelColor(origin + QPoint(2, 5)), white);
            EXPECT_EQ(shown->pixelColor(origin + QPoint(20, 5)), white);
            EXPECT_EQ(shown->pixelColor(origin + QPoint(12, 0)), QColor(Qt::black));  // the apex
        }
    }
    // Scrolled a week, the markers move 140 units left with the chart.
    key(Qt::Key_Right);
    EXPECT_EQ(marker(10)->geometry().center(), chart()->view().pixel(x(10), 1120));
    EXPECT_EQ(marker(10)->x(), v.pixelX(x(10)) - 70 - 11);
    // New: no season, no markers.
    command(cmd::New);
    EXPECT_TRUE(markers().markers().empty());
}

TEST_F(SprayMarkersTest, DraggingASprayOfBothFungicidesRewritesBothSchedules) {
    start({{10, 1.0}, {30, 1.5}}, {{20, 3.0}, {30, 3.5}, {40, 4.0}});
    SprayMarker* m = marker(30);
    ASSERT_TRUE(m);
    pressOn(m, m->geometry().center());
    ASSERT_TRUE(markers().dateBox());
    EXPECT_EQ(markers().dateBox()->date.toStdString(), seasonDate(s, 30, DateMonthDay));
    moveTo(m, dayPoint(25));
    ASSERT_TRUE(markers().dateBox());
    EXPECT_EQ(markers().dateBox()->date.toStdString(), seasonDate(s, 25, DateMonthDay));
    EXPECT_EQ(markers().dateBox()->pointerX, x(25) + 10);
    // Nothing moves before the release.
    EXPECT_EQ(scheduled(s, 2), (Days{{20, 3.0}, {30, 3.5}, {40, 4.0}}));
    releaseOn(m, dayPoint(25));
    EXPECT_FALSE(markers().dragging());
    EXPECT_FALSE(markers().dateBox());
    EXPECT_EQ(scheduled(s, 1), (Days{{10, 1.0}, {25, 1.5}}));
    EXPECT_EQ(scheduled(s, 2), (Days{{20, 3.0}, {25, 3.5}, {40, 4.0}}));
    EXPECT_TRUE(sorted(s, 1));
    EXPECT_TRUE(sorted(s, 2));
    EXPECT_EQ(markerDays(), (std::vector<int>{10, 20, 25, 40}));
    EXPECT_EQ(marker(25)->geometry().center(), chart()->view().pixel(x(25), 1120));
    EXPECT_TRUE(prompts.messages.empty());

    // Dragged far left, it stops a day after its neighbour; a press and
    // release without a move changes nothing.
    drag(25, QPoint(150, 600));
    EXPECT_EQ(scheduled(s, 1), (Days{{10, 1.0}, {21, 1.5}}));
    SprayMarker* still = marker(21);
    pressOn(still, still->geometry().center());
    releaseOn(still, still->geometry().center() + QPoint(30, 0));
    EXPECT_EQ(scheduled(s, 1), (Days{{10, 1.0}, {21, 1.5}}));
}

TEST_F(SprayMarkersTest, AnAppliedSprayCannotBeRescheduled) {
    start({{10, 1.0}, {20, 2.0}}, {{20, 3.0}, {30, 4.0}});
    advanceTo(15);
    drag(10, dayPoint(12));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "That spray has\nalready been applied\nand cannot be rescheduled.");
    EXPECT_EQ(prompts.messages[0].caption, "Sporavel");
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Stop);
    EXPECT_EQ(scheduled(s, 1), (Days{{10, 1.0}, {20, 2.0}}));
    EXPECT_EQ(markerDays(), (std::vector<int>{10, 20, 30}));
    // A spray still to come stops at "today".
    drag(20, dayPoint(3));
    EXPECT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(scheduled(s, 1), (Days{{10, 1.0}, {15, 2.0}}));
    EXPECT_EQ(scheduled(s, 2), (Days{{15, 3.0}, {30, 4.0}}));
}

TEST_F(SprayMarkersTest, ADragPastAnEdgeScrollsAWeekPerMoveAndGoesOn) {
    start({{10, 1.0}}, {{138, 2.0}});
    SprayMarker* dragged = marker(10);
    QPointer<SprayMarker> other = marker(138);
    pressOn(dragged, dragged->geometry().center());
    const QPoint outside(chart()->width() + 20, 600);
    for (int week = 1; week <= 3; ++week) {
        moveTo(dragged, outside);
        EXPECT_EQ(chart()->scrollWeek(), week);
    }
    // The chart was repainted: the other markers are new, the dragged one
    // keeps its drag and stands at its spray's place.
    EXPECT_TRUE(other.isNull());
    EXPECT_TRUE(markers().dragging());
    ASSERT_EQ(marker(10), dragged);
    EXPECT_EQ(dragged->geometry().topLeft() + QPoint(11, 11), chart()->view().pixel(x(10), 1120));
    // Under the ruler it scrolls back.
    moveTo(dragged, QPoint(5, 600));
    EXPECT_EQ(chart()->scrollWeek(), 2);
    moveTo(dragged, dayPoint(100));
    ASSERT_TRUE(markers().dateBox());
    EXPECT_EQ(markers().dateBox()->date.toStdString(), seasonDate(s, 100, DateMonthDay));
    releaseOn(dragged, dayPoint(100));
    EXPECT_EQ(scheduled(s, 1), (Days{{100, 1.0}}));
    EXPECT_EQ(markerDays(), (std::vector<int>{100, 138}));
    // Its right limit is the day before the next spray.
    drag(100, outside + QPoint(2000, 0));
    EXPECT_EQ(scheduled(s, 1), (Days{{137, 1.0}}));
}

TEST_F(SprayMarkersTest, TheLastSprayStopsBeforeTheSeasonsEnd) {
    start({{130, 1.0}}, {});
    key(Qt::Key_PageDown, Qt::ControlModifier);  // the season's end in sight
    drag(130, QPoint(chart()->width() - 5, 600));
    EXPECT_EQ(scheduled(s, 1), (Days{{s.seasonLength - 1, 1.0}}));
}

TEST_F(SprayMarkersTest, DoubleClickingAnEmptyDayAddsASprayAndOpensTheDialog) {
    start({{10, 1.0}, {20, 2.0}}, {{20, 3.0}, {30, 4.0}});
    advanceTo(5);
    const FungicideRecord& fa = s.fungicides[1];
    const FungicideRecord& fb = s.fungicides[2];
    const bool opened = withNextDialog([&] { QTest::mouseDClick(chart(), Qt::LeftButton, {}, dayPoint(50)); },
                                       [&](LayoutDialog& d) {
                                           EXPECT_EQ(d.parentWidget(), window.get());
                                           QCheckBox* first = check(d, 148);
                                           QCheckBox* second = check(d, 149);
                                           ASSERT_TRUE(first && second);
                                           EXPECT_EQ(first->text().toStdString(), nameString(fa.name));
                                           EXPECT_EQ(second->text().toStdString(), nameString(fb.name));
                                           EXPECT_TRUE(first->isChecked());
                                           EXPECT_TRUE(second->isChecked());
                                           EXPECT_EQ(d.text(150).trimmed().toDouble(), fa.defaultDose);
                                           EXPECT_EQ(d.text(152), "lbs. a.i. / acre");
                                           EXPECT_EQ(d.text(153), "lbs. a.i. / acre");
                                           // The date of the spray under the title.
                                           bool dated = false;
                                           for (const QLabel* l : d.findChildren<QLabel*>())
                                               dated |= l->text().toStdString() == seasonDate(s, 50, DateMonthDay);
                                           EXPECT_TRUE(dated);
                                           type(d, 150, "2.5");
                                           press(d, 1);
                                       });
    ASSERT_TRUE(opened);
    EXPECT_EQ(scheduled(s, 1), (Days{{10, 1.0}, {20, 2.0}, {50, 2.5}}));
    EXPECT_EQ(scheduled(s, 2), (Days{{20, 3.0}, {30, 4.0}, {50, fb.defaultDose}}));
    EXPECT_EQ(markerDays(), (std::vector<int>{10, 20, 30, 50}));

    // Not on the season's last day and after it, not before today, not on a spray.
    key(Qt::Key_PageDown, Qt::ControlModifier);
    for (int day : {int(s.seasonLength), s.seasonLength + 1}) {
        EXPECT_FALSE(withNextDialog([&] { QTest::mouseDClick(chart(), Qt::LeftButton, {}, dayPoint(day)); },
                                    [](LayoutDialog&) {}, 200))
            << day;
    }
    key(Qt::Key_PageUp, Qt::ControlModifier);
    key(Qt::Key_PageUp, Qt::ControlModifier);
    for (int day : {4, 20}) {
        EXPECT_FALSE(withNextDialog([&] { QTest::mouseDClick(chart(), Qt::LeftButton, {}, dayPoint(day)); },
                                    [](LayoutDialog&) {}, 200))
            << day;
    }
    EXPECT_EQ(markerDays(), (std::vector<int>{10, 20, 30, 50}));
    EXPECT_EQ(scheduled(s, 1).size(), 3u);
}

TEST_F(SprayMarkersTest, UncheckingBothRowsRemovesTheSprayAndItsMarker) {
    start({{10, 1.0}, {20, 2.0}}, {{20, 3.0}, {30, 4.0}});
    const bool opened = withNextDialog([&] { QTest::mouseDClick(marker(20), Qt::LeftButton); },
                                       [&](LayoutDialog& d) {
                                           EXPECT_EQ(d.parentWidget(), window.get());
                                           EXPECT_EQ(d.text(150).trimmed(), "2.000");
                                           EXPECT_EQ(d.text(151).trimmed(), "3.000");
                                           check(d, 148)->setChecked(false);
                                           check(d, 149)->setChecked(false);
                                           press(d, 1);
                                       });
    ASSERT_TRUE(opened);
    EXPECT_EQ(scheduled(s, 1), (Days{{10, 1.0}}));
    EXPECT_EQ(scheduled(s, 2), (Days{{30, 4.0}}));
    EXPECT_EQ(markerDays(), (std::vector<int>{10, 30}));
    EXPECT_EQ(marker(20), nullptr);
    // The neighbours may now come up to each other.
    drag(10, dayPoint(29));
    EXPECT_EQ(scheduled(s, 1), (Days{{29, 1.0}}));
}

TEST_F(SprayMarkersTest, ApplicationDialogWithOneFungicide) {
    selectFungicides(s, 0, 3);
    setSchedule(s, 3, {{20, 1.0}});
    command(cmd::Run);
    ASSERT_EQ(markerDays(), (std::vector<int>{20}));
    const int help = doc.helpContext;
    ASSERT_TRUE(withNextDialog([&] { QTest::mouseDClick(marker(20), Qt::LeftButton); },
                               [&](LayoutDialog& d) {
                                   ASSERT_TRUE(check(d, 148));
                                   EXPECT_EQ(check(d, 148)->text().toStdString(), nameString(s.fungicides[3].name));
                                   EXPECT_FALSE(check(d, 149));
                                   EXPECT_FALSE(d.control(151));
                                   EXPECT_FALSE(d.control(153));
                                   EXPECT_EQ(d.text(150).trimmed(), "1.000");
                                   EXPECT_EQ(d.text(152), "lbs. a.i. / acre");
                                   // The help key does nothing here.
                                   QTest::keyClick(&d, Qt::Key_F1);
                                   QApplication::processEvents();
                                   EXPECT_EQ(window->helpWindow(), nullptr);
                                   type(d, 150, "2.5");
                                   press(d, 1);
                               }));
    EXPECT_EQ(scheduled(s, 3), (Days{{20, 2.5}}));
    EXPECT_EQ(s.sprayList.front().dose[0], 2.5);
    EXPECT_EQ(doc.helpContext, help);

    // Once applied, changes are refused on OK.
    advanceTo(25);
    ASSERT_TRUE(withNextDialog([&] { QTest::mouseDClick(marker(20), Qt::LeftButton); },
                               [&](LayoutDialog& d) {
                                   check(d, 148)->setChecked(false);
                                   press(d, 1);
                               }));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "This spray has\nalready been applied.\nChanges will be ignored.");
    EXPECT_EQ(scheduled(s, 3), (Days{{20, 2.5}}));
    EXPECT_EQ(markerDays(), (std::vector<int>{20}));
    // A dose out of range on an applied spray gets the same answer, not the range.
    ASSERT_TRUE(withNextDialog([&] { QTest::mouseDClick(marker(20), Qt::LeftButton); },
                               [&](LayoutDialog& d) {
                                   type(d, 150, "1e400");
                                   press(d, 1);
                               }));
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[1].text, "This spray has\nalready been applied.\nChanges will be ignored.");
    EXPECT_EQ(scheduled(s, 3), (Days{{20, 2.5}}));
}

// --- A drag that loses the mouse ends without a change ------------------------------

struct Interruption {
    const char* what;
    // Happens while marker `m` is dragged; the window is `w`.
    std::function<void(MainWindow& w, SprayMarker* m)> happen;
};
void PrintTo(const Interruption& c, std::ostream* os) { *os << c.what; }

class SprayDragInterrupted : public SprayMarkersTest, public ::testing::WithParamInterface<Interruption> {};

TEST_P(SprayDragInterrupted, NothingMovesAndTheNextClicksWork) {
    start({{12, 1.0}, {40, 1.0}}, {});
    SprayMarker* m = marker(12);
    ASSERT_TRUE(m);
    pressOn(m, m->geometry().center());
    moveTo(m, dayPoint(21));
    ASSERT_TRUE(markers().dragging());
    ASSERT_TRUE(markers().dateBox());

    GetParam().happen(*window, m);
    QApplication::processEvents();
    EXPECT_FALSE(markers().dragging());
    EXPECT_FALSE(markers().dateBox()) << "the date box stays on the chart";

    // The button finally goes up; then a click on another marker where the
    // first one was being taken: neither drops the first spray anywhere.
    if (marker(12)) releaseOn(marker(12), dayPoint(21));
    SprayMarker* other = marker(40);
    ASSERT_TRUE(other);
    pressOn(other, dayPoint(21));
    releaseOn(other, dayPoint(21));
    EXPECT_EQ(scheduled(s, 1), (Days{{12, 1.0}, {40, 1.0}}));
    EXPECT_EQ(markerDays(), (std::vector<int>{12, 40}));
    EXPECT_TRUE(prompts.messages.empty());

    // A double-click on an empty day adds a spray again.
    EXPECT_TRUE(withNextDialog([&] { QTest::mouseDClick(chart(), Qt::LeftButton, {}, dayPoint(30)); },
                               [&](LayoutDialog& d) { press(d, 1); }));
    EXPECT_EQ(markerDays(), (std::vector<int>{12, 30, 40}));
}

INSTANTIATE_TEST_SUITE_P(
    Drag, SprayDragInterrupted,
    ::testing::Values(Interruption{"a right-click opens the chart's menu",
                                   [](MainWindow&, SprayMarker* m) {
                                       const QPoint at = m->rect().center();
                                       QTest::mousePress(m, Qt::RightButton, {}, at);
                                       // The menu opens from the event loop; it is closed as soon as it shows.
                                       QTimer closer;
                                       QObject::connect(&closer, &QTimer::timeout, [] {
                                           if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
                                       });
                                       closer.start(5);
                                       QContextMenuEvent menu(QContextMenuEvent::Mouse, at, m->mapToGlobal(at));
                                       QApplication::sendEvent(m, &menu);
                                       QTest::qWait(100);
                                       QTest::mouseRelease(m, Qt::RightButton, {}, at);
                                   }},
                      Interruption{"a popup menu takes the mouse",
                                   [](MainWindow& w, SprayMarker*) {
                                       QMenu menu(&w);
                                       menu.addAction("Item");
                                       menu.popup(w.mapToGlobal(QPoint(100, 100)));
                                       QApplication::processEvents();
                                       menu.close();
                                   }},
                      Interruption{"mouse input reaches another widget (the grab is lost)",
                                   [](MainWindow& w, SprayMarker*) { QTest::mouseMove(w.weekBar(), QPoint(20, 5)); }},
                      Interruption{"a dialog opens",
                                   [](MainWindow& w, SprayMarker*) {
                                       QDialog dialog(&w);
                                       dialog.show();
                                       QApplication::processEvents();
                                       dialog.close();
                                   }},
                      Interruption{"the window loses the focus",
                                   [](MainWindow& w, SprayMarker*) {
                                       QEvent deactivate(QEvent::WindowDeactivate);
                                       QApplication::sendEvent(&w, &deactivate);
                                   }},
                      Interruption{"Escape is pressed",
                                   [](MainWindow& w, SprayMarker*) { QTest::keyClick(&w, Qt::Key_Escape); }}),
    [](const auto& info) { return std::to_string(info.index); });

// An older file may hold a day twice in a schedule (the dialog refuses it):
// one marker stands for the day, and moving or editing it leaves no marker
// on a day that no schedule holds.
TEST_F(SprayMarkersTest, AScheduleHoldingADayTwiceFromAFile) {
    selectFungicides(s, 1, 2);
    setSchedule(s, 1, {{12, 1.0}, {12, 2.0}, {40, 1.0}});
    setSchedule(s, 2, {{12, 3.0}, {30, 3.0}});
    command(cmd::Run);
    ASSERT_TRUE(s.seasonInProgress);
    ASSERT_EQ(scheduled(s, 1), (Days{{12, 1.0}, {12, 2.0}, {40, 1.0}}));
    const std::string file = path("twice.ssn");
    ASSERT_TRUE(storage::saveSeason(doc, file));
    command(cmd::New);
    prompts.files.push_back(QString::fromStdString(file));
    command(cmd::Open);
    ASSERT_TRUE(s.seasonInProgress);
    ASSERT_EQ(scheduled(s, 1), (Days{{12, 1.0}, {12, 2.0}, {40, 1.0}}));

    // Shown: one marker for day 12, both fungicides, the first entry's dose.
    EXPECT_EQ(markerDays(), (std::vector<int>{12, 30, 40}));
    ASSERT_EQ(s.sprayList.size(), 3u);
    EXPECT_EQ(s.sprayList.front().fungicide[1], 2);
    EXPECT_EQ(s.sprayList.front().dose[0], 1.0);

    // Moved: every entry of the day moves, and no marker stays on day 12.
    drag(12, dayPoint(21));
    EXPECT_EQ(scheduled(s, 1), (Days{{21, 1.0}, {21, 2.0}, {40, 1.0}}));
    EXPECT_EQ(scheduled(s, 2), (Days{{21, 3.0}, {30, 3.0}}));
    EXPECT_EQ(markerDays(), (std::vector<int>{21, 30, 40}));

    // Edited: the dialog's dose becomes the day's one entry.
    ASSERT_TRUE(withNextDialog([&] { QTest::mouseDClick(marker(21), Qt::LeftButton); },
                               [&](LayoutDialog& d) {
                                   type(d, 150, "2.5");
                                   press(d, 1);
                               }));
    EXPECT_EQ(scheduled(s, 1), (Days{{21, 2.5}, {40, 1.0}}));
    EXPECT_EQ(markerDays(), (std::vector<int>{21, 30, 40}));
    // Removed: unchecking both rows leaves no marker for the day.
    ASSERT_TRUE(withNextDialog([&] { QTest::mouseDClick(marker(21), Qt::LeftButton); },
                               [&](LayoutDialog& d) {
                                   check(d, 148)->setChecked(false);
                                   check(d, 149)->setChecked(false);
                                   press(d, 1);
                               }));
    EXPECT_EQ(scheduled(s, 1), (Days{{40, 1.0}}));
    EXPECT_EQ(markerDays(), (std::vector<int>{30, 40}));
}

TEST_F(SprayMarkersTest, ADoseTheModelCannotRunWithKeepsTheApplicationDialogOpen) {
    start({{10, 1.0}, {20, 2.0}}, {{20, 3.0}, {30, 4.0}});
    for (const char* typed : {"1e400", "-1", "2e6"}) {
        SCOPED_TRACE(typed);
        bool stayed = false;
        QString focused;
        ASSERT_TRUE(withNextDialog([&] { QTest::mouseDClick(marker(20), Qt::LeftButton); },
                                   [&](LayoutDialog& d) {
                                       type(d, 151, typed);
                                       press(d, 1);
                                       stayed = d.isVisible();
                                       // The dialog's own focus: the application's is empty
                                       // while a busy machine has not yet activated the dialog.
                                       if (QWidget* f = d.focusWidget()) focused = f->objectName();
                                   }));
        EXPECT_TRUE(stayed);
        EXPECT_EQ(focused, "id151");
        ASSERT_FALSE(prompts.messages.empty());
        EXPECT_TRUE(prompts.messages.back().text.startsWith("The dose of "))
            << prompts.messages.back().text.toStdString();
        EXPECT_EQ(scheduled(s, 1), (Days{{10, 1.0}, {20, 2.0}}));
        EXPECT_EQ(scheduled(s, 2), (Days{{20, 3.0}, {30, 4.0}}));
    }
}
