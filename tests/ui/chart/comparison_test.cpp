// Another saved season on the chart: dashed curves where the other file's
// values put them, behind the open season's; in figures and the day-record
// export; cleared by Clear Comparison, New and Open; a bad file changes nothing.
#include <gtest/gtest.h>

#include <QPainter>
#include <QScrollBar>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/season.h"
#include "model/chart_units.h"
#include "model/dates.h"
#include "report/comparison.h"
#include "storage/season_file.h"
#include "ui/chart/chart.h"
#include "ui/chart/comparison.h"
#include "ui/chart/figure.h"

#include "support/test_support.h"
#include "ui_fixture.h"

using sporavel::testing::readFile;

using namespace sporavel;
using namespace sporavel::desktop;
using sporavel::testing::MainWindowTest;

namespace {

// A season of `days` days whose records hold `loss` % loss.
Scenario seasonWithLoss(int days, double loss) {
    Document doc(builtInScenario());
    Scenario& s = doc.scenario;
    s.seasonInProgress = 1;
    s.dayRecords.assign(static_cast<std::size_t>(s.seasonLength) + 1, DayRecord{});
    for (int r = 1; r <= days; ++r) s.dayRecords[r].lossPercent = loss;
    s.dayRecords[0].lossPercent = loss;
    s.currentDay = s.targetDay = doc.scrollDay = static_cast<std::int16_t>(days);
    s.residueScale = {1, 1, 1, 1};
    s.curveVisible.fill(0);
    s.curveVisible[9] = 1;  // % loss, red
    return s;
}

// The colours along the pixel row of a chart y between two chart x.
std::vector<QColor> row(const QImage& image, const ChartView& v, double y, double fromX, double toX) {
    std::vector<QColor> colours;
    for (int x = v.pixelX(fromX); x <= v.pixelX(toX); ++x) colours.push_back(image.pixelColor(x, v.pixelY(y)));
    return colours;
}

long count(const std::vector<QColor>& colours, QColor c) { return std::count(colours.begin(), colours.end(), c); }

}  // namespace

TEST(ComparisonChart, OtherSeasonIsDashedWhereItsValuesPutItAndTheFigureHasIt) {
    Scenario current = seasonWithLoss(20, 60);
    Comparison c;
    c.other.season = seasonWithLoss(30, 30);
    c.name = "OTHER.SSN";
    ChartView v;
    v.screen = {1600, 1000, 7, 16};
    v.clientWidth = 1200;
    v.clientHeight = 760;
    v.comparison = &c;
    const QImage image = renderFigure(current, v, QFont());
    const QColor red(255, 0, 0);
    // Days 2..28 of the other season at 30 %: y = 1100 - 300, red dashes with white between.
    const auto dashed = row(image, v, 800, 220, 760);
    EXPECT_GT(count(dashed, red), static_cast<long>(dashed.size()) / 4);
    EXPECT_GT(count(dashed, Qt::white), static_cast<long>(dashed.size()) / 4);
    EXPECT_EQ(count(dashed, red) + count(dashed, Qt::white), static_cast<long>(dashed.size()));
    // The open season's own curve at 60 % stays solid.
    const auto solid = row(image, v, 500, 220, 560);
    EXPECT_EQ(count(solid, red), static_cast<long>(solid.size()));
    // Nothing of the other season beyond its last day, nor off its level.
    EXPECT_EQ(count(row(image, v, 800, 820, 1000), red), 0);
    EXPECT_EQ(count(row(image, v, 760, 220, 760), red), 0);
    // The legend names both files; hidden curves are hidden for both seasons.
    const QRect legend = comparisonLegendRect(current, c, v, QFont());
    EXPECT_TRUE(QRect(0, 0, v.clientWidth, v.clientHeight).contains(legend));
    current.curveVisible[9] = 0;
    const QImage hidden = renderFigure(current, v, QFont());
    EXPECT_EQ(count(row(hidden, v, 800, 220, 760), red), 0);
    EXPECT_EQ(count(row(hidden, v, 500, 220, 560), red), 0);
}

namespace {

// A season of `days` days whose record r holds lesions(r), only the lesions shown.
Scenario seasonWithLesions(int days, const std::function<double(int)>& lesions) {
    Scenario s = seasonWithLoss(days, 0);
    for (int r = 0; r <= days; ++r) s.dayRecords[r].lesions = lesions(r);
    s.curveVisible.fill(0);
    s.curveVisible[8] = 1;  // lesions, black
    return s;
}

ChartView testView(const Comparison* c) {
    ChartView v;
    v.screen = {1600, 1000, 7, 16};
    v.clientWidth = 1200;
    v.clientHeight = 760;
    v.comparison = c;
    return v;
}

}  // namespace

// The other season's lesions are divided as the open season's are on the same
// day, not by a power of ten of their own: both curves read on one scale, and
// the other curve runs off the chart's top, marked where it leaves.
TEST(ComparisonChart, OtherLesionsAreDrawnOnTheOpenSeasonsScale) {
    // The open season: 0.94 lesions, so a divisor of 1 all season.
    Scenario current = seasonWithLesions(40, [](int) { return 0.94; });
    Comparison c;
    c.name = "OOC.SSN";
    // The other: 20 lesions up to record 10, then 1,094,375 (its own chart
    // would divide by 100,000 and draw about 11).
    c.other.season = seasonWithLesions(40, [](int r) { return r <= 10 ? 20.0 : 1094375.0; });
    const ChartView v = testView(&c);
    for (int r : {0, 5, 9, 10, 20, 39}) EXPECT_EQ(comparisonLesionDivisor(current, r), 1.0) << r;
    const QImage image = renderFigure(current, v, QFont());
    const QColor black(0, 0, 0);
    // Days 1..8 of the other season at 20 on the open season's scale.
    EXPECT_GT(count(row(image, v, 900, 220, 360), black), 10);
    // Nothing where its own divisor would have put it (about 11), nor at 0.94 x its days.
    EXPECT_EQ(count(row(image, v, units::chartY(10.94), 420, 900), black), 0);
    // It leaves the chart once, between day 9 and 10, and is cut at the top.
    const auto exits = comparisonExits(current, c);
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].curve, 8);
    EXPECT_GT(exits[0].x, units::chartX(9) - 1);
    EXPECT_LT(exits[0].x, units::chartX(10) + 1);
    // The arrowhead where it leaves: black just under the top of the chart.
    EXPECT_GT(count(row(image, v, units::kTopY + 4, exits[0].x - 10, exits[0].x + 10), black), 0);
    // Above the top, beyond the legend's rows, nothing of it.
    const QRect legend = comparisonLegendRect(current, c, v, QFont());
    for (int y = legend.bottom() + 2; y < v.pixelY(units::kTopY) - comparisonArrowSize(v) - 2; ++y)
        for (int x = v.pixelX(units::chartX(10)); x < v.pixelX(units::chartX(38)); ++x)
            ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;

    // An open season whose lesions pass 100 on record 20: from there both
    // seasons are divided by 10 (and by 100 after record 30).
    current = seasonWithLesions(40, [](int r) { return r < 20 ? 50.0 : r < 30 ? 500.0 : 5000.0; });
    const std::vector<std::pair<int, double>> divisors = {{0, 1}, {18, 1}, {19, 10}, {25, 10}, {29, 100}, {39, 100}};
    for (const auto& [r, divisor] : divisors) {
        EXPECT_EQ(comparisonLesionDivisor(current, r), divisor) << r;
        // The same divisor as the open season's own segment.
        EXPECT_EQ(lesionDivisorFor(current, r), divisor) << r;
    }
    // Beyond the open season's last simulated day, the divisor it has reached.
    current.currentDay = 25;
    EXPECT_EQ(comparisonLesionDivisor(current, 35), 10.0);
}

// Seasons of other lengths and start dates are lined up by day of season:
// the legend says so and names each season's file, year, start and length;
// the axis, the scroll range and a whole-season figure reach the end of the
// longer season.
TEST(ComparisonChart, SeasonsAreAlignedByDayOfSeasonAndTheAxisSpansTheLonger) {
    Scenario current = seasonWithLoss(140, 60);
    current.year = 2;
    Comparison c;
    c.name = "LONG.SSN";
    c.openName = "ALONE2.SSN";
    Scenario other = seasonWithLoss(140, 30);
    other.seasonLength = 200;
    other.dayRecords.assign(201, DayRecord{});
    for (auto& r : other.dayRecords) r.lossPercent = 30;
    other.currentDay = 200;
    other.startMonth = 4;  // May
    other.startDay = 15;
    other.year = 3;
    c.other.season = other;
    EXPECT_EQ(comparisonLegendLines(current, c),
              QStringList({"ALONE2.SSN, year 2, from June 1, 140 days", "LONG.SSN, year 3, from May 15, 200 days",
                           "aligned by day of season"}));
    c.sameFile = true;
    c.other.season->startMonth = 5;
    c.other.season->startDay = 1;
    c.other.season->seasonLength = 140;
    EXPECT_EQ(comparisonLegendLines(current, c),
              QStringList({"ALONE2.SSN, year 2", "LONG.SSN, year 3 (the same file)", "aligned by day of season"}));
    c.sameFile = false;
    c.other.season = other;

    ChartView v = testView(nullptr);
    EXPECT_EQ(chartDays(current, v), 140);
    const int ownRange = maxScrollWeek(current, v);
    const int ownTicks = static_cast<int>(weekTicks(current, v).size());
    v.comparison = &c;
    EXPECT_EQ(chartDays(current, v), 200);
    EXPECT_EQ(maxScrollWeek(current, v), ownRange + 200 / 7 - 140 / 7);
    const auto ticks = weekTicks(current, v);
    // Ticks run to the week after the last day, as for a season of 200 days.
    EXPECT_EQ(static_cast<int>(ticks.size()), ownTicks + 9);
    EXPECT_EQ(ticks.back().x, units::chartX(203));
    // Scrolled to the end, the other season's last days are on the chart.
    v.scrollWeek = maxScrollWeek(current, v);
    const QImage end = renderFigure(current, v, QFont());
    const QColor red(255, 0, 0);
    EXPECT_GT(count(row(end, v, 800, units::chartX(185), units::chartX(198)), red), 5);
    // The readout reads the days of the longer season.
    EXPECT_TRUE(readoutAt(current, v, v.pixel(units::chartX(190), 800)).has_value());
    // The whole-season figure holds day 199 of the other season and its axis.
    const ChartView whole = fittedView(current, QSize(1200, 760), &c);
    EXPECT_EQ(maxScrollWeek(current, whole), 0);
    EXPECT_LE(whole.pixelX(units::chartX(200)), 1200);
    const QImage figure = renderFigure(current, whole, QFont());
    EXPECT_GT(count(row(figure, whole, 800, units::chartX(185), units::chartX(198)), red), 3);
}

class ComparisonWindow : public MainWindowTest {
protected:
    // A finished season of the built-in defaults, saved as `name`.
    std::string savedSeason(const char* name, int days) {
        Document otherDoc(builtInScenario());
        Scenario& other = otherDoc.scenario;
        runContinue(otherDoc);
        other.targetDay = static_cast<std::int16_t>(days);
        runSeasonStep(otherDoc);
        const std::string file = path(name);
        EXPECT_TRUE(storage::saveSeason(otherDoc, file));
        return file;
    }
    void compareWith(const std::string& file) {
        prompts.files = {QString::fromStdString(file)};
        command(cmd::CompareWithFile);
    }
};

TEST_F(ComparisonWindow, CompareClearNewOpenAndABadFile) {
    const std::string other = savedSeason("OTHER.SSN", 141);
    command(cmd::Run);
    for (int i = 0; i < 30; ++i) key(Qt::Key_Plus);
    const QImage before = chartImage();

    compareWith(other);
    const Comparison* c = window->chart()->comparison();
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->other.season);
    EXPECT_EQ(c->name, "OTHER.SSN");
    EXPECT_EQ(c->other.days().size(), 140u);
    EXPECT_TRUE(enabled(cmd::ClearComparison));
    const QImage compared = chartImage();
    EXPECT_NE(compared, before);
    // Figures (Copy Chart, Save Chart As) take the window's view: the comparison with it.
    ChartView plain = window->chart()->view();
    ASSERT_EQ(plain.comparison, c);
    const QImage figure = renderFigure(s, plain, window->chart()->font());
    plain.comparison = nullptr;
    EXPECT_NE(figure, renderFigure(s, plain, window->chart()->font()));
    // Export Day Records has the other season's columns.
    prompts.files = {QString::fromStdString(path("days.csv"))};
    command(cmd::ExportDayRecords);
    EXPECT_EQ(readFile(path("days.csv")), report::comparisonCsv(s, *c->other.season));

    // A file that cannot be read: the loader's message, the chart as it was.
    {
        std::ofstream notes(path("notes.txt"));
        notes << "not a season";
    }
    compareWith(path("notes.txt"));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].caption, " Sporavel ");
    EXPECT_TRUE(prompts.messages[0].text.contains("is not a Sporavel document"))
        << prompts.messages[0].text.toStdString();
    EXPECT_EQ(window->chart()->comparison(), c);
    EXPECT_EQ(chartImage(), compared);

    command(cmd::ClearComparison);
    EXPECT_FALSE(window->chart()->comparison());
    EXPECT_FALSE(enabled(cmd::ClearComparison));
    EXPECT_EQ(chartImage(), before);

    // New and Open end the comparison too.
    compareWith(other);
    ASSERT_TRUE(window->chart()->comparison());
    prompts.answers = {QMessageBox::No};
    command(cmd::New);
    EXPECT_FALSE(window->chart()->comparison());
    EXPECT_FALSE(enabled(cmd::ClearComparison));

    command(cmd::Run);
    key(Qt::Key_Plus);
    compareWith(other);
    ASSERT_TRUE(window->chart()->comparison());
    prompts.answers = {QMessageBox::No};
    prompts.files = {QString::fromStdString(other)};
    command(cmd::Open);
    EXPECT_EQ(doc.documentName, "OTHER.SSN");
    EXPECT_FALSE(window->chart()->comparison());
    EXPECT_FALSE(enabled(cmd::ClearComparison));
}

// The open file compared with itself is accepted and the legend says so; the
// export labels the other season's days with its own dates.
TEST_F(ComparisonWindow, ItselfIsAcceptedAndTheExportHasTheOtherSeasonsDates) {
    command(cmd::Run);
    for (int i = 0; i < 20; ++i) key(Qt::Key_Plus);
    prompts.files = {QString::fromStdString(path("SELF.SSN"))};
    command(cmd::SaveAs);
    compareWith(path("SELF.SSN"));
    const Comparison* c = window->chart()->comparison();
    ASSERT_TRUE(c);
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(c->sameFile);
    EXPECT_EQ(comparisonLegendLines(s, *c),
              QStringList({"SELF.SSN, year 1", "SELF.SSN, year 1 (the same file)", "aligned by day of season"}));
    // Its season ran on to the end: the days ahead of the open one are drawn.
    EXPECT_EQ(c->other.days().size(), 140u);

    // Another file, starting on May 15 and 161 days long.
    Document otherDoc(builtInScenario());
    otherDoc.scenario.startMonth = 4;
    otherDoc.scenario.startDay = 15;
    otherDoc.scenario.seasonLength = 161;
    otherDoc.scenario.anchors.back().day = 161;
    ASSERT_TRUE(storage::saveSeason(otherDoc, path("MAY.SSN")));
    compareWith(path("MAY.SSN"));
    c = window->chart()->comparison();
    ASSERT_TRUE(c && c->other.season) << (prompts.messages.empty() ? "" : prompts.messages[0].text.toStdString());
    EXPECT_FALSE(c->sameFile);
    EXPECT_EQ(comparisonLegendLines(s, *c),
              QStringList({"SELF.SSN, year 1, from June 1, 140 days", "MAY.SSN, year 1, from May 15, 161 days",
                           "aligned by day of season"}));
    // The axis reaches day 161: the week scroll bar goes further than the open season's.
    ChartView alone = window->chart()->view();
    alone.comparison = nullptr;
    EXPECT_EQ(chartDays(s, window->chart()->view()), 161);
    EXPECT_EQ(maxScrollWeek(s, window->chart()->view()), maxScrollWeek(s, alone) + 161 / 7 - 140 / 7);
    EXPECT_EQ(window->findChild<QScrollBar*>("weekBar")->maximum(), maxScrollWeek(s, window->chart()->view()));

    prompts.files = {QString::fromStdString(path("days.csv"))};
    command(cmd::ExportDayRecords);
    const QStringList rows = QString::fromStdString(readFile(path("days.csv"))).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 1 + 161);
    const QStringList header = rows[0].split(',');
    const int date = static_cast<int>(header.indexOf("date")),
              otherDate = static_cast<int>(header.indexOf("other_date"));
    ASSERT_GE(date, 0);
    ASSERT_GT(otherDate, date);
    // Day 1 of each season with its own date; past the open season's end, the other's alone.
    EXPECT_EQ(rows[1].split(',')[date], "June 1");
    EXPECT_EQ(rows[1].split(',')[otherDate], "May 15");
    EXPECT_EQ(rows[161].split(',')[date], "");
    EXPECT_EQ(rows[161].split(',')[otherDate], QString::fromStdString(seasonDate(*c->other.season, 161, DateMonthDay)));
}

// A season that got out of control leaves Run and Compare Strategies off
// until New or Open; showing or clearing a comparison does not turn it on.
TEST_F(ComparisonWindow, CompareStrategiesStaysOffAfterASeasonOutOfControl) {
    const std::string other = savedSeason("OTHER.SSN", 141);
    selectFungicides(s, 3, 0);
    for (int year = 1; year <= 5 && !s.cannotContinue; ++year) {
        command(cmd::Run);  // not saved; no change between seasons
        key(Qt::Key_End);
    }
    ASSERT_TRUE(s.cannotContinue);
    ASSERT_FALSE(prompts.messages.empty());
    EXPECT_TRUE(prompts.messages.back().text.startsWith("Epidemic out of control"))
        << prompts.messages.back().text.toStdString();
    EXPECT_FALSE(enabled(cmd::Run));
    EXPECT_FALSE(enabled(cmd::CompareStrategies));
    compareWith(other);
    ASSERT_TRUE(window->chart()->comparison());
    EXPECT_FALSE(enabled(cmd::Run));
    EXPECT_FALSE(enabled(cmd::CompareStrategies));
    command(cmd::ClearComparison);
    EXPECT_FALSE(enabled(cmd::Run));
    EXPECT_FALSE(enabled(cmd::CompareStrategies));
    prompts.answers = {QMessageBox::No};
    command(cmd::New);
    EXPECT_TRUE(enabled(cmd::Run));
    EXPECT_TRUE(enabled(cmd::CompareStrategies));
}

// The season runs on under a comparison: where its lesion divisor grows, the
// other season's days ahead are drawn at the new one, as a full paint draws them.
TEST_F(ComparisonWindow, RunningOnKeepsBothSeasonsOnOneScale) {
    const std::string other = savedSeason("OTHER.SSN", 141);
    command(cmd::Run);
    compareWith(other);
    ChartWidget* chart = window->chart();
    const double firstScale = comparisonLesionDivisor(s, 0);
    for (int week = 0; week < 21; ++week) {
        command(cmd::WeekForward);
        const QImage stepped = chart->surface().copy();
        chart->fullRepaint();
        ASSERT_EQ(chart->surface(), stepped) << "day " << s.currentDay;
    }
    EXPECT_GT(comparisonLesionDivisor(s, s.currentDay - 1), firstScale) << "the divisor never grew";
}
