// Every parameter at extreme values: the shared check refuses what the model
// cannot run with, and whatever it accepts runs seasons of 999 days with 16
// subpopulations without a single number that is not finite, in the day
// records, the summaries, the money, the report, the CSV or a saved file.
// A day that leaves the finite range all the same stops the season.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/season.h"
#include "engine/seasons.h"
#include "model/checks.h"
#include "model/defaults.h"
#include "model/lists.h"
#include "model/scenario.h"
#include "report/day_records.h"
#include "report/log.h"
#include "storage/season_file.h"
#include "support/test_support.h"

namespace sporavel {
namespace {

using testing::RecordingUi;

using Setter = std::function<void(Scenario&, double)>;

struct Parameter {
    const char* field;
    Setter set;
};

// A fungicide field, set on all four fungicides at once (the worst case).
Setter everyFungicide(double FungicideRecord::*member) {
    return [member](Scenario& s, double v) {
        for (int f = 1; f <= kRealFungicides; ++f) s.fungicides[f].*member = v;
    };
}

std::vector<Parameter> parameters() {
    std::vector<Parameter> p = {
        {"initialInoculum", [](Scenario& s, double v) { s.lifeCycle.initialInoculum = v; }},
        {"inoculumReleaseDays",
         [](Scenario& s, double v) { s.lifeCycle.inoculumReleaseDays = static_cast<std::int16_t>(v); }},
        {"immigrantSporesPerDay", [](Scenario& s, double v) { s.lifeCycle.immigrantSporesPerDay = v; }},
        {"infectionEfficiency", [](Scenario& s, double v) { s.lifeCycle.infectionEfficiency = v; }},
        {"latentPeriod", [](Scenario& s, double v) { s.lifeCycle.latentPeriod = v; }},
        {"infectiousPeriod", [](Scenario& s, double v) { s.lifeCycle.infectiousPeriod = v; }},
        {"sporulationRate", [](Scenario& s, double v) { s.lifeCycle.sporulationRate = v; }},
        {"sporeDeposition", [](Scenario& s, double v) { s.lifeCycle.sporeDeposition = v; }},
        {"lesionLimit", [](Scenario& s, double v) { s.lifeCycle.lesionLimit = v; }},
        {"overwinteringFactor", [](Scenario& s, double v) { s.lifeCycle.overwinteringFactor = v; }},
        {"sporesSurvival", [](Scenario& s, double v) { s.lifeCycle.spores.dailySurvival = v; }},
        {"latentLesionsSurvival", [](Scenario& s, double v) { s.lifeCycle.latentLesions.dailySurvival = v; }},
        {"sporulatingLesionsSurvival", [](Scenario& s, double v) { s.lifeCycle.sporulatingLesions.dailySurvival = v; }},
        {"maximumCropLoss", [](Scenario& s, double v) { s.damage.maximumCropLoss = v; }},
        {"damageConstant", [](Scenario& s, double v) { s.damage.damageConstant = v; }},
        {"applicationCost", [](Scenario& s, double v) { s.applicationCost = v; }},
        {"fixedCosts", [](Scenario& s, double v) { s.fixedCosts = v; }},
        {"maximumRevenue", [](Scenario& s, double v) { s.maximumRevenue = v; }},
        {"susceptibility",
         [](Scenario& s, double v) {
             for (auto& a : s.anchors) a.susceptibility = v;
         }},
        {"cost", everyFungicide(&FungicideRecord::cost)},
        {"depositFactor", everyFungicide(&FungicideRecord::depositFactor)},
        {"weatheringRate", everyFungicide(&FungicideRecord::weatheringRate)},
        {"ed50SporeMortality", everyFungicide(&FungicideRecord::ed50SporeMortality)},
        {"doseResponseSlope", everyFungicide(&FungicideRecord::doseResponseSlope)},
        {"ed50LesionDevelopment", everyFungicide(&FungicideRecord::ed50LesionDevelopment)},
        {"ed50Sporulation", everyFungicide(&FungicideRecord::ed50Sporulation)},
        {"mutationRate", everyFungicide(&FungicideRecord::mutationRate)},
        {"resistanceLevel", everyFungicide(&FungicideRecord::resistanceLevel)},
        {"fitnessSporeSurvival", everyFungicide(&FungicideRecord::fitnessSporeSurvival)},
        {"fitnessLesionDevelopment", everyFungicide(&FungicideRecord::fitnessLesionDevelopment)},
        {"fitnessSporulation", everyFungicide(&FungicideRecord::fitnessSporulation)},
        {"defaultDose", everyFungicide(&FungicideRecord::defaultDose)},
        {"resistancePercent", everyFungicide(&FungicideRecord::resistancePercent)},
        {"dose",
         [](Scenario& s, double v) {
             for (int f = 1; f <= kRealFungicides; ++f)
                 for (auto& e : s.fungicides[f].schedule)
                     if (e.day != 0) e.dose = v;
         }},
    };
    return p;
}

// The values every parameter is tried at, and the ends of its own range.
std::vector<double> valuesFor(const char* field) {
    std::vector<double> v = {1e308, -1e308, 1e99, -1e99, -9.9, 0.0, 1e-300, -1e-300, 5e-324};
    const ValueRule r = valueRule(field);
    if (r.lo > -1e308) v.push_back(r.lo);
    if (r.hi < 1e308) v.push_back(r.hi);
    return v;
}

// A season of the longest length, 16 subpopulations (all four fungicides
// tracked), two of them sprayed on their schedules.
void prepare(Scenario& s) {
    s = builtInScenario();
    s.subpopulationMode = 1;
    selectFungicides(s, 3, 4);
    s.seasonLength = 999;
    freeProfile(s);
    createDefaultProfile(s, sporavel::testing::quietUi());
}

std::vector<std::string> nonFinite;

void expectFinite(const std::string& what, double v) {
    if (!std::isfinite(v)) nonFinite.push_back(what + " = " + std::to_string(v));
}

// Every number a season leaves behind.
void collectNonFinite(const Scenario& s) {
    for (std::size_t d = 0; d < s.dayRecords.size(); ++d) {
        const DayRecord& r = s.dayRecords[d];
        const std::string at = "day record " + std::to_string(d);
        for (int i = 0; i < 4; ++i) {
            expectFinite(at + " residue", r.residue[i]);
            expectFinite(at + " resistance", r.resistance[i]);
        }
        expectFinite(at + " lesions", r.lesions);
        expectFinite(at + " loss", r.lossPercent);
        expectFinite(at + " susceptibility", r.susceptibility);
    }
    for (const SummaryRecord& r : s.summaries) {
        expectFinite("summary profit", r.profit);
        expectFinite("summary loss", r.lossPercent);
        expectFinite("summary lesions", r.lesions);
        for (double p : r.resistancePercent) expectFinite("summary resistance", p);
    }
    for (double v : {s.fungicideCostTotal, s.applicationCostTotal, s.totalCost, s.totalRevenue, s.profit,
                     s.nextSeasonInoculum, s.lifeCycle.initialInoculum, s.totalLesions, s.lesionRoom,
                     s.plantSusceptibility, s.damage.lossFraction, s.damage.lossPercent, s.lifeCycle.removedLesions})
        expectFinite("season value", v);
    for (const Compartment* c : {&s.lifeCycle.spores, &s.lifeCycle.latentLesions, &s.lifeCycle.sporulatingLesions}) {
        expectFinite("compartment total", c->total);
        for (const SubpopulationRow& r : c->rows)
            for (double v : {r.amount, r.flow, r.fungicideSurvival, r.survival, r.fungicideFactor})
                expectFinite("subpopulation", v);
    }
    for (const FungicideRecord& f : s.fungicides)
        for (double v : {f.resistancePercent, f.residue, f.depositToday, f.sporeSurvivalSensitive,
                         f.sporeSurvivalResistant, f.lesionInhibitionSensitive, f.lesionInhibitionResistant,
                         f.sporulationInhibitionSensitive, f.sporulationInhibitionResistant})
            expectFinite("fungicide", v);
    for (double v : s.inoculumPerStep) expectFinite("inoculum per step", v);
}

// "nan", "inf" or "infinity" as printf writes them, not inside a word
// ("Infection Efficiency").
bool holdsNanOrInf(const std::string& text) {
    static const std::regex number(R"((^|[^A-Za-z])[-+]?(nan|inf|infinity)([^A-Za-z]|$))", std::regex::icase);
    return std::regex_search(text, number);
}

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ValueRanges : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (std::filesystem::temp_directory_path() / "sporavel-ranges-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir = templ;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Two seasons with a report and a CSV, then a save and a load: every
    // number, every text and the reloaded scenario must be finite.
    void runAndCheck(Document& doc, const std::string& what) {
        Scenario& s = doc.scenario;
        nonFinite.clear();
        const std::string log = (dir / "report.txt").string();
        ASSERT_TRUE(report::startLog(doc, log));
        std::string csv = report::kDayRecordsCsvHeader;
        const SeasonsOutcome outcome = runSeasons(s, 2, std::nullopt, [&](const Scenario& sc, int first) {
            report::appendDayRecordsCsv(csv, sc, first, sc.currentDay);
        });
        report::stopLog(doc);
        EXPECT_FALSE(outcome.startFailed) << what;
        // The ranges alone keep the arithmetic finite: the guard never trips.
        EXPECT_FALSE(outcome.numbersOutOfRange) << what;
        collectNonFinite(s);
        EXPECT_TRUE(nonFinite.empty()) << what << ": " << nonFinite.front();
        EXPECT_FALSE(holdsNanOrInf(csv)) << what;
        EXPECT_FALSE(holdsNanOrInf(readAll(log))) << what;

        const std::string file = (dir / "season.ssn").string();
        ASSERT_TRUE(storage::saveSeason(doc, file)) << what;
        Document loadedDoc(builtInScenario());
        Scenario& loaded = loadedDoc.scenario;
        ASSERT_TRUE(storage::loadSeason(loadedDoc, file, file)) << what;
        nonFinite.clear();
        collectNonFinite(loaded);
        EXPECT_TRUE(nonFinite.empty()) << what << " (reloaded): " << nonFinite.front();
        EXPECT_EQ(loaded.profit, s.profit) << what;
        EXPECT_EQ(checkScenario(loaded), "") << what;
    }

    std::filesystem::path dir;
};

TEST_F(ValueRanges, EveryParameterAtItsExtremes) {
    for (const Parameter& p : parameters()) {
        for (double v : valuesFor(p.field)) {
            const std::string what = std::string(p.field) + " = " + std::to_string(v) + " (" + [v] {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%g", v);
                return std::string(buf);
            }() + ")";
            SCOPED_TRACE(what);
            RecordingUi ui;
            Document doc;
            Scenario& s = doc.scenario;
            prepare(s);
            doc.ui = &ui;
            const std::string refused = checkValue(p.field, p.field, v);
            p.set(s, v);
            const std::string scenarioRefusal = checkScenario(s);
            // The scenario check and the single check agree.
            EXPECT_EQ(refused.empty(), scenarioRefusal.empty()) << scenarioRefusal;
            if (!refused.empty()) {
                EXPECT_EQ(refused.rfind(p.field, 0), 0u) << refused;                           // names the field
                EXPECT_NE(refused.find_first_of("0123456789"), std::string::npos) << refused;  // and its range
                runContinue(doc);
                EXPECT_FALSE(s.seasonInProgress);
                ASSERT_FALSE(ui.messages.empty());
                EXPECT_NE(ui.messages.back().text.find("The season cannot start."), std::string::npos);
                continue;
            }
            runAndCheck(doc, what);
        }
    }
}

TEST_F(ValueRanges, EveryRangeEndTogether) {
    // The most epidemic-friendly ends of every range at once still give
    // finite numbers or the guard's stop, never NaN or infinity.
    RecordingUi ui;
    Document doc;
    Scenario& s = doc.scenario;
    prepare(s);
    doc.ui = &ui;
    for (const Parameter& p : parameters()) {
        const ValueRule r = valueRule(p.field);
        if (r.hi < 1e308 && std::string(p.field) != "inoculumReleaseDays") p.set(s, r.hi);
    }
    ASSERT_EQ(checkScenario(s), "");
    nonFinite.clear();
    runSeasons(s, 2, std::nullopt);
    collectNonFinite(s);
    EXPECT_TRUE(nonFinite.empty()) << nonFinite.front();
}

// A day whose numbers leave the finite range (here a value set after the
// season start's check, as a damaged file in the middle of a season could
// hold) stops the season: the day is taken back, nothing of it is kept.
TEST_F(ValueRanges, ADayOutOfRangeStopsTheSeason) {
    RecordingUi ui;
    Document doc;
    Scenario& s = doc.scenario;
    prepare(s);
    s.seasonLength = 140;
    doc.ui = &ui;
    runContinue(doc);
    ASSERT_TRUE(s.seasonInProgress);
    s.targetDay = 20;
    runSeasonStep(doc);
    ASSERT_EQ(s.currentDay, 20);
    const DayRecord lastGood = s.dayRecords[20];
    const double lossBefore = s.damage.lossFraction;
    s.fungicides[3].weatheringRate = -1e308;  // bypasses the check
    const std::string log = (dir / "report.txt").string();
    ASSERT_TRUE(report::startLog(doc, log));
    s.targetDay = 141;
    runSeasonStep(doc);
    report::stopLog(doc);

    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Numbers out of range on day 21.\nThe season was stopped.");
    EXPECT_EQ(ui.messages[0].caption, " Sporavel ");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    // Day 21 (model day 20) was taken back: the season stands after day 20.
    EXPECT_EQ(s.currentDay, 20);
    EXPECT_EQ(s.targetDay, 20);
    EXPECT_EQ(s.seasonFinished, 1);
    EXPECT_EQ(s.cannotContinue, 1);
    EXPECT_TRUE(s.numbersOutOfRange);
    EXPECT_EQ(s.dayRecords[20].lesions, lastGood.lesions);
    EXPECT_EQ(s.dayRecords[21].lesions, 0.0);
    EXPECT_EQ(s.damage.lossFraction, lossBefore);
    // No season end: no summary of the year, no economics.
    EXPECT_EQ(s.summaries.front().year, 0);
    EXPECT_EQ(s.profit, 0.0);
    nonFinite.clear();
    collectNonFinite(s);
    EXPECT_TRUE(nonFinite.empty()) << nonFinite.front();
    EXPECT_FALSE(holdsNanOrInf(readAll(log)));
    std::string csv;
    report::appendDayRecordsCsv(csv, s, 1, s.currentDay);
    EXPECT_FALSE(holdsNanOrInf(csv));

    // A further run step computes nothing more.
    s.targetDay = 141;
    runSeasonStep(doc);
    EXPECT_EQ(s.currentDay, 20);
    EXPECT_EQ(ui.messages.size(), 1u);

    // The saved file holds only finite numbers, and Run/Continue from it
    // starts again at year 1, as after an epidemic out of control.
    const std::string file = (dir / "stopped.ssn").string();
    ASSERT_TRUE(storage::saveSeason(doc, file));
    Document loadedDoc;
    Scenario& loaded = loadedDoc.scenario;
    RecordingUi loadedUi;
    loadedDoc.ui = &loadedUi;
    loaded = builtInScenario();
    ASSERT_TRUE(storage::loadSeason(loadedDoc, file, file));
    nonFinite.clear();
    collectNonFinite(loaded);
    EXPECT_TRUE(nonFinite.empty()) << nonFinite.front();
    EXPECT_EQ(loaded.cannotContinue, 1);
    runContinue(loadedDoc);
    ASSERT_FALSE(loadedUi.messages.empty());
    EXPECT_EQ(loadedUi.messages.front().text, "Can't continue from last season.\n\nRestarting at year 1.");
    EXPECT_EQ(loaded.year, 1);
}

// A slope of 0 lets half of the spores survive at any residue above 0, also
// one whose ratio to the ED50 is 0 or infinite in doubles.
TEST_F(ValueRanges, AFlatDoseResponseAtResiduesBeyondDoubles) {
    for (const double ed50 : {1e308, 5e-324}) {
        Document doc;
        Scenario& s = doc.scenario;
        prepare(s);
        s.seasonLength = 140;
        for (int f = 1; f <= 4; ++f) {
            s.fungicides[f].doseResponseSlope = 0.0;
            s.fungicides[f].ed50SporeMortality = ed50;
            s.fungicides[f].resistanceLevel = 1e308;
        }
        ASSERT_EQ(checkScenario(s), "");
        runContinue(doc);
        s.targetDay = 10;
        runSeasonStep(doc);
        EXPECT_FALSE(s.numbersOutOfRange);
        EXPECT_NEAR(s.fungicides[3].sporeSurvivalSensitive, 0.5, 0.01) << ed50;
        EXPECT_NEAR(s.fungicides[3].sporeSurvivalResistant, 0.5, 0.01) << ed50;
    }
}

}  // namespace
}  // namespace sporavel
