// Records of the scenario. In memory they use natural alignment; their byte
// layouts in saved season files are produced by layout.h, which pins every
// record's size and field offsets.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sporavel {

constexpr int kMaxSubpopulations = 16;
constexpr int kScheduleEntries = 20;
constexpr int kFungicideRecords = 5;  // record 0 is "None"
constexpr int kRealFungicides = 4;
constexpr int kNameSize = 21;  // NUL-terminated, at most 20 characters
constexpr int kCurveCount = 10;

using Name = std::array<char, kNameSize>;

struct ScheduleEntry {
    std::int16_t day = 0;  // model day index; 0 = empty entry
    double dose = 0.0;
};

struct FungicideRecord {
    Name name{};
    double cost = 0.0;
    double depositFactor = 0.0;
    double weatheringRate = 0.0;
    double ed50SporeMortality = 0.0;
    double doseResponseSlope = 0.0;
    double spareParameter = 0.0;
    double ed50LesionDevelopment = 0.0;
    double ed50Sporulation = 0.0;
    double mutationRate = 0.0;
    double resistanceLevel = 0.0;
    double fitnessSporeSurvival = 0.0;
    double fitnessLesionDevelopment = 0.0;
    double fitnessSporulation = 0.0;
    double defaultDose = 0.0;
    std::array<std::uint8_t, 4> reserved1{};
    std::int16_t nextSpray = 0;
    std::array<ScheduleEntry, kScheduleEntries> schedule{};
    std::array<std::uint8_t, 2> reserved2{};
    double resistancePercent = 0.0;
    double resistancePercentYesterday = 0.0;
    double depositToday = 0.0;
    double residue = 0.0;
    double residueYesterday = 0.0;
    double sporeSurvivalResistant = 0.0;
    double sporeSurvivalSensitive = 0.0;
    double lesionInhibitionResistant = 0.0;
    double lesionInhibitionSensitive = 0.0;
    double sporulationInhibitionResistant = 0.0;
    double sporulationInhibitionSensitive = 0.0;
};

struct SubpopulationRow {
    double amount = 0.0;
    double flow = 0.0;
    double fungicideSurvival = 0.0;
    double survival = 0.0;
    double fungicideFactor = 0.0;
};

struct Compartment {
    double total = 0.0;
    double totalYesterday = 0.0;
    std::array<SubpopulationRow, kMaxSubpopulations> rows{};
    double dailySurvival = 0.0;
};

struct LifeCycleBlock {
    double immigrantSporesPerDay = 0.0;
    double initialInoculum = 0.0;
    std::int16_t inoculumReleaseDays = 0;
    double infectionEfficiency = 0.0;
    double infectiousPeriod = 0.0;
    double latentPeriod = 0.0;
    double sporulationRate = 0.0;
    double sporeDeposition = 0.0;
    double lesionLimit = 0.0;
    double overwinteringFactor = 0.0;
    Compartment spores;
    Compartment latentLesions;
    Compartment sporulatingLesions;
    double removedLesions = 0.0;
};

struct DamageBlock {
    double maximumCropLoss = 0.0;
    double damageConstant = 0.0;
    double lossFraction = 0.0;
    double lossPercent = 0.0;
    double lossPercentYesterday = 0.0;
};

// One point of the susceptibility profile. The list links of the file layout
// are implied by the position in the scenario's anchor list.
struct AnchorRecord {
    std::int16_t day = 0;
    double susceptibility = 0.0;  // percent
    std::array<std::uint8_t, 10> reserved{};
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::array<std::int16_t, 4> dragLimits{};  // left, top, right, bottom
    std::int16_t window = 0;                   // meaningless outside the UI
};

// One day of the merged spray list of the two selected fungicides.
struct SprayRecord {
    std::int16_t day = 0;
    std::array<std::int16_t, 2> fungicide{};
    std::array<double, 2> dose{};
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::array<std::int16_t, 4> dragLimits{};  // left, top, right, bottom
};

struct DayRecord {
    std::array<double, 4> residue{};
    std::array<double, 4> resistance{};
    double lesions = 0.0;
    double lossPercent = 0.0;
    double susceptibility = 0.0;
};

struct SummaryRecord {
    double profit = 0.0;
    double lossPercent = 0.0;
    std::array<Name, 4> fungicideNames{};
    std::array<double, 4> resistancePercent{};
    double lesions = 0.0;
    std::int16_t year = 0;
};

struct Colour {
    std::uint8_t red = 0, green = 0, blue = 0, zero = 0;
};

// Copies text into a fixed name field, cutting it to 20 characters.
void setName(Name& field, std::string_view text);
// The text of a name field, up to its terminator (never past the field).
std::string nameString(const Name& field);
// A name field holds Windows-1252 bytes, as saved season files do. As text
// (UTF-8), blanks included: what the characteristics dialog edits.
std::string nameUtf8(const Name& field);
// As menus, messages and windows show it: UTF-8, without the trailing blanks
// the name may be padded with.
std::string displayName(const Name& field);

}  // namespace sporavel
