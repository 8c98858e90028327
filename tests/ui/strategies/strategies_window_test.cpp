// The "Compare Strategies" window: a sweep set up in its dialog gives the
// batch runner's table and CSV, the dialog refuses what the sweep refuses
// (naming the field), the dose map's cells carry their values' colours,
// Cancel stops a long sweep at once and keeps a consistent partial table,
// "Use This Strategy" sets the chosen values, and the command line it offers
// gives the same CSV.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/sweep.h"
#include "model/scenario.h"
#include "storage/season_file.h"
#include "ui/strategies/strategies_window.h"

#include "support/test_support.h"
#include "ui_fixture.h"

using sporavel::testing::readFile;

using namespace sporavel;
using namespace sporavel::desktop;
using sporavel::testing::MainWindowTest;

namespace {

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == '\n') break;
        if (c == ',') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        out.push_back(text.substr(start, end - start + 1));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

class StrategiesTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        strategies = std::make_unique<StrategiesWindow>(doc, prompts, *window);
        strategies->resize(1100, 620);
        strategies->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        strategies.reset();
        MainWindowTest::TearDown();
    }

    // Opens the set-up dialog, lets `act` fill it in and press its buttons;
    // a dialog still open afterwards is cancelled (`stillOpen`).
    bool setUp(const std::function<void(StrategySetupDialog&)>& act) {
        bool started = false;
        const bool ran = onNextModal<StrategySetupDialog>([&] { started = strategies->newSweep(); }, act);
        EXPECT_TRUE(ran) << "no set-up dialog";
        return started;
    }
    static void fill(StrategySetupDialog& d, int slot, const QString& label, const QString& values) {
        auto* combo = d.findChild<QComboBox*>(QString("parameter%1").arg(slot));
        const int at = combo->findText(label);
        ASSERT_GE(at, 0) << label.toStdString();
        combo->setCurrentIndex(at);
        auto* edit = d.findChild<QLineEdit*>(QString("values%1").arg(slot));
        edit->selectAll();
        edit->insert(values);
    }
    static void click(QWidget& w, const char* name) {
        auto* b = w.findChild<QPushButton*>(name);
        ASSERT_TRUE(b) << name;
        b->click();
    }

    // The 2 x 3 sweep of these tests, from the dialog: Benzimidazole alone or
    // with Dithiocarbamate, three doses of Benzimidazole, four seasons.
    void startSmallSweep() {
        const bool started = setUp([](StrategySetupDialog& d) {
            fill(d, 1, "Sprayed Fungicides (select)", "3/0, 3/1");
            fill(d, 2, "Dose of Benzimidazole (dose3)", "0.5 to 2 doubling");
            d.findChild<QSpinBox*>("seasons")->setValue(4);
            d.findChild<QCheckBox*>("untilCheck")->setChecked(true);
            d.findChild<QComboBox*>("untilFungicide")->setCurrentIndex(2);
            d.findChild<QDoubleSpinBox*>("untilPercent")->setValue(50);
            EXPECT_TRUE(d.summary().startsWith(QString("6 combinations \u00d7 4 seasons")))
                << d.summary().toStdString();
            click(d, "start");
        });
        ASSERT_TRUE(started);
        ASSERT_TRUE(strategies->waitUntilDone(60000));
    }
    std::string batchCsv(const std::string& name) {
        const std::string out = path(name.c_str());
        const std::string command = std::string(SPORAVEL_BATCH_PROGRAM) +
                                    " --years 4 --vary select=3/0,3/1 --vary 'dose3=0.5 to 2 doubling'"
                                    " --until 3:50 --sweep-csv '" +
                                    out + "' > /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return readFile(out);
    }

    std::unique_ptr<StrategiesWindow> strategies;
};

TEST_F(StrategiesTest, SweepFromTheDialogGivesTheBatchRunnersTableAndCsv) {
    startSmallSweep();
    const std::string expected = batchCsv("batch.csv");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(strategies->results().csv(), expected);

    // The table shows every line's fields, one row per combination.
    const auto expectedLines = lines(expected);
    ASSERT_EQ(expectedLines.size(), 7u);
    SweepTableModel* model = strategies->model();
    ASSERT_EQ(model->rowCount(), 6);
    ASSERT_EQ(model->columnCount(), static_cast<int>(fields(expectedLines[0]).size()));
    // Its CSV text stays whole; what it shows is the same number to at most 6 significant digits.
    for (int r = 0; r < 6; ++r) {
        const auto f = fields(expectedLines[r + 1]);
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex at = model->index(r, c);
            EXPECT_EQ(at.data(SweepTableModel::kCsvTextRole).toString().toStdString(), f[c]) << r << "," << c;
            const QString shown = at.data().toString();
            bool number = false;
            const double csv = QString::fromStdString(f[c]).toDouble(&number);
            if (!number || f[c].find('/') != std::string::npos) continue;
            EXPECT_NEAR(shown.toDouble(), csv, std::fabs(csv) * 5e-6) << shown.toStdString() << " for " << f[c];
            QString digits = shown.section('e', 0, 0);
            digits.remove('-').remove('.');
            while (digits.startsWith('0')) digits.remove(0, 1);
            EXPECT_LE(digits.size(), 6) << shown.toStdString();
        }
    }
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Dose of Benzimidazole (dose3)");

    // Export CSV: byte for byte the batch runner's file.
    prompts.files.push_back(QString::fromStdString(path("window.csv")));
    click(*strategies, "exportCsv");
    EXPECT_EQ(readFile(path("window.csv")), expected);
    EXPECT_TRUE(strategies->statusText().startsWith("Done: 6 combinations")) << strategies->statusText().toStdString();
}

TEST_F(StrategiesTest, TableSortsNumericallyWithNoValueLast) {
    startSmallSweep();
    SweepTableModel* model = strategies->model();
    const int columns = model->columnCount();
    for (int column = 0; column < columns; ++column)
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            strategies->table()->sortByColumn(column, order);
            bool seenNaN = false;
            double previous = order == Qt::AscendingOrder ? -INFINITY : INFINITY;
            for (int r = 0; r < model->rowCount(); ++r) {
                const double v = model->index(r, column).data(Qt::UserRole).toDouble();
                if (std::isnan(v)) {
                    seenNaN = true;
                    continue;
                }
                EXPECT_FALSE(seenNaN) << "a value after an empty cell, column " << column;
                if (order == Qt::AscendingOrder) EXPECT_GE(v, previous) << "column " << column;
                else EXPECT_LE(v, previous) << "column " << column;
                previous = v;
            }
        }
    // Sorting changes the view only: the CSV stays in index order.
    EXPECT_EQ(strategies->results().csv(), batchCsv("batch.csv"));
}

struct Refusal {
    const char* label;
    const char* values;
    const char* named;  // a word the message must hold
};

TEST_F(StrategiesTest, TheDialogRefusesWhatTheSweepRefusesNamingTheField) {
    const Refusal cases[] = {
        {"Latent Period, days (latentPeriod)", "0, 5", "latentPeriod"},
        {"Dose of Benzimidazole (dose3)", "0.5, x", "dose3"},
        {"Length of Season, days (seasonLength)", "90 to 100 in 3 steps, 2000", "seasonLength"},
        {"Subpopulations (subpops)", "4, 8", "subpops"},
        {"Mutation Rate of Benzimidazole, % (mutationRate3)", "50, 150", "mutationRate3"},
    };
    for (const Refusal& c : cases) {
        prompts.messages.clear();
        const bool started = setUp([&](StrategySetupDialog& d) {
            fill(d, 1, c.label, c.values);
            EXPECT_TRUE(d.summary().contains(c.named)) << d.summary().toStdString();
            click(d, "start");
        });
        EXPECT_FALSE(started) << c.values;
        EXPECT_TRUE(stillOpen) << c.values;
        ASSERT_EQ(prompts.messages.size(), 1u) << c.values;
        EXPECT_TRUE(prompts.messages[0].text.contains(c.named)) << prompts.messages[0].text.toStdString();
        EXPECT_TRUE(prompts.messages[0].text.contains("Parameter 1")) << prompts.messages[0].text.toStdString();
        EXPECT_FALSE(strategies->running());
    }
}

TEST_F(StrategiesTest, DoseMapCellsCarryTheColoursOfTheirValues) {
    startSmallSweep();
    const auto columns = plottableColumns(strategies->results().settings);
    for (int column : columns) {
        strategies->setPlotColumn(column);
        QApplication::processEvents();
        QWidget* canvas = strategies->plot();
        const QImage image = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const PlotChoice choice = strategies->plotChoice();
        ASSERT_EQ(choice.column, column);
        const auto g = doseMapGeometry(strategies->results(), choice, canvas->size(), canvas->font());
        ASSERT_TRUE(g);
        ASSERT_EQ(g->rows, 2);
        ASSERT_EQ(g->columns, 3);
        double lowest = INFINITY, highest = -INFINITY;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c) {
                const auto* row = strategies->results().find(cellCombination(strategies->results(), choice, r, c));
                ASSERT_TRUE(row);
                const double v = row->number(static_cast<std::size_t>(column));
                if (std::isfinite(v)) lowest = std::min(lowest, v), highest = std::max(highest, v);
                // A corner of the cell, clear of the printed value.
                const QRect cell = g->cell(r, c);
                const QColor shown = image.pixelColor(cell.topLeft() + QPoint(2, 2));
                const QColor want = valueColour(v, g->low, g->high);
                EXPECT_LE(std::abs(shown.red() - want.red()) + std::abs(shown.green() - want.green()) +
                              std::abs(shown.blue() - want.blue()),
                          6)
                    << "column " << column << " cell " << r << "," << c;
            }
        // The scale spans the shown values: the lowest at its bottom colour.
        if (std::isfinite(lowest) && highest > lowest) {
            EXPECT_DOUBLE_EQ(g->low, lowest);
            EXPECT_DOUBLE_EQ(g->high, highest);
            EXPECT_EQ(valueColour(highest, g->low, g->high), scaleColour(1.0));
        }
    }
    // The SVG and PNG figures come from the same painting.
    prompts.files.push_back(QString::fromStdString(path("map.png")));
    click(*strategies, "savePlot");
    QImage saved(QString::fromStdString(path("map.png")));
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32),
              strategies->plotImage().convertToFormat(QImage::Format_RGB32));
    prompts.files.push_back(QString::fromStdString(path("map.svg")));
    click(*strategies, "savePlot");
    EXPECT_NE(readFile(path("map.svg")).find("<svg"), std::string::npos);
}

TEST_F(StrategiesTest, OneVariedParameterIsALineThroughItsValues) {
    sweep::Settings settings;
    settings.years = 3;
    settings.variations.resize(1);
    settings.variations[0].name = "latentPeriod";
    ASSERT_EQ(sweep::parseValues("latentPeriod", "6 to 12 in 4 steps", settings.variations[0].values), "");
    ASSERT_TRUE(strategies->start(settings));
    ASSERT_TRUE(strategies->waitUntilDone(60000));
    ASSERT_EQ(strategies->results().rows.size(), 4u);
    EXPECT_FALSE(doseMapGeometry(strategies->results(), strategies->plotChoice(), QSize(600, 400), QFont()));
    const QImage image = strategies->plotImage();
    const QColor line(33, 102, 172);
    int solid = 0;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) solid += image.pixelColor(x, y) == line;
    EXPECT_GT(solid, 100) << "no line drawn";
}

TEST_F(StrategiesTest, CancelStopsALongSweepAtOnceAndKeepsAConsistentTable) {
    sweep::Settings settings;
    settings.years = 150;
    settings.jobs = 0;
    settings.variations.resize(2);
    settings.variations[0].name = "dose3";
    ASSERT_EQ(sweep::parseValues("dose3", "0.1 to 2 in 400 steps", settings.variations[0].values), "");
    settings.variations[1].name = "select";
    ASSERT_EQ(sweep::parseValues("select", "3/0, 3/1, 3/2", settings.variations[1].values), "");
    ASSERT_TRUE(strategies->start(settings));
    // The main window stays usable meanwhile.
    QElapsedTimer clock;
    clock.start();
    while (strategies->results().rows.size() < 3 && clock.elapsed() < 30000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        command(cmd::FirstCurve);
    }
    ASSERT_TRUE(strategies->running()) << "the sweep ended before Cancel";
    ASSERT_GE(strategies->results().rows.size(), 3u);

    QElapsedTimer cancelClock;
    cancelClock.start();
    click(*strategies, "cancelSweep");
    EXPECT_LT(cancelClock.elapsed(), 500);
    EXPECT_FALSE(strategies->running());
    const auto& r = strategies->results();
    ASSERT_LT(r.rows.size(), r.total);
    EXPECT_EQ(strategies->model()->rowCount(), static_cast<int>(r.rows.size()));
    EXPECT_TRUE(strategies->statusText().startsWith("Cancelled")) << strategies->statusText().toStdString();
    // Each kept row is what its combination gives run on its own.
    for (std::size_t k = 1; k < r.rows.size(); ++k) EXPECT_LT(r.rows[k - 1].index, r.rows[k].index);
    for (const sweep::Row* row : {&r.rows.front(), &r.rows.back()}) {
        sweep::Settings one = settings;
        for (std::size_t i = 0; i < one.variations.size(); ++i) one.variations[i].values = {row->values[i]};
        const auto alone = sweep::run(s, one);
        ASSERT_EQ(alone.rows.size(), 1u);
        auto a = fields(alone.rows[0].line), b = fields(row->line);
        a.erase(a.begin());
        b.erase(b.begin());
        EXPECT_EQ(a, b);
    }
    // The exported CSV holds the header and exactly the kept rows.
    prompts.files.push_back(QString::fromStdString(path("partial.csv")));
    click(*strategies, "exportCsv");
    const auto written = lines(readFile(path("partial.csv")));
    ASSERT_EQ(written.size(), r.rows.size() + 1);
    EXPECT_EQ(written[0], sweep::header(settings));
    EXPECT_EQ(written.back(), r.rows.back().line);
}

TEST_F(StrategiesTest, UseThisStrategySetsTheRowsValuesBetweenSeasonsOnly) {
    startSmallSweep();
    QTableView* table = strategies->table();
    SweepTableModel* model = strategies->model();
    int chosen = -1;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 1).data().toString() == "3/1" && model->index(r, 2).data().toString() == "2") chosen = r;
    ASSERT_GE(chosen, 0);

    // While a season runs the scenario keeps its values.
    command(cmd::Run);
    ASSERT_TRUE(s.seasonInProgress && !s.seasonFinished);
    table->setCurrentIndex(model->index(chosen, 0));
    click(*strategies, "useStrategy");
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.contains("between seasons"));
    EXPECT_NE(s.selectedFungicides[1], 1);

    command(cmd::ToEnd);
    ASSERT_TRUE(s.seasonFinished);
    s.scenarioModified = 0;
    click(*strategies, "useStrategy");
    EXPECT_EQ(s.selectedFungicides[0], 3);
    EXPECT_EQ(s.selectedFungicides[1], 1);
    int sprays = 0;
    for (const auto& e : s.fungicides[3].schedule)
        if (e.day != 0) {
            ++sprays;
            EXPECT_EQ(e.dose, 2.0);
        }
    EXPECT_GT(sprays, 0);
    EXPECT_EQ(s.scenarioModified, 1);
    EXPECT_EQ(sweep::currentValue(s, "select"), "3/1");
    EXPECT_TRUE(strategies->statusText().contains("select = 3/1")) << strategies->statusText().toStdString();
}

TEST_F(StrategiesTest, CommandLineIsOfferedForASavedScenarioAndGivesTheSameCsv) {
    // Not saved yet: it says to save first.
    setUp([&](StrategySetupDialog& d) {
        fill(d, 1, "Dose of Benzimidazole (dose3)", "0.25, 1");
        click(d, "commandLine");
    });
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.startsWith("Save the scenario first"));

    ASSERT_TRUE(storage::saveSeason(doc, path("START.SSN")));
    doc.resolvedPath = doc.documentPath = path("START.SSN");
    s.scenarioModified = 0;
    prompts.messages.clear();
    const bool started = setUp([&](StrategySetupDialog& d) {
        fill(d, 1, "Dose of Benzimidazole (dose3)", "0.25, 1");
        d.findChild<QSpinBox*>("seasons")->setValue(2);
        click(d, "commandLine");
        click(d, "start");
    });
    ASSERT_TRUE(started);
    ASSERT_TRUE(strategies->waitUntilDone(60000));
    ASSERT_EQ(prompts.messages.size(), 1u);
    const QString line = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(prompts.messages[0].text.endsWith(line));
    ASSERT_TRUE(line.startsWith("sporavel-batch ")) << line.toStdString();
    const std::string command = "cd '" + dir.path().toStdString() + "' && " + SPORAVEL_BATCH_PROGRAM +
                                line.mid(QString("sporavel-batch").size()).toStdString() + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(readFile(path("sweep.csv")), strategies->results().csv());
}

TEST_F(StrategiesTest, MenuItemOpensTheSetUpBetweenSeasonsAndF1ShowsItsHelp) {
    ASSERT_TRUE(window->action(cmd::CompareStrategies));
    EXPECT_EQ(itemText(cmd::CompareStrategies), "Compare &Strategies...");
    EXPECT_TRUE(enabled(cmd::CompareStrategies));
    EXPECT_TRUE(desktop::HelpWindow::hasTopic(cmd::CompareStrategies));
    command(cmd::Run);
    EXPECT_FALSE(enabled(cmd::CompareStrategies));  // a season is running
    command(cmd::CompareStrategies);
    EXPECT_EQ(window->strategiesWindow(), nullptr);
    command(cmd::ToEnd);
    EXPECT_TRUE(enabled(cmd::CompareStrategies));

    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<StrategySetupDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        shown = true;
        QTest::keyClick(dialog, Qt::Key_F1);
        dialog->reject();
    });
    command(cmd::CompareStrategies);
    EXPECT_TRUE(shown);
    ASSERT_TRUE(window->strategiesWindow());
    ASSERT_TRUE(window->helpWindow());
    EXPECT_EQ(window->helpWindow()->topic(), cmd::CompareStrategies);
}

}  // namespace
