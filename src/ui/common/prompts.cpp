/*
 * Implements the program's message boxes, questions, and file and figure-size dialogs, plus the
 * file-name helpers they use. chooseFile builds a FileDialog, picks its starting folder from the
 * proposal or m_lastFolder, and fills the side bar and filters by FileKind. The dialog's accept
 * override applies the naming rules of proposedFileName and existingSeasonFile and asks before
 * replacing through the same Prompts, so a replacement Prompts answers those questions too. Both
 * figure prompts share runFigureSizeDialog, which changes the size only when closed with OK.
 */
#include "ui/common/prompts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QListView>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <functional>

#include "model/document.h"

namespace sporavel::desktop {

namespace {

// Error and Stop both show the critical icon; None, or a value outside the enum, shows none.
QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information: return QMessageBox::Information;
        case MessageIcon::Warning: return QMessageBox::Warning;
        case MessageIcon::Error:
        case MessageIcon::Stop: return QMessageBox::Critical;
        case MessageIcon::Question: return QMessageBox::Question;
        case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QString defaultExtension(FileKind kind) {
    switch (kind) {
        case FileKind::LogFile: return ".TXT";
        case FileKind::Figure:
        case FileKind::HistoryFigure:
        case FileKind::SweepPlot: return ".png";
        case FileKind::DayRecords:
        case FileKind::historyCsv:
        case FileKind::SweepCsv: return ".csv";
        // The default branch covers the season kinds, OpenSeason and saveSeason.
        default: return ".SSN";
    }
}

QString figureDialogTitle(FileKind kind) {
    switch (kind) {
        case FileKind::Figure: return "Save Chart As";
        case FileKind::DayRecords: return "Export Day Records";
        case FileKind::HistoryFigure: return "Save History As";
        case FileKind::historyCsv: return "Export History";
        case FileKind::SweepPlot: return "Save Plot As";
        case FileKind::SweepCsv: return "Export Sweep";
        // Kinds that get titles of their own in chooseFile get an empty string here.
        default: return QString();
    }
}

}  // namespace

QString breakLongWords(const QString& text, int most) {
    QString out;
    // Room for one extra character per `most`; max guards the division when `most` is 0 or
    // negative.
    out.reserve(text.size() + text.size() / std::max(1, most));
    int run = 0;
    for (const QChar c : text) {
        // `run` counts the characters since the last whitespace. Once it would pass `most`, a
        // zero-width space goes before the character and the count restarts at 1. With most 3,
        // "abcdefg" becomes "abc", "def" and "g" joined by breaks.
        if (c.isSpace()) run = 0;
        else if (++run > most) {
            out += QChar(0x200B);
            run = 1;
        }
        out += c;
    }
    return out;
}

void Prompts::message(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon) {
    QMessageBox box(boxIcon(icon), caption, breakLongWords(text), QMessageBox::Ok, owner);
    // Selectable text lets the user copy a path or reason out of the box.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

QMessageBox::StandardButton Prompts::ask(QWidget* owner, const QString& text, const QString& caption,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) {
    QMessageBox box(QMessageBox::Question, caption, text, buttons, owner);
    box.setDefaultButton(defaultButton);
    // Escape and the title bar's close button mean Cancel. A question
    // without Cancel must be answered: they do nothing (else they would
    // answer No, which goes on with the command).
    class MustAnswer : public QObject {
    public:
        using QObject::QObject;

    protected:
        // The Close event is ignored and swallowed, so the title bar's button leaves the box open.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Close) {
                e->ignore();
                return true;
            }
            // Only the Cancel key sequence is swallowed; every other key reaches the box.
            return e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->matches(QKeySequence::Cancel);
        }
    };
    MustAnswer mustAnswer;
    if (buttons.testFlag(QMessageBox::Cancel)) box.setEscapeButton(QMessageBox::Cancel);
    else box.installEventFilter(&mustAnswer);
    // exec's result is the button pressed, cast back to StandardButton.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString proposedFileName(const QString& proposed, FileKind kind) {
    // Examples: "" gives "UNTITLED.SSN" for Save As, "YEAR_2" gives "YEAR_2.SSN", "chart" as a
    // Figure gives "chart.png", and "run.v2" is kept as it is because it already has a ".".
    if (proposed.isEmpty()) return "UNTITLED" + defaultExtension(kind);
    return proposed.contains('.') ? proposed : proposed + defaultExtension(kind);
}

std::optional<QString> existingSeasonFile(const QString& typed) {
    // The name as typed, then with ".SSN"; a directory of either name does not count.
    for (const QString& name : {typed, typed + ".SSN"}) {
        const QFileInfo info(name);
        if (info.exists() && !info.isDir()) return info.absoluteFilePath();
    }
    // The extension in another case: "mid-season" finds "mid-season.ssn".
    const QFileInfo info(typed + ".SSN");
    // The pattern is matched without regard to case, since the filter flags omit
    // QDir::CaseSensitive. When several files differ only in case, the first by name is taken.
    const QStringList matches = info.dir().entryList({info.fileName()}, QDir::Files | QDir::Hidden, QDir::Name);
    if (!matches.isEmpty()) return info.dir().absoluteFilePath(matches.constFirst());
    return std::nullopt;
}

QString examplesFolder() {
    const QString installed =
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral(SPORAVEL_EXAMPLES_RELATIVE));
    for (const QString& folder : {installed, QStringLiteral(SPORAVEL_SOURCE_EXAMPLES_DIR)}) {
        const QFileInfo info(folder);
        // The canonical path, so that isReadOnlyFolder can compare it with another folder's
        // canonical path even through links.
        if (info.isDir()) return info.canonicalFilePath();
    }
    return QString();
}

bool isReadOnlyFolder(const QString& folder) {
    const QFileInfo info(folder);
    // A folder that does not exist counts as read-only too.
    if (!info.isDir() || !info.isWritable()) return true;
    const QString examples = examplesFolder();
    return !examples.isEmpty() && info.canonicalFilePath() == examples;
}

QString documentFolder(const Document& doc) {
    // An empty path or "-" is no file on disk and has no folder.
    if (doc.resolvedPath.empty() || doc.resolvedPath == "-") return QString();
    return QFileInfo(QString::fromStdString(doc.resolvedPath)).absolutePath();
}

QString inDocumentFolder(const Document& doc, const QString& name) {
    const QString folder = documentFolder(doc);
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

QString saveAsName(const Document& doc) {
    if (doc.documentName.empty()) return "UNTITLED.SSN";
    const QString onDisk = QFileInfo(QString::fromStdString(doc.resolvedPath)).fileName();
    // The on-disk name is offered only when it equals the document name ignoring case. For
    // example, document "YEAR_2.SSN" stored as "year_2.ssn" offers "year_2.ssn"; otherwise the
    // document name is offered as it is.
    if (!onDisk.isEmpty() && onDisk.toUpper() == QString::fromStdString(doc.documentName).toUpper()) return onDisk;
    return QString::fromStdString(doc.documentName);
}

namespace {

// The file dialog asks its own questions before it closes: an Open of a name
// that is not there beeps and stays open; a saving dialog asks before it
// offers to replace a file, and stays open on No.
class FileDialog : public QFileDialog {
public:
    FileDialog(QWidget* owner, FileKind kind, Prompts& prompts)
        : QFileDialog(owner), m_kind(kind), m_prompts(prompts) {}
    // The accepted path; it stays empty unless accept finished with done(Accepted).
    QString chosen;

    void accept() override {
        const QStringList files = selectedFiles();
        // With nothing selected the dialog stays open.
        if (files.isEmpty()) return;
        QFileInfo info(files.constFirst());
        if (info.isDir()) return QFileDialog::accept();  // moves into the directory
        // A saved name without an extension gets the dialog's own: a file
        // named "myrun" would be listed by neither dialog.
        if (m_kind != FileKind::OpenSeason && !info.fileName().contains('.'))
            info = QFileInfo(info.absoluteFilePath() + defaultExtension(m_kind));
        if (m_kind == FileKind::OpenSeason) {
            // The raw selection, not `info`, is looked up, so an Open keeps the ".SSN" fallbacks
            // of existingSeasonFile. A missing file beeps and the dialog stays open.
            const auto found = existingSeasonFile(files.constFirst());
            if (!found) {
                QApplication::beep();
                return;
            }
            chosen = *found;
        } else {
            if (info.exists()) {
                // Asked through Prompts with the dialog as owner. No is the default, and any
                // answer but Yes leaves the dialog open to pick another name.
                const auto answer = m_prompts.ask(this, QString("Replace existing %1?").arg(info.fileName()),
                                                  " Sporavel ", QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
                if (answer != QMessageBox::Yes) return;
            }
            chosen = info.absoluteFilePath();
        }
        // done() closes the dialog directly, without QFileDialog::accept's own checks.
        done(QDialog::Accepted);
    }

private:
    FileKind m_kind;
    Prompts& m_prompts;
};

// Shows `label` for the side-bar entry of `url`, and keeps it when the side
// bar renames the entry after the folder's last part ("examples") as the
// folder loads.
void nameSidebarEntry(QFileDialog& dialog, const QUrl& url, const QString& label) {
    auto* sidebar = dialog.findChild<QListView*>("sidebar");
    // The side bar is found by its object name inside Qt's widget dialog; without it the entry
    // keeps its default label.
    if (!sidebar || !sidebar->model()) return;
    QAbstractItemModel* model = sidebar->model();
    constexpr int kUrlRole = Qt::UserRole + 1;  // the side bar's URL of an entry
    const auto rename = [model, url, label] {
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            // Comparing with the label first stops the loop: setData emits dataChanged, which
            // calls rename again, and then nothing differs.
            if (model->data(index, kUrlRole).toUrl() == url && model->data(index).toString() != label)
                model->setData(index, label, Qt::DisplayRole);
        }
    };
    rename();
    // The dialog is the connections' context, so they end with it.
    QObject::connect(model, &QAbstractItemModel::dataChanged, &dialog, rename);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &dialog, rename);
}

}  // namespace

std::optional<QString> Prompts::chooseFile(QWidget* owner, FileKind kind, const QString& proposed) {
    FileDialog dialog(owner, kind, *this);
    // The side bar lookup and the accept override act on Qt's own widget dialog, so the platform's
    // native one is not used. Qt's overwrite question is off because accept asks its own.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The proposal's folder (the document's), else the folder last used; a
    // saving dialog never starts in the examples or a folder it cannot write.
    QString name = proposed;
    QString folder = m_lastFolder.isEmpty() ? QDir::currentPath() : m_lastFolder;
    // A proposal with a folder, such as "dir/YEAR_2.SSN", opens in "dir" and offers "YEAR_2.SSN";
    // "dir/" opens in "dir" with an empty name.
    if (proposed.contains('/')) {
        const QFileInfo where(proposed);
        folder = where.absolutePath();
        name = where.fileName();
    }
    if (kind != FileKind::OpenSeason && isReadOnlyFolder(folder)) {
        // Documents, else the home folder when that location is no existing folder.
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!QFileInfo(folder).isDir()) folder = QDir::homePath();
    }
    dialog.setDirectory(folder);
    // The side bar: the user's own folders, and the examples for Open.
    QList<QUrl> places;
    for (const QString& place :
         {QDir::homePath(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::currentPath()}) {
        const QUrl url = QUrl::fromLocalFile(place);
        // Missing folders are left out, and duplicates, such as a current folder that is the home
        // folder, appear once.
        if (QFileInfo(place).isDir() && !places.contains(url)) places.append(url);
    }
    // The examples are offered for opening only: nothing is saved into them.
    const QString examples = kind == FileKind::OpenSeason ? examplesFolder() : QString();
    if (!examples.isEmpty()) places.append(QUrl::fromLocalFile(examples));
    dialog.setSidebarUrls(places);
    if (!examples.isEmpty()) nameSidebarEntry(dialog, QUrl::fromLocalFile(examples), "Examples");
    switch (kind) {
        case FileKind::LogFile: dialog.setNameFilters({"Log files (*.TXT *.txt)", "All files (*)"}); break;
        case FileKind::Figure:
        case FileKind::HistoryFigure:
        case FileKind::SweepPlot: dialog.setNameFilters({"Figures (*.png *.svg *.PNG *.SVG)", "All files (*)"}); break;
        case FileKind::DayRecords:
        case FileKind::historyCsv:
        case FileKind::SweepCsv: dialog.setNameFilters({"CSV files (*.csv *.CSV)", "All files (*)"}); break;
        default: dialog.setNameFilters({"Saved season files (*.SSN *.ssn)", "All files (*)"}); break;
    }
    // AnyFile lets the user type a name that does not exist yet; Open then relies on accept's own
    // lookup.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Open offers no name; each saving kind offers the proposal through proposedFileName.
    switch (kind) {
        case FileKind::OpenSeason:
            dialog.setWindowTitle("Open File");
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setLabelText(QFileDialog::FileName, "Open File &Name:");
            dialog.setLabelText(QFileDialog::Accept, "&Open");
            break;
        case FileKind::saveSeason:
            dialog.setWindowTitle("Save As");
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setLabelText(QFileDialog::FileName, "Save As File &Name:");
            dialog.setLabelText(QFileDialog::Accept, "&Save");
            dialog.selectFile(proposedFileName(name, kind));
            break;
        case FileKind::Figure:
        case FileKind::DayRecords:
        case FileKind::HistoryFigure:
        case FileKind::historyCsv:
        case FileKind::SweepPlot:
        case FileKind::SweepCsv:
            dialog.setWindowTitle(figureDialogTitle(kind));
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.selectFile(proposedFileName(name, kind));
            break;
        case FileKind::LogFile:
            dialog.setWindowTitle("Log to Disk");
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setLabelText(QFileDialog::FileName, "Open &Log File:");
            dialog.setLabelText(QFileDialog::Accept, "OK");
            dialog.selectFile(proposedFileName(name, kind));
            break;
    }
    // A rejected dialog, or an accept that chose nothing, gives nothing and leaves the last folder
    // as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.chosen.isEmpty()) return std::nullopt;
    // Only an accepted choice moves the folder that later dialogs open in.
    m_lastFolder = QFileInfo(dialog.chosen).absolutePath();
    return dialog.chosen;
}

namespace {

// The figure size dialog: width and height in pixels, then the rows `extra`
// adds (between the size and the buttons). True when closed with OK.
bool runFigureSizeDialog(QWidget* owner, QSize& size, const std::function<void(QDialog&, QFormLayout&)>& extra) {
    QDialog dialog(owner);
    dialog.setWindowTitle("Figure Size");
    auto* width = new QSpinBox(&dialog);
    auto* height = new QSpinBox(&dialog);
    for (auto* box : {width, height}) {
        // Values outside 1 to 20000 are clamped by the spin boxes, so a current size of 0×0 is
        // offered as 1×1.
        box->setRange(1, 20000);
        box->setSuffix(" px");
    }
    width->setObjectName("width");
    height->setObjectName("height");
    width->setValue(size.width());
    height->setValue(size.height());
    auto* form = new QFormLayout(&dialog);
    form->addRow("&Width:", width);
    form->addRow("&Height:", height);
    if (extra) extra(dialog, *form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // `size` is written only on OK; after Cancel it still holds the offered value.
    if (dialog.exec() != QDialog::Accepted) return false;
    size = QSize(width->value(), height->value());
    return true;
}

}  // namespace

std::optional<QSize> Prompts::askFigureSize(QWidget* owner, QSize current) {
    // An empty function, so runFigureSizeDialog adds no rows.
    if (!runFigureSizeDialog(owner, current, {})) return std::nullopt;
    return current;
}

std::optional<ChartFigureChoice> Prompts::askChartFigure(QWidget* owner, QSize current) {
    bool wholeSeason = true;
    QRadioButton* whole = nullptr;
    // `whole` and `wholeSeason` are captured by reference. The rows are made inside
    // runFigureSizeDialog, so the radio buttons exist only while its dialog runs.
    const bool accepted = runFigureSizeDialog(owner, current, [&](QDialog& dialog, QFormLayout& form) {
        whole = new QRadioButton("W&hole season", &dialog);
        auto* visible = new QRadioButton("&Visible part, as the window shows it", &dialog);
        whole->setObjectName("wholeSeason");
        visible->setObjectName("visiblePart");
        whole->setChecked(true);
        form.addRow("Shows:", whole);
        form.addRow("", visible);
        // Read while the dialog still stands.
        QObject::connect(&dialog, &QDialog::accepted, [&] { wholeSeason = whole->isChecked(); });
    });
    // Cancel gives nothing; the radio choice is read only through the accepted signal, so
    // wholeSeason otherwise stays true.
    if (!accepted) return std::nullopt;
    return ChartFigureChoice{current, wholeSeason};
}

}  // namespace sporavel::desktop
