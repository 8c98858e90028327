// Storing the fungus life cycle and the inoculum: what is refused, which
// field a refusal names, and that a refusal stores nothing.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "model/fungus_store.h"
#include "model/scenario.h"
#include "support/test_support.h"

using namespace sporavel;
using sporavel::testing::DefaultScenarioTest;

class FungusStore : public DefaultScenarioTest {};

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// The life cycle values in the dialog's order, with the names a refusal gives.
double LifeCycleValues::*const kMembers[] = {
    &LifeCycleValues::infectionEfficiency,   &LifeCycleValues::latentPeriod,
    &LifeCycleValues::infectiousPeriod,      &LifeCycleValues::sporulationRate,
    &LifeCycleValues::sporeDeposition,       &LifeCycleValues::lesionLimit,
    &LifeCycleValues::overwinteringFactor,   &LifeCycleValues::sporesSurvival,
    &LifeCycleValues::latentLesionsSurvival, &LifeCycleValues::sporulatingLesionsSurvival};
// Paired by index with kMembers: a refusal's field must equal the entry for the value it refuses.
const char* const kFields[] = {"infectionEfficiency",       "latentPeriod",    "infectiousPeriod",
                               "sporulationRate",           "sporeDeposition", "lesionLimit",
                               "overwinteringFactor",       "sporesSurvival",  "latentLesionsSurvival",
                               "sporulatingLesionsSurvival"};

// The life cycle values as an array, in the dialog's order.
std::array<double, 10> all(const LifeCycleValues& v) {
    // Copies the values into an array so that two whole sets can be compared with one EXPECT_EQ.
    std::array<double, 10> a{};
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = v.*kMembers[i];
    return a;
}

}  // namespace

// Every value here is different, so a value stored into the wrong member would fail one of the
// checks below.
TEST_F(FungusStore, LifeCycleStoresEveryValueInItsPlace) {
    LifeCycleValues v;
    const double values[] = {1.5, 2.5, 3.5, 4.5, 0.55, 6.5, 7.5, 0.85, 0.95, 1.0};
    for (std::size_t i = 0; i < std::size(kMembers); ++i) v.*kMembers[i] = values[i];
    EXPECT_FALSE(storeLifeCycle(s, v));
    // The last three values land in the daily survival of the spores, the latent lesions and the
    // sporulating lesions compartments.
    const auto& lc = s.lifeCycle;
    EXPECT_EQ(lc.infectionEfficiency, 1.5);
    EXPECT_EQ(lc.latentPeriod, 2.5);
    EXPECT_EQ(lc.infectiousPeriod, 3.5);
    EXPECT_EQ(lc.sporulationRate, 4.5);
    EXPECT_EQ(lc.sporeDeposition, 0.55);
    EXPECT_EQ(lc.lesionLimit, 6.5);
    EXPECT_EQ(lc.overwinteringFactor, 7.5);
    EXPECT_EQ(lc.spores.dailySurvival, 0.85);
    EXPECT_EQ(lc.latentLesions.dailySurvival, 0.95);
    EXPECT_EQ(lc.sporulatingLesions.dailySurvival, 1.0);

    // Values the model does not divide by may be 0.
    for (std::size_t i : {0u, 3u, 4u, 6u, 7u, 8u, 9u}) {
        // Indices 1, 2 and 5 (latent period, infectious period, lesion limit) are left out,
        // because those must be greater than 0.
        LifeCycleValues w = lifeCycleValues(s);
        w.*kMembers[i] = 0.0;
        EXPECT_FALSE(storeLifeCycle(s, w)) << kFields[i];
        EXPECT_EQ(lifeCycleValues(s).*kMembers[i], w.*kMembers[i]);
    }
}

TEST_F(FungusStore, LifeCycleRefusesNonFiniteValuesAndNonPositiveDivisors) {
    const LifeCycleValues before = lifeCycleValues(s);
    for (std::size_t i = 0; i < std::size(kMembers); ++i) {
        const bool divisor = i == 1 || i == 2 || i == 5;
        std::vector<double> refused = {inf, -inf, notANumber};
        // The three divisors also refuse 0, -0.0, a negative value and the negative subnormal
        // -1e-320; the other values refuse only the infinities and NaN.
        if (divisor) refused.insert(refused.end(), {0.0, -0.0, -3.0, -1e-320});
        for (double bad : refused) {
            SCOPED_TRACE(std::string(kFields[i]) + " = " + std::to_string(bad));
            LifeCycleValues v = before;
            // Halving every value first means the comparison below would catch any of them being
            // stored along with the refusal.
            for (auto m : kMembers) v.*m *= 0.5;  // every other value is a change
            v.*kMembers[i] = bad;
            const FungusRefusal r = storeLifeCycle(s, v);
            ASSERT_TRUE(r);
            EXPECT_EQ(r.field, kFields[i]);
            // A life cycle refusal never asks for the stored values to be shown again.
            EXPECT_FALSE(r.showStoredValues);
            EXPECT_EQ(all(lifeCycleValues(s)), all(before));
        }
    }
    // The first refusal in the dialog's order is named: the latent period
    // (second) before the lesion limit (sixth).
    LifeCycleValues v = before;
    v.lesionLimit = 0;
    v.latentPeriod = notANumber;
    const FungusRefusal r = storeLifeCycle(s, v);
    EXPECT_EQ(r.field, "latentPeriod");
    // The message names the value by its dialog label, not by the field name.
    EXPECT_NE(r.message.find("Latent Period"), std::string::npos) << r.message;
}

// There are three outcomes. Stored means no refusal. NotLegal is a refusal with the fixed
// conversion message, showStoredValues set and no field. Refused names a field. From the cases: an
// initial inoculum of 0 or -0.0, or release days of 0, give NotLegal. Release days must lie from 1
// to 32767. Immigrant spores of 1.5e15 are refused even for 3 days, while 1e15 for 32767 days is
// stored.
TEST_F(FungusStore, InoculumChecks) {
    enum Outcome { Stored, NotLegal, Refused };
    struct Case {
        double initial;
        int days;
        double immigrant;
        Outcome outcome;
        const char* field;  // named by a refusal
    } cases[] = {
        {-5, 3, 0, Stored, ""},  // negative inoculum and no immigration are accepted
        {1e-300, 1, -2, Stored, ""},
        {12, 32767, 1e15, Stored, ""},
        {-1e15, 1, 1e15, Stored, ""},
        {12, 3, 1.5e15, Refused, "immigrantSporesPerDay"},  // the season's sums would overflow
        {1e99, 3, 0, Refused, "initialInoculum"},
        {0, 35, 1, NotLegal, ""},
        {-0.0, 35, 1, NotLegal, ""},
        {5000, 0, 1, NotLegal, ""},
        {0, -3, inf, NotLegal, ""},  // the inoculum's own check comes first
        {5000, -3, 1, Refused, "inoculumReleaseDays"},
        {5000, -1, 1, Refused, "inoculumReleaseDays"},
        {5000, 32768, 1, Refused, "inoculumReleaseDays"},
        {inf, 3, 1, Refused, "initialInoculum"},
        {notANumber, 3, 1, Refused, "initialInoculum"},
        {-inf, -3, 1, Refused, "initialInoculum"},
        {5000, 3, inf, Refused, "immigrantSporesPerDay"},
        {5000, 3, notANumber, Refused, "immigrantSporesPerDay"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.initial) + ", " + std::to_string(c.days) + ", " + std::to_string(c.immigrant));
        // Each case starts from the built-in defaults, and before is read after the reset, so a
        // refused case is compared with untouched values.
        resetToBuiltInDefaults(s, ui(doc));
        const InoculumValues before = inoculumValues(s);
        const FungusRefusal r = storeInoculum(s, {c.initial, c.days, c.immigrant});
        const InoculumValues after = inoculumValues(s);
        if (c.outcome == Stored) {
            EXPECT_FALSE(r) << r.message;
            EXPECT_EQ(after.initialInoculum, c.initial);
            EXPECT_EQ(after.releaseDays, c.days);
            EXPECT_EQ(after.immigrantSporesPerDay, c.immigrant);
            continue;
        }
        ASSERT_TRUE(r);
        // Only NotLegal asks for the stored values to be shown again.
        EXPECT_EQ(r.showStoredValues, c.outcome == NotLegal);
        if (c.outcome == NotLegal) {
            EXPECT_EQ(r.message, " You have entered a string which cannot be converted to a legal value.");
        }
        EXPECT_EQ(r.field, c.field);
        EXPECT_EQ(after.initialInoculum, before.initialInoculum);
        EXPECT_EQ(after.releaseDays, before.releaseDays);
        EXPECT_EQ(after.immigrantSporesPerDay, before.immigrantSporesPerDay);
    }
}
