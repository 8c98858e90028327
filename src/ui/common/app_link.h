// What a window may ask of the application, without knowing the main window:
// carry out or post a command by its number (the one dispatcher), show a
// scenario changed outside the menus, answer the help key, and the window that owns the program's messages. The
// application implements it; windows and the key filter hold a reference to it.
#pragma once

class QWidget;

namespace sporavel::desktop {

class AppLink {
public:
    virtual ~AppLink() = default;
    // Carries out command `id` now, as its menu item or key would.
    virtual void command(int id) = 0;
    // Posts command `id`: it runs from the event loop, after the caller.
    virtual void postCommand(int id) = 0;
    // The scenario's values were changed outside the menus' dialogs (a
    // strategy was applied): the menus, the View menu and the chart show them.
    virtual void scenarioChanged() = 0;
    // The help key (F1) was pressed while `window` was active.
    virtual void helpKey(QWidget* window) = 0;
    // The program's main window (the owner of its other top-level windows).
    virtual QWidget* mainWidget() = 0;
    // The window that owns message boxes now: an open dialog, else the main window.
    virtual QWidget* messageOwner() = 0;
};

}  // namespace sporavel::desktop
