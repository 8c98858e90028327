/*
 * One constexpr table describes every parameter: its name, its titles, unit and help text, its
 * kind, range and flags, the numbers it is listed by, and accessors that return a reference into
 * the Scenario. Lookups go by name, with a per-fungicide row addressed as its name plus a
 * fungicide digit. listedParameters orders the rows by their listed value and expands the
 * per-fungicide rows once per fungicide. parameterValue and setParameterValue dispatch on the
 * kind: Real and Whole through the accessors, while dose, interval, selection and subpopulations
 * are read from or written to the schedules and the selection.
 */
#include "model/parameters.h"

#include <algorithm>
#include <cmath>

#include "model/defaults.h"
#include "model/lists.h"
#include "model/records.h"
#include "model/scenario.h"

namespace sporavel {

namespace {

using K = ParameterKind;

// Close to the largest double, so any bound it marks is never reached.
constexpr double kNone = 1e308;  // no bound on that side

constexpr unsigned kFungicide = kPerFungicide;
constexpr unsigned kChecked = kCheckedAtStart;

// The lambdas capture nothing, so they convert to plain function pointers in the constexpr table;
// the int argument is the fungicide, unused by these rows.
#define SPORAVEL_REAL(expr) [](Scenario& s, int) -> double& { return expr; }
#define SPORAVEL_WHOLE(expr) [](Scenario& s, int) -> std::int16_t& { return expr; }
#define SPORAVEL_FUNGICIDE(member) [](Scenario& s, int f) -> double& { return s.fungicides[f].member; }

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
//   whose sums over a season stay far from overflowing;
// - a negative inoculum adds nothing: the spores stay at 0.
// One row in a few lines:
// clang-format off
constexpr ParameterRow kRows[] = {
    // The fungus life cycle dialog.
    {"infectionEfficiency", "Infection Efficiency", "", "",
     "The fraction of the spores on the crop that infect it each day when it is fully susceptible.", K::Real,
     {false, 0.0, 10.0}, kSwept | kChecked, 40, 187, 187, SPORAVEL_REAL(s.lifeCycle.infectionEfficiency)},
    {"latentPeriod", "Latent Period", "", "days", "The average time from infection until a lesion sporulates.",
     K::Real, {true, 0.01, 1e6}, kSwept | kChecked, 50, 189, 189, SPORAVEL_REAL(s.lifeCycle.latentPeriod)},
    {"infectiousPeriod", "Infectious Period", "", "days", "The length of the sporulating stage of a lesion.",
     K::Real, {true, 0.01, 1e6}, kSwept | kChecked, 60, 188, 188, SPORAVEL_REAL(s.lifeCycle.infectiousPeriod)},
    {"sporulationRate", "Sporulation Rate", "", "spores per lesion per day",
     "The spores a sporulating lesion produces per day.", K::Real, {false, 0.0, 1e9}, kSwept | kChecked, 70, 191,
     191, SPORAVEL_REAL(s.lifeCycle.sporulationRate)},
    {"sporeDeposition", "Spore Deposition", "", "", "The fraction of the spores that land on the crop.", K::Real,
     {false, 0.0, 1.0}, kSwept | kChecked, 80, 192, 192, SPORAVEL_REAL(s.lifeCycle.sporeDeposition)},
    {"lesionLimit", "Lesion Limit", "", "lesions", "The number of sporulating lesions the crop can carry.", K::Real,
     {true, -kNone, 1e15}, kSwept | kChecked, 90, 196, 196, SPORAVEL_REAL(s.lifeCycle.lesionLimit)},
    {"overwinteringFactor", "Overwintering Factor", "", "spores per lesion",
     "The inoculum that survives the winter per sporulating lesion at the season's end.", K::Real,
     {false, 0.0, 1e6}, kSwept | kChecked, 100, 190, 190, SPORAVEL_REAL(s.lifeCycle.overwinteringFactor)},
    {"sporesSurvival", "Spores", "Daily Survival Rate of ", "",
     "The fraction of the spores on the crop that survive from one day to the next.", K::Real, {false, 0.0, 1.0},
     kChecked, 101, 193, 193, SPORAVEL_REAL(s.lifeCycle.spores.dailySurvival)},
    {"latentLesionsSurvival", "Latent Lesions", "Daily Survival Rate of ", "",
     "The fraction of the latent lesions that survive from one day to the next.", K::Real, {false, 0.0, 1.0},
     kChecked, 102, 194, 194, SPORAVEL_REAL(s.lifeCycle.latentLesions.dailySurvival)},
    {"sporulatingLesionsSurvival", "Sporulating Lesions", "Daily Survival Rate of ", "",
     "The fraction of the sporulating lesions that survive from one day to the next.", K::Real, {false, 0.0, 1.0},
     kChecked, 103, 195, 195, SPORAVEL_REAL(s.lifeCycle.sporulatingLesions.dailySurvival)},
    // The inoculum dialog.
    {"initialInoculum", "Initial Inoculum", "", "spores", "The spores released at the start of this season.",
     K::Real, {false, -1e15, 1e15}, kSwept | kChecked, 10, 0, 112, SPORAVEL_REAL(s.lifeCycle.initialInoculum)},
    {"inoculumReleaseDays", "Days the Initial Inoculum Is Released Over", "", "days",
     "The days over which the initial inoculum is released.", K::Whole, {true, 1.0, 32767.0, true},
     kSwept | kChecked, 20, 0, 112, nullptr, SPORAVEL_WHOLE(s.lifeCycle.inoculumReleaseDays)},
    {"immigrantSporesPerDay", "Spores Blowing In", "", "spores per day",
     "The spores that blow in from other areas each day of the season.", K::Real, {false, -1e15, 1e15},
     kSwept | kChecked, 30, 0, 112, SPORAVEL_REAL(s.lifeCycle.immigrantSporesPerDay)},
    // The damage dialog.
    {"damageConstant", "Damage Constant", "", "lesions",
     "The number of lesions at which the loss rate is half its maximum.", K::Real, {true, -kNone, 1e15},
     kSwept | kChecked, 120, 197, 117, SPORAVEL_REAL(s.damage.damageConstant)},
    {"maximumCropLoss", "Maximum Crop Loss", "", "per day",
     "The fraction of the remaining crop lost per day when lesions are unlimited.", K::Real, {false, 0.0, 1.0},
     kSwept | kChecked, 110, 198, 117, SPORAVEL_REAL(s.damage.maximumCropLoss)},
    // The economics dialog.
    {"applicationCost", "Application Cost", "", "per spray day",
     "The cost of one spray day, beside the fungicides themselves.", K::Real, {false, 0.0, 1e12},
     kSwept | kChecked, 130, 204, 121, SPORAVEL_REAL(s.applicationCost)},
    {"fixedCosts", "Fixed Costs", "", "per season", "The costs of the season that do not depend on the sprays.",
     K::Real,
     {false, 0.0, 1e12}, kSwept | kChecked, 140, 205, 121, SPORAVEL_REAL(s.fixedCosts)},
    {"maximumRevenue", "Maximum Revenue", "", "per season", "The revenue of a season without crop loss.", K::Real,
     {false, 0.0, 1e12}, kSwept | kChecked, 150, 206, 121, SPORAVEL_REAL(s.maximumRevenue)},
    // The length of season dialog (a season of 0 days, as a saved file may
    // hold it, is harmless: it ends at once).
    {"seasonLength", "Length of Season", "", "days", "The days simulated in each season.", K::Whole,
     {true, 1.0, 999.0, true}, kSwept | kBetweenSeasons, 160, 199, 119, nullptr, SPORAVEL_WHOLE(s.seasonLength)},
    // The strategy: the fungicide selection and the tracked subpopulations.
    {"select", "Sprayed Fungicides", "", "", "The two fungicides sprayed, A/B (0 is none).", K::Select,
     {false, 0.0, 4.0, true}, kSwept | kBetweenSeasons, 500, 0, 0},
    {"subpops", "Subpopulations", "", "",
     "The subpopulations tracked: 4 (the two sprayed fungicides) or 16 (all four).", K::Subpops,
     {false, 4.0, 16.0, true}, kSwept | kBetweenSeasons, 510, 0, 0},

    // The fungicide characteristics dialog.
    {"cost", "Fungicide Cost", "", "per unit of dose", "The price of the fungicide per unit of dose.", K::Real,
     {false, 0.0, 1e12}, kFungicide | kSwept | kChecked, 200, 186, 186, SPORAVEL_FUNGICIDE(cost)},
    {"depositFactor", "Dose -> Deposit Factor", "", "", "The residue deposited on the crop per unit of dose sprayed.",
     K::Real, {false, 0.0, 1e6}, kFungicide | kSwept | kChecked, 210, 174, 174, SPORAVEL_FUNGICIDE(depositFactor)},
    {"weatheringRate", "Weathering Rate", "", "per day", "How fast the residue disappears from the crop.", K::Real,
     {false, 0.0, 10.0}, kFungicide | kSwept | kChecked, 220, 175, 175, SPORAVEL_FUNGICIDE(weatheringRate)},
    {"ed50SporeMortality", "ED50 Spore Mortality", "", "",
     "The residue at which half of the sensitive spores survive.", K::Real, {true, -kNone, kNone},
     kFungicide | kSwept | kChecked, 230, 176, 176, SPORAVEL_FUNGICIDE(ed50SporeMortality)},
    {"doseResponseSlope", "Dose-Response Slope", "", "",
     "The steepness of the curve linking the residue to the spores' survival.", K::Real, {false, 0.0, kNone},
     kFungicide | kSwept | kChecked, 240, 177, 177, SPORAVEL_FUNGICIDE(doseResponseSlope)},
    {"ed50LesionDevelopment", "ED50 Inhib. of Les. Devel.", "", "",
     "The residue that halves the development of sensitive latent lesions.", K::Real, {true, -kNone, kNone},
     kFungicide | kSwept | kChecked, 250, 179, 179, SPORAVEL_FUNGICIDE(ed50LesionDevelopment)},
    {"ed50Sporulation", "ED50 Inhib. of Sporulation", "", "",
     "The residue that halves the spores of sensitive sporulating lesions.", K::Real, {true, -kNone, kNone},
     kFungicide | kSwept | kChecked, 260, 180, 180, SPORAVEL_FUNGICIDE(ed50Sporulation)},
    {"mutationRate", "Mutation Rate", "", "%", "The lowest share of the pathogen resistant to the fungicide.", K::Real,
     {false, 0.0, 100.0}, kFungicide | kSwept | kChecked, 270, 181, 181, SPORAVEL_FUNGICIDE(mutationRate)},
    {"resistanceLevel", "Resistance Level", "", "", "How much less the resistant form is affected by the fungicide.",
     K::Real, {true, -kNone, kNone}, kFungicide | kSwept | kChecked, 280, 182, 182,
     SPORAVEL_FUNGICIDE(resistanceLevel)},
    {"fitnessSporeSurvival", "Spore Survival", "", "",
     "The survival of the resistant form's spores, relative to the sensitive form.", K::Real, {false, 0.0, 1.0},
     kFungicide | kSwept | kChecked, 290, 183, 183, SPORAVEL_FUNGICIDE(fitnessSporeSurvival)},
    {"fitnessLesionDevelopment", "Lesion Development", "", "",
     "The development of the resistant form's latent lesions, relative to the sensitive form.", K::Real,
     {false, 0.0, 10.0}, kFungicide | kSwept | kChecked, 300, 184, 184, SPORAVEL_FUNGICIDE(fitnessLesionDevelopment)},
    {"fitnessSporulation", "Sporulation", "", "",
     "The spore production of the resistant form, relative to the sensitive form.", K::Real, {false, 0.0, 10.0},
     kFungicide | kSwept | kChecked, 310, 185, 185, SPORAVEL_FUNGICIDE(fitnessSporulation)},
    // Saved with each fungicide: the dose of a spray added without one.
    {"defaultDose", "Default Dose", "", "", "The dose of a spray added on a day without a dose of its own.", K::Real,
     {false, 0.0, 1e6}, kFungicide | kChecked, 330, 0, 0, SPORAVEL_FUNGICIDE(defaultDose)},
    // The fungicide resistance dialog.
    {"resistancePercent", "Resistance to @", "", "%", "The share of the pathogen resistant to the fungicide.",
     K::Real, {false, 0.0, 100.0}, kFungicide | kSwept | kChecked, 320, 0, 111, SPORAVEL_FUNGICIDE(resistancePercent)},
    // The spray schedule.
    {"dose", "Dose", "", "", "Every scheduled dose of the fungicide.", K::Dose, {false, 0.0, 1e6},
     kFungicide | kSwept | kChecked, 400, 0, 109},
    {"interval", "Interval Between Sprays", "", "days",
     "The fungicide sprayed every so many days from its first scheduled day.", K::Interval, {true, 1.0, 999.0, true},
     kFungicide | kSwept, 400, 0, 0},

    // The susceptibility profile window.
    {"susceptibility", "Susceptibility", "", "%", "The crop's susceptibility at each point of the profile.",
     K::ProfilePoint, {false, 0.0, 100.0}, kChecked, 170, 0, 118},
};
// clang-format on

#undef SPORAVEL_REAL
#undef SPORAVEL_WHOLE
#undef SPORAVEL_FUNGICIDE

// Every scheduled dose of fungicide f.
void setDoses(Scenario& s, int f, double dose) {
    // Only used entries change; empty ones keep day 0 and dose 0.
    for (auto& e : s.fungicides[f].schedule)
        if (e.day != 0) e.dose = dose;
}

// Fungicide f every `interval` days from its first scheduled day.
void setInterval(Scenario& s, int f, int interval) {
    auto& fr = s.fungicides[f];
    // With nothing scheduled the series starts on day 1 at the default dose.
    int firstDay = 1;
    double dose = fr.defaultDose;
    for (const auto& e : fr.schedule) {
        if (e.day != 0) {
            firstDay = e.day;
            dose = e.dose;
            break;
        }
    }
    fr.schedule.fill(ScheduleEntry{});
    int i = 0;
    // Example: first day 10, interval 7, 100-day season give 10, 17, 24 and on, up to 20 entries;
    // only days before seasonLength are used.
    for (int day = firstDay; day < s.seasonLength && i < kScheduleEntries; day += interval)
        fr.schedule[i++] = {static_cast<std::int16_t>(day), dose};
    // Moves the empty entries to the front as every schedule keeps them.
    normalizeSchedule(s, f);
}

}  // namespace

ParameterRows parameterRows() { return {std::begin(kRows), std::end(kRows)}; }

const ParameterRow* parameterRow(std::string_view name) {
    for (const ParameterRow& row : kRows)
        if (row.name == name) return &row;
    return nullptr;
}

std::string ParameterRef::name() const {
    if (!row) return {};
    // E.g. the cost row for fungicide 3 is named "cost3".
    return row->perFungicide() ? std::string(row->name) + std::to_string(fungicide) : std::string(row->name);
}

// "cost3" gives the cost row with fungicide 3; a digit 0 or above kRealFungicides, or the bare
// name of a per-fungicide row, gives nothing; the first matching row in table order wins.
std::optional<ParameterRef> parameterByName(std::string_view name) {
    for (const ParameterRow& row : kRows) {
        if (!row.perFungicide()) {
            if (name == row.name) return ParameterRef{&row, 0};
        } else if (name.size() == row.name.size() + 1 && name.substr(0, row.name.size()) == row.name &&
                   name.back() >= '1' && name.back() <= '0' + kRealFungicides) {
            return ParameterRef{&row, name.back() - '0'};
        }
    }
    return std::nullopt;
}

std::vector<ParameterRef> listedParameters(bool sweptOnly) {
    std::vector<const ParameterRow*> rows;
    for (const ParameterRow& row : kRows)
        if (!sweptOnly || row.swept()) rows.push_back(&row);
    // The stable sort keeps table order among rows with the same listed value.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ParameterRow* a, const ParameterRow* b) { return a->listed < b->listed; });
    std::vector<ParameterRef> out;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t end = i + 1;
        while (end < rows.size() && rows[end]->listed == rows[i]->listed) ++end;
        // Within a group of equal listed values, per-fungicide rows a and b come out as a1, b1,
        // a2, b2 and so on, and a row without fungicide once, in the first pass.
        for (int f = 1; f <= kRealFungicides; ++f) {
            for (std::size_t k = i; k < end; ++k) {
                if (rows[k]->perFungicide()) out.push_back({rows[k], f});
                else if (f == 1) out.push_back({rows[k], 0});
            }
        }
        i = end;
    }
    return out;
}

std::string fungicideShownName(std::string_view nameUtf8, int f) {
    // Trailing blanks are trimmed; an all-blank name shows as "Fungicide 2" for f = 2.
    const auto end = nameUtf8.find_last_not_of(' ');
    if (end == std::string_view::npos) return "Fungicide " + std::to_string(f);
    return std::string(nameUtf8.substr(0, end + 1));
}

std::string fungicideShownName(const Scenario& s, int f) {
    return fungicideShownName(displayName(s.fungicides[f].name), f);
}

std::string parameterTitle(const ParameterRow& row, std::string_view fungicideName) {
    // The heading prefixes the label, e.g. "Daily Survival Rate of Spores"; a per-fungicide title
    // has '@' replaced by the name or " of " and the name appended.
    std::string title = std::string(row.heading) + std::string(row.label);
    if (!row.perFungicide()) return title;
    if (const auto at = title.find('@'); at != std::string::npos) return title.replace(at, 1, fungicideName);
    return title + " of " + std::string(fungicideName);
}

std::string parameterTitle(const Scenario& s, const ParameterRef& p) {
    return parameterTitle(*p.row, p.row->perFungicide() ? fungicideShownName(s, p.fungicide) : std::string());
}

std::optional<double> parameterValue(const Scenario& base, const ParameterRef& p) {
    Scenario& s = const_cast<Scenario&>(base);  // the accessors only read here
    const int f = p.fungicide;
    switch (p.row->kind) {
        case K::Real: return p.row->real(s, f);
        case K::Whole: return p.row->whole(s, f);
        // The first used entry's dose stands for all of them; with none, the default dose.
        case K::Dose:
            for (const auto& e : base.fungicides[f].schedule)
                if (e.day != 0) return e.dose;
            return base.fungicides[f].defaultDose;
        case K::Interval: {
            std::vector<int> days;
            for (const auto& e : base.fungicides[f].schedule)
                if (e.day != 0) days.push_back(e.day);
            std::sort(days.begin(), days.end());
            // Taken from the two earliest days, e.g. 10, 17, 24 give 7; no value with fewer than
            // two days or two on the same day.
            if (days.size() < 2 || days[1] <= days[0]) return std::nullopt;
            return days[1] - days[0];
        }
        // Encoded as 10 × A + B, e.g. A = 2, B = 0 gives 20; setParameterValue splits it with / 10
        // and % 10.
        case K::Select: return 10.0 * base.selectedFungicides[0] + base.selectedFungicides[1];
        case K::Subpops: return base.subpopulationMode ? 16.0 : 4.0;
        // The profile has many points, so there is no single value.
        case K::ProfilePoint: break;
    }
    return std::nullopt;
}

void setParameterValue(Scenario& s, const ParameterRef& p, double value) {
    const int f = p.fungicide;
    switch (p.row->kind) {
        case K::Real: p.row->real(s, f) = value; break;
        case K::Whole: p.row->whole(s, f) = static_cast<std::int16_t>(value); break;
        case K::Dose: setDoses(s, f, value); break;
        case K::Interval: setInterval(s, f, static_cast<int>(value)); break;
        case K::Select: {
            const int pair = static_cast<int>(value);
            selectFungicides(s, pair / 10, pair % 10);
            break;
        }
        // Any value but 16 selects the 4-subpopulation mode.
        case K::Subpops: s.subpopulationMode = value == 16.0 ? 1 : 0; break;
        case K::ProfilePoint: break;
    }
    // The dose and interval rows rewrite the schedule, so in a running season nextSpray is counted
    // again.
    if ((p.row->kind == K::Dose || p.row->kind == K::Interval) && s.seasonInProgress) updateNextSpray(s, f);
}

}  // namespace sporavel
