// The example scenarios of examples/: every file loads as a scenario ready to
// Run, shows its lesson over the seasons examples/README.md and the help page
// name (with the numbers they quote), and is exactly what
// sporavel-make-examples makes from the built-in defaults.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "engine/season.h"
#include "model/defaults.h"
#include "model/scenario.h"
#include "report/history.h"
#include "storage/season_file.h"
#include "support/test_support.h"

namespace sporavel {
namespace {

namespace fs = std::filesystem;
using testing::RecordingUi;

constexpr int kDithiocarbamate = 1;
constexpr int kDicarboximide = 2;
constexpr int kBenzimidazole = 3;
constexpr int kSterolInhibitor = 4;

const std::set<std::string> kExampleFiles = {"ALONE.SSN",    "MIXTURE.SSN", "LOWDOSE.SSN",
                                             "ALTERNAT.SSN", "FITNESS.SSN", "DOUBLE.SSN"};

fs::path examplesDir() { return SPORAVEL_EXAMPLES_DIR; }

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> seasonFilesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".SSN") names.insert(entry.path().filename().string());
    return names;
}

// What the chart and the economics window show at the end of one season.
struct SeasonEnd {
    double resistance[5];  // percent, by fungicide number 1..4
    double lossPercent;
    double profit;
    bool outOfControl;
};

// An example as the user runs it: Open, then Run, End, and Continue, End ...
class ExampleRun {
public:
    explicit ExampleRun(const std::string& file) {
        doc.ui = &ui;
        s = builtInScenario();
        const std::string path = (examplesDir() / file).string();
        loaded = storage::loadSeason(doc, path, path);
    }

    // Runs up to `count` seasons, fewer when the epidemic gets out of control.
    std::vector<SeasonEnd> seasons(int count) {
        std::vector<SeasonEnd> ends;
        for (int n = 0; n < count && !s.cannotContinue; ++n) {
            runContinue(doc);  // Run / Continue
            if (!s.seasonInProgress || s.seasonFinished) break;
            s.targetDay = static_cast<std::int16_t>(s.seasonLength + 1);  // End
            runSeasonStep(doc);
            if (!s.seasonFinished) break;
            SeasonEnd end{};
            for (int f = 1; f <= 4; ++f) end.resistance[f] = s.fungicides[f].resistancePercent;
            end.lossPercent = s.damage.lossPercent;
            end.profit = s.profit;
            end.outOfControl = s.cannotContinue != 0;
            ends.push_back(end);
        }
        return ends;
    }

    RecordingUi ui;
    Document doc;
    Scenario& s = doc.scenario;
    bool loaded = false;
};

double totalProfit(const std::vector<SeasonEnd>& ends) {
    return std::accumulate(ends.begin(), ends.end(), 0.0,
                           [](double sum, const SeasonEnd& e) { return sum + e.profit; });
}

// The total the Season History window reads out at the newest year (and its
// CSV adds up): every season with values, the one out of control included.
report::ProfitTotal historyTotal(const Scenario& s) {
    const auto history = report::seasonHistory(s);
    return report::totalProfit(history, static_cast<int>(history.size()) - 1);
}

// The first season (counted from 1) whose crop loss is above 5 %, or 0.
int seasonControlFails(const std::vector<SeasonEnd>& ends) {
    for (std::size_t i = 0; i < ends.size(); ++i)
        if (ends[i].lossPercent > 5.0) return static_cast<int>(i) + 1;
    return 0;
}

// The first season at whose end resistance to fungicide f is 50 % or more, or 0.
int seasonHalfResistant(const std::vector<SeasonEnd>& ends, int f) {
    for (std::size_t i = 0; i < ends.size(); ++i)
        if (ends[i].resistance[f] >= 50.0) return static_cast<int>(i) + 1;
    return 0;
}

double highestLoss(const std::vector<SeasonEnd>& ends) {
    double highest = 0.0;
    for (const auto& e : ends) highest = std::max(highest, e.lossPercent);
    return highest;
}

// --- The files ---------------------------------------------------------------

TEST(ExampleFiles, AreTheSixLessonsEachDocumentedAndReadyToRun) {
    EXPECT_EQ(seasonFilesIn(examplesDir()), kExampleFiles);
    const std::string readme = readFile(examplesDir() / "README.md");
    const std::string helpPage = readFile(fs::path(SPORAVEL_HELP_DIR) / "examples.html");
    ASSERT_FALSE(readme.empty());
    ASSERT_FALSE(helpPage.empty());
    for (const auto& file : kExampleFiles) {
        SCOPED_TRACE(file);
        ExampleRun example(file);
        ASSERT_TRUE(example.loaded);
        EXPECT_TRUE(example.ui.messages.empty());
        EXPECT_EQ(example.doc.documentName, file);
        // Idle, before its first season: Run starts year 1.
        EXPECT_EQ(example.s.seasonInProgress, 0);
        EXPECT_EQ(example.s.year, 0);
        EXPECT_NE(example.s.selectedFungicides[0], 0) << "a lesson sprays something";
        EXPECT_NE(readme.find(file), std::string::npos) << "not in examples/README.md";
        EXPECT_NE(helpPage.find(file), std::string::npos) << "not on the help page";
    }
}

// --- The lessons ---------------------------------------------------------------

// Benzimidazole alone: resistance within two seasons, then control fails.
TEST(ExampleLessons, AloneTheHighRiskFungicideIsLostInTwoSeasonsAndControlFailsInTheFourth) {
    ExampleRun example("ALONE.SSN");
    const auto ends = example.seasons(10);
    ASSERT_EQ(ends.size(), 5u) << "the fifth season ends with the epidemic out of control";
    EXPECT_LT(ends[0].resistance[kBenzimidazole], 1.0);
    EXPECT_GT(ends[1].resistance[kBenzimidazole], 90.0);
    EXPECT_LT(ends[2].lossPercent, 5.0) << "season 3 still looks fine";
    EXPECT_EQ(seasonControlFails(ends), 4);
    EXPECT_GT(ends[3].lossPercent, 50.0);
    EXPECT_GT(ends[4].lossPercent, 90.0);
    EXPECT_TRUE(ends[4].outOfControl);
    EXPECT_LT(ends[3].profit, 0.0);
    EXPECT_NEAR(totalProfit(ends), 1993, 1);
    // The README's total is the one the history shows, over the five seasons.
    EXPECT_EQ(historyTotal(example.s).seasons, 5);
    EXPECT_NEAR(historyTotal(example.s).profit, 1993, 1);
    EXPECT_NEAR(ends[4].profit, -929.69, 0.005);
}

// The same Benzimidazole programme mixed with Dithiocarbamate.
TEST(ExampleLessons, MixtureKeepsControlForTenSeasonsAndDelaysResistanceToTheEighth) {
    ExampleRun example("MIXTURE.SSN");
    const auto ends = example.seasons(10);
    ASSERT_EQ(ends.size(), 10u);
    EXPECT_LT(highestLoss(ends), 0.01);
    EXPECT_LT(ends[4].resistance[kBenzimidazole], 1.0);
    EXPECT_EQ(seasonHalfResistant(ends, kBenzimidazole), 8);
    EXPECT_GT(ends[9].resistance[kBenzimidazole], 95.0);
    EXPECT_EQ(ends[9].resistance[kDithiocarbamate], 0.0);
    EXPECT_NEAR(totalProfit(ends), 8900, 1);
    EXPECT_EQ(historyTotal(example.s).seasons, 10);
    EXPECT_NEAR(historyTotal(example.s).profit, 8900, 1);

    // The partner alone also holds the disease, for a little more money.
    ExampleRun partnerAlone("MIXTURE.SSN");
    selectFungicides(partnerAlone.s, kDithiocarbamate, 0);
    const auto partnerEnds = partnerAlone.seasons(10);
    ASSERT_EQ(partnerEnds.size(), 10u);
    EXPECT_LT(highestLoss(partnerEnds), 0.01);
    EXPECT_NEAR(totalProfit(partnerEnds), 9100, 1);
}

// The mixture with a quarter of the Benzimidazole dose.
TEST(ExampleLessons, LowDoseInTheMixtureKeepsResistanceBelowATenthOfAPercentForTenSeasons) {
    ExampleRun example("LOWDOSE.SSN");
    const auto ends = example.seasons(10);
    ASSERT_EQ(ends.size(), 10u);
    EXPECT_LT(highestLoss(ends), 0.01);
    EXPECT_LT(ends[9].resistance[kBenzimidazole], 0.1);
    EXPECT_NEAR(totalProfit(ends), 9050, 1);
    EXPECT_NEAR(historyTotal(example.s).profit, 9050, 1);
}

// The same spray weeks, alternating the two fungicides instead of mixing them.
TEST(ExampleLessons, AlternationSelectsResistanceByTheThirdSeasonWhereTheMixtureTakesEight) {
    ExampleRun alternation("ALTERNAT.SSN");
    const auto ends = alternation.seasons(10);
    ASSERT_EQ(ends.size(), 10u);
    EXPECT_LT(ends[1].resistance[kBenzimidazole], 5.0);
    EXPECT_EQ(seasonHalfResistant(ends, kBenzimidazole), 3);
    EXPECT_GT(ends[3].resistance[kBenzimidazole], 99.0);
    EXPECT_LT(highestLoss(ends), 0.01) << "Dithiocarbamate alone still holds the disease";
    EXPECT_NEAR(totalProfit(ends), 9380, 1);
    EXPECT_NEAR(historyTotal(alternation.s).profit, 9380, 1);

    ExampleRun mixture("MIXTURE.SSN");
    EXPECT_LT(mixture.seasons(3)[2].resistance[kBenzimidazole], 0.1);
}

// Resistance with a fitness cost falls once its fungicide is no longer sprayed.
TEST(ExampleLessons, FitnessCostHalvesResistanceEverySeasonWithoutTheFungicide) {
    ExampleRun example("FITNESS.SSN");
    EXPECT_EQ(example.s.fungicides[kBenzimidazole].resistancePercent, 50.0);
    const auto ends = example.seasons(10);
    ASSERT_EQ(ends.size(), 10u);
    EXPECT_LT(ends[0].resistance[kBenzimidazole], 40.0);
    EXPECT_GT(ends[0].resistance[kBenzimidazole], 25.0);
    EXPECT_LT(ends[2].resistance[kBenzimidazole], 15.0);
    EXPECT_LT(ends[9].resistance[kBenzimidazole], 0.1);
    for (std::size_t i = 1; i < ends.size(); ++i)
        EXPECT_LT(ends[i].resistance[kBenzimidazole], ends[i - 1].resistance[kBenzimidazole]);
    EXPECT_LT(highestLoss(ends), 0.01);
    EXPECT_NEAR(totalProfit(ends), 9100, 1);
    EXPECT_NEAR(historyTotal(example.s).profit, 9100, 1);

    // Without the cost (Sporulation back to 1.0) resistance stays where it was.
    ExampleRun noCost("FITNESS.SSN");
    noCost.s.fungicides[kBenzimidazole].fitnessSporulation = 1.0;
    EXPECT_NEAR(noCost.seasons(10).back().resistance[kBenzimidazole], 50.0, 0.01);
}

// Two at-risk fungicides mixed, all four tracked with 16 subpopulations.
TEST(ExampleLessons, DoubleResistanceToTwoAtRiskFungicidesLetsControlFailInTheTenthSeason) {
    ExampleRun example("DOUBLE.SSN");
    EXPECT_EQ(example.s.subpopulationMode, 1);
    const auto ends = example.seasons(15);
    ASSERT_EQ(ends.size(), 12u) << "the twelfth season ends with the epidemic out of control";
    EXPECT_EQ(seasonHalfResistant(ends, kBenzimidazole), 4);
    EXPECT_LT(ends[3].resistance[kSterolInhibitor], 10.0);
    EXPECT_EQ(seasonHalfResistant(ends, kSterolInhibitor), 5);
    EXPECT_LT(ends[7].lossPercent, 0.1) << "season 8 still looks fine";
    EXPECT_EQ(seasonControlFails(ends), 10);
    EXPECT_GT(ends[10].lossPercent, 50.0);
    EXPECT_TRUE(ends[11].outOfControl);
    // The fungicides that are not sprayed select nothing.
    for (const auto& e : ends) {
        EXPECT_EQ(e.resistance[kDithiocarbamate], 0.0);
        EXPECT_NEAR(e.resistance[kDicarboximide], 0.0001, 1e-9);
    }
    EXPECT_NEAR(totalProfit(ends), 9071, 1);
    EXPECT_EQ(historyTotal(example.s).seasons, 12);
    EXPECT_NEAR(historyTotal(example.s).profit, 9071, 1);
}

// The per-season numbers the tables of examples/README.md and the help page
// quote, to the digits they show.
struct QuotedNumber {
    const char* file;
    int season;     // counted from 1
    int fungicide;  // resistance to this fungicide, or 0 for the crop loss
    double value;
    double within;
};

const QuotedNumber kQuoted[] = {
    {"ALONE.SSN", 1, kBenzimidazole, 0.48, 0.005},
    {"ALONE.SSN", 2, kBenzimidazole, 95.8, 0.05},
    {"ALONE.SSN", 3, kBenzimidazole, 99.999, 0.0005},
    {"ALONE.SSN", 3, 0, 1.06, 0.005},
    {"ALONE.SSN", 4, 0, 60.0, 0.05},
    {"ALONE.SSN", 5, 0, 98.3, 0.05},
    {"MIXTURE.SSN", 1, kBenzimidazole, 0.0006, 0.00005},
    {"MIXTURE.SSN", 3, kBenzimidazole, 0.022, 0.0005},
    {"MIXTURE.SSN", 5, kBenzimidazole, 0.80, 0.005},
    {"MIXTURE.SSN", 6, kBenzimidazole, 4.7, 0.05},
    {"MIXTURE.SSN", 7, kBenzimidazole, 22.9, 0.05},
    {"MIXTURE.SSN", 8, kBenzimidazole, 64.2, 0.05},
    {"MIXTURE.SSN", 9, kBenzimidazole, 91.6, 0.05},
    {"MIXTURE.SSN", 10, kBenzimidazole, 98.5, 0.05},
    {"MIXTURE.SSN", 2, kBenzimidazole, 0.0037, 0.00005},
    {"MIXTURE.SSN", 4, kBenzimidazole, 0.13, 0.005},
    {"LOWDOSE.SSN", 10, kBenzimidazole, 0.058, 0.0005},
    {"ALTERNAT.SSN", 1, kBenzimidazole, 0.014, 0.0005},
    {"ALTERNAT.SSN", 2, kBenzimidazole, 1.9, 0.05},
    {"ALTERNAT.SSN", 3, kBenzimidazole, 73.7, 0.05},
    {"ALTERNAT.SSN", 4, kBenzimidazole, 99.7, 0.05},
    {"FITNESS.SSN", 1, kBenzimidazole, 33.0, 0.05},
    {"FITNESS.SSN", 2, kBenzimidazole, 19.6, 0.05},
    {"FITNESS.SSN", 3, kBenzimidazole, 10.7, 0.05},
    {"FITNESS.SSN", 4, kBenzimidazole, 5.6, 0.05},
    {"FITNESS.SSN", 5, kBenzimidazole, 2.8, 0.05},
    {"FITNESS.SSN", 10, kBenzimidazole, 0.086, 0.0005},
    {"DOUBLE.SSN", 4, kSterolInhibitor, 4.1, 0.05},
    {"DOUBLE.SSN", 5, kSterolInhibitor, 82.1, 0.05},
    {"DOUBLE.SSN", 8, 0, 0.06, 0.005},
    {"DOUBLE.SSN", 9, 0, 0.84, 0.005},
    {"DOUBLE.SSN", 10, 0, 9.8, 0.05},
    {"DOUBLE.SSN", 11, 0, 54.6, 0.05},
    {"DOUBLE.SSN", 12, 0, 90.8, 0.05},
};

TEST(ExampleLessons, TheNumbersTheTablesQuoteAreTheModels) {
    for (const auto& file : kExampleFiles) {
        ExampleRun example(file);
        const auto ends = example.seasons(12);
        for (const auto& q : kQuoted) {
            if (q.file != file) continue;
            SCOPED_TRACE(file + " season " + std::to_string(q.season));
            ASSERT_LE(q.season, static_cast<int>(ends.size()));
            const auto& end = ends[q.season - 1];
            EXPECT_NEAR(q.fungicide ? end.resistance[q.fungicide] : end.lossPercent, q.value, q.within);
        }
    }
}

// --- The maker ---------------------------------------------------------------

TEST(ExampleMaker, RemakesTheCommittedFilesByteForByte) {
    std::string dir = (fs::temp_directory_path() / "sporavel-examples-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string command = std::string("'") + SPORAVEL_MAKE_EXAMPLES_PROGRAM + "' '" + dir + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    EXPECT_EQ(seasonFilesIn(dir), seasonFilesIn(examplesDir()));
    for (const auto& file : seasonFilesIn(dir)) {
        const std::string made = readFile(fs::path(dir) / file);
        EXPECT_FALSE(made.empty()) << file;
        EXPECT_TRUE(made == readFile(examplesDir() / file))
            << file << " differs from what the maker makes: run cmake --build BUILD --target examples";
    }
    fs::remove_all(dir);
}

TEST(ExampleMaker, FailsWhenItCannotWriteTheFiles) {
    const std::string command =
        std::string("'") + SPORAVEL_MAKE_EXAMPLES_PROGRAM + "' /nonexistent-sporavel-folder/examples 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace sporavel
