#include "model/checks.h"

#include <cmath>
#include <string>

#include "model/numbers.h"
#include "model/records.h"
#include "model/scenario.h"

namespace sporavel {

ValueRule valueRule(std::string_view field) {
    static const std::string_view positive[] = {"latentPeriod",       "infectiousPeriod",      "lesionLimit",
                                                "ed50SporeMortality", "ed50LesionDevelopment", "ed50Sporulation",
                                                "resistanceLevel",    "damageConstant"};
    for (auto p : positive)
        if (field == p) return {true};
    if (field == "mutationRate" || field == "resistancePercent") return {false, 0.0, 100.0};
    if (field == "inoculumReleaseDays") return {true, 1.0, 32767.0};
    if (field == "seasonLength") return {true, 1.0, 999.0};
    return {};
}

std::string checkValue(std::string_view field, std::string_view label, double value) {
    const ValueRule rule = valueRule(field);
    const std::string name(label);
    if (!std::isfinite(value)) return name + " must be a finite number.";
    if (rule.positive && !(value > 0.0)) {
        if (rule.lo > 0.0 && rule.hi < 1e308)
            return name + " must lie between " + formatReal("%g", rule.lo) + " and " + formatReal("%g", rule.hi) + ".";
        return name + " must be greater than 0.";
    }
    if (value < rule.lo || value > rule.hi)
        return name + " must lie between " + formatReal("%g", rule.lo) + " and " + formatReal("%g", rule.hi) + ".";
    return {};
}

std::string checkScenario(const Scenario& s) {
    const auto& lc = s.lifeCycle;
    struct Value {
        std::string_view field;
        std::string label;
        double value;
    };
    std::vector<Value> values = {
        {"latentPeriod", "Latent Period", lc.latentPeriod},
        {"infectiousPeriod", "Infectious Period", lc.infectiousPeriod},
        {"lesionLimit", "Lesion Limit", lc.lesionLimit},
        {"inoculumReleaseDays", "The number of days the initial inoculum is released over",
         static_cast<double>(lc.inoculumReleaseDays)},
        {"damageConstant", "Damage Constant", s.damage.damageConstant},
    };
    for (int f = 1; f <= 4; ++f) {
        const FungicideRecord& F = s.fungicides[f];
        const std::string of = " of " + nameString(F.name);
        values.push_back({"ed50SporeMortality", "ED50 Spore Mortality" + of, F.ed50SporeMortality});
        values.push_back({"ed50LesionDevelopment", "ED50 Inhib. of Les. Devel." + of, F.ed50LesionDevelopment});
        values.push_back({"ed50Sporulation", "ED50 Inhib. of Sporulation" + of, F.ed50Sporulation});
        values.push_back({"resistanceLevel", "Resistance Level" + of, F.resistanceLevel});
        values.push_back({"mutationRate", "Mutation Rate" + of, F.mutationRate});
        values.push_back({"resistancePercent", "Resistance to " + nameString(F.name), F.resistancePercent});
    }
    for (const auto& v : values) {
        std::string message = checkValue(v.field, v.label, v.value);
        if (!message.empty()) return message;
    }
    return {};
}

}  // namespace sporavel
