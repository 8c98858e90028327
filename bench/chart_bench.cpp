// The season chart's speed on a 1280 x 1024 screen: a full repaint of a
// 365-day season with all ten curves, and End on a 365-day season with 16
// subpopulations (simulated, logged nowhere, chart drawn) in the main window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>

#include "engine/season.h"
#include "model/defaults.h"
#include "model/lists.h"
#include "model/scenario.h"
#include "ui/app/application.h"
#include "ui/app/main_window.h"
#include "ui/chart/chart.h"
#include "ui/chart/chart_widget.h"
#include "ui/common/commands.h"
#include "ui/common/prompts.h"

using namespace sporavel;
using namespace sporavel::desktop;

namespace {

const ScreenMetrics kScreen{1280, 1024, 7, 16};

// A long season with every curve busy: both selected fungicides sprayed
// fortnightly at doses that keep their residues on the chart.
void longSeason(Scenario& s, UserInterface& tell) {
    resetToBuiltInDefaults(s, tell);
    s.seasonLength = 365;
    freeProfile(s);
    createDefaultProfile(s, tell);
    s.subpopulationMode = 1;
    selectFungicides(s, 2, 4);
    s.curveVisible.fill(1);
}

void BM_FullRepaint365Days(benchmark::State& state) {
    Document doc;
    Scenario& s = doc.scenario;
    longSeason(s, ui(doc));
    runContinue(doc);
    s.targetDay = static_cast<std::int16_t>(s.seasonLength + 1);
    runSeasonStep(doc);
    ChartView v;
    v.screen = kScreen;
    v.clientWidth = 1280;
    v.clientHeight = 900;  // a maximised window below its menu bar
    QImage image(v.clientWidth, v.clientHeight, QImage::Format_RGB32);
    const QFont font = QApplication::font();
    for (auto _ : state) {
        QPainter p(&image);
        paintChart(p, s, v, font);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FullRepaint365Days)->Unit(benchmark::kMillisecond);

// Shows nothing and answers No, so that no message box waits for a person.
class QuietPrompts : public Prompts {
public:
    void message(QWidget*, const QString&, const QString&, MessageIcon) override {}
    QMessageBox::StandardButton ask(QWidget*, const QString&, const QString&, QMessageBox::StandardButtons,
                                    QMessageBox::StandardButton) override {
        return QMessageBox::No;
    }
};

void BM_EndOf365DaySixteenSubpopulations(benchmark::State& state) {
    Document doc;
    Scenario& s = doc.scenario;
    QuietPrompts prompts;
    MainWindow window(doc, kScreen, prompts);
    window.resize(1280, 960);
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        newUntitledScenario(doc);
        longSeason(s, window);
        window.refreshViewMenu();
        window.command(cmd::Run);
        QApplication::processEvents();
        state.ResumeTiming();
        window.command(cmd::ToEnd);  // posts the run step
        while (!s.seasonFinished) QApplication::processEvents();
        QApplication::processEvents();
        if (s.currentDay != 365) state.SkipWithError("the season did not end");
    }
}
BENCHMARK(BM_EndOf365DaySixteenSubpopulations)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    loadResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
