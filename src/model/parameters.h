// The values a user can set, in one constant table: one row per value, with
// the name `sporavel-batch --vary` knows it by, the label the dialogs show, its
// meaning and unit, its value rule and how to read and set it in a Scenario.
// The value checks (model/checks), the fungicide and fungus stores, the
// sweep's parameter list, `sporavel-batch --help` and --list-parameters, and
// the accepted ranges on the help pages (tools/make_help_ranges) all come
// from it.
//
// Adding a parameter means one row here (in the place its dialog shows it)
// plus its dialog field:
//   - `name`: the field name; a per-fungicide row's name is a stem that the
//     fungicide's number follows ("cost" -> cost1..cost4);
//   - `label`: the dialog's own text without its " = " or ":" decoration;
//   - `rule`: the range that keeps a season's arithmetic finite (see checks.cpp);
//   - `listed`: its place in the lists, `dialogField` and `helpPage` when it
//     has them (the help page then needs a block between
//     "<!-- ranges begin -->" and "<!-- ranges end -->": run the
//     help-ranges target to fill it);
//   - the accessor;
//   - and, when the sweep may vary it, kSwept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sporavel {

struct Scenario;

// The range a value must lie in. Every range keeps the arithmetic of a
// season finite for the value on its own: no negative rate or count that
// would make a population grow without end, no survival above 1, no dose,
// count or amount of money so large that the season's sums overflow.
struct ValueRule {
    bool positive = false;  // the model divides by it: it must be above 0
    double lo = -1e308;     // the closed range it must lie in
    double hi = 1e308;
    bool whole = false;  // a whole number (a count of days, a fungicide's number)
};

enum class ParameterKind {
    Real,   // a real number of the scenario (the accessor `real`)
    Whole,  // a whole number of the scenario (the accessor `whole`)
    // Every scheduled dose of one fungicide. Its rule is that of one
    // scheduled or applied dose; a sweep, which sets every dose of the
    // schedule at once, takes only doses above 0 (select leaves a fungicide
    // out).
    Dose,
    Interval,      // the fungicide applied every V days from its first scheduled day
    Select,        // the pair of sprayed fungicides A/B; the rule holds for A and for B
    Subpops,       // 4 or 16 tracked subpopulations
    ProfilePoint,  // the level of each point of the susceptibility profile (no one value)
};

enum ParameterFlag : unsigned {
    kPerFungicide = 1u,    // one value for each of fungicides 1..4 (checkScenario: also "None")
    kSwept = 2u,           // --vary and the strategies window may vary it
    kCheckedAtStart = 4u,  // checkScenario checks it before a season starts
    kBetweenSeasons = 8u,  // a season in progress keeps it: it changes only between seasons
};

using RealAccess = double& (*)(Scenario&, int fungicide);
using WholeAccess = std::int16_t& (*)(Scenario&, int fungicide);

struct ParameterRow {
    std::string_view name;  // as --vary writes it; for per-fungicide rows the stem
    // The dialog's text for the field without " = " or ":" ("Latent Period").
    // A per-fungicide row is shown as label + " of " + the fungicide's shown
    // name, or with the name in place of an "@" in the label.
    std::string_view label;
    std::string_view heading;  // put before the label wherever it stands alone: the dialog's group heading
    std::string_view unit;     // "days", "%", "per spray day", ...; empty for plain numbers
    std::string_view meaning;  // a short sentence
    ParameterKind kind;
    ValueRule rule;
    unsigned flags;
    // The place in --help's list of --vary names and in --list-parameters:
    // rows are listed by rising `listed`; a per-fungicide row gives its four
    // names one after another, except that rows sharing a place alternate
    // fungicide by fungicide (dose1 interval1 dose2 interval2 ...).
    int listed;
    int dialogField;  // the control id of the field a dialog shows beside "label = "; 0: none
    int helpPage;     // the help page that states its accepted range; 0: none
    RealAccess real = nullptr;
    WholeAccess whole = nullptr;

    bool perFungicide() const { return (flags & kPerFungicide) != 0; }
    bool swept() const { return (flags & kSwept) != 0; }
};

// The rows in table order: the scenario's values in the order of their
// dialogs and of the season start's checks (life cycle, inoculum, damage,
// economics, season, strategy), then the fungicide values in the order of
// the characteristics dialog, the resistance and the schedule, then the
// susceptibility profile.
struct ParameterRows {
    const ParameterRow* first;
    const ParameterRow* last;
    const ParameterRow* begin() const { return first; }
    const ParameterRow* end() const { return last; }
    std::size_t size() const { return static_cast<std::size_t>(last - first); }
};
ParameterRows parameterRows();

// A row by its name (a per-fungicide row by its stem, "cost"); null when
// there is none.
const ParameterRow* parameterRow(std::string_view name);

// A row with its fungicide: one value.
struct ParameterRef {
    const ParameterRow* row = nullptr;
    int fungicide = 0;         // 1..4 for a per-fungicide row, else 0
    std::string name() const;  // "latentPeriod", "cost3"
};

// The value of a name as --vary writes it ("latentPeriod", "cost3": a stem
// and a fungicide from 1 to 4); case matters. Nothing for other names.
std::optional<ParameterRef> parameterByName(std::string_view name);

// Every value in listed order (see ParameterRow::listed); with `sweptOnly`
// only those a sweep may vary, as --help lists them.
std::vector<ParameterRef> listedParameters(bool sweptOnly);

// Fungicide f as labels name it: its name without padding, "Fungicide f"
// when the name is blank. `nameUtf8` is the name as text.
std::string fungicideShownName(std::string_view nameUtf8, int f);
std::string fungicideShownName(const Scenario& s, int f);

// A row's readable title: heading and label, and for a per-fungicide row the
// fungicide's shown name ("Fungicide Cost of Benzimidazole", "Resistance to
// Benzimidazole", "Daily Survival Rate of Spores").
std::string parameterTitle(const ParameterRow& row, std::string_view fungicideName = {});
std::string parameterTitle(const Scenario& s, const ParameterRef& p);

// The value in `s`: a Real or Whole field; the first scheduled dose (else
// the default dose) for Dose; the days between the first two scheduled
// sprays for Interval (nothing with fewer than two); 10A + B for Select; 4
// or 16 for Subpops. Nothing for a ProfilePoint.
std::optional<double> parameterValue(const Scenario& s, const ParameterRef& p);

// Sets the value in `s` (the same encoding): Dose sets every scheduled dose;
// Interval schedules the fungicide every V days from its first scheduled day
// (day 1 without one) with that day's dose, within the season; Select sprays
// fungicides A and B; Subpops tracks 4 or 16. A schedule changed in a season
// in progress gets its next spray again. A ProfilePoint changes nothing.
void setParameterValue(Scenario& s, const ParameterRef& p, double value);

}  // namespace sporavel
