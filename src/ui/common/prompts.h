// The program's questions, messages and file dialogs, behind one small
// interface so that tests can answer them.
#pragma once

#include <QMessageBox>
#include <QSize>
#include <QString>

#include <optional>

#include "model/user_interface.h"

class QWidget;

namespace sporavel {
struct Scenario;
struct Document;
}  // namespace sporavel

namespace sporavel::desktop {

// The file dialogs: a saved season to open or save, the report, and the
// figures (PNG or SVG) and tables (CSV) of the chart, the season history and
// the strategy comparison.
enum class FileKind {
    OpenSeason,
    saveSeason,
    LogFile,
    Figure,
    DayRecords,
    HistoryFigure,
    historyCsv,
    SweepPlot,
    SweepCsv,
};

// What Save Chart As draws: the figure's size, and the whole season (as the
// command line's chart export does) or the part of it the window shows.
struct ChartFigureChoice {
    QSize size;
    bool wholeSeason = true;
};

class Prompts {
public:
    virtual ~Prompts() = default;
    virtual void message(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon);
    virtual QMessageBox::StandardButton ask(QWidget* owner, const QString& text, const QString& caption,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton);
    // The Open, Save As and log file dialogs: the chosen file's full path, or
    // nothing when cancelled. `proposed` is the name offered (Save As, log);
    // with a folder ("dir/NAME.SSN", or "dir/" for Open) the dialog opens in
    // that folder, else in the folder last used by any file dialog. A name
    // typed without an extension gets the dialog's default one. Saving
    // dialogs ask "Replace existing %s?" themselves; they create nothing.
    virtual std::optional<QString> chooseFile(QWidget* owner, FileKind kind, const QString& proposed);
    // The size of a figure, offered as `current`; nothing when cancelled.
    virtual std::optional<QSize> askFigureSize(QWidget* owner, QSize current);
    // The size of the chart's figure, offered as `current`, and what of the
    // season it shows (the whole season unless the user picks the visible
    // part); nothing when cancelled.
    virtual std::optional<ChartFigureChoice> askChartFigure(QWidget* owner, QSize current);

    // The folder the last accepted file dialog chose from (empty before any):
    // where a dialog without a document folder opens.
    QString lastFolder() const { return m_lastFolder; }
    void setLastFolder(const QString& folder) { m_lastFolder = folder; }

private:
    QString m_lastFolder;
};

// The folder of the example scenarios: the installed one beside the program
// (share/sporavel/examples), else the source tree's; empty when neither is there.
QString examplesFolder();
// True for a folder a saving dialog must not offer: the examples folder (the
// user's work never goes into the installed examples) or one that cannot be written.
bool isReadOnlyFolder(const QString& folder);

// The folder of the current document (the file last opened or saved), or
// empty when the scenario has none.
QString documentFolder(const Document& doc);
// `name` in the current document's folder ("dir/name"), or `name` alone when
// the scenario has no folder of its own.
QString inDocumentFolder(const Document& doc, const QString& name);
// The name Save As offers: the document's own file name when it is the file
// last opened or saved (as its case is on disk), else the document name
// ("YEAR_2"), and "UNTITLED.SSN" for a scenario without a name.
QString saveAsName(const Document& doc);

// The name a saving dialog offers: the default extension is appended to a
// name without a "."; an empty name is "UNTITLED" with it.
// `text` with a break opportunity (a zero-width space) every `most`
// characters of a word longer than that, so that a wrapping label or message
// box wraps a long path or command line instead of cutting it.
QString breakLongWords(const QString& text, int most = 60);

QString proposedFileName(const QString& proposed, FileKind kind);
// The file an Open of `typed` means: as typed, else with ".SSN" appended,
// else a file of that name with the extension in any case (".ssn").
std::optional<QString> existingSeasonFile(const QString& typed);

}  // namespace sporavel::desktop
