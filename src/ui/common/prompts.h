// The program's questions, messages and file dialogs, behind one small
// interface so that tests can answer them.
#pragma once

#include <QMessageBox>
#include <QSize>
#include <QString>

#include <optional>

#include "model/user_interface.h"

class QWidget;

namespace sporavel::desktop {

enum class FileKind { OpenSeason, SaveSeason, LogFile, Figure, DayRecords };

class Prompts {
public:
    virtual ~Prompts() = default;
    virtual void message(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon);
    virtual QMessageBox::StandardButton ask(QWidget* owner, const QString& text, const QString& caption,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton);
    // The Open, Save As and log file dialogs: the chosen file's full path, or
    // nothing when cancelled. `proposed` is the name offered (Save As, log).
    // Saving dialogs ask "Replace existing %s?" themselves; they create nothing.
    virtual std::optional<QString> chooseFile(QWidget* owner, FileKind kind, const QString& proposed);
    // The size of a figure, offered as `current`; nothing when cancelled.
    virtual std::optional<QSize> askFigureSize(QWidget* owner, QSize current);
};

// The name a saving dialog offers: the default extension is appended to a
// name without a ".".
QString proposedFileName(const QString& proposed, FileKind kind);
// The file an Open of `typed` means: as typed, else with ".SSN" appended.
std::optional<QString> existingSeasonFile(const QString& typed);

}  // namespace sporavel::desktop
