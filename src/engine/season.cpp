#include "engine/season.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <new>
#include <string>

#include "model/checks.h"
#include "model/document.h"
#include "model/lists.h"
#include "model/scenario.h"
#include "model/user_interface.h"
#include "report/log.h"

namespace sporavel {

namespace {

constexpr double kStep = 0.1;

int trackedCount(const Scenario& s) { return s.lastTracked - s.firstTracked + 1; }

// Fits a residue scale so that the peak is drawn between 5 and 50.
double fitResidueScale(double peak) {
    double scale = 1.0;
    if (!(peak > 0.0)) return scale;
    while (peak * scale < 50.0 && std::isfinite(scale * 10.0)) scale *= 10.0;
    while (peak * scale > 50.0 && scale > 0.0) scale /= 10.0;
    return scale;
}

double sporeSurvival(double x, double slope) {
    // A slope of 0 lets half of the spores survive at every residue above 0,
    // also one so small (or so large) against the ED50 that x is 0 (or
    // infinite) in doubles: 0 times that logarithm would be NaN.
    const double y = slope == 0.0 ? 5.0 : slope * std::log10(x) + 5.0;
    return 1.0 - 1.0 / (1.0 + 19466.6 * std::exp(-1.97529 * y));
}

std::string yearTitle(const Scenario& s) { return "YEAR_" + std::to_string(s.year); }

// What a simulated day changes, kept so that a day whose numbers leave the
// finite range can be taken back.
struct DayState {
    std::array<FungicideRecord, kFungicideRecords> fungicides;
    LifeCycleBlock lifeCycle;
    DamageBlock damage;
    double plantSusceptibility, susceptibilitySlope, totalLesions, lesionRoom;
    std::int16_t nextAnchorDay, sprayDayCount, scenarioModified;
    int nextAnchor;

    explicit DayState(const Scenario& s)
        : fungicides(s.fungicides),
          lifeCycle(s.lifeCycle),
          damage(s.damage),
          plantSusceptibility(s.plantSusceptibility),
          susceptibilitySlope(s.susceptibilitySlope),
          totalLesions(s.totalLesions),
          lesionRoom(s.lesionRoom),
          nextAnchorDay(s.nextAnchorDay),
          sprayDayCount(s.sprayDayCount),
          scenarioModified(s.scenarioModified),
          nextAnchor(s.nextAnchor) {}

    void restore(Scenario& s) const {
        s.fungicides = fungicides;
        s.lifeCycle = lifeCycle;
        s.damage = damage;
        s.plantSusceptibility = plantSusceptibility;
        s.susceptibilitySlope = susceptibilitySlope;
        s.totalLesions = totalLesions;
        s.lesionRoom = lesionRoom;
        s.nextAnchorDay = nextAnchorDay;
        s.sprayDayCount = sprayDayCount;
        s.scenarioModified = scenarioModified;
        s.nextAnchor = nextAnchor;
    }
};

bool finite(double v) { return std::isfinite(v); }

template <std::size_t N>
bool allFinite(const std::array<double, N>& values) {
    return std::all_of(values.begin(), values.end(), finite);
}

bool compartmentFinite(const Compartment& c, int count) {
    if (!finite(c.total) || !finite(c.totalYesterday) || !finite(c.dailySurvival)) return false;
    for (int k = 0; k < count; ++k) {
        const SubpopulationRow& r = c.rows[k];
        if (!finite(r.amount) || !finite(r.flow) || !finite(r.fungicideSurvival) || !finite(r.survival) ||
            !finite(r.fungicideFactor))
            return false;
    }
    return true;
}

// True when the day's record and everything the day computed are finite.
bool dayFinite(const Scenario& s, const DayRecord& T) {
    if (!allFinite(T.residue) || !allFinite(T.resistance) || !finite(T.lesions) || !finite(T.lossPercent) ||
        !finite(T.susceptibility))
        return false;
    const int count = std::clamp(s.subpopulationCount, 0, kMaxSubpopulations);
    const auto& lc = s.lifeCycle;
    if (!compartmentFinite(lc.spores, count) || !compartmentFinite(lc.latentLesions, count) ||
        !compartmentFinite(lc.sporulatingLesions, count) || !finite(lc.removedLesions))
        return false;
    const auto& d = s.damage;
    if (!finite(d.lossFraction) || !finite(d.lossPercent) || !finite(d.lossPercentYesterday)) return false;
    for (const FungicideRecord& f : s.fungicides) {
        const double values[] = {f.resistancePercent,
                                 f.resistancePercentYesterday,
                                 f.depositToday,
                                 f.residue,
                                 f.residueYesterday,
                                 f.sporeSurvivalResistant,
                                 f.sporeSurvivalSensitive,
                                 f.lesionInhibitionResistant,
                                 f.lesionInhibitionSensitive,
                                 f.sporulationInhibitionResistant,
                                 f.sporulationInhibitionSensitive};
        if (!std::all_of(std::begin(values), std::end(values), finite)) return false;
    }
    return finite(s.plantSusceptibility) && finite(s.susceptibilitySlope) && finite(s.totalLesions) &&
           finite(s.lesionRoom);
}

// The guard's stop, on the road of "Epidemic out of control": the message,
// and a season that ends here and cannot be continued. `day` is the day
// number the user sees (1 is the first day).
void stopOutOfRange(Document& doc, int day) {
    Scenario& s = doc.scenario;
    s.fungicideCostTotal = s.applicationCostTotal = s.totalCost = s.totalRevenue = s.profit = 0.0;
    s.nextSeasonInoculum = 0.0;
    s.numbersOutOfRange = true;
    ui(doc).message("Numbers out of range on day " + std::to_string(day) + ".\nThe season was stopped.", " Sporavel ",
                    MessageIcon::Error);
    s.cannotContinue = 1;
}

// Set-up proper: true when the season started.
bool startSeason(Document& doc) {
    Scenario& s = doc.scenario;
    UserInterface& u = ui(doc);
    // A value the model cannot run with (a saved file may hold one) stops the
    // season before it starts: otherwise every day would be NaN.
    const std::string refused = checkScenario(s);
    if (!refused.empty()) {
        u.message(refused + "\nThe season cannot start.", "Sporavel", MessageIcon::Stop);
        return false;
    }
    // A record for every day of the season and one for its start.
    try {
        std::vector<DayRecord> store(static_cast<std::size_t>(std::max<int>(0, s.seasonLength)) + 1);
        s.dayRecords.swap(store);
    } catch (const std::bad_alloc&) {
        s.dayRecords.clear();
        s.dayRecords.shrink_to_fit();
        u.message("Insufficient memory for specified season length.\nSimulation aborted.\n", "Sporavel",
                  MessageIcon::None);
        return false;
    }
    // The start's record: no residue, the resistance the season starts with.
    DayRecord& r0 = s.dayRecords[0];
    for (int f = 0; f < 4; ++f) {
        r0.residue[f] = 0.0;
        r0.resistance[f] = s.fungicides[f + 1].resistancePercent;
    }
    r0.lesions = 0.0;
    r0.lossPercent = 0.0;
    // The susceptibility profile must cover the season.
    if (s.anchors.empty() || s.anchors.back().day < s.seasonLength) {
        u.message("Susceptibility Profile is too short for season.", "Sporavel", MessageIcon::Error);
        u.openProfileEditor();
        return false;
    }
    // The year's summary; the first year clears those of earlier runs.
    if (s.year == 1) clearSummaries(s);
    startNewYear(s, u);
    // The season is on, with the lesions drawn at their own scale.
    s.seasonInProgress = 1;
    s.numbersOutOfRange = false;
    s.lesionScale = 1.0;
    // Each fungicide's residue scale fits its largest scheduled deposit.
    for (int i = 0; i < 4; ++i) {
        const auto& f = s.fungicides[i + 1];
        double maxDose = 0.0;
        for (const auto& e : f.schedule) maxDose = std::max(maxDose, e.dose);
        s.residueScale[i] = fitResidueScale(f.depositFactor * maxDose);
        u.relabelResidueItem(i);
    }
    // No day simulated yet; the chart scrolled to the start.
    s.seasonFinished = 0;
    doc.scrollDay = 1;
    s.targetDay = 1;
    s.currentDay = 0;
    // The menus and the list of sprays as the season starts.
    u.refreshMenuState();
    rebuildSprayList(s, u);
    // The report writes its header again for the new season.
    doc.log.headerWritten = false;
    return true;
}

}  // namespace

void setUpSeason(Document& d) { startSeason(d); }

void initialiseSeason(Scenario& s) {
    deriveTracking(s);
    s.damage.lossFraction = 0.0;
    s.damage.lossPercent = 0.0;
    s.sprayDayCount = 0;
    s.lifeCycle.removedLesions = 0.0;
    s.nextAnchor = s.anchors.empty() ? -1 : 0;
    s.nextAnchorDay = 0;

    auto& lc = s.lifeCycle;
    const int tracked = trackedCount(s);
    for (int k = 0; k < s.subpopulationCount; ++k) {
        lc.spores.rows[k].amount = 0.0;
        lc.latentLesions.rows[k].amount = 0.0;
        lc.sporulatingLesions.rows[k].amount = 0.0;
        s.inoculumPerStep[k] = lc.initialInoculum * kStep / lc.inoculumReleaseDays * lc.sporeDeposition;
        s.subpopSporeSurvival[k] = 1.0;
        s.subpopLesionDevelopment[k] = 1.0;
        s.subpopSporulation[k] = 1.0;
        for (int n = 0; n < tracked; ++n) {
            const FungicideRecord& F = trackedFungicide(s, n);
            if (k & (s.topFungicideBit >> n)) {
                s.inoculumPerStep[k] *= F.resistancePercent / 100.0;
                s.subpopSporeSurvival[k] *= F.fitnessSporeSurvival;
                s.subpopLesionDevelopment[k] *= F.fitnessLesionDevelopment;
                s.subpopSporulation[k] *= F.fitnessSporulation;
            } else {
                s.inoculumPerStep[k] *= 1.0 - F.resistancePercent / 100.0;
            }
        }
    }
    for (auto& F : s.fungicides) {
        F.depositToday = 0.0;
        F.residue = 0.0;
        int first = 0;
        while (first < kScheduleEntries && F.schedule[first].day == 0) ++first;
        F.nextSpray = static_cast<std::int16_t>(first);
    }
}

namespace {

// The figures of a day that its ten steps share: the tracked fungicides and
// the life cycle's constants, read once the day's sprays and susceptibility
// are set.
struct DaySteps {
    FungicideRecord* tracked[4];
    int trackedCount;
    int count;  // subpopulations
    int topBit;
    bool releasing;  // the initial inoculum is still being released
    double immigrants;
    double infection, latentPeriod, infectiousPeriod, sporulationRate, deposition;
    double sporeDaily, latentDaily, sporulatingDaily;
    const double* inoculum;
    const double* sporeFitness;
    const double* lesionDevelopment;
    const double* sporulation;

    DaySteps(Scenario& s, int day) {
        const auto& lc = s.lifeCycle;
        trackedCount = ::sporavel::trackedCount(s);
        count = s.subpopulationCount;
        for (int n = 0; n < trackedCount; ++n) tracked[n] = &trackedFungicide(s, n);
        releasing = day < lc.inoculumReleaseDays;
        immigrants = lc.immigrantSporesPerDay * lc.sporeDeposition;
        topBit = s.topFungicideBit;
        infection = lc.infectionEfficiency;
        latentPeriod = lc.latentPeriod;
        infectiousPeriod = lc.infectiousPeriod;
        sporulationRate = lc.sporulationRate;
        deposition = lc.sporeDeposition;
        sporeDaily = lc.spores.dailySurvival;
        latentDaily = lc.latentLesions.dailySurvival;
        sporulatingDaily = lc.sporulatingLesions.dailySurvival;
        inoculum = s.inoculumPerStep.data();
        sporeFitness = s.subpopSporeSurvival.data();
        lesionDevelopment = s.subpopLesionDevelopment.data();
        sporulation = s.subpopSporulation.data();
    }
};

// Marks the scenario changed and keeps yesterday's sporulating lesions and crop loss.
inline void startDay(Scenario& s) {
    s.scenarioModified = 1;
    s.lifeCycle.sporulatingLesions.totalYesterday = s.lifeCycle.sporulatingLesions.total;
    s.damage.lossPercentYesterday = s.damage.lossPercent;
}

// Keeps yesterday's residue and resistance of the two selected fungicides
// (only they are sprayed) and deposits a spray scheduled for `day`; counts
// the spray days.
inline void applyTodaysSprays(Scenario& s, int day) {
    bool sprayed = false;
    for (int j = 0; j < 2; ++j) {
        FungicideRecord& F = s.fungicides[s.selectedFungicides[j]];
        F.residueYesterday = F.residue;
        F.resistancePercentYesterday = F.resistancePercent;
        if (F.nextSpray >= 0 && F.nextSpray < kScheduleEntries && F.schedule[F.nextSpray].day == day) {
            F.depositToday = F.schedule[F.nextSpray].dose * F.depositFactor;
            sprayed = true;
            ++F.nextSpray;
        }
    }
    if (sprayed) ++s.sprayDayCount;
}

// The plant's susceptibility on `day`: an anchor's value on its day, then
// the straight line towards the next anchor.
inline void followSusceptibilityProfile(Scenario& s, int day, DayRecord& T) {
    if (day == s.nextAnchorDay && s.nextAnchor >= 0) {
        auto a = std::next(s.anchors.begin(), s.nextAnchor);
        s.plantSusceptibility = a->susceptibility / 100.0;
        auto n = std::next(a);
        if (n != s.anchors.end()) {
            ++s.nextAnchor;
            s.susceptibilitySlope = (n->susceptibility - a->susceptibility) / (n->day - a->day) / 100.0;
            s.nextAnchorDay = n->day;
        } else {
            s.nextAnchor = -1;
        }
    } else if (day != s.nextAnchorDay) {
        s.plantSusceptibility += s.susceptibilitySlope;
    }
    T.susceptibility = s.plantSusceptibility;
}

// The residue of every tracked fungicide after a tenth of a day's deposit and
// weathering, and what it does to sensitive and resistant spores and lesions.
// The day's deposit goes on in its first step.
inline void updateResidueEffects(const DaySteps& day, int step) {
    for (int n = 0; n < day.trackedCount; ++n) {
        FungicideRecord& f = *day.tracked[n];
        f.residue = f.residue + f.depositToday - kStep * f.weatheringRate * f.residue;
        if (f.residue <= 0.0) {
            f.residue = 0.0;
            f.sporeSurvivalSensitive = f.sporeSurvivalResistant = 1.0;
            f.lesionInhibitionSensitive = f.lesionInhibitionResistant = 0.0;
            f.sporulationInhibitionSensitive = f.sporulationInhibitionResistant = 0.0;
        } else {
            const double R = f.residue;
            const double x = R / f.ed50SporeMortality;
            f.sporeSurvivalSensitive = sporeSurvival(x, f.doseResponseSlope);
            f.sporeSurvivalResistant = sporeSurvival(x / f.resistanceLevel, f.doseResponseSlope);
            f.lesionInhibitionSensitive = R / (f.ed50LesionDevelopment + R);
            f.lesionInhibitionResistant = R / (f.ed50LesionDevelopment * f.resistanceLevel + R);
            f.sporulationInhibitionSensitive = R / (f.ed50Sporulation + R);
            f.sporulationInhibitionResistant = R / (f.ed50Sporulation * f.resistanceLevel + R);
        }
        if (step == 0) f.depositToday = 0.0;
    }
}

// The share of the lesion limit still free for new lesions, 0 when it is full.
inline double updateLesionRoom(Scenario& s) {
    const auto& lc = s.lifeCycle;
    double room = (lc.lesionLimit - lc.sporulatingLesions.total) / lc.lesionLimit;
    if (room < 0.0) room = 0.0;
    s.lesionRoom = room;
    return room;
}

// A tenth of a day's flows of every subpopulation, from spores to latent to
// sporulating lesions and on to removed ones, and each compartment's
// survival; the totals are summed in subpopulation order.
inline void moveSubpopulations(Scenario& s, const DaySteps& day, double room) {
    auto& lc = s.lifeCycle;
    const int tracked = day.trackedCount;
    // The step's factors of each tracked fungicide, sensitive and resistant.
    double sporeFactor[4][2], lesionFactor[4][2], sporulationFactor[4][2];
    for (int n = 0; n < tracked; ++n) {
        const FungicideRecord& f = *day.tracked[n];
        sporeFactor[n][0] = f.sporeSurvivalSensitive;
        sporeFactor[n][1] = f.sporeSurvivalResistant;
        lesionFactor[n][0] = 1.0 - f.lesionInhibitionSensitive;
        lesionFactor[n][1] = 1.0 - f.lesionInhibitionResistant;
        sporulationFactor[n][0] = 1.0 - f.sporulationInhibitionSensitive;
        sporulationFactor[n][1] = 1.0 - f.sporulationInhibitionResistant;
    }
    const double susceptibility = s.plantSusceptibility;
    const double infection = day.infection, latentPeriod = day.latentPeriod, infectiousPeriod = day.infectiousPeriod,
                 sporulationRate = day.sporulationRate, deposition = day.deposition, sporeDaily = day.sporeDaily,
                 latentDaily = day.latentDaily, sporulatingDaily = day.sporulatingDaily;
    const int topBit = day.topBit, count = day.count;
    const bool releasing = day.releasing;
    const double immigrants = day.immigrants;
    const double* const inoculum = day.inoculum;
    const double* const sporeFitness = day.sporeFitness;
    const double* const lesionDevelopment = day.lesionDevelopment;
    const double* const sporulation = day.sporulation;
    double sporesTotal = 0.0, latentTotal = 0.0, sporulatingTotal = 0.0;
    double removed = lc.removedLesions;
    for (int k = 0; k < count; ++k) {
        SubpopulationRow& A = lc.spores.rows[k];
        SubpopulationRow& B = lc.latentLesions.rows[k];
        SubpopulationRow& C = lc.sporulatingLesions.rows[k];
        double aSurvival = 1.0, bFactor = 1.0, cFactor = 1.0;
        for (int n = 0; n < tracked; ++n) {
            const int resistant = (k & (topBit >> n)) ? 1 : 0;
            aSurvival *= sporeFactor[n][resistant];
            bFactor *= lesionFactor[n][resistant];
            cFactor *= sporulationFactor[n][resistant];
        }
        double a = A.amount, b = B.amount, c = C.amount;
        const double aFlow = a * infection * susceptibility;
        const double bFlow = bFactor * b * lesionDevelopment[k] * room / latentPeriod;
        const double cFlow = cFactor * c * sporulation[k] * sporulationRate * deposition;
        const double aDaily = sporeFitness[k] * sporeDaily;

        a += kStep * ((k == 0 ? immigrants : 0.0) + cFlow - aFlow);
        if (releasing) a += inoculum[k];
        b += kStep * (aFlow - bFlow);
        c += kStep * bFlow;

        double D = kStep * (1.0 - aDaily * aSurvival) * a;
        if (D >= a) a = 0.0;
        else a -= D;
        D = kStep * (1.0 - latentDaily) * b;
        if (D >= b) b = 0.0;
        else b -= D;
        D = kStep * (1.0 - sporulatingDaily) / infectiousPeriod * c;
        if (D >= c) D = c;
        c -= D;
        removed += D;

        A.amount = a;
        A.flow = aFlow;
        A.fungicideSurvival = aSurvival;
        A.survival = aDaily;
        B.amount = b;
        B.flow = bFlow;
        B.fungicideFactor = bFactor;
        B.survival = latentDaily;
        C.amount = c;
        C.flow = cFlow;
        C.fungicideFactor = cFactor;
        C.survival = sporulatingDaily;
        sporesTotal += a;
        latentTotal += b;
        sporulatingTotal += c;
    }
    lc.spores.total = sporesTotal;
    lc.latentLesions.total = latentTotal;
    lc.sporulatingLesions.total = sporulatingTotal;
    lc.removedLesions = removed;
}

// The percentage of sporulating lesions resistant to each tracked fungicide,
// never below its mutation rate.
inline void updateResistance(const Scenario& s, const DaySteps& day) {
    const auto& lc = s.lifeCycle;
    const double sporulatingTotal = lc.sporulatingLesions.total;
    for (int n = 0; n < day.trackedCount; ++n) {
        const int bit = day.topBit >> n;
        double P = 0.0;
        for (int k = 0; k < day.count; ++k)
            if (k & bit) P += lc.sporulatingLesions.rows[k].amount;
        P = sporulatingTotal > 0.0 ? P / sporulatingTotal * 100.0 : 0.0;
        day.tracked[n]->resistancePercent = P > day.tracked[n]->mutationRate ? P : day.tracked[n]->mutationRate;
    }
}

// A tenth of a day's crop loss from the sporulating and removed lesions.
inline void accumulateCropLoss(Scenario& s) {
    const auto& lc = s.lifeCycle;
    auto& dmg = s.damage;
    const double L = lc.sporulatingLesions.total + lc.removedLesions;
    dmg.lossFraction += kStep * dmg.maximumCropLoss * (1.0 - dmg.lossFraction) * L / (dmg.damageConstant + L);
}

// The day's crop loss and lesions, and its record: residue and resistance of
// fungicides 1..4, lesions and loss.
inline void recordDay(Scenario& s, DayRecord& T) {
    s.damage.lossPercent = s.damage.lossFraction * 100.0;
    s.totalLesions = s.lifeCycle.sporulatingLesions.total + s.lifeCycle.removedLesions;
    for (int f = 1; f <= 4; ++f) {
        T.residue[f - 1] = s.fungicides[f].residue;
        T.resistance[f - 1] = s.fungicides[f].resistancePercent;
    }
    T.lesions = s.totalLesions;
    T.lossPercent = s.damage.lossPercent;
}

}  // namespace

void simulateDay(Scenario& s) {
    const int d = s.currentDay;
    DayRecord& T = s.dayRecords[static_cast<std::size_t>(d) + 1];
    startDay(s);
    applyTodaysSprays(s, d);
    followSusceptibilityProfile(s, d, T);
    // Ten steps of a tenth of a day.
    const DaySteps day(s, d);
    for (int step = 0; step < 10; ++step) {
        updateResidueEffects(day, step);
        const double room = updateLesionRoom(s);
        moveSubpopulations(s, day, room);
        updateResistance(s, day);
        accumulateCropLoss(s);
    }
    recordDay(s, T);
}

namespace {

// Shrinks a residue scale by tens until the day's residue is drawn at 50 or
// below; true when it changed.
bool shrinkResidueScale(double& scale, double residue) {
    const double before = scale;
    while (residue * scale > 50.0 && scale > 0.0 && std::isfinite(scale)) scale /= 10.0;
    return scale != before;
}

// Grows the lesion scale by tens until the lesions of days first..last are
// drawn at 100 or below.
void fitLesionScale(Scenario& s, int first, int last) {
    for (int d = first; d <= last; ++d)
        while (s.dayRecords[static_cast<std::size_t>(d) + 1].lesions / s.lesionScale > 100.0 && s.lesionScale > 0.0 &&
               std::isfinite(s.lesionScale * 10.0))
            s.lesionScale *= 10.0;
}

}  // namespace

double lesionScaleAfterRepaint(const Scenario& s) {
    double scale = 1.0;
    const int last = std::min<int>(s.currentDay, static_cast<int>(s.dayRecords.size()) - 1);
    for (int r = 1; r <= last; ++r)
        while (s.dayRecords[r].lesions / scale > 100.0 && std::isfinite(scale * 10.0)) scale *= 10.0;
    return scale;
}

void runSeasonStep(Document& doc) {
    Scenario& s = doc.scenario;
    if (s.dayRecords.size() < static_cast<std::size_t>(std::max<int>(0, s.seasonLength)) + 1) return;
    // The populations and counters start with the season's first day.
    if (s.currentDay == 0) initialiseSeason(s);
    // The report, when one is kept, is open while the days are written to it.
    if (doc.log.active) {
        if (!doc.log.headerWritten) report::writeLogHeader(doc);
        report::openForRun(doc);
    }
    // The stretch of days this step adds to the chart.
    const int first = s.currentDay;
    const bool finishedBefore = s.seasonFinished != 0;
    bool scaleChanged = false;
    // The days up to the target, each kept only when its numbers are finite.
    bool stopped = false;
    // A finished season, also one stopped early, computes no further day.
    while (!s.seasonFinished && s.currentDay < s.seasonLength && s.currentDay < s.targetDay) {
        const DayState before(s);
        simulateDay(s);
        DayRecord& rec = s.dayRecords[static_cast<std::size_t>(s.currentDay) + 1];
        if (!dayFinite(s, rec)) {
            // Nothing of the day is kept: no record, no chart, no log row,
            // no summary; the season ends on the last day it could compute.
            before.restore(s);
            rec = DayRecord{};
            s.targetDay = s.currentDay;
            s.seasonFinished = 1;
            stopOutOfRange(doc, s.currentDay + 1);
            stopped = true;
            break;
        }
        for (int i = 0; i < 4; ++i) {
            if (shrinkResidueScale(s.residueScale[i], rec.residue[i])) {
                scaleChanged = true;
                ui(doc).relabelResidueItem(i);
            }
        }
        if (doc.log.active) report::writeDayRow(doc, s.currentDay, rec);
        ++s.currentDay;
    }
    // The chart: a full repaint after a change of scale, otherwise the new stretch.
    const int last = s.currentDay - 1;
    if (scaleChanged) {
        s.lesionScale = lesionScaleAfterRepaint(s);
        ui(doc).repaint();
    } else if (last >= first) {
        fitLesionScale(s, first, last);
        ui(doc).drawStretch(first, last);
    }
    // The season's last day finishes it.
    if (s.currentDay == s.seasonLength) s.seasonFinished = 1;
    // A season finishes once: a further call after its end does not end it
    // again; a season the guard stopped has no end to compute.
    if (s.seasonFinished && !finishedBefore && !stopped) endSeason(doc);
    report::closeAfterRun(doc);
}

void endSeason(Document& doc) {
    Scenario& s = doc.scenario;
    UserInterface& u = ui(doc);
    // Help now tells about the finished season.
    doc.helpContext = doc.baseHelpContext = topic::kFinished;
    // Economics.
    s.fungicideCostTotal = 0.0;
    for (int j = 0; j < 2; ++j) {
        const FungicideRecord& F = s.fungicides[s.selectedFungicides[j]];
        for (const auto& e : F.schedule)
            if (e.day != 0) s.fungicideCostTotal += e.dose * F.cost;
    }
    s.applicationCostTotal = s.sprayDayCount * s.applicationCost;
    s.totalCost = s.applicationCostTotal + s.fungicideCostTotal + s.fixedCosts;
    s.totalRevenue = (1.0 - s.damage.lossFraction) * s.maximumRevenue;
    s.profit = s.totalRevenue - s.totalCost;
    s.scenarioModified = 1;
    // Carry-over: the inoculum the next season starts with.
    s.nextSeasonInoculum = s.lifeCycle.sporulatingLesions.total * s.lifeCycle.overwinteringFactor;
    // The checked ranges keep these sums finite; should one not be, nothing
    // of it is kept, and the season stops as a day out of range does.
    const double results[] = {s.fungicideCostTotal, s.applicationCostTotal, s.totalCost, s.totalRevenue, s.profit,
                              s.nextSeasonInoculum};
    if (!std::all_of(std::begin(results), std::end(results), finite)) {
        stopOutOfRange(doc, s.seasonLength);
        return;
    }
    // An inoculum near the lesion limit ends the run.
    if (0.95 * s.lifeCycle.lesionLimit <= s.nextSeasonInoculum) {
        u.message("Epidemic out of control:\nFurther seasons impossible.", " Sporavel ", MessageIcon::Error);
        s.cannotContinue = 1;
        return;
    }
    // The next season starts from one spore at least.
    if (s.nextSeasonInoculum < 1.0) s.nextSeasonInoculum = 1.0;
    u.refreshMenuState();
    // The year's summary.
    // Only this season's own record: when it could not be created, the newest
    // record is last year's and must keep its summary.
    if (SummaryRecord* summary = seasonSummary(s)) {
        SummaryRecord& R = *summary;
        R.year = s.year;
        R.lossPercent = s.damage.lossPercent;
        int slot = 0;
        auto record = [&](int f) {
            R.fungicideNames[slot] = s.fungicides[f].name;
            R.resistancePercent[slot] = s.fungicides[f].resistancePercent;
            ++slot;
        };
        if (s.subpopulationMode) {
            for (int f = 1; f <= 4; ++f) record(f);
        } else {
            for (int j = 0; j < 2; ++j)
                if (s.selectedFungicides[j] != 0) record(s.selectedFungicides[j]);
        }
        R.lesions = s.totalLesions;
        R.profit = s.profit;
    }
    if (doc.log.active) report::writeSeasonSummary(doc);
}

void runContinue(Document& doc) {
    Scenario& s = doc.scenario;
    UserInterface& u = ui(doc);
    // An unsaved season may be saved first, or the command cancelled.
    if (s.scenarioModified) {
        const SaveAnswer answer = u.askSaveLastSeason();
        if (answer == SaveAnswer::Cancel) return;
        if (answer == SaveAnswer::No) s.scenarioModified = 0;
    }
    // A run that cannot go on starts again at year 1.
    if (s.cannotContinue) {
        u.message("Can't continue from last season.\n\nRestarting at year 1.", "Sporavel", MessageIcon::None);
        u.newCommand(doc);
        s.cannotContinue = 0;
    }
    u.closeProfileWindow();
    ++s.year;
    // A finished season hands its inoculum on; between seasons the user may
    // change the scenario first, and the next Run starts the season.
    const bool closingFinishedSeason = s.seasonFinished != 0;
    if (s.seasonFinished) {
        s.seasonFinished = 0;
        s.seasonInProgress = 0;
        s.lifeCycle.initialInoculum = s.nextSeasonInoculum;
        if (u.askChangeBetweenSeasons()) {
            doc.helpContext = doc.baseHelpContext = topic::kNoSeason;
            doc.documentName = yearTitle(s);
            u.setTitle(" Sporavel - " + doc.documentName + " ");
            u.refreshMenuState();
            u.repaint();
            --s.year;
            return;
        }
    }
    // A season that does not start (the profile is too short, or memory
    // or a value the model cannot run with stops it) leaves the year, the
    // title and the help topic as they were: the next Run counts the same
    // year again instead of skipping one.
    if (!startSeason(doc)) {
        --s.year;
        if (closingFinishedSeason) {
            // The finished season is gone all the same: idle, as after a
            // Yes between seasons.
            doc.helpContext = doc.baseHelpContext = topic::kNoSeason;
            u.refreshMenuState();
        }
        u.repaint();
        return;
    }
    doc.documentName = yearTitle(s);
    u.setTitle(" Sporavel - " + doc.documentName + " ");
    doc.helpContext = doc.baseHelpContext = topic::kRunning;
    u.repaint();
}

}  // namespace sporavel
