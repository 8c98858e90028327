// The one small interface through which the core tells the user interface
// about changes and asks its questions. The default implementation is quiet:
// it shows nothing and answers as the batch runner does. The model's results
// never depend on what an implementation does.
#pragma once

#include <string>

namespace sporavel {

struct Scenario;

enum class MessageIcon { None, Information, Warning, Error, Stop, Question };
enum class SaveAnswer { Yes, No, Cancel };

class UserInterface {
public:
    virtual ~UserInterface() = default;

    // Menu state and View menu.
    virtual void refreshMenuState(Scenario&) {}
    virtual void refreshViewMenu(Scenario&) {}
    virtual void relabelResidueItem(Scenario&, int /*slot*/) {}
    // After a load of a season in progress: the Lesions item shows the loaded
    // divisor ("Lesions (%-1.0lfs)" above 1.0, else "Lesions").
    virtual void relabelLesionItem(Scenario&) {}
    // A load replaced the whole scenario (its lists included): drop every
    // reference into the old one. Called before the menus are refreshed.
    virtual void scenarioReplaced(Scenario&) {}
    // The spray list was rebuilt from the schedules.
    virtual void sprayListRebuilt(Scenario&) {}
    // Days first..last (0-based) were simulated: draw their stretch of every curve.
    virtual void drawStretch(Scenario&, int /*first*/, int /*last*/) {}
    // Repaint the whole main window (and redraw the menu bar).
    virtual void repaint(Scenario&) {}
    virtual void setTitle(Scenario&, const std::string& /*title*/) {}
    // A message box; caption is "Sporavel" or " Sporavel ".
    virtual void message(const std::string& /*text*/, const std::string& /*caption*/, MessageIcon) {}
    // "Save last season?"; Yes must save (Save As) before returning.
    virtual SaveAnswer askSaveLastSeason(Scenario&) { return SaveAnswer::No; }
    // "Do you want to look at and/or change\nvariable values between seasons?"
    virtual bool askChangeBetweenSeasons(Scenario&) { return false; }
    // The New command (103). The default resets to the built-in defaults.
    virtual void newCommand(Scenario& s);
    // Open the susceptibility profile editor (command 118, posted).
    virtual void openProfileEditor(Scenario&) {}
    // Close the susceptibility profile window if it is open.
    virtual void closeProfileWindow(Scenario&) {}
    // The report could not be written (told once per logging session).
    virtual void logWriteFailed(Scenario&, const std::string& /*path*/) {}
};

// The user interface of a scenario (a quiet one when none is set).
UserInterface& ui(Scenario& s);

}  // namespace sporavel
