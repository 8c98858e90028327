/*
 * Translates key presses for the whole application: an event filter finds the window a key belongs
 * to, answers F1 through AppLink::helpKey, and turns accelerator keys into commands that
 * AppLink::command carries out at once. acceleratorCommand is the key table. The static helpers
 * mark windows with dynamic properties that the filter and helpTopic read back later, so a window
 * must be marked before its keys arrive.
 */
#include "ui/common/key_hook.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QWidget>

#include "ui/common/app_link.h"
#include "ui/common/commands.h"

namespace sporavel::desktop {

namespace {
// Dynamic property names set on windows; a window that never got one reads them as false or 0.
constexpr const char* kSharesKeys = "sporavelSharesKeys";
constexpr const char* kIgnoresHelp = "sporavelIgnoresHelpKey";
constexpr const char* kHelpTopic = "sporavelHelpTopic";
}  // namespace

int acceleratorCommand(const QKeyEvent& e) {
    // Only these four modifiers count. The keypad flag is dropped, so the keypad's "+" and
    // Shift+"=" give the same command.
    const Qt::KeyboardModifiers mods =
        e.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    switch (e.key()) {
        case Qt::Key_Z: return mods == Qt::AltModifier ? cmd::Debug : 0;
        case Qt::Key_Plus:  // Shift+"=" or the keypad's "+"
            if (mods.testFlag(Qt::AltModifier) || mods.testFlag(Qt::MetaModifier)) return 0;
            return ctrl ? cmd::WeekForward : cmd::DayForward;
        // Ctrl+Shift+"=" reported as Key_Equal also steps a week; with any other modifiers "=" is
        // no accelerator.
        case Qt::Key_Equal: return mods == (Qt::ControlModifier | Qt::ShiftModifier) ? cmd::WeekForward : 0;
        default: break;
    }
    // Control alone only pages sideways; any other combination with it, such as Ctrl+Left, is no
    // accelerator.
    if (mods == Qt::ControlModifier) {
        if (e.key() == Qt::Key_PageUp) return cmd::PageLeft;
        if (e.key() == Qt::Key_PageDown) return cmd::PageRight;
        return 0;
    }
    if (mods != Qt::NoModifier) return 0;
    switch (e.key()) {
        case Qt::Key_Left: return cmd::LineLeft;
        case Qt::Key_Right: return cmd::LineRight;
        case Qt::Key_Up: return cmd::LineUp;
        case Qt::Key_Down: return cmd::LineDown;
        case Qt::Key_PageUp: return cmd::PageUp;
        case Qt::Key_PageDown: return cmd::PageDown;
        case Qt::Key_End: return cmd::ToEnd;
        default: return 0;
    }
}

// Parented to the main window, so the hook is deleted with it.
KeyHook::KeyHook(AppLink& app) : QObject(app.mainWidget()), m_app(app) {}

void KeyHook::shareKeys(QWidget* window) { window->setProperty(kSharesKeys, true); }

void KeyHook::ignoreHelpKey(QWidget* dialog) { dialog->setProperty(kIgnoresHelp, true); }

void KeyHook::setHelpTopic(QWidget* window, int topic) { window->setProperty(kHelpTopic, topic); }

void KeyHook::closeOnCtrlW(QWidget* window, bool escapeToo) {
    // WindowShortcut context: the keys act only while `window` is active, and the shortcuts are
    // deleted with it.
    auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), window);
    close->setContext(Qt::WindowShortcut);
    QObject::connect(close, &QShortcut::activated, window, &QWidget::close);
    if (escapeToo) {
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
        escape->setContext(Qt::WindowShortcut);
        QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
    }
}

int KeyHook::helpTopic(const QWidget* window) { return window ? window->property(kHelpTopic).toInt() : 0; }

bool KeyHook::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    // The window a key belongs to is an open modal dialog, else the main window while a popup menu
    // is open, else the active window, else the window of the widget that got the key.
    QWidget* window = QApplication::activeModalWidget();
    if (!window) window = QApplication::activePopupWidget() ? m_app.mainWidget() : QApplication::activeWindow();
    if (!window) window = widget->window();

    if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
        // The help key reaches the active window as command 1000; every window
        // but the main one answers by asking the main window for its topic.
        if (!window->property(kIgnoresHelp).toBool()) m_app.helpKey(window);
        // F1 is always consumed, also on a dialog that ignores it, so no widget sees it.
        return true;
    }
    // Accelerators are translated for the main window; modal dialogs and menus
    // keep their keys.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
    if (window != m_app.mainWidget() && !window->property(kSharesKeys).toBool()) return false;
    // Keys delivered to a widget of some other window are left alone.
    if (widget->window() != window) return false;
    const int command = acceleratorCommand(*key);
    if (command == 0) return false;
    m_app.command(command);
    return true;
}

}  // namespace sporavel::desktop
