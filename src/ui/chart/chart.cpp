/*
 * Draws the season chart and its side parts: the time axis with week ticks, the "Today is" date
 * line, each day's curves, an optional comparison season, the start hint, the value ruler, and the
 * pointer readout. ChartView maps chart units to pixels with a fixed scale per screen width,
 * shifted by whole scrolled weeks. paintChart draws everything in order, and paintStretch redraws
 * only the days just added. paintStretch grows the lesion divisor the same way a full paint does,
 * so the two agree. The readout and hint helpers return rectangles or positions so callers can
 * repaint only what changed.
 */
#include "ui/chart/chart.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <string>

#include "model/chart_units.h"
#include "model/dates.h"
#include "model/lists.h"
#include "model/scenario.h"
#include "ui/chart/comparison.h"

namespace sporavel::desktop {

namespace {

// One screen width is 3200 chart units, whatever the window width. One viewport height is 1400
// units.
constexpr double kUnitsAcross = 3200.0;
constexpr double kUnitsDown = 1400.0;

// Rounds half up and clamps to ±1e9 so the int cast cannot overflow. NaN fails `v > -1e9` and
// becomes the low bound.
int roundToInt(double v) {
    if (!(v > -1e9)) return -1000000000;  // NaN and far off the left/top
    if (v > 1e9) return 1000000000;
    return static_cast<int>(std::floor(v + 0.5));
}

// Text with its top-left corner at a pixel point.
void textTopLeft(QPainter& p, const QFontMetrics& fm, QPoint at, const QString& text) {
    p.drawText(QPoint(at.x(), at.y() + fm.ascent()), text);
}

QString date(const Scenario& s, int day, DateMode mode) { return QString::fromStdString(seasonDate(s, day, mode)); }

}  // namespace

int ChartView::pixelX(double x) const {
    // Scrolling subtracts whole weeks in chart units before scaling. With screenWidth 1600 and no
    // scroll, x 800 maps to pixel 400.
    return roundToInt((x - units::kWeekUnits * scrollWeek) * screen.screenWidth / kUnitsAcross);
}

int ChartView::pixelY(double y) const { return roundToInt(y * viewportHeight() / kUnitsDown); }

double ChartView::chartX(double px) const {
    return px * kUnitsAcross / screen.screenWidth + units::kWeekUnits * scrollWeek;
}

double ChartView::chartY(double py) const { return py * kUnitsDown / viewportHeight(); }

int chartDays(const Scenario& s, const ChartView& v) {
    const int own = s.seasonLength;
    return v.comparison ? std::max(own, otherSeasonLength(*v.comparison)) : own;
}

int maxScrollWeek(const Scenario& s, const ChartView& v) {
    if (!s.seasonInProgress || v.screen.screenWidth <= 0) return 0;
    // The weeks the client area shows, less the left sixteenth taken by the ruler. A client as
    // wide as the screen shows about 21.4 weeks.
    const double weeks = (static_cast<double>(v.clientWidth) / v.screen.screenWidth - 0.0625) * 22.857142857142858;
    // A 140-day season gives 20 − 21.4 + 2 = 0.6, which truncates to 0. Partial weeks of the
    // season are dropped by the integer division.
    const double m = (chartDays(s, v) / 7) - weeks + 2.0;
    return m >= 0 ? static_cast<int>(m) : 0;
}

int clampScrollWeek(const Scenario& s, const ChartView& v, int week) {
    return std::clamp(week, 0, maxScrollWeek(s, v));
}

int weekPage(const ChartView& v) { return v.clientWidth / 28 - 1; }

QColor curveColour(const Scenario& s, int k) {
    const Colour& c = s.curveColours[k];
    return QColor(c.red, c.green, c.blue);
}

// One pixel of pen per 1000 screen pixels, at least 1. A 2560-wide screen gives 2.
int curvePenWidth(const ScreenMetrics& m) { return std::max(1, m.screenWidth / 1000); }

void plotSegment(QPainter& p, const ChartView& v, double fromValue, double toValue, int r) {
    const double yFrom = truncToInt16(units::chartY(fromValue));
    const double yTo = truncToInt16(units::chartY(toValue));
    const double xFrom = truncToInt16(units::chartX(r - 1));
    const double xTo = truncToInt16(units::chartX(r));
    // Record r is drawn at day r−1 and record r+1 at day r.
    p.drawLine(v.pixel(xFrom, yFrom), v.pixel(xTo, yTo));
}

// Replays paintCurves' divisor growth over records from+1 through r+1, capped at the last record.
// It multiplies by 10 until each lesion count over the divisor is at most 100, stopping before the
// divisor would become infinite. Lesions 50, 350 and 2000 give 1, then 10, then 100.
double lesionDivisorFor(const Scenario& s, int r, double divisor, int from) {
    const int last = std::min<int>(r + 1, static_cast<int>(s.dayRecords.size()) - 1);
    for (int i = from + 1; i <= last; ++i)
        while (s.dayRecords[i].lesions / divisor > 100.0 && std::isfinite(divisor * 10.0)) divisor *= 10.0;
    return divisor;
}

void paintCurves(QPainter& p, const Scenario& s, const ChartView& v, const std::vector<DayRecord>& records, int first,
                 int last, double divisor, Qt::PenStyle style) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    std::array<QPen, kCurveCount> pens;
    const int width = curvePenWidth(v.screen);
    for (int k = 0; k < kCurveCount; ++k) {
        pens[k] = QPen(curveColour(s, k), width, style, Qt::FlatCap);
        // With a custom dash style, the pens draw 3 on and 3 off.
        if (style == Qt::CustomDashLine) pens[k].setDashPattern({3.0, 3.0});
    }
    const auto& vis = s.curveVisible;
    // Needs records[last + 1]. Curves 0–3 are residues times their scale, 4–7 resistances, 8
    // lesions over the divisor, and 9 loss percent.
    for (int r = first; r <= last; ++r) {
        const DayRecord& A = records[r];
        const DayRecord& B = records[r + 1];
        for (int j = 0; j < 4; ++j) {
            if (vis[j]) {
                p.setPen(pens[j]);
                plotSegment(p, v, A.residue[j] * s.residueScale[j], B.residue[j] * s.residueScale[j], r);
            }
            if (vis[4 + j]) {
                p.setPen(pens[4 + j]);
                plotSegment(p, v, A.resistance[j], B.resistance[j], r);
            }
        }
        while (B.lesions / divisor > 100.0 && std::isfinite(divisor * 10.0)) divisor *= 10.0;
        if (vis[8]) {
            p.setPen(pens[8]);
            plotSegment(p, v, A.lesions / divisor, B.lesions / divisor, r);
        }
        if (vis[9]) {
            p.setPen(pens[9]);
            plotSegment(p, v, A.lossPercent, B.lossPercent, r);
        }
    }
    p.restore();
}

void paintStretch(QPainter& p, const Scenario& s, const ChartView& v, int first, int last) {
    if (first < 0) first = 0;
    // Capping `last` at size−2 keeps `records[last + 1]` in range. With fewer than two records,
    // nothing is drawn.
    last = std::min<int>(last, static_cast<int>(s.dayRecords.size()) - 2);
    if (last < first) return;
    // The divisor in force before the stretch, as the full paint grows it.
    const double divisor = first > 0 ? lesionDivisorFor(s, first - 1) : 1.0;
    paintCurves(p, s, v, s.dayRecords, first, last, divisor, Qt::SolidLine);
}

QRect dateLineBand(const ChartView& v) {
    // Whitening this band first erases the previous date's text.
    const int top = v.pixelY(1350), bottom = v.pixelY(1550);
    return QRect(0, top, std::max(0, v.clientWidth), bottom - top);
}

void paintDateLine(QPainter& p, const Scenario& s, const ChartView& v, const QFont& font, int day) {
    p.save();
    p.fillRect(dateLineBand(v), Qt::white);
    p.setFont(font);
    p.setPen(Qt::black);
    const QFontMetrics fm(font);
    const QString text = QStringLiteral("Today is ") + date(s, day, DateMonthDay);
    // Half the client width, in chart units, plus the scroll offset, so that pixelX maps it back
    // to the middle of the visible area. A client three quarters of the screen wide gives 1200
    // units, which is pixel 0.375 of the screen width.
    const int centre = static_cast<int>(static_cast<double>(v.clientWidth) / v.screen.screenWidth * 1600.0) +
                       units::kWeekUnits * v.scrollWeek;
    const QPoint at = v.pixel(centre, 1410);
    textTopLeft(p, fm, QPoint(at.x() - fm.horizontalAdvance(text) / 2, at.y()), text);
    p.restore();
}

std::vector<Tick> weekTicks(const Scenario& s, const ChartView& v) {
    std::vector<Tick> ticks;
    // Starting at 3 makes the first qualifying tick always carry the month. Ticks on days 3, 10,
    // 17 and 24, then 1, put the month on 3 and on 1. Day 24 is skipped without updating the
    // length.
    int previousLength = 3;
    const int days = chartDays(s, v);
    // Ticks run from day 7 up to half a week past the last day. Ticks scrolled off to the left are
    // still produced but never carry a month.
    for (int x = units::chartX(7); x <= units::chartX(days) + units::kWeekUnits / 2; x += units::kWeekUnits) {
        Tick tick;
        tick.x = x;
        const int day = units::dayAt(x);
        tick.dayLabel = date(s, day, DateDayOnly);
        // The first visible tick below the 24th, and the first of each new
        // month (a one-digit day after two-digit ones), carry the month.
        if (x >= units::chartX(0) + units::kWeekUnits * v.scrollWeek && tick.dayLabel.toInt() < 24) {
            if (tick.dayLabel.size() < previousLength) tick.monthLabel = date(s, day, DateMonthOnly);
            previousLength = static_cast<int>(tick.dayLabel.size());
        }
        ticks.push_back(tick);
    }
    return ticks;
}

void paintChart(QPainter& p, const Scenario& s, const ChartView& v, const QFont& font) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(0, 0, v.clientWidth, v.clientHeight), Qt::white);
    if (!s.seasonInProgress) {
        p.restore();
        return;
    }
    const QFontMetrics fm(font);
    p.setFont(font);
    p.setPen(QPen(Qt::black, 0));
    // Axis and week ticks.
    const int L = chartDays(s, v);
    // The axis starts 30 units left of day 0 and ends on the week boundary rounded up. A 100-day
    // season gives 15 weeks.
    p.drawLine(v.pixel(units::chartX(0) - 30, units::kAxisY),
               v.pixel(units::chartX(0) + units::kWeekUnits * ((L + 6) / 7), units::kAxisY));
    for (const Tick& tick : weekTicks(s, v)) {
        p.drawLine(v.pixel(tick.x, units::kAxisY), v.pixel(tick.x, units::kAxisY + 30));
        textTopLeft(p, fm, v.pixel(tick.x, 1150), tick.dayLabel);
        if (!tick.monthLabel.isEmpty()) textTopLeft(p, fm, v.pixel(tick.x, 1210), tick.monthLabel);
    }
    p.restore();
    paintDateLine(p, s, v, font, s.targetDay);
    // The comparison is drawn before this season's curves, so the season's own curves lie on top.
    // The legend is drawn last.
    if (v.comparison) paintComparisonCurves(p, s, *v.comparison, v);
    // Painting through currentDay−1 uses records up to currentDay.
    paintStretch(p, s, v, 0, s.currentDay - 1);
    if (v.comparison) paintComparisonLegend(p, s, *v.comparison, v, font);
}

bool showsStartHint(const Scenario& s) { return !s.seasonInProgress && s.year == 0; }

QStringList startHintLines() {
    return {"No season has been run yet.", "File > Run starts a season with the values shown in the menus.",
            "File > Open... > Examples (at the left of the dialog) has six lessons to open."};
}

namespace {

// The start hint's lines, each with its top-left pixel.
std::vector<std::pair<QString, QPoint>> startHintLayout(const ChartView& v, const QFontMetrics& fm) {
    const QStringList lines = startHintLines();
    // Centred in the chart's area above the time axis, a line and a half apart.
    const int lineStep = fm.height() * 3 / 2;
    const int centreY = v.pixelY(units::kAxisY) / 2;
    int top = centreY - (static_cast<int>(lines.size()) * lineStep) / 2;
    std::vector<std::pair<QString, QPoint>> layout;
    for (const QString& line : lines) {
        layout.emplace_back(line, QPoint((v.clientWidth - fm.horizontalAdvance(line)) / 2, top));
        top += lineStep;
    }
    return layout;
}

}  // namespace

void paintStartHint(QPainter& p, const ChartView& v, const QFont& font) {
    p.save();
    p.setFont(font);
    p.setPen(QColor(120, 120, 120));  // quiet: grey on the white chart
    const QFontMetrics fm(font);
    for (const auto& [line, at] : startHintLayout(v, fm)) textTopLeft(p, fm, at, line);
    p.restore();
}

QRect startHintRect(const ChartView& v, const QFont& font) {
    const QFontMetrics fm(font);
    QRect covered;
    for (const auto& [line, at] : startHintLayout(v, fm))
        covered |= QRect(at, QSize(fm.horizontalAdvance(line), fm.height()));
    return covered;
}

void paintRuler(QPainter& p, int width, int height, const QFont& font) {
    p.save();
    p.fillRect(QRect(0, 0, width, height), Qt::white);
    p.setPen(QPen(Qt::black, 0));
    p.setFont(font);
    const QFontMetrics fm(font);
    auto px = [&](double x, double y) {
        // The ruler has its own scale: 200 units across and 1300 down its own width and height.
        return QPoint(roundToInt(x * width / 200.0), roundToInt(y * height / 1300.0));
    };
    p.drawLine(px(197, units::kAxisY), px(197, units::kTopY));
    // A tick every 100 units from the axis upward. Only ticks off multiples of 200 get a label,
    // raised 30 units and padded to three characters.
    for (int y = units::kAxisY; y >= units::kTopY; y -= 100) {
        p.drawLine(px(170, y), px(199, y));
        if (y % 200 != 0) {
            const QString label = QString::asprintf("%3d", units::valueAt(y));
            textTopLeft(p, fm, px(30, y - 30), label);
        }
    }
    p.restore();
}

// The ruler takes the left sixteenth of the screen width. Its height matches the top of the day
// bar below it.
QRect rulerRect(const ScreenMetrics& m) { return QRect(0, 1, m.screenWidth / 16, m.screenHeight * 13 / 20); }

QRect dayBarRect(const ChartView& v, int barHeight) {
    // Starts at the ruler's right edge and loses a sixteenth of the screen width on each side.
    return QRect(v.screen.screenWidth / 16, v.screen.screenHeight * 13 / 20,
                 std::max(0, v.clientWidth - v.screen.screenWidth / 8), barHeight);
}

std::optional<Readout> readoutAt(const Scenario& s, const ChartView& v, QPoint point) {
    const int cw = v.screen.charWidth, lh = v.screen.lineHeight;
    const int x = point.x(), y = point.y();
    Readout r;
    const int yAxis = v.pixelY(units::kAxisY);
    const int right = v.clientWidth, bottom = v.clientHeight;
    // Within nine character widths of the right edge, the box flips to the pointer's left and its
    // text aligns right.
    if (x > right - 9 * cw) {
        r.alignRight = true;
        r.box.setLeft(x - 9 * cw);
        r.box.setRight(x);
    } else {
        r.box.setLeft(x);
        r.box.setRight(x + 9 * cw);
    }
    // Near the bottom or the axis, the two lines sit above the pointer. Otherwise they start two
    // lines below it.
    if (y > bottom - 4 * lh || y > yAxis - 4 * lh) {
        r.dateAt = QPoint(x, y - 2 * lh);
        r.valueAt = QPoint(x, y - lh);
        r.box.setTop(y - 2 * lh);
        r.box.setBottom(y);
    } else {
        r.dateAt = QPoint(x, y + 2 * lh);
        r.valueAt = QPoint(x, y + 3 * lh);
        r.box.setTop(y + 2 * lh);
        r.box.setBottom(y + 4 * lh);
    }
    const double X = v.chartX(x), Y0 = v.chartY(y);
    // The value is truncated after adding 1. The day is rounded to the nearest, since it is
    // positive once it passes the test below.
    r.value = static_cast<int>(std::trunc(units::valueAt(Y0) + 1.0));
    r.day = static_cast<int>(std::trunc(units::dayAt(X) + 0.5));
    // No readout for days outside 1..chartDays, values outside 0..100, or a point at or past the
    // client's right or bottom edge.
    if (r.day < 1 || r.day > chartDays(s, v) || r.value < 0 || r.value > 100) return std::nullopt;
    if (x >= right || y >= bottom) return std::nullopt;
    r.date = date(s, r.day, DateMonthDay);
    r.valueText = QString::asprintf("Y = %d", r.value);
    return r;
}

void paintReadout(QPainter& p, const Readout& r, const QFont& font) {
    p.save();
    p.setFont(font);
    p.setPen(Qt::black);
    const QFontMetrics fm(font);
    auto draw = [&](QPoint at, const QString& text) {
        // Each line sits on a white strip its own width. Right-aligned text ends at the anchor x.
        const int left = r.alignRight ? at.x() - fm.horizontalAdvance(text) : at.x();
        p.fillRect(QRect(left, at.y(), fm.horizontalAdvance(text), fm.height()), Qt::white);
        textTopLeft(p, fm, QPoint(left, at.y()), text);
    };
    draw(r.dateAt, r.date);
    draw(r.valueAt, r.valueText);
    p.restore();
}

}  // namespace sporavel::desktop
