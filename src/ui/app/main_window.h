// The main window: its menu, the one command dispatcher (menus, keys and
// tests reach the same code by command number), the season chart, titles,
// context help and the close sequence. It is the core's user interface.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <map>
#include <string>

#include "model/user_interface.h"
#include "ui/app/help_window.h"
#include "ui/chart/chart.h"
#include "ui/common/app_link.h"
#include "ui/common/keyboard_scrollable.h"
#include "ui/dialogs/layout_dialog.h"

class QMenu;
class QAction;
class QScrollBar;

namespace sporavel {
struct Scenario;
}

namespace sporavel::desktop {

class ChartWidget;
class EconomicsWindow;
class HistoryWindow;
class InstanceRegistry;
class StrategiesWindow;
class ProfileWindow;
class Prompts;

// Where the main window first stands.
struct WindowPlacement {
    QPoint framePos;  // top-left of the frame
    QSize size;       // the window without its frame: menu bar, chart, week bar
    bool maximised = false;
};
// Three quarters of the screen's width at the top left of its available
// area, tall enough that the chart shows everything down to the "Today is"
// line (the date band's bottom edge); maximised when the available area
// cannot hold that with the frame (`frame`, the window manager's borders,
// estimated before the window is shown).
WindowPlacement defaultPlacement(const ScreenMetrics& m, const QRect& available, int menuBarHeight, int weekBarHeight,
                                 const QMargins& frame);

class MainWindow : public QMainWindow, public UserInterface, public KeyboardScrollable, public AppLink {
    Q_OBJECT
public:
    MainWindow(Document& doc, const ScreenMetrics& metrics, Prompts& prompts, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The dispatcher: carries out command `id` now.
    void command(int id) override;
    // Posts command `id`: it runs from the event loop, after the caller.
    void postCommand(int id) override;

    Scenario& scenario() { return m_s; }
    Document& document() { return m_doc; }
    const ScreenMetrics& metrics() const { return m_metrics; }
    QAction* action(int id) const;
    QMenu* popup(int position) const { return m_popups.at(position); }
    ChartWidget* chart() const { return m_chart; }
    QScrollBar* weekBar() const { return m_weekBar; }
    HelpWindow* helpWindow() const { return m_help; }
    ProfileWindow* profileWindow() const;
    EconomicsWindow* economicsWindow() const;
    HistoryWindow* historyWindow() const;
    StrategiesWindow* strategiesWindow() const;
    int requestedHelpContext() const { return m_requestedHelp; }
    bool debugOption() const { return m_debug; }
    void setRegistry(InstanceRegistry* registry) { m_registry = registry; }
    void setProgramDir(const std::string& dir) { m_programDir = dir; }
    // The window that owns message boxes: an open dialog, else this window.
    QWidget* messageOwner() override;
    QWidget* mainWidget() override { return this; }
    // The help key (F1) pressed while `window` is active.
    void helpKey(QWidget* window) override;
    // The menus, the View menu and the chart after a change outside the menus.
    void scenarioChanged() override;

    // Command 105: true when the scenario was saved.
    bool saveAs();

    // The core's user interface.
    void refreshMenuState() override;
    void refreshViewMenu() override;
    void relabelResidueItem(int slot) override;
    void relabelLesionItem() override;
    void scenarioReplaced() override;
    void sprayListRebuilt() override;
    void drawStretch(int first, int last) override;
    void repaint() override;
    void setTitle(const std::string& title) override;
    void message(const std::string& text, const std::string& caption, MessageIcon icon) override;
    SaveAnswer askSaveLastSeason() override;
    bool askChangeBetweenSeasons() override;
    void newCommand(Document&) override;
    void openProfileEditor() override;
    void closeProfileWindow() override;
    void logWriteFailed(const std::string& path) override;

    void scrollRequest(Qt::Orientation orientation, int action) override;

signals:
    // The window was closed for good (Exit, or closing it without Cancel).
    void closed();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void buildMenu();
    void advance();
    void newScenario();
    void open();
    void toggleLog();
    void showHelp();
    void toggleCurve(int k);
    void setSubpopulationMode(int mode);
    void about();
    void arrange();
    void keyboardScroll(int id);
    void openPath(const QString& path);
    void showChartMenu(QPoint globalPos);
    void seasonLength();
    void openProfileWindow();
    void togglePieChart();
    void closeEconomicsWindow();
    // The Analysis menu: the season history window, another saved season on the chart.
    void openHistoryWindow();
    // Compare Strategies: the sweep's window, its set-up opened at once.
    void openStrategiesWindow();
    void compareWithFile();
    void clearComparison();
    // The hook through which the history window learns of a season ended, a
    // load or New: it reads the summaries again.
    void refreshHistory();
    void refreshAnalysisItems();
    // The save question where a command would lose an unsaved season: false
    // when the command must stop.
    bool confirmDiscard();
    void setItemText(int id, const QString& text);

    Document& m_doc;
    Scenario& m_s = m_doc.scenario;
    ScreenMetrics m_metrics;
    Prompts& m_prompts;
    DialogContext m_dialogs{m_doc, m_prompts};
    std::map<int, QAction*> m_actions;
    std::vector<QMenu*> m_popups;
    QAction* m_calculatorItem = nullptr;
    ChartWidget* m_chart = nullptr;
    QScrollBar* m_weekBar = nullptr;
    QPointer<HelpWindow> m_help;
    QPointer<QWidget> m_profile;     // the susceptibility profile window while open
    QPointer<QWidget> m_economics;   // the economics window while open
    QPointer<QWidget> m_history;     // the season history window while open
    QPointer<QWidget> m_strategies;  // the Compare Strategies window once opened
    InstanceRegistry* m_registry = nullptr;
    std::string m_programDir;
    int m_requestedHelp = 0;
    bool m_debug = false;
    bool m_closing = false;
};

// The text of a curve's View item, with '&' of a fungicide name kept literal.
QString menuName(const std::string& name);

}  // namespace sporavel::desktop
