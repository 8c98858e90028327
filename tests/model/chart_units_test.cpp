// The chart's logical units, shared by the chart, the profile and the spray
// markers: the same places as the formulas each of them used to write out.
#include <gtest/gtest.h>

#include <cmath>

#include "model/chart_units.h"

using namespace sporavel::units;

static_assert(chartX(0) == 200 && chartX(7) == 340 && chartY(0) == kAxisY && chartY(100) == kTopY);
static_assert(kTopY == 100 && kAxisY == 1100 && kMarkerRow == 1120 && kWeekUnits == 140);

TEST(ChartUnits, DaysAndValuesGoThereAndBackAsBefore) {
    for (int d = -3; d <= 400; ++d) {
        EXPECT_EQ(chartX(d), 20 * d + 200);
        EXPECT_EQ(chartX(static_cast<double>(d)), 20.0 * d + 200.0);
        EXPECT_EQ(dayAt(chartX(d)), d);
    }
    // Whole units round toward zero, as integer division does.
    const struct {
        int x, day;
    } days[] = {{199, 0}, {200, 0}, {219, 0}, {220, 1}, {181, 0}, {180, -1}, {161, -1}, {2000, 90}};
    for (const auto& c : days) EXPECT_EQ(dayAt(c.x), c.day) << c.x;
    const struct {
        int y, value;
    } values[] = {{1100, 0}, {1101, 0}, {1091, 0}, {1090, 1}, {100, 100}, {95, 100}, {1120, -2}};
    for (const auto& c : values) EXPECT_EQ(valueAt(c.y), c.value) << c.y;
    // Exact places of any value, and back.
    for (double v : {0.0, 0.1, 33.333333333333336, 99.99, 100.0, -5.5, 1e-9}) {
        EXPECT_EQ(chartY(v), 1100.0 - 10.0 * v);
        EXPECT_EQ(valueAt(chartY(v)), (1100.0 - chartY(v)) / 10.0);
        EXPECT_EQ(dayAt(chartX(v)), (chartX(v) - 200.0) / 20.0);
    }
}
