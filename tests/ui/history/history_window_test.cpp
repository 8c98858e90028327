// The season history window: its points where its axes put them after real
// seasons, gaps for seasons that did not end, the readout, scrolling, its
// updates after a season, New and Open, its CSV and figures, and the headless
// `--export-history` against the window's own image.
#include <gtest/gtest.h>

#include <QFile>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>

#include <cmath>
#include <fstream>
#include <iterator>

#include "model/lists.h"
#include "report/history.h"
#include "storage/season_file.h"
#include "ui/app/application.h"
#include "ui/history/history_window.h"

#include "support/test_support.h"
#include "ui_fixture.h"

using sporavel::testing::readFile;

using namespace sporavel;
using namespace sporavel::desktop;
using sporavel::testing::MainWindowTest;

namespace {

QPoint at(double x, double y) { return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))}; }

// A summary record of a season that ended, tracking the given fungicides.
SummaryRecord summary(int year, double loss, double lesions, double profit,
                      std::vector<std::pair<const char*, double>> tracked) {
    SummaryRecord r;
    r.year = static_cast<std::int16_t>(year);
    r.lossPercent = loss;
    r.lesions = lesions;
    r.profit = profit;
    for (std::size_t i = 0; i < tracked.size(); ++i) {
        setName(r.fungicideNames[i], tracked[i].first);
        r.resistancePercent[i] = tracked[i].second;
    }
    return r;
}

class HistoryWindowTest : public MainWindowTest {
protected:
    HistoryWindow* openHistory() {
        command(cmd::seasonHistory);
        HistoryWindow* w = window->historyWindow();
        if (w) {
            w->resize(900, 600);
            QApplication::processEvents();
        }
        return w;
    }
    void runSeasons(int n) {
        for (int i = 0; i < n; ++i) {
            command(cmd::Run);  // the questions between seasons are answered No
            command(cmd::ToEnd);
            ASSERT_TRUE(s.seasonFinished) << "season " << i + 1;
        }
    }
    QImage canvasImage(HistoryWindow& w) { return w.canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Years of summaries put straight into the scenario, newest first as it keeps them.
    void setSummaries(std::vector<SummaryRecord> oldestFirst) {
        s.summaries.clear();
        for (auto& r : oldestFirst) s.summaries.push_front(r);
        s.seasonInProgress = 0;
        s.year = static_cast<std::int16_t>(oldestFirst.size());
    }
};

}  // namespace

TEST_F(HistoryWindowTest, AnalysisMenuStandsAfterViewAndKeepsTheOriginalMenus) {
    QStringList titles;
    for (QAction* a : window->menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, QStringList({"&File", "Fungi&cides", "Fun&gus", "&Plant", "&Season", "&Economics", "&View",
                                   "&Analysis"}));
    // The help menu stays the last popup, in the corner.
    EXPECT_EQ(window->popup(8)->title(), "F1=&Help");
    EXPECT_EQ(window->popup(1)->title(), "Fungi&cides");
    QStringList items;
    for (QAction* a : window->popup(7)->actions())
        if (!a->isSeparator()) items << a->text() + "=" + a->data().toString();
    EXPECT_EQ(items, QStringList({"Season &History...=4001", "&Compare With File...=4002", "C&lear Comparison=4003",
                                  "Compare &Strategies...=4004"}));
    EXPECT_TRUE(enabled(cmd::seasonHistory));
    EXPECT_FALSE(enabled(cmd::CompareWithFile));  // no season on the chart yet
    EXPECT_FALSE(enabled(cmd::ClearComparison));
    command(cmd::Run);
    EXPECT_TRUE(enabled(cmd::CompareWithFile));
    EXPECT_FALSE(enabled(cmd::ClearComparison));
}

TEST_F(HistoryWindowTest, ThreeSeasonsShowThreePointsOfEachResistanceCurveWhereTheAxesPutThem) {
    selectFungicides(s, 3, 1);
    window->refreshViewMenu();
    runSeasons(3);
    HistoryWindow* w = openHistory();
    ASSERT_TRUE(w);
    const HistoryData& d = w->data();
    ASSERT_EQ(d.years.size(), 3u);
    const QImage image = canvasImage(*w);
    const HistoryGeometry g = historyGeometry(d, w->view(), w->canvas()->font());
    ASSERT_EQ(g.count, 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(d.years[i].values);
        EXPECT_EQ(d.years[i].year, i + 1);
        const auto& tracked = d.years[i].values->resistance;
        ASSERT_EQ(tracked.size(), 2u);
        EXPECT_EQ(tracked[0].name, "Benzimidazole");
        for (int slot = 0; slot < 2; ++slot) {
            const QPoint point = at(g.x(i), g.percentY(tracked[slot].percent));
            // The later slot is drawn on top where both points meet.
            QColor expected = d.resistanceColours[slot];
            if (slot == 0 && std::abs(g.percentY(tracked[1].percent) - point.y()) < 6)
                expected = d.resistanceColours[1];
            EXPECT_EQ(image.pixelColor(point), expected) << "year " << i + 1 << " slot " << slot;
            EXPECT_EQ(d.resistanceColours[slot], curveColour(s, 4 + slot));
        }
        // Profit bars reach the profit's level, lesions stand on their logarithmic axis.
        const double profit = d.years[i].values->profit;
        const double barMiddle = (g.profitY(profit) + g.profitY(0)) / 2;
        const double lesionY = g.lesionsY(d.years[i].values->lesions);
        if (std::abs(g.profitY(profit) - g.profitY(0)) > 4 && std::abs(barMiddle - lesionY) > 8) {
            EXPECT_EQ(image.pixelColor(at(g.x(i), barMiddle)), d.profitColour) << "year " << i + 1;
        }
        EXPECT_EQ(image.pixelColor(at(g.x(i), lesionY)), d.lesionColour);
    }
    // Benzimidazole resistance rises over the three years: the points climb.
    EXPECT_GT(g.percentY(d.years[0].values->resistance[0].percent),
              g.percentY(d.years[2].values->resistance[0].percent));
    // Between the columns, far from every value, the panel is white.
    EXPECT_EQ(image.pixelColor(at((g.x(0) + g.x(1)) / 2, g.percentY(50) + 1)), QColor(Qt::white));
    // The window's image is the one painting routine's.
    EXPECT_EQ(image, w->image());
}

TEST_F(HistoryWindowTest, SeasonsThatDidNotEndAreGapsNotZeros) {
    setSummaries({summary(1, 10, 1000, 500, {{"Benzimidazole", 25}}), SummaryRecord{},
                  summary(3, 30, 1e6, -200, {{"Benzimidazole", 25}})});
    const HistoryData d = historyData(s);
    ASSERT_EQ(d.years.size(), 3u);
    ASSERT_TRUE(d.years[1].gap());
    const HistoryView v{QSize(900, 600), 0, 3};
    const QImage image = renderHistory(d, v, QFont());
    const HistoryGeometry g = historyGeometry(d, v, QFont());
    const QColor gapFill(232, 232, 232);
    // No point at zero, and the line from year 1 to year 3 does not cross year 2.
    EXPECT_EQ(image.pixelColor(at(g.x(1), g.percentY(0) - 3)), gapFill);
    EXPECT_EQ(image.pixelColor(at(g.x(1), g.percentY(25))), gapFill);
    EXPECT_EQ(image.pixelColor(at(g.x(0), g.percentY(25))), d.resistanceColours[0]);
    EXPECT_EQ(image.pixelColor(at(g.x(2), g.percentY(25))), d.resistanceColours[0]);
    // A net loss hangs below the zero line.
    EXPECT_GT(g.profitY(-200), g.profitY(0));
    EXPECT_EQ(image.pixelColor(at(g.x(2), (g.profitY(-200) + g.profitY(0)) / 2)), d.profitColour);
    EXPECT_EQ(historyReadout(d, 1), QStringList({"Year 2", "Season did not end normally"}));
    EXPECT_EQ(historyReadout(d, 2).front(), "Year 3");
    EXPECT_TRUE(historyReadout(d, 2).contains("Benzimidazole: 25.0000 %"));
}

TEST_F(HistoryWindowTest, ReadoutUnderThePointerAndKeyboardScrolling) {
    std::vector<SummaryRecord> years;
    for (int y = 1; y <= 200; ++y)
        years.push_back(summary(y, y % 50, 100.0 * y, 10.0 * y, {{"Benzimidazole", y / 2.0}}));
    setSummaries(years);
    HistoryWindow* w = openHistory();
    ASSERT_TRUE(w);
    const HistoryView v = w->view();
    ASSERT_LT(v.count, 200);
    EXPECT_TRUE(w->scrollBar()->isVisible());
    // Opened on the newest years.
    EXPECT_EQ(v.first + v.count, 200);
    // Left arrow through the program's keys, while the window is active.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w->canvas(), Qt::Key_Left);
    EXPECT_EQ(w->view().first, v.first - 1);
    QTest::keyClick(w->canvas(), Qt::Key_PageUp);
    EXPECT_EQ(w->view().first, std::max(0, v.first - 1 - v.count));
    for (int i = 0; i < 10; ++i) QTest::keyClick(w->canvas(), Qt::Key_PageUp);
    EXPECT_EQ(w->view().first, 0);
    EXPECT_EQ(w->scrollBar()->value(), 0);
    // The readout names the year under the pointer.
    const HistoryGeometry g = historyGeometry(w->data(), w->view(), w->canvas()->font());
    const QPoint pointer = at(g.x(4), g.percentY(50));
    QMouseEvent move(QEvent::MouseMove, pointer, w->canvas()->mapToGlobal(pointer), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w->canvas(), &move);
    ASSERT_FALSE(w->readout().isEmpty());
    EXPECT_EQ(w->readout().front(), "Year 5");
    EXPECT_TRUE(w->readout().contains("Benzimidazole: 2.5000 %"));
    // F1 in the window asks for its topic.
    EXPECT_EQ(doc.helpContext, cmd::seasonHistory);
}

TEST_F(HistoryWindowTest, FollowsSeasonEndsNewAndOpen) {
    selectFungicides(s, 3, 1);
    HistoryWindow* w = openHistory();
    ASSERT_TRUE(w);
    EXPECT_FALSE(hasFinishedSeason(w->data()));
    // With no finished season the window says so: text on white, no panels.
    const QImage empty = canvasImage(*w);
    EXPECT_NE(empty, QImage());
    runSeasons(1);
    ASSERT_EQ(w->data().years.size(), 1u);
    EXPECT_TRUE(w->data().years[0].values);
    runSeasons(1);
    EXPECT_EQ(w->data().years.size(), 2u);
    const std::string saved = path("TWO.SSN");
    ASSERT_TRUE(storage::saveSeason(doc, saved));
    command(cmd::New);
    EXPECT_FALSE(hasFinishedSeason(w->data()));
    EXPECT_EQ(canvasImage(*w), empty);
    prompts.files = {QString::fromStdString(saved)};
    command(cmd::Open);
    EXPECT_EQ(w->data().years.size(), 2u);
    EXPECT_EQ(w->windowTitle(), " Season History - TWO.SSN ");
    EXPECT_EQ(report::historyCsv(w->data().years), report::historyCsv(s));
}

TEST_F(HistoryWindowTest, CsvAndFiguresAreTheCoreTableAndTheWindowsImage) {
    selectFungicides(s, 3, 1);
    runSeasons(3);
    HistoryWindow* w = openHistory();
    ASSERT_TRUE(w);
    const std::string csv = path("history.csv"), png = path("history.png"), svg = path("history.svg");
    prompts.files = {QString::fromStdString(csv)};
    w->exportCsv();
    EXPECT_EQ(readFile(csv), report::historyCsv(s));
    prompts.files = {QString::fromStdString(png), QString::fromStdString(svg)};
    w->saveImageAs();
    w->saveImageAs();
    ASSERT_TRUE(prompts.messages.empty()) << prompts.messages.front().text.toStdString();
    const QImage image = canvasImage(*w);
    EXPECT_EQ(QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32), image);
    const std::string svgText = readFile(svg);
    EXPECT_NE(
        svgText.find(QString("<svg width=\"%1\" height=\"%2\"").arg(image.width()).arg(image.height()).toStdString()),
        std::string::npos);

    // The headless export of the same file at the window's size is the same picture.
    const std::string saved = path("THREE.SSN");
    ASSERT_TRUE(storage::saveSeason(doc, saved));
    StartOptions o;
    o.file = QString::fromStdString(saved);
    o.exportHistory = QString::fromStdString(path("headless.png"));
    o.exportSize = image.size();
    ASSERT_EQ(exportHistory(o), 0);
    EXPECT_EQ(QImage(o.exportHistory).convertToFormat(QImage::Format_RGB32), image);
    o.exportHistory = QString::fromStdString(path("headless.csv"));
    ASSERT_EQ(exportHistory(o), 0);
    EXPECT_EQ(readFile(path("headless.csv")), report::historyCsv(s));
}

TEST_F(HistoryWindowTest, HeadlessExportRefusesWhatHasNoHistory) {
    {
        std::ofstream notes(path("notes.txt"));
        notes << "not a season";
    }
    Document freshDoc(builtInScenario());
    ASSERT_TRUE(storage::saveSeason(freshDoc, path("FRESH.SSN")));
    runSeasons(1);
    ASSERT_TRUE(storage::saveSeason(doc, path("ONE.SSN")));
    const struct {
        const char* file;
        const char* out;
    } cases[] = {{"notes.txt", "x.png"}, {"missing.SSN", "x.png"}, {"FRESH.SSN", "x.png"}, {"ONE.SSN", "x.gif"}};
    for (const auto& c : cases) {
        StartOptions o;
        o.file = QString::fromStdString(path(c.file));
        o.exportHistory = QString::fromStdString(path(c.out));
        EXPECT_EQ(exportHistory(o), 2) << c.file << " " << c.out;
        EXPECT_FALSE(QFile::exists(o.exportHistory)) << c.file;
    }
    QString error;
    const auto parsed = parseArguments({"--export-history", "h.svg", "--size", "800x500", "ONE.SSN"}, error);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->exportHistory, "h.svg");
    EXPECT_EQ(parsed->exportSize, QSize(800, 500));
    EXPECT_FALSE(parseArguments({"--export-history", "h.svg"}, error));
    EXPECT_TRUE(usageText().contains("--export-history"));
}
