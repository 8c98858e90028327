// The season chart: chart-unit geometry on a drawn image, the lesion divisor,
// incremental drawing against a full repaint, ticks, week range and readout.
#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>

#include <QScrollBar>
#include "engine/season.h"
#include "ui/chart/chart.h"

#include "ui_fixture.h"

using namespace sporavel;
using namespace sporavel::desktop;
using sporavel::testing::MainWindowTest;

namespace {

// A season in progress whose day records hold chosen values.
void fakeSeason(Scenario& s, int days, const std::function<void(DayRecord&, int)>& fill) {
    s.seasonInProgress = 1;
    s.dayRecords.assign(static_cast<std::size_t>(s.seasonLength) + 1, DayRecord{});
    for (int r = 1; r <= days; ++r) fill(s.dayRecords[r], r);
    s.currentDay = static_cast<std::int16_t>(days);
    s.targetDay = static_cast<std::int16_t>(days);
    s.residueScale = {1, 1, 1, 1};
}

void showOnly(Scenario& s, int k) {
    s.curveVisible.fill(0);
    s.curveVisible[k] = 1;
}

// Whether a pixel within one pixel of `at` has `colour`.
bool near(const QImage& image, QPoint at, QColor colour) {
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const QPoint p = at + QPoint(dx, dy);
            if (image.rect().contains(p) && image.pixelColor(p) == colour) return true;
        }
    return false;
}

QImage paint(const Scenario& s, const ChartView& v) {
    QImage image(v.clientWidth, v.clientHeight, QImage::Format_RGB32);
    QPainter p(&image);
    paintChart(p, s, v, QFont());
    return image;
}

class Chart : public ::testing::Test {
protected:
    void SetUp() override { s = builtInScenario(); }
    ChartView view(int width = 1200, int height = 760) const {
        ChartView v;
        v.screen = {1600, 1000, 7, 16};
        v.clientWidth = width;
        v.clientHeight = height;
        return v;
    }
    Document doc;
    Scenario& s = doc.scenario;
};

}  // namespace

TEST_F(Chart, CurvePointsStandAtTheirChartUnits) {
    showOnly(s, 9);  // % loss, red
    fakeSeason(s, 20, [](DayRecord& d, int r) { d.lossPercent = 2.0 * r; });
    const ChartView v = view();
    const QImage image = paint(s, v);
    const QColor red(255, 0, 0);
    // Record r is drawn at x = 200 + 20 (r - 1), y = 1100 - 10 * value.
    for (int r : {1, 10, 20}) {
        EXPECT_TRUE(near(image, v.pixel(200 + 20 * (r - 1), 1100 - 20 * r), red)) << "record " << r;
        EXPECT_EQ(image.pixelColor(v.pixel(200 + 20 * (r - 1), 1100 - 20 * r - 40)), QColor(Qt::white));
    }
    // Record 0 sits left of the axis start, at x = 180.
    EXPECT_TRUE(near(image, v.pixel(180, 1100), red));
    // Nothing beyond the last simulated day.
    EXPECT_FALSE(near(image, v.pixel(200 + 20 * 21, 1100 - 20 * 22), red));
    // Scrolled by a week, everything moves 140 units left.
    ChartView scrolled = v;
    scrolled.scrollWeek = 1;
    EXPECT_EQ(scrolled.pixel(340, 500), v.pixel(200, 500));
}

TEST_F(Chart, LesionCurveDropsByTenWhereTheDivisorGrows) {
    showOnly(s, 8);  // lesions, black
    // Lesions grow by half each day from 50: above 100 at record 3, above 1000 at record 9.
    fakeSeason(s, 12, [](DayRecord& d, int r) { d.lesions = 50.0 * std::pow(1.5, r - 1); });
    const ChartView v = view();
    const QImage image = paint(s, v);
    const QColor black(0, 0, 0);
    auto y = [](double value) { return static_cast<int>(std::trunc(1100 - 10 * value)); };
    const auto& d = s.dayRecords;
    // Record 2 (75) ends a segment at divisor 1 and starts the next at divisor 10.
    EXPECT_TRUE(near(image, v.pixel(220, y(d[2].lesions)), black));
    EXPECT_TRUE(near(image, v.pixel(220, y(d[2].lesions / 10)), black));
    // Record 8 (about 854) likewise at divisors 10 and 100.
    EXPECT_TRUE(near(image, v.pixel(340, y(d[8].lesions / 10)), black));
    EXPECT_TRUE(near(image, v.pixel(340, y(d[8].lesions / 100)), black));
    EXPECT_DOUBLE_EQ(lesionDivisorFor(s, 1), 1.0);
    EXPECT_DOUBLE_EQ(lesionDivisorFor(s, 2), 10.0);
    EXPECT_DOUBLE_EQ(lesionDivisorFor(s, 8), 100.0);
}

TEST_F(Chart, TicksCarryDaysAndMonths) {
    s.startMonth = 5;  // June
    s.startDay = 1;
    s.seasonLength = 140;
    s.seasonInProgress = 1;
    const auto ticks = weekTicks(s, view());
    ASSERT_EQ(ticks.size(), 20u);
    EXPECT_EQ(ticks.front().x, 340);
    EXPECT_EQ(ticks.back().x, 3000);
    EXPECT_EQ(ticks.front().dayLabel, "7");
    EXPECT_EQ(ticks.front().monthLabel.trimmed(), "June");
    EXPECT_EQ(ticks[4].dayLabel, "5");  // day 35
    EXPECT_EQ(ticks[4].monthLabel.trimmed(), "July");
    for (int i : {1, 2, 3, 5}) EXPECT_TRUE(ticks[i].monthLabel.isEmpty()) << i;
}

TEST_F(Chart, WeekScrollRange) {
    s.seasonLength = 140;
    EXPECT_EQ(maxScrollWeek(s, view()), 0);  // no season in progress
    s.seasonInProgress = 1;
    // 1200 of 1600 pixels show (0.75 - 0.0625) * 22.86 = 15.7 weeks of the 20.
    EXPECT_EQ(maxScrollWeek(s, view(1200)), 6);
    EXPECT_EQ(maxScrollWeek(s, view(1000)), 9);
    EXPECT_EQ(maxScrollWeek(s, view(1600)), 0);  // the whole season shows
    EXPECT_EQ(weekPage(view(28)), 0);
    EXPECT_EQ(weekPage(view(1200)), 41);
}

struct ReadoutCase {
    double x, y;     // chart units
    int day, value;  // 0, 0 for no readout
};

class ReadoutRules : public ::testing::TestWithParam<ReadoutCase> {};

TEST_P(ReadoutRules, DayAndValueUnderTheMouse) {
    Scenario s = builtInScenario();
    s.seasonLength = 140;
    s.seasonInProgress = 1;
    ChartView v;
    v.screen = {3200, 2000, 7, 16};  // one pixel a chart unit
    v.clientWidth = 3100;
    v.clientHeight = 1500;
    const auto& c = GetParam();
    const auto r = readoutAt(s, v, v.pixel(c.x, c.y));
    if (c.day == 0) {
        EXPECT_FALSE(r.has_value());
        return;
    }
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->day, c.day);
    EXPECT_EQ(r->value, c.value);
    EXPECT_EQ(r->valueText, QString("Y = %1").arg(c.value));
}

INSTANTIATE_TEST_SUITE_P(Points, ReadoutRules,
                         ::testing::Values(ReadoutCase{300, 1090, 5, 2},  // 10 above the baseline
                                           ReadoutCase{300, 1100, 5, 1},  // on it
                                           ReadoutCase{300, 1105, 5, 0},  // 5 below it
                                           ReadoutCase{300, 100, 0, 0},   // 101 is off the scale
                                           ReadoutCase{309, 600, 5, 51},  // day rounds to nearest
                                           ReadoutCase{311, 600, 6, 51}, ReadoutCase{205, 600, 0, 0},  // day 0
                                           ReadoutCase{2980, 600, 139, 51},  // near the right edge
                                           ReadoutCase{3000, 600, 140, 51},
                                           ReadoutCase{3000, 1500, 0, 0},   // the bottom edge
                                           ReadoutCase{3020, 600, 0, 0}));  // day 141

TEST(ReadoutPlacement, TextsStayInsideTheWindow) {
    Scenario s = builtInScenario();
    s.seasonInProgress = 1;
    ChartView v;
    v.screen = {3200, 2000, 10, 20};
    v.clientWidth = 3000;
    v.clientHeight = 1500;
    // Near the right edge the texts end at the mouse.
    auto r = readoutAt(s, v, QPoint(2950, 500));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->alignRight);
    EXPECT_EQ(r->box.left(), 2950 - 90);
    // Above the axis the texts go below the mouse; near the axis, above it.
    EXPECT_EQ(r->dateAt.y(), 500 + 40);
    r = readoutAt(s, v, QPoint(500, 1050));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->alignRight);
    EXPECT_EQ(r->dateAt.y(), 1050 - 40);
    EXPECT_EQ(r->valueAt.y(), 1050 - 20);
}

// --- In the window -------------------------------------------------------------

TEST_F(MainWindowTest, ChartAfterEndEqualsAFullRepaint) {
    s.lifeCycle.initialInoculum *= 50;  // lesions pass 100 and 1000
    command(cmd::Run);
    for (int i = 0; i < 5; ++i) key(Qt::Key_Plus);
    key(Qt::Key_PageDown, Qt::ControlModifier);  // scrolled: the stretches are drawn scrolled too
    key(Qt::Key_End);
    ASSERT_TRUE(s.seasonFinished);
    double most = 0;
    for (const auto& d : s.dayRecords) most = std::max(most, d.lesions);
    ASSERT_GT(most, 1000.0);
    const QImage stepped = window->chart()->surface().copy();
    window->chart()->fullRepaint();
    EXPECT_TRUE(stepped == window->chart()->surface());
}

TEST_F(MainWindowTest, DayScrollBarMovesTodayForwardOnly) {
    command(cmd::Run);
    auto* chart = window->chart();
    ASSERT_TRUE(chart->dayBar()->isVisible());
    ASSERT_TRUE(chart->ruler()->isVisible());
    EXPECT_EQ(chart->dayBar()->minimum(), 1);
    EXPECT_EQ(chart->dayBar()->maximum(), s.seasonLength + 1);
    chart->dayScroll(ChartWidget::DayRequest::PageForward);
    QApplication::processEvents();
    EXPECT_EQ(s.currentDay, 8);
    chart->dayScroll(ChartWidget::DayRequest::LineBack);
    chart->dayScroll(ChartWidget::DayRequest::PageBack);
    chart->dayScroll(ChartWidget::DayRequest::ThumbReleased, 3);
    QApplication::processEvents();
    EXPECT_EQ(s.targetDay, 8);
    // Dragging previews without simulating; the release advances.
    chart->dayScroll(ChartWidget::DayRequest::ThumbTrack, 30);
    QApplication::processEvents();
    EXPECT_EQ(s.currentDay, 8);
    EXPECT_EQ(doc.scrollDay, 30);
    chart->dayScroll(ChartWidget::DayRequest::ThumbReleased, 30);
    QApplication::processEvents();
    EXPECT_EQ(s.currentDay, 30);
    EXPECT_EQ(chart->dayBar()->value(), 30);
}
