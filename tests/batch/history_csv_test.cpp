// sporavel-batch --history-csv: the per-year table of the scenario's history.
#include "batch_fixture.h"
#include "model/defaults.h"
#include "model/scenario.h"
#include "report/history.h"
#include "storage/season_file.h"

using namespace sporavel;
using namespace sporavel::testing;

namespace {

class HistoryCsvOption : public TempDir {
protected:
    // The history table of a saved season file, as the core writes it.
    std::string historyOf(const std::string& file) {
        Document doc(builtInScenario());
        Scenario& s = doc.scenario;
        EXPECT_TRUE(storage::loadSeason(doc, file, file));
        return report::historyCsv(s);
    }
};

}  // namespace

// After five seasons of Benzimidazole alone the fifth gets out of control:
// the table holds the four summaries and the fifth season's last day, marked
// out_of_control, and reads the same from the saved season file.
TEST_F(HistoryCsvOption, WritesEveryYearAfterTheRun) {
    const BatchResult r =
        runBatch({"--years", "5", "--select", "3", "--history-csv", path("h.csv"), "--save", path("s.ssn")});
    EXPECT_EQ(r.status, 3) << r.err;
    const std::string csv = readFile(path("h.csv"));
    EXPECT_EQ(csv, historyOf(path("s.ssn")));
    const auto rows = lines(csv);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0] + "\n", report::kHistoryCsvHeader);
    for (int y = 1; y <= 4; ++y) {
        const auto f = fields(rows[y]);
        ASSERT_EQ(f.size(), 13u) << rows[y];
        EXPECT_EQ(f[0], std::to_string(y));
        EXPECT_EQ(f[1], "ended");
        EXPECT_EQ(f[5], "Benzimidazole");
        // The loss printed in the season's line, to two decimals.
        char loss[32];
        std::snprintf(loss, sizeof loss, "%.2f", std::stod(f[2]));
        EXPECT_NE(r.out.find("Year " + std::to_string(y) + ": loss " + loss + " %"), std::string::npos) << r.out;
    }
    // The season out of control: the numbers of its line, as its line prints them.
    const auto f = fields(rows[5]);
    ASSERT_EQ(f.size(), 13u) << rows[5];
    EXPECT_EQ(f[1], "out_of_control");
    char line[160];
    std::snprintf(line, sizeof line, "Year 5: loss %.2f %%, lesions %.0f, profit %.2f", std::stod(f[2]),
                  std::stod(f[3]), std::stod(f[4]));
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(f[5], "Benzimidazole");

    // Continued from a file: the history of all its years, and the new ones.
    ASSERT_EQ(runBatch({"--years", "2", "--subpops", "16", "--select", "1,3", "--save", path("two.ssn")}).status, 0);
    ASSERT_EQ(runBatch({"--years", "1", "--to-day", "20", "--history-csv", path("three.csv"), path("two.ssn")}).status,
              0);
    const auto three = lines(readFile(path("three.csv")));
    ASSERT_EQ(three.size(), 4u);
    EXPECT_EQ(fields(three[2]).at(11), "Sterol-inhibitor");
    EXPECT_EQ(three[3], "3,in_progress,,,,,,,,,,,");
}

// --years 0 runs nothing: the outputs are the file's own, its history with
// the season out of control, not a season started again at year 1.
TEST_F(HistoryCsvOption, YearsZeroWritesTheFilesOwnHistoryWithoutRunningASeason) {
    ASSERT_EQ(runBatch({"--years", "5", "--select", "3", "--save", path("lost.ssn")}).status, 3);
    const std::string saved = readFile(path("lost.ssn"));
    const BatchResult r =
        runBatch({"--years", "0", "--history-csv", path("h.csv"), "--save", path("same.ssn"), path("lost.ssn")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");  // no season ran
    EXPECT_EQ(r.err, "");
    const std::string csv = readFile(path("h.csv"));
    EXPECT_EQ(csv, historyOf(path("lost.ssn")));
    const auto rows = lines(csv);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(fields(rows[1]).at(1), "ended");
    EXPECT_EQ(fields(rows[5]).at(1), "out_of_control");
    EXPECT_EQ(readFile(path("same.ssn")), saved);  // the file as it was
    // A file with a season in progress: the season stays where it was.
    ASSERT_EQ(runBatch({"--years", "1", "--to-day", "20", "--save", path("mid.ssn")}).status, 0);
    const BatchResult mid = runBatch({"--years", "0", "--history-csv", path("mid.csv"), path("mid.ssn")});
    EXPECT_EQ(mid.status, 0) << mid.err;
    EXPECT_EQ(readFile(path("mid.csv")), std::string(report::kHistoryCsvHeader) + "1,in_progress,,,,,,,,,,,\n");
}

TEST_F(HistoryCsvOption, IsRefusedWithSweepsAndDocumentedInTheHelp) {
    const BatchResult sweep = runBatch({"--years", "2", "--vary", "dose3=1,2", "--history-csv", path("h.csv")});
    EXPECT_EQ(sweep.status, 2);
    EXPECT_NE(sweep.err.find("--history-csv"), std::string::npos);
    EXPECT_EQ(runBatch({"--history-csv"}).status, 2);

    const BatchResult help = runBatch({"--help"});
    EXPECT_NE(help.out.find("[--history-csv FILE]"), std::string::npos);
    EXPECT_NE(help.out.find("  --history-csv FILE  "), std::string::npos);

    // A table that cannot be written is an error.
    const BatchResult unwritable = runBatch({"--history-csv", dir.string()});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_EQ(unwritable.err, "Cannot write file " + dir.string() + " (Is a directory)\n");
}
