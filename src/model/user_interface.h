// The one small interface through which the core tells the user interface
// about changes and asks its questions. An implementation serves one
// document (model/document.h) and knows it; the calls carry no document.
// The default implementation is quiet: it shows nothing and answers as the
// batch runner does. The model's results never depend on what an
// implementation does.
#pragma once

#include <string>

namespace sporavel {

struct Document;

enum class MessageIcon { None, Information, Warning, Error, Stop, Question };
enum class SaveAnswer { Yes, No, Cancel };

class UserInterface {
public:
    virtual ~UserInterface() = default;

    // Menu state and View menu.
    virtual void refreshMenuState() {}
    virtual void refreshViewMenu() {}
    virtual void relabelResidueItem(int /*slot*/) {}
    // After a load of a season in progress: the Lesions item shows the loaded
    // divisor ("Lesions (%-1.0lfs)" above 1.0, else "Lesions").
    virtual void relabelLesionItem() {}
    // A load replaced the whole scenario (its lists included): drop every
    // reference into the old one. Called before the menus are refreshed.
    virtual void scenarioReplaced() {}
    // The spray list was rebuilt from the schedules.
    virtual void sprayListRebuilt() {}
    // Days first..last (0-based) were simulated: draw their stretch of every curve.
    virtual void drawStretch(int /*first*/, int /*last*/) {}
    // Repaint the whole main window (and redraw the menu bar).
    virtual void repaint() {}
    virtual void setTitle(const std::string& /*title*/) {}
    // A message box; caption is "Sporavel" or " Sporavel ".
    virtual void message(const std::string& /*text*/, const std::string& /*caption*/, MessageIcon) {}
    // "Save last season?"; Yes must save (Save As) before returning.
    virtual SaveAnswer askSaveLastSeason() { return SaveAnswer::No; }
    // "Do you want to look at and/or change\nvariable values between seasons?"
    virtual bool askChangeBetweenSeasons() { return false; }
    // The New command (103) on the document. The default resets it to the
    // built-in defaults.
    virtual void newCommand(Document& d);
    // Open the susceptibility profile editor (command 118, posted).
    virtual void openProfileEditor() {}
    // Close the susceptibility profile window if it is open.
    virtual void closeProfileWindow() {}
    // The report could not be written (told once per logging session).
    virtual void logWriteFailed(const std::string& /*path*/) {}
};

// The user interface of a document (a quiet one when none is set).
UserInterface& ui(Document& d);

}  // namespace sporavel
