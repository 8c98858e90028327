// Another saved season on the chart: dashed curves where the other file's
// values put them, behind the open season's; in figures and the day-record
// export; cleared by Clear Comparison, New and Open; a bad file changes nothing.
#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/season.h"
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
