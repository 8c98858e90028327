// Saved season files: the layout, saving and loading back, the refusals of
// damaged or foreign files, the replacing save and the start-up scenario.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/season.h"
#include "model/defaults.h"
#include "model/layout.h"
#include "model/lists.h"
#include "model/scenario.h"
#include "model/user_interface.h"
#include "storage/season_file.h"
#include "support/allocator.h"
#include "support/file_size_limit.h"
#include "support/test_support.h"

using namespace sporavel;
using namespace sporavel::storage;
using sporavel::testing::Message;
using sporavel::testing::RecordingUi;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// --- Fixtures ---------------------------------------------------------------

class TempDir {
public:
    // mkdtemp fills in the XXXXXX of the stack array. A failure is only reported, and path then
    // holds the unchanged template.
    TempDir() {
        char name[] = "/tmp/sporavel-storage-XXXXXX";
        EXPECT_NE(::mkdtemp(name), nullptr);
        path = name;
    }
    ~TempDir() {
        std::error_code ec;
        // Owner permissions are added back first, so a tree whose permissions a test removed can
        // still be emptied. The error_code overloads keep the destructor from throwing.
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// The whole file is read as raw bytes. A file that cannot be opened gives an empty vector.
Bytes readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Writes a 16-bit word low byte first. For example, -1 becomes 0xFF 0xFF and 1000 becomes 0xE8
// 0x03. at() throws on an offset past the end.
void setI16(Bytes& b, std::size_t offset, std::int16_t v) {
    b.at(offset) = static_cast<std::uint8_t>(v & 0xFF);
    b.at(offset + 1) = static_cast<std::uint8_t>((static_cast<std::uint16_t>(v) >> 8) & 0xFF);
}

// The real is encoded with layout::Writer, so the patch uses the file's own encoding. It
// overwrites as many bytes as the writer produced, starting at offset.
void setReal(Bytes& b, std::size_t offset, double v) {
    layout::Writer w;
    w.real(v);
    std::copy(w.bytes().begin(), w.bytes().end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Reads a little-endian word back. For example, bytes 0x3E 0x00 give 62.
std::int16_t i16At(const Bytes& b, std::size_t offset) {
    return static_cast<std::int16_t>(b.at(offset) | (b.at(offset + 1) << 8));
}

Scenario idleScenario() {
    Scenario s = builtInScenario();
    return s;
}

// A season set up and run to `stopDay` with Dicarboximide and Sterol-inhibitor.
Scenario midSeason(int mode, int stopDay = 50, bool extraAnchor = false) {
    Document doc(idleScenario());
    Scenario& s = doc.scenario;
    s.subpopulationMode = static_cast<std::int16_t>(mode);
    selectFungicides(s, 2, 4);
    if (extraAnchor) createAnchor(s, 30, 60.0, std::prev(s.anchors.end()), ui(doc));
    runContinue(doc);
    if (stopDay > 0) {
        s.targetDay = static_cast<std::int16_t>(stopDay);
        runSeasonStep(doc);
    }
    return s;
}

void runToEnd(Document& doc) {
    Scenario& s = doc.scenario;
    // A target one past the season length lets the step run through the last day.
    s.targetDay = static_cast<std::int16_t>(s.seasonLength + 1);
    runSeasonStep(doc);
}

void runToEnd(Scenario& s) {
    // The scenario is moved into a temporary Document and moved back after the run, so the
    // caller's variable holds the result. s is moved-from until then.
    Document doc(std::move(s));
    runToEnd(doc);
    s = std::move(doc.scenario);
}

Scenario finishedSeason(int mode) {
    Scenario s = midSeason(mode);
    runToEnd(s);
    return s;
}

Scenario yearsRun(int years) {
    Document doc(idleScenario());
    Scenario& s = doc.scenario;
    selectFungicides(s, 2, 4);
    // Each pass sets up a new season and runs it to the end. For example, 3 passes give year 3 and
    // three summaries, as the load test below asserts.
    for (int y = 0; y < years; ++y) {
        runContinue(doc);
        runToEnd(s);
    }
    return s;
}

// Layout positions of a file with two anchor points and one summary.
constexpr std::size_t kIdleSize = 4192;
// All offsets hold for the built-in scenario. Fungicide records start at 72 and are 429 bytes
// each, and anchor records are 38 bytes each.
constexpr std::size_t kSeasonLengthAt = 40, kSelectedAt = 66, kCountAt = 70, kAnchorsAt = 3902;
constexpr std::size_t kInProgressAt = 4038, kFinishedAt = 4040, kStartDayAt = 4044, kSummaryAt = 4046;
constexpr std::size_t kDaysAt = kIdleSize;
// Day records start where the idle file ends, one 88-byte record per day from 0 to seasonLength.
// For a season of 140 days, the current day is at 4192 + 88 * 141 + 2 = 16602.
std::size_t currentDayAt(const Scenario& s) { return kDaysAt + 88 * (s.seasonLength + 1) + 2; }
// The residue scale is 2 + 4 * 128 bytes after the current day (16602 + 514 = 17116 for 140 days),
// and the lesion scale is 32 bytes later still (17148).
std::size_t residueScaleAt(const Scenario& s) { return currentDayAt(s) + 2 + 4 * 128; }
std::size_t lesionScaleAt(const Scenario& s) { return residueScaleAt(s) + 32; }

bool sameDayRecords(const std::vector<DayRecord>& a, const std::vector<DayRecord>& b) {
    // memcmp makes the records equal only when every byte matches, including any padding inside
    // DayRecord.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(DayRecord)) == 0;
}

}  // namespace

// --- Layout ----------------------------------------------------------------

TEST(SavedSeasonLayout, NeverRunScenarioIs4192BytesEndingWithStartDayAndOneSummary) {
    // The file starts with a 32-byte space-padded signature, then version word 62 and a zero word.
    // The fungicide count is 4. Each anchor's link word is 1 when another point follows, and the
    // last anchor has day 140. The final 146 bytes are the zeroed single summary.
    Scenario s = idleScenario();
    const Bytes b = encodeSeason(s);
    ASSERT_EQ(b.size(), kIdleSize);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 32), "SPORAVEL SAVED SEASON           ");
    EXPECT_EQ(i16At(b, 32), 62);
    EXPECT_EQ(i16At(b, 34), 0);
    EXPECT_EQ(i16At(b, kCountAt), 4);
    EXPECT_EQ(i16At(b, kAnchorsAt + 2), 1);       // first point: another follows
    EXPECT_EQ(i16At(b, kAnchorsAt + 38 + 2), 0);  // last point
    EXPECT_EQ(i16At(b, kAnchorsAt + 38 + 4), 140);
    EXPECT_EQ(i16At(b, kStartDayAt), s.startDay);
    EXPECT_EQ(Bytes(b.begin() + kSummaryAt, b.end()), Bytes(146, 0));  // the empty summary, no links
}

TEST(SavedSeasonLayout, SeasonItemsFollowTheSummaries) {
    const Scenario mid = midSeason(0);
    const Scenario done = finishedSeason(0);
    // A 140-day season adds 141 day records of 88 bytes plus 584 bytes of season state. A finished
    // season adds a further 42 bytes of results.
    EXPECT_EQ(encodeSeason(mid).size(), kIdleSize + 88 * 141 + 584);
    EXPECT_EQ(encodeSeason(done).size(), kIdleSize + 88 * 141 + 584 + 42);
    const Bytes b = encodeSeason(mid);
    EXPECT_EQ(i16At(b, kInProgressAt), 1);
    EXPECT_EQ(i16At(b, currentDayAt(mid)), 50);
}

TEST(SavedSeasonLayout, DocumentNameIsTheUpperCaseBaseName) {
    // Both '/' and '\' end the directory part. Only ASCII a-z are upper-cased, so bytes above 0x7F
    // pass through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/ann/wheat.ssn", "WHEAT.SSN"},
        {"C:\\SPORAVEL\\mixed-Case1.ssn", "MIXED-CASE1.SSN"},
        {"plain", "PLAIN"},
        {"dir/\xe9t\xe9.ssn", "\xe9T\xe9.SSN"},  // only a-z change
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(documentNameOf(name), expected) << name;
}

// --- Saving and loading back ------------------------------------------------

struct RoundTripCase {
    const char* label;
    std::function<Scenario()> make;
    // This is the help context that both the base and the current topic must show after the load.
    int helpContext;
};
// PrintTo gives gtest the label instead of a byte dump of the std::function.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.label; }

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, SaveLoadSaveGivesTheSameBytes) {
    // The saved file must equal encodeSeason of the scenario. It is then loaded over a document
    // with different contents, an active log and a display name that differs from the real path.
    TempDir dir;
    Document originalDoc(GetParam().make());
    Scenario& original = originalDoc.scenario;
    original.scenarioModified = 1;
    const fs::path file = dir.path / "season one.ssn";
    ASSERT_TRUE(saveSeason(originalDoc, file.string()));
    EXPECT_EQ(original.scenarioModified, 0);
    const Bytes saved = readFile(file);
    EXPECT_EQ(saved, encodeSeason(original));

    // Load over a scenario that differs everywhere the file can reach.
    Document doc(yearsRun(2));
    Scenario& s = doc.scenario;
    RecordingUi u;
    doc.ui = &u;
    s.scenarioModified = 1;
    doc.log.active = true;
    doc.log.path = "/somewhere/report.txt";
    doc.log.headerWritten = true;
    // The third argument is the name shown to the user; the second is the file actually read.
    ASSERT_TRUE(loadSeason(doc, file.string(), "/users/ann/season one.ssn"));
    EXPECT_TRUE(u.messages.empty());
    EXPECT_EQ(encodeSeason(s), saved);

    // The load replaces the scenario but keeps the UI pointer and the active log with its path. It
    // clears headerWritten.
    EXPECT_EQ(doc.ui, &u);
    EXPECT_TRUE(doc.log.active);
    EXPECT_EQ(doc.log.path, "/somewhere/report.txt");
    EXPECT_FALSE(doc.log.headerWritten);
    EXPECT_EQ(s.scenarioModified, 0);
    // documentName is the upper-cased base of the display name, documentPath is the display name
    // itself, and resolvedPath is the file that was read.
    EXPECT_EQ(doc.documentName, "SEASON ONE.SSN");
    EXPECT_EQ(doc.documentPath, "/users/ann/season one.ssn");
    EXPECT_EQ(doc.resolvedPath, file.string());
    // Both topics of the state just loaded, the one F1 shows included.
    EXPECT_EQ(doc.baseHelpContext, GetParam().helpContext);
    EXPECT_EQ(doc.helpContext, GetParam().helpContext);

    // The UI events come in a fixed order. The four relabels occur only when a season is in
    // progress, and the title carries the document name.
    std::vector<std::string> expected{"view menu", "menu state"};
    if (s.seasonInProgress)
        for (const char* e : {"relabel 0", "relabel 1", "relabel 2", "relabel 3"}) expected.push_back(e);
    expected.insert(expected.end(), {"title Sporavel - SEASON ONE.SSN", "repaint"});
    EXPECT_EQ(u.events, expected);

    if (s.seasonInProgress) {
        // These fields are compared directly, in addition to the byte-for-byte comparison of
        // encodeSeason.
        EXPECT_TRUE(sameDayRecords(s.dayRecords, original.dayRecords));
        EXPECT_EQ(s.nextAnchor, original.nextAnchor);
        EXPECT_EQ(s.subpopulationCount, original.subpopulationCount);
        EXPECT_EQ(s.sprayList.size(), original.sprayList.size());
    }
}

// The expected help context depends only on the state: 316 for the idle cases, 317 mid-season and
// 318 finished, in either subpopulation mode.
INSTANTIATE_TEST_SUITE_P(Scenarios, RoundTrip,
                         ::testing::Values(RoundTripCase{"IdleYear0", [] { return idleScenario(); }, 316},
                                           RoundTripCase{"IdleYear1",
                                                         [] {
                                                             Scenario s = idleScenario();
                                                             s.year = 1;
                                                             return s;
                                                         },
                                                         316},
                                           RoundTripCase{"MidSeason4", [] { return midSeason(0); }, 317},
                                           RoundTripCase{"MidSeason16", [] { return midSeason(1); }, 317},
                                           RoundTripCase{"Finished4", [] { return finishedSeason(0); }, 318},
                                           RoundTripCase{"Finished16", [] { return finishedSeason(1); }, 318}),
                         [](const auto& info) { return std::string(info.param.label); });

// Three years give three summaries. After loading they keep the saved order, newest first, so
// summaries[i].year is 3 - i.
TEST(SavedSeasonLoad, RestoresDayRecordsAndTheLongTermSummaryInOrder) {
    TempDir dir;
    Document originalDoc(yearsRun(3));
    Scenario& original = originalDoc.scenario;
    ASSERT_EQ(original.year, 3);
    ASSERT_EQ(original.summaries.size(), 3u);
    const fs::path file = dir.path / "three.ssn";
    ASSERT_TRUE(saveSeason(originalDoc, file.string()));

    Document doc(idleScenario());
    Scenario& s = doc.scenario;
    ASSERT_TRUE(loadSeason(doc, file.string(), file.string()));
    ASSERT_EQ(s.summaries.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const SummaryRecord &a = s.summaries[i], &b = original.summaries[i];
        EXPECT_EQ(a.year, 3 - i);
        EXPECT_EQ(a.profit, b.profit);
        EXPECT_EQ(a.lesions, b.lesions);
        EXPECT_EQ(a.resistancePercent, b.resistancePercent);
        EXPECT_EQ(nameString(a.fungicideNames[0]), "Dicarboximide");
        EXPECT_EQ(nameString(a.fungicideNames[1]), "Sterol-inhibitor");
    }
    EXPECT_TRUE(sameDayRecords(s.dayRecords, original.dayRecords));
    EXPECT_EQ(s.profit, original.profit);
    EXPECT_EQ(s.totalCost, original.totalCost);
}

// Record 0 is the "None" entry. Loading resets its name, costs, rates, ED50, levels, fitness and
// schedule to fixed values, whatever it held before. defaultDose is not one of them and is left as
// it was.
TEST(SavedSeasonLoad, FungicideRecordZeroBecomesNoneAgain) {
    TempDir dir;
    const fs::path file = dir.path / "idle.ssn";
    writeFile(file, encodeSeason(idleScenario()));

    Document doc(idleScenario());
    Scenario& s = doc.scenario;
    FungicideRecord& none = s.fungicides[0];
    setName(none.name, "Junk");
    none.cost = none.mutationRate = none.resistancePercent = 3.0;
    none.ed50Sporulation = none.resistanceLevel = none.fitnessSporulation = 7.0;
    none.schedule[19] = {12, 4.0};
    none.defaultDose = 9.0;  // not part of the "None" values: kept
    ASSERT_TRUE(loadSeason(doc, file.string(), "idle.ssn"));
    EXPECT_EQ(nameString(none.name), "None");
    EXPECT_EQ(none.cost, 0.0);
    EXPECT_EQ(none.mutationRate, 0.0);
    EXPECT_EQ(none.resistancePercent, 0.0);
    EXPECT_EQ(none.ed50Sporulation, 10.0);
    EXPECT_EQ(none.resistanceLevel, 1.0);
    EXPECT_EQ(none.fitnessSporulation, 1.0);
    EXPECT_EQ(none.schedule[19].day, 0);
    EXPECT_EQ(none.schedule[19].dose, 0.0);
    EXPECT_EQ(none.defaultDose, 9.0);
}

TEST(SavedSeasonLoad, AnchorPositionsAreDerivedFromDayAndSusceptibility) {
    TempDir dir;
    Scenario original = idleScenario();
    // The susceptibility is changed so that the derived y shows the truncation.
    original.anchors.back().susceptibility = 42.5;
    Bytes b = encodeSeason(original);
    // Words 24 through 36 of both 38-byte anchor records are overwritten with 777. The loader must
    // ignore these stored values and compute them again.
    for (std::size_t a = 0; a < 2; ++a)  // wrong x, y, drag limits and window
        for (std::size_t off = 24; off < 38; off += 2) setI16(b, kAnchorsAt + 38 * a + off, 777);
    const fs::path file = dir.path / "anchors.ssn";
    writeFile(file, b);

    Document doc(idleScenario());
    Scenario& s = doc.scenario;
    ASSERT_TRUE(loadSeason(doc, file.string(), "anchors.ssn"));
    ASSERT_EQ(s.anchors.size(), 2u);
    const AnchorRecord& last = s.anchors.back();
    EXPECT_EQ(last.day, 140);
    // x is day * 20 + 200, so day 140 gives 3000. y is 1100 - susceptibility * 10, truncated: 42.5
    // gives 425, so y is 675. The drag limits come back as zeros.
    EXPECT_EQ(last.x, 140 * 20 + 200);
    EXPECT_EQ(last.y, 675);  // 1100 - 425, truncated
    EXPECT_EQ(last.dragLimits, (std::array<std::int16_t, 4>{}));
    EXPECT_EQ(s.anchors.front().x, 200);
    EXPECT_EQ(s.anchors.front().y, 100);
}

TEST(SavedSeasonLoad, ResultsOfAnUnfinishedSeasonAreZeroedAndAFinishedOnesRestored) {
    TempDir dir;
    const Scenario done = finishedSeason(0);
    const fs::path midFile = dir.path / "mid.ssn", doneFile = dir.path / "done.ssn";
    writeFile(midFile, encodeSeason(midSeason(0)));
    writeFile(doneFile, encodeSeason(done));

    Document doc(finishedSeason(1));
    Scenario& s = doc.scenario;
    s.cannotContinue = 1;
    // Loading a season that is not finished zeroes all five totals and clears cannotContinue, even
    // though the document held a finished season.
    ASSERT_TRUE(loadSeason(doc, midFile.string(), "mid.ssn"));
    for (double v : {s.fungicideCostTotal, s.applicationCostTotal, s.totalCost, s.totalRevenue, s.profit})
        EXPECT_EQ(v, 0.0);
    EXPECT_EQ(s.cannotContinue, 0);

    // Loading a finished season restores its saved results instead.
    ASSERT_TRUE(loadSeason(doc, doneFile.string(), "done.ssn"));
    EXPECT_EQ(s.profit, done.profit);
    EXPECT_EQ(s.totalRevenue, done.totalRevenue);
    EXPECT_EQ(s.fungicideCostTotal, done.fungicideCostTotal);
}

TEST(SavedSeasonLoad, AShortFungicideTableKeepsTheOtherRecordsAndIsSavedWhole) {
    Scenario source = idleScenario();
    setName(source.fungicides[1].name, "First");
    setName(source.fungicides[2].name, "Second");
    Bytes b = encodeSeason(source);
    // The count excludes record 0. With a count of 2 the file holds records 1 and 2 only, so the
    // two 429-byte records that followed are cut out.
    setI16(b, kCountAt, 2);
    b.erase(b.begin() + 72 + 2 * 429, b.begin() + 72 + 4 * 429);

    Scenario s = idleScenario();
    setName(s.fungicides[3].name, "Kept three");
    // Records 1 and 2 come from the file. Records 3 and 4 keep what the scenario already held: the
    // name set just above and the built-in name.
    ASSERT_EQ(decodeSeason(s, b.data(), b.size()), DecodeResult::Ok);
    EXPECT_EQ(nameString(s.fungicides[1].name), "First");
    EXPECT_EQ(nameString(s.fungicides[2].name), "Second");
    EXPECT_EQ(nameString(s.fungicides[3].name), "Kept three");
    EXPECT_EQ(nameString(s.fungicides[4].name), "Sterol-inhibitor");
    // Saving always writes all four records again, which brings the size back to 4192.
    EXPECT_EQ(i16At(encodeSeason(s), kCountAt), 4);  // all four are written again
    EXPECT_EQ(encodeSeason(s).size(), kIdleSize);
}

// A season continued from its file runs exactly as the uninterrupted one.
struct ContinueCase {
    const char* label;
    int mode, stopDay;
};
void PrintTo(const ContinueCase& c, std::ostream* os) { *os << c.label; }

class ContinueFromFile : public ::testing::TestWithParam<ContinueCase> {};

TEST_P(ContinueFromFile, GivesTheSameSeasonAsAnUninterruptedRun) {
    TempDir dir;
    const auto& c = GetParam();
    // The season has an extra anchor, is saved at the stop day and is then finished without
    // interruption. A copy loaded from the file into a fresh document must finish with
    // byte-identical day records, summary and encoded state.
    Document uninterruptedDoc(midSeason(c.mode, c.stopDay, /*extraAnchor=*/true));
    Scenario& uninterrupted = uninterruptedDoc.scenario;
    const fs::path file = dir.path / "mid.ssn";
    ASSERT_TRUE(saveSeason(uninterruptedDoc, file.string()));
    runToEnd(uninterrupted);

    Document resumedDoc(idleScenario());
    Scenario& resumed = resumedDoc.scenario;
    ASSERT_TRUE(loadSeason(resumedDoc, file.string(), "mid.ssn"));
    runToEnd(resumed);

    ASSERT_EQ(resumed.seasonFinished, 1);
    EXPECT_TRUE(sameDayRecords(resumed.dayRecords, uninterrupted.dayRecords));
    ASSERT_EQ(resumed.summaries.size(), 1u);
    EXPECT_EQ(resumed.summaries[0].profit, uninterrupted.summaries[0].profit);
    EXPECT_EQ(resumed.summaries[0].lesions, uninterrupted.summaries[0].lesions);
    EXPECT_EQ(encodeSeason(resumed), encodeSeason(uninterrupted));
}

// The stops cover day 20 with 4 subpopulations, day 50 with 16, the state right after set-up (stop
// 0), and day 139 with 16, one day before the 140-day season ends.
INSTANTIATE_TEST_SUITE_P(Stops, ContinueFromFile,
                         ::testing::Values(ContinueCase{"FourAtDay20", 0, 20}, ContinueCase{"SixteenAtDay50", 1, 50},
                                           ContinueCase{"FourRightAfterSetUp", 0, 0},
                                           ContinueCase{"SixteenAtDay139", 1, 139}),
                         [](const auto& info) { return std::string(info.param.label); });

// --- Refused files ------------------------------------------------------------

enum class Base { Idle, Mid, Finished };
enum class Refusal { NotSporavel, OtherVersion, Damaged };

struct RefusalCase {
    const char* label;
    Base base;
    std::function<void(Bytes&, const Scenario&)> damage;
    Refusal refusal;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class RefusedFile : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedFile, IsReportedAndLeavesTheScenarioAsItWas) {
    TempDir dir;
    const auto& c = GetParam();
    // The idle, mid-season and finished bases each supply the parts of the file that a damage case
    // needs.
    const Scenario source = c.base == Base::Idle  ? idleScenario()
                            : c.base == Base::Mid ? midSeason(0)
                                                  : finishedSeason(0);
    Bytes b = encodeSeason(source);
    c.damage(b, source);
    const fs::path file = dir.path / "bad.ssn";
    writeFile(file, b);

    // The document starts with a finished, modified season under another name. After the refused
    // load, its encoded bytes, spray list, flag and name must all be unchanged.
    Document doc(finishedSeason(1));
    Scenario& s = doc.scenario;
    RecordingUi u;
    doc.ui = &u;
    s.scenarioModified = 1;
    doc.documentName = "OPEN.SSN";
    const Bytes before = encodeSeason(s);
    const auto spraysBefore = s.sprayList.size();

    // The message quotes this display name, not the temporary path.
    const std::string name = "C:\\SEASONS\\BAD.SSN";
    EXPECT_FALSE(loadSeason(doc, file.string(), name));
    const std::string text = c.refusal == Refusal::NotSporavel ? name + "\nis not a Sporavel document."
                             : c.refusal == Refusal::OtherVersion
                                 ? name + "\nwas created by a different version of Sporavel.\nCannot open."
                                 : name + "\nis damaged or incomplete.\nCannot open.";
    ASSERT_EQ(u.messages.size(), 1u);
    EXPECT_EQ(u.messages[0].text, text);
    EXPECT_EQ(u.messages[0].caption, " Sporavel ");
    EXPECT_EQ(u.messages[0].icon, MessageIcon::Stop);
    // A refusal shows one Stop message with caption " Sporavel " and sends no other UI events.
    EXPECT_TRUE(u.events.empty());
    EXPECT_EQ(encodeSeason(s), before);
    EXPECT_EQ(s.sprayList.size(), spraysBefore);
    EXPECT_EQ(s.scenarioModified, 1);
    EXPECT_EQ(doc.documentName, "OPEN.SSN");
}

namespace {

auto cutTo(std::size_t n) {
    // Keeps only the first n bytes.
    return [n](Bytes& b, const Scenario&) { b.resize(n); };
}
auto cutFromEnd(std::size_t n) {
    // Drops the last n bytes. n must not exceed the file size.
    return [n](Bytes& b, const Scenario&) { b.resize(b.size() - n); };
}
auto setWord(std::size_t offset, std::int16_t v) {
    return [=](Bytes& b, const Scenario&) { setI16(b, offset, v); };
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Files, RefusedFile,
                         ::testing::Values(RefusalCase{"Empty", Base::Idle, cutTo(0), Refusal::NotSporavel},
                                           RefusalCase{"ShorterThanTheSignature", Base::Idle, cutTo(20),
                                                       Refusal::NotSporavel},
                                           RefusalCase{"OtherSignature", Base::Idle,
                                                       [](Bytes& b, const Scenario&) { b[0] = 'X'; },
                                                       Refusal::NotSporavel},
                                           RefusalCase{"SignatureInOtherCase", Base::Idle,
                                                       [](Bytes& b, const Scenario&) {
                                                           // Writes the signature text in mixed case over the
                                                           // first 21 bytes: the signature check is
                                                           // case-sensitive.
                                                           std::memcpy(b.data(), "Sporavel Saved Season", 21);
                                                       },
                                                       Refusal::NotSporavel},
                                           RefusalCase{"Version61", Base::Idle, setWord(32, 61), Refusal::OtherVersion},
                                           RefusalCase{"Version63", Base::Idle, setWord(32, 63), Refusal::OtherVersion},
                                           RefusalCase{"NonzeroWordAfterVersion", Base::Idle, setWord(34, 1),
                                                       Refusal::OtherVersion},
                                           RefusalCase{"EndsInTheHeader", Base::Idle, cutTo(34), Refusal::Damaged},
                                           RefusalCase{"EndsAfterTheHeader", Base::Idle, cutTo(36), Refusal::Damaged},
                                           RefusalCase{"EndsInAFungicide", Base::Idle, cutTo(72 + 429 + 100),
                                                       Refusal::Damaged},
                                           RefusalCase{"EndsInAnAnchor", Base::Idle, cutTo(kAnchorsAt + 38 + 20),
                                                       Refusal::Damaged},
                                           RefusalCase{"EndsInTheSummary", Base::Idle, cutFromEnd(1), Refusal::Damaged},
                                           RefusalCase{"EndsInTheDayRecords", Base::Mid, cutTo(kDaysAt + 88 * 10 + 5),
                                                       Refusal::Damaged},
                                           RefusalCase{"EndsBeforeTheSeasonState", Base::Mid, cutFromEnd(584),
                                                       Refusal::Damaged},
                                           RefusalCase{"EndsBeforeTheResults", Base::Finished, cutFromEnd(42),
                                                       Refusal::Damaged},
                                           RefusalCase{"EndsInTheLastWord", Base::Finished, cutFromEnd(1),
                                                       Refusal::Damaged},
                                           RefusalCase{"TrailingByte", Base::Mid,
                                                       [](Bytes& b, const Scenario&) { b.push_back(0); },
                                                       Refusal::Damaged},
                                           RefusalCase{"FungicideCount0", Base::Idle, setWord(kCountAt, 0),
                                                       Refusal::Damaged},
                                           RefusalCase{"FungicideCount5", Base::Idle, setWord(kCountAt, 5),
                                                       Refusal::Damaged},
                                           RefusalCase{"SeasonLengthMinus1", Base::Idle, setWord(kSeasonLengthAt, -1),
                                                       Refusal::Damaged},
                                           RefusalCase{"SeasonLength1000", Base::Idle, setWord(kSeasonLengthAt, 1000),
                                                       Refusal::Damaged},
                                           RefusalCase{"SelectedFungicide5", Base::Idle,
                                                       setWord(kSelectedAt + 2, 5), Refusal::Damaged},
                                           RefusalCase{"SelectedFungicideMinus1", Base::Idle, setWord(kSelectedAt, -1),
                                                       Refusal::Damaged},
                                           RefusalCase{"AnchorChainPastTheEnd", Base::Idle,
                                                       [](Bytes& b, const Scenario&) {
                                                           // The last anchor claims a successor, and the file
                                                           // is cut to the two anchor records, so the chain
                                                           // runs past the end.
                                                           setI16(b, kAnchorsAt + 38 + 2,
                                                                  1);  // the last point claims a successor...
                                                           b.resize(kAnchorsAt +
                                                                    2 * 38);  // ...that the file does not hold
                                                       },
                                                       Refusal::Damaged},
                                           RefusalCase{"SummaryChainPastTheEnd", Base::Idle, setWord(kSummaryAt, 1),
                                                       Refusal::Damaged},
                                           RefusalCase{"AnchorDaysEqual", Base::Idle, setWord(kAnchorsAt + 38 + 4, 0),
                                                       Refusal::Damaged},
                                           RefusalCase{"AnchorDaysFalling", Base::Idle,
                                                       setWord(kAnchorsAt + 38 + 4, -5), Refusal::Damaged},
                                           RefusalCase{"FinishedButNotInProgress", Base::Idle,
                                                       [](Bytes& b, const Scenario&) {
                                                           // The finished flag is set without the in-progress
                                                           // flag. 42 result bytes are appended so that the
                                                           // size alone does not cause the refusal.
                                                           setI16(b, kFinishedAt, 1);
                                                           b.insert(b.end(), 42, 0);
                                                       },
                                                       Refusal::Damaged},
                                           RefusalCase{
                                               "CurrentDayNegative", Base::Mid,
                                               [](Bytes& b, const Scenario& s) { setI16(b, currentDayAt(s), -1); },
                                               Refusal::Damaged},
                                           RefusalCase{"CurrentDayPastTheSeason", Base::Mid,
                                                       [](Bytes& b, const Scenario& s) {
                                                           // seasonLength + 1 is one past the last valid day.
                                                           setI16(b, currentDayAt(s), s.seasonLength + 1);
                                                       },
                                                       Refusal::Damaged},
                                           // Scales that the run step could never fit a day's values to.
                                           RefusalCase{
                                               "LesionScaleZero", Base::Mid,
                                               [](Bytes& b, const Scenario& s) { setReal(b, lesionScaleAt(s), 0.0); },
                                               Refusal::Damaged},
                                           RefusalCase{"ResidueScaleInfinite", Base::Mid,
                                                       [](Bytes& b, const Scenario& s) {
                                                           // The patch goes 8 bytes into the residue scale
                                                           // block and writes an infinity.
                                                           setReal(b, residueScaleAt(s) + 8, HUGE_VAL);
                                                       },
                                                       Refusal::Damaged}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SavedSeasonLoad, AMissingFileCannotBeOpened) {
    TempDir dir;
    Document doc(midSeason(0));
    Scenario& s = doc.scenario;
    RecordingUi u;
    doc.ui = &u;
    const Bytes before = encodeSeason(s);
    // An absent file and a directory both give one Warning, "Cannot open file" plus the display
    // name, and the scenario stays unchanged.
    for (const fs::path& p : {dir.path / "missing.ssn", dir.path}) {  // absent, and a directory
        u.messages.clear();
        EXPECT_FALSE(loadSeason(doc, p.string(), "MISSING.SSN"));
        ASSERT_EQ(u.messages.size(), 1u) << p;
        EXPECT_EQ(u.messages[0].text, "Cannot open file MISSING.SSN");
        EXPECT_EQ(u.messages[0].caption, " Sporavel ");
        EXPECT_EQ(u.messages[0].icon, MessageIcon::Warning);
    }
    EXPECT_EQ(encodeSeason(s), before);
}

// --- The replacing save -------------------------------------------------------

TEST(SavedSeasonSave, ReplacesAnExistingFileKeepingItsMode) {
    TempDir dir;
    const fs::path file = dir.path / "kept.ssn";
    // The existing file is replaced in place: its 0640 mode is kept, and the directory still holds
    // a single entry, so no temporary file remains.
    writeFile(file, Bytes{'o', 'l', 'd'});
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    Document doc(midSeason(0));
    Scenario& s = doc.scenario;
    ASSERT_TRUE(saveSeason(doc, file.string()));
    EXPECT_EQ(readFile(file), encodeSeason(s));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);

    // A new file takes the usual mode of new files.
    const mode_t mask = ::umask(022);
    const fs::path fresh = dir.path / "new.ssn";
    ASSERT_TRUE(saveSeason(doc, fresh.string()));
    ::umask(mask);
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

struct FailedSaveCase {
    const char* label;
    // When noDirectory is set, the parent directory does not exist. Otherwise an 8-byte file
    // already exists and must survive the failed write.
    bool noDirectory;  // else the disk "fills up" part way through the file
};
void PrintTo(const FailedSaveCase& c, std::ostream* os) { *os << c.label; }

class FailedSave : public ::testing::TestWithParam<FailedSaveCase> {};

TEST_P(FailedSave, LeavesTheOldFileAndTheModifiedFlag) {
    TempDir dir;
    // The finished season encodes to far more than 1000 bytes, so the limited write cannot
    // complete.
    const fs::path file = GetParam().noDirectory ? dir.path / "absent" / "x.ssn" : dir.path / "x.ssn";
    const Bytes old{'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};
    if (!GetParam().noDirectory) writeFile(file, old);

    Document doc(finishedSeason(0));
    Scenario& s = doc.scenario;
    RecordingUi u;
    doc.ui = &u;
    s.scenarioModified = 1;

    bool saved;
    if (GetParam().noDirectory) {
        saved = saveSeason(doc, file.string());
    } else {
        // Files may grow to 1000 bytes only: the write fails part way.
        const sporavel::testing::FileSizeLimit small(1000);
        saved = saveSeason(doc, file.string());
    }

    EXPECT_FALSE(saved);
    EXPECT_EQ(s.scenarioModified, 1);
    ASSERT_EQ(u.messages.size(), 1u);
    // rfind at position 0 tests for a prefix: the text after the first line is not fixed.
    EXPECT_EQ(u.messages[0].text.rfind("Cannot write file " + file.string() + "\n", 0), 0u) << u.messages[0].text;
    // The caption here has no surrounding spaces, unlike the load refusals.
    EXPECT_EQ(u.messages[0].caption, "Sporavel");
    EXPECT_EQ(u.messages[0].icon, MessageIcon::Stop);
    if (GetParam().noDirectory) {
        EXPECT_FALSE(fs::exists(file.parent_path()));
    } else {
        EXPECT_EQ(readFile(file), old);
        // No temporary file is left behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, FailedSave,
                         ::testing::Values(FailedSaveCase{"NoSuchDirectory", true},
                                           FailedSaveCase{"DiskFullPartWay", false}),
                         [](const auto& info) { return std::string(info.param.label); });

// --- The start-up scenario ------------------------------------------------------

struct StartupCase {
    const char* label;
    std::map<std::string, Bytes> inCurrentDir, inProgramDir;
    std::string name;
    bool loaded;
    int year;  // of the scenario afterwards
    std::string documentPath;
    std::vector<std::string> messages;
    // This selects which directory the resolved path must lie in when a file is loaded.
    bool fromProgramDir = false;
};
void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.label; }

class StartupScenario : public ::testing::TestWithParam<StartupCase> {};

namespace {

Bytes fileOfYear(int year) {
    // Only the year differs between these files, so the year afterwards shows which file was
    // loaded.
    Scenario s = idleScenario();
    s.year = static_cast<std::int16_t>(year);
    return encodeSeason(s);
}

// Restores the current directory when a test ends.
class InDirectory {
public:
    // Changes the process-wide current directory and restores it on destruction.
    explicit InDirectory(const fs::path& p) : previous_(fs::current_path()) { fs::current_path(p); }
    ~InDirectory() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

}  // namespace

TEST_P(StartupScenario, LoadsTheNamedFileElseStartupSsn) {
    const auto& c = GetParam();
    TempDir cwd, program;
    for (const auto& [name, bytes] : c.inCurrentDir) writeFile(cwd.path / name, bytes);
    for (const auto& [name, bytes] : c.inProgramDir) writeFile(program.path / name, bytes);
    InDirectory in(cwd.path);

    Document doc(idleScenario());
    Scenario& s = doc.scenario;
    // A year of 99 and the path "before" are markers: they stay only when nothing is loaded.
    s.year = 99;
    doc.documentPath = "before";
    RecordingUi u;
    doc.ui = &u;
    EXPECT_EQ(openStartupScenario(doc, c.name, program.path.string()), c.loaded);
    EXPECT_EQ(s.year, c.year);
    EXPECT_EQ(doc.documentPath, c.documentPath);
    std::vector<std::string> texts;
    for (const auto& m : u.messages) texts.push_back(m.text);
    EXPECT_EQ(texts, c.messages);
    // The caption and icon are checked only when the first message is the open failure.
    if (!u.messages.empty() && c.messages[0].rfind("Cannot open file", 0) == 0) {
        EXPECT_EQ(u.messages[0].caption, "Sporavel");
        EXPECT_EQ(u.messages[0].icon, MessageIcon::Warning);
    }
    if (c.loaded) {
        const fs::path dir = c.fromProgramDir ? program.path : cwd.path;
        // The resolved path is the found file inside whichever directory held it.
        EXPECT_EQ(fs::path(doc.resolvedPath), dir / fs::path(c.documentPath).filename());
        EXPECT_EQ(doc.documentName, documentNameOf(c.documentPath));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, StartupScenario,
    ::testing::Values(
        StartupCase{"NamedFileFound",
                    {{"wheat.ssn", fileOfYear(7)}, {"STARTUP.SSN", fileOfYear(8)}},
                    {},
                    "wheat.ssn",
                    true,
                    7,
                    "wheat.ssn",
                    {}},
        StartupCase{"NamedFileMissingThenStartupSsn",
                    {{"STARTUP.SSN", fileOfYear(8)}},
                    {},
                    "gone.ssn",
                    true,
                    8,
                    "STARTUP.SSN",
                    {"Cannot open file gone.ssn"}},
        StartupCase{
            "NamedFileMissingNoStartupSsn", {}, {}, "gone.ssn", false, 99, "before", {"Cannot open file gone.ssn"}},
        StartupCase{"NamedFileDamagedThenStartupSsn",
                    {{"bad.ssn", Bytes(10, 'x')}, {"STARTUP.SSN", fileOfYear(8)}},
                    {},
                    "bad.ssn",
                    true,
                    8,
                    "STARTUP.SSN",
                    {"bad.ssn\nis not a Sporavel document."}},
        StartupCase{"StartupSsnInCurrentDirFirst",
                    {{"STARTUP.SSN", fileOfYear(8)}},
                    {{"STARTUP.SSN", fileOfYear(9)}},
                    "",
                    true,
                    8,
                    "STARTUP.SSN",
                    {}},
        StartupCase{
            "StartupSsnInProgramDir", {}, {{"STARTUP.SSN", fileOfYear(9)}}, "", true, 9, "STARTUP.SSN", {}, true},
        StartupCase{"NothingToLoad", {}, {}, "", false, 99, "before", {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SavedSeasonMemory, ALoadWithoutMemoryIsReportedAndChangesNothing) {
    TempDir dir;
    RecordingUi u;
    Document savedDoc(builtInScenario());
    Scenario& saved = savedDoc.scenario;
    // The season length is raised to 999, with the last anchor moved there too, so the saved file
    // holds 1000 day records.
    saved.seasonLength = 999;
    saved.anchors.back().day = 999;
    selectFungicides(saved, 1, 3);
    runContinue(savedDoc);
    saved.targetDay = 10;
    runSeasonStep(savedDoc);
    const fs::path file = dir.path / "LONG.SSN";
    ASSERT_TRUE(saveSeason(savedDoc, file.string()));

    Document openDoc(builtInScenario());
    Scenario& open = openDoc.scenario;
    openDoc.ui = &u;
    const Bytes before = encodeSeason(open);
    // Each case fails allocations of one size and expects its own text and caption. The first
    // matches the 1000 day records, the second a 65536-byte block.
    struct Case {
        std::size_t size;
        const char* text;
        const char* caption;
    };
    const Case cases[] = {
        {1000 * sizeof(DayRecord), "Insufficient memory to load file.\nOperation aborted.\n", "Sporavel"},
        {65536, "Insufficient memory; can't load file.", " Sporavel "},  // the first block read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        u.messages.clear();
        {
            sporavel::testing::FailAllocations fail(c.size);
            EXPECT_FALSE(loadSeason(openDoc, file.string(), file.string()));
        }
        ASSERT_EQ(u.messages.size(), 1u);
        EXPECT_EQ(u.messages[0].text, c.text);
        EXPECT_EQ(u.messages[0].caption, c.caption);
        // After either failure the open scenario still encodes to the same bytes.
        EXPECT_EQ(encodeSeason(open), before);
    }
    // Without the failure, the same file loads. A season of length 999 is accepted, while 1000 is
    // refused as damaged.
    EXPECT_TRUE(loadSeason(openDoc, file.string(), file.string()));  // with memory it loads
    EXPECT_EQ(open.seasonLength, 999);
}
