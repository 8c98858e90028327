/*
 * Starts the program either as a headless exporter or as the windowed application. runApplication
 * reads the command line through parseArguments before any QApplication exists, so --help,
 * --version and bad options answer without a display. With --export-chart or --export-history it
 * switches to the offscreen platform and calls exportChart or exportHistory. Both load the file
 * through loadForExport with a CapturingUi, write through writePicture or writeHistory, and return
 * 0, or 2 with one line on stderr. Otherwise it builds the main window, the key hook and the
 * instance registry, opens the start-up scenario or falls back to the defaults, and runs the event
 * loop.
 */
#include "ui/app/application.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <utility>

#include "model/defaults.h"
#include "model/scenario.h"
#include "model/user_interface.h"
#include "storage/season_file.h"
#include "ui/app/instances.h"
#include "ui/app/main_window.h"
#include "ui/chart/figure.h"
#include "ui/common/commands.h"
#include "ui/common/key_hook.h"
#include "ui/common/picture_file.h"
#include "ui/common/prompts.h"
#include "ui/history/history_window.h"

// The pages and pictures compiled into the program's library.
void initResources() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this function sits at global
    // scope and loadResources only forwards to it.
    Q_INIT_RESOURCE(art);
    Q_INIT_RESOURCE(help);
}

namespace sporavel::desktop {

void loadResources() { ::initResources(); }

QString usageText() {
    return "Usage: sporavel [--no-about] [FILE.SSN]\n"
           "       sporavel --export-chart OUT.png|OUT.svg|- [--format png|svg] [--size WxH] FILE.SSN\n"
           "       sporavel --export-history OUT.png|OUT.svg|OUT.csv|- [--format png|svg|csv] [--size WxH]\n"
           "                FILE.SSN\n"
           "\n"
           "Simulates how a fungal leaf disease of a crop becomes resistant to\n"
           "fungicides, season after season. FILE.SSN is a saved season file to\n"
           "open; without it STARTUP.SSN is opened when there is one, else the\n"
           "built-in defaults.\n"
           "\n"
           "  --no-about       do not show the About box at start-up\n"
           "  --check-startup  show the main window, print the start-up time and end\n"
           "  --export-chart OUT.png|OUT.svg\n"
           "                   draw the chart of the season in FILE.SSN (in progress or\n"
           "                   finished) to a PNG or SVG figure, without a window or a\n"
           "                   display, and end; exit status 0, or 2 with the reason\n"
           "  --export-history OUT.png|OUT.svg|OUT.csv\n"
           "                   draw the season history of FILE.SSN (the summary of each\n"
           "                   year) to a PNG or SVG figure, or write it as a CSV table,\n"
           "                   without a window or a display, and end; exit status 0,\n"
           "                   or 2 with the reason (a file without a finished season\n"
           "                   has no history)\n"
           "                   An OUT of - is standard output, in the --format given\n"
           "                   (default png)\n"
           "  --format FORMAT  png, svg or csv (csv: the history only), for an OUT of -\n"
           "  --size WxH       the figure's size in pixels (default 1600x1000, at least\n"
           "                   480x360); a CSV table has none\n"
           "  --help           show this text\n"
           "  --version        show the program's version\n";
}

std::optional<StartOptions> parseArguments(const QStringList& args, QString& error) {
    const QCommandLineOption noAbout("no-about"), checkStartup("check-startup"), help(QStringList{"h", "help"}),
        version("version"), exportChart("export-chart", QString(), "OUT"),
        exportHistory("export-history", QString(), "OUT"), size("size", QString(), "WxH"),
        format("format", QString(), "FORMAT");
    QCommandLineParser parser;
    parser.addOptions({noAbout, checkStartup, help, version, exportChart, exportHistory, size, format});
    // QCommandLineParser::parse treats the first element as the program name, so a dummy one is
    // put in front of the real arguments.
    if (!parser.parse(QStringList{"sporavel"} + args)) {
        if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty()) {
            // A one-letter name gets one dash and a longer one gets two: "x" becomes "Unknown
            // option -x" and "foo" becomes "Unknown option --foo".
            error = QString("Unknown option %1%2").arg(unknown.front().size() == 1 ? "-" : "--", unknown.front());
            return std::nullopt;
        }
        // The one other refusal: a value option at the end, without its value.
        error = parser.errorText();
        // This replaces the parser's own wording only when the very last argument is exactly a
        // value option's long form, for example a trailing "--size" gives "--size needs a value".
        for (const auto* o : {&exportChart, &exportHistory, &size, &format})
            if (!args.isEmpty() && args.back() == "--" + o->names().front())
                error = QString("%1 needs a value").arg(args.back());
        return std::nullopt;
    }
    StartOptions o;
    o.help = parser.isSet(help);
    o.version = parser.isSet(version);
    // Help and version return before the remaining checks, so "--help --export-chart x" is not
    // refused for lacking a file.
    if (o.help || o.version) return o;
    // --check-startup also suppresses the About box, so the timed start shows only the main
    // window.
    o.showAbout = !parser.isSet(noAbout) && !parser.isSet(checkStartup);
    o.checkStartup = parser.isSet(checkStartup);
    for (const auto& [option, value] : {std::pair{&exportChart, &o.exportChart}, {&exportHistory, &o.exportHistory}}) {
        if (!parser.isSet(*option)) continue;
        *value = parser.value(*option);
        // An explicitly empty value, such as --export-chart "", is refused here rather than being
        // treated as no export.
        if (value->isEmpty()) {
            error = QString("--%1 needs a value").arg(option->names().front());
            return std::nullopt;
        }
    }
    o.sizeGiven = parser.isSet(size);
    // Only the lower bounds are compared here; parsing the "WxH" text is up to parseFigureSize.
    // For example, 400x300 is refused because 400 < 480.
    if (o.sizeGiven && (!parseFigureSize(parser.value(size), o.exportSize) ||
                        o.exportSize.width() < kMinimumFigureWidth || o.exportSize.height() < kMinimumFigureHeight)) {
        error = QString("bad --size %1: give WxH, from %2x%3 to 20000x20000 pixels")
                    .arg(parser.value(size))
                    .arg(kMinimumFigureWidth)
                    .arg(kMinimumFigureHeight);
        return std::nullopt;
    }
    // One file: two names are two operands, not one name with a blank.
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        error = QString("one file expected, not %1 (%2); quote a name that holds blanks")
                    .arg(files.size())
                    .arg(files.join(", "));
        return std::nullopt;
    }
    o.file = files.isEmpty() ? QString() : files.front();
    if (!o.exportChart.isEmpty() && o.file.isEmpty()) {
        error = "--export-chart needs a saved season file";
        return std::nullopt;
    }
    if (!o.exportHistory.isEmpty() && o.file.isEmpty()) {
        error = "--export-history needs a saved season file";
        return std::nullopt;
    }
    if (!o.exportHistory.isEmpty() && !o.exportChart.isEmpty()) {
        error = "--export-chart and --export-history cannot be given together";
        return std::nullopt;
    }
    // This is the export target, whichever of the two was given. It is empty when neither was
    // given, so --format without an export is refused by the "-" test below.
    const QString out = o.exportChart.isEmpty() ? o.exportHistory : o.exportChart;
    if (parser.isSet(format)) {
        o.exportFormat = parser.value(format).toLower();
        const QStringList formats =
            o.exportHistory.isEmpty() ? QStringList{"png", "svg"} : QStringList{"png", "svg", "csv"};
        if (out != "-") {
            error = "--format goes with an OUT of - (standard output); a file's name says its format";
            return std::nullopt;
        }
        if (!formats.contains(o.exportFormat)) {
            error = QString("bad --format %1: give %2").arg(parser.value(format), formats.join(", "));
            return std::nullopt;
        }
    }
    // A table has no size in pixels.
    const bool table = out == "-" ? o.exportFormat == "csv" : QFileInfo(out).suffix().toLower() == "csv";
    if (!o.exportHistory.isEmpty() && table && o.sizeGiven) {
        error = "--size does not go with a CSV table";
        return std::nullopt;
    }
    return o;
}

QString versionText() { return QStringLiteral("sporavel " SPORAVEL_VERSION "\n"); }

ScreenMetrics readScreenMetrics() {
    ScreenMetrics m;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        m.screenWidth = screen->size().width();
        m.screenHeight = screen->size().height();
    }
    const QFontMetrics fm(QApplication::font());
    // Both measures are clamped to at least 1, so neither can ever be zero.
    m.charWidth = std::max(1, fm.averageCharWidth());
    m.lineHeight = std::max(1, fm.height() + fm.leading());
    return m;
}

namespace {

// Takes what the core would show in a message box, for one line on stderr.
class CapturingUi : public UserInterface {
public:
    std::string first;
    // Only the first message is kept; the caption and icon are ignored, and later messages are
    // dropped.
    void message(const std::string& text, const std::string&, MessageIcon) override {
        if (first.empty()) first = text;
    }
};

}  // namespace

namespace {

// One line on standard error for a figure that cannot be made; status 2.
int exportFailed(QString reason) {
    // Newlines become blanks and simplified() collapses runs of whitespace, so a multi-line loader
    // message prints as one line.
    reason.replace('\n', ' ');
    std::fprintf(stderr, "sporavel: %s\n", qPrintable(reason.simplified()));
    return 2;
}

// Loads the file named on the command line into `doc`, quietly: empty when it
// loaded, else the reason (the loader's message).
QString loadForExport(Document& doc, const QString& file) {
    CapturingUi capture;
    doc.scenario = builtInScenario();
    // The capturing UI lives only for this call, so doc.ui is set just around the load and cleared
    // before `capture` goes out of scope.
    doc.ui = &capture;
    const std::string path = file.toStdString();
    const bool loaded = storage::loadSeason(doc, path, path);
    doc.ui = nullptr;
    if (loaded) return QString();
    // A load that failed without sending any message still gets a reason: "cannot open FILE".
    return capture.first.empty() ? QString("cannot open %1").arg(file) : QString::fromStdString(capture.first);
}

// The standard output descriptor for an OUT of "-", none for a file's name.
int standardOutputFor(const QString& out) { return out == "-" ? 1 : kNoStandardOutput; }

}  // namespace

int exportChart(const StartOptions& options) {
    Document doc;
    // This refers to the document's member, so after loadForExport it already sees the loaded
    // scenario.
    const Scenario& s = doc.scenario;
    if (const QString reason = loadForExport(doc, options.file); !reason.isEmpty()) return exportFailed(reason);
    // An idle file has no chart: no blank image stands for one.
    if (!s.seasonInProgress)
        return exportFailed(
            QString("%1 holds no season in progress or finished: there is no chart to draw").arg(options.file));
    QString error;
    const QString& out = options.exportChart;
    // A named file picks its format by its name. For "-", "svg" gives SVG, and anything else,
    // including no --format or "png", gives PNG.
    const PictureFormat format = out != "-"                      ? PictureFormat::ByName
                                 : options.exportFormat == "svg" ? PictureFormat::Svg
                                                                 : PictureFormat::Png;
    const Picture picture = figurePicture(s, fittedView(s, options.exportSize), QApplication::font(),
                                          QString::fromStdString(doc.documentName));
    if (!writePicture(out, picture, error, format, standardOutputFor(out))) return exportFailed(error);
    return 0;
}

int exportHistory(const StartOptions& options) {
    Document doc;
    const Scenario& s = doc.scenario;
    if (const QString reason = loadForExport(doc, options.file); !reason.isEmpty()) return exportFailed(reason);
    // The history's name is the document name with blanks at both ends trimmed.
    const HistoryData data = historyData(s, QString::fromStdString(doc.documentName).trimmed());
    // A file without a finished season has no history: no blank figure or
    // empty table stands for one.
    if (!hasFinishedSeason(data))
        return exportFailed(QString("%1 holds no finished season: there is no history to draw").arg(options.file));
    QString error;
    const QString& out = options.exportHistory;
    // This is the same choice as exportChart's, with "csv" added for a table on standard output.
    const HistoryFormat format = out != "-"                      ? HistoryFormat::ByName
                                 : options.exportFormat == "svg" ? HistoryFormat::Svg
                                 : options.exportFormat == "csv" ? HistoryFormat::Csv
                                                                 : HistoryFormat::Png;
    if (!writeHistory(out, data, fittedHistoryView(data, options.exportSize), QApplication::font(), error, format,
                      standardOutputFor(out)))
        return exportFailed(error);
    return 0;
}

int runApplication(int argc, char** argv) {
    QElapsedTimer started;
    started.start();
    // The command line is read before anything needs a display: --help and a
    // bad option answer on any terminal.
    QStringList args;
    // Arguments are decoded with the locale's 8-bit encoding.
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    QString error;
    const auto options = parseArguments(args, error);
    if (!options) {
        std::fprintf(stderr, "sporavel: %s (see sporavel --help)\n", qPrintable(error));
        return 2;
    }
    if (options->help || options->version) {
        std::fputs(qPrintable(options->help ? usageText() : versionText()), stdout);
        return 0;
    }
    // A figure needs no display, whatever the environment says, and its only
    // words on standard error are its own.
    const bool headless = !options->exportChart.isEmpty() || !options->exportHistory.isEmpty();
    if (headless) {
        // The platform plugin is chosen when QApplication is built, so the variable must be set
        // before that line. The handler drops every Qt message except fatal ones.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtFatalMsg) std::fprintf(stderr, "sporavel: %s\n", qPrintable(text));
        });
    }
    // The application object is built even for an export, since the figures are drawn with
    // QApplication::font().
    QApplication app(argc, argv);
    loadResources();
    app.setApplicationName("Sporavel");
    app.setOrganizationName("Sporavel");
    app.setDesktopFileName("sporavel");
    app.setWindowIcon(QIcon(":/icons/hicolor/256x256/apps/sporavel.png"));
    // A headless run ends here, without a window or a registry. History wins when it is set; the
    // parser has already refused both together.
    if (headless) return options->exportHistory.isEmpty() ? exportChart(*options) : exportHistory(*options);

    Document doc;
    Prompts prompts;
    // The metrics are read only now, because the primary screen exists only once the application
    // object does.
    const ScreenMetrics metrics = readScreenMetrics();
    MainWindow window(doc, metrics, prompts);
    window.setProgramDir(QCoreApplication::applicationDirPath().toStdString());
    KeyHook hook(window);
    app.installEventFilter(&hook);
    InstanceRegistry registry(&window, metrics.screenWidth, metrics.screenHeight);
    // start() reports whether another instance was found, and only the first instance shows the
    // About box.
    const bool first = registry.start();
    window.setRegistry(&registry);

    if (first && options->showAbout) window.command(cmd::About);
    doc.scenario.anchors.clear();
    // The file named on the command line (empty when none) and the program's folder are passed on.
    // A false result resets to the built-in defaults.
    if (!storage::openStartupScenario(doc, options->file.toStdString(),
                                      QCoreApplication::applicationDirPath().toStdString()))
        resetToBuiltInDefaults(doc.scenario, window);
    window.show();
    // Closing the main window ends the event loop, and so app.exec() returns.
    QObject::connect(&window, &MainWindow::closed, &app, &QApplication::quit);

    if (options->checkStartup) {
        // A zero-delay timer fires only once app.exec() is running, so the printed time covers
        // construction, show() and entering the loop. It then quits at once.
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
