// The chart's logical units: the season chart, the susceptibility profile
// and the spray markers place days and values (susceptibility, residues and
// resistance in %) in the same units, whatever the window's size. Day d
// stands at x = 20 d + 200; value v at y = 1100 - 10 v (so 0 lies on the
// time axis at y = 1100 and 100 at y = 100); the spray markers sit on the row
// y = 1120 under the axis; the chart scrolls by weeks of 140 units.
#pragma once

namespace sporavel::units {

inline constexpr int kDayWidth = 20;                       // across, one day
inline constexpr int kDayZeroX = 200;                      // x of day 0
inline constexpr int kAxisY = 1100;                        // y of value 0: the time axis
inline constexpr int kValueHeight = 10;                    // down, one unit of value (1 %)
inline constexpr int kTopY = kAxisY - 100 * kValueHeight;  // y of value 100
inline constexpr int kMarkerRow = 1120;                    // y of the spray markers
inline constexpr int kWeekUnits = 7 * kDayWidth;

// Where day `day` and value `value` stand, in whole units or exactly.
constexpr int chartX(int day) { return kDayWidth * day + kDayZeroX; }
constexpr double chartX(double day) { return kDayWidth * day + kDayZeroX; }
constexpr int chartY(int value) { return kAxisY - kValueHeight * value; }
constexpr double chartY(double value) { return kAxisY - kValueHeight * value; }

// The day and the value at a place: whole ones rounded toward zero, or exact.
constexpr int dayAt(int x) { return (x - kDayZeroX) / kDayWidth; }
constexpr double dayAt(double x) { return (x - kDayZeroX) / static_cast<double>(kDayWidth); }
constexpr int valueAt(int y) { return (kAxisY - y) / kValueHeight; }
constexpr double valueAt(double y) { return (kAxisY - y) / static_cast<double>(kValueHeight); }

}  // namespace sporavel::units
