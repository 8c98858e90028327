/*
 * Starts the desktop program: runApplication creates the QApplication, registers the compiled-in
 * art and help resources, and reads the command line through parseArguments, printing usageText
 * and ending at once on a refused option or --help. Otherwise it builds the scenario, the main
 * window, the key hook and the instance registry, loads the start-up season file into the scenario
 * (the built-in defaults when that fails), shows the window and runs the event loop until the
 * window's closed signal quits it.
 */
#include "ui/shell/application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QScreen>
#include <QTimer>

#include <cstdio>

#include "model/defaults.h"
#include "model/scenario.h"
#include "storage/season_file.h"
#include "ui/shell/commands.h"
#include "ui/shell/instances.h"
#include "ui/shell/key_hook.h"
#include "ui/shell/main_window.h"
#include "ui/shell/prompts.h"

// The pages and pictures compiled into the program's library.
void initResources() {
    Q_INIT_RESOURCE(art);
    Q_INIT_RESOURCE(help);
}

namespace sporavel::desktop {

void loadResources() { ::initResources(); }

QString usageText() {
    return "Usage: sporavel [--no-about] [FILE.SSN]\n"
           "\n"
           "Simulates how a fungal leaf disease of a crop becomes resistant to\n"
           "fungicides, season after season. FILE.SSN is a saved season file to\n"
           "open; without it STARTUP.SSN is opened when there is one, else the\n"
           "built-in defaults.\n"
           "\n"
           "  --no-about       do not show the About box at start-up\n"
           "  --check-startup  show the main window, print the start-up time and end\n"
           "  --help           show this text\n";
}

// Every word after a bare "--" counts as part of the file name even when it starts with a dash,
// and a lone "-" is a name too; any other dash word that is not a known option sets error and
// gives nullopt. Example: the words "My" and "Field.ssn" come back as the file "My Field.ssn".
std::optional<StartOptions> parseArguments(const QStringList& args, QString& error) {
    StartOptions o;
    QStringList names;
    bool optionsEnd = false;
    for (const QString& a : args) {
        if (!optionsEnd && a == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && a == "--no-about") {
            o.showAbout = false;
        } else if (!optionsEnd && a == "--check-startup") {
            o.checkStartup = true;
            // Timing the start-up also turns the About box off, as --no-about does.
            o.showAbout = false;
        } else if (!optionsEnd && (a == "--help" || a == "-h")) {
            o.help = true;
        } else if (!optionsEnd && a.startsWith("-") && a != "-") {
            error = QString("Unknown option %1").arg(a);
            return std::nullopt;
        } else {
            names << a;
        }
    }
    // The whole rest of the command line names the file, blanks included.
    o.file = names.join(' ');
    return o;
}

ScreenMetrics readScreenMetrics() {
    ScreenMetrics m;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        m.screenWidth = screen->size().width();
        m.screenHeight = screen->size().height();
    }
    const QFontMetrics fm(QApplication::font());
    // Both values are kept at 1 or more even if the font reports 0.
    m.charWidth = std::max(1, fm.averageCharWidth());
    m.lineHeight = std::max(1, fm.height() + fm.leading());
    return m;
}

int runApplication(int argc, char** argv) {
    QElapsedTimer started;
    started.start();
    QApplication app(argc, argv);
    loadResources();
    app.setApplicationName("Sporavel");
    app.setOrganizationName("Sporavel");
    app.setDesktopFileName("sporavel");
    app.setWindowIcon(QIcon(":/icons/hicolor/256x256/apps/sporavel.png"));

    QString error;
    // mid(1) drops the program's own path, which Qt lists first.
    const auto options = parseArguments(app.arguments().mid(1), error);
    if (!options) {
        std::fprintf(stderr, "sporavel: %s\n%s", qPrintable(error), qPrintable(usageText()));
        // Exit status 2 for a refused command line; --help ends with status 0.
        return 2;
    }
    if (options->help) {
        std::fputs(qPrintable(usageText()), stdout);
        return 0;
    }

    Scenario s;
    Prompts prompts;
    const ScreenMetrics metrics = readScreenMetrics();
    MainWindow window(s, metrics, prompts);
    window.setProgramDir(QCoreApplication::applicationDirPath().toStdString());
    KeyHook hook(window);
    app.installEventFilter(&hook);
    InstanceRegistry registry(&window, metrics.screenWidth, metrics.screenHeight);
    // start() reports whether this is the first running instance; the About box below is shown
    // only then, and only without --no-about or --check-startup.
    const bool first = registry.start();
    window.setRegistry(&registry);

    if (first && options->showAbout) window.command(cmd::About);
    s.anchors.clear();
    // An empty file name is passed on as it is; when opening gives false, the scenario is reset to
    // the built-in defaults before the window is shown.
    if (!storage::OpenStartupScenario(s, options->file.toStdString(),
                                      QCoreApplication::applicationDirPath().toStdString()))
        resetToBuiltInDefaults(s);
    window.show();
    QObject::connect(&window, &MainWindow::closed, &app, &QApplication::quit);

    if (options->checkStartup) {
        // A zero-delay timer fires only once the event loop runs, after the window has been shown;
        // started began before QApplication was built, so the printed time covers the whole start.
        QTimer::singleShot(0, &app, [&] {
            std::printf("Main window \"%s\" shown %lld ms after start\n", qPrintable(window.windowTitle()),
                        static_cast<long long>(started.elapsed()));
            std::fflush(stdout);
            app.quit();
        });
    }
    return app.exec();
}

}  // namespace sporavel::desktop
