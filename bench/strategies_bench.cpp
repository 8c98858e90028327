// The Compare Strategies window against the batch runner: the same
// 1,000-combination x 10-season sweep (100 doses of Benzimidazole x 10 latent
// periods, Benzimidazole mixed with Dithiocarbamate) run by `sporavel-batch --vary` and from the window, each reporting
// seasons per second of wall time and per second of CPU time (the machine
// may be shared: the CPU figures say what each run itself used), and the
// window's full repaint time while its sweep runs.
// Usage: strategies_bench [--benchmark_...]; SPORAVEL_BATCH_PROGRAM is the
// batch runner to compare with (default: the one built beside this bench).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "engine/sweep.h"
#include "model/defaults.h"
#include "model/scenario.h"
#include "ui/common/app_link.h"
#include "ui/common/prompts.h"
#include "ui/strategies/strategies_window.h"

using namespace sporavel;

namespace {

constexpr int kYears = 10;
const char* kDoses = "0.02 to 2 in 100 steps";
const char* kLatent = "6 to 15 in 10 steps";

sweep::Settings settings() {
    sweep::Settings s;
    s.years = kYears;
    s.jobs = 0;
    s.variations.resize(3);
    s.variations[0].name = "dose3";
    sweep::parseValues("dose3", kDoses, s.variations[0].values);
    s.variations[1].name = "latentPeriod";
    sweep::parseValues("latentPeriod", kLatent, s.variations[1].values);
    s.variations[2].name = "select";  // Benzimidazole mixed with Dithiocarbamate: every season runs
    sweep::parseValues("select", "3/1", s.variations[2].values);
    return s;
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

double childrenCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// Seasons in a sweep CSV: the sum of its years_run column.
double seasonsIn(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    const auto commas = std::count(line.begin(), line.begin() + static_cast<long>(line.find("years_run")), ',');
    double seasons = 0;
    while (std::getline(in, line)) {
        std::size_t at = 0;
        for (long k = 0; k < commas; ++k) at = line.find(',', at) + 1;
        seasons += std::stod(line.substr(at));
    }
    return seasons;
}

class NoApp : public desktop::AppLink {
public:
    void command(int) override {}
    void postCommand(int) override {}
    void scenarioChanged() override {}
    void helpKey(QWidget*) override {}
    QWidget* mainWidget() override { return nullptr; }
    QWidget* messageOwner() override { return nullptr; }
};

void BM_BatchRunner(benchmark::State& state) {
    const char* program = std::getenv("SPORAVEL_BATCH_PROGRAM");
    const std::string batch = program ? program : SPORAVEL_BATCH_DEFAULT;
    const std::string out = "/tmp/strategies_bench_" + std::to_string(getpid()) + ".csv";
    const std::string command = batch + " --years " + std::to_string(kYears) + " --vary 'dose3=" + kDoses +
                                "' --vary 'latentPeriod=" + kLatent + "' --vary select=3/1 --jobs " +
                                std::to_string(std::max(1u, std::thread::hardware_concurrency())) + " --sweep-csv " +
                                out + " > /dev/null";
    double seasons = 0, wall = 0, cpu = 0;
    for (auto _ : state) {
        const double cpu0 = childrenCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        if (std::system(command.c_str()) != 0) state.SkipWithError("sporavel-batch failed");
        wall += clock.nsecsElapsed() / 1e9;
        cpu += childrenCpuSeconds() - cpu0;
        seasons += seasonsIn(out);
    }
    std::remove(out.c_str());
    state.counters["seasons/s"] = seasons / wall;
    state.counters["seasons/cpu_s"] = seasons / cpu;
}

void BM_Window(benchmark::State& state) {
    Document doc(builtInScenario());
    desktop::Prompts prompts;
    NoApp app;
    desktop::StrategiesWindow window(doc, prompts, app);
    window.resize(1100, 620);
    window.show();
    QApplication::processEvents();
    double seasons = 0, wall = 0, cpu = 0, paints = 0, paintTotal = 0, paintMax = 0;
    for (auto _ : state) {
        const double cpu0 = processCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        window.start(settings());
        QElapsedTimer sinceRepaint;
        sinceRepaint.start();
        while (window.running()) {
            // Waits for events as the program's event loop does (the window's timer wakes it).
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            // A full repaint of the window now and then, as an expose would ask.
            if (sinceRepaint.elapsed() >= 200) {
                QElapsedTimer paint;
                paint.start();
                window.repaint();
                const double ms = paint.nsecsElapsed() / 1e6;
                paintTotal += ms;
                paintMax = std::max(paintMax, ms);
                ++paints;
                sinceRepaint.restart();
            }
        }
        wall += clock.nsecsElapsed() / 1e9;
        cpu += processCpuSeconds() - cpu0;
        for (const auto& row : window.results().rows) seasons += row.outcome.yearsRun;
    }
    state.counters["seasons/s"] = seasons / wall;
    state.counters["seasons/cpu_s"] = seasons / cpu;
    state.counters["repaint_mean_ms"] = paints ? paintTotal / paints : 0;
    state.counters["repaint_max_ms"] = paintMax;
    state.counters["repaints"] = paints;
}

}  // namespace

BENCHMARK(BM_BatchRunner)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Window)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
