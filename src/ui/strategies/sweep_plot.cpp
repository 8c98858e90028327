/*
 * Draws a finished or still-running sweep as a picture and shows its rows in a sortable table.
 * With one varied parameter, paintLine draws the measure against that parameter's values. With two
 * or more, doseMapGeometry lays out a grid of cells (first parameter down, second across, the
 * third held at one chosen value) and paintMap colours each cell on a scale from range(). The
 * effective-life column is handled apart throughout: a run that went out of control first is shown
 * by its year in red, and a life not reached shows no value. SweepTableModel shows the result's
 * rows in an order of its own, kept in m_order, and keeps selections on the same combinations as
 * rows arrive, are sorted or are moved.
 */
#include "ui/strategies/sweep_plot.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "ui/common/picture_file.h"

namespace sporavel::desktop {

namespace {

// Five colour stops from lowest to highest value; scaleColour blends linearly between neighbouring
// stops.
constexpr std::array<QRgb, 5> kStops = {qRgb(68, 1, 84), qRgb(59, 82, 139), qRgb(33, 145, 140), qRgb(94, 201, 98),
                                        qRgb(253, 231, 37)};
// Grey for a cell or mark with no finite value, such as an effective life not reached.
const QColor kNoValue(200, 200, 200);

QString number(double v) { return readableNumber(v); }

// Is column `c` the effective life, where a run cut short is a failure?
bool lifeColumn(const sweep::Result& r, int c) {
    // The table's columns are the combination index, one column per varied parameter, then the
    // outcomes; the life column is third among those. For example, with two variations and an
    // until rule it is column 5, and with no until rule there is none.
    return r.settings.until.has_value() && c == static_cast<int>(r.settings.variations.size()) + 3;
}

// A row whose effective life was cut short by the epidemic, in the life column.
bool failedCell(const sweep::Result& r, const PlotChoice& c, const sweep::Row* row) {
    // A missing row (a combination not yet finished) never counts as failed.
    return row && lifeColumn(r, c.column) && sweep::lifeCutShort(r.settings, *row);
}

QString valueText(const sweep::Variation& v, std::size_t i) { return shownValue(v.values[i]); }

// The finite values of column `c` over the combinations the plot shows.
std::vector<std::uint64_t> shownCombinations(const sweep::Result& r, const PlotChoice& c) {
    // Returns combination indices, not values. With one variation these are simply 0..n-1. With
    // two or more, it walks the map's cells with the third parameter held at the chosen value.
    const auto& vars = r.settings.variations;
    std::vector<std::uint64_t> out;
    if (vars.empty()) return out;
    if (vars.size() == 1) {
        for (std::uint64_t i = 0; i < vars[0].values.size(); ++i) out.push_back(i);
        return out;
    }
    const int rows = static_cast<int>(vars[0].values.size()), cols = static_cast<int>(vars[1].values.size());
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) out.push_back(cellCombination(r, c, y, x));
    return out;
}

// A failed cell adds its out-of-control year, so the red marks stay inside the axis. Non-finite
// values are skipped.
std::pair<double, double> range(const sweep::Result& r, const PlotChoice& c) {
    double lo = INFINITY, hi = -INFINITY;
    for (std::uint64_t i : shownCombinations(r, c))
        if (const sweep::Row* row = r.find(i)) {
            const double v =
                failedCell(r, c, row) ? row->outcome.outOfControlYear : row->number(static_cast<std::size_t>(c.column));
            if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
        }
    // With nothing finite yet, there is a fixed 0..1 range so the axes can still be drawn.
    if (!std::isfinite(lo)) return {0.0, 1.0};
    // A single value is widened by 5 % on each side, or by 1 when it is zero, so that hi > lo. For
    // example, every value 40 gives 38..42, and every value 0 gives -1..1.
    if (hi == lo) return {lo - (lo == 0 ? 1 : std::fabs(lo) * 0.05), hi + (hi == 0 ? 1 : std::fabs(hi) * 0.05)};
    return {lo, hi};
}

// Red for a run that went out of control before its effective life.
const QColor kFailure(190, 30, 45);

// Round values for ticks between lo and hi: steps of 1, 2, 2.5 or 5 times a
// power of ten, at most `most` of them.
std::vector<double> niceTicks(double lo, double hi, int most) {
    // A range that is empty or reversed, or fewer than two ticks allowed, gives just the low end.
    if (!(hi > lo) || most < 2) return {lo};
    // Worked example: lo 0, hi 37, most 5 gives raw 9.25 and magnitude 1. None of 1, 2, 2.5 or 5
    // reaches 9.25, so the step stays 10 and the ticks are 0, 10, 20, 30.
    const double raw = (hi - lo) / (most - 1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10.0 * magnitude;
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (m * magnitude >= raw * (1 - 1e-9)) {
            step = m * magnitude;
            break;
        }
    std::vector<double> out;
    // Starts at the first multiple of the step at or above lo and stops past hi, with a little
    // slack at both ends for rounding.
    for (auto k = static_cast<long long>(std::ceil(lo / step - 1e-9)); k * step <= hi + step * 1e-9; ++k)
        out.push_back(k == 0 ? 0.0 : static_cast<double>(k) * step);
    if (out.empty()) out.push_back(lo);
    return out;
}

// The title names the plotted column, the third parameter's value when there is one, and how many
// rows have arrived while the sweep is partial.
QString plotTitle(const sweep::Result& r, const PlotChoice& c) {
    const auto& vars = r.settings.variations;
    QString title = columnTitle(r, c.column);
    if (vars.size() >= 3 && !vars[2].values.empty())
        title += QString(" at %1 = %2")
                     .arg(columnTitle(r, 3),
                          valueText(vars[2], static_cast<std::size_t>(std::clamp<int>(
                                                 c.thirdValue, 0, static_cast<int>(vars[2].values.size()) - 1))));
    if (r.rows.size() < r.total)
        title += QString(" (%1 of %2)").arg(r.rows.size()).arg(countText(r.total, "combination"));
    return title;
}

// The vertical split of the picture: the title on top, the plot area in the middle, the key at the
// bottom.
struct Frame {
    QRect title;
    QRect area;  // below the title, with room for axis labels
    QRect key;   // below the area: what the marks mean (empty when none is drawn)
};

// The title may wrap, but only up to four lines of room. The area takes whatever height is left
// after the title and the key, but never less than 10 pixels.
Frame frame(QSize size, const QFontMetrics& fm, const QString& title, bool key) {
    const int line = fm.height();
    Frame f;
    const QRect room(line / 2, line / 2, std::max(10, size.width() - line), 4 * line);
    const int height = fm.boundingRect(room, Qt::AlignHCenter | Qt::TextWordWrap, title).height();
    f.title = QRect(room.left(), room.top(), room.width(), std::max(line, height) + 2);
    // A key of three lines holds its two marks side by side, or one under the other, with half a
    // line of margin.
    const int keyHeight = key ? 3 * line : 0;  // room for its two marks on two lines
    const int top = f.title.bottom() + line / 2;
    f.area = QRect(0, top, size.width(), std::max(10, size.height() - top - keyHeight));
    f.key = QRect(0, f.area.bottom() + 1, size.width(), keyHeight);
    return f;
}

// The key of the effective life's marks: grey for a life not reached, red
// for a run that went out of control first.
void paintKey(QPainter& p, const sweep::Result& r, const QRect& key, const QFontMetrics& fm) {
    // An empty key rectangle means no key was asked for, because the plotted column is not the
    // effective life.
    if (key.isEmpty()) return;
    const int line = fm.height();
    const QString items[2] = {QString("\u2013 not reached in %1").arg(countText(r.settings.years, "season")),
                              QString("\u2715 out of control before %1 % resistance (in the year shown)")
                                  .arg(readableNumber(r.settings.until ? r.settings.until->percent : 0.0))};
    const QColor colours[2] = {kNoValue, kFailure};
    int widths[2] = {0, 0};
    // Each item's width is its swatch (one line wide), a gap of 2 and its text.
    for (int k = 0; k < 2; ++k) widths[k] = line + 2 + fm.horizontalAdvance(items[k]);
    // Side by side when they fit, else one under the other; each elided to the width.
    const bool sideBySide = widths[0] + line + widths[1] <= key.width() - 4;
    // Side by side, the pair is centred but never starts left of the key's edge.
    int x =
        sideBySide ? std::max(key.left() + 2, key.center().x() - (widths[0] + line + widths[1]) / 2) : key.left() + 4;
    int y = key.top() + line / 2;
    p.setPen(Qt::black);
    for (int k = 0; k < 2; ++k) {
        p.fillRect(QRect(x, y + 2, line - 4, line - 4), colours[k]);
        p.drawRect(QRect(x, y + 2, line - 4, line - 4));
        // The text is elided to the room left before the key's right edge, so a narrow window cuts
        // the text short instead of overflowing.
        const int room = key.right() - (x + line + 2);
        p.drawText(QRect(x + line + 2, y, std::max(0, room), line), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(items[k], Qt::ElideRight, room));
        if (sideBySide) {
            x += widths[k] + line;
        } else {
            y += line;
        }
    }
}

// The x axis is the one varied parameter's values, evenly spaced. The y axis is the chosen
// column's value, scaled from range().
void paintLine(QPainter& p, const sweep::Result& r, const PlotChoice& c, const QRect& area, const QFont& font) {
    const QFontMetrics fm(font);
    const auto& var = r.settings.variations[0];
    const auto [lo, hi] = range(r, c);
    const int line = fm.height();
    // Four lines below the plot are kept for the value labels and the parameter's title.
    const int plotHeight = std::max(10, area.height() - 4 * line);
    // About one tick per two lines of height, between 2 and 6 ticks. For example, a 200-pixel plot
    // with 16-pixel lines allows 6.
    const auto ticks = niceTicks(lo, hi, std::clamp(plotHeight / (2 * line), 2, 6));
    int labelWidth = 0;
    for (double v : ticks) labelWidth = std::max(labelWidth, fm.horizontalAdvance(number(v)));
    // The plot starts after the widest tick label plus a line's gap.
    const QRect plot(area.left() + labelWidth + line, area.top() + line / 2,
                     std::max(10, area.width() - labelWidth - 3 * line), plotHeight);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(plot);
    const auto n = var.values.size();
    // A single value sits in the middle; otherwise the first and last values touch the plot's left
    // and right edges.
    auto px = [&](std::size_t i) { return n < 2 ? plot.center().x() : plot.left() + 1.0 * plot.width() * i / (n - 1); };
    // Maps lo to the bottom edge and hi to the top; range() guarantees hi > lo.
    auto py = [&](double v) { return plot.bottom() - (v - lo) / (hi - lo) * plot.height(); };
    for (double v : ticks) {
        const double y = py(v);
        p.setPen(QColor(225, 225, 225));
        // Gridlines that fall on the frame are skipped so they do not thicken it.
        if (y > plot.top() + 1 && y < plot.bottom() - 1)
            p.drawLine(QPointF(plot.left() + 1, y), QPointF(plot.right() - 1, y));
        p.setPen(Qt::black);
        p.drawLine(QPointF(plot.left() - 3, y), QPointF(plot.left(), y));
        p.drawText(QRectF(area.left(), y - line / 2.0, labelWidth + line / 2.0, line),
                   Qt::AlignRight | Qt::AlignVCenter, number(v));
    }
    // Value labels under the axis, thinned so that they never overlap.
    int widest = 1;
    for (std::size_t i = 0; i < n; ++i) widest = std::max(widest, fm.horizontalAdvance(valueText(var, i)) + line);
    const double pitch = n < 2 ? plot.width() : plot.width() / static_cast<double>(n - 1);
    // Only every n-th label is drawn, where n is the label width over the spacing, rounded up. For
    // example, 60-pixel labels 25 pixels apart draw every third label.
    const auto every = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(widest / std::max(1.0, pitch))));
    for (std::size_t i = 0; i < n; i += every)
        p.drawText(QRectF(px(i) - widest / 2.0, plot.bottom() + 2, widest, line), Qt::AlignHCenter | Qt::AlignTop,
                   valueText(var, i));
    p.drawText(QRect(plot.left(), plot.bottom() + line + 4, plot.width(), line), Qt::AlignHCenter,
               fm.elidedText(columnTitle(r, 1), Qt::ElideRight, plot.width()));
    // The line, broken where a combination has no value; a run out of
    // control before its effective life is a red cross at its year, a life
    // not reached a grey mark along the top.
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(33, 102, 172);
    std::optional<QPointF> last;
    for (std::size_t i = 0; i < n; ++i) {
        // With a single variation, combination indices are the value indices, so i finds the row
        // for value i.
        const sweep::Row* row = r.find(i);
        if (failedCell(r, c, row)) {
            const QPointF at(px(i), py(row->outcome.outOfControlYear));
            p.setPen(QPen(kFailure, 2.5));
            p.drawLine(at + QPointF(-5, -5), at + QPointF(5, 5));
            p.drawLine(at + QPointF(-5, 5), at + QPointF(5, -5));
            // A cross breaks the line, as a missing value does, so no segment joins across it.
            last.reset();
            continue;
        }
        const double v = row ? row->number(static_cast<std::size_t>(c.column)) : NAN;
        if (!std::isfinite(v)) {
            // Only the life column gets the grey mark at the top; another column's missing value
            // just leaves a gap.
            if (row && lifeColumn(r, c.column)) {
                p.setPen(QPen(kNoValue.darker(130), 3));
                p.drawLine(QPointF(px(i) - 5, plot.top() + 4), QPointF(px(i) + 5, plot.top() + 4));
            }
            last.reset();
            continue;
        }
        const QPointF at(px(i), py(v));
        p.setPen(QPen(blue, 2));
        if (last) p.drawLine(*last, at);
        p.setBrush(blue);
        p.drawEllipse(at, 3.5, 3.5);
        last = at;
    }
    // The brush and antialiasing are reset so the key and later drawing are unaffected.
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, false);
}

// Each cell is filled by its row's value on the g.low..g.high scale, with text added when it fits.
void paintMap(QPainter& p, const sweep::Result& r, const PlotChoice& c, const DoseMapGeometry& g, const QFont& font) {
    const QFontMetrics fm(font);
    const int line = fm.height();
    const auto& vars = r.settings.variations;
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.columns; ++x) {
            const QRect cell = g.cell(y, x);
            const sweep::Row* row = r.find(cellCombination(r, c, y, x));
            const bool failed = failedCell(r, c, row);
            // The value is read even for a failed row; it is only used when the row did not fail.
            const double v = row ? row->number(static_cast<std::size_t>(c.column)) : NAN;
            // A combination still running leaves its cell empty (white), unlike the grey of a life not reached.
            const QColor colour = !row ? QColor(Qt::white) : failed ? kFailure : valueColour(v, g.low, g.high);
            p.fillRect(cell, colour);
            QStringList texts;
            if (failed) {
                // The texts are tried from longest to shortest, and the first that fits the cell
                // is drawn. The bare cross is the last resort, and a cell too small for even that
                // stays unlabelled.
                const int year = row->outcome.outOfControlYear;
                texts << QString("out of control in year %1").arg(year) << QString("out in year %1").arg(year)
                      << QString("\u2715 %1").arg(year) << QString("\u2715");
            } else if (row) {
                texts << (std::isfinite(v) ? number(v) : QString("\u2013"));
            }
            for (const QString& text : texts)
                if (fm.horizontalAdvance(text) + 4 <= cell.width() && line + 2 <= cell.height()) {
                    // Black text on light colours and white on dark ones, judged by the fill's
                    // lightness.
                    p.setPen(colour.lightnessF() > 0.55 ? Qt::black : Qt::white);
                    p.drawText(cell, Qt::AlignCenter, text);
                    break;
                }
        }
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(g.map.adjusted(0, 0, -1, -1));
    // Row labels (first parameter) at the left, column labels (second) under
    // the map, each thinned so that they never overlap.
    const double rowPitch = g.map.height() / static_cast<double>(std::max(1, g.rows));
    // Row labels are thinned the same way as the line plot's: every n-th label, where n is the
    // line height over the row height, rounded up.
    const int everyRow = std::max(1, static_cast<int>(std::ceil(line / std::max(0.5, rowPitch))));
    for (int y = 0; y < g.rows; y += everyRow) {
        const QRect cell = g.cell(y, 0);
        p.drawText(QRect(0, cell.top() + cell.height() / 2 - line / 2, g.map.left() - 4, line),
                   Qt::AlignRight | Qt::AlignVCenter, valueText(vars[0], static_cast<std::size_t>(y)));
    }
    int widest = 1;
    for (int x = 0; x < g.columns; ++x)
        widest = std::max(widest, fm.horizontalAdvance(valueText(vars[1], static_cast<std::size_t>(x))) + line / 2);
    const double cellWidth = g.map.width() / static_cast<double>(std::max(1, g.columns));
    const int every = std::max(1, static_cast<int>(std::ceil(widest / std::max(0.5, cellWidth))));
    for (int x = 0; x < g.columns; x += every) {
        const QRect cell = g.cell(0, x);
        p.drawText(QRect(cell.center().x() - widest / 2, g.map.bottom() + 3, widest, line), Qt::AlignHCenter,
                   valueText(vars[1], static_cast<std::size_t>(x)));
    }
    p.drawText(QRect(g.map.left(), g.map.bottom() + line + 5, g.map.width(), line), Qt::AlignHCenter,
               fm.elidedText(columnTitle(r, 2), Qt::ElideRight, g.map.width()));
    // The colour scale with its ticks on round values.
    for (int y = 0; y < g.scale.height(); ++y)
        p.fillRect(QRect(g.scale.left(), g.scale.bottom() - y, g.scale.width(), 1),
                   scaleColour(g.scale.height() > 1 ? 1.0 * y / (g.scale.height() - 1) : 0.0));
    p.drawRect(g.scale.adjusted(0, 0, -1, -1));
    for (double v : scaleTicks(g, line)) {
        // A tick's height uses the same low-to-high mapping as the fill. The 1e-300 floor only
        // guards the division, since range() keeps high above low.
        const int y =
            g.scale.bottom() -
            static_cast<int>(std::lround((g.scale.height() - 1) * (v - g.low) / std::max(1e-300, g.high - g.low)));
        p.drawLine(g.scale.right() + 1, y, g.scale.right() + 4, y);
        p.drawText(QRect(g.scale.right() + 6, y - line / 2, 10 * line, line), Qt::AlignLeft | Qt::AlignVCenter,
                   number(v));
    }
    // The first parameter's title, written upwards beside its labels.
    p.save();
    // The painter is moved to the left margin at the map's mid-height and turned a quarter-turn
    // back, so the text runs bottom to top, centred on the map.
    p.translate(line / 2.0 + 2, g.map.center().y());
    p.rotate(-90);
    p.drawText(QRect(-g.map.height() / 2, -line / 2, g.map.height(), line), Qt::AlignCenter,
               fm.elidedText(columnTitle(r, 1), Qt::ElideRight, g.map.height()));
    p.restore();
}

}  // namespace

// Up to six significant digits. A non-finite value prints as a dash, and any zero, negative zero
// included, prints as "0".
QString readableNumber(double v) {
    if (!std::isfinite(v)) return QStringLiteral("\u2013");
    if (v == 0) return QStringLiteral("0");
    return QString::number(v, 'g', 6);
}

// A value whose text contains a slash is shown as typed; any other value is shown as its number.
QString shownValue(const sweep::Value& v) {
    const QString text = QString::fromStdString(v.text);
    return text.contains('/') ? text : readableNumber(v.real);
}

// Adds "s" for any count but one: "1 season", "3 seasons", "0 seasons".
QString countText(std::uint64_t n, const QString& thing) {
    return QString("%1 %2%3").arg(n).arg(thing, n == 1 ? QString() : QString("s"));
}

// Uses the same count rule as the line plot's y axis, applied to the scale's height.
std::vector<double> scaleTicks(const DoseMapGeometry& g, int lineHeight) {
    return niceTicks(g.low, g.high, std::clamp(g.scale.height() / std::max(1, 2 * lineHeight), 2, 6));
}

// An index out of range gives an empty title rather than failing.
QString columnTitle(const sweep::Result& r, int column) {
    return column >= 0 && static_cast<std::size_t>(column) < r.labels.size()
               ? QString::fromStdString(r.labels[static_cast<std::size_t>(column)])
               : QString();
}

// first is the column just after the combination index and the varied parameters; the measures
// follow from first + 1 in the listed order. For example, with two variations first is 3: the life
// is column 5, only when an until rule is set, and the six columns 6..11 follow in every case.
std::vector<int> plottableColumns(const sweep::Settings& settings) {
    const int first = 1 + static_cast<int>(settings.variations.size());
    // years_run, out_of_control_year, effective_life, total_profit, mean_loss_percent, final_resistance_1..4.
    std::vector<int> out;
    if (settings.until) out.push_back(first + 2);
    for (int k = 3; k <= 8; ++k) out.push_back(first + k);
    return out;
}

// t goes from 0..1 to 0..4 across the stops. For example, t 0.6 becomes 2.4, so the colour lies 40
// % of the way from stop 2 to stop 3.
QColor scaleColour(double t) {
    if (!std::isfinite(t)) return kNoValue;
    t = std::clamp(t, 0.0, 1.0) * (kStops.size() - 1);
    // The index is capped at the last pair, so t = 1 gives stop 3 with f = 1, which is exactly the
    // last stop.
    const auto i = std::min<std::size_t>(static_cast<std::size_t>(t), kStops.size() - 2);
    const double f = t - i;
    const QColor a(kStops[i]), b(kStops[i + 1]);
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * f),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * f),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * f))
        .toRgb();
}

QColor valueColour(double value, double low, double high) {
    if (!std::isfinite(value)) return kNoValue;
    // When low and high are equal there is no spread, so every value takes the middle colour.
    return scaleColour(high > low ? (value - low) / (high - low) : 0.5);
}

// Cell edges are integer shares of the map, so the cells tile it with no gaps or overlaps. For
// example, a width of 100 split into 3 gives x ranges 0..32, 33..65 and 66..99. The 1LL keeps the
// product from overflowing int.
QRect DoseMapGeometry::cell(int row, int column) const {
    const int x0 = map.left() + static_cast<int>(1LL * map.width() * column / std::max(1, columns));
    const int x1 = map.left() + static_cast<int>(1LL * map.width() * (column + 1) / std::max(1, columns));
    const int y0 = map.top() + static_cast<int>(1LL * map.height() * row / std::max(1, rows));
    const int y1 = map.top() + static_cast<int>(1LL * map.height() * (row + 1) / std::max(1, rows));
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

// Combinations are numbered in row-major order with the last variation changing fastest. For
// example, with sizes 3, 4 and 2, row 1, column 2 and third value 1 give (1·4+2)·2+1 = 13. This
// needs at least two variations.
std::uint64_t cellCombination(const sweep::Result& r, const PlotChoice& c, int row, int column) {
    const auto& vars = r.settings.variations;
    std::uint64_t index = static_cast<std::uint64_t>(row) * vars[1].values.size() + static_cast<std::uint64_t>(column);
    if (vars.size() >= 3) {
        const std::uint64_t third =
            static_cast<std::uint64_t>(std::clamp<int>(c.thirdValue, 0, static_cast<int>(vars[2].values.size()) - 1));
        index = index * vars[2].values.size() + third;
    }
    return index;
}

std::optional<DoseMapGeometry> doseMapGeometry(const sweep::Result& r, const PlotChoice& c, QSize size,
                                               const QFont& font) {
    const auto& vars = r.settings.variations;
    // A map needs two varied parameters; with fewer there is no geometry.
    if (vars.size() < 2) return std::nullopt;
    const QFontMetrics fm(font);
    const Frame f = frame(size, fm, plotTitle(r, c), lifeColumn(r, c.column));
    const int line = fm.height();
    DoseMapGeometry g;
    g.rows = static_cast<int>(vars[0].values.size());
    g.columns = static_cast<int>(vars[1].values.size());
    std::tie(g.low, g.high) = range(r, c);
    int rowLabels = 0;
    for (std::size_t i = 0; i < vars[0].values.size(); ++i)
        rowLabels = std::max(rowLabels, fm.horizontalAdvance(valueText(vars[0], i)));
    int scaleLabels = 0;
    // The scale's label room is measured with the most ticks allowed (6), the widest case.
    for (double v : niceTicks(g.low, g.high, 6)) scaleLabels = std::max(scaleLabels, fm.horizontalAdvance(number(v)));
    // On the left, two lines hold the upward title and the gap, plus the widest row label.
    const int left = f.area.left() + line * 2 + rowLabels;
    const int scaleWidth = std::max(12, line);
    // On the right, room is kept for a line's gap, the scale bar, its tick marks and labels, and a
    // margin.
    const int right = f.area.right() - line - scaleLabels - 8 - scaleWidth - line;
    const int top = f.area.top() + line / 2;
    // Three lines are kept below for the column labels and the second parameter's title.
    const int bottom = f.area.bottom() - 3 * line;
    // The map is never smaller than 10 pixels on a side, even when the margins leave less room.
    g.map = QRect(QPoint(left, top), QPoint(std::max(left + 10, right), std::max(top + 10, bottom)));
    // The scale bar is as tall as the map and sits a line to its right.
    g.scale = QRect(g.map.right() + line, g.map.top(), scaleWidth, g.map.height());
    return g;
}

void paintSweepPlot(QPainter& p, const sweep::Result& r, const PlotChoice& c, QSize size, const QFont& font) {
    // save/restore keeps the caller's painter state unchanged.
    p.save();
    p.setFont(font);
    p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    p.setPen(Qt::black);
    const QFontMetrics fm(font);
    const auto& vars = r.settings.variations;
    // Before any sweep (total 0) there is no title; the area shows a message instead.
    const QString title = r.total == 0 ? QString() : plotTitle(r, c);
    // The key is only drawn when the plotted column is the effective life and a sweep exists to
    // describe.
    const bool key = r.total > 0 && !vars.empty() && lifeColumn(r, c.column);
    const Frame f = frame(size, fm, title, key);
    p.drawText(f.title, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, title);
    if (vars.empty() || r.total == 0) {
        p.drawText(f.area, Qt::AlignCenter, r.total == 0 ? "No sweep yet." : "Vary a parameter to plot.");
    } else if (vars.size() == 1) {
        paintLine(p, r, c, f.area, font);
    } else if (const auto g = doseMapGeometry(r, c, size, font)) {
        paintMap(p, r, c, *g, font);
    }
    if (key) paintKey(p, r, f.key, fm);
    p.restore();
}

namespace {
// The painter captures the result by reference, so the picture must be rendered or written while r
// lives, as renderSweepPlot and writeSweepPlot do at once.
Picture sweepPicture(const sweep::Result& r, const PlotChoice& c, QSize size, const QFont& font) {
    return Picture{size, "Sporavel strategy sweep", QString(),
                   [&r, c, size, font](QPainter& p) { paintSweepPlot(p, r, c, size, font); }};
}
}  // namespace

QImage renderSweepPlot(const sweep::Result& r, const PlotChoice& c, QSize size, const QFont& font) {
    return renderPicture(sweepPicture(r, c, size, font));
}

bool writeSweepPlot(const QString& path, const sweep::Result& r, const PlotChoice& c, QSize size, const QFont& font,
                    QString& error) {
    return writePicture(path, sweepPicture(r, c, size, font), error);
}

// --- The table ------------------------------------------------------------------

SweepTableModel::SweepTableModel(const sweep::Result& results, QObject* parent)
    : QAbstractTableModel(parent), m_r(results) {}

// m_order lists the rows shown, as indices into m_r.rows, so the row count follows it rather than
// the result.
int SweepTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_order.size());
}

int SweepTableModel::columnCount(const QModelIndex& parent) const {
    // One column per label in the result.
    return parent.isValid() ? 0 : static_cast<int>(m_r.labels.size());
}

// A table row is mapped through m_order to its place in the result. An out-of-range row gives
// null, which data() turns into an empty value.
const sweep::Row* SweepTableModel::rowAt(int row) const {
    if (row < 0 || row >= static_cast<int>(m_order.size())) return nullptr;
    return &m_r.rows[m_order[static_cast<std::size_t>(row)]];
}

int SweepTableModel::lifeColumn() const {
    // Computed the same way as the file-local lifeColumn; -1 when there is no until rule, so no
    // column matches.
    return m_r.settings.until ? static_cast<int>(m_r.settings.variations.size()) + 3 : -1;
}

double SweepTableModel::sortKey(const sweep::Row& row, int column) const {
    // A run out of control before its effective life is the shortest life of
    // all: below every life reached, earlier years first.
    if (column == lifeColumn() && sweep::lifeCutShort(m_r.settings, row))
        return kCutShortKey + row.outcome.outOfControlYear;
    return row.number(static_cast<std::size_t>(column));
}

QVariant SweepTableModel::data(const QModelIndex& index, int role) const {
    const sweep::Row* row = rowAt(index.row());
    if (!row) return {};
    const int column = index.column();
    const bool life = column == lifeColumn();
    const bool cutShort = life && sweep::lifeCutShort(m_r.settings, *row);
    switch (role) {
        case Qt::DisplayRole: {
            // A cut-short life shows its year in words instead of a number.
            if (cutShort) return QString("out of control in year %1").arg(row->outcome.outOfControlYear);
            const std::size_t varied = m_r.settings.variations.size();
            // The varied parameters' columns show their values as typed or as readable numbers.
            if (column >= 1 && static_cast<std::size_t>(column) <= varied)
                return shownValue(row->values[static_cast<std::size_t>(column) - 1]);
            const double v = row->number(static_cast<std::size_t>(column));
            // A missing number in the life column means the life was not reached; elsewhere it
            // shows as blank.
            if (std::isnan(v)) return life ? QString("not reached") : QString();
            return readableNumber(v);
        }
        case kCsvTextRole: {
            // The CSV's own text of the field.
            const std::string& line = row->line;
            // Skips `column` commas to reach the field's start. For example, in the line
            // "7,0.5,1.2" column 1 starts after the first comma and ends at the next, giving
            // "0.5". Running out of commas gives no value.
            std::size_t start = 0;
            for (int k = 0; k < column && start != std::string::npos; ++k) {
                start = line.find(',', start);
                if (start != std::string::npos) ++start;
            }
            if (start == std::string::npos) return {};
            std::size_t end = line.find_first_of(",\n", start);
            return QString::fromStdString(
                line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        }
        // The sort key under UserRole lets a sort compare numbers, cut-short years included,
        // rather than display text.
        case Qt::UserRole: return sortKey(*row, column);
        case Qt::TextAlignmentRole: return int(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            if (cutShort) return QColor(150, 20, 30);
            if (life && std::isnan(row->number(static_cast<std::size_t>(column)))) return QColor(110, 110, 110);
            return {};
        case Qt::BackgroundRole:
            if (cutShort) return QColor(250, 218, 218);
            return {};
        case Qt::ToolTipRole:
            if (cutShort)
                return QString("The epidemic went out of control in year %1, before resistance reached %2 %.")
                    .arg(row->outcome.outOfControlYear)
                    .arg(readableNumber(m_r.settings.until->percent));
            if (life && std::isnan(row->number(static_cast<std::size_t>(column))))
                return QString("Resistance did not reach %1 % in %2.")
                    .arg(readableNumber(m_r.settings.until->percent), countText(m_r.settings.years, "season"));
            return {};
        default: return {};
    }
}

QVariant SweepTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // A narrow column's title is shown from its start, and whole as a tooltip.
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole)
        return headerData(section, orientation, Qt::DisplayRole);
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && static_cast<std::size_t>(section) < m_r.labels.size() ? columnTitle(m_r, section)
                                                                                     : QVariant();
    // Rows are numbered from 1 in the order shown.
    return section + 1;
}

// Comparison used for both sorting and merging in reorder.
bool SweepTableModel::before(std::size_t a, std::size_t b) const {
    const sweep::Row& ra = m_r.rows[a];
    const sweep::Row& rb = m_r.rows[b];
    if (m_sortColumn >= 0) {
        const double x = sortKey(ra, m_sortColumn), y = sortKey(rb, m_sortColumn);
        // No value (an effective life not reached) always goes last.
        if (std::isnan(x) != std::isnan(y)) return !std::isnan(x);
        if (!std::isnan(x) && x != y) return m_sortOrder == Qt::AscendingOrder ? x < y : y < x;
    }
    // Ties fall back to the combination index, which keeps the order deterministic and strict.
    return ra.index < rb.index;  // ties, and no sort: the combinations' order
}

// Only the rows from sortedUpTo onward are sorted. Those before it must already be in order, so
// one merge gives the full order.
void SweepTableModel::reorder(std::size_t sortedUpTo) {
    emit layoutAboutToBeChanged();
    // Each shown row keeps its place in the view's selection by combination.
    const QModelIndexList persistent = persistentIndexList();
    // Each persistent index is recorded by its combination, since its row number will change. A
    // row that is no longer found is recorded as the all-ones marker, which matches nothing.
    std::vector<std::uint64_t> combination;
    for (const QModelIndex& i : persistent) {
        const sweep::Row* row = rowAt(i.row());
        combination.push_back(row ? row->index : ~std::uint64_t{0});
    }
    auto less = [this](std::size_t a, std::size_t b) { return before(a, b); };
    // A start past the end cannot be trusted, so everything is sorted.
    if (sortedUpTo > m_order.size()) sortedUpTo = 0;
    std::sort(m_order.begin() + static_cast<std::ptrdiff_t>(sortedUpTo), m_order.end(), less);
    std::inplace_merge(m_order.begin(), m_order.begin() + static_cast<std::ptrdiff_t>(sortedUpTo), m_order.end(), less);
    if (!persistent.isEmpty()) {
        std::vector<int> rowOf;
        // rowOf maps each combination index to its new row, or -1 when it is not shown.
        for (std::size_t t = 0; t < m_order.size(); ++t) {
            const auto c = m_r.rows[m_order[t]].index;
            if (c >= rowOf.size()) rowOf.resize(static_cast<std::size_t>(c) + 1, -1);
            rowOf[static_cast<std::size_t>(c)] = static_cast<int>(t);
        }
        QModelIndexList to;
        for (int k = 0; k < persistent.size(); ++k) {
            const auto c = combination[static_cast<std::size_t>(k)];
            const int r = c < rowOf.size() ? rowOf[static_cast<std::size_t>(c)] : -1;
            // Indices whose combination is gone become invalid rather than pointing at another
            // row.
            to << (r >= 0 ? index(r, persistent[k].column()) : QModelIndex());
        }
        changePersistentIndexList(persistent, to);
    }
    emit layoutChanged();
}

void SweepTableModel::sort(int column, Qt::SortOrder order) {
    m_sortColumn = column;
    m_sortOrder = order;
    // A new column or direction re-sorts every row.
    reorder(0);
}

void SweepTableModel::reset() {
    beginResetModel();
    m_order.resize(m_r.rows.size());
    // After a reset the rows are in result order and unsorted; any earlier sort column is
    // forgotten.
    for (std::size_t i = 0; i < m_order.size(); ++i) m_order[i] = i;
    m_sortColumn = -1;
    endResetModel();
}

void SweepTableModel::rowsAdded() {
    const std::size_t before = m_order.size();
    // Nothing new has arrived, or rows were removed, which this method does not handle.
    if (m_r.rows.size() <= before) return;
    // The new rows go in at the end, then take their places in the order
    // shown (a merge: the rows shown so far are in order already).
    beginInsertRows({}, static_cast<int>(before), static_cast<int>(m_r.rows.size()) - 1);
    for (std::size_t i = before; i < m_r.rows.size(); ++i) m_order.push_back(i);
    endInsertRows();
    // Only the new tail is sorted and then merged with the rows already in order.
    reorder(before);
}

void SweepTableModel::rowsMoved() {
    // The results put their rows in index order: the same rows, other places.
    std::vector<std::size_t> placeOf;
    // placeOf maps each combination index to its new place in m_r.rows.
    for (std::size_t i = 0; i < m_r.rows.size(); ++i) {
        const auto c = static_cast<std::size_t>(m_r.rows[i].index);
        if (c >= placeOf.size()) placeOf.resize(c + 1);
        placeOf[c] = i;
    }
    emit layoutAboutToBeChanged();
    // m_movedFrom, filled by rowsAboutToMove before the move, gives the combination at each old
    // place. This line needs that call first. For example, a shown row that pointed at old place
    // 4, holding combination 9, now points wherever combination 9 went.
    for (auto& at : m_order) at = placeOf[static_cast<std::size_t>(m_movedFrom[at])];
    emit layoutChanged();
}

void SweepTableModel::rowsAboutToMove() {
    // Records the combination at each place before the result reorders its rows, for rowsMoved to
    // translate afterwards.
    m_movedFrom.resize(m_r.rows.size());
    for (std::size_t i = 0; i < m_r.rows.size(); ++i) m_movedFrom[i] = m_r.rows[i].index;
}

}  // namespace sporavel::desktop
