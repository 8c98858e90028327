// A scenario is a plain value: a copy handed to another thread shares nothing
// with its original, which may go on running in its document (with a user
// interface and a report) at the same time. Each run must give exactly what
// it gives alone. scripts/thread-check.sh runs these tests under
// ThreadSanitizer, which fails them on any data race between the two.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "engine/seasons.h"
#include "engine/sweep.h"
#include "report/log.h"
#include "storage/season_file.h"
#include "support/test_support.h"

namespace sporavel {
namespace {

using testing::readFile;
using testing::RecordingUi;

constexpr int kYears = 3;

// The built-in defaults spraying Benzimidazole mixed with Dithiocarbamate.
Scenario mixture() {
    Scenario s = builtInScenario();
    s.selectedFungicides = {3, 1};
    return s;
}

// What a run leaves behind: the whole scenario as its saved file's bytes.
std::vector<std::uint8_t> image(const Scenario& s) { return storage::encodeSeason(s); }

struct DocumentRun {
    std::vector<std::uint8_t> bytes;
    std::string report;
    std::size_t messages = 0;
};

// Runs kYears seasons in a document with a recording user interface and a
// report written to `logPath`.
DocumentRun runInDocument(Document& doc, const std::string& logPath) {
    RecordingUi recorder;
    doc.ui = &recorder;
    EXPECT_TRUE(report::startLog(doc, logPath));
    runSeasons(doc, kYears, std::nullopt);
    report::stopLog(doc);
    doc.ui = nullptr;
    return {image(doc.scenario), readFile(logPath), recorder.messages.size()};
}

std::vector<std::uint8_t> runPlain(Scenario s) {
    runSeasons(s, kYears, std::nullopt);
    return image(s);
}

sweep::Settings doseSweep(int jobs) {
    sweep::Settings settings;
    settings.years = 2;
    settings.jobs = jobs;
    sweep::Variation v{"dose3", {}};
    EXPECT_EQ(sweep::parseValues("dose3", "0.25 to 1 in 8 steps", v.values), "");
    settings.variations.push_back(v);
    return settings;
}

class ThreadsTest : public ::testing::Test {
protected:
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("sporavel-threads-" + std::to_string(getpid()));
    void SetUp() override {
        std::filesystem::create_directories(dir);
        // The reports' banners then name one instant, whenever a run writes them.
        setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string path(const char* name) const { return (dir / name).string(); }
};

TEST_F(ThreadsTest, ACopyRunsBesideItsOriginalAsEachRunsAlone) {
    // Alone, one after the other.
    Document aloneDoc(mixture());
    const DocumentRun alone = runInDocument(aloneDoc, path("alone.txt"));
    const std::vector<std::uint8_t> copyAlone = runPlain(mixture());

    // Together: a worker thread copies the document's scenario, then runs
    // seasons on its copy while this thread runs the original in its document.
    Document doc(mixture());
    std::latch copied(1);
    std::vector<std::uint8_t> copyTogether;
    std::thread worker([&] {
        Scenario copy = doc.scenario;
        copied.count_down();
        runSeasons(copy, kYears, std::nullopt);
        copyTogether = image(copy);
    });
    copied.wait();
    const DocumentRun together = runInDocument(doc, path("together.txt"));
    worker.join();

    EXPECT_EQ(together.bytes, alone.bytes);
    EXPECT_EQ(together.report, alone.report);
    EXPECT_EQ(together.messages, alone.messages);
    EXPECT_EQ(copyTogether, copyAlone);
    EXPECT_FALSE(alone.report.empty());
}

TEST_F(ThreadsTest, ManyThreadsCopyOneScenarioAtOnce) {
    // Copying only reads the original: any number of threads may copy it at
    // the same time, and each copy runs as the original would.
    const Scenario original = mixture();
    const std::vector<std::uint8_t> expected = runPlain(original);
    std::vector<std::vector<std::uint8_t>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results) threads.emplace_back([&original, &result] { result = runPlain(original); });
    for (auto& t : threads) t.join();
    for (const auto& result : results) EXPECT_EQ(result, expected);
}

TEST_F(ThreadsTest, ASweepOnACopyRunsBesideTheDocument) {
    // As the strategy window does: a sweep on two workers over a copy of the
    // scenario, while the document goes on running seasons.
    const std::string soloCsv = sweep::run(mixture(), doseSweep(1)).csv();
    Document aloneDoc(mixture());
    const DocumentRun alone = runInDocument(aloneDoc, path("alone.txt"));

    Document doc(mixture());
    std::string sweptCsv;
    std::thread sweeper([&sweptCsv, base = doc.scenario] { sweptCsv = sweep::run(base, doseSweep(2)).csv(); });
    const DocumentRun together = runInDocument(doc, path("together.txt"));
    sweeper.join();

    EXPECT_EQ(sweptCsv, soloCsv);
    EXPECT_EQ(together.bytes, alone.bytes);
    EXPECT_EQ(together.report, alone.report);
}

}  // namespace
}  // namespace sporavel
