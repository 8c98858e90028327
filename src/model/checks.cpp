#include "model/checks.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/records.h"
#include "model/scenario.h"

namespace sporavel {

namespace {

constexpr double kNone = 1e308;  // no bound on that side

struct FieldRule {
    std::string_view field;
    ValueRule rule;
};

// Why each range (for a season of up to 999 days, 16 subpopulations):
// - survivals, fractions and the crop loss rate above 1, and negative rates,
//   make a population or the loss grow without end (-9.9 per day of
//   weathering multiplies the residue by 2 every tenth of a day);
// - a weathering rate of 10 removes the whole residue in a tenth of a day;
// - an infection efficiency of 10 moves every spore in a tenth of a day;
// - the latent and infectious periods divide rates: a quarter of an hour
//   (0.01 day) is far below any real one, and far above the tiny divisors
//   that turn a rate into infinity;
// - counts (inoculum, lesions), rates, doses and money are held to sizes
//   whose sums over a season stay far from overflowing.
const FieldRule kRules[] = {
    // Fungicides.
    {"cost", {false, 0.0, 1e12}},
    {"depositFactor", {false, 0.0, 1e6}},
    {"weatheringRate", {false, 0.0, 10.0}},
    {"ed50SporeMortality", {true, -kNone, kNone}},
    {"doseResponseSlope", {false, 0.0, kNone}},
    {"ed50LesionDevelopment", {true, -kNone, kNone}},
    {"ed50Sporulation", {true, -kNone, kNone}},
    {"mutationRate", {false, 0.0, 100.0}},
    {"resistanceLevel", {true, -kNone, kNone}},
    {"fitnessSporeSurvival", {false, 0.0, 1.0}},
    {"fitnessLesionDevelopment", {false, 0.0, 10.0}},
    {"fitnessSporulation", {false, 0.0, 10.0}},
    {"defaultDose", {false, 0.0, 1e6}},
    {"dose", {false, 0.0, 1e6}},
    {"resistancePercent", {false, 0.0, 100.0}},
    // Fungus life cycle.
    {"infectionEfficiency", {false, 0.0, 10.0}},
    {"latentPeriod", {true, 0.01, 1e6}},
    {"infectiousPeriod", {true, 0.01, 1e6}},
    {"sporulationRate", {false, 0.0, 1e9}},
    {"sporeDeposition", {false, 0.0, 1.0}},
    {"lesionLimit", {true, -kNone, 1e15}},
    {"overwinteringFactor", {false, 0.0, 1e6}},
    {"sporesSurvival", {false, 0.0, 1.0}},
    {"latentLesionsSurvival", {false, 0.0, 1.0}},
    {"sporulatingLesionsSurvival", {false, 0.0, 1.0}},
    // Inoculum (a negative inoculum adds nothing: the spores stay at 0).
    {"initialInoculum", {false, -1e15, 1e15}},
    {"inoculumReleaseDays", {true, 1.0, 32767.0}},
    {"immigrantSporesPerDay", {false, -1e15, 1e15}},
    // Plant, economics and season.
    {"maximumCropLoss", {false, 0.0, 1.0}},
    {"damageConstant", {true, -kNone, 1e15}},
    {"susceptibility", {false, 0.0, 100.0}},
    {"applicationCost", {false, 0.0, 1e12}},
    {"fixedCosts", {false, 0.0, 1e12}},
    {"maximumRevenue", {false, 0.0, 1e12}},
    {"seasonLength", {true, 1.0, 999.0}},
};

// A bound as people write it: 100, 0.1, 1e6, 1e15.
std::string bound(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    std::string text = buf;
    const auto e = text.find('e');
    if (e == std::string::npos) return text;
    std::string exponent = text.substr(e + 1);
    std::string sign;
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
        if (exponent[0] == '-') sign = "-";
        exponent.erase(0, 1);
    }
    while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
    return text.substr(0, e) + "e" + sign + exponent;
}

bool hasLower(const ValueRule& r) { return r.lo > -kNone; }
bool hasUpper(const ValueRule& r) { return r.hi < kNone; }

}  // namespace

ValueRule valueRule(std::string_view field) {
    for (const FieldRule& r : kRules)
        if (r.field == field) return r.rule;
    return {};
}

std::string rangeText(std::string_view field) {
    const ValueRule r = valueRule(field);
    if (r.positive && !(r.lo > 0.0)) return hasUpper(r) ? "above 0, up to " + bound(r.hi) : "above 0";
    if (hasLower(r) && hasUpper(r)) return bound(r.lo) + " to " + bound(r.hi);
    if (hasLower(r)) return bound(r.lo) + " or more";
    if (hasUpper(r)) return "up to " + bound(r.hi);
    return "any number";
}

std::string checkValue(std::string_view field, std::string_view label, double value) {
    const ValueRule rule = valueRule(field);
    const std::string name(label);
    if (!std::isfinite(value)) return name + " must be a finite number.";
    const bool outside = (rule.positive && !(value > 0.0)) || value < rule.lo || value > rule.hi;
    if (!outside) return {};
    if (rule.positive && !(rule.lo > 0.0))
        return name + " must be greater than 0" + (hasUpper(rule) ? " and at most " + bound(rule.hi) : "") + ".";
    if (hasLower(rule) && hasUpper(rule))
        return name + " must lie between " + bound(rule.lo) + " and " + bound(rule.hi) + ".";
    if (hasLower(rule)) return name + " must be " + bound(rule.lo) + " or more.";
    return name + " must be at most " + bound(rule.hi) + ".";
}

std::string checkScenario(const Scenario& s) {
    const auto& lc = s.lifeCycle;
    struct Value {
        std::string_view field;
        std::string label;
        double value;
    };
    std::vector<Value> values = {
        {"infectionEfficiency", "Infection Efficiency", lc.infectionEfficiency},
        {"latentPeriod", "Latent Period", lc.latentPeriod},
        {"infectiousPeriod", "Infectious Period", lc.infectiousPeriod},
        {"sporulationRate", "Sporulation Rate", lc.sporulationRate},
        {"sporeDeposition", "Spore Deposition", lc.sporeDeposition},
        {"lesionLimit", "Lesion Limit", lc.lesionLimit},
        {"overwinteringFactor", "Overwintering Factor", lc.overwinteringFactor},
        {"sporesSurvival", "Daily Survival Rate of Spores", lc.spores.dailySurvival},
        {"latentLesionsSurvival", "Daily Survival Rate of Latent Lesions", lc.latentLesions.dailySurvival},
        {"sporulatingLesionsSurvival", "Daily Survival Rate of Sporulating Lesions",
         lc.sporulatingLesions.dailySurvival},
        {"initialInoculum", "This season's initial inoculum", lc.initialInoculum},
        {"inoculumReleaseDays", "The number of days the initial inoculum is released over",
         static_cast<double>(lc.inoculumReleaseDays)},
        {"immigrantSporesPerDay", "The spores that blow in per day", lc.immigrantSporesPerDay},
        {"damageConstant", "Damage Constant", s.damage.damageConstant},
        {"maximumCropLoss", "Maximum Crop Loss", s.damage.maximumCropLoss},
        {"applicationCost", "Application Cost", s.applicationCost},
        {"fixedCosts", "Fixed Costs", s.fixedCosts},
        {"maximumRevenue", "Maximum Revenue", s.maximumRevenue},
    };
    for (int f = 0; f < kFungicideRecords; ++f) {
        const FungicideRecord& F = s.fungicides[f];
        const std::string of = " of " + displayName(F.name);
        values.push_back({"cost", "Fungicide Cost" + of, F.cost});
        values.push_back({"depositFactor", "Dose -> Deposit Factor" + of, F.depositFactor});
        values.push_back({"weatheringRate", "Weathering Rate" + of, F.weatheringRate});
        values.push_back({"ed50SporeMortality", "ED50 Spore Mortality" + of, F.ed50SporeMortality});
        values.push_back({"doseResponseSlope", "Dose-Response Slope" + of, F.doseResponseSlope});
        values.push_back({"ed50LesionDevelopment", "ED50 Inhib. of Les. Devel." + of, F.ed50LesionDevelopment});
        values.push_back({"ed50Sporulation", "ED50 Inhib. of Sporulation" + of, F.ed50Sporulation});
        values.push_back({"mutationRate", "Mutation Rate" + of, F.mutationRate});
        values.push_back({"resistanceLevel", "Resistance Level" + of, F.resistanceLevel});
        values.push_back({"fitnessSporeSurvival", "Spore Survival" + of, F.fitnessSporeSurvival});
        values.push_back({"fitnessLesionDevelopment", "Lesion Development" + of, F.fitnessLesionDevelopment});
        values.push_back({"fitnessSporulation", "Sporulation" + of, F.fitnessSporulation});
        values.push_back({"defaultDose", "Default dose" + of, F.defaultDose});
        values.push_back({"resistancePercent", "Resistance to " + displayName(F.name), F.resistancePercent});
        for (int r = 0; r < kScheduleEntries; ++r) {
            const ScheduleEntry& e = F.schedule[r];
            if (e.day == 0 && e.dose == 0.0) continue;
            values.push_back({"dose", "The dose in row " + std::to_string(r + 1) + " of the " +
                                          displayName(F.name) + " schedule",
                              e.dose});
        }
    }
    for (const AnchorRecord& a : s.anchors)
        values.push_back({"susceptibility", "The susceptibility on day " + std::to_string(a.day + 1),
                          a.susceptibility});
    for (const auto& v : values) {
        std::string message = checkValue(v.field, v.label, v.value);
        if (!message.empty()) return message;
    }
    return {};
}

}  // namespace sporavel
