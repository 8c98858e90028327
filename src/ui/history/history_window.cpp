/*
 * Builds, lays out and paints a two-panel chart of a scenario's season history, and hosts it in a
 * scrollable window with a readout that follows the pointer. historyData turns the scenario's
 * per-year results into HistoryData, with one colour per tracked fungicide. historyGeometry
 * derives the scales, margins, legend rows and panel rectangles from that data, a HistoryView
 * (size, first year, year count) and a font. paintHistory and the readout's hit-testing both go
 * through that geometry, so what is drawn and what is pointed at agree. The same painting feeds
 * the clipboard image and PNG/SVG files, while CSV export writes the years directly. HistoryWindow
 * owns the data and the first/count pair, keeps them in step with its scroll bar, and recomputes
 * the readout whenever the view moves.
 */
#include "ui/history/history_window.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <string>

#include "model/codepage.h"
#include "model/scenario.h"
#include "ui/common/commands.h"
#include "ui/common/key_hook.h"
#include "ui/common/picture_file.h"
#include "ui/common/prompts.h"

namespace sporavel::desktop {

// Shared fills for marked year columns: they are drawn behind the panels and also used as the
// legend's Band samples, so the key matches the chart.
const QColor kHistoryGapFill(232, 232, 232);
const QColor kHistoryOutOfControlFill(255, 214, 204);

namespace {

// k must be a valid index of the scenario's curve colour table; the callers in this file pass 4 to
// 9.
QColor colourOf(const Scenario& s, int k) {
    const Colour& c = s.curveColours[k];
    return QColor(c.red, c.green, c.blue);
}

const QColor kGrid(216, 216, 216);

// The colours of fungicides whose name no fungicide of the scenario has now
// (renamed since their season): dark, and none of them a default curve's.
const QColor kSpareColours[] = {QColor(96, 96, 96), QColor(139, 69, 19), QColor(85, 107, 47), QColor(72, 61, 139)};

// The values of the years that have them.
template <typename F>
void forValues(const HistoryData& d, F&& f) {
    // Years without values are skipped, so the scales and the fungicide list come only from years
    // that have them.
    for (const auto& y : d.years)
        if (y.values) f(*y.values);
}

// The decimals of a profit axis whose ticks are `step` apart: every label of
// the axis has the same form.
int profitDecimals(double step) {
    // Steps of 1 or more print as whole numbers. Smaller steps get ceil(-log10(step)) decimals,
    // clamped to 1..9: 0.2 gives ceil(0.699) = 1 and 0.05 gives ceil(1.301) = 2. The 1e-9 keeps a
    // step of 0.1 at 1 decimal when rounding error puts -log10 just above 1.
    if (step >= 1.0) return 0;
    return std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 1, 9);
}

QString profitLabel(double v, double step) {
    // A value within half a step of zero, such as -1e-17 from low + i*step, prints as "0".
    if (std::abs(v) < step / 2) v = 0.0;  // no "-0"
    return QString::number(v, 'f', profitDecimals(step));
}

// The lesion axis: plain numbers when every decade from 1 to 100000 fits,
// else every label as a power of ten ("1e6").
QString decadeLabel(int decade, int low, int high) {
    // Plain numbers appear only when the whole range lies in decades 0 to 5: 0..4 gives "1" to
    // "10000". A range of 0..6 gives "1e0" to "1e6" for every label, the small ones included.
    if (low >= 0 && high <= 5) return QString::number(std::pow(10.0, decade), 'f', 0);
    return QString("1e%1").arg(decade);
}

// A linear search by name. It returns nullptr both when the year has no values and when that year
// did not track the fungicide, which is what breaks a fungicide's line.
const report::TrackedResistance* resistanceOf(const report::HistoryYear& y, const std::string& name) {
    if (!y.values) return nullptr;
    for (const auto& r : y.values->resistance)
        if (r.name == name) return &r;
    return nullptr;
}

// QPainter::drawText with a point places the baseline; adding the ascent lets callers position
// text by its top-left corner, like the rest of the layout.
void text(QPainter& p, const QFontMetrics& fm, QPointF topLeft, const QString& s) {
    p.drawText(QPointF(topLeft.x(), topLeft.y() + fm.ascent()), s);
}

// A legend: a sample of each entry, then its name; the entries run on to a
// further row when the row is full.
struct LegendEntry {
    QColor colour;
    QString name;
    enum Kind { Line, Bar, Band } kind = Line;
};

// The sample and its gap take 4 average characters, then comes the name, then 2 characters of
// spacing before the next entry.
int entryWidth(const QFontMetrics& fm, const LegendEntry& e) {
    const int cw = std::max(1, fm.averageCharWidth());
    return 4 * cw + fm.horizontalAdvance(e.name) + 2 * cw;
}

// The top-left corner of each entry, from `at`, within `right`.
std::vector<QPoint> legendPlaces(const QFontMetrics& fm, QPoint at, int right,
                                 const std::vector<LegendEntry>& entries) {
    const int cw = std::max(1, fm.averageCharWidth());
    std::vector<QPoint> places;
    int x = at.x(), y = at.y();
    for (const LegendEntry& e : entries) {
        const int width = entryWidth(fm, e);
        // The trailing 2 characters of spacing may hang past `right`. An entry that still
        // overflows starts a new row, except the first entry of a row, which stays even if it is
        // too wide, so no row is left empty.
        if (x + width - 2 * cw > right && x > at.x()) {
            x = at.x();
            y += fm.height();
        }
        places.emplace_back(x, y);
        x += width;
    }
    return places;
}

int legendRows(const QFontMetrics& fm, int left, int right, const std::vector<LegendEntry>& entries) {
    const auto places = legendPlaces(fm, QPoint(left, 0), right, entries);
    // Rows are counted from the last entry's y offset: rows are fm.height() apart from y 0, so an
    // entry at 2 * height means 3 rows. No entries means no rows.
    return places.empty() ? 0 : places.back().y() / fm.height() + 1;
}

void paintLegend(QPainter& p, const QFontMetrics& fm, QPoint at, int right, const std::vector<LegendEntry>& entries) {
    const int cw = std::max(1, fm.averageCharWidth());
    const auto places = legendPlaces(fm, at, right, entries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const LegendEntry& e = entries[i];
        const int x = places[i].x(), y = places[i].y();
        // Samples are centred vertically on the text row.
        const int middle = y + fm.height() / 2;
        switch (e.kind) {
            case LegendEntry::Bar:
                p.fillRect(QRect(x, middle - fm.height() / 4, 3 * cw, fm.height() / 2), e.colour);
                break;
            case LegendEntry::Band:
                // A year's column: the fill with the panel's frame colour round it.
                p.fillRect(QRect(x, y + 1, 3 * cw, fm.height() - 2), e.colour);
                p.setPen(QPen(Qt::black, 0));
                p.drawRect(QRect(x, y + 1, 3 * cw - 1, fm.height() - 3));
                break;
            case LegendEntry::Line:
                // A line sample only: a square is a year's point.
                p.setPen(QPen(e.colour, 2));
                p.drawLine(x, middle, x + 3 * cw, middle);
                break;
        }
        // The pen is reset after each sample, because the Band and Line cases changed it.
        p.setPen(Qt::black);
        text(p, fm, QPointF(x + 4 * cw, y), e.name);
    }
}

// A name as the history keeps it (Windows-1252 bytes), as text.
QString shownName(const std::string& name) { return QString::fromStdString(cp1252ToUtf8(name)); }

bool anyYear(const HistoryData& d, report::SeasonEnd end) {
    return std::any_of(d.years.begin(), d.years.end(), [end](const auto& y) { return y.end == end; });
}

std::vector<LegendEntry> upperLegend(const HistoryData& d) {
    std::vector<LegendEntry> entries;
    // One line entry per fungicide, in d.fungicides order, which is also the order the lines are
    // drawn in; the loss entry comes last.
    for (const HistoryFungicide& f : d.fungicides) entries.push_back({f.colour, shownName(f.name) + " (%)"});
    entries.push_back({d.lossColour, "% Loss"});
    return entries;
}

std::vector<LegendEntry> lowerLegend(const HistoryData& d) {
    std::vector<LegendEntry> entries{{d.profitColour, "Profit", LegendEntry::Bar},
                                     {d.lesionColour, "Lesions (log scale, right)"}};
    // The key to the marked years.
    if (anyYear(d, report::SeasonEnd::OutOfControl))
        entries.push_back({kHistoryOutOfControlFill, "Epidemic out of control", LegendEntry::Band});
    // Each band entry appears only when some year uses that fill, checked over all years and not
    // only those in view.
    if (std::any_of(d.years.begin(), d.years.end(), [](const auto& y) { return y.gap(); }))
        entries.push_back({kHistoryGapFill, "No season end", LegendEntry::Band});
    return entries;
}

QString titleOf(const HistoryData& d) {
    // This is the chart's own title; refreshTitle builds the window title separately.
    return d.title.isEmpty() ? QString("Season History") : QString("Season History - %1").arg(d.title);
}

QFont titleFont(const QFont& font) {
    QFont bold = font;
    bold.setBold(true);
    return bold;
}

}  // namespace

// --- The picture -------------------------------------------------------------------

QColor HistoryData::colourOf(const std::string& name) const {
    // Looks the name up in its history form; a name that is not listed falls back to black.
    for (const HistoryFungicide& f : fungicides)
        if (f.name == name) return f.colour;
    return Qt::black;
}

HistoryData historyData(const Scenario& s, const QString& title) {
    HistoryData d;
    // The index into `years` is what HistoryView's first and count, indexAt and historyReadout all
    // refer to.
    d.years = report::seasonHistory(s);
    d.title = title;
    // Every fungicide tracked in some year, by its number in the scenario:
    // its line has the colour of its resistance curve on the chart.
    std::vector<std::pair<int, std::string>> found;  // (order, name)
    int spare = 0;
    forValues(d, [&](const report::SeasonValues& v) {
        for (const auto& r : v.resistance) {
            // A name already found in an earlier year is skipped, so each fungicide is listed once
            // however many years tracked it.
            if (std::any_of(found.begin(), found.end(), [&](const auto& f) { return f.second == r.name; })) continue;
            int number = 0;
            // The tracked name is matched against fungicide slots 1 to 4 of the scenario through
            // report::historyName; the first matching slot wins.
            for (int f = 1; f <= 4 && number == 0; ++f)
                if (report::historyName(s.fungicides[f].name) == r.name) number = f;
            // Names that no slot has now get orders 100, 101, ... in order of first appearance,
            // which sorts them after the four slots.
            found.emplace_back(number != 0 ? number : 100 + spare++, r.name);
        }
    });
    // stable_sort keeps first-appearance order among entries with equal order.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, name] : found) {
        // Slot f takes curve colour 4 + f - 1, so slots 1..4 map to entries 4..7. Spare names
        // cycle through the four kSpareColours, so order 104 reuses the colour of order 100.
        const QColor colour = order <= 4 ? colourOf(s, 4 + order - 1) : kSpareColours[(order - 100) % 4];
        d.fungicides.push_back({name, colour});
    }
    // Entries 8 and 9 of the same table colour the lesion and loss lines.
    d.lesionColour = colourOf(s, 8);
    d.lossColour = colourOf(s, 9);
    return d;
}

bool hasFinishedSeason(const HistoryData& d) {
    // Decides whether there is anything to chart: paintHistory, the readout and the Copy and Save
    // menu items all need at least one year with values.
    return std::any_of(d.years.begin(), d.years.end(), [](const auto& y) { return y.values.has_value(); });
}

HistoryView fittedHistoryView(const HistoryData& d, QSize size) {
    // A view of every year from the first, at the given size.
    return HistoryView{size, 0, static_cast<int>(d.years.size())};
}

QSize historyMinimumSize(const QFont& font) {
    const QFontMetrics fm(font);
    // The floors are 480 by 360 pixels, raised for large fonts: an average character 7 pixels wide
    // gives 72 * 7 = 504 pixels.
    const int cw = std::max(1, fm.averageCharWidth());
    // Room for the legends in a few rows, and for panels that hold their
    // labels one above the other.
    return QSize(std::max(480, 72 * cw), std::max(360, 26 * fm.height()));
}

// Maps a year index to the pixel centre of its column: with left 50, first 3 and pitch 40, year 5
// sits at 50 + 2.5 * 40 = 150.
double HistoryGeometry::x(int index) const { return resistancePanel.left() + (index - first + 0.5) * pitch; }

// Inside a panel's frame the axis keeps `pad` pixels free at both ends, so
// that a point at either end is drawn whole.
double HistoryGeometry::percentY(double percent) const {
    // For example, with top 40, height 201 and pad 5, 100 % maps to 45 and 0 % to 40 + 5 + 190 =
    // 235. The -1 makes the axis end on the last row inside the frame.
    return resistancePanel.top() + pad + (100.0 - percent) / 100.0 * (resistancePanel.height() - 1 - 2 * pad);
}

// The same mapping, with profitHigh at the top and profitLow at the bottom. scales makes
// profitHigh greater than profitLow, so the divisor is never zero.
double HistoryGeometry::profitY(double profit) const {
    return moneyPanel.top() + pad +
           (profitHigh - profit) / (profitHigh - profitLow) * (moneyPanel.height() - 1 - 2 * pad);
}

double HistoryGeometry::lesionsY(double lesions) const {
    // Linear in log10 between decadeHigh and decadeLow, which scales keeps apart. Lesions must be
    // above zero, and every caller checks this first.
    return moneyPanel.top() + pad +
           (decadeHigh - std::log10(lesions)) / (decadeHigh - decadeLow) * (moneyPanel.height() - 1 - 2 * pad);
}

int HistoryGeometry::indexAt(double px) const {
    // Returns -1 when there are no years or when the pixel is left or right of the resistance
    // panel. Only x is tested, so both panels share the same columns.
    if (count <= 0 || px < resistancePanel.left() || px > resistancePanel.right()) return -1;
    // The inverse of x(): px 135 with left 50 and pitch 40 gives floor(85 / 40) = 2, so the year
    // is first + 2.
    const int i = first + static_cast<int>(std::floor((px - resistancePanel.left()) / pitch));
    return i >= first && i < first + count ? i : -1;
}

namespace {

// The side of a year's point: odd, so that it is centred on its pixel.
int markerSize(const QFontMetrics& fm) { return std::max(5, fm.averageCharWidth()) | 1; }

struct Margins {
    int left = 0, right = 0;
};

void scales(const HistoryData& d, HistoryGeometry& g) {
    // low and high start at 0, so the profit axis always includes zero, and the bar base and zero
    // line lie on it.
    double low = 0.0, high = 0.0, minLesions = 0.0, maxLesions = 0.0;
    forValues(d, [&](const report::SeasonValues& v) {
        if (std::isfinite(v.profit)) {
            low = std::min(low, v.profit);
            high = std::max(high, v.profit);
        }
        // Zero, negative and non-finite lesion counts are left out because they have no logarithm;
        // minLesions stays 0 until the first usable value.
        if (v.lesions > 0.0 && std::isfinite(v.lesions)) {
            minLesions = minLesions > 0.0 ? std::min(minLesions, v.lesions) : v.lesions;
            maxLesions = std::max(maxLesions, v.lesions);
        }
    });
    // If every profit is zero, or none is finite, the range still becomes 1, so the logarithm
    // below gets a positive argument.
    if (high - low <= 0.0) high = low + 1.0;
    // Aims for about four intervals, rounded up to 1, 2, 5 or 10 times a power of ten: low -30 and
    // high 170 give raw 50, magnitude 10 and step 50.
    const double raw = (high - low) / 4.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * magnitude >= raw) {
            step = m * magnitude;
            break;
        }
    g.profitStep = step;
    // The bounds snap outward to whole steps: -30 becomes -50 and 170 becomes 200, which gives
    // five intervals.
    g.profitLow = std::floor(low / step) * step;
    g.profitHigh = std::ceil(high / step) * step;
    if (g.profitHigh <= g.profitLow) g.profitHigh = g.profitLow + step;
    if (maxLesions > 0.0) {
        // Decades also round outward: lesions from 3 to 4000 give decades 0 to ceil(3.60) = 4.
        g.decadeLow = static_cast<int>(std::floor(std::log10(minLesions)));
        g.decadeHigh = static_cast<int>(std::ceil(std::log10(maxLesions)));
    } else {
        g.decadeLow = 0;
        g.decadeHigh = 1;
    }
    // A single value that is an exact power of ten, such as 100 alone, would give equal decades;
    // adding one keeps lesionsY's divisor non-zero.
    if (g.decadeHigh <= g.decadeLow) g.decadeHigh = g.decadeLow + 1;
}

int profitTicks(const HistoryGeometry& g) {
    // The interval count is rounded because the span divided by the step can land just off a whole
    // number.
    return static_cast<int>(std::lround((g.profitHigh - g.profitLow) / g.profitStep));
}

Margins margins(const HistoryGeometry& g, const QFontMetrics& fm) {
    const int cw = std::max(1, fm.averageCharWidth());
    // The left margin holds the widest of "100" and the profit labels, and the right margin the
    // widest decade label; each adds 2 average characters of gap.
    int left = fm.horizontalAdvance("100");
    for (int i = 0; i <= profitTicks(g); ++i)
        left = std::max(left, fm.horizontalAdvance(profitLabel(g.profitLow + i * g.profitStep, g.profitStep)));
    int right = 0;
    for (int dcd = g.decadeLow; dcd <= g.decadeHigh; ++dcd)
        right = std::max(right, fm.horizontalAdvance(decadeLabel(dcd, g.decadeLow, g.decadeHigh)));
    return {left + 2 * cw, right + 2 * cw};
}

// Every `n`-th of `count` labels `spacing` pixels apart, so that labels a
// line high do not touch.
int labelEvery(double spacing, int lineHeight) {
    // A zero or negative spacing labels every tick. Otherwise a spacing of 8 with a line height of
    // 15 gives ceil(1.875) = 2, so every second tick is labelled.
    if (spacing <= 0.0) return 1;
    return std::max(1, static_cast<int>(std::ceil(lineHeight / spacing)));
}

}  // namespace

HistoryGeometry historyGeometry(const HistoryData& d, const HistoryView& v, const QFont& font) {
    const QFontMetrics fm(font);
    const QFontMetrics tm(titleFont(font));
    const int lh = fm.height();
    HistoryGeometry g;
    // The scales come first because the margins depend on the widths of their labels, and the plot
    // width depends on the margins.
    scales(d, g);
    const Margins m = margins(g, fm);
    const int width = std::max(1, v.size.width() - m.left - m.right);
    // From the top: the title, the upper legend, the upper panel, the lower
    // legend, the lower panel, the year labels and the axis's name.
    const int titleRows = tm.height() + lh / 2;
    g.upperLegendTop = titleRows;
    // Legend rows are measured from the panel's left edge to the full widget width, the same
    // bounds paintHistory passes to paintLegend, so the rows counted here match the rows painted.
    const int upperRows = legendRows(fm, m.left, v.size.width(), upperLegend(d));
    const int lowerRows = legendRows(fm, m.left, v.size.width(), lowerLegend(d));
    // The fixed height covers the title, both legends, three half-line gaps (after the upper
    // legend, the upper panel and the lower legend) and three lines under the lower panel for the
    // year labels and the "Year" name.
    const int fixed = titleRows + (upperRows + lowerRows) * lh + 3 * (lh / 2) + 3 * lh;
    // The panels share what is left, at least 20 pixels even in a very short window; the upper
    // panel takes the smaller half when the height is odd.
    const int plots = std::max(20, v.size.height() - fixed);
    const int upper = plots / 2;
    g.resistancePanel = QRect(m.left, g.upperLegendTop + upperRows * lh + lh / 2, width, upper);
    g.lowerLegendTop = g.resistancePanel.bottom() + 1 + lh / 2;
    g.moneyPanel = QRect(m.left, g.lowerLegendTop + lowerRows * lh + lh / 2, width, plots - upper);
    // first is clamped into the years and count to the years left after it, so a first past the
    // end becomes the last year, with a count of at most 1.
    g.first = std::clamp(v.first, 0, std::max(0, static_cast<int>(d.years.size()) - 1));
    g.count = std::clamp(v.count, 0, static_cast<int>(d.years.size()) - g.first);
    // Every year in view gets an equal column; a count of 0 still divides by 1.
    g.pitch = static_cast<double>(width) / std::max(1, g.count);
    // A padding of half a marker plus 2 keeps points at either end of each axis whole inside the
    // frame.
    g.pad = markerSize(fm) / 2 + 2;
    return g;
}

QStringList lesionAxisLabels(const HistoryGeometry& g) {
    QStringList labels;
    // One label per decade, both ends included.
    for (int dcd = g.decadeLow; dcd <= g.decadeHigh; ++dcd) labels << decadeLabel(dcd, g.decadeLow, g.decadeHigh);
    return labels;
}

QStringList profitAxisLabels(const HistoryGeometry& g) {
    QStringList labels;
    for (int i = 0; i <= profitTicks(g); ++i) labels << profitLabel(g.profitLow + i * g.profitStep, g.profitStep);
    return labels;
}

int visibleYears(const HistoryData& d, QSize size, const QFont& font) {
    const QFontMetrics fm(font);
    const HistoryGeometry g = historyGeometry(d, fittedHistoryView(d, size), font);
    // A column is as wide as a four-digit number plus 2 characters. The panel width comes from the
    // margins, which depend on the scales over all years and not on the view.
    const int column = fm.horizontalAdvance("0000") + 2 * std::max(1, fm.averageCharWidth());
    // A 600-pixel panel with 40-pixel columns shows 15 years; at least one year is shown at any
    // width.
    return std::max(1, g.resistancePanel.width() / column);
}

void paintHistory(QPainter& p, const HistoryData& d, const HistoryView& v, const QFont& font) {
    // Every path out restores the painter, including the early return, so the caller's pen, font
    // and hints come back unchanged.
    p.save();
    // Antialiasing is off so that grid lines, frames and square markers land on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(QPoint(0, 0), v.size), Qt::white);
    p.setFont(font);
    const QFontMetrics fm(font);
    const int lh = fm.height();
    const int cw = std::max(1, fm.averageCharWidth());
    // Without any year that has values there are no scales to draw, so only a centred message is
    // painted.
    if (!hasFinishedSeason(d)) {
        p.setPen(Qt::black);
        p.drawText(QRect(QPoint(0, 0), v.size), Qt::AlignCenter, "No finished season yet.");
        p.restore();
        return;
    }
    const HistoryGeometry g = historyGeometry(d, v, font);
    const QRect& top = g.resistancePanel;
    const QRect& bottom = g.moneyPanel;
    const int first = g.first, last = g.first + g.count - 1;
    const int n = static_cast<int>(d.years.size());

    // The title: the document's name.
    {
        p.setPen(Qt::black);
        p.setFont(titleFont(font));
        const QFontMetrics tm(p.font());
        // A long title is shortened in the middle to the width less one character on each side,
        // then centred.
        const QString title = tm.elidedText(titleOf(d), Qt::ElideMiddle, std::max(1, v.size.width() - 2 * cw));
        text(p, tm, QPointF((v.size.width() - tm.horizontalAdvance(title)) / 2.0, lh / 4.0), title);
        p.setFont(font);
    }

    // Years without values are a grey column, years out of control a
    // reddish one, through both panels.
    for (int i = first; i <= last; ++i) {
        const auto end = d.years[i].end;
        const bool outOfControl = end == report::SeasonEnd::OutOfControl;
        // Only gap and out-of-control years get a column; when both hold, the out-of-control
        // colour is used.
        if (!d.years[i].gap() && !outOfControl) continue;
        const QColor fill = outOfControl ? kHistoryOutOfControlFill : kHistoryGapFill;
        // The column edges lie half a pitch either side of the year's centre, rounded, and the
        // column is at least 1 pixel wide so that very narrow columns still show.
        const int l = static_cast<int>(std::lround(g.x(i) - g.pitch / 2)),
                  r = static_cast<int>(std::lround(g.x(i) + g.pitch / 2));
        p.fillRect(QRect(l, top.top(), std::max(1, r - l), top.height()), fill);
        p.fillRect(QRect(l, bottom.top(), std::max(1, r - l), bottom.height()), fill);
    }

    // Grid lines and axis labels, as many labels as fit one above the other.
    const int ticks = profitTicks(g);
    // Grid lines are drawn at every 20 %, but labels only every percentStep; if labelEvery returns
    // 2, labels fall at 0, 40 and 80.
    const int percentStep = 20 * labelEvery(g.percentY(0) - g.percentY(20), lh);
    // Tick spacing is measured in pixels through the axis mappings, so labels thin out as the
    // panel shrinks.
    const int profitEvery = labelEvery(g.profitY(g.profitLow) - g.profitY(g.profitLow + g.profitStep), lh);
    const int decadeEvery =
        labelEvery(g.lesionsY(std::pow(10.0, g.decadeLow)) - g.lesionsY(std::pow(10.0, g.decadeLow + 1)), lh);
    p.setPen(QPen(kGrid, 0));
    for (int pct = 0; pct <= 100; pct += 20) {
        const int y = static_cast<int>(std::lround(g.percentY(pct)));
        p.drawLine(top.left(), y, top.right(), y);
    }
    // Every profit tick gets a grid line, whether or not it is labelled.
    for (int i = 0; i <= ticks; ++i) {
        const int y = static_cast<int>(std::lround(g.profitY(g.profitLow + i * g.profitStep)));
        p.drawLine(bottom.left(), y, bottom.right(), y);
    }
    p.setPen(QPen(Qt::black, 0));
    for (int pct = 0; pct <= 100; pct += percentStep) {
        const double y = g.percentY(pct);
        const QString label = QString::number(pct);
        // Labels are right-aligned one character left of the frame and centred vertically on their
        // line.
        text(p, fm, QPointF(top.left() - cw - fm.horizontalAdvance(label), y - lh / 2.0), label);
    }
    for (int i = 0; i <= ticks; i += profitEvery) {
        const double value = g.profitLow + i * g.profitStep;
        const QString label = profitLabel(value, g.profitStep);
        text(p, fm, QPointF(bottom.left() - cw - fm.horizontalAdvance(label), g.profitY(value) - lh / 2.0), label);
    }
    // Decades get a short tick outside the right edge instead of a grid line. The modulo counts
    // from decadeLow, so the lowest decade is always labelled.
    for (int dcd = g.decadeLow; dcd <= g.decadeHigh; ++dcd) {
        const double y = g.lesionsY(std::pow(10.0, dcd));
        p.drawLine(QPointF(bottom.right() + 1, y), QPointF(bottom.right() + cw / 2 + 1, y));
        if ((dcd - g.decadeLow) % decadeEvery != 0) continue;
        text(p, fm, QPointF(bottom.right() + cw, y - lh / 2.0), decadeLabel(dcd, g.decadeLow, g.decadeHigh));
    }
    // The frames are drawn one pixel in, so their right and bottom lines fall inside the
    // rectangles that clip the data below.
    p.drawRect(top.adjusted(0, 0, -1, -1));
    p.drawRect(bottom.adjusted(0, 0, -1, -1));
    // A zero line is drawn only when the axis goes below zero; otherwise zero is the frame's
    // bottom edge.
    if (g.profitLow < 0.0) {
        const int y0 = static_cast<int>(std::lround(g.profitY(0.0)));
        p.drawLine(bottom.left(), y0, bottom.right(), y0);
    }

    // Year labels under the lower panel, as many as fit, and the axis's name.
    const int labelWidth = fm.horizontalAdvance(QString::number(d.years.back().year)) + cw;
    const int every = std::max(1, static_cast<int>(std::ceil(labelWidth / g.pitch)));
    for (int i = first; i <= last; ++i) {
        const int x = static_cast<int>(std::lround(g.x(i)));
        p.drawLine(x, bottom.bottom(), x, bottom.bottom() + cw / 2);
        // Testing the absolute index rather than the position in view keeps the labels on the same
        // years as the view scrolls.
        if (i % every != 0) continue;
        const QString label = QString::number(d.years[i].year);
        text(p, fm, QPointF(x - fm.horizontalAdvance(label) / 2.0, bottom.bottom() + lh / 2.0), label);
    }
    text(p, fm,
         QPointF(bottom.center().x() - fm.horizontalAdvance("Year") / 2.0, bottom.bottom() + lh * 1.5 + lh / 4.0),
         "Year");

    // Legends above each panel.
    paintLegend(p, fm, QPoint(top.left(), g.upperLegendTop), v.size.width(), upperLegend(d));
    paintLegend(p, fm, QPoint(bottom.left(), g.lowerLegendTop), v.size.width(), lowerLegend(d));

    const int marker = markerSize(fm);
    auto dot = [&](double x, double y, const QColor& colour) {
        p.fillRect(QRect(static_cast<int>(std::lround(x)) - marker / 2, static_cast<int>(std::lround(y)) - marker / 2,
                         marker, marker),
                   colour);
    };
    // The lines run to the neighbour years just outside the view.
    const int from = std::max(0, first - 1), to = std::min(n - 1, last + 1);
    // The line width grows with the font: a quarter of the average character, at least 1 pixel.
    const int penWidth = std::max(1, cw / 4);

    // The lower panel: profit bars, then the lesions.
    p.save();
    p.setClipRect(bottom);
    // Bars stand on the zero line, rising for a profit and falling for a loss.
    const double zero = g.profitY(0.0);
    for (int i = first; i <= last; ++i) {
        const auto& y = d.years[i];
        if (!y.values || !std::isfinite(y.values->profit)) continue;
        const double yv = g.profitY(y.values->profit);
        // Each bar is half a column wide (at least 2 pixels) and at least 1 pixel tall, so a zero
        // profit still shows.
        const double half = std::max(1.0, g.pitch / 4);
        p.fillRect(QRectF(g.x(i) - half, std::min(zero, yv), 2 * half, std::max(1.0, std::abs(yv - zero))),
                   d.profitColour);
    }
    p.setPen(QPen(d.lesionColour, penWidth));
    for (int i = from; i < to; ++i) {
        const auto& a = d.years[i];
        const auto& b = d.years[i + 1];
        // A lesion segment needs both years to have values with counts above zero; otherwise the
        // line breaks there.
        if (a.values && b.values && a.values->lesions > 0.0 && b.values->lesions > 0.0)
            p.drawLine(QPointF(g.x(i), g.lesionsY(a.values->lesions)),
                       QPointF(g.x(i + 1), g.lesionsY(b.values->lesions)));
    }
    for (int i = first; i <= last; ++i)
        if (d.years[i].values && d.years[i].values->lesions > 0.0)
            dot(g.x(i), g.lesionsY(d.years[i].values->lesions), d.lesionColour);
    p.restore();

    // The upper panel: % loss, then the resistance to each fungicide on top,
    // each in its own colour, its line broken where a year did not track it.
    p.save();
    p.setClipRect(top);
    p.setPen(QPen(d.lossColour, penWidth));
    // A loss segment needs values in both neighbouring years, so gap years break the line.
    for (int i = from; i < to; ++i)
        if (d.years[i].values && d.years[i + 1].values)
            p.drawLine(QPointF(g.x(i), g.percentY(d.years[i].values->lossPercent)),
                       QPointF(g.x(i + 1), g.percentY(d.years[i + 1].values->lossPercent)));
    // Loss points are hollow circles, drawn before the fungicide squares so that the squares sit
    // on top.
    for (int i = first; i <= last; ++i)
        if (d.years[i].values) {
            const double x = g.x(i), y = g.percentY(d.years[i].values->lossPercent);
            p.setPen(QPen(d.lossColour, penWidth));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(x, y), marker / 2.0, marker / 2.0);
            p.setBrush(Qt::NoBrush);
        }
    // Fungicides are drawn in legend order, so later ones cover earlier ones.
    for (const HistoryFungicide& f : d.fungicides) {
        p.setPen(QPen(f.colour, penWidth));
        for (int i = from; i < to; ++i) {
            const auto* a = resistanceOf(d.years[i], f.name);
            const auto* b = resistanceOf(d.years[i + 1], f.name);
            if (a && b)
                p.drawLine(QPointF(g.x(i), g.percentY(a->percent)), QPointF(g.x(i + 1), g.percentY(b->percent)));
        }
        for (int i = first; i <= last; ++i)
            if (const auto* r = resistanceOf(d.years[i], f.name)) dot(g.x(i), g.percentY(r->percent), f.colour);
    }
    p.restore();
    p.restore();
}

namespace {
// The lambda holds a reference to d, so the Picture may only be used while d lives; renderHistory
// and writeHistory both use it before they return.
Picture historyPicture(const HistoryData& d, const HistoryView& v, const QFont& font) {
    return Picture{v.size, "Sporavel season history", titleOf(d),
                   [&d, v, font](QPainter& p) { paintHistory(p, d, v, font); }};
}
}  // namespace

QImage renderHistory(const HistoryData& d, const HistoryView& v, const QFont& font) {
    return renderPicture(historyPicture(d, v, font));
}

bool writeHistory(const QString& path, const HistoryData& d, const HistoryView& v, const QFont& font, QString& error,
                  HistoryFormat format, int standardOutput) {
    // ByName picks the format from the suffix, ignoring case: "chart.PNG" becomes Png. Any other
    // suffix leaves ByName, which is refused below.
    if (format == HistoryFormat::ByName) {
        const QString suffix = QFileInfo(path).suffix().toLower();
        format = suffix == "csv"   ? HistoryFormat::Csv
                 : suffix == "png" ? HistoryFormat::Png
                 : suffix == "svg" ? HistoryFormat::Svg
                                   : HistoryFormat::ByName;
    }
    if (format == HistoryFormat::ByName) {
        error = QString("%1: the history is written as .png, .svg or .csv").arg(path);
        return false;
    }
    // The CSV is built straight from the years, without the view or the font; standardOutput is
    // passed on to the writer.
    if (format == HistoryFormat::Csv) return writeTextFile(path, report::historyCsv(d.years), error, standardOutput);
    return writePicture(path, historyPicture(d, v, font), error,
                        format == HistoryFormat::Png ? PictureFormat::Png : PictureFormat::Svg, standardOutput);
}

QStringList historyReadout(const HistoryData& d, int index) {
    // An index out of range, including indexAt's -1, gives no lines, which hides the readout.
    if (index < 0 || index >= static_cast<int>(d.years.size())) return {};
    const report::HistoryYear& y = d.years[index];
    QStringList lines{QString("Year %1").arg(y.year)};
    if (!y.values) {
        // A year without values gets only its number and the reason: still in progress, or no
        // season end.
        lines << (y.end == report::SeasonEnd::InProgress ? "Season in progress" : "Season did not end");
        return lines;
    }
    if (y.end == report::SeasonEnd::OutOfControl) lines << "Epidemic out of control (its last day)";
    // Every percentage with four decimals, money with two, lesions whole.
    for (const auto& r : y.values->resistance)
        lines << QString("%1: %2 %").arg(shownName(r.name), QString::number(r.percent, 'f', 4));
    lines << QString("Loss: %1 %").arg(QString::number(y.values->lossPercent, 'f', 4));
    lines << QString("Lesions: %1").arg(QString::number(y.values->lesions, 'f', 0));
    lines << QString("Profit: %1").arg(QString::number(y.values->profit, 'f', 2));
    // The running total and its season count come from report::totalProfit, given the years and
    // this index.
    const report::ProfitTotal total = report::totalProfit(d.years, index);
    lines << QString("Total profit: %1 in %2 season%3")
                 .arg(QString::number(total.profit, 'f', 2))
                 .arg(total.seasons)
                 .arg(total.seasons == 1 ? "" : "s");
    return lines;
}

// --- The window ---------------------------------------------------------------------

class HistoryCanvas : public QWidget {
public:
    // A child of the window it reads from: it paints the window's data and view, and passes events
    // back to the window.
    explicit HistoryCanvas(HistoryWindow& window) : QWidget(&window), m_window(window) {
        setObjectName("historyCanvas");
        // Marked opaque because paintHistory fills the whole canvas white first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Mouse tracking delivers moves with no button held, and those moves drive the readout.
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(120, 120);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintHistory(p, m_window.m_data, m_window.view(), font());
        if (m_window.m_readout.isEmpty()) return;
        // The readout box beside the pointer, inside the window.
        const QFontMetrics fm(font());
        int width = 0;
        for (const QString& line : m_window.m_readout) width = std::max(width, fm.horizontalAdvance(line));
        const int pad = std::max(2, fm.averageCharWidth() / 2);
        QRect box(0, 0, width + 2 * pad, static_cast<int>(m_window.m_readout.size()) * fm.height() + 2 * pad);
        // The box starts two characters right of and one line below the pointer. Past the right
        // edge it flips to the pointer's left, and past the bottom it moves up, but not above the
        // top.
        QPoint at = m_window.m_readoutAt + QPoint(2 * fm.averageCharWidth(), fm.height());
        if (at.x() + box.width() > this->width())
            at.setX(m_window.m_readoutAt.x() - 2 * fm.averageCharWidth() - box.width());
        if (at.y() + box.height() > height()) at.setY(std::max(0, height() - box.height()));
        box.moveTopLeft(at);
        p.fillRect(box, QColor(255, 255, 225));
        p.setPen(Qt::black);
        p.drawRect(box.adjusted(0, 0, -1, -1));
        int y = box.top() + pad;
        for (const QString& line : m_window.m_readout) {
            p.drawText(QPoint(box.left() + pad, y + fm.ascent()), line);
            y += fm.height();
        }
    }
    // The years that fit follow the canvas's width.
    void resizeEvent(QResizeEvent*) override { m_window.layoutClient(); }
    void mouseMoveEvent(QMouseEvent* e) override { m_window.showReadout(e->position().toPoint()); }
    void leaveEvent(QEvent*) override { m_window.showReadout(std::nullopt); }
    void contextMenuEvent(QContextMenuEvent* e) override {
        m_window.showReadout(std::nullopt);
        // The readout is cleared first so it does not cover the chart while the menu is open.
        m_window.showContextMenu(e->globalPos());
    }
    void wheelEvent(QWheelEvent* e) override {
        const QPoint delta = e->angleDelta();
        // The horizontal delta is used when present. A positive step moves the view one year back,
        // a negative one moves it one year forward.
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        if (step == 0) return;
        m_window.scrollRequest(Qt::Horizontal,
                               step > 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
        e->accept();
    }

private:
    HistoryWindow& m_window;
};

HistoryWindow::HistoryWindow(Document& doc, const ScreenMetrics& metrics, Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window), m_doc(doc), m_metrics(metrics), m_prompts(prompts) {
    setObjectName("HistoryWClass");
    setAttribute(Qt::WA_DeleteOnClose);
    KeyHook::shareKeys(this);
    KeyHook::closeOnCtrlW(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_canvas = new HistoryCanvas(*this);
    m_bar = new QScrollBar(Qt::Horizontal, this);
    m_bar->setObjectName("historyBar");
    m_bar->setFocusPolicy(Qt::NoFocus);
    // The bar starts with an empty range and hidden; layoutClient shows it once there are more
    // years than fit.
    m_bar->setRange(0, 0);
    m_bar->hide();
    layout->addWidget(m_canvas, 1);
    layout->addWidget(m_bar);
    // The scroll bar moves the view through setFirst. layoutClient and setFirst block its signals
    // while setting its value, so this does not loop.
    connect(m_bar, &QScrollBar::valueChanged, this, [this](int value) { setFirst(value); });
    // Placed a fifth of the screen in from the left and a sixth down, at three-fifths of the
    // screen's size.
    move(metrics.screenWidth / 5, metrics.screenHeight / 6);
    resize(metrics.screenWidth * 3 / 5, metrics.screenHeight * 3 / 5);
    m_canvas->setFocus();
    // No smaller than the labels need to stand apart.
    setMinimumSize(historyMinimumSize(m_canvas->font()) + QSize(0, m_bar->sizeHint().height()));
    refresh();
}

HistoryWindow::~HistoryWindow() {
    // If the window is destroyed while active, the document's help topic returns to its base
    // topic, as it would on deactivation.
    if (m_active) m_doc.helpContext = m_doc.baseHelpContext;
}

QWidget* HistoryWindow::canvas() const { return m_canvas; }

HistoryView HistoryWindow::view() const { return HistoryView{m_canvas->size(), m_first, m_count}; }

QImage HistoryWindow::image() const {
    QImage image = renderHistory(m_data, view(), m_canvas->font());
    return image;
}

void HistoryWindow::refresh() {
    const int n = static_cast<int>(m_data.years.size());
    // A window that showed the newest year keeps showing it as years are added.
    const bool atEnd = m_first + m_count >= n;
    m_data = historyData(m_s);
    refreshTitle();
    // Setting first to the new year count makes layoutClient's own atEnd test true, so it pins the
    // view to maxFirst.
    if (atEnd) m_first = static_cast<int>(m_data.years.size());
    layoutClient();
    // The readout is rebuilt from the new data at the pointer, or cleared when the pointer is not
    // over the canvas.
    if (m_canvas->underMouse()) showReadout(m_canvas->mapFromGlobal(QCursor::pos()));
    else showReadout(std::nullopt);
}

void HistoryWindow::refreshTitle() {
    const QString name = QString::fromStdString(m_doc.documentName).trimmed();
    setWindowTitle(name.isEmpty() ? QString(" Season History ") : QString(" Season History - %1 ").arg(name));
    // The canvas is repainted only when the name, and so the chart's title, has changed.
    if (m_data.title == name) return;
    m_data.title = name;
    m_canvas->update();
}

void HistoryWindow::layoutClient() {
    const int n = static_cast<int>(m_data.years.size());
    // A window that shows the newest year keeps it in view as it grows.
    const bool atEnd = m_first + m_count >= n;
    // The count never exceeds the number of years. maxFirst is how far the view can scroll: 30
    // years with 12 shown gives 18.
    m_count = std::min(n, visibleYears(m_data, m_canvas->size(), m_canvas->font()));
    const int maxFirst = std::max(0, n - m_count);
    m_first = atEnd ? maxFirst : std::clamp(m_first, 0, maxFirst);
    {
        // valueChanged is blocked while the range and value are set, so setFirst is not re-entered
        // partway through the layout.
        const QSignalBlocker block(m_bar);
        m_bar->setRange(0, maxFirst);
        m_bar->setPageStep(std::max(1, m_count));
        m_bar->setValue(m_first);
    }
    // The bar is shown only when there is somewhere to scroll.
    m_bar->setVisible(maxFirst > 0);
    m_canvas->update();
}

void HistoryWindow::resizeEvent(QResizeEvent* e) { QWidget::resizeEvent(e); }

void HistoryWindow::setFirst(int first) {
    const int maxFirst = std::max(0, static_cast<int>(m_data.years.size()) - m_count);
    // Requests past either end are clamped, so scrollRequest can ask for any value; an unchanged
    // first returns without repainting.
    first = std::clamp(first, 0, maxFirst);
    if (first == m_first) return;
    m_first = first;
    {
        const QSignalBlocker block(m_bar);
        m_bar->setValue(m_first);
    }
    m_canvas->update();
    // The year under a still pointer has changed, so the readout is recomputed at the same point.
    if (!m_readout.isEmpty()) showReadout(m_readoutAt);
}

void HistoryWindow::scrollRequest(Qt::Orientation, int action) {
    // One axis: the up and down keys move a year as left and right do.
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub: setFirst(m_first - 1); break;
        case QAbstractSlider::SliderSingleStepAdd: setFirst(m_first + 1); break;
        case QAbstractSlider::SliderPageStepSub: setFirst(m_first - std::max(1, m_count)); break;
        case QAbstractSlider::SliderPageStepAdd: setFirst(m_first + std::max(1, m_count)); break;
        case QAbstractSlider::SliderToMinimum: setFirst(0); break;
        // The year count is beyond maxFirst, and setFirst clamps it to the last full view.
        case QAbstractSlider::SliderToMaximum: setFirst(static_cast<int>(m_data.years.size())); break;
        default: break;
    }
}

void HistoryWindow::showReadout(std::optional<QPoint> at) {
    QStringList lines;
    // With no point or no finished season, lines stay empty and the readout clears. The point is
    // kept even when it falls outside the panels.
    if (at && hasFinishedSeason(m_data)) {
        const HistoryGeometry g = historyGeometry(m_data, view(), m_canvas->font());
        const bool inside = g.resistancePanel.contains(*at) || g.moneyPanel.contains(*at);
        // Only points inside either panel give a readout, and the year is found from x alone.
        if (inside) lines = historyReadout(m_data, g.indexAt(at->x()));
        m_readoutAt = *at;
    }
    // Returns early only when the readout was empty and stays empty; any non-empty readout
    // repaints the canvas and emits the signal, even when it is unchanged.
    if (lines == m_readout && lines.isEmpty()) return;
    m_readout = lines;
    m_canvas->update();
    emit readoutChanged();
}

bool HistoryWindow::event(QEvent* e) {
    // The help key asks for this window's topic while it is active.
    if (e->type() == QEvent::WindowActivate) {
        // While this window is active, the document's help topic is the season-history command.
        m_active = true;
        m_doc.helpContext = cmd::seasonHistory;
    } else if (e->type() == QEvent::WindowDeactivate) {
        // A dialog of this window (Export, Save As) keeps its topic.
        // Another window that became active first keeps its own topic too.
        if (m_active && !QApplication::activeModalWidget() && m_doc.helpContext == cmd::seasonHistory)
            m_doc.helpContext = m_doc.baseHelpContext;
        m_active = false;
    }
    return QWidget::event(e);
}

namespace {
QString proposedName(const Document& doc, const char* extension) {
    // The proposed name comes from the document name's base: "field.txt" gives "field-history.png"
    // in the document's folder, and an empty name gives "season-history".
    QString base = QFileInfo(QString::fromStdString(doc.documentName).trimmed()).completeBaseName();
    if (base.isEmpty()) base = "season";
    return inDocumentFolder(doc, base + "-history" + extension);
}
}  // namespace

void HistoryWindow::showContextMenu(QPoint globalPos) {
    QMenu menu(this);
    QAction* copy = menu.addAction("&Copy");
    QAction* save = menu.addAction("&Save As PNG/SVG...");
    QAction* csv = menu.addAction("&Export CSV...");
    for (QAction* a : {copy, save, csv}) a->setEnabled(hasFinishedSeason(m_data) || a == csv);
    csv->setEnabled(!m_data.years.empty());
    // Dismissing the menu returns nullptr, which matches no action, so nothing happens.
    QAction* chosen = menu.exec(globalPos);
    if (chosen == copy) copyImage();
    else if (chosen == save) saveImageAs();
    else if (chosen == csv) exportCsv();
}

// Copies the chart exactly as shown now, at the canvas size and in the current view.
void HistoryWindow::copyImage() { QGuiApplication::clipboard()->setImage(image()); }

void HistoryWindow::saveImageAs() {
    // A cancelled file choice returns here without writing anything.
    const auto path = m_prompts.chooseFile(this, FileKind::HistoryFigure, proposedName(m_doc, ".png"));
    if (!path) return;
    QString error;
    // The wait cursor is restored before any error prompt appears, so the prompt shows the normal
    // cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // writeHistory picks PNG or SVG from the chosen suffix; any other suffix comes back as an
    // error message.
    const bool written = writeHistory(*path, m_data, view(), m_canvas->font(), error);
    QApplication::restoreOverrideCursor();
    if (!written) showWriteError(m_prompts, this, error);
}

void HistoryWindow::exportCsv() {
    const auto path = m_prompts.chooseFile(this, FileKind::historyCsv, proposedName(m_doc, ".csv"));
    if (!path) return;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The CSV holds every year, not only those in view.
    const bool written = writeTextFile(*path, report::historyCsv(m_data.years), error);
    QApplication::restoreOverrideCursor();
    if (!written) showWriteError(m_prompts, this, error);
}

}  // namespace sporavel::desktop
