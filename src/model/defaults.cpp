/*
 * Sets a scenario to the built-in parameters and builds the New command on top of them.
 * applyDefaults writes the season settings, the life cycle, the damage model and the curve
 * colours. It fills the fungicide records from the constant table, then lays the default spray
 * schedules over the emptied ones. resetToBuiltInDefaults runs applyDefaults first, then the
 * profile, summary and new-year steps, and refreshes the menus last. builtInScenario runs that
 * reset with a default UserInterface, and newUntitledScenario runs it on a document.
 */
#include "model/defaults.h"

#include "model/document.h"
#include "model/lists.h"
#include "model/scenario.h"
#include "model/user_interface.h"

namespace sporavel {

namespace {

// The fields follow the order of the FungicideRecord members that applyDefaults copies them into,
// one to one.
struct FungicideDefaults {
    const char* name;
    double cost, depositFactor, weatheringRate, ed50SporeMortality, doseResponseSlope, spareParameter,
        ed50LesionDevelopment, ed50Sporulation, mutationRate, resistanceLevel, fitnessSporeSurvival,
        fitnessLesionDevelopment, fitnessSporulation, defaultDose, resistancePercent;
};

// The row index is the fungicide number. Row 0 is the "None" record that a selection of 0 refers
// to.
constexpr FungicideDefaults kFungicides[kFungicideRecords] = {
    {"None", 0.0, 0.0, 0.0, 10.0, 0.0, 0.0, 10.0, 10.0, 0.0, 1.0, 1.0, 1.0, 1.0, 0.0, 0.0},
    {"Dithiocarbamate", 2.0, 1.0, 0.54, 0.11, 1.13, 1.0, 0.11, 0.11, 0.0, 1.0, 1.0, 1.0, 1.0, 6.0, 0.0},
    {"Dicarboximide", 3.0, 5.0, 0.2, 1.25, 3.0, 1.0, 1.25, 1.25, 0.0001, 100.0, 0.9, 0.9, 0.9, 1.0, 0.0001},
    {"Benzimidazole", 5.0, 5.0, 0.15, 1.0, 3.0, 0.5, 1.0, 1.0, 0.0001, 100.0, 1.0, 1.0, 1.0, 0.5, 0.0001},
    {"Sterol-inhibitor", 10.0, 5.0, 0.15, 0.75, 1.0, 0.5, 0.75, 0.75, 0.0001, 10.0, 0.95, 0.95, 0.95, 0.25, 0.0001},
};

constexpr Colour kCurveColours[kCurveCount] = {
    {0, 255, 255, 0}, {0, 255, 0, 0}, {0, 0, 255, 0},   {255, 0, 255, 0}, {0, 128, 128, 0},
    {0, 128, 0, 0},   {0, 0, 128, 0}, {128, 0, 128, 0}, {0, 0, 0, 0},     {255, 0, 0, 0},
};

}  // namespace

void applyDefaults(Scenario& s) {
    // Both selections start at 0, the "None" record.
    s.selectedFungicides = {0, 0};
    s.year = 0;
    s.fungicideCount = 4;
    s.subpopulationMode = 0;
    s.seasonLength = 140;
    s.startDay = 1;
    s.startMonth = 5;
    s.applicationCost = 8.0;
    s.fixedCosts = 880.0;
    s.maximumRevenue = 2000.0;
    s.curveVisible.fill(1);
    s.seasonInProgress = 0;
    s.seasonFinished = 0;
    s.cannotContinue = 0;
    s.numbersOutOfRange = false;
    s.scenarioModified = 0;

    auto& lc = s.lifeCycle;
    lc.immigrantSporesPerDay = 0.0;
    lc.initialInoculum = 5000.0;
    lc.inoculumReleaseDays = 35;
    lc.infectionEfficiency = 0.1;
    lc.infectiousPeriod = 35.0;
    lc.latentPeriod = 10.0;
    lc.sporulationRate = 6000.0;
    lc.sporeDeposition = 0.0005;
    lc.lesionLimit = 15000000.0;
    lc.overwinteringFactor = 3.0;
    lc.spores.dailySurvival = 0.5;
    lc.latentLesions.dailySurvival = 0.9;
    lc.latentLesions.totalYesterday = 0.0;
    lc.sporulatingLesions.dailySurvival = 0.99;

    s.damage.maximumCropLoss = 0.08;
    s.damage.damageConstant = 680000.0;
    s.damage.lossPercentYesterday = 0.0;

    for (int i = 0; i < kCurveCount; ++i) s.curveColours[i] = kCurveColours[i];

    // Every record's schedule is emptied here, so only the entries set below hold sprays.
    for (int f = 0; f < kFungicideRecords; ++f) {
        const auto& d = kFungicides[f];
        auto& r = s.fungicides[f];
        setName(r.name, d.name);
        r.cost = d.cost;
        r.depositFactor = d.depositFactor;
        r.weatheringRate = d.weatheringRate;
        r.ed50SporeMortality = d.ed50SporeMortality;
        r.doseResponseSlope = d.doseResponseSlope;
        r.spareParameter = d.spareParameter;
        r.ed50LesionDevelopment = d.ed50LesionDevelopment;
        r.ed50Sporulation = d.ed50Sporulation;
        r.mutationRate = d.mutationRate;
        r.resistanceLevel = d.resistanceLevel;
        r.fitnessSporeSurvival = d.fitnessSporeSurvival;
        r.fitnessLesionDevelopment = d.fitnessLesionDevelopment;
        r.fitnessSporulation = d.fitnessSporulation;
        r.defaultDose = d.defaultDose;
        r.resistancePercent = d.resistancePercent;
        r.schedule.fill(ScheduleEntry{});
    }
    // Fungicide 1 sprays from entry 5 on at day 7*i-34: entry 5 is day 1 and entry 6 is day 8, so
    // weekly. Entries 0 to 4 stay empty.
    for (int i = 5; i < kScheduleEntries; ++i)
        s.fungicides[1].schedule[i] = {static_cast<std::int16_t>(7 * i - 34), 3.0};
    const double doses[] = {1.0, 0.5, 0.25};
    // Fungicides 2 to 4 spray from entry 12 on at day 14*i-167: entry 12 is day 1 and entry 13 is
    // day 15, so fortnightly. The doses 1.0, 0.5 and 0.25 equal their defaultDose values in the
    // table.
    for (int f = 2; f <= 4; ++f)
        for (int i = 12; i < kScheduleEntries; ++i)
            s.fungicides[f].schedule[i] = {static_cast<std::int16_t>(14 * i - 167), doses[f - 2]};
    // Residue starts at zero, and yesterday's resistance starts equal to today's, so the first
    // day's change starts from the default percentage.
    for (int f = 1; f <= 4; ++f) {
        s.fungicides[f].residue = 0.0;
        s.fungicides[f].resistancePercentYesterday = s.fungicides[f].resistancePercent;
    }
}

// The order matters: the defaults are applied before the profile is freed and rebuilt, the
// summaries cleared and the new year started. The menus are refreshed last so they show the final
// state.
void resetToBuiltInDefaults(Scenario& s, UserInterface& tell) {
    applyDefaults(s);
    freeProfile(s);
    createDefaultProfile(s, tell);
    clearSummaries(s);
    startNewYear(s, tell);
    tell.refreshViewMenu();
    tell.refreshMenuState();
}

Scenario builtInScenario() {
    Scenario s;
    // A default-constructed UserInterface, so nothing is shown while the scenario is built.
    UserInterface quiet;
    resetToBuiltInDefaults(s, quiet);
    return s;
}

void newUntitledScenario(Document& d) {
    Scenario& s = d.scenario;
    UserInterface& u = ui(d);
    // The spray list and the day records are released before the reset. shrink_to_fit also gives
    // back the vector's capacity.
    freeSprayList(s);
    s.dayRecords.clear();
    s.dayRecords.shrink_to_fit();
    resetToBuiltInDefaults(s, u);
    // Raised after the reset, so results computed for the earlier scenario see a different
    // generation.
    ++d.scenarioGeneration;
    d.documentName.clear();
    d.documentPath.clear();
    u.setTitle(" Sporavel - (Untitled) ");
    d.baseHelpContext = topic::kNoSeason;
    // Cleared after the reset, whatever the reset's steps left in it.
    s.cannotContinue = 0;
    u.repaint();
}

// An equal pair keeps the first and sets the second to 0. For example, (3, 3) gives {3, 0} and (2,
// 4) gives {2, 4}.
void selectFungicides(Scenario& s, int first, int second) {
    s.selectedFungicides[0] = static_cast<std::int16_t>(first);
    s.selectedFungicides[1] = static_cast<std::int16_t>(first == second ? 0 : second);
}

}  // namespace sporavel
