// Comparison with another saved season file: its season's day records, had
// on a scenario of its own, and the table of both seasons side by side.
#include "report/comparison.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/other_season.h"
#include "engine/season.h"
#include "model/defaults.h"
#include "model/scenario.h"
#include "report/day_records.h"
#include "storage/season_file.h"
#include "support/test_support.h"

// This declaration lets posix_spawn pass the test's own environment on to the batch program.
extern char** environ;

namespace sporavel {
namespace {

using report::comparisonCsv;
using report::dayRecordsCsv;
namespace fs = std::filesystem;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Splits the text at line ends and drops the ends themselves. A final line end adds no empty last
// element.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Runs the sporavel-batch program with `args`; its exit status.
int runBatchProgram(std::vector<std::string> args) {
    // Takes the arguments by value, so the program path can be put first as argv[0] without
    // changing the caller's vector. argv points into these strings, so they must not change until
    // the spawn returns.
    args.insert(args.begin(), SPORAVEL_BATCH_PROGRAM);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output and standard error of the child go to /dev/null, so the batch program's
    // output does not mix into the test log.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Gives -1 both when the spawn fails and when the child does not exit normally, so it cannot
    // be confused with any exit status from 0 to 255.
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Each test gets a fresh directory made by mkdtemp, which fills in the XXXXXX in place; TearDown
// removes the directory with everything in it. path() is public so that the case lambdas can reach
// it through the fixture.
class Comparison : public ::testing::Test {
public:
    std::string path(const std::string& name) const { return (dir / name).string(); }

protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "sporavel-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir = templ;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// The header and the rows of a day-record table, the rows chosen by index.
std::string table(const std::vector<std::string>& rows, std::size_t first, std::size_t count) {
    // The header constant ends in its own line end. Row 0 of a table read with lines() is the
    // header, so index d holds day d; table(rows, 1, 50) gives the header plus days 1 to 50.
    std::string csv = report::kDayRecordsCsvHeader;
    for (std::size_t i = first; i < first + count && i < rows.size(); ++i) csv += rows[i] + "\n";
    return csv;
}

// The other season's day records are those `sporavel-batch --csv` writes for
// the same file: run from an idle file, continued from a file saved in the
// middle of a season, as saved for a finished season (also one that ended
// with the epidemic out of control).
TEST_F(Comparison, DayRecordsAreThoseOfTheBatchRunner) {
    struct Case {
        const char* name;
        OtherSeasonSource source;
        // Writes other.ssn; returns the expected day-record table.
        std::function<std::string(Comparison&)> prepare;
    };
    // Every case writes the same other.ssn and ref.csv, so each one overwrites the files of the
    // case before it.
    const std::vector<Case> cases = {
        {"idle", OtherSeasonSource::Run,
         [](Comparison& t) {
             Document doc(builtInScenario());
             Scenario& s = doc.scenario;
             selectFungicides(s, 1, 3);
             EXPECT_TRUE(storage::saveSeason(doc, t.path("other.ssn")));
             EXPECT_EQ(runBatchProgram({"--csv", t.path("ref.csv"), t.path("other.ssn")}), 0);
             return readFile(t.path("ref.csv"));
         }},
        {"idle after two seasons", OtherSeasonSource::Run,
         [](Comparison& t) {
             Document doc;
             Scenario& s = doc.scenario;
             sporavel::testing::RecordingUi ui;
             doc.ui = &ui;
             resetToBuiltInDefaults(s, ui);
             selectFungicides(s, 3, 0);
             // A target day of seasonLength + 1 runs each season to its end.
             for (int n = 0; n < 2; ++n) {
                 runContinue(doc);
                 s.targetDay = static_cast<std::int16_t>(s.seasonLength + 1);
                 runSeasonStep(doc);
             }
             // With this flag set, runContinue stops between seasons, and the saved file is idle
             // after two finished years.
             ui.changeBetweenSeasons = true;
             runContinue(doc);  // idle, the inoculum carried over
             EXPECT_FALSE(s.seasonInProgress);
             EXPECT_TRUE(storage::saveSeason(doc, t.path("other.ssn")));
             EXPECT_EQ(runBatchProgram({"--csv", t.path("ref.csv"), t.path("other.ssn")}), 0);
             return readFile(t.path("ref.csv"));
         }},
        {"mid-season, 16 subpopulations", OtherSeasonSource::Continued,
         [](Comparison& t) {
             EXPECT_EQ(runBatchProgram({"--subpops", "16", "--select", "2,4", "--to-day", "50", "--csv",
                                        t.path("first.csv"), "--save", t.path("other.ssn")}),
                       0);
             EXPECT_EQ(runBatchProgram({"--csv", t.path("rest.csv"), t.path("other.ssn")}), 0);
             const auto first = lines(readFile(t.path("first.csv")));
             const auto rest = lines(readFile(t.path("rest.csv")));
             EXPECT_EQ(first.size(), 1u + 50);
             // The expected table is days 1 to 50 from the first run, followed by the continued
             // run's rows with its header cut off. For 140 days that gives 1 + 140 lines, as
             // checked below.
             return table(first, 1, 50) +
                    table(rest, 1, rest.size()).substr(std::string(report::kDayRecordsCsvHeader).size());
         }},
        {"finished", OtherSeasonSource::Saved,
         [](Comparison& t) {
             EXPECT_EQ(runBatchProgram({"--years", "2", "--select", "3", "--csv", t.path("all.csv"), "--save",
                                        t.path("other.ssn")}),
                       0);
             // The two years give 280 rows after the header; index 1 + 140 is the first day of
             // year 2.
             return table(lines(readFile(t.path("all.csv"))), 1 + 140, 140);
         }},
        {"finished out of control", OtherSeasonSource::Saved,
         [](Comparison& t) {
             // Here the batch program must exit with status 3, and the expected rows are those of
             // the fifth season, which start at index 1 + 4 * 140.
             EXPECT_EQ(runBatchProgram({"--years", "5", "--select", "3", "--csv", t.path("all.csv"), "--save",
                                        t.path("other.ssn")}),
                       3);
             return table(lines(readFile(t.path("all.csv"))), 1 + 4 * 140, 140);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = c.prepare(*this);
        const std::string bytes = readFile(path("other.ssn"));
        const auto other = loadOtherSeason(path("other.ssn"));
        ASSERT_TRUE(other.season.has_value()) << other.message;
        EXPECT_EQ(other.message, "");
        EXPECT_EQ(other.source, c.source);
        EXPECT_EQ(lines(expected).size(), 1u + 140);
        EXPECT_EQ(dayRecordsCsv(*other.season), expected);
        EXPECT_EQ(other.days().size(), 140u);
        // Loading the other season must not write to its file, so its bytes are compared before
        // and after.
        EXPECT_EQ(readFile(path("other.ssn")), bytes) << "the file was changed";
    }
}

// A file that cannot be read gives the loader's own message and no season;
// so does a season that cannot start.
TEST_F(Comparison, AFileThatCannotBeReadGivesTheLoadersMessage) {
    Scenario saved = builtInScenario();
    const auto good = storage::encodeSeason(saved);
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    };
    const std::string goodText(good.begin(), good.end());
    std::string otherVersion = goodText;
    // The case for version.ssn expects this one-byte change to make the file read as one made by a
    // different version.
    otherVersion[32] = 61;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {path("missing.ssn"), "Cannot open file " + path("missing.ssn")},
        {dir.string(), "Cannot open file " + dir.string()},
        {write("junk.ssn", "not a saved season"), path("junk.ssn") + "\nis not a Sporavel document."},
        {write("short.ssn", goodText.substr(0, 200)), path("short.ssn") + "\nis damaged or incomplete.\nCannot open."},
        {write("long.ssn", goodText + "x"), path("long.ssn") + "\nis damaged or incomplete.\nCannot open."},
        {write("version.ssn", otherVersion),
         path("version.ssn") + "\nwas created by a different version of Sporavel.\nCannot open."},
    };
    // For each file, the message is compared both with the expected text and with the last message
    // that loadSeason shows when it opens the same file into a fresh document.
    for (const auto& [file, text] : cases) {
        SCOPED_TRACE(file);
        const auto other = loadOtherSeason(file);
        EXPECT_FALSE(other.season.has_value());
        EXPECT_TRUE(other.days().empty());
        EXPECT_EQ(other.message, text);
        // The very text the loader shows.
        Document doc;
        Scenario& s = doc.scenario;
        sporavel::testing::RecordingUi ui;
        doc.ui = &ui;
        resetToBuiltInDefaults(s, ui);
        EXPECT_FALSE(storage::loadSeason(doc, file, file));
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(other.message, ui.messages.back().text);
    }
    // The name the user gave stands in the message.
    EXPECT_EQ(loadOtherSeason(path("missing.ssn"), "missing.ssn").message, "Cannot open file missing.ssn");
}

// Each file saves without trouble but holds a scenario whose season cannot start. The loader must
// return no season and a message containing the text; find allows more text around it.
TEST_F(Comparison, ASeasonThatCannotStartGivesItsMessage) {
    const std::vector<std::pair<std::function<void(Scenario&)>, std::string>> cases = {
        {[](Scenario& s) { s.lifeCycle.latentPeriod = 0.0; }, "Latent Period must lie between 0.01 and 1e6."},
        {[](Scenario& s) { s.seasonLength = 200; }, "Susceptibility Profile is too short for season."},
    };
    for (const auto& [change, text] : cases) {
        SCOPED_TRACE(text);
        Document doc(builtInScenario());
        Scenario& s = doc.scenario;
        change(s);
        ASSERT_TRUE(storage::saveSeason(doc, path("bad.ssn")));
        const auto other = loadOtherSeason(path("bad.ssn"));
        EXPECT_FALSE(other.season.has_value());
        EXPECT_NE(other.message.find(text), std::string::npos) << other.message;
    }
}

// A scenario of the default season with `days` simulated (0: idle).
Scenario seasonTo(int days, int select) {
    Document doc(builtInScenario());
    Scenario& s = doc.scenario;
    selectFungicides(s, select, 0);
    if (days > 0) {
        runContinue(doc);
        s.targetDay = static_cast<std::int16_t>(days);
        runSeasonStep(doc);
    }
    return s;
}

// Rows are aligned by day; the season with fewer days has empty fields.
TEST(ComparisonTable, PutsBothSeasonsSideBySideByDay) {
    std::string header = report::kDayRecordsCsvHeader;
    header.pop_back();  // its line end
    // Thirteen commas make the fourteen empty fields of one side, the same number as the
    // day-record columns.
    const std::string empty(13, ',');
    for (const auto& [mineDays, theirDays] :
         std::vector<std::pair<int, int>>{{30, 140}, {140, 30}, {0, 140}, {140, 140}, {0, 0}}) {
        SCOPED_TRACE(std::to_string(mineDays) + " and " + std::to_string(theirDays) + " days");
        const Scenario mine = seasonTo(mineDays, 1);
        const Scenario theirs = seasonTo(theirDays, 3);
        const auto rows = lines(comparisonCsv(mine, theirs));
        const auto a = lines(dayRecordsCsv(mine));
        const auto b = lines(dayRecordsCsv(theirs));
        const std::size_t days = static_cast<std::size_t>(std::max(mineDays, theirDays));
        // The table has one row for each day of the longer season, so two idle scenarios give the
        // header alone.
        ASSERT_EQ(rows.size(), 1 + days);
        EXPECT_EQ(rows[0], header +
                               ",other_year,other_day,other_date,other_susceptibility,other_lesions,"
                               "other_loss_percent,other_residue_1,other_residue_2,other_residue_3,"
                               "other_residue_4,other_resistance_1,other_resistance_2,other_resistance_3,"
                               "other_resistance_4");
        for (std::size_t d = 1; d <= days; ++d) {
            // Day d is index d of each single table; where a season has fewer rows, its side is
            // the empty fields.
            const std::string left = d < a.size() ? a[d] : empty;
            const std::string right = d < b.size() ? b[d] : empty;
            EXPECT_EQ(rows[d], left + "," + right) << "day " << d;
        }
    }
    // A third argument replaces "other_" as the prefix of the second season's columns, so
    // ",b_year," starts right where the first header ends.
    EXPECT_EQ(lines(comparisonCsv(seasonTo(1, 1), seasonTo(0, 1), "b_"))[0].find(",b_year,"), header.size());
}

}  // namespace
}  // namespace sporavel
