// Figures of the chart: SVG with the curves at their chart units, PNG equal to
// the window, and opening a dropped file.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QXmlStreamReader>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "model/chart_units.h"
#include "storage/season_file.h"
#include "support/file_size_limit.h"
#include "ui/app/application.h"
#include "ui/chart/figure.h"
#include "ui/history/history_window.h"
#include "ui/strategies/sweep_plot.h"
#include "ui_fixture.h"

using namespace sporavel;
using namespace sporavel::desktop;
using sporavel::testing::MainWindowTest;

namespace {

// Every straight segment of the SVG drawn in `colour`, as pairs of points.
std::vector<std::pair<QPointF, QPointF>> segments(const QByteArray& svg, const QString& colour) {
    std::vector<std::pair<QPointF, QPointF>> found;
    QXmlStreamReader xml(svg);
    std::vector<QString> strokes{"none"};
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto stroke = xml.attributes().value("stroke");
            strokes.push_back(stroke.isEmpty() ? strokes.back() : stroke.toString());
            if (xml.name() == u"polyline" && strokes.back() == colour) {
                const auto points = xml.attributes().value("points").toString().split(' ', Qt::SkipEmptyParts);
                std::vector<QPointF> pts;
                for (const auto& p : points)
                    pts.emplace_back(p.section(',', 0, 0).toDouble(), p.section(',', 1, 1).toDouble());
                for (std::size_t i = 1; i < pts.size(); ++i) found.emplace_back(pts[i - 1], pts[i]);
            }
        } else if (xml.isEndElement()) {
            strokes.pop_back();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return found;
}

using sporavel::testing::FileSizeLimit;

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST_F(MainWindowTest, SvgFigureHoldsTheCurvesAtTheirChartUnits) {
    command(cmd::Run);
    for (int i = 0; i < 20; ++i) key(Qt::Key_Plus);
    s.curveVisible.fill(0);
    s.curveVisible[9] = 1;  // % loss, red
    const QString path = QString::fromStdString(this->path("chart.svg"));
    QString error;
    const ChartView v = fittedView(s, QSize(1600, 1000));
    ASSERT_TRUE(writeFigure(path, doc, v, window->font(), error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto red = segments(file.readAll(), "#ff0000");
    ASSERT_EQ(red.size(), 21u);  // records 0..21, one segment a day
    // The segment of day 10: from record 10 to record 11, at x = 200 + 20 (r - 1).
    const int r = 11;
    const QPointF from = v.pixel(200 + 20 * (r - 1), std::trunc(1100 - 10 * s.dayRecords[r].lossPercent));
    bool seen = false;
    for (const auto& [a, b] : red)
        seen = seen || (std::abs(b.x() - from.x()) < 0.6 && std::abs(b.y() - from.y()) < 0.6);
    EXPECT_TRUE(seen) << "no red segment ends at " << from.x() << "," << from.y();
}

// The SVG page has the PNG's size in pixels and its text the PNG's size:
// a viewer at the usual 96 pixels an inch shows it as the window showed it.
TEST_F(MainWindowTest, SvgFigureHasThePngsSizeAndTextSize) {
    command(cmd::Run);
    for (int i = 0; i < 10; ++i) key(Qt::Key_Plus);
    for (const QSize size : {QSize(1600, 1000), QSize(800, 500)}) {
        const ChartView v = fittedView(s, size);
        QString error;
        const QString svgPath = QString::fromStdString(path("size.svg"));
        const QString pngPath = QString::fromStdString(path("size.png"));
        ASSERT_TRUE(writeFigure(svgPath, doc, v, window->font(), error)) << error.toStdString();
        ASSERT_TRUE(writeFigure(pngPath, doc, v, window->font(), error)) << error.toStdString();
        const QImage png(pngPath);
        EXPECT_EQ(png.size(), size);
        QFile file(svgPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(file.readAll());
        QString width, height, viewBox;
        std::vector<double> fontSizes;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            const auto attributes = xml.attributes();
            if (xml.name() == QLatin1String("svg")) {
                width = attributes.value("width").toString();
                height = attributes.value("height").toString();
                viewBox = attributes.value("viewBox").toString();
            }
            if (attributes.hasAttribute("font-size")) fontSizes.push_back(attributes.value("font-size").toDouble());
        }
        EXPECT_EQ(width, QString::number(size.width()));
        EXPECT_EQ(height, QString::number(size.height()));
        EXPECT_EQ(viewBox, QString("0 0 %1 %2").arg(size.width()).arg(size.height()));
        // The text: the pixel size the PNG's painter gave the window's font.
        QImage probe(1, 1, QImage::Format_RGB32);
        QPainter p(&probe);
        p.setFont(window->font());
        const double expected = p.fontInfo().pixelSize();
        p.end();
        ASSERT_FALSE(fontSizes.empty());
        for (double f : fontSizes) EXPECT_NEAR(f, expected, 0.5);
    }
}

// A file with no season in progress or finished has no chart: the headless
// figure refuses it with one line and writes nothing.
TEST_F(MainWindowTest, ExportingTheChartOfAnIdleFileIsRefused) {
    const std::string idle = path("idle.ssn");
    ASSERT_TRUE(storage::saveSeason(doc, idle));
    StartOptions options;
    options.file = QString::fromStdString(idle);
    options.exportChart = QString::fromStdString(path("idle.png"));
    ::testing::internal::CaptureStderr();
    const int status = exportChart(options);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    EXPECT_NE(said.find("no season in progress or finished"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_FALSE(QFile::exists(options.exportChart));
    // A running season's file draws.
    command(cmd::Run);
    ASSERT_TRUE(storage::saveSeason(doc, idle));
    EXPECT_EQ(exportChart(options), 0);
    EXPECT_TRUE(QFile::exists(options.exportChart));
}

TEST_F(MainWindowTest, PngFigureEqualsTheWindow) {
    command(cmd::Run);
    for (int i = 0; i < 30; ++i) key(Qt::Key_Plus);
    key(Qt::Key_Right);
    window->chart()->dayBar()->hide();  // a control of the window, not of the chart
    const QImage grabbed = chartImage();
    const QString path = QString::fromStdString(this->path("chart.png"));
    prompts.files = {path};
    // The size offered is the window's, and the visible part: the window's picture.
    prompts.chartFigures = {{QSize(grabbed.width(), grabbed.height()), false}};
    command(cmd::SaveChartAs);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), grabbed);
    EXPECT_EQ(prompts.proposals.back(), "YEAR_1.png");
}

TEST_F(MainWindowTest, DroppedFileOpensAsOpenDoes) {
    command(cmd::Run);
    for (int i = 0; i < 5; ++i) key(Qt::Key_Plus);
    prompts.files = {QString::fromStdString(path("dropped.SSN"))};
    command(cmd::SaveAs);
    key(Qt::Key_End);
    std::ofstream(path("notes.txt")) << "not a season";

    auto drop = [&](const std::string& file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &event);
        QApplication::processEvents();
    };
    prompts.answers = {QMessageBox::No};
    drop(path("notes.txt"));
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0], "Save last season?");
    ASSERT_FALSE(prompts.messages.empty());
    EXPECT_TRUE(prompts.messages.back().text.endsWith("is not a Sporavel document."));
    EXPECT_EQ(s.currentDay, 140);  // untouched

    drop(path("dropped.SSN"));
    EXPECT_EQ(s.currentDay, 6);
    EXPECT_EQ(window->windowTitle(), "Sporavel - DROPPED.SSN");
}

TEST_F(MainWindowTest, ExportedDayRecordsEqualTheBatchRunnersCsv) {
    const std::string batch = SPORAVEL_BATCH_PROGRAM;
    const std::string expected = path("batch.csv");
    ASSERT_EQ(std::system((batch + " --years 1 --select 3,1 --csv '" + expected + "' > /dev/null").c_str()), 0);
    selectFungicides(s, 3, 1);
    command(cmd::Run);
    key(Qt::Key_End);
    prompts.files = {QString::fromStdString(path("window.csv"))};
    command(cmd::ExportDayRecords);
    EXPECT_EQ(prompts.proposals.back(), "YEAR_1.csv");
    std::ifstream a(path("window.csv"), std::ios::binary), b(expected, std::ios::binary);
    const std::string ours((std::istreambuf_iterator<char>(a)), {}), theirs((std::istreambuf_iterator<char>(b)), {});
    EXPECT_GT(ours.size(), 1000u);
    EXPECT_EQ(ours, theirs);
}

TEST_F(MainWindowTest, EveryPictureIsWrittenOneWayAndAFailedWriteKeepsTheOldFile) {
    command(cmd::Run);
    for (int i = 0; i < 10; ++i) key(Qt::Key_Plus);
    const ChartView chart = fittedView(s, QSize(400, 300));
    const HistoryData history = historyData(s);
    sweep::Settings settings;
    settings.variations.resize(1);
    settings.variations[0].name = "latentPeriod";
    ASSERT_EQ(sweep::parseValues("latentPeriod", "8, 12", settings.variations[0].values), "");
    const sweep::Result sweepResult = sweep::emptyResult(s, settings);
    using Writer = std::function<bool(const QString&, QString&)>;
    const std::vector<std::pair<const char*, Writer>> writers = {
        {"chart", [&](const QString& p, QString& e) { return writeFigure(p, doc, chart, window->font(), e); }},
        {"history",
         [&](const QString& p, QString& e) {
             return writeHistory(p, history, fittedHistoryView(history, QSize(400, 300)), window->font(), e);
         }},
        {"sweep",
         [&](const QString& p, QString& e) {
             return writeSweepPlot(p, sweepResult, PlotChoice{}, QSize(400, 300), window->font(), e);
         }},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        for (const char* extension : {"png", "SVG"}) {
            const QString file = QString::fromStdString(path((std::string(name) + "." + extension).c_str()));
            QString error;
            ASSERT_TRUE(write(file, error)) << error.toStdString();
            const QByteArray written = readAll(file);
            ASSERT_GT(written.size(), 400);
            // The file system refuses a file this big: the old one stays, byte for byte.
            {
                FileSizeLimit limit(256);
                EXPECT_FALSE(write(file, error));
            }
            EXPECT_EQ(error, "Cannot write file " + file + "\n(File too large)");
            EXPECT_EQ(readAll(file), written);
        }
        // A name that is no picture's: refused in the same words, nothing made.
        const QString gif = QString::fromStdString(path((std::string(name) + ".gif").c_str()));
        QString error;
        EXPECT_FALSE(write(gif, error));
        if (std::string(name) == "history") EXPECT_EQ(error, gif + ": the history is written as .png, .svg or .csv");
        else EXPECT_EQ(error, gif + ": a figure is written as .png or .svg");
        EXPECT_FALSE(QFile::exists(gif));
    }
    // No temporary file is left behind.
    QStringList left = QDir(dir.path()).entryList({"chart*", "history*", "sweep*"}, QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left.join(' '), "chart.SVG chart.png history.SVG history.png sweep.SVG sweep.png");

    // A window says so with the one message and icon.
    const QString chartFile = QString::fromStdString(path("chart.png"));
    prompts.files = {chartFile};
    {
        FileSizeLimit limit(256);
        command(cmd::SaveChartAs);
    }
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "Cannot write file " + chartFile + "\n(File too large)");
    EXPECT_EQ(prompts.messages[0].caption, "Sporavel");
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Stop);
}

// Save Chart As draws the whole season unless the visible part is asked for:
// at any size, as the command line's export does; the visible part keeps the
// window's view, scaled.
TEST_F(MainWindowTest, SaveChartAsShowsTheWholeSeasonOrTheVisiblePart) {
    command(cmd::Run);
    key(Qt::Key_End);
    for (int i = 0; i < 4; ++i) key(Qt::Key_Right);  // scrolled: the window shows a part
    const ChartView window = this->window->chart()->view();
    ASSERT_GT(window.scrollWeek, 0);
    const QSize windowSize(window.clientWidth, window.clientHeight);
    const QFont font = this->window->chart()->font();
    const QString file = QString::fromStdString(path("saved.png"));
    auto saved = [&](std::optional<ChartFigureChoice> choice) {
        QFile::remove(file);
        prompts.files = {file};
        if (choice) prompts.chartFigures = {*choice};
        command(cmd::SaveChartAs);
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    };
    // Typed sizes and the offered one, the whole season by default.
    for (const QSize size : {QSize(2400, 1500), QSize(900, 400), windowSize}) {
        SCOPED_TRACE(size.width());
        const QImage whole = saved(ChartFigureChoice{size, true});
        EXPECT_EQ(whole.size(), size);
        EXPECT_EQ(whole, renderFigure(s, fittedView(s, size), font));
        // The last day's tick and the first one are in it.
        const ChartView v = fittedView(s, size);
        EXPECT_EQ(maxScrollWeek(s, v), 0);
        EXPECT_LE(v.pixelX(units::chartX(s.seasonLength)), size.width());
    }
    EXPECT_EQ(saved(std::nullopt), renderFigure(s, fittedView(s, windowSize), font));
    // The visible part, as the window shows it, enlarged.
    const QImage part = saved(ChartFigureChoice{QSize(2400, 1520), false});
    EXPECT_EQ(part, renderFigure(s, scaledView(window, QSize(2400, 1520)), font));
    EXPECT_NE(part, renderFigure(s, fittedView(s, QSize(2400, 1520)), font));
}

// Before any season the chart shows a quiet hint of how to begin; figures
// and Copy Chart never have it, and it is gone once a season starts.
TEST_F(MainWindowTest, StartHintBeforeTheFirstSeasonOnly) {
    ChartWidget* chart = window->chart();
    const QRect hint = startHintRect(chart->view(), chart->font());
    ASSERT_TRUE(QRect(QPoint(0, 0), chart->size()).contains(hint));
    const QStringList lines = startHintLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith("File > Run")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains("File > Open") && lines[2].contains("Examples") && lines[2].contains("six lessons"))
        << lines[2].toStdString();
    auto greyPixels = [&](const QImage& image) {
        int grey = 0;
        for (int y = hint.top(); y <= hint.bottom(); ++y)
            for (int x = hint.left(); x <= hint.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c != QColor(Qt::white) && c.red() == c.green() && c.green() == c.blue()) ++grey;
            }
        return grey;
    };
    EXPECT_TRUE(showsStartHint(s));
    EXPECT_GT(greyPixels(chartImage()), 50);
    // Not in the figures.
    EXPECT_EQ(greyPixels(renderFigure(s, chart->view(), chart->font())), 0);
    command(cmd::CopyChart);
    EXPECT_EQ(greyPixels(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32)), 0);
    EXPECT_EQ(greyPixels(chart->surface().convertToFormat(QImage::Format_RGB32)), 0);

    // A season starts: the hint goes, and the window shows its chart alone.
    command(cmd::Run);
    EXPECT_FALSE(showsStartHint(s));
    const QImage shown = chartImage();
    const QImage surface = chart->surface().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.copy(hint), surface.copy(hint));
    // Between seasons and after New it stays away while a year has been run...
    key(Qt::Key_End);
    prompts.answers = {QMessageBox::No, QMessageBox::Yes};  // not saved; change values between seasons
    command(cmd::Run);
    ASSERT_FALSE(s.seasonInProgress);
    EXPECT_FALSE(showsStartHint(s));
    EXPECT_EQ(greyPixels(chartImage()), 0);
    // ... and New starts afresh with no season run: the hint again.
    prompts.answers = {QMessageBox::No};
    command(cmd::New);
    EXPECT_TRUE(showsStartHint(s));
    EXPECT_GT(greyPixels(chartImage()), 50);
}

// The size dialogs themselves (the other tests answer them through recorded
// prompts): typed sizes come back, the chart's choice of what it shows too,
// and Cancel gives nothing.
TEST(FigureSizeDialogs, GiveTheTypedSizeAndTheChoiceOrNothingOnCancel) {
    struct Case {
        bool chart;
        bool visible;  // choose "Visible part"
        bool accept;
    };
    for (const Case c : {Case{false, false, true}, Case{false, false, false}, Case{true, false, true},
                         Case{true, true, true}, Case{true, true, false}}) {
        SCOPED_TRACE(::testing::Message() << c.chart << c.visible << c.accept);
        QTimer::singleShot(0, [c] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            dialog->findChild<QSpinBox*>("width")->setValue(640);
            dialog->findChild<QSpinBox*>("height")->setValue(480);
            if (c.visible) dialog->findChild<QRadioButton*>("visiblePart")->setChecked(true);
            if (c.accept) dialog->accept();
            else dialog->reject();
        });
        desktop::Prompts prompts;
        if (c.chart) {
            const auto choice = prompts.askChartFigure(nullptr, QSize(800, 600));
            ASSERT_EQ(choice.has_value(), c.accept);
            if (!choice) continue;
            EXPECT_EQ(choice->size, QSize(640, 480));
            EXPECT_EQ(choice->wholeSeason, !c.visible);
        } else {
            const auto size = prompts.askFigureSize(nullptr, QSize(800, 600));
            ASSERT_EQ(size.has_value(), c.accept);
            if (size) {
                EXPECT_EQ(*size, QSize(640, 480));
            }
        }
    }
}
