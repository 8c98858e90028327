// "Compare Strategies": the set-up of a strategy sweep (up to three varied
// parameters, the seasons, the effective-life rule), its run on worker
// threads with a progress bar and Cancel, and the results window with the
// table, the plot (a line or a dose map), Export CSV, Save Plot As, Copy and
// "Use This Strategy". The sweep itself is the core's (engine/sweep.h), the
// same as `sporavel-batch --vary`.
#pragma once

#include "model/document.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QWidget>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "ui/strategies/sweep_plot.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;
class QTimer;

namespace sporavel {
struct Scenario;
}

namespace sporavel::desktop {

class AppLink;
class Prompts;

// The item of a parameter choice box (item 0 is "(none)") that `typed` means:
// its --vary name, its whole label, the start of a label or any part of one
// (spaces included, case ignored); -1 when none matches.
int matchParameter(const QComboBox& box, const QString& typed);

// The set-up dialog. Controls are named for tests: parameter1..3 (editable
// combo boxes; item 0 is "(none)"), values1..3, seasons, untilCheck,
// untilFungicide, untilPercent, count (the summary line), start,
// commandLine, cancel.
class StrategySetupDialog : public QDialog {
    Q_OBJECT
public:
    // `previousTexts`: the values of the previous sweep's variations as they were typed.
    StrategySetupDialog(Document& doc, Prompts& prompts, const std::optional<sweep::Settings>& previous,
                        QWidget* parent = nullptr, const std::array<QString, 3>& previousTexts = {});

    // The sweep as the fields say; an error text naming the field when they
    // do not make one the sweep accepts.
    std::optional<sweep::Settings> settings(QString& error) const;
    // Selects parameter `name` (as --vary writes it) in row `slot` (0..2) and types `values`.
    void setVariation(int slot, const QString& name, const QString& values);
    QString summary() const;
    // The values typed for each variation of settings(), in its order.
    std::array<QString, 3> typedValues() const;

    void accept() override;

    // Puts the equivalent sporavel-batch command line on the clipboard and
    // shows it, or says to save the scenario first.
    void copyCommandLine();

private:
    void parameterChosen(int slot);
    void updateSummary();
    void fitHeight();

    Document& m_doc;
    Scenario& m_s = m_doc.scenario;
    Prompts& m_prompts;
    std::vector<sweep::Parameter> m_parameters;
    std::array<QComboBox*, 3> m_names{};
    std::array<QLineEdit*, 3> m_values{};
    std::array<QLabel*, 3> m_accepts{};
    std::array<QString, 3> m_shown;                     // the parameter each values field is for
    std::array<std::map<QString, QString>, 3> m_typed;  // what was typed for a parameter before
    QSpinBox* m_seasons = nullptr;
    QCheckBox* m_untilCheck = nullptr;
    QComboBox* m_untilFungicide = nullptr;
    QDoubleSpinBox* m_untilPercent = nullptr;
    QLabel* m_count = nullptr;
};

class PlotCanvas;

class StrategiesWindow : public QWidget {
    Q_OBJECT
public:
    StrategiesWindow(Document& doc, Prompts& prompts, AppLink& app, QWidget* parent = nullptr);
    ~StrategiesWindow() override;

    // Opens the set-up dialog and starts the sweep it gives (modal; false when cancelled).
    bool newSweep();
    // Starts a sweep from the current scenario (checked first: false with a message).
    bool start(const sweep::Settings& settings);
    // Stops a running sweep, keeping the finished rows; returns once the workers have stopped.
    void cancel();
    bool running() const { return m_thread.joinable(); }
    // Waits (running the event loop) until the sweep ends; false on timeout.
    bool waitUntilDone(int milliseconds);

    const sweep::Result& results() const { return m_results; }
    SweepTableModel* model() const { return m_model; }
    QTableView* table() const { return m_table; }
    QWidget* plot() const;
    QProgressBar* progressBar() const { return m_progress; }
    QString statusText() const;
    PlotChoice plotChoice() const;
    void setPlotColumn(int column);
    void setThirdValue(int valueIndex);
    QImage plotImage() const;

    void exportCsv();
    void savePlotAs();
    void copy();
    // Applies the values of the table's current row to the scenario; refuses
    // when the rows were swept from another scenario (New or Open since).
    void useThisStrategy();
    // Where the rows came from ("WHEAT.SSN, year 3"); empty before a sweep.
    QString sourceText() const;
    // The rows were swept from the scenario open now.
    bool fromOpenScenario() const;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    struct Run;
    void poll();
    void finish();
    void updateStatus();
    void resultsChanged();
    void refreshButtons();
    void updateTitle();

    Document& m_doc;
    Scenario& m_s = m_doc.scenario;
    Prompts& m_prompts;
    AppLink& m_app;
    sweep::Result m_results;
    std::optional<sweep::Settings> m_lastSettings;
    std::array<QString, 3> m_lastTexts;  // its values as typed
    struct Source {
        QString name;
        int year = 0;
        std::uint64_t generation = 0;
    } m_source;
    std::unique_ptr<Run> m_run;
    std::thread m_thread;
    QElapsedTimer m_clock;
    QTimer* m_timer = nullptr;
    SweepTableModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    PlotCanvas* m_canvas = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_newSweep = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_savePlot = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_use = nullptr;
    QComboBox* m_plotColumn = nullptr;
    QComboBox* m_third = nullptr;
    QLabel* m_thirdLabel = nullptr;
    QComboBox* m_sortColumn = nullptr;
    QCheckBox* m_descending = nullptr;
    bool m_active = false;
};

}  // namespace sporavel::desktop
