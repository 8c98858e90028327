/*
 * Builds the main window of Sporavel: a menu bar made from a static table, the season chart above
 * a horizontal week bar, and the child windows for the profile, economics, history, strategies and
 * help. Every menu item, chart request, key and drop ends in command(id), whose switch calls the
 * matching method or passes the id on to the dialogs. The window also answers the core's calls
 * through doc.ui: refreshMenuState, scenarioChanged, setTitle, messages and the save question. The
 * constructor sets doc.ui last, and the destructor clears it only after deleting the child
 * windows. New, Open and Exit ask confirmDiscard before they replace or drop an unsaved season.
 */
#include "ui/app/main_window.h"

#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <cstdio>

#include "engine/season.h"
#include "model/defaults.h"
#include "model/lists.h"
#include "model/scenario.h"
#include "report/log.h"
#include "storage/season_file.h"
#include "ui/app/about_box.h"
#include "ui/app/help_window.h"
#include "ui/app/instances.h"
#include "ui/chart/chart_menu.h"
#include "ui/chart/chart_widget.h"
#include "ui/common/commands.h"
#include "ui/common/key_hook.h"
#include "ui/common/prompts.h"
#include "ui/dialogs/dialogs.h"
#include "ui/economics/economics_window.h"
#include "ui/history/history_window.h"
#include "ui/profile/profile_window.h"
#include "ui/strategies/strategies_window.h"

namespace sporavel::desktop {

namespace {

// The menu "SporavelMenu": a command of 0 is a separator.
struct MenuItem {
    // Zero marks a separator. Any other value becomes the action's data, its "idN" object name and
    // its key in m_actions.
    int command;
    const char* text;
};
// A popup's position in the table becomes its index in m_popups and its "popupN" name, and
// refreshMenuState enables popups by those indexes.
struct Popup {
    const char* title;
    std::vector<MenuItem> items;
};

// Built once, on the first call, and shared by every window after that.
const std::vector<Popup>& menuTable() {
    static const std::vector<Popup> table = {
        {"&File",
         {{cmd::Run, "&Run"},
          {0, ""},
          {cmd::New, "&New"},
          {cmd::Open, "&Open..."},
          {cmd::SaveAs, "&Save As..."},
          {0, ""},
          {cmd::Log, "&Log to Disk..."},
          {0, ""},
          {cmd::Exit, "E&xit"}}},
        {"Fungi&cides",
         {{cmd::Select, "&Select..."},
          {cmd::Schedules, "Sche&dules..."},
          {cmd::Characteristics, "&Characteristics..."}}},
        {"Fun&gus",
         {{cmd::Resistance, "&Resistance..."},
          {cmd::Inoculum, "&Inoculum..."},
          {cmd::LifeCycle, "&Life Cycle..."},
          {0, ""},
          {cmd::FourSubpopulations, "&4  Subpopulations"},
          {cmd::SixteenSubpopulations, "&16 Subpopulations"}}},
        {"&Plant", {{cmd::Susceptibility, "&Susceptibility..."}, {cmd::Damage, "&Damage..."}}},
        {"&Season", {{cmd::SeasonLength, "&Length of Season..."}, {cmd::StartingDate, "&Starting Date..."}}},
        {"&Economics", {{cmd::Costs, "&Costs/Price..."}, {cmd::PieChart, "Show &Pie Chart"}}},
        {"&View",
         {{cmd::residueCurve(1), "Dithiocarbamate Residue"},
          {cmd::resistanceCurve(1), "Dithiocarbamate Resistance"},
          {cmd::residueCurve(2), "Dicarboximide Residue"},
          {cmd::resistanceCurve(2), "Dicarboximide Resistance"},
          {cmd::residueCurve(3), "Benzimidazole Residue"},
          {cmd::resistanceCurve(3), "Benzimidazole Resistance"},
          {cmd::residueCurve(4), "Sterol-inhibitor Residue"},
          {cmd::resistanceCurve(4), "Sterol-inhibitor Resistance"},
          {cmd::LesionsCurve, "Lesions"},
          {cmd::LossCurve, "% Loss"},
          {0, ""},
          {cmd::Colours, "Set &Colors..."},
          {cmd::Arrange, "Arran&ge"}}},
        // Beyond the original menus, after them: the positions 0..6 keep their meaning.
        {"&Analysis",
         {{cmd::seasonHistory, "Season &History..."},
          {0, ""},
          {cmd::CompareWithFile, "&Compare With File..."},
          {cmd::ClearComparison, "C&lear Comparison"},
          {0, ""},
          {cmd::CompareStrategies, "Compare &Strategies..."}}},
        // "\bF1=&Help": the leading backspace puts it at the right end.
        {"F1=&Help", {{cmd::Help, "&Index..."}, {cmd::About, "&About..."}}},
    };
    return table;
}

// A check mark in `colour` on white; in white it looks empty.
QIcon checkMark(const QColor& colour, int size) {
    // Fills the pixmap white and draws a three-point tick with round caps. The pen is at least 2
    // pixels wide: a 16-pixel icon gets 16 / 6 ≈ 2.67, and a 6-pixel icon gets 2.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(size * 0.18, size * 0.52);
    path.lineTo(size * 0.42, size * 0.76);
    path.lineTo(size * 0.84, size * 0.24);
    p.setPen(QPen(colour, std::max(2.0, size / 6.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.end();
    return QIcon(pixmap);
}

// The format must take a %s and then a double. Output longer than 127 characters is cut off by
// snprintf, not overrun.
std::string format(const char* fmt, const std::string& name, double value) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, fmt, name.c_str(), value);
    return buffer;
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Doubles each ampersand so a fungicide name shows it literally instead of as a mnemonic marker:
// "A&B" becomes "A&&B".
QString menuName(const std::string& name) { return qs(name).replace("&", "&&"); }

// Width is three quarters of the screen width, so 1024 gives 768. Height is the menu bar, plus the
// chart down to the date line band, plus the week bar. Only the height is checked against the
// available area. When it does not fit, the window is maximised with a client size of the area
// minus the frame, clamped to at least 1.
WindowPlacement defaultPlacement(const ScreenMetrics& m, const QRect& available, int menuBarHeight, int weekBarHeight,
                                 const QMargins& frame) {
    ChartView v;
    v.screen = m;
    // QRect::bottom() is inclusive, so adding 1 gives the height of a chart that starts at 0.
    const int chartHeight = dateLineBand(v).bottom() + 1;
    WindowPlacement place;
    place.framePos = available.topLeft();
    place.size = QSize(m.screenWidth * 3 / 4, menuBarHeight + chartHeight + weekBarHeight);
    const int outerHeight = place.size.height() + frame.top() + frame.bottom();
    if (outerHeight > available.height()) {
        place.maximised = true;
        place.size = QSize(std::max(1, available.width() - frame.left() - frame.right()),
                           std::max(1, available.height() - frame.top() - frame.bottom()));
    }
    return place;
}

MainWindow::MainWindow(Document& doc, const ScreenMetrics& metrics, Prompts& prompts, QWidget* parent)
    : QMainWindow(parent), m_doc(doc), m_metrics(metrics), m_prompts(prompts) {
    // The same name the instance registry uses for the folder of its sockets.
    setObjectName("SporavelWClass");
    setWindowTitle("Sporavel");
    setWindowIcon(QIcon(":/icons/hicolor/256x256/apps/sporavel.png"));
    // Before any season, both the current and the fallback help topic are the "no season" topic.
    doc.helpContext = doc.baseHelpContext = topic::kNoSeason;
    buildMenu();
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_weekBar = new QScrollBar(Qt::Horizontal, central);
    m_weekBar->setObjectName("weekBar");
    // The chart gets the week bar so that it can drive the bar's range and respond to its
    // scrolling.
    m_chart = new ChartWidget(doc, metrics, m_weekBar, central);
    layout->addWidget(m_chart, 1);
    layout->addWidget(m_weekBar);
    setCentralWidget(central);
    // Queued, so the season step runs after the chart's own event handling has returned.
    connect(m_chart, &ChartWidget::advanceRequested, this, [this] { postCommand(cmd::Advance); });
    connect(m_chart, &ChartWidget::contextMenuRequested, this, &MainWindow::showChartMenu);
    setAcceptDrops(true);
    // The screen the metrics were read from; other metrics (tests) stand alone.
    QRect available(0, 0, metrics.screenWidth, metrics.screenHeight);
    // The available geometry is used only when the metrics match the primary screen's size.
    // Otherwise the whole metric rectangle stands for the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen();
        screen && screen->size() == QSize(metrics.screenWidth, metrics.screenHeight))
        available = screen->availableGeometry();
    // The title bar is estimated from the style, but at least two text lines high. Left, right and
    // bottom borders are taken as 4 pixels each.
    const int titleBar = std::max(style()->pixelMetric(QStyle::PM_TitleBarHeight), 2 * metrics.lineHeight);
    const WindowPlacement place = defaultPlacement(metrics, available, menuBar()->sizeHint().height(),
                                                   m_weekBar->sizeHint().height(), QMargins(4, titleBar, 4, 4));
    move(place.framePos);
    resize(place.size);
    if (place.maximised) setWindowState(windowState() | Qt::WindowMaximized);
    // Set last, so the core never reaches a window that is only half built.
    doc.ui = this;
}

// Deletes every child window this window still holds, then detaches itself from the document.
MainWindow::~MainWindow() {
    // The windows it owns go first: their last signals must find this window whole.
    for (QWidget* w : {m_profile.data(), m_economics.data(), m_history.data(), m_strategies.data(),
                       static_cast<QWidget*>(m_help.data())}) {
        if (!w) continue;
        // Cuts the destroyed handlers, which call refreshMenuState or setItemText on this window
        // while it is being torn down.
        w->disconnect(this);
        delete w;
    }
    // Another window may have taken doc.ui meanwhile. Only this window's own pointer is cleared.
    if (m_doc.ui == this) m_doc.ui = nullptr;
}

// Creates one QMenu per table entry and one QAction per item, recorded in m_popups and m_actions.
// It then sets check and enable states, which assumes every id named below appears in the table.
void MainWindow::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("SporavelMenu");
    const auto& table = menuTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Popup& def = table[i];
        QMenu* menu;
        // The last table entry goes into a separate menu bar placed in the top-right corner.
        if (i + 1 == table.size()) {
            // The help menu stands at the right end of the menu bar.
            auto* right = new QMenuBar(bar);
            menu = right->addMenu(def.title);
            bar->setCornerWidget(right, Qt::TopRightCorner);
        } else {
            menu = bar->addMenu(def.title);
        }
        menu->setObjectName(QString("popup%1").arg(i));
        m_popups.push_back(menu);
        for (const MenuItem& item : def.items) {
            if (item.command == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(item.text);
            a->setObjectName(QString("id%1").arg(item.command));
            a->setData(item.command);
            m_actions[item.command] = a;
        }
        // Separators carry no data, so only real items reach command().
        connect(menu, &QMenu::triggered, this, [this](QAction* a) {
            if (a->data().isValid()) command(a->data().toInt());
        });
        // Context help: the highlighted item's topic while the menu is open.
        connect(menu, &QMenu::hovered, this, [this](QAction* a) {
            // Hovering over a submenu entry keeps the current topic. The topic returns to the base
            // one when the menu hides.
            if (a->data().isValid() && !a->menu()) m_doc.helpContext = a->data().toInt();
        });
        connect(menu, &QMenu::aboutToHide, this, [this] { m_doc.helpContext = m_doc.baseHelpContext; });
    }
    // The curve ids from FirstCurve to LastCurve must all be items of the View menu. Otherwise
    // m_actions[] would insert a null action here.
    for (int id : {cmd::FourSubpopulations, cmd::SixteenSubpopulations}) m_actions[id]->setCheckable(true);
    for (int id = cmd::FirstCurve; id <= cmd::LastCurve; ++id) m_actions[id]->setCheckable(true);
    m_actions[cmd::PieChart]->setEnabled(false);
    for (int id : {cmd::CompareWithFile, cmd::ClearComparison}) m_actions[id]->setEnabled(false);
    // The calculator item belongs to no popup from the table. refreshMenuState adds it to the
    // Fungus popup during a season and removes it between seasons.
    m_calculatorItem = new QAction("Subpopulations...", this);
    m_calculatorItem->setObjectName("id116");
    m_calculatorItem->setData(cmd::Calculator);
    m_actions[cmd::Calculator] = m_calculatorItem;
}

// Unlike m_actions[id], this lookup inserts nothing and returns nullptr for an unknown id.
QAction* MainWindow::action(int id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void MainWindow::setItemText(int id, const QString& text) {
    if (QAction* a = action(id)) a->setText(text);
}

// Runs the command from the event loop, after the current handler or dialog returns.
void MainWindow::postCommand(int id) {
    QMetaObject::invokeMethod(
        this, [this, id] { command(id); }, Qt::QueuedConnection);
}

void MainWindow::command(int id) {
    switch (id) {
        case cmd::Run: runContinue(m_doc); break;
        case cmd::Advance: advance(); break;
        case cmd::New: newScenario(); break;
        case cmd::Open: open(); break;
        case cmd::SaveAs: saveAs(); break;
        case cmd::Log: toggleLog(); break;
        case cmd::Exit: close(); break;
        case cmd::FourSubpopulations: setSubpopulationMode(0); break;
        case cmd::SixteenSubpopulations: setSubpopulationMode(1); break;
        case cmd::Arrange: arrange(); break;
        // The three day-scroll commands do nothing unless a season is in progress.
        case cmd::DayForward:
            if (m_s.seasonInProgress) m_chart->dayScroll(ChartWidget::DayRequest::LineForward);
            break;
        case cmd::WeekForward:
            if (m_s.seasonInProgress) m_chart->dayScroll(ChartWidget::DayRequest::PageForward);
            break;
        case cmd::ToEnd:
            // Asks for one day past the season's length, so the chart jumps to the end.
            if (m_s.seasonInProgress) m_chart->dayScroll(ChartWidget::DayRequest::ThumbReleased, m_s.seasonLength + 1);
            break;
        case cmd::About: about(); break;
        case cmd::Help: showHelp(); break;
        // Saves the help topic of the moment before anything opened by the Help command can change
        // it.
        case cmd::RequestHelp: m_requestedHelp = m_doc.helpContext; break;
        case cmd::Debug:
            m_debug = !m_debug;
            m_prompts.message(messageOwner(), m_debug ? "Debugging option enabled." : "Debugging option disabled.",
                              "Sporavel", MessageIcon::None);
            break;
        case cmd::SeasonLength: seasonLength(); break;
        case cmd::Susceptibility: openProfileWindow(); break;
        case cmd::Colours:
            // A confirmed colour dialog refreshes everything drawn with the old pens.
            if (runColourDialog(m_dialogs, this)) scenarioChanged();  // new pens, check marks and curves
            break;
        case cmd::PieChart: togglePieChart(); break;
        case cmd::CopyChart: copyChart(*m_chart); break;
        case cmd::SaveChartAs: saveChartAs(this, m_prompts, *m_chart); break;
        case cmd::ExportDayRecords: exportDayRecords(this, m_prompts, m_doc, m_chart->comparison()); break;
        case cmd::seasonHistory: openHistoryWindow(); break;
        case cmd::CompareStrategies: openStrategiesWindow(); break;
        case cmd::CompareWithFile: compareWithFile(); break;
        case cmd::ClearComparison: clearComparison(); break;
        // Ids without a case are sorted by range: keyboard scrolls, curve toggles, and everything
        // else goes to the dialogs.
        default:
            if (id >= cmd::LineUp && id <= cmd::PageDown) keyboardScroll(id);
            else if (id >= cmd::FirstCurve && id <= cmd::LastCurve) toggleCurve(id - cmd::FirstCurve);
            else runDialogCommand(id, m_dialogs, this);
            break;
    }
}

// --- Commands ---------------------------------------------------------------

void MainWindow::advance() {
    // The wait cursor stays up while runSeasonStep runs synchronously on the GUI thread.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    runSeasonStep(m_doc);
    // The chart is told of the season's end before the history refresh.
    if (m_s.seasonFinished) m_chart->seasonFinished();
    // The season's summary is written after the menus learn of its end.
    if (m_s.seasonFinished) refreshHistory();
    QApplication::restoreOverrideCursor();
}

bool MainWindow::confirmDiscard() {
    // No keeps the season marked unsaved: only a command that goes through
    // (a New, a loaded file, the close) lets it go, so a cancelled Open asks
    // again on Exit.
    if (!m_s.scenarioModified) return true;
    return askSaveLastSeason() != SaveAnswer::Cancel;
}

void MainWindow::newScenario() {
    if (!confirmDiscard()) return;
    // The flag is cleared only after the user has agreed, so freeing the spray list and loading
    // defaults cannot ask again.
    m_s.scenarioModified = 0;
    freeSprayList(m_s);
    closeProfileWindow();
    newCommand(m_doc);
}

// The economics and profile windows close before the day records go, so neither keeps showing data
// that is about to be freed.
void MainWindow::newCommand(Document& d) {
    Scenario& s = d.scenario;
    // resetToUntitled: the economics window closes and the day records go;
    // STARTUP.SSN is loaded when there is one, else the built-in defaults.
    closeEconomicsWindow();
    closeProfileWindow();
    s.dayRecords.clear();
    // shrink_to_fit also gives back the records' memory, not just their count.
    s.dayRecords.shrink_to_fit();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool loaded = storage::openStartupScenario(d, "", m_programDir);
    QApplication::restoreOverrideCursor();
    // When no startup file could be loaded, the built-in defaults are used instead.
    if (!loaded) {
        newUntitledScenario(d);  // defaults, title " Sporavel - (Untitled) ", menus
    }
    // F1 shows the new state's topic at once, not the one before New.
    d.helpContext = d.baseHelpContext = topic::kNoSeason;
    s.cannotContinue = 0;
    // A comparison drawn against the old season is dropped, and the Analysis items are re-enabled
    // to match.
    clearComparison();
    m_chart->fullRepaint();
    refreshHistory();
}

void MainWindow::open() {
    if (!confirmDiscard()) return;
    // While the file dialog is open, F1 shows the Open topic.
    m_doc.helpContext = cmd::Open;
    const QString folder = documentFolder(m_doc);
    // A trailing slash makes the dialog start inside the document folder. With no folder, no start
    // path is given.
    const auto path = m_prompts.chooseFile(this, FileKind::OpenSeason, folder.isEmpty() ? QString() : folder + "/");
    m_doc.helpContext = m_doc.baseHelpContext;
    if (path) openPath(*path);
}

// Returns null once the window is gone, because the guard is then empty.
ProfileWindow* MainWindow::profileWindow() const { return qobject_cast<ProfileWindow*>(m_profile.data()); }
EconomicsWindow* MainWindow::economicsWindow() const { return qobject_cast<EconomicsWindow*>(m_economics.data()); }

void MainWindow::openProfileWindow() {
    if (!m_profile) {
        auto* window = new ProfileWindow(m_doc, m_metrics, this);
        m_profile = window;
        connect(window, &QObject::destroyed, this, [this] {
            // Clears the guard and recomputes the menus, so Susceptibility and Season Length
            // become available again.
            m_profile = nullptr;  // the guard still points at the window while it is destroyed
            refreshMenuState();
        });
    }
    // An existing profile window is brought to the front instead of being duplicated.
    m_profile->show();
    m_profile->raise();
    m_profile->activateWindow();
    refreshMenuState();
}

// Deleting a null pointer does nothing, so this is harmless when no profile window is open.
void MainWindow::closeProfileWindow() { delete m_profile.data(); }

void MainWindow::togglePieChart() {
    // A second use of the command closes the window. The destroyed handler then restores the
    // "Show" label.
    if (m_economics) return closeEconomicsWindow();
    auto* window = new EconomicsWindow(m_doc, m_metrics, this);
    m_economics = window;
    setItemText(cmd::PieChart, "Hide &Pie Chart");
    connect(window, &QObject::destroyed, this, [this] { setItemText(cmd::PieChart, "Show &Pie Chart"); });
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindow::closeEconomicsWindow() { delete m_economics.data(); }

HistoryWindow* MainWindow::historyWindow() const { return qobject_cast<HistoryWindow*>(m_history.data()); }

void MainWindow::openHistoryWindow() {
    // A new window builds its own content. An existing one is refreshed, since the seasons may
    // have changed since it was opened.
    if (!m_history) m_history = new HistoryWindow(m_doc, m_metrics, m_prompts, this);
    else historyWindow()->refresh();
    m_history->show();
    m_history->raise();
    m_history->activateWindow();
}

StrategiesWindow* MainWindow::strategiesWindow() const { return qobject_cast<StrategiesWindow*>(m_strategies.data()); }

void MainWindow::openStrategiesWindow() {
    // Between seasons only: the sweep starts from the scenario as it stands.
    if (m_s.seasonInProgress && !m_s.seasonFinished) return;
    if (!m_strategies) m_strategies = new StrategiesWindow(m_doc, m_prompts, *this, this);
    m_strategies->show();
    m_strategies->raise();
    m_strategies->activateWindow();
    // A sweep that is already running is left alone. The window is only brought forward.
    if (!strategiesWindow()->running()) strategiesWindow()->newSweep();
}

void MainWindow::refreshHistory() {
    if (HistoryWindow* w = historyWindow()) w->refresh();
}

void MainWindow::compareWithFile() {
    m_doc.helpContext = cmd::CompareWithFile;
    const QString folder = documentFolder(m_doc);
    const auto path = m_prompts.chooseFile(this, FileKind::OpenSeason, folder.isEmpty() ? QString() : folder + "/");
    m_doc.helpContext = m_doc.baseHelpContext;
    if (!path) return;
    QString reason;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A failed load returns empty and puts the explanation in reason.
    auto comparison = loadComparison(*path, reason);
    QApplication::restoreOverrideCursor();
    // A file that cannot be read leaves the chart as it was.
    if (!comparison) return m_prompts.message(this, reason, " Sporavel ", MessageIcon::Warning);
    m_chart->setComparison(std::move(comparison));
    refreshAnalysisItems();
}

void MainWindow::clearComparison() {
    // Leaves the chart untouched when there is no comparison, but the menu items are refreshed
    // either way.
    if (m_chart->comparison()) m_chart->setComparison(std::nullopt);
    refreshAnalysisItems();
}

// Sets the four Analysis items from the scenario's state and from whether the chart holds a
// comparison.
void MainWindow::refreshAnalysisItems() {
    // The history window says itself when no season has finished; another
    // season is drawn on the axis of a season in progress.
    action(cmd::seasonHistory)->setEnabled(true);
    action(cmd::CompareWithFile)->setEnabled(m_s.seasonInProgress != 0);
    // A chart that does not exist counts as having no comparison.
    action(cmd::ClearComparison)->setEnabled(m_chart && m_chart->comparison());
    // Compare Strategies starts from the scenario between seasons, so it is
    // available when Run is: a season that got out of control leaves both
    // off until New or Open, whatever the comparison does.
    action(cmd::CompareStrategies)->setEnabled(action(cmd::Run)->isEnabled());
}

// Loads a season file with the wait cursor showing, after closing the windows that hold references
// into the current season.
void MainWindow::openPath(const QString& path) {
    // The loader replaces every anchor and the season's results: neither
    // window may stay on the old ones.
    closeProfileWindow();
    closeEconomicsWindow();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The same path is given both as the path to read and as the document path.
    storage::loadSeason(m_doc, path.toStdString(), path.toStdString());
    QApplication::restoreOverrideCursor();
}

// --- Figures and the day records ------------------------------------------------

void MainWindow::showChartMenu(QPoint globalPos) {
    // A zero result means the menu was dismissed without a choice.
    if (const int id = chooseChartMenuCommand(this, globalPos, m_s)) command(id);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
    const auto urls = e->mimeData()->urls();
    // Only a drag of exactly one local file is accepted. Anything else is refused during the drag.
    if (urls.size() == 1 && urls.front().isLocalFile()) e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e) {
    const auto urls = e->mimeData()->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return;
    e->acceptProposedAction();
    const QString path = urls.front().toLocalFile();
    // Opened as Open opens a file: the save question first.
    QMetaObject::invokeMethod(
        this,
        [this, path] {
            if (confirmDiscard()) openPath(path);
        },
        Qt::QueuedConnection);
}

// Returns true only when a path was chosen and the save succeeded. Only then do the document's
// path, name and title change.
bool MainWindow::saveAs() {
    m_doc.helpContext = cmd::SaveAs;
    const auto path = m_prompts.chooseFile(this, FileKind::saveSeason, inDocumentFolder(m_doc, saveAsName(m_doc)));
    m_doc.helpContext = m_doc.baseHelpContext;
    if (!path) return false;
    const std::string chosen = path->toStdString();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool saved = storage::saveSeason(m_doc, chosen);
    QApplication::restoreOverrideCursor();
    if (!saved) return false;
    m_doc.documentPath = m_doc.resolvedPath = chosen;
    m_doc.documentName = storage::documentNameOf(chosen);
    setTitle("Sporavel - " + m_doc.documentName + " ");
    return true;
}

// The same item stops an active log or starts a new one, and its label follows the state.
void MainWindow::toggleLog() {
    if (m_doc.log.active) {
        report::stopLog(m_doc);
        setItemText(cmd::Log, "&Log to Disk...");
        return;
    }
    m_doc.helpContext = cmd::Log;
    const auto path = m_prompts.chooseFile(this, FileKind::LogFile, inDocumentFolder(m_doc, "SPORAVEL.TXT"));
    m_doc.helpContext = m_doc.baseHelpContext;
    if (!path) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool started = report::startLog(m_doc, path->toStdString());
    QApplication::restoreOverrideCursor();
    // A log that cannot be opened leaves the label as "Log to Disk".
    if (!started) {
        message("Cannot open file " + path->toStdString(), "Sporavel", MessageIcon::Stop);
        return;
    }
    setItemText(cmd::Log, "Close &Log File");
}

// Mode 0 means four subpopulations and 1 means sixteen. The two check marks behave like radio
// buttons.
void MainWindow::setSubpopulationMode(int mode) {
    m_s.subpopulationMode = static_cast<std::int16_t>(mode);
    action(cmd::FourSubpopulations)->setChecked(mode == 0);
    action(cmd::SixteenSubpopulations)->setChecked(mode == 1);
}

// Here k is the curve's index from FirstCurve, and it indexes curveVisible directly.
void MainWindow::toggleCurve(int k) {
    QAction* a = action(cmd::FirstCurve + k);
    m_s.curveVisible[k] = m_s.curveVisible[k] ? 0 : 1;
    a->setChecked(m_s.curveVisible[k] != 0);
    m_chart->fullRepaint();
}

void MainWindow::seasonLength() {
    runSeasonLengthDialog(m_dialogs, this);
    // Whatever closed the dialog, the profile must reach the season's end.
    if (!m_s.anchors.empty() && m_s.anchors.back().day < m_s.seasonLength) {
        m_prompts.message(this, "Susceptibility Profile is too short for season.", "Sporavel",
                          MessageIcon::Information);
        // Posted, so the profile window opens only after this message box has closed.
        postCommand(cmd::Susceptibility);
    }
}

void MainWindow::about() {
    m_doc.helpContext = cmd::About;
    // Runs modally. The help topic is the About topic until the box closes.
    AboutBox box(m_metrics.screenWidth, m_metrics.screenHeight, this);
    box.exec();
    m_doc.helpContext = m_doc.baseHelpContext;
}

void MainWindow::arrange() {
    // Without a registry, only this window is placed, over the whole screen from the metrics.
    if (m_registry) m_registry->arrange();
    else InstanceRegistry::placeWindow(this, QRect(0, 0, m_metrics.screenWidth, m_metrics.screenHeight));
}

void MainWindow::keyboardScroll(int id) {
    // One scroll request to the active window (this one when no other takes it).
    static const std::pair<Qt::Orientation, QAbstractSlider::SliderAction> requests[] = {
        {Qt::Vertical, QAbstractSlider::SliderSingleStepSub},    // 137 Up
        {Qt::Vertical, QAbstractSlider::SliderSingleStepAdd},    // 138 Down
        {Qt::Horizontal, QAbstractSlider::SliderPageStepAdd},    // 139 Ctrl+Page Down
        {Qt::Horizontal, QAbstractSlider::SliderPageStepSub},    // 140 Ctrl+Page Up
        {Qt::Horizontal, QAbstractSlider::SliderSingleStepAdd},  // 141 Right
        {Qt::Horizontal, QAbstractSlider::SliderSingleStepSub},  // 142 Left
        {Qt::Vertical, QAbstractSlider::SliderPageStepSub},      // 143 Page Up
        {Qt::Vertical, QAbstractSlider::SliderPageStepAdd},      // 144 Page Down
    };
    // The active window scrolls when it implements KeyboardScrollable. Otherwise the main chart
    // scrolls.
    KeyboardScrollable* target = dynamic_cast<KeyboardScrollable*>(QApplication::activeWindow());
    if (!target) target = this;
    // The ids from LineUp to PageDown must be eight consecutive values in the order of the table
    // above.
    const auto& r = requests[id - cmd::LineUp];
    target->scrollRequest(r.first, r.second);
}

void MainWindow::scrollRequest(Qt::Orientation orientation, int action) {
    // The main window scrolls weeks only. Vertical requests are ignored here.
    if (orientation == Qt::Horizontal) m_chart->weekScroll(static_cast<QAbstractSlider::SliderAction>(action));
}

// --- Help -------------------------------------------------------------------

void MainWindow::helpKey(QWidget* window) {
    // Captures the current help topic, lets a window with its own topic override it, then shows
    // help.
    command(cmd::RequestHelp);
    // A window or dialog with a topic of its own shows it.
    if (const int topic = KeyHook::helpTopic(window)) m_requestedHelp = topic;
    command(cmd::Help);
}

void MainWindow::showHelp() {
    // Zero means no topic was requested, so the help index is shown.
    const int topic = m_requestedHelp ? m_requestedHelp : topic::kIndex;
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = this;
    // Over an open dialog while it runs; back over this window when it closes.
    if (!m_help) m_help = new HelpWindow(this);
    m_help->setOwner(owner, this);
    m_help->showTopic(topic);
    m_requestedHelp = 0;
}

QWidget* MainWindow::messageOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return this;
}

// --- The core's user interface ------------------------------------------------

void MainWindow::refreshMenuState() {
    // Recomputes the enable state and labels of the menus from the scenario's state.
    const Scenario& s = m_s;
    const bool running = s.seasonInProgress != 0;
    const bool finished = s.seasonFinished != 0;
    QAction* run = action(cmd::Run);
    // The year counter picks the label: 0 gives "Run", any later year gives "Continue".
    run->setText(s.year == 0 ? "&Run" : "&Continue");
    // Run is off only while a season is running and not yet finished.
    run->setEnabled(!(running && !finished));
    // Table positions 1, 3 and 4 are the Fungicides, Plant and Season popups, which are locked
    // during a season.
    for (int position : {1, 3, 4}) m_popups[position]->menuAction()->setEnabled(!running);
    for (int id : {cmd::Resistance, cmd::Inoculum, cmd::LifeCycle, cmd::FourSubpopulations, cmd::SixteenSubpopulations})
        action(id)->setEnabled(!running);
    QMenu* fungus = m_popups[2];
    // The presence check keeps the calculator item from being added twice or removed when it is
    // absent.
    const bool present = fungus->actions().contains(m_calculatorItem);
    if (running && !present) fungus->addAction(m_calculatorItem);
    if (!running && present) fungus->removeAction(m_calculatorItem);
    action(cmd::PieChart)->setEnabled(running && finished);
    // The pie shows a finished season only; the next season closes it.
    if (!(running && finished)) closeEconomicsWindow();
    // The profile cannot change under its own window.
    for (int id : {cmd::Susceptibility, cmd::SeasonLength}) action(id)->setEnabled(!m_profile);
    for (int id : {cmd::New, cmd::Exit, cmd::Help}) action(id)->setEnabled(true);
    refreshAnalysisItems();
    refreshHistory();
}

void MainWindow::refreshViewMenu() {
    const Scenario& s = m_s;
    // Any non-zero mode counts as sixteen subpopulations.
    setSubpopulationMode(s.subpopulationMode ? 1 : 0);
    const int size = style()->pixelMetric(QStyle::PM_SmallIconSize);
    // The white tick on white is the unchecked state, so every curve item has an icon of the same
    // size.
    const QIcon blank = checkMark(Qt::white, size);
    for (int k = 0; k < kCurveCount; ++k) {
        QIcon icon;
        icon.addPixmap(checkMark(curveColour(s, k), size).pixmap(size), QIcon::Normal, QIcon::On);
        icon.addPixmap(blank.pixmap(size), QIcon::Normal, QIcon::Off);
        QAction* a = action(cmd::FirstCurve + k);
        a->setIcon(icon);
        a->setChecked(s.curveVisible[k] != 0);
    }
    // The four fungicide slots are numbered 1 to 4 in the scenario. The fungicide names may
    // contain '&', so they go through menuName.
    for (int f = 1; f <= 4; ++f) {
        const QString name = menuName(displayName(s.fungicides[f].name));
        setItemText(cmd::residueCurve(f), name + " Residue");
        setItemText(cmd::resistanceCurve(f), name + " Resistance (%)");
    }
    setItemText(cmd::LesionsCurve, "Lesions");
    setItemText(cmd::LossCurve, "% Loss");
}

// Here slot is 0-based for the scale and the curve, and 1-based for the fungicide.
void MainWindow::relabelResidueItem(int slot) {
    const Scenario& s = m_s;
    const double scale = s.residueScale[slot];
    const std::string name = displayName(s.fungicides[slot + 1].name);
    const std::string text =
        scale < 1.0 ? format("%s Residue (/ %1.0f)", name, 1.0 / scale) : format("%s Residue (x %1.0f)", name, scale);
    setItemText(cmd::FirstCurve + slot, qs(text).replace("&", "&&"));
    action(cmd::FirstCurve + slot)->setChecked(s.curveVisible[slot] != 0);
}

void MainWindow::relabelLesionItem() {
    const Scenario& s = m_s;
    // A scale of 1 or below keeps the plain label. A scale of 100 gives "Lesions (100s)".
    if (s.lesionScale > 1.0) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "Lesions (%-1.0fs)", s.lesionScale);
        setItemText(cmd::LesionsCurve, buffer);
    } else {
        setItemText(cmd::LesionsCurve, "Lesions");
    }
}

void MainWindow::scenarioReplaced() {
    // A loaded file: the comparison was with the season it replaced. First,
    // so that no marker its repaint makes outlives the old spray list.
    clearComparison();
    m_chart->scenarioReplaced();
}

void MainWindow::sprayListRebuilt() { m_chart->sprayListRebuilt(); }

void MainWindow::drawStretch(int first, int last) { m_chart->drawStretch(first, last); }

// Menus first, then the chart and history, so the redraw sees the new labels and states.
void MainWindow::scenarioChanged() {
    refreshViewMenu();
    refreshMenuState();
    repaint();
}

// Redraws the whole chart and then refreshes any open history window.
void MainWindow::repaint() {
    m_chart->fullRepaint();
    refreshHistory();
}

void MainWindow::setTitle(const std::string& title) {
    setWindowTitle(qs(title));
    // The history window names the same document (Save As, a new year).
    if (HistoryWindow* w = historyWindow()) w->refreshTitle();
}

void MainWindow::message(const std::string& text, const std::string& caption, MessageIcon icon) {
    m_prompts.message(messageOwner(), qs(text), qs(caption), icon);
}

// Yes gives Yes only if Save As succeeded. Both No and closing the box count as the user's answer,
// with a closed box counting as Cancel.
SaveAnswer MainWindow::askSaveLastSeason() {
    const auto answer = m_prompts.ask(this, "Save last season?", "Sporavel",
                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) {
        // A save that was cancelled or failed stops the command: an unsaved
        // season is never lost without a word.
        return saveAs() ? SaveAnswer::Yes : SaveAnswer::Cancel;
    }
    return answer == QMessageBox::No ? SaveAnswer::No : SaveAnswer::Cancel;
}

bool MainWindow::askChangeBetweenSeasons() {
    return m_prompts.ask(messageOwner(), "Do you want to look at and/or change\nvariable values between seasons?",
                         "Sporavel", QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

// Posted, so the profile window opens after the core's current call has returned.
void MainWindow::openProfileEditor() { postCommand(cmd::Susceptibility); }

void MainWindow::logWriteFailed(const std::string& path) {
    message("Cannot write the report to " + path, "Sporavel", MessageIcon::Stop);
}

// --- Window events ------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* e) {
    // Once a close has been accepted, any later close event passes without asking again.
    if (m_closing || confirmDiscard()) {
        m_closing = true;
        e->accept();
        // The help window is closed too, and closed() is emitted only for an accepted close.
        if (m_help) m_help->close();
        emit closed();
        return;
    }
    e->ignore();
}

void MainWindow::changeEvent(QEvent* e) {
    // When the window loses activation, the chart's readout is ended.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow()) m_chart->endReadout();
    QMainWindow::changeEvent(e);
}

}  // namespace sporavel::desktop
