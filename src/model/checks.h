// The values the model cannot run with, checked in one place for the
// parameter dialogs, the schedule and application stores, the start of a
// season and the batch runner's sweeps.
#pragma once

#include <string>
#include <string_view>

namespace sporavel {

struct Scenario;

// The range a parameter must lie in. Every range keeps the arithmetic of a
// season finite for the value on its own: no negative rate or count that
// would make a population grow without end, no survival above 1, no dose,
// count or amount of money so large that the season's sums overflow.
struct ValueRule {
    bool positive = false;  // the model divides by it: it must be above 0
    double lo = -1e308;     // the closed range it must lie in
    double hi = 1e308;
};

// The rule of a parameter by its field name: the fungicide fields
// (cost, depositFactor, weatheringRate, ed50SporeMortality, doseResponseSlope,
// ed50LesionDevelopment, ed50Sporulation, mutationRate, resistanceLevel,
// fitnessSporeSurvival, fitnessLesionDevelopment, fitnessSporulation,
// defaultDose, resistancePercent), "dose" (a scheduled or applied dose), the
// life cycle fields (infectionEfficiency, latentPeriod, infectiousPeriod,
// sporulationRate, sporeDeposition, lesionLimit, overwinteringFactor,
// sporesSurvival, latentLesionsSurvival, sporulatingLesionsSurvival), the
// inoculum (initialInoculum, inoculumReleaseDays, immigrantSporesPerDay),
// maximumCropLoss, damageConstant, "susceptibility" (a profile point, in
// percent), applicationCost, fixedCosts, maximumRevenue and seasonLength.
// Fields without a rule only have to be finite.
ValueRule valueRule(std::string_view field);

// The accepted range of a field as the messages and the help pages say it:
// "0 to 1", "above 0", "0.1 to 1e6", "above 0, up to 1e15", "0 or more".
std::string rangeText(std::string_view field);

// Empty when `value` is acceptable for `field`; else a message naming the
// field by `label` (the dialog's label, or the field name) and its range.
std::string checkValue(std::string_view field, std::string_view label, double value);

// The first value of the scenario the model cannot run with, as a message;
// empty when there is none. Run/Continue and the batch runner call it before
// a season starts. Every parameter, every fungicide record (also "None",
// which is sprayed and tracked when selected), every scheduled dose and every
// profile point is checked. (A season of 0 days is harmless: it ends at once.)
std::string checkScenario(const Scenario& s);

}  // namespace sporavel
