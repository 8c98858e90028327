// The sporavel-batch command: arguments, seasons, outputs and exit statuses.
#include <cmath>

#include "batch_fixture.h"
#include "engine/season.h"
#include "model/checks.h"
#include "model/defaults.h"
#include "model/parameters.h"
#include "model/scenario.h"
#include "storage/season_file.h"

using namespace sporavel;
using namespace sporavel::testing;

namespace {

class Batch : public TempDir {};

// Fungicides are numbered from 1; resistance_1 is field 10 of a day row (year 0 … residue_4 9), so
// fungicide 4 reads field 13.
double resistanceOf(const std::string& csvLine, int fungicide) { return std::stod(fields(csvLine).at(9 + fungicide)); }

}  // namespace

// Every case must give status 2, the usage on standard error and nothing on standard output. Some
// cases are refused only as a combination, such as --to-day or --select with --years 0, or --vary
// together with --csv.
TEST(BatchArguments, BadArgumentsGiveStatus2AndTheUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {"--years", "-1"},
        {"--years", "x"},
        {"--years", "0", "--to-day", "5"},
        {"--years", "0", "--select", "3"},
        {"--years", "0", "--vary", "dose3=1,2"},
        {"--years"},
        {"--select", "5"},
        {"--select", "1,2,3"},
        {"--select", "-1"},
        {"--subpops", "8"},
        {"--to-day", "-3"},
        {"--csv"},
        {"--frobnicate"},
        {"a.ssn", "b.ssn"},
        {"--until", "3:50"},
        {"--jobs", "2"},
        {"--vary", "dose3=1", "--csv", "x.csv"},
    };
    for (const auto& args : cases) {
        const BatchResult r = runBatch(args);
        // args[0] names the failing case in the message.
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

// The parameter table for scripts: a header, then one line of six
// tab-separated fields per name, in the listed order; every --vary name of
// --help among them, marked as one --vary takes.
TEST(BatchArguments, ListParametersPrintsOneLinePerName) {
    // The table must hold a header line plus exactly one line per name from
    // listedParameters(false), in the same order.
    const BatchResult r = runBatch({"--list-parameters"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.err.empty()) << r.err;
    const auto out = lines(r.out);
    const auto names = listedParameters(false);
    ASSERT_EQ(out.size(), names.size() + 1);
    EXPECT_EQ(out[0], "name\tlabel\tunit\trange\tvary\tmeaning");
    const std::string help = runBatch({"--help"}).out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        // The fields are split on tabs by hand because fields() splits on commas; the final substr
        // keeps the field after the last tab, even when it is empty.
        for (std::size_t tab; (tab = out[i + 1].find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(out[i + 1].substr(start, tab - start));
        fields.push_back(out[i + 1].substr(start));
        ASSERT_EQ(fields.size(), 6u) << out[i + 1];
        EXPECT_EQ(fields[0], names[i].name());
        EXPECT_EQ(fields[3], rangeText(names[i].row->name));
        EXPECT_EQ(fields[4], names[i].row->swept() ? "yes" : "no");
        // A name counts as listed in --help when it stands between spaces or at a line's end; it
        // must be listed exactly when its vary field reads "yes".
        const bool listed = help.find(" " + fields[0] + " ") != std::string::npos ||
                            help.find(" " + fields[0] + "\n") != std::string::npos;
        EXPECT_EQ(listed, fields[4] == "yes") << fields[0];
    }
    EXPECT_NE(r.out.find("\ncost3\tFungicide Cost of Benzimidazole\tper unit of dose\t0 to 1e12\tyes\t"),
              std::string::npos);
}

TEST_F(Batch, DefaultSeasonIsAVisibleEpidemic) {
    // With no arguments the default season runs for one year and prints one line.
    const BatchResult r = runBatch({});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(lines(r.out).size(), 1u);
    EXPECT_EQ(r.out.rfind("Year 1: loss ", 0), 0u);
    // substr(13) skips "Year 1: loss ", which is 13 characters, so stod reads the loss figure.
    const double loss = std::stod(r.out.substr(13));
    EXPECT_GT(loss, 10.0);
}

TEST_F(Batch, ResistanceToBenzimidazoleRisesSeasonAfterSeason) {
    const BatchResult r = runBatch({"--years", "5", "--select", "3", "--csv", path("out.csv")});
    // Once resistance has taken over, the fifth season's epidemic gets out of control.
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(lines(r.out).size(), 5u);
    const std::string csv = readFile(path("out.csv"));
    // The CSV must end its lines with \n alone.
    EXPECT_EQ(csv.find('\r'), std::string::npos);
    const auto rows = lines(csv);
    // Each season has 140 day rows: rows[140] is year 1's last day and rows[141] year 2's first.
    ASSERT_EQ(rows.size(), 1u + 5 * 140);
    EXPECT_EQ(rows[0],
              "year,day,date,susceptibility,lesions,loss_percent,residue_1,residue_2,residue_3,residue_4,"
              "resistance_1,resistance_2,resistance_3,resistance_4");
    EXPECT_EQ(rows[1].rfind("1,1,June 1,1,", 0), 0u);
    EXPECT_EQ(rows[140].rfind("1,140,Oct. 18,", 0), 0u);
    EXPECT_EQ(rows[141].rfind("2,1,June 1,", 0), 0u);
    // The resistance to fungicide 3 at the end of each of the first three years must rise from
    // above 0.0001 and pass 90 by year 3.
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

// With two years and --to-day 30 the second season stops on day 30: one summary line, and a CSV of
// header, 140 rows and 30 rows.
TEST_F(Batch, ToDayLeavesTheLastSeasonInProgress) {
    const BatchResult r = runBatch({"--years", "2", "--select", "1,3", "--to-day", "30", "--csv", path("d.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out).size(), 1u);  // only the first season finished
    const auto rows = lines(readFile(path("d.csv")));
    ASSERT_EQ(rows.size(), 1u + 140 + 30);
    EXPECT_EQ(rows.back().rfind("2,30,June 30,", 0), 0u);
}

TEST_F(Batch, EpidemicOutOfControlStopsWithStatus3) {
    // The default selection runs out of control after two seasons of the ten asked: status 3, one
    // error line, and a CSV of those two seasons only.
    const BatchResult r = runBatch({"--years", "10", "--csv", path("e.csv")});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "Epidemic out of control: Further seasons impossible.\n");
    EXPECT_EQ(lines(r.out).size(), 2u);
    EXPECT_EQ(lines(readFile(path("e.csv"))).size(), 1u + 2 * 140);
}

namespace {

// The years listed by the last long-term summary of a report.
std::vector<int> summaryYears(const std::string& report) {
    // rfind takes the last summary, since one report may hold several.
    const auto at = report.rfind("LONG TERM SUMMARY:");
    std::vector<int> years;
    if (at == std::string::npos) return years;
    for (const auto& line : lines(report.substr(at))) {
        // A year line starts with a space, has the year right-aligned in its first three
        // characters (so up to 999, with a digit in the third) and then three spaces.
        if (line.size() > 6 && line[0] == ' ' && std::isdigit(static_cast<unsigned char>(line[2])) &&
            line.substr(3, 3) == "   ")
            years.push_back(std::stoi(line.substr(0, 3)));
    }
    return years;
}

}  // namespace

TEST_F(Batch, ContinuesFromASavedScenarioWithItsReport) {
    // A three-year run saved to a file is continued for two more: the output starts at year 4, and
    // the new report's summary covers years 1 to 5 with CRLF line ends.
    const BatchResult first =
        runBatch({"--years", "3", "--select", "2,4", "--log", path("r.txt"), "--save", path("s.ssn")});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(summaryYears(readFile(path("r.txt"))), (std::vector<int>{1, 2, 3}));
    const BatchResult second = runBatch({"--years", "2", "--log", path("r2.txt"), path("s.ssn")});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out.rfind("Year 4: ", 0), 0u);
    const std::string report = readFile(path("r2.txt"));
    EXPECT_EQ(summaryYears(report), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_NE(report.find("Selected fungicides are Dicarboximide and Sterol-inhibitor.\r\n"), std::string::npos);
}

TEST_F(Batch, AMidSeasonFileGoesOnExactlyWhereItStopped) {
    // The report banner depends on this variable, and both reports must be byte for byte equal.
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);  // the same banner in both reports
    // One uninterrupted season with CSV and log, then the same season stopped at day 50, saved and
    // continued from the file.
    ASSERT_EQ(runBatch({"--select", "1,3", "--csv", path("whole.csv"), "--log", path("whole.txt")}).status, 0);
    const BatchResult part = runBatch({"--select", "1,3", "--to-day", "50", "--save", path("m.ssn")});
    ASSERT_EQ(part.status, 0) << part.err;
    EXPECT_TRUE(part.out.empty());
    const BatchResult rest = runBatch({"--csv", path("rest.csv"), "--log", path("rest.txt"), path("m.ssn")});
    ASSERT_EQ(rest.status, 0) << rest.err;
    const auto whole = lines(readFile(path("whole.csv")));
    const auto tail = lines(readFile(path("rest.csv")));
    // The continued CSV has a header and the 90 remaining days; tail[i] is day 50+i, which is
    // whole[50+i] because whole[0] is the header.
    ASSERT_EQ(tail.size(), 1u + 90);
    for (int i = 1; i <= 90; ++i) EXPECT_EQ(tail[i], whole[50 + i]);
    // The report of the continued season, whose header brings the rows
    // simulated before the save, is the report of the uninterrupted season.
    const std::string report = readFile(path("rest.txt"));
    EXPECT_NE(report.find("YEAR 1 PROFIT/LOSS"), std::string::npos);
    EXPECT_EQ(report, readFile(path("whole.txt")));
    unsetenv("SOURCE_DATE_EPOCH");
}

TEST_F(Batch, UnreadableScenariosAndRefusedOptions) {
    // A missing file and a file that is not a saved season both give status 2 with an exact
    // message.
    const BatchResult missing = runBatch({path("nothing.ssn")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "Cannot open file " + path("nothing.ssn") + "\n");

    std::ofstream(path("junk.ssn")) << "not a saved season";
    const BatchResult junk = runBatch({path("junk.ssn")});
    EXPECT_EQ(junk.status, 2);
    EXPECT_EQ(junk.err, path("junk.ssn") + " is not a Sporavel document.\n");

    // A season saved in progress refuses a changed selection or subpopulation count with status 2;
    // giving the saved values again runs.
    ASSERT_EQ(runBatch({"--select", "3", "--to-day", "20", "--save", path("m.ssn")}).status, 0);
    for (const auto& option : std::vector<std::vector<std::string>>{{"--select", "1"}, {"--subpops", "16"}}) {
        const BatchResult change = runBatch({option[0], option[1], path("m.ssn")});
        EXPECT_EQ(change.status, 2);
        EXPECT_NE(change.err.find("season in progress"), std::string::npos);
    }
    EXPECT_EQ(runBatch({"--select", "3,0", "--subpops", "4", path("m.ssn")}).status, 0);  // no change
}

TEST_F(Batch, SavesAfterAnEpidemicOutOfControl) {
    // A file saved after the epidemic got out of control cannot be continued: the run restarts at
    // year 1, warns on standard error and still ends with status 0.
    const BatchResult r = runBatch({"--years", "5", "--save", path("lost.ssn")});
    EXPECT_EQ(r.status, 3);
    const BatchResult again = runBatch({path("lost.ssn")});  // Run/Continue starts again at year 1
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find("Can't continue from last season. Restarting at year 1."), std::string::npos);
    EXPECT_EQ(again.out.rfind("Year 1: ", 0), 0u);
}

TEST_F(Batch, ValuesTheModelCannotRunWithAreRefused) {
    // A scenario saved with latent period 0 is refused when run. Varying latentPeriod to values in
    // range runs, because each combination replaces the saved value. Adding infectiousPeriod=0
    // makes the sweep refused again.
    Document doc(builtInScenario());
    Scenario& s = doc.scenario;
    s.lifeCycle.latentPeriod = 0.0;
    const std::string file = path("bad.ssn");
    ASSERT_TRUE(storage::saveSeason(doc, file));
    auto r = runBatch({"--years", "1", file});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Latent Period must lie between 0.01 and 1e6."), std::string::npos) << r.err;
    r = runBatch({"--years", "1", "--vary", "latentPeriod=4,5", file});
    EXPECT_EQ(r.status, 0) << r.err;  // every combination mends it
    r = runBatch({"--years", "1", "--vary", "latentPeriod=4,0.5", "--vary", "infectiousPeriod=0", file});
    EXPECT_EQ(r.status, 2);
    // A --vary value out of range is refused even on the built-in scenario.
    r = runBatch({"--years", "1", "--vary", "mutationRate2=150"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("mutationRate2 must lie between 0 and 100."), std::string::npos) << r.err;
}

// --vary refuses every value the shared check refuses, naming the range, and
// takes the ends of each range.
TEST_F(Batch, SweepsRefuseWhatTheCheckRefuses) {
    struct Case {
        const char* vary;
        const char* refusal;  // empty: accepted
    } cases[] = {
        {"sporeDeposition=1e308", "sporeDeposition must lie between 0 and 1."},
        {"sporeDeposition=1", ""},
        {"maximumCropLoss=1e99", "maximumCropLoss must lie between 0 and 1."},
        {"weatheringRate2=-9.9", "weatheringRate2 must lie between 0 and 10."},
        {"weatheringRate2=10", ""},
        {"cost3=1e308", "cost3 must lie between 0 and 1e12."},
        {"applicationCost=-1e99", "applicationCost must lie between 0 and 1e12."},
        {"fixedCosts=1e12", ""},
        {"maximumRevenue=1e13", "maximumRevenue must lie between 0 and 1e12."},
        {"depositFactor4=1e99", "depositFactor4 must lie between 0 and 1e6."},
        {"dose3=1e308", "1e6"},
        {"dose3=1e6", ""},
        {"fitnessSporeSurvival2=1.5", "fitnessSporeSurvival2 must lie between 0 and 1."},
        {"fitnessSporulation1=-1", "fitnessSporulation1 must lie between 0 and 10."},
        {"fitnessLesionDevelopment4=1e-300", ""},
        {"infectionEfficiency=11", "infectionEfficiency must lie between 0 and 10."},
        {"latentPeriod=1e-300", "latentPeriod must lie between 0.01 and 1e6."},
        {"sporulationRate=1e308", "sporulationRate must lie between 0 and 1e9."},
        {"lesionLimit=1e99", "lesionLimit must be greater than 0 and at most 1e15."},
        {"initialInoculum=-1e99", "initialInoculum must lie between -1e15 and 1e15."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vary);
        // --jobs 1 is accepted here because --vary is given.
        const BatchResult r = runBatch({"--years", "1", "--jobs", "1", "--vary", c.vary});
        // An accepted value must run with status 0 and produce neither nan on standard error nor
        // inf on standard output. A refused one gives status 2 and its refusal text, of which the
        // dose3 case checks only the bound "1e6".
        if (*c.refusal == '\0') {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err.find("nan"), std::string::npos);
            EXPECT_EQ(r.out.find("inf"), std::string::npos) << r.out;
            continue;
        }
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
    }
}

// The checked ranges hold even a runaway epidemic's numbers (the lesion
// limit caps it first); a saved season in progress is continued without the
// season start's check, so a value out of range there reaches the engine's
// guard: status 4 and one line.
TEST_F(Batch, ASeasonWhoseNumbersLeaveTheRangeGivesStatus4) {
    // Starts a season with fungicide 3 selected, steps it to day 20, then puts an out-of-range
    // weathering rate into the document and saves it. Continuing the file skips the season start's
    // check, so the engine's own guard must stop the run.
    Document doc(builtInScenario());
    Scenario& s = doc.scenario;
    selectFungicides(s, 3, 0);
    runContinue(doc);
    ASSERT_TRUE(s.seasonInProgress);
    s.targetDay = 20;
    runSeasonStep(doc);
    s.fungicides[3].weatheringRate = -1e308;  // as a damaged file may hold it
    const std::string file = path("runaway.ssn");
    ASSERT_TRUE(storage::saveSeason(doc, file));
    const BatchResult r = runBatch(
        {"--years", "3", "--csv", path("days.csv"), "--save", path("after.ssn"), "--log", path("log.txt"), file});
    // The stop gives status 4 and exactly one line on standard error.
    EXPECT_EQ(r.status, 4) << r.err;
    const auto errLines = lines(r.err);
    ASSERT_EQ(errLines.size(), 1u) << r.err;
    EXPECT_EQ(errLines[0].rfind("Numbers out of range on day ", 0), 0u) << r.err;
    EXPECT_NE(errLines[0].find(". The season was stopped."), std::string::npos) << r.err;
    // The outputs hold only the days before, all finite.
    for (const char* name : {"days.csv", "log.txt"}) {
        const std::string text = readFile(path(name));
        EXPECT_FALSE(text.empty()) << name;
        EXPECT_EQ(text.find("nan"), std::string::npos) << name;
        EXPECT_EQ(text.find(",inf"), std::string::npos) << name;
        EXPECT_EQ(text.find(" inf"), std::string::npos) << name;
    }
    // The file saved after the stop is marked as unable to continue and holds finite numbers.
    Document afterDoc(builtInScenario());
    const Scenario& after = afterDoc.scenario;
    ASSERT_TRUE(storage::loadSeason(afterDoc, path("after.ssn"), path("after.ssn")));
    EXPECT_EQ(after.cannotContinue, 1);
    EXPECT_TRUE(std::isfinite(after.lifeCycle.sporulatingLesions.total));
    EXPECT_TRUE(std::isfinite(after.damage.lossFraction));

    // The --help text documents the status.
    const BatchResult help = runBatch({"--help"});
    EXPECT_NE(help.out.find("4 a season stopped because its numbers left the"), std::string::npos);
}
