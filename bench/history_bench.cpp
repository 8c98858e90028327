// The season history window's repaint with 200 years on a 1280 x 1024 screen:
// the window's own paint (the years that fit, scrolled to the newest) and the
// whole history on one surface, as a figure draws it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>

#include "model/defaults.h"
#include "model/scenario.h"
#include "ui/app/application.h"
#include "ui/common/prompts.h"
#include "ui/history/history_window.h"

using namespace sporavel;
using namespace sporavel::desktop;

namespace {

const ScreenMetrics kScreen{1280, 1024, 7, 16};

// 200 years tracking all four fungicides; one season in ten did not end.
void twoHundredYears(Scenario& s) {
    s = builtInScenario();
    s.summaries.clear();
    for (int y = 1; y <= 200; ++y) {
        SummaryRecord r;
        if (y % 10 != 5) {
            r.year = static_cast<std::int16_t>(y);
            r.lossPercent = 20 + 15 * std::sin(y / 7.0);
            r.lesions = std::pow(10.0, 3 + 3 * std::abs(std::sin(y / 13.0)));
            r.profit = 500 * std::cos(y / 5.0);
            for (int f = 0; f < 4; ++f) {
                r.fungicideNames[f] = s.fungicides[f + 1].name;
                r.resistancePercent[f] = std::fmod(y * (f + 1) * 0.7, 100.0);
            }
        }
        s.summaries.push_front(r);
    }
    s.year = 200;
}

void BM_HistoryWindowRepaint200Years(benchmark::State& state) {
    Document doc;
    twoHundredYears(doc.scenario);
    Prompts prompts;
    HistoryWindow window(doc, kScreen, prompts);
    window.resize(1280, 900);
    window.show();
    QApplication::processEvents();
    if (window.data().years.size() != 200) state.SkipWithError("not 200 years");
    QWidget* canvas = window.canvas();
    for (auto _ : state) {
        canvas->repaint();  // the paint event now, on the window's backing store
    }
    state.counters["years_shown"] = window.view().count;
}
BENCHMARK(BM_HistoryWindowRepaint200Years)->Unit(benchmark::kMillisecond);

void BM_HistoryAll200YearsOnOneSurface(benchmark::State& state) {
    Scenario s;
    twoHundredYears(s);
    const HistoryData d = historyData(s);
    QImage image(1280, 900, QImage::Format_RGB32);
    const QFont font = QApplication::font();
    for (auto _ : state) {
        QPainter p(&image);
        paintHistory(p, d, fittedHistoryView(d, image.size()), font);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_HistoryAll200YearsOnOneSurface)->Unit(benchmark::kMillisecond);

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
