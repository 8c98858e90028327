// The season chart: its chart-unit geometry and the one painting routine,
// drawing on any QPainter (the window's surface, an image, an export).
//
// Chart units: 3200 across the screen width and 1400 down 14/20 of the screen
// height; day d of the season at x = 200 + 20 d, a value v (0..100) at
// y = 1100 - 10 v. All scales derive from the screen size read once at
// start-up, not from the window size.
#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

#include "ui/common/screen_metrics.h"

class QPainter;

namespace sporavel {
struct Scenario;
struct DayRecord;
}  // namespace sporavel

namespace sporavel::desktop {

struct Comparison;

// What the chart shows: the screen it was scaled for, the client area, the
// week it is scrolled to and another saved season shown beside the open one.
struct ChartView {
    ScreenMetrics screen;
    int clientWidth = 0;
    int clientHeight = 0;
    int scrollWeek = 0;
    const Comparison* comparison = nullptr;  // see comparison.h; owned by the chart window

    int pixelX(double x) const;  // chart x to the client area's pixel column
    int pixelY(double y) const;  // chart y to the client area's pixel row
    QPoint pixel(double x, double y) const { return {pixelX(x), pixelY(y)}; }
    double chartX(double px) const;
    double chartY(double py) const;
    int viewportHeight() const { return screen.screenHeight * 14 / 20; }
};

// The days the chart's axis spans: the season's length, or with a comparison
// the longer of the two seasons (they are lined up by day of season).
int chartDays(const Scenario& s, const ChartView& v);
// The upper end of the week scroll range (0 while no season is in progress).
int maxScrollWeek(const Scenario& s, const ChartView& v);
// Where a thumb left at `week` must go: 0..maxScrollWeek.
int clampScrollWeek(const Scenario& s, const ChartView& v, int week);
// Weeks one page of the week scroll bar moves.
int weekPage(const ChartView& v);

// The colour and pen width of curve k (0..9).
QColor curveColour(const Scenario& s, int k);
int curvePenWidth(const ScreenMetrics& m);

// Segment of one curve from day record r to r + 1.
void plotSegment(QPainter& p, const ChartView& v, double fromValue, double toValue, int r);

// The whole chart of the client area: white ground, and while a season is in
// progress the axis, week ticks, dates, the date line and the visible curves
// (with a comparison: its dashed curves behind them and its legend).
// `font` is the program's font; every text is drawn with it.
void paintChart(QPainter& p, const Scenario& s, const ChartView& v, const QFont& font);
// The visible curves of `records` from record first to last + 1, in the
// scenario's colours, View toggles and residue scales, the lesions at the
// divisor grown from `divisor`; solid, or dashed (Qt::CustomDashLine) for
// another season drawn behind the open one.
void paintCurves(QPainter& p, const Scenario& s, const ChartView& v, const std::vector<DayRecord>& records, int first,
                 int last, double divisor, Qt::PenStyle style);
// The curves of days first..last (0-based), as the run step extends them.
void paintStretch(QPainter& p, const Scenario& s, const ChartView& v, int first, int last);
// The date line band, white, with "Today is " and the date of day number `day`.
void paintDateLine(QPainter& p, const Scenario& s, const ChartView& v, const QFont& font, int day);
// The pixel band of the date line across the client area.
QRect dateLineBand(const ChartView& v);
// The lesion divisor in force for the segment of day record r to r + 1, as a
// full paint grows it from 1.0 along the season.
double lesionDivisorFor(const Scenario& s, int r, double divisor = 1.0, int from = 0);

// The hint a newcomer sees in the empty chart before any season has been run
// (no season in progress, year 0). The window draws it over the chart; it is
// no part of the chart's painting, so figures never have it.
bool showsStartHint(const Scenario& s);
QStringList startHintLines();
void paintStartHint(QPainter& p, const ChartView& v, const QFont& font);
// The pixels its lines cover.
QRect startHintRect(const ChartView& v, const QFont& font);

// The week ticks of the day axis with their labels.
struct Tick {
    int x = 0;           // chart x
    QString dayLabel;    // the day of the month, at (x, 1150)
    QString monthLabel;  // the month, at (x, 1210), or empty
};
std::vector<Tick> weekTicks(const Scenario& s, const ChartView& v);

// The ruler at the left of the chart, `width` x `height` pixels.
void paintRuler(QPainter& p, int width, int height, const QFont& font);
// Its place in the client area, in pixels.
QRect rulerRect(const ScreenMetrics& m);
// The day scroll bar's place, in pixels (`barHeight` is the style's).
QRect dayBarRect(const ChartView& v, int barHeight);

// The mouse readout for a point of the client area, in pixels.
struct Readout {
    int day = 0;
    int value = 0;
    QString date;
    QString valueText;
    QRect box;       // the pixels the texts may cover
    QPoint dateAt;   // anchor of the date text (top, left or right edge)
    QPoint valueAt;  // anchor of the value text
    bool alignRight = false;
};
std::optional<Readout> readoutAt(const Scenario& s, const ChartView& v, QPoint point);
void paintReadout(QPainter& p, const Readout& r, const QFont& font);

}  // namespace sporavel::desktop
