// The decimal rule of the dialogs' fields, the untouched-field rule and the
// value checks shared by the dialogs, the season start and the sweeps.
#include <gtest/gtest.h>

#include <cmath>

#include "model/checks.h"
#include "model/numbers.h"
#include "support/test_support.h"

using namespace sporavel;

// Takes the leading number of the text and ignores the rest. Unlike strtod, "nan", "inf" and hex
// text read as 0 ("0x10" stops after its "0"), a comma is no decimal point, and a dangling
// exponent such as "1e+" is dropped.
TEST(DecimalRule, TakesTheLeadingNumber) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"12abc", 12}, {"abc", 0}, {" 3.5e1", 35}, {"\t-2.5", -2.5}, {"+.5", 0.5}, {"5.", 5},  {".", 0},
                 {"-", 0},      {"1e", 1},  {"1e+", 1},     {"2E-1x", 0.2},   {"nan", 0},   {"inf", 0}, {"0x10", 0},
                 {"", 0},       {"  ", 0},  {"1,5", 1},     {"-0", 0},        {"007", 7}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(readDecimal(c.text), c.value) << '"' << c.text << '"';
    // An overflowing exponent yields infinity rather than failing, which the checks below then
    // refuse.
    EXPECT_TRUE(std::isinf(readDecimal("1e999")));
    // The whole-number rule truncates at the decimal point and does not apply exponents, so "-7e2"
    // gives -7.
    EXPECT_EQ(readWhole(" 42.9"), 42);
    EXPECT_EQ(readWhole("-7e2"), -7);
    EXPECT_EQ(readWhole("x1"), 0);
    // Too large a number is clamped to the largest int instead of wrapping.
    EXPECT_EQ(readWhole("99999999999"), 2147483647);
}

// Arguments are the field's current text, the text it was shown with, and the stored value.
TEST(DecimalRule, UntouchedFieldsKeepWhatTheirTextWouldLose) {
    // Shown and stored as shown: rounded.
    EXPECT_DOUBLE_EQ(fieldValue("0.33", "0.33", 1.0 / 3.0), 0.33);
    EXPECT_DOUBLE_EQ(fieldValue("   3", "   3", 2.7), 3.0);
    // A nonzero value shown as 0 is kept.
    EXPECT_DOUBLE_EQ(fieldValue("  0.0000", "  0.0000", 0.00001), 0.00001);
    EXPECT_DOUBLE_EQ(fieldValue("0.00", "0.00", 0.001), 0.001);
    // Typed: taken as typed, also 0.
    EXPECT_DOUBLE_EQ(fieldValue("0", "0.00", 0.001), 0.0);
    EXPECT_EQ(formatReal("%-10lg", 15000123), "1.50001e+07");
    // This is the text the untouched-field case above was shown with.
    EXPECT_EQ(formatReal("%8.4lf", 0.00001), "  0.0000");
    EXPECT_EQ(formatWhole("%-3d", 140), "140");
}

TEST(ValueChecks, RefuseWhatTheModelCannotRunWith) {
    EXPECT_EQ(checkValue("latentPeriod", "Latent Period", 0.0), "Latent Period must lie between 0.01 and 1e6.");
    // Negative zero compares equal to 0, so it fails the strict "greater than" rule.
    EXPECT_EQ(checkValue("ed50SporeMortality", "ED50", -0.0), "ED50 must be greater than 0.");
    EXPECT_EQ(checkValue("weatheringRate", "Weathering Rate", -9.9), "Weathering Rate must lie between 0 and 10.");
    EXPECT_EQ(checkValue("doseResponseSlope", "Slope", -1.0), "Slope must be 0 or more.");
    EXPECT_FALSE(checkValue("ed50Sporulation", "x", -1.0).empty());
    EXPECT_TRUE(checkValue("ed50Sporulation", "x", 0.01).empty());
    EXPECT_FALSE(checkValue("mutationRate", "Mutation Rate", 100.5).empty());
    EXPECT_FALSE(checkValue("resistancePercent", "r", -0.1).empty());
    // The upper bound of 100 is inclusive.
    EXPECT_TRUE(checkValue("resistancePercent", "r", 100.0).empty());
    EXPECT_FALSE(checkValue("inoculumReleaseDays", "days", 0).empty());
    EXPECT_FALSE(checkValue("seasonLength", "Length of Season", 1000).empty());
    // Season length is refused at 1000 and accepted at 999.
    EXPECT_TRUE(checkValue("seasonLength", "Length of Season", 999).empty());
    EXPECT_FALSE(checkValue("cost", "Fungicide Cost", INFINITY).empty());
    EXPECT_FALSE(checkValue("cost", "Fungicide Cost", -3.0).empty());
    EXPECT_TRUE(checkValue("spareParameter", "Spare", -3.0).empty());  // no rule but finiteness
}

TEST(ValueChecks, ScenarioCheckNamesTheField) {
    Scenario s = builtInScenario();
    // An empty string means no refusal.
    EXPECT_EQ(checkScenario(s), "");
    s.lifeCycle.latentPeriod = 0.0;
    EXPECT_EQ(checkScenario(s), "Latent Period must lie between 0.01 and 1e6.");
    // The latent period is restored so the fungicide's value is the only refusal left to report.
    s.lifeCycle.latentPeriod = 5.0;
    s.fungicides[3].resistanceLevel = NAN;
    // Only the field's title is checked, not the rest of the message.
    EXPECT_NE(checkScenario(s).find("Resistance Level of Benzimidazole"), std::string::npos);
}
