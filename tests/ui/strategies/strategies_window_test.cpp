// The "Compare Strategies" window: a sweep set up in its dialog gives the
// batch runner's table and CSV, the dialog refuses what the sweep refuses
// (naming the field), the dose map's cells carry their values' colours,
// Cancel stops a long sweep at once and keeps a consistent partial table,
// "Use This Strategy" sets the chosen values, and the command line it offers
// gives the same CSV.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "engine/sweep.h"
#include "model/scenario.h"
#include "storage/season_file.h"
#include "ui/app/help_window.h"
#include "ui/economics/economics_window.h"
#include "ui/history/history_window.h"
#include "ui/strategies/strategies_window.h"

#include "support/test_support.h"
#include "ui_fixture.h"

using sporavel::testing::readFile;

using namespace sporavel;
using namespace sporavel::desktop;
using sporavel::testing::MainWindowTest;

namespace {

// Splits only the first line of `line` at every comma, stopping at the first '\n'. `out` starts
// with one empty field, so an empty line gives {""} and "a,,b" gives {"a", "", "b"}. The field
// count therefore always equals the comma count plus one, which is what the column checks compare
// against.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == '\n') break;
        if (c == ',') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

// Cuts `text` after each '\n` and keeps that newline on each piece. This lets the pieces be
// compared whole with `Row::line` and `sweep::header(...)`, as the partial-export check does. For
// example, "h\n1\n" gives {"h\n", "1\n"}.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        out.push_back(text.substr(start, end - start + 1));
        // When no newline remains, `find` returns npos and `start` jumps to the end, which ends
        // the loop.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

// The fixture builds a `StrategiesWindow` on the main-window fixture's `doc`, `prompts` and
// `window`. The tests can then read the same scenario `s`, queue answers in `prompts.files`, and
// inspect `prompts.messages` that the strategies window produced.
class StrategiesTest : public MainWindowTest {
protected:
    void SetUp() override {
        // Must run first: it creates `doc`, `prompts` and `window`, which the strategies window is
        // built on.
        MainWindowTest::SetUp();
        strategies = std::make_unique<StrategiesWindow>(doc, prompts, *window);
        strategies->resize(1100, 620);
        strategies->show();
        // Lets the show and resize be handled before a test grabs the plot or measures the canvas.
        QApplication::processEvents();
    }
    void TearDown() override {
        // The strategies window is destroyed before the base fixture tears down the main window
        // and document it was constructed with.
        strategies.reset();
        MainWindowTest::TearDown();
    }

    // Opens the set-up dialog, lets `act` fill it in and press its buttons;
    // a dialog still open afterwards is cancelled (`stillOpen`).
    bool setUp(const std::function<void(StrategySetupDialog&)>& act) {
        bool started = false;
        // `newSweep` runs the dialog modally and `started` takes its return value. `ran` is false
        // only if no `StrategySetupDialog` appeared; that is reported but does not end the test,
        // so callers still get `started`.
        const bool ran = onNextModal<StrategySetupDialog>([&] { started = strategies->newSweep(); }, act);
        EXPECT_TRUE(ran) << "no set-up dialog";
        return started;
    }
    // Chooses the item whose text matches `label` exactly in the combo named "parameter<slot>". An
    // ASSERT here returns from `fill` only, not from the calling test.
    static void fill(StrategySetupDialog& d, int slot, const QString& label, const QString& values) {
        auto* combo = d.findChild<QComboBox*>(QString("parameter%1").arg(slot));
        const int at = combo->findText(label);
        ASSERT_GE(at, 0) << label.toStdString();
        combo->setCurrentIndex(at);
        auto* edit = d.findChild<QLineEdit*>(QString("values%1").arg(slot));
        // `selectAll` followed by `insert` replaces whatever the field held, including values the
        // dialog brought back for that parameter, the way typing over a selection would.
        edit->selectAll();
        edit->insert(values);
    }
    // Buttons are found by object name. A missing one fails the test and returns from `click`
    // without clicking.
    static void click(QWidget& w, const char* name) {
        auto* b = w.findChild<QPushButton*>(name);
        ASSERT_TRUE(b) << name;
        b->click();
    }

    // The 2 x 3 sweep of these tests, from the dialog: Benzimidazole alone or
    // with Dithiocarbamate, three doses of Benzimidazole, four seasons.
    void startSmallSweep() {
        // "0.5 to 2 doubling" gives 0.5, 1 and 2; with the two selections that makes 2 × 3 = 6
        // combinations, which the summary check confirms before start.
        const bool started = setUp([](StrategySetupDialog& d) {
            fill(d, 1, "Sprayed Fungicides (select)", "3/0, 3/1");
            fill(d, 2, "Dose of Benzimidazole (dose3)", "0.5 to 2 doubling");
            d.findChild<QSpinBox*>("seasons")->setValue(4);
            // These until settings and the four seasons must stay in step with the batch command
            // in `batchCsv` (`--years 4`, `--until 3:50`), since the first test compares the two
            // CSVs byte for byte.
            d.findChild<QCheckBox*>("untilCheck")->setChecked(true);
            d.findChild<QComboBox*>("untilFungicide")->setCurrentIndex(2);
            d.findChild<QDoubleSpinBox*>("untilPercent")->setValue(50);
            EXPECT_TRUE(d.summary().startsWith(QString("6 combinations \u00d7 4 seasons")))
                << d.summary().toStdString();
            click(d, "start");
        });
        ASSERT_TRUE(started);
        // Waits up to 60 s for every combination to finish. As in `fill`, a failed ASSERT ends
        // only this helper.
        ASSERT_TRUE(strategies->waitUntilDone(60000));
    }
    // Runs the built batch program with the same sweep as `startSmallSweep` and writes its CSV
    // into the test directory. Standard output is discarded, and the returned string is the file's
    // contents.
    std::string batchCsv(const std::string& name) {
        const std::string out = path(name.c_str());
        // Single quotes keep the dose range, with its spaces, and the output path each as one
        // shell argument.
        const std::string command = std::string(SPORAVEL_BATCH_PROGRAM) +
                                    " --years 4 --vary select=3/0,3/1 --vary 'dose3=0.5 to 2 doubling'"
                                    " --until 3:50 --sweep-csv '" +
                                    out + "' > /dev/null";
        // `std::system` returns 0 when the shell command exits successfully; a failure here
        // usually leaves `readFile` returning nothing.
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
    // The model has exactly one column per CSV field, so column c of row r corresponds to field c
    // of line r + 1.
    ASSERT_EQ(model->columnCount(), static_cast<int>(fields(expectedLines[0]).size()));
    // Its CSV text stays whole; what it shows is the same number to at most 6 significant digits.
    for (int r = 0; r < 6; ++r) {
        const auto f = fields(expectedLines[r + 1]);
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex at = model->index(r, c);
            // `kCsvTextRole` returns the exact CSV text of the cell, unrounded.
            EXPECT_EQ(at.data(SweepTableModel::kCsvTextRole).toString().toStdString(), f[c]) << r << "," << c;
            const QString shown = at.data().toString();
            bool number = false;
            const double csv = QString::fromStdString(f[c]).toDouble(&number);
            // Cells that are not numbers, or are selection pairs such as "3/1", are compared only
            // through their CSV text above.
            if (!number || f[c].find('/') != std::string::npos) continue;
            // The tolerance is half a unit in the sixth significant digit. For a CSV value of
            // 2923.0188, the tolerance is about 0.0146, so a shown "2923.02" passes.
            EXPECT_NEAR(shown.toDouble(), csv, std::fabs(csv) * 5e-6) << shown.toStdString() << " for " << f[c];
            // Counts significant digits in the mantissa. "-0.0119119" loses its sign and point to
            // give "00119119", the leading zeros are dropped, and 6 digits remain.
            QString digits = shown.section('e', 0, 0);
            digits.remove('-').remove('.');
            while (digits.startsWith('0')) digits.remove(0, 1);
            EXPECT_LE(digits.size(), 6) << shown.toStdString();
        }
    }
    // Columns 1 and 2 hold the two varied parameters in set-up order; the Use This Strategy test
    // reads selection and dose from the same places.
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Dose of Benzimidazole (dose3)");

    // Export CSV: byte for byte the batch runner's file.
    prompts.files.push_back(QString::fromStdString(path("window.csv")));
    click(*strategies, "exportCsv");
    EXPECT_EQ(readFile(path("window.csv")), expected);
    // The status line reports the finished count after the export.
    EXPECT_TRUE(strategies->statusText().startsWith("Done: 6 combinations")) << strategies->statusText().toStdString();
}

TEST_F(StrategiesTest, TableSortsNumericallyWithNoValueLast) {
    startSmallSweep();
    SweepTableModel* model = strategies->model();
    const int columns = model->columnCount();
    // Every column is sorted both ways through the view. Each pass then reads the model's rows in
    // displayed order.
    for (int column = 0; column < columns; ++column)
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            strategies->table()->sortByColumn(column, order);
            bool seenNaN = false;
            // Starting at -∞ or +∞ lets the first value pass the order check.
            double previous = order == Qt::AscendingOrder ? -INFINITY : INFINITY;
            for (int r = 0; r < model->rowCount(); ++r) {
                // `Qt::UserRole` gives the numeric sort key, with NaN for a cell that has no
                // value.
                const double v = model->index(r, column).data(Qt::UserRole).toDouble();
                // Once an empty cell has been seen, no number may follow it, in either order. This
                // is what "no value last" means here.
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

// One rejected input: the parameter's item text, the values typed for it, and a word the refusal
// must contain.
struct Refusal {
    const char* label;
    const char* values;
    const char* named;  // a word the message must hold
};

TEST_F(StrategiesTest, TheDialogRefusesWhatTheSweepRefusesNamingTheField) {
    // Each row pairs a parameter with a value list the sweep rejects. The word checked in the
    // message is the parameter's `--vary` name.
    const Refusal cases[] = {
        {"Latent Period, days (latentPeriod)", "0, 5", "latentPeriod"},
        {"Dose of Benzimidazole (dose3)", "0.5, x", "dose3"},
        {"Length of Season, days (seasonLength)", "90 to 100 in 3 steps, 2000", "seasonLength"},
        {"Subpopulations (subpops)", "4, 8", "subpops"},
        {"Mutation Rate of Benzimidazole, % (mutationRate3)", "50, 150", "mutationRate3"},
    };
    for (const Refusal& c : cases) {
        // Cleared per case so that the single expected message belongs to this case.
        prompts.messages.clear();
        const bool started = setUp([&](StrategySetupDialog& d) {
            fill(d, 1, c.label, c.values);
            // The summary already names the parameter before Start is pressed.
            EXPECT_TRUE(d.summary().contains(c.named)) << d.summary().toStdString();
            click(d, "start");
        });
        EXPECT_FALSE(started) << c.values;
        // The refusal leaves the dialog open for correction; `setUp` cancels it afterwards.
        EXPECT_TRUE(stillOpen) << c.values;
        ASSERT_EQ(prompts.messages.size(), 1u) << c.values;
        EXPECT_TRUE(prompts.messages[0].text.contains(c.named)) << prompts.messages[0].text.toStdString();
        // The message also names the slot, so the user can tell which row of the dialog is wrong.
        EXPECT_TRUE(prompts.messages[0].text.contains("Parameter 1")) << prompts.messages[0].text.toStdString();
        // A refusal must not start anything in the background.
        EXPECT_FALSE(strategies->running());
    }
}

TEST_F(StrategiesTest, DoseMapCellsCarryTheColoursOfTheirValues) {
    startSmallSweep();
    // Only the columns that `plottableColumns` offers for these settings are tried as map values.
    const auto columns = plottableColumns(strategies->results().settings);
    for (int column : columns) {
        strategies->setPlotColumn(column);
        // Lets the plot repaint for the new column before it is grabbed.
        QApplication::processEvents();
        QWidget* canvas = strategies->plot();
        // Converted to RGB32 so pixel colours compare without alpha.
        const QImage image = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const PlotChoice choice = strategies->plotChoice();
        ASSERT_EQ(choice.column, column);
        // Recomputes the cell layout from the canvas's own size and font, so `g->cell` locates
        // what was painted.
        const auto g = doseMapGeometry(strategies->results(), choice, canvas->size(), canvas->font());
        ASSERT_TRUE(g);
        // Two selections down and three doses across.
        ASSERT_EQ(g->rows, 2);
        ASSERT_EQ(g->columns, 3);
        double lowest = INFINITY, highest = -INFINITY;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c) {
                // `cellCombination` maps a map cell to its combination index, and `find` returns
                // that combination's row.
                const auto* row = strategies->results().find(cellCombination(strategies->results(), choice, r, c));
                ASSERT_TRUE(row);
                const double v = row->number(static_cast<std::size_t>(column));
                // Non-finite values are left out of the range the scale is checked against.
                if (std::isfinite(v)) lowest = std::min(lowest, v), highest = std::max(highest, v);
                // A corner of the cell, clear of the printed value.
                const QRect cell = g->cell(r, c);
                const QColor shown = image.pixelColor(cell.topLeft() + QPoint(2, 2));
                const QColor want = valueColour(v, g->low, g->high);
                // The summed per-channel difference between the painted and the expected colour
                // may be at most 6.
                EXPECT_LE(std::abs(shown.red() - want.red()) + std::abs(shown.green() - want.green()) +
                              std::abs(shown.blue() - want.blue()),
                          6)
                    << "column " << column << " cell " << r << "," << c;
            }
        // The scale spans the shown values: the lowest at its bottom colour.
        if (std::isfinite(lowest) && highest > lowest) {
            EXPECT_DOUBLE_EQ(g->low, lowest);
            EXPECT_DOUBLE_EQ(g->high, highest);
            // The highest value takes the top colour of the scale.
            EXPECT_EQ(valueColour(highest, g->low, g->high), scaleColour(1.0));
        }
    }
    // The SVG and PNG figures come from the same painting.
    prompts.files.push_back(QString::fromStdString(path("map.png")));
    // The same button writes PNG or SVG according to the extension of the path the prompt returns.
    click(*strategies, "savePlot");
    QImage saved(QString::fromStdString(path("map.png")));
    // The saved PNG must equal `plotImage()` pixel for pixel.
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
    // An empty return from `parseValues` means the text parsed. "6 to 12 in 4 steps" yields four
    // values, which is why four rows are expected.
    ASSERT_EQ(sweep::parseValues("latentPeriod", "6 to 12 in 4 steps", settings.variations[0].values), "");
    ASSERT_TRUE(strategies->start(settings));
    ASSERT_TRUE(strategies->waitUntilDone(60000));
    ASSERT_EQ(strategies->results().rows.size(), 4u);
    // With a single varied parameter there is no dose-map layout; the plot is a line instead.
    EXPECT_FALSE(doseMapGeometry(strategies->results(), strategies->plotChoice(), QSize(600, 400), QFont()));
    const QImage image = strategies->plotImage();
    // The exact colour counted as line pixels. Only exact matches count, so more than 100 of them
    // means a line was actually drawn.
    const QColor line(33, 102, 172);
    int solid = 0;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) solid += image.pixelColor(x, y) == line;
    EXPECT_GT(solid, 100) << "no line drawn";
}

TEST_F(StrategiesTest, CancelStopsALongSweepAtOnceAndKeepsAConsistentTable) {
    sweep::Settings settings;
    // 150 seasons across 400 × 3 = 1200 combinations keeps the sweep running well past the point
    // where Cancel is pressed.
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
    // Pumps events for up to 30 s until three rows exist, issuing a main-window command on each
    // turn to show the main window still handles commands meanwhile.
    while (strategies->results().rows.size() < 3 && clock.elapsed() < 30000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        command(cmd::FirstCurve);
    }
    // If the sweep had already ended, the Cancel timing below would prove nothing.
    ASSERT_TRUE(strategies->running()) << "the sweep ended before Cancel";
    ASSERT_GE(strategies->results().rows.size(), 3u);

    QElapsedTimer cancelClock;
    cancelClock.start();
    click(*strategies, "cancelSweep");
    // Cancel must return within 500 ms and leave the window no longer running.
    EXPECT_LT(cancelClock.elapsed(), 500);
    EXPECT_FALSE(strategies->running());
    const auto& r = strategies->results();
    // Fewer rows than `total` confirms the sweep really was cut short.
    ASSERT_LT(r.rows.size(), r.total);
    EXPECT_EQ(strategies->model()->rowCount(), static_cast<int>(r.rows.size()));
    EXPECT_TRUE(strategies->statusText().startsWith("Cancelled")) << strategies->statusText().toStdString();
    // Each kept row is what its combination gives run on its own.
    for (std::size_t k = 1; k < r.rows.size(); ++k) EXPECT_LT(r.rows[k - 1].index, r.rows[k].index);
    // The first and last kept rows are re-run alone: each variation is narrowed to that row's
    // value, and all fields but the leading one must match.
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
    // Header plus exactly the kept rows; the last line must be the last kept row.
    ASSERT_EQ(written.size(), r.rows.size() + 1);
    EXPECT_EQ(written[0], sweep::header(settings));
    EXPECT_EQ(written.back(), r.rows.back().line);
}

TEST_F(StrategiesTest, UseThisStrategySetsTheRowsValuesBetweenSeasonsOnly) {
    startSmallSweep();
    QTableView* table = strategies->table();
    SweepTableModel* model = strategies->model();
    int chosen = -1;
    // Finds the row whose selection shows "3/1" and whose dose shows "2".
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
    // The second selection slot keeps its value, proving nothing was applied.
    EXPECT_NE(s.selectedFungicides[1], 1);

    command(cmd::ToEnd);
    ASSERT_TRUE(s.seasonFinished);
    // Reset so that the 1 checked below shows that `useStrategy` itself marked the scenario
    // modified.
    s.scenarioModified = 0;
    click(*strategies, "useStrategy");
    // "3/1" lands as slot 0 = 3 and slot 1 = 1.
    EXPECT_EQ(s.selectedFungicides[0], 3);
    EXPECT_EQ(s.selectedFungicides[1], 1);
    int sprays = 0;
    // Every spray of fungicide 3 after day 0 takes the chosen dose 2. Entries on day 0 are
    // skipped, and at least one spray must exist.
    for (const auto& e : s.fungicides[3].schedule)
        if (e.day != 0) {
            ++sprays;
            EXPECT_EQ(e.dose, 2.0);
        }
    EXPECT_GT(sprays, 0);
    EXPECT_EQ(s.scenarioModified, 1);
    // Reading the value back through the sweep's own names gives the pair that was chosen.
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

    // Saves the scenario and points the document at the file, clearing `scenarioModified` so it
    // counts as saved.
    ASSERT_TRUE(storage::saveSeason(doc, path("START.SSN")));
    doc.resolvedPath = doc.documentPath = path("START.SSN");
    s.scenarioModified = 0;
    prompts.messages.clear();
    const bool started = setUp([&](StrategySetupDialog& d) {
        fill(d, 1, "Dose of Benzimidazole (dose3)", "0.25, 1");
        d.findChild<QSpinBox*>("seasons")->setValue(2);
        // Command Line is pressed before Start in the same dialog. Its message ends with the line
        // that was put on the clipboard.
        click(d, "commandLine");
        click(d, "start");
    });
    ASSERT_TRUE(started);
    ASSERT_TRUE(strategies->waitUntilDone(60000));
    ASSERT_EQ(prompts.messages.size(), 1u);
    const QString line = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(prompts.messages[0].text.endsWith(line));
    ASSERT_TRUE(line.startsWith("sporavel-batch ")) << line.toStdString();
    // The command runs from the test directory, with the built program in place of the leading
    // "sporavel-batch", so any relative file names in the line resolve there.
    const std::string command = "cd '" + dir.path().toStdString() + "' && " + SPORAVEL_BATCH_PROGRAM +
                                line.mid(QString("sporavel-batch").size()).toStdString() + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The offered line writes `sweep.csv` in that directory, and it must match the window's CSV
    // exactly.
    EXPECT_EQ(readFile(path("sweep.csv")), strategies->results().csv());
}

TEST_F(StrategiesTest, MenuItemOpensTheSetUpBetweenSeasonsAndF1ShowsItsHelp) {
    ASSERT_TRUE(window->action(cmd::CompareStrategies));
    EXPECT_EQ(itemText(cmd::CompareStrategies), "Compare &Strategies...");
    EXPECT_TRUE(enabled(cmd::CompareStrategies));
    EXPECT_TRUE(desktop::HelpWindow::hasTopic(cmd::CompareStrategies));
    command(cmd::Run);
    // The item is disabled while a season runs, and issuing the command then opens no strategies
    // window.
    EXPECT_FALSE(enabled(cmd::CompareStrategies));  // a season is running
    command(cmd::CompareStrategies);
    EXPECT_EQ(window->strategiesWindow(), nullptr);
    command(cmd::ToEnd);
    EXPECT_TRUE(enabled(cmd::CompareStrategies));

    bool shown = false;
    // The zero-delay timer fires once the modal loop inside `command(...)` is running. It presses
    // F1 in the dialog and rejects it.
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
    // F1 in the set-up opened the help window at this command's topic.
    EXPECT_EQ(window->helpWindow()->topic(), cmd::CompareStrategies);
}

}  // namespace

namespace {

// Benzimidazole alone at 0.1 goes out of control in year 4 before resistance
// to it reaches 50 %; with Dithiocarbamate it never does.
sweep::Settings failingSweep() {
    // 30 seasons over two selections × three doses gives six combinations, each stopped by the
    // until rule on fungicide 3 at 50 %.
    sweep::Settings settings;
    settings.years = 30;
    settings.variations.resize(2);
    settings.variations[0].name = "select";
    EXPECT_EQ(sweep::parseValues("select", "3/0, 3/1", settings.variations[0].values), "");
    settings.variations[1].name = "dose3";
    EXPECT_EQ(sweep::parseValues("dose3", "0.1, 0.5, 2", settings.variations[1].values), "");
    // The same rule as the batch runner's `--until 3:50`.
    settings.until = sweep::Until{3, 50.0};
    return settings;
}

// Sum of absolute red, green and blue differences, from 0 for equal colours up to 765.
int colourDistance(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

}  // namespace

TEST_F(StrategiesTest, RowsSweptBeforeOpenKeepTheirScenarioAndAreNotAppliedToTheNewOne) {
    // OTHER.SSN and FIRST.SSN are saves of the same scenario; FIRST.SSN is then made the open
    // document.
    ASSERT_TRUE(storage::saveSeason(doc, path("OTHER.SSN")));
    ASSERT_TRUE(storage::saveSeason(doc, path("FIRST.SSN")));
    doc.resolvedPath = doc.documentPath = path("FIRST.SSN");
    doc.documentName = "FIRST.SSN";
    ASSERT_TRUE(strategies->start(failingSweep()));
    // The title names the file and point the rows were swept from, taken when the sweep starts.
    EXPECT_EQ(strategies->windowTitle(), "Compare Strategies - rows swept from FIRST.SSN, before its first season");

    // File > Open while the sweep runs: it finishes on the scenario it started from.
    prompts.files.push_back(QString::fromStdString(path("OTHER.SSN")));
    // File > Open while the sweep runs switches the document, but the sweep keeps the scenario it
    // started from and still yields all six rows.
    command(cmd::Open);
    ASSERT_EQ(doc.documentName, "OTHER.SSN");
    ASSERT_TRUE(strategies->waitUntilDone(60000));
    ASSERT_EQ(strategies->results().rows.size(), 6u);
    EXPECT_TRUE(strategies->windowTitle().contains("rows swept from FIRST.SSN, before its first season"))
        << strategies->windowTitle().toStdString();
    EXPECT_TRUE(strategies->windowTitle().contains("not the scenario open now"));

    // Use This Strategy refuses the old scenario's rows and changes nothing.
    const Scenario before = s;
    prompts.messages.clear();
    strategies->table()->setCurrentIndex(strategies->model()->index(4, 0));
    click(*strategies, "useStrategy");
    ASSERT_EQ(prompts.messages.size(), 1u);
    // The refusal names both the scenario the rows came from and the one open now.
    EXPECT_TRUE(prompts.messages[0].text.contains("FIRST.SSN, before its first season"))
        << prompts.messages[0].text.toStdString();
    EXPECT_TRUE(prompts.messages[0].text.contains("OTHER.SSN"));
    EXPECT_EQ(sweep::currentValue(s, "select"), sweep::currentValue(before, "select"));
    EXPECT_EQ(sweep::currentValue(s, "dose3"), sweep::currentValue(before, "dose3"));
    EXPECT_EQ(s.scenarioModified, before.scenarioModified);

    // New is another scenario too; a sweep of it is usable again.
    command(cmd::New);
    EXPECT_TRUE(strategies->windowTitle().contains("not the scenario open now"));
    ASSERT_TRUE(strategies->start(failingSweep()));
    ASSERT_TRUE(strategies->waitUntilDone(60000));
    EXPECT_FALSE(strategies->windowTitle().contains("not the scenario open now"));
    EXPECT_TRUE(strategies->fromOpenScenario());
}

TEST_F(StrategiesTest, ARunOutOfControlBeforeItsLifeIsAFailureNotADurableStrategy) {
    ASSERT_TRUE(strategies->start(failingSweep()));
    ASSERT_TRUE(strategies->waitUntilDone(60000));
    const auto& r = strategies->results();
    ASSERT_EQ(r.rows.size(), 6u);
    // Combination 0 is 3/0 at dose 0.1, which the helper's comment says goes out of control before
    // resistance reaches 50 %.
    const sweep::Row* failed = r.find(0);  // 3/0 at 0.1
    ASSERT_TRUE(failed);
    // `lifeCutShort` classes the row as a failure, and it records the season it went out of
    // control.
    ASSERT_TRUE(sweep::lifeCutShort(r.settings, *failed));
    ASSERT_GT(failed->outcome.outOfControlYear, 0);
    const int lifeColumn = 1 + 2 + 2;
    SweepTableModel* model = strategies->model();

    // The table: its own word and colour, the CSV still empty.
    const QModelIndex cell = model->index(0, lifeColumn);
    EXPECT_EQ(cell.data().toString(), QString("out of control in year %1").arg(failed->outcome.outOfControlYear));
    // The table shows words for the failure while its CSV text stays empty; the cell also has a
    // background colour and a tooltip.
    EXPECT_EQ(cell.data(SweepTableModel::kCsvTextRole).toString(), "");
    EXPECT_TRUE(cell.data(Qt::BackgroundRole).value<QColor>().isValid());
    EXPECT_TRUE(cell.data(Qt::ToolTipRole).toString().contains("out of control"));
    // A life never reached reads so, and is not a failure.
    for (int row = 0; row < model->rowCount(); ++row) {
        const sweep::Row* shown = model->rowAt(row);
        if (!sweep::lifeCutShort(r.settings, *shown) && shown->outcome.effectiveLife == 0) {
            EXPECT_EQ(model->index(row, lifeColumn).data().toString(), "not reached");
        }
    }

    // Sorted by the life, ascending: the failures first, as the shortest lives.
    strategies->table()->sortByColumn(lifeColumn, Qt::AscendingOrder);
    EXPECT_TRUE(sweep::lifeCutShort(r.settings, *model->rowAt(0)));
    bool pastFailures = false;
    for (int row = 0; row < model->rowCount(); ++row) {
        const bool cut = sweep::lifeCutShort(r.settings, *model->rowAt(row));
        EXPECT_FALSE(cut && pastFailures) << "a failure after a reached life, row " << row;
        pastFailures = pastFailures || !cut;
    }
    // Descending, every reached life comes before the first failure.
    strategies->table()->sortByColumn(lifeColumn, Qt::DescendingOrder);
    int lastReached = -1, firstFailure = model->rowCount();
    for (int row = 0; row < model->rowCount(); ++row) {
        const sweep::Row* shown = model->rowAt(row);
        if (sweep::lifeCutShort(r.settings, *shown)) firstFailure = std::min(firstFailure, row);
        else if (shown->outcome.effectiveLife > 0) lastReached = row;
    }
    EXPECT_LT(lastReached, firstFailure) << "descending: the failures after every reached life";

    // The dose map: the failure's cell in the failure colour, not the grey of "not reached".
    strategies->setPlotColumn(lifeColumn);
    QApplication::processEvents();
    QWidget* canvas = strategies->plot();
    const QImage image = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto g = doseMapGeometry(r, strategies->plotChoice(), canvas->size(), canvas->font());
    ASSERT_TRUE(g);
    const QColor failure = image.pixelColor(g->cell(0, 0).topLeft() + QPoint(2, 2));
    EXPECT_LE(colourDistance(failure, QColor(190, 30, 45)), 6) << failure.name().toStdString();
    EXPECT_GT(colourDistance(failure, valueColour(NAN, 0, 1)), 100);
    // The key under the map explains both marks: its red swatch is there.
    int redBelowMap = 0;
    for (int y = g->map.bottom() + 1; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (colourDistance(image.pixelColor(x, y), QColor(190, 30, 45)) < 10) ++redBelowMap;
    EXPECT_GT(redBelowMap, 20);

    // The line plot draws the failure too: a red cross.
    sweep::Settings one = failingSweep();
    // Only the dose varies now, with the scenario's own selection set to 3/0, so combination 0 at
    // dose 0.1 fails again.
    one.variations.erase(one.variations.begin());  // Benzimidazole alone (the scenario's own selection)
    s.selectedFungicides[0] = 3;
    s.selectedFungicides[1] = 0;
    ASSERT_TRUE(strategies->start(one));
    ASSERT_TRUE(strategies->waitUntilDone(60000));
    ASSERT_TRUE(sweep::lifeCutShort(strategies->results().settings, *strategies->results().find(0)));
    // One less than `lifeColumn`, matching this sweep's single varied parameter in place of two.
    strategies->setPlotColumn(1 + 1 + 2);
    const QImage line = strategies->plotImage();
    int red = 0;
    for (int y = 0; y < line.height(); ++y)
        for (int x = 0; x < line.width(); ++x)
            if (colourDistance(line.pixelColor(x, y), QColor(190, 30, 45)) < 60) ++red;
    EXPECT_GT(red, 40);
}

TEST_F(StrategiesTest, RowsAppearAsTheirCombinationsFinishWhileTheCsvStaysInIndexOrder) {
    // Combination 0 runs every season (Dithiocarbamate holds the epidemic);
    // the others, Benzimidazole alone, go out of control within a few seasons.
    sweep::Settings settings;
    // 2000 seasons keeps combination 0 running long after the 39 failing ones finish, given the
    // until-free settings.
    settings.years = 2000;
    settings.jobs = 0;
    settings.variations.resize(1);
    settings.variations[0].name = "select";
    std::string pairs = "3/1";
    // One "3/1" followed by 39 "3/0" gives 40 combinations.
    for (int k = 0; k < 39; ++k) pairs += ", 3/0";
    ASSERT_EQ(sweep::parseValues("select", pairs, settings.variations[0].values), "");
    ASSERT_TRUE(strategies->start(settings));
    // While the first combination still runs, the finished ones are in the table already.
    QElapsedTimer clock;
    clock.start();
    std::size_t seenWhileFirstRan = 0;
    // While combination 0 is missing from the results, records the largest row count seen, for up
    // to 60 s.
    while (strategies->running() && clock.elapsed() < 60000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!strategies->results().find(0))
            seenWhileFirstRan = std::max(seenWhileFirstRan, strategies->results().rows.size());
    }
    ASSERT_FALSE(strategies->running());
    // Rows can only finish beside combination 0 when more than one hardware thread is available;
    // at least 30 of the other 39 must show up first.
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GE(seenWhileFirstRan, 30u) << "rows waited for the first combination";
        EXPECT_EQ(strategies->model()->rowCount(), 40);
    }
    // In the end: the same CSV as the batch runner's order, and the table in the combinations' order.
    EXPECT_EQ(strategies->results().csv(), sweep::run(s, settings).csv());
    for (int row = 0; row < strategies->model()->rowCount(); ++row)
        EXPECT_EQ(strategies->model()->rowAt(row)->index, static_cast<std::uint64_t>(row));
}

TEST(SweepResult, RowsAddedOutOfOrderAreFoundAndWrittenInIndexOrder) {
    // Rows are added in the order 2, 0, 3, 1, and `find` must still locate each index and return
    // nothing for 4.
    sweep::Result r;
    r.header = "index\n";
    for (std::uint64_t i : {2u, 0u, 3u, 1u}) {
        sweep::Row row;
        row.index = i;
        row.line = std::to_string(i) + "\n";
        r.add(std::move(row));
    }
    for (std::uint64_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(r.find(i));
        EXPECT_EQ(r.find(i)->index, i);
    }
    EXPECT_FALSE(r.find(4));
    // `csv()` writes in index order even before `sortRows`, and `sortRows` leaves that text
    // unchanged while putting index 0 first in `rows`.
    EXPECT_EQ(r.csv(), "index\n0\n1\n2\n3\n");
    r.sortRows();
    EXPECT_EQ(r.rows.front().index, 0u);
    EXPECT_EQ(r.csv(), "index\n0\n1\n2\n3\n");
}

// A typed search text and the `--vary` name it should select.
struct Typed {
    const char* text;
    const char* name;  // the --vary name it means
};

TEST_F(StrategiesTest, TheSetUpKeepsWhatWasTyped) {
    // A parameter is found by any part of its label or its name, spaces included.
    setUp([](StrategySetupDialog& d) {
        auto* box = d.findChild<QComboBox*>("parameter2");
        const Typed cases[] = {{"Dose of Benzimidazole", "dose3"}, {"dose3", "dose3"},
                               {"latent", "latentPeriod"},         {"LATENT PERIOD", "latentPeriod"},
                               {"mutationRate2", "mutationRate2"}, {"length of season", "seasonLength"}};
        // `matchParameter` finds an item by any part of its label or name, ignoring case ("LATENT
        // PERIOD" finds latentPeriod). It returns -1 when nothing matches.
        for (const Typed& c : cases) {
            const int at = matchParameter(*box, c.text);
            ASSERT_GE(at, 0) << c.text;
            EXPECT_EQ(box->itemData(at).toString(), c.name) << c.text;
        }
        EXPECT_EQ(matchParameter(*box, "no such thing"), -1);
        // Typed into the box, Return chooses it and moves on: the sweep does not start.
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), "Dose of Benzimidazole");
        // The completer popup is hidden so that Return reaches the line edit rather than the
        // popup.
        if (QWidget* popup = box->completer()->popup(); popup->isVisible()) popup->hide();
        // Return in the box picks the match and moves focus to its values field. It neither closes
        // the dialog nor presses Start.
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(box->currentData().toString(), "dose3");
        EXPECT_EQ(d.focusWidget(), d.findChild<QLineEdit*>("values2"));

        // As the keyboard does it: the keys go to the box, which has the
        // focus. Coming by its mnemonic, the box's text is selected, so typing
        // replaces it; Return on a text that names nothing stays there with
        // the text selected, and never starts the sweep.
        auto* first = d.findChild<QComboBox*>("parameter1");
        const QString chosen = first->currentData().toString();
        // A focus-in with `ShortcutFocusReason` stands for arriving by the label's mnemonic, which
        // must select the box's whole text.
        QFocusEvent byMnemonic(QEvent::FocusIn, Qt::ShortcutFocusReason);  // what its label's Alt+1 brings
        QApplication::sendEvent(first, &byMnemonic);
        QApplication::processEvents();
        EXPECT_EQ(first->lineEdit()->selectedText(), first->currentText());
        QTest::keyClicks(first, "no such thing");
        if (QWidget* popup = first->completer()->popup(); popup->isVisible()) popup->hide();
        // Return on text that matches nothing keeps the previous parameter and leaves the typed
        // text selected.
        QTest::keyClick(first, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(first->currentData().toString(), chosen);
        EXPECT_EQ(first->lineEdit()->selectedText(), "no such thing");
        // Because that text is still selected, typing "latent" replaces it, and Return then picks
        // latentPeriod.
        QTest::keyClicks(first, "latent");
        if (QWidget* popup = first->completer()->popup(); popup->isVisible()) popup->hide();
        QTest::keyClick(first, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(first->currentData().toString(), "latentPeriod");
    });
    EXPECT_FALSE(strategies->running());

    // Values typed for a parameter come back when the box returns to it.
    setUp([](StrategySetupDialog& d) {
        fill(d, 1, "Latent Period, days (latentPeriod)", "6, 8, 10");
        auto* box = d.findChild<QComboBox*>("parameter1");
        // Switching the parameter away shows another parameter's values, and switching back
        // restores "6, 8, 10" as typed.
        box->setCurrentIndex(box->findData("dose3"));
        EXPECT_NE(d.findChild<QLineEdit*>("values1")->text(), "6, 8, 10");
        box->setCurrentIndex(box->findData("latentPeriod"));
        EXPECT_EQ(d.findChild<QLineEdit*>("values1")->text(), "6, 8, 10");
    });

    // Seasons of 0 or above 30000 are refused with a message naming the field.
    for (int seasons : {0, 30001}) {
        prompts.messages.clear();
        const bool started = setUp([&](StrategySetupDialog& d) {
            fill(d, 1, "Dose of Benzimidazole (dose3)", "0.5, 1");
            // The spin box itself takes 0 and 30001; the refusal only comes from Start, with a
            // message naming the limit.
            d.findChild<QSpinBox*>("seasons")->setValue(seasons);
            EXPECT_EQ(d.findChild<QSpinBox*>("seasons")->value(), seasons);
            click(d, "start");
        });
        EXPECT_FALSE(started);
        EXPECT_TRUE(stillOpen);
        ASSERT_EQ(prompts.messages.size(), 1u) << seasons;
        EXPECT_TRUE(prompts.messages[0].text.startsWith("Seasons per combination")) << seasons;
        EXPECT_TRUE(prompts.messages[0].text.contains("30000"));
    }
    // Varied twice, and a season longer than the profile: each names its field.
    const std::pair<std::function<void(StrategySetupDialog&)>, QString> named[] = {
        {[](StrategySetupDialog& d) {
             fill(d, 1, "Dose of Benzimidazole (dose3)", "0.5");
             fill(d, 2, "Dose of Benzimidazole (dose3)", "1");
         },
         "Parameter 2, Dose of Benzimidazole (dose3):\nit is varied twice"},
        {[](StrategySetupDialog& d) {
             fill(d, 1, "Length of Season, days (seasonLength)", "100, 250");
             // Below the values, the "accepts" label for slot 1 already tells where the
             // susceptibility profile ends.
             EXPECT_TRUE(d.findChild<QLabel*>("accepts1")->text().contains("susceptibility profile ends on day"));
         },
         "Parameter 1, Length of Season, days (seasonLength):\na season of 250 days"},
    };
    for (const auto& [act, start] : named) {
        prompts.messages.clear();
        setUp([&](StrategySetupDialog& d) {
            act(d);
            click(d, "start");
        });
        ASSERT_EQ(prompts.messages.size(), 1u) << start.toStdString();
        EXPECT_TRUE(prompts.messages[0].text.startsWith(start)) << prompts.messages[0].text.toStdString();
    }

    // A range comes back as typed when New Sweep... reopens.
    const bool started = setUp([](StrategySetupDialog& d) {
        // 1000 doses × 1 season is started and then cancelled at once. The check at 743 also
        // confirms "season" stays singular for a count of one.
        fill(d, 1, "Dose of Benzimidazole (dose3)", "0.01 to 2 in 1000 steps");
        d.findChild<QSpinBox*>("seasons")->setValue(1);
        d.findChild<QCheckBox*>("untilCheck")->setChecked(false);
        EXPECT_TRUE(d.summary().startsWith("1000 combinations \u00d7 1 season =")) << d.summary().toStdString();
        click(d, "start");
    });
    ASSERT_TRUE(started);
    strategies->cancel();
    // Reopening the set-up restores the range text and the chosen parameter. A single value then
    // gives the singular "1 combination".
    setUp([](StrategySetupDialog& d) {
        EXPECT_EQ(d.findChild<QLineEdit*>("values1")->text(), "0.01 to 2 in 1000 steps");
        EXPECT_EQ(d.findChild<QComboBox*>("parameter1")->currentData().toString(), "dose3");
        fill(d, 1, "Dose of Benzimidazole (dose3)", "0.5");
        EXPECT_TRUE(d.summary().startsWith("1 combination \u00d7 1 season = 1 season")) << d.summary().toStdString();
    });
}

TEST_F(StrategiesTest, NumbersAreReadableAndTheScaleTicksRound) {
    // Six significant digits with trailing zeros dropped: 2923.0188 becomes "2923.02", and
    // 99.9999998 rounds up to "100".
    EXPECT_EQ(readableNumber(2923.0188007194224), "2923.02");
    EXPECT_EQ(readableNumber(0.0119119119119), "0.0119119");
    EXPECT_EQ(readableNumber(99.99999980860092), "100");
    EXPECT_EQ(countText(1, "combination"), "1 combination");
    EXPECT_EQ(countText(2, "season"), "2 seasons");
    DoseMapGeometry g;
    // Only the scale rectangle and the value span are set; that is all `scaleTicks` is given here.
    g.scale = QRect(0, 0, 16, 400);
    const std::pair<double, double> spans[] = {{0.0123, 97.3}, {-3.7, 12.2}, {1919625.98, 15132097.7}, {0.5, 0.51}};
    for (const auto& [low, high] : spans) {
        g.low = low;
        g.high = high;
        const auto ticks = scaleTicks(g, 16);
        ASSERT_GE(ticks.size(), 2u) << low;
        // The tick step must be 1, 2, 2.5 or 5 times a power of ten. For example, a step of 20 has
        // magnitude 10 and m = 2.
        const double step = ticks[1] - ticks[0];
        const double magnitude = std::pow(10.0, std::floor(std::log10(step)));
        const double m = step / magnitude;
        EXPECT_TRUE(std::fabs(m - 1) < 1e-6 || std::fabs(m - 2) < 1e-6 || std::fabs(m - 2.5) < 1e-6 ||
                    std::fabs(m - 5) < 1e-6)
            << step;
        // Each tick lies within the span, up to 1e-9 of slack, is a whole multiple of the step,
        // and prints in at most 9 characters.
        for (double t : ticks) {
            EXPECT_GE(t, low - 1e-9);
            EXPECT_LE(t, high + 1e-9);
            EXPECT_NEAR(std::remainder(t, step), 0.0, step * 1e-6) << t;
            EXPECT_LE(readableNumber(t).size(), 9) << t;
        }
    }
}

TEST_F(StrategiesTest, KeysReachEveryControlAndF1ShowsTheTopicInFront) {
    // Each field and button of the window and of the set-up has its own mnemonic.
    auto mnemonics = [](QWidget& w) {
        std::map<QChar, QStringList> seen;
        auto note = [&](const QString& text) {
            const int at = text.indexOf('&');
            if (at >= 0 && at + 1 < text.size()) seen[text[at + 1].toLower()] << text;
        };
        for (auto* b : w.findChildren<QAbstractButton*>())
            if (b->isVisibleTo(&w)) note(b->text());
        for (auto* l : w.findChildren<QLabel*>())
            if (l->buddy() && l->isVisibleTo(&w)) note(l->text());
        for (const auto& [key, texts] : seen) EXPECT_EQ(texts.size(), 1) << texts.join(" | ").toStdString();
        return seen;
    };
    mnemonics(*strategies);
    setUp([&](StrategySetupDialog& d) {
        const auto seen = mnemonics(d);
        // Every listed field must be the buddy of a label that has a mnemonic.
        for (const char* name : {"values1", "values2", "values3", "parameter1", "parameter2", "parameter3", "seasons",
                                 "untilFungicide", "untilPercent"}) {
            bool labelled = false;
            for (auto* l : d.findChildren<QLabel*>())
                if (l->buddy() && l->buddy()->objectName() == name && l->text().contains('&')) labelled = true;
            EXPECT_TRUE(labelled) << name;
        }
        // F1 in the set-up reopened from New Sweep... shows its topic.
        QTest::keyClick(&d, Qt::Key_F1);
        ASSERT_TRUE(window->helpWindow());
        EXPECT_EQ(window->helpWindow()->topic(), cmd::CompareStrategies);
    });

    // Tab leaves the results table; the table sorts from the keyboard.
    startSmallSweep();
    strategies->activateWindow();
    strategies->table()->setFocus();
    QTest::keyClick(strategies->table(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), strategies->table());
    auto* sortBy = strategies->findChild<QComboBox*>("sortColumn");
    ASSERT_TRUE(sortBy);
    const int profit = 1 + 2 + 3;
    sortBy->setFocus();
    const int at = sortBy->findData(profit);
    ASSERT_GE(at, 0);
    while (sortBy->currentIndex() < at) QTest::keyClick(sortBy, Qt::Key_Down);
    QTest::keyClick(strategies->findChild<QCheckBox*>("descending"), Qt::Key_Space);
    EXPECT_EQ(strategies->model()->sortColumn(), profit);
    EXPECT_EQ(strategies->model()->sortOrder(), Qt::DescendingOrder);
    for (int row = 1; row < strategies->model()->rowCount(); ++row)
        EXPECT_GE(strategies->model()->rowAt(row - 1)->outcome.totalProfit,
                  strategies->model()->rowAt(row)->outcome.totalProfit);

    // Ctrl+W closes the secondary windows; Escape the help window too.
    auto activate = [](QWidget* w) {
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QApplication::processEvents();
    };
    activate(strategies.get());
    QTest::keyClick(strategies.get(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(strategies->isVisible());
    activate(window->helpWindow());
    QTest::keyClick(window->helpWindow(), Qt::Key_Escape);
    EXPECT_FALSE(window->helpWindow()->isVisible());
    activate(window->helpWindow());
    QTest::keyClick(window->helpWindow(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window->helpWindow()->isVisible());
    command(cmd::seasonHistory);
    ASSERT_TRUE(window->historyWindow());
    ASSERT_TRUE(window->historyWindow()->isVisible());
    activate(window->historyWindow());
    QTest::keyClick(window->historyWindow(), Qt::Key_W, Qt::ControlModifier);
    // Passes whether closing hides the history window or removes it.
    EXPECT_FALSE(window->historyWindow() && window->historyWindow()->isVisible());
    // A season is finished before PieChart, so the economics window has a result to open on.
    command(cmd::Run);
    command(cmd::ToEnd);
    command(cmd::PieChart);
    ASSERT_TRUE(window->economicsWindow());
    activate(window->economicsWindow());
    QTest::keyClick(window->economicsWindow(), Qt::Key_W, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_FALSE(window->economicsWindow() && window->economicsWindow()->isVisible());

    // F1 in the About box shows the About topic.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        QTest::keyClick(box, Qt::Key_F1);
        EXPECT_EQ(window->helpWindow()->topic(), cmd::About);
        box->close();
    });
    command(cmd::About);
    EXPECT_EQ(window->helpWindow()->topic(), cmd::About);
}

TEST_F(StrategiesTest, F1InADialogOfASecondaryWindowShowsThatWindowsTopic) {
    command(cmd::seasonHistory);
    QWidget* history = window->historyWindow();
    ASSERT_TRUE(history);
    // The strategies window is hidden so the history window can take activation. `helpContext`
    // must follow it.
    strategies->hide();
    history->show();
    history->activateWindow();
    QApplication::setActiveWindow(history);
    ASSERT_TRUE(QTest::qWaitForWindowActive(history, 2000));
    QApplication::processEvents();
    ASSERT_EQ(doc.helpContext, cmd::seasonHistory);
    // A dialog of the window (as its Export and Save As dialogs are) takes the activation.
    QDialog dialog(history);
    QTimer::singleShot(0, [&] {
        QApplication::processEvents();
        QTest::keyClick(&dialog, Qt::Key_F1);
        dialog.reject();
    });
    dialog.exec();
    ASSERT_TRUE(window->helpWindow());
    EXPECT_EQ(window->helpWindow()->topic(), cmd::seasonHistory);
}

TEST(Prompts, LongWordsGetPlacesToWrap) {
    const QString line = "sporavel-batch --vary 'dose3=" + QString(150, '1') + "' /a/very/long/path";
    // Zero-width spaces (U+200B) are inserted so words longer than 60 can wrap. Removing them
    // restores the line exactly, every piece is at most 60 long, and short words are left
    // unchanged.
    const QString broken = breakLongWords(line, 60);
    EXPECT_EQ(QString(broken).remove(QChar(0x200B)), line);
    for (const QString& word : broken.split(QRegularExpression("[\\s\\x{200B}]"))) EXPECT_LE(word.size(), 60);
    EXPECT_EQ(breakLongWords("short words stay as they are", 60), "short words stay as they are");
}
