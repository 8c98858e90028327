// The program's keyboard hook: an application-wide event filter that turns
// the help key (F1) into command 1000 for the active window, and the keys of
// the accelerator table into the main window's commands while the main
// window, or a window that shares its keys, is active. It reaches the
// application only through AppLink.
#pragma once

#include <QObject>

class QKeyEvent;

namespace sporavel::desktop {

class AppLink;

// The command of an accelerator key, or 0.
int acceleratorCommand(const QKeyEvent& e);

class KeyHook : public QObject {
public:
    explicit KeyHook(AppLink& app);
    // A window (such as a modeless window of the program) that takes the
    // main window's keys while it is active.
    static void shareKeys(QWidget* window);
    // A dialog on which the help key does nothing.
    static void ignoreHelpKey(QWidget* dialog);
    // The help topic of a window or dialog, whatever the document's topic
    // says meanwhile (another window's activation changes that); 0: none.
    static void setHelpTopic(QWidget* window, int topic);
    static int helpTopic(const QWidget* window);
    // Ctrl+W closes `window` (a secondary window of the program); with
    // `escapeToo`, Escape closes it as well.
    static void closeOnCtrlW(QWidget* window, bool escapeToo = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppLink& m_app;
};

}  // namespace sporavel::desktop
