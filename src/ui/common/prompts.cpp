#include "ui/common/prompts.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QSpinBox>

namespace sporavel::desktop {

namespace {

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
        case FileKind::Figure: return ".png";
        case FileKind::DayRecords: return ".csv";
        default: return ".SSN";
    }
}

}  // namespace

void Prompts::message(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon) {
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::Ok, owner);
    box.exec();
}

QMessageBox::StandardButton Prompts::ask(QWidget* owner, const QString& text, const QString& caption,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) {
    QMessageBox box(QMessageBox::Question, caption, text, buttons, owner);
    box.setDefaultButton(defaultButton);
    if (buttons.testFlag(QMessageBox::Cancel)) box.setEscapeButton(QMessageBox::Cancel);
    else box.setEscapeButton(QMessageBox::No);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString proposedFileName(const QString& proposed, FileKind kind) {
    return proposed.contains('.') ? proposed : proposed + defaultExtension(kind);
}

std::optional<QString> existingSeasonFile(const QString& typed) {
    for (const QString& name : {typed, typed + ".SSN"}) {
        const QFileInfo info(name);
        if (info.exists() && !info.isDir()) return info.absoluteFilePath();
    }
    return std::nullopt;
}

namespace {

// The file dialog asks its own questions before it closes: an Open of a name
// that is not there beeps and stays open; a saving dialog asks before it
// offers to replace a file, and stays open on No.
class FileDialog : public QFileDialog {
public:
    FileDialog(QWidget* owner, FileKind kind, Prompts& prompts) : QFileDialog(owner), m_kind(kind), m_prompts(prompts) {}
    QString chosen;

    void accept() override {
        const QStringList files = selectedFiles();
        if (files.isEmpty()) return;
        const QFileInfo info(files.constFirst());
        if (info.isDir()) return QFileDialog::accept();  // moves into the directory
        if (m_kind == FileKind::OpenSeason) {
            const auto found = existingSeasonFile(files.constFirst());
            if (!found) {
                QApplication::beep();
                return;
            }
            chosen = *found;
        } else {
            if (info.exists()) {
                const auto answer = m_prompts.ask(this, QString("Replace existing %1?").arg(info.fileName()),
                                                  " Sporavel ", QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
                if (answer != QMessageBox::Yes) return;
            }
            chosen = info.absoluteFilePath();
        }
        done(QDialog::Accepted);
    }

private:
    FileKind m_kind;
    Prompts& m_prompts;
};

}  // namespace

std::optional<QString> Prompts::chooseFile(QWidget* owner, FileKind kind, const QString& proposed) {
    FileDialog dialog(owner, kind, *this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDirectory(QDir::current());
    switch (kind) {
        case FileKind::LogFile: dialog.setNameFilters({"Log files (*.TXT *.txt)", "All files (*)"}); break;
        case FileKind::Figure:
            dialog.setNameFilters({"Figures (*.png *.svg *.PNG *.SVG)", "All files (*)"});
            break;
        case FileKind::DayRecords: dialog.setNameFilters({"CSV files (*.csv *.CSV)", "All files (*)"}); break;
        default: dialog.setNameFilters({"Saved season files (*.SSN *.ssn)", "All files (*)"}); break;
    }
    dialog.setFileMode(QFileDialog::AnyFile);
    switch (kind) {
        case FileKind::OpenSeason:
            dialog.setWindowTitle("Open File");
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setLabelText(QFileDialog::FileName, "Open File &Name:");
            dialog.setLabelText(QFileDialog::Accept, "&Open");
            break;
        case FileKind::SaveSeason:
            dialog.setWindowTitle("Save As");
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setLabelText(QFileDialog::FileName, "Save As File &Name:");
            dialog.setLabelText(QFileDialog::Accept, "&Save");
            dialog.selectFile(proposedFileName(proposed, kind));
            break;
        case FileKind::Figure:
        case FileKind::DayRecords:
            dialog.setWindowTitle(kind == FileKind::Figure ? "Save Chart As" : "Export Day Records");
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.selectFile(proposedFileName(proposed, kind));
            break;
        case FileKind::LogFile:
            dialog.setWindowTitle("Log to Disk");
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setLabelText(QFileDialog::FileName, "Open &Log File:");
            dialog.setLabelText(QFileDialog::Accept, "OK");
            dialog.selectFile(proposedFileName(proposed, kind));
            break;
    }
    if (dialog.exec() != QDialog::Accepted || dialog.chosen.isEmpty()) return std::nullopt;
    return dialog.chosen;
}

std::optional<QSize> Prompts::askFigureSize(QWidget* owner, QSize current) {
    QDialog dialog(owner);
    dialog.setWindowTitle("Figure Size");
    auto* width = new QSpinBox(&dialog);
    auto* height = new QSpinBox(&dialog);
    for (auto* box : {width, height}) {
        box->setRange(1, 20000);
        box->setSuffix(" px");
    }
    width->setObjectName("width");
    height->setObjectName("height");
    width->setValue(current.width());
    height->setValue(current.height());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow("&Width:", width);
    form->addRow("&Height:", height);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return QSize(width->value(), height->value());
}

}  // namespace sporavel::desktop
