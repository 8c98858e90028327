// The values the model cannot run with, checked in one place for the
// parameter dialogs, the start of a season and the batch runner's sweeps.
#pragma once

#include <string>
#include <string_view>

namespace sporavel {

struct Scenario;

struct ValueRule {
    bool positive = false;  // the model divides by it: it must be above 0
    double lo = -1e308;     // the closed range it must lie in
    double hi = 1e308;
};

// The rule of a parameter by its field name (latentPeriod, ed50SporeMortality,
// mutationRate, resistancePercent, inoculumReleaseDays, seasonLength, ...).
// Fields without a rule only have to be finite.
ValueRule valueRule(std::string_view field);

// Empty when `value` is acceptable for `field`; else a message naming the
// field by `label` (the dialog's label, or the field name).
std::string checkValue(std::string_view field, std::string_view label, double value);

// The first value of the scenario the model cannot run with, as a message;
// empty when there is none. Run/Continue and the batch runner call it before
// a season starts. (A season of 0 days is harmless: it ends at once.)
std::string checkScenario(const Scenario& s);

}  // namespace sporavel
