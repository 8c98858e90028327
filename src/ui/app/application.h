// The program's start-up and its one event loop.
#pragma once

#include <QSize>
#include <QStringList>

#include <optional>

#include "ui/chart/chart.h"

namespace sporavel::desktop {

struct StartOptions {
    QString file;               // the saved season file named on the command line
    bool showAbout = true;      // the first instance shows the About box
    bool checkStartup = false;  // start, show the main window, print the time taken and end
    bool help = false;          // --help or -h: the usage text, nothing else
    bool version = false;       // --version: the version line, nothing else
    QString exportChart;        // with a file: draw its chart to this PNG or SVG and end
    QString exportHistory;      // with a file: draw its season history to this PNG, SVG or CSV and end
    QSize exportSize{1600, 1000};
    bool sizeGiven = false;  // --size was given
    QString exportFormat;    // --format: png, svg or csv (csv: the history only), for an OUT of -
};

// The smallest figure a size may ask for: below it the labels would crowd.
inline constexpr int kMinimumFigureWidth = 480;
inline constexpr int kMinimumFigureHeight = 360;

// Makes the help pages and pictures available (once, after the application
// object exists).
void loadResources();

// Reads the command line (without the program name). Nothing means a bad option.
// Options may come before or after the file's name; "--" ends them; one file
// at most. A refusal's `error` is one line.
std::optional<StartOptions> parseArguments(const QStringList& args, QString& error);
QString usageText();
// "sporavel VERSION" and a line end: the project's version.
QString versionText();

// The headless figure: loads the saved season file and writes its chart.
// Returns the exit status (0, or 2 with a one-line reason on standard error).
int exportChart(const StartOptions& options);
// The headless season history: loads the saved season file and writes its
// yearly summaries as a figure or a table. Exit status as exportChart's.
int exportHistory(const StartOptions& options);

// The screen size and the font's measures, read once at start-up.
ScreenMetrics readScreenMetrics();

// Start-up in order: the About box for the first instance, the command-line
// file, else STARTUP.SSN, else the built-in defaults; then the main window is
// shown and the event loop runs. Returns the program's exit status.
int runApplication(int argc, char** argv);

}  // namespace sporavel::desktop
