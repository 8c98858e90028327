// The season history window: its points where its axes put them after real
// seasons, gaps for seasons that did not end, the readout, scrolling, its
// updates after a season, New and Open, its CSV and figures, and the headless
// `--export-history` against the window's own image.
#include <gtest/gtest.h>

#include <QFile>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRegularExpression>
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
            // Each fungicide in its resistance curve's colour: Benzimidazole is
            // fungicide 3, Dithiocarbamate fungicide 1, drawn first.
            const int number = tracked[slot].name == "Benzimidazole" ? 3 : 1;
            EXPECT_EQ(d.colourOf(tracked[slot].name), curveColour(s, 4 + number - 1));
            QColor expected = d.colourOf(tracked[slot].name);
            if (number == 1 && std::abs(g.percentY(tracked[0].percent) - point.y()) < 6)
                expected = d.colourOf("Benzimidazole");
            EXPECT_EQ(image.pixelColor(point), expected) << "year " << i + 1 << " slot " << slot;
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
    EXPECT_EQ(image.pixelColor(at(g.x(0), g.percentY(25))), d.colourOf("Benzimidazole"));
    EXPECT_EQ(image.pixelColor(at(g.x(2), g.percentY(25))), d.colourOf("Benzimidazole"));
    // A net loss hangs below the zero line.
    EXPECT_GT(g.profitY(-200), g.profitY(0));
    EXPECT_EQ(image.pixelColor(at(g.x(2), (g.profitY(-200) + g.profitY(0)) / 2)), d.profitColour);
    EXPECT_EQ(historyReadout(d, 1), QStringList({"Year 2", "Season did not end"}));
    EXPECT_EQ(historyReadout(d, 2).front(), "Year 3");
    EXPECT_TRUE(historyReadout(d, 2).contains("Benzimidazole: 25.0000 %"));
}

// A MIXTURE-like run whose selection changes between years: Benzimidazole
// with Dithiocarbamate, then with the Sterol-inhibitor, then with
// Dithiocarbamate again. Each fungicide keeps its resistance curve's colour
// in every year, and has a line of its own with a gap in the years it was
// not sprayed.
TEST_F(HistoryWindowTest, EachFungicideKeepsItsCurvesColourWhenTheSelectionChanges) {
    selectFungicides(s, 3, 1);
    window->refreshViewMenu();
    runSeasons(2);
    selectFungicides(s, 3, 4);
    runSeasons(1);
    selectFungicides(s, 3, 1);
    runSeasons(1);
    HistoryWindow* w = openHistory();
    ASSERT_TRUE(w);
    const HistoryData& d = w->data();
    ASSERT_EQ(d.years.size(), 4u);
    // One entry per fungicide, by its number, none joined with another.
    std::vector<std::string> names;
    for (const auto& f : d.fungicides) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Dithiocarbamate", "Benzimidazole", "Sterol-inhibitor"}));
    EXPECT_EQ(d.colourOf("Dithiocarbamate"), curveColour(s, 4));
    EXPECT_EQ(d.colourOf("Benzimidazole"), curveColour(s, 6));
    EXPECT_EQ(d.colourOf("Sterol-inhibitor"), curveColour(s, 7));
    EXPECT_NE(d.colourOf("Benzimidazole"), curveColour(s, 4));
    EXPECT_EQ(d.years[2].values->resistance.at(1).name, "Sterol-inhibitor");

    const QImage image = canvasImage(*w);
    const HistoryGeometry g = historyGeometry(d, w->view(), w->canvas()->font());
    for (int i = 0; i < 4; ++i) {
        const auto& tracked = d.years[i].values->resistance;
        for (const auto& r : tracked) {
            // A point is checked where no point drawn after it covers it
            // (the fungicides are drawn in the order of d.fungicides).
            auto order = [&](const std::string& name) {
                for (std::size_t k = 0; k < d.fungicides.size(); ++k)
                    if (d.fungicides[k].name == name) return k;
                return d.fungicides.size();
            };
            bool covered = false;
            for (const auto& other : tracked)
                covered = covered || (order(other.name) > order(r.name) &&
                                      std::abs(g.percentY(other.percent) - g.percentY(r.percent)) < 8);
            if (covered) continue;
            EXPECT_EQ(image.pixelColor(at(g.x(i), g.percentY(r.percent))), d.colourOf(r.name))
                << r.name << " year " << i + 1;
        }
    }
    // The figure and the window are one picture.
    EXPECT_EQ(image, w->image());
}

// Made-up years with values apart: the lines run between the years that
// tracked the fungicide and break where a year did not.
TEST_F(HistoryWindowTest, AFungicideSprayedInSomeYearsHasGapsInTheOthers) {
    setSummaries({summary(1, 0, 100, 10, {{"Benzimidazole", 10}, {"Dithiocarbamate", 45}}),
                  summary(2, 0, 100, 10, {{"Benzimidazole", 20}, {"Sterol-inhibitor", 75}}),
                  summary(3, 0, 100, 10, {{"Benzimidazole", 30}, {"Dithiocarbamate", 45}})});
    const HistoryData d = historyData(s);
    const HistoryView v{QSize(900, 600), 0, 3};
    const QImage image = renderHistory(d, v, QFont());
    const HistoryGeometry g = historyGeometry(d, v, QFont());
    const QColor benz = d.colourOf("Benzimidazole"), dithio = d.colourOf("Dithiocarbamate"),
                 sterol = d.colourOf("Sterol-inhibitor");
    EXPECT_EQ(benz, curveColour(s, 6));
    EXPECT_EQ(dithio, curveColour(s, 4));
    EXPECT_EQ(sterol, curveColour(s, 7));
    EXPECT_EQ(image.pixelColor(at(g.x(0), g.percentY(45))), dithio);
    EXPECT_EQ(image.pixelColor(at(g.x(1), g.percentY(75))), sterol);
    EXPECT_EQ(image.pixelColor(at(g.x(2), g.percentY(45))), dithio);
    // No Dithiocarbamate line through year 2, none from the Sterol-inhibitor on.
    EXPECT_EQ(image.pixelColor(at(g.x(1), g.percentY(45))), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(at((g.x(0) + g.x(1)) / 2, g.percentY(45))), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(at((g.x(1) + g.x(2)) / 2, g.percentY(75))), QColor(Qt::white));
    // Benzimidazole, tracked every year, runs through: half way from 10 to 20 %.
    bool onLine = false;
    for (int dy = -2; dy <= 2; ++dy)
        onLine = onLine || image.pixelColor(at((g.x(0) + g.x(1)) / 2, g.percentY(15) + dy)) == benz;
    EXPECT_TRUE(onLine);
}

// A fungicide's colour follows its number whatever its name: blanks round it
// and a letter of the saved file's code page (Windows-1252) included; the
// readout shows that letter as text.
TEST_F(HistoryWindowTest, ARenamedFungicideKeepsItsCurvesColourAndItsLetters) {
    setName(s.fungicides[2].name, "  Cuivre\xe9");
    setSummaries({summary(1, 0, 100, 10, {{"  Cuivre\xe9", 30}}), summary(2, 0, 100, 10, {{"Gone", 30}})});
    const HistoryData d = historyData(s);
    ASSERT_EQ(d.fungicides.size(), 2u);
    EXPECT_EQ(d.fungicides[0].name, "Cuivre\xe9");
    EXPECT_EQ(d.fungicides[0].colour, curveColour(s, 5));
    // A name no fungicide has now still gets a colour of its own, none of the curves'.
    EXPECT_EQ(d.fungicides[1].name, "Gone");
    for (int k = 4; k < 8; ++k) EXPECT_NE(d.fungicides[1].colour, curveColour(s, k));
    EXPECT_TRUE(historyReadout(d, 0).contains(QString::fromUtf8("Cuivre\xc3\xa9: 30.0000 %")))
        << historyReadout(d, 0).join('|').toStdString();
}

// ALONE.SSN's lesson: the fifth season gets out of control. It stands in the
// history with its last day's values in a marked column, with a key, its
// readout says so, and the CSV and the headless export show the same.
TEST_F(HistoryWindowTest, TheSeasonOutOfControlIsShownMarkedNotHidden) {
    selectFungicides(s, 3, 0);
    window->refreshViewMenu();
    double total = 0.0;
    for (int n = 0; n < 5; ++n) {
        runSeasons(1);
        total += s.profit;
    }
    ASSERT_TRUE(s.cannotContinue) << "the fifth season should get out of control";
    const double lastProfit = s.profit, lastLoss = s.damage.lossPercent;
    HistoryWindow* w = openHistory();
    ASSERT_TRUE(w);
    const HistoryData& d = w->data();
    ASSERT_EQ(d.years.size(), 5u);
    EXPECT_EQ(d.years[4].end, report::SeasonEnd::OutOfControl);
    ASSERT_TRUE(d.years[4].values);

    const QImage image = canvasImage(*w);
    const HistoryGeometry g = historyGeometry(d, w->view(), w->canvas()->font());
    // The marked column, its values in it: the point, the loss and the bar.
    const double marginX = g.x(4) + g.pitch * 0.4;
    EXPECT_EQ(image.pixelColor(at(marginX, g.percentY(50))), kHistoryOutOfControlFill);
    EXPECT_EQ(image.pixelColor(at(g.x(4), g.percentY(d.years[4].values->resistance[0].percent))),
              d.colourOf("Benzimidazole"));
    EXPECT_EQ(image.pixelColor(at(g.x(4), (g.profitY(lastProfit) + g.profitY(0)) / 2)), d.profitColour);
    EXPECT_EQ(image.pixelColor(at(g.x(3) + g.pitch * 0.4, g.percentY(50))), QColor(Qt::white));
    // The key explains the colour: a sample of it in the lower legend's row.
    int keyPixels = 0;
    const QFontMetrics fm(w->canvas()->font());
    for (int y = g.lowerLegendTop; y < g.moneyPanel.top(); ++y)
        for (int x = 0; x < image.width(); ++x) keyPixels += image.pixelColor(x, y) == kHistoryOutOfControlFill;
    EXPECT_GT(keyPixels, fm.height());

    // The readout: the word, the numbers the batch runner prints, the total.
    const QStringList readout = historyReadout(d, 4);
    EXPECT_EQ(readout.value(0), "Year 5");
    EXPECT_EQ(readout.value(1), "Epidemic out of control (its last day)");
    EXPECT_TRUE(readout.contains(QString("Profit: %1").arg(lastProfit, 0, 'f', 2))) << readout.join('|').toStdString();
    EXPECT_TRUE(readout.contains(QString("Loss: %1 %").arg(lastLoss, 0, 'f', 4))) << readout.join('|').toStdString();
    EXPECT_TRUE(readout.contains(QString("Total profit: %1 in 5 seasons").arg(total, 0, 'f', 2)))
        << readout.join('|').toStdString();
    // Under the pointer, in the window.
    const QPoint pointer = at(g.x(4), g.percentY(50));
    QMouseEvent move(QEvent::MouseMove, pointer, w->canvas()->mapToGlobal(pointer), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w->canvas(), &move);
    EXPECT_EQ(w->readout(), readout);

    // The CSV, and the saved file's export.
    prompts.files = {QString::fromStdString(path("lost.csv"))};
    w->exportCsv();
    const std::string csv = readFile(path("lost.csv"));
    EXPECT_NE(csv.find("\n5,out_of_control,"), std::string::npos) << csv;
    const std::string saved = path("LOST.SSN");
    ASSERT_TRUE(storage::saveSeason(doc, saved));
    StartOptions o;
    o.file = QString::fromStdString(saved);
    o.exportHistory = QString::fromStdString(path("lost.png"));
    o.exportSize = image.size();
    ASSERT_EQ(exportHistory(o), 0);
    // The headless figure is the window's, titled with the file's name.
    HistoryData named = d;
    named.title = "LOST.SSN";
    EXPECT_EQ(QImage(o.exportHistory).convertToFormat(QImage::Format_RGB32),
              renderHistory(named, w->view(), w->canvas()->font()));
}

// The figure reads on its own: a title that follows Save As, the window no
// smaller than its labels need, one number form on each axis.
TEST_F(HistoryWindowTest, TheFigureHasATitleAMinimumSizeAndOneNumberFormPerAxis) {
    selectFungicides(s, 3, 1);
    runSeasons(2);
    HistoryWindow* w = openHistory();
    ASSERT_TRUE(w);
    prompts.files = {QString::fromStdString(path("NAMED.SSN"))};
    command(cmd::SaveAs);
    EXPECT_EQ(w->windowTitle(), " Season History - NAMED.SSN ");
    EXPECT_EQ(w->data().title, "NAMED.SSN");

    const QFont font = w->canvas()->font();
    const QSize least = historyMinimumSize(font);
    EXPECT_GE(w->minimumSize().width(), least.width());
    EXPECT_GE(w->minimumSize().height(), least.height());
    w->resize(w->minimumSize());
    QApplication::processEvents();
    EXPECT_GE(w->canvas()->width(), least.width());
    EXPECT_GE(w->canvas()->height(), least.height());

    // At the least size, with every legend entry and key there is, the rows
    // stand apart: legends above their panels, the year labels and "Year"
    // inside the picture, room for the percent labels.
    std::vector<SummaryRecord> years;
    for (int y = 1; y <= 30; ++y)
        years.push_back(
            y == 7
                ? SummaryRecord{}
                : summary(
                      y, y, std::pow(10.0, y % 9), 1000.0 - 100 * y,
                      {{"Dithiocarbamate", 1}, {"Dicarboximide", 2}, {"Benzimidazole", 3}, {"Sterol-inhibitor", 4}}));
    setSummaries(years);
    const HistoryData d = historyData(s, "A RATHER LONG DOCUMENT NAME.SSN");
    const QFontMetrics fm(font);
    const HistoryGeometry g = historyGeometry(d, fittedHistoryView(d, least), font);
    EXPECT_GT(g.resistancePanel.top(), g.upperLegendTop + fm.height());
    EXPECT_GT(g.moneyPanel.top(), g.lowerLegendTop + fm.height());
    EXPECT_GE(g.lowerLegendTop, g.resistancePanel.bottom());
    EXPECT_LE(g.moneyPanel.bottom() + 3 * fm.height(), least.height());
    EXPECT_GE(g.resistancePanel.height(), 4 * fm.height());
    EXPECT_GE(g.moneyPanel.height(), 4 * fm.height());

    // Number forms: every label of an axis in the same form.
    const struct {
        double lowLesions, highLesions, lowProfit, highProfit;
        QRegularExpression lesionForm, profitForm;
    } cases[] = {
        {10, 1e4, 0, 1000, QRegularExpression("^1(0)*$"), QRegularExpression("^-?[0-9]+$")},
        {10, 1e7, -900, 1000, QRegularExpression("^1e[0-9]+$"), QRegularExpression("^-?[0-9]+$")},
        {0.01, 100, 0, 1.5, QRegularExpression("^1e-?[0-9]+$"), QRegularExpression("^-?[0-9]+\\.[0-9]$")},
    };
    for (const auto& c : cases) {
        setSummaries({summary(1, 0, c.lowLesions, c.lowProfit, {}), summary(2, 0, c.highLesions, c.highProfit, {})});
        const HistoryData two = historyData(s);
        const HistoryGeometry g2 = historyGeometry(two, fittedHistoryView(two, QSize(900, 600)), font);
        const QStringList lesions = lesionAxisLabels(g2), profits = profitAxisLabels(g2);
        ASSERT_GE(lesions.size(), 2);
        for (const QString& label : lesions) EXPECT_TRUE(c.lesionForm.match(label).hasMatch()) << label.toStdString();
        for (const QString& label : profits) EXPECT_TRUE(c.profitForm.match(label).hasMatch()) << label.toStdString();
    }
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
    // Titled with the file's name, as the window is once the document has it.
    HistoryData named = w->data();
    named.title = "THREE.SSN";
    EXPECT_EQ(QImage(o.exportHistory).convertToFormat(QImage::Format_RGB32),
              renderHistory(named, w->view(), w->canvas()->font()));
    EXPECT_NE(renderHistory(named, w->view(), w->canvas()->font()), image);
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
    // Saved in the middle of its first season: no finished season, no history.
    command(cmd::Run);
    for (int i = 0; i < 3; ++i) command(cmd::WeekForward);
    ASSERT_FALSE(s.seasonFinished);
    ASSERT_TRUE(storage::saveSeason(doc, path("MID.SSN")));
    command(cmd::ToEnd);
    ASSERT_TRUE(s.seasonFinished);
    ASSERT_TRUE(storage::saveSeason(doc, path("ONE.SSN")));
    const struct {
        const char* file;
        const char* out;
    } cases[] = {{"notes.txt", "x.png"}, {"missing.SSN", "x.png"}, {"FRESH.SSN", "x.png"},
                 {"MID.SSN", "x.png"},   {"MID.SSN", "x.csv"},     {"ONE.SSN", "x.gif"}};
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
