/*
 * Builds the chart's context menu and carries out its three commands: a rendered figure to the
 * clipboard, a figure file, and the day records as CSV. Save and Export both propose a file name
 * in the document's folder from the document's base name, ask through Prompts, write under a wait
 * cursor and report a failed write through showWriteError.
 */
#include "ui/chart/chart_menu.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMenu>

#include <string>
#include <utility>

#include "model/scenario.h"
#include "report/comparison.h"
#include "report/day_records.h"
#include "ui/chart/chart_widget.h"
#include "ui/chart/comparison.h"
#include "ui/chart/figure.h"
#include "ui/common/commands.h"
#include "ui/common/picture_file.h"
#include "ui/common/prompts.h"

namespace sporavel::desktop {

namespace {

// completeBaseName drops only the last suffix, so "trial.v2.ssn" proposes "trial.v2"; an untitled
// document's empty name falls back, giving "chart.png" or "season.csv".
QString proposedBase(const std::string& documentName, const char* fallback) {
    const QString base = QFileInfo(QString::fromStdString(documentName)).completeBaseName();
    return base.isEmpty() ? QString(fallback) : base;
}

}  // namespace

// Each action carries its command number in its data, so the caller gets a number back rather than
// a QAction. Export Day Records is disabled while no season is in progress, matching the early
// return in exportDayRecords.
int chooseChartMenuCommand(QWidget* owner, QPoint globalPos, const Scenario& s) {
    QMenu menu(owner);
    for (const auto& [id, text] : {std::pair{cmd::CopyChart, "&Copy Chart"},
                                   {cmd::SaveChartAs, "&Save Chart As..."},
                                   {cmd::ExportDayRecords, "&Export Day Records..."}}) {
        QAction* a = menu.addAction(text);
        a->setData(id);
        if (id == cmd::ExportDayRecords) a->setEnabled(s.seasonInProgress != 0);
    }
    QAction* chosen = menu.exec(globalPos);
    // exec blocks until an item is chosen or the menu is dismissed; dismissal gives a null action,
    // returned as 0.
    return chosen ? chosen->data().toInt() : 0;
}

void copyChart(const ChartWidget& chart) {
    QGuiApplication::clipboard()->setImage(renderFigure(chart.scenario(), chart.view(), chart.font()));
}

void saveChartAs(QWidget* owner, Prompts& prompts, const ChartWidget& chart) {
    const Document& doc = chart.document();
    // Cancelling either prompt returns a nullopt, and the command ends with nothing written.
    const auto path = prompts.chooseFile(owner, FileKind::Figure,
                                         inDocumentFolder(doc, proposedBase(doc.documentName, "chart") + ".png"));
    if (!path) return;
    const ChartView window = chart.view();
    const QSize windowSize(window.clientWidth, window.clientHeight);
    // The window's client size is passed as the size the dialog starts from.
    const auto choice = prompts.askChartFigure(owner, windowSize);
    if (!choice) return;
    // The whole season as the command line's export draws it, or the part the
    // window shows (scaled to another size).
    const ChartView v = choice->wholeSeason          ? fittedView(doc.scenario, choice->size, window.comparison)
                        : choice->size == windowSize ? window
                                                     : scaledView(window, choice->size);
    QString error;
    // The override cursor is restored whether or not the write succeeded.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = writeFigure(*path, doc, v, chart.font(), error);
    QApplication::restoreOverrideCursor();
    if (!written) showWriteError(prompts, owner, error);
}

void exportDayRecords(QWidget* owner, Prompts& prompts, const Document& doc, const Comparison* comparison) {
    const Scenario& s = doc.scenario;
    // Returns before any file is asked for when no season is in progress.
    if (!s.seasonInProgress) return;
    const auto path = prompts.chooseFile(owner, FileKind::DayRecords,
                                         inDocumentFolder(doc, proposedBase(doc.documentName, "season") + ".csv"));
    if (!path) return;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A comparison that holds a loaded season gives both seasons' columns; otherwise only the open
    // season's.
    const std::string csv = comparison && comparison->other.season ? report::comparisonCsv(s, *comparison->other.season)
                                                                   : report::dayRecordsCsv(s);
    const bool written = writeTextFile(*path, csv, error);
    QApplication::restoreOverrideCursor();
    if (!written) showWriteError(prompts, owner, error);
}

}  // namespace sporavel::desktop
