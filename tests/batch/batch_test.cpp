// The sporavel-batch command: arguments, seasons, outputs and exit statuses.
#include "batch_fixture.h"

using namespace sporavel;
using namespace sporavel::testing;

namespace {

class Batch : public TempDir {};

double resistanceOf(const std::string& csvLine, int fungicide) {
    return std::stod(fields(csvLine).at(9 + fungicide));
}

}  // namespace

TEST(BatchArguments, BadArgumentsGiveStatus2AndTheUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {"--years", "0"},     {"--years", "x"},       {"--years"},          {"--select", "5"},
        {"--select", "1,2,3"}, {"--select", "-1"},    {"--subpops", "8"},   {"--to-day", "-3"},
        {"--csv"},            {"--frobnicate"},       {"a.ssn", "b.ssn"},   {"--until", "3:50"},
        {"--jobs", "2"},      {"--vary", "dose3=1", "--csv", "x.csv"},
    };
    for (const auto& args : cases) {
        const BatchResult r = runBatch(args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_NE(r.err.find("usage: sporavel-batch"), std::string::npos) << args[0];
        EXPECT_TRUE(r.out.empty()) << args[0];
    }
}

TEST(BatchArguments, HelpPrintsTheInterface) {
    const BatchResult r = runBatch({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("sporavel-batch [--years N] [--to-day D] [--select A,B] [--subpops 4|16] [--csv FILE]"),
              std::string::npos);
    EXPECT_NE(r.out.find("interval1"), std::string::npos);
}

TEST_F(Batch, DefaultSeasonIsAVisibleEpidemic) {
    const BatchResult r = runBatch({});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(lines(r.out).size(), 1u);
    EXPECT_EQ(r.out.rfind("Year 1: loss ", 0), 0u);
    const double loss = std::stod(r.out.substr(13));
    EXPECT_GT(loss, 10.0);
}

TEST_F(Batch, ResistanceToBenzimidazoleRisesSeasonAfterSeason) {
    const BatchResult r = runBatch({"--years", "5", "--select", "3", "--csv", path("out.csv")});
    // Once resistance has taken over, the fifth season's epidemic gets out of control.
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(lines(r.out).size(), 5u);
    const std::string csv = readFile(path("out.csv"));
    EXPECT_EQ(csv.find('\r'), std::string::npos);
    const auto rows = lines(csv);
    ASSERT_EQ(rows.size(), 1u + 5 * 140);
    EXPECT_EQ(rows[0],
              "year,day,date,susceptibility,lesions,loss_percent,residue_1,residue_2,residue_3,residue_4,"
              "resistance_1,resistance_2,resistance_3,resistance_4");
    EXPECT_EQ(rows[1].rfind("1,1,June 1,1,", 0), 0u);
    EXPECT_EQ(rows[140].rfind("1,140,Oct. 18,", 0), 0u);
    EXPECT_EQ(rows[141].rfind("2,1,June 1,", 0), 0u);
    double previous = 0.0001;
    for (int year = 1; year <= 3; ++year) {
        const double end = resistanceOf(rows[year * 140], 3);
        EXPECT_GT(end, previous) << "year " << year;
        previous = end;
    }
    EXPECT_GT(previous, 90.0);
    // Untracked fungicides keep their resistance and no residue.
    EXPECT_EQ(fields(rows[700])[13], "1e-04");
    EXPECT_EQ(fields(rows[700])[9], "0");
}

TEST_F(Batch, SixteenSubpopulationsTrackAllFour) {
    const BatchResult r = runBatch({"--subpops", "16", "--select", "2,4", "--years", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 2u);
    for (const char* name : {"Dithiocarbamate", "Dicarboximide", "Benzimidazole", "Sterol-inhibitor"})
        EXPECT_NE(out[1].find(name), std::string::npos);
}

TEST_F(Batch, ToDayLeavesTheLastSeasonInProgress) {
    const BatchResult r = runBatch({"--years", "2", "--select", "1,3", "--to-day", "30", "--csv", path("d.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out).size(), 1u);  // only the first season finished
    const auto rows = lines(readFile(path("d.csv")));
    ASSERT_EQ(rows.size(), 1u + 140 + 30);
    EXPECT_EQ(rows.back().rfind("2,30,June 30,", 0), 0u);
}

TEST_F(Batch, EpidemicOutOfControlStopsWithStatus3) {
    const BatchResult r = runBatch({"--years", "10", "--csv", path("e.csv")});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "Epidemic out of control: Further seasons impossible.\n");
    EXPECT_EQ(lines(r.out).size(), 2u);
    EXPECT_EQ(lines(readFile(path("e.csv"))).size(), 1u + 2 * 140);
}
