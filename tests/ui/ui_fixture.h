// What the desktop program's tests share: prompts answered from a script, a
// main window on the default scenario in a private working folder, and key
// presses through the program's keyboard hook.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/defaults.h"
#include "model/document.h"
#include "model/scenario.h"
#include "ui/app/main_window.h"
#include "ui/chart/chart_widget.h"
#include "ui/common/commands.h"
#include "ui/common/key_hook.h"
#include "ui/common/prompts.h"
#include "ui/dialogs/layout_dialog.h"

namespace sporavel::testing {

struct Shown {
    QString text, caption;
    MessageIcon icon;
};

// Answers questions and file dialogs from queues; records what was shown.
class ScriptedPrompts : public desktop::Prompts {
public:
    std::vector<Shown> messages;
    std::vector<QString> questions;
    std::deque<QMessageBox::StandardButton> answers;  // an empty queue answers No
    std::deque<std::optional<QString>> files;         // an empty queue cancels
    std::vector<desktop::FileKind> fileDialogs;
    std::vector<QString> proposals;
    std::vector<int> helpContextInDialog;  // the help topic while a file dialog was open
    std::deque<QSize> figureSizes;         // an empty queue keeps the offered size
    // Save Chart As: an empty queue keeps the offered size and the whole season.
    std::deque<desktop::ChartFigureChoice> chartFigures;
    Document* document = nullptr;

    void message(QWidget*, const QString& text, const QString& caption, MessageIcon icon) override {
        messages.push_back({text, caption, icon});
    }
    QMessageBox::StandardButton ask(QWidget*, const QString& text, const QString&, QMessageBox::StandardButtons,
                                    QMessageBox::StandardButton) override {
        questions.push_back(text);
        if (answers.empty()) return QMessageBox::No;
        const auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<QSize> askFigureSize(QWidget*, QSize current) override {
        if (figureSizes.empty()) return current;
        const QSize size = figureSizes.front();
        figureSizes.pop_front();
        return size;
    }
    std::optional<desktop::ChartFigureChoice> askChartFigure(QWidget*, QSize current) override {
        if (chartFigures.empty()) return desktop::ChartFigureChoice{current, true};
        const auto choice = chartFigures.front();
        chartFigures.pop_front();
        return choice;
    }
    std::optional<QString> chooseFile(QWidget*, desktop::FileKind kind, const QString& proposed) override {
        fileDialogs.push_back(kind);
        proposals.push_back(proposed);
        if (document) helpContextInDialog.push_back(document->helpContext);
        if (files.empty()) return std::nullopt;
        const bool chosen = files.front().has_value();
        const QString name = chosen ? *files.front() : QString();
        files.pop_front();
        if (!chosen) return std::nullopt;
        return name;
    }
};

class MainWindowTest : public ::testing::Test {
protected:
    // 1600 x 1000: two pixels for five chart units across and down.
    static desktop::ScreenMetrics metrics() { return {1600, 1000, 7, 16}; }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        previousDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        prompts.document = &doc;
        window = std::make_unique<desktop::MainWindow>(doc, metrics(), prompts);
        hook = std::make_unique<desktop::KeyHook>(*window);
        qApp->installEventFilter(hook.get());
        resetToBuiltInDefaults(s, *window);
        window->resize(1200, 760);
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        qApp->removeEventFilter(hook.get());
        hook.reset();
        window.reset();
        QDir::setCurrent(previousDir);
    }

    void command(int id) {
        window->command(id);
        QApplication::processEvents();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(window.get(), k, mods);
        QApplication::processEvents();
    }
    // Runs command `id`, whose modal dialog `act` works on once it is open
    // (typing, clicking OK or Cancel). A dialog still open after `act` is
    // cancelled so that the test goes on; `stillOpen` tells.
    bool stillOpen = false;
    void withDialog(int id, const std::function<void(desktop::LayoutDialog&)>& act) {
        const bool ran = onNextModal<desktop::LayoutDialog>([&] { command(id); }, act);
        EXPECT_TRUE(ran) << "command " << id << " opened no dialog";
    }
    // Makes `open` happen and lets `act` work on the modal dialog of class D
    // it brings up; a dialog still open afterwards is cancelled (`stillOpen`).
    // False when no such dialog opened.
    template <class D>
    bool onNextModal(const std::function<void()>& open, const std::function<void(D&)>& act) {
        stillOpen = false;
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
            if (!dialog) return;
            ran = true;
            act(*dialog);
            if (dialog->isVisible()) {
                stillOpen = true;
                dialog->reject();
            }
        });
        open();
        return ran;
    }
    // Types into a field as a user would (select all, type).
    static void type(desktop::LayoutDialog& d, int id, const QString& text) {
        QLineEdit* e = d.edit(id);
        ASSERT_TRUE(e) << "no field " << id;
        e->selectAll();
        e->insert(text);
    }
    static void press(desktop::LayoutDialog& d, int id) { d.button(id)->click(); }

    QString itemText(int id) { return window->action(id)->text(); }
    bool enabled(int id) { return window->action(id)->isEnabled(); }
    std::string path(const char* name) { return QDir(dir.path()).filePath(name).toStdString(); }
    QImage chartImage() { return window->chart()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    QTemporaryDir dir;
    QString previousDir;
    Document doc;
    Scenario& s = doc.scenario;
    ScriptedPrompts prompts;
    std::unique_ptr<desktop::MainWindow> window;
    std::unique_ptr<desktop::KeyHook> hook;
};

}  // namespace sporavel::testing
