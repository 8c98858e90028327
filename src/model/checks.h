// The values the model cannot run with, checked in one place for the
// parameter dialogs, the schedule and application stores, the start of a
// season and the batch runner's sweeps.
#pragma once

#include <string>
#include <string_view>

#include "model/parameters.h"

namespace sporavel {

struct Scenario;

// The rule of a parameter by its field name (the name of its row in the
// parameter table, model/parameters.h: "latentPeriod", "cost", "dose",
// "susceptibility", ...). Fields without a rule only have to be finite.
ValueRule valueRule(std::string_view field);

// A bound as people write it: 100, 0.1, 1e6, 1e15.
std::string boundText(double v);

// The accepted range of a field as the messages and the help pages say it:
// "0 to 1", "above 0", "0.1 to 1e6", "above 0, up to 1e15", "0 or more";
// for the sprayed fungicides "A/B, each 0 to 4", for the subpopulations "4 or 16".
std::string rangeText(std::string_view field);
std::string rangeText(const ValueRule& rule);

// Empty when `value` is acceptable for `field`; else a message naming the
// field by `label` (the dialog's label, or the field name) and its range.
std::string checkValue(std::string_view field, std::string_view label, double value);

// The first value of the scenario the model cannot run with, as a message;
// empty when there is none. Run/Continue and the batch runner call it before
// a season starts. Every parameter, every fungicide record (also "None",
// which is sprayed and tracked when selected), every scheduled dose and every
// profile point is checked, in the parameter table's order: the scenario's
// values, then each fungicide's (with the rows of its schedule), then the
// profile's points. (A season of 0 days is harmless: it ends at once.)
std::string checkScenario(const Scenario& s);

}  // namespace sporavel
