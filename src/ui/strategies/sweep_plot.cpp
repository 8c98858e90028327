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

constexpr std::array<QRgb, 5> kStops = {qRgb(68, 1, 84), qRgb(59, 82, 139), qRgb(33, 145, 140), qRgb(94, 201, 98),
                                        qRgb(253, 231, 37)};
const QColor kNoValue(200, 200, 200);

QString number(double v) {
    if (!std::isfinite(v)) return QStringLiteral("-");
    return QString::number(v, 'g', std::fabs(v) >= 1e4 ? 6 : 4);
}

QString valueText(const sweep::Variation& v, std::size_t i) { return QString::fromStdString(v.values[i].text); }

// The finite values of column `c` over the combinations the plot shows.
std::vector<std::uint64_t> shownCombinations(const sweep::Result& r, const PlotChoice& c) {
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

std::pair<double, double> range(const sweep::Result& r, const PlotChoice& c) {
    double lo = INFINITY, hi = -INFINITY;
    for (std::uint64_t i : shownCombinations(r, c))
        if (const sweep::Row* row = r.find(i)) {
            const double v = row->number(static_cast<std::size_t>(c.column));
            if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
        }
    if (!std::isfinite(lo)) return {0.0, 1.0};
    if (hi == lo) return {lo - (lo == 0 ? 1 : std::fabs(lo) * 0.05), hi + (hi == 0 ? 1 : std::fabs(hi) * 0.05)};
    return {lo, hi};
}

struct Frame {
    QRect title;
    QRect area;  // below the title, with room for axis labels
};

Frame frame(QSize size, const QFontMetrics& fm) {
    const int line = fm.height();
    Frame f;
    f.title = QRect(0, line / 2, size.width(), line + 4);
    f.area = QRect(0, f.title.bottom() + line / 2, size.width(), size.height() - f.title.bottom() - line / 2);
    return f;
}

void paintLine(QPainter& p, const sweep::Result& r, const PlotChoice& c, QSize size, const QFont& font) {
    const QFontMetrics fm(font);
    const Frame f = frame(size, fm);
    const auto& var = r.settings.variations[0];
    const auto [lo, hi] = range(r, c);
    const int line = fm.height();
    int labelWidth = 0;
    for (int k = 0; k <= 4; ++k)
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(number(lo + (hi - lo) * k / 4)));
    const QRect plot(f.area.left() + labelWidth + line, f.area.top() + line / 2,
                     std::max(10, f.area.width() - labelWidth - 3 * line), std::max(10, f.area.height() - 4 * line));
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(plot);
    const auto n = var.values.size();
    auto px = [&](std::size_t i) { return n < 2 ? plot.center().x() : plot.left() + 1.0 * plot.width() * i / (n - 1); };
    auto py = [&](double v) { return plot.bottom() - (v - lo) / (hi - lo) * plot.height(); };
    for (int k = 0; k <= 4; ++k) {
        const double v = lo + (hi - lo) * k / 4;
        const double y = py(v);
        p.setPen(QColor(225, 225, 225));
        if (k > 0 && k < 4) p.drawLine(QPointF(plot.left() + 1, y), QPointF(plot.right() - 1, y));
        p.setPen(Qt::black);
        p.drawText(QRectF(f.area.left(), y - line / 2.0, labelWidth + line / 2.0, line),
                   Qt::AlignRight | Qt::AlignVCenter, number(v));
    }
    // Value labels under the axis, thinned to fit.
    int widest = 1;
    for (std::size_t i = 0; i < n; ++i) widest = std::max(widest, fm.horizontalAdvance(valueText(var, i)) + line);
    const std::size_t every = std::max<std::size_t>(
        1, static_cast<std::size_t>(std::ceil(widest * 1.0 / std::max(1.0, plot.width() / std::max<double>(1, n)))));
    for (std::size_t i = 0; i < n; i += every)
        p.drawText(QRectF(px(i) - widest / 2.0, plot.bottom() + 2, widest, line), Qt::AlignHCenter | Qt::AlignTop,
                   valueText(var, i));
    p.drawText(QRect(plot.left(), plot.bottom() + line + 4, plot.width(), line), Qt::AlignHCenter, columnTitle(r, 1));
    // The line, broken where a combination has no value.
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(33, 102, 172), 2);
    p.setPen(pen);
    std::optional<QPointF> last;
    for (std::size_t i = 0; i < n; ++i) {
        const sweep::Row* row = r.find(i);
        const double v = row ? row->number(static_cast<std::size_t>(c.column)) : NAN;
        if (!std::isfinite(v)) {
            last.reset();
            continue;
        }
        const QPointF at(px(i), py(v));
        if (last) p.drawLine(*last, at);
        p.setBrush(QColor(33, 102, 172));
        p.drawEllipse(at, 3.5, 3.5);
        last = at;
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

void paintMap(QPainter& p, const sweep::Result& r, const PlotChoice& c, const DoseMapGeometry& g, const QFont& font) {
    const QFontMetrics fm(font);
    const int line = fm.height();
    const auto& vars = r.settings.variations;
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.columns; ++x) {
            const QRect cell = g.cell(y, x);
            const sweep::Row* row = r.find(cellCombination(r, c, y, x));
            const double v = row ? row->number(static_cast<std::size_t>(c.column)) : NAN;
            const QColor colour = valueColour(v, g.low, g.high);
            p.fillRect(cell, colour);
            const QString text = row ? number(v) : QString();
            if (!text.isEmpty() && fm.horizontalAdvance(text) + 4 <= cell.width() && line + 2 <= cell.height()) {
                p.setPen(colour.lightnessF() > 0.55 ? Qt::black : Qt::white);
                p.drawText(cell, Qt::AlignCenter, text);
            }
        }
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(g.map.adjusted(0, 0, -1, -1));
    // Row labels (first parameter) at the left, column labels (second) under the map.
    const int rowPitch = std::max(1, g.map.height() / std::max(1, g.rows));
    const int everyRow = std::max(1, (line + rowPitch - 1) / rowPitch);
    for (int y = 0; y < g.rows; y += everyRow) {
        const QRect cell = g.cell(y, 0);
        p.drawText(QRect(0, cell.top() + cell.height() / 2 - line / 2, g.map.left() - 4, line),
                   Qt::AlignRight | Qt::AlignVCenter, valueText(vars[0], static_cast<std::size_t>(y)));
    }
    int widest = 1;
    for (int x = 0; x < g.columns; ++x)
        widest = std::max(widest, fm.horizontalAdvance(valueText(vars[1], static_cast<std::size_t>(x))) + line / 2);
    const int cellWidth = std::max(1, g.map.width() / std::max(1, g.columns));
    const int every = std::max(1, (widest + cellWidth - 1) / cellWidth);
    for (int x = 0; x < g.columns; x += every) {
        const QRect cell = g.cell(0, x);
        p.drawText(QRect(cell.center().x() - widest / 2, g.map.bottom() + 3, widest, line), Qt::AlignHCenter,
                   valueText(vars[1], static_cast<std::size_t>(x)));
    }
    p.drawText(QRect(g.map.left(), g.map.bottom() + line + 5, g.map.width(), line), Qt::AlignHCenter,
               columnTitle(r, 2));
    // The colour scale with its labels.
    for (int y = 0; y < g.scale.height(); ++y)
        p.fillRect(QRect(g.scale.left(), g.scale.bottom() - y, g.scale.width(), 1),
                   scaleColour(g.scale.height() > 1 ? 1.0 * y / (g.scale.height() - 1) : 0.0));
    p.drawRect(g.scale.adjusted(0, 0, -1, -1));
    for (int k = 0; k <= 4; ++k) {
        const double v = g.low + (g.high - g.low) * k / 4;
        const int y = g.scale.bottom() - (g.scale.height() - 1) * k / 4;
        p.drawLine(g.scale.right() + 1, y, g.scale.right() + 4, y);
        p.drawText(QRect(g.scale.right() + 6, y - line / 2, 10 * line, line), Qt::AlignLeft | Qt::AlignVCenter,
                   number(v));
    }
    // The first parameter's title, written upwards beside its labels.
    p.save();
    p.translate(line / 2.0 + 2, g.map.center().y());
    p.rotate(-90);
    p.drawText(QRect(-g.map.height() / 2, -line / 2, g.map.height(), line), Qt::AlignCenter, columnTitle(r, 1));
    p.restore();
}

}  // namespace

QString columnTitle(const sweep::Result& r, int column) {
    return column >= 0 && static_cast<std::size_t>(column) < r.labels.size()
               ? QString::fromStdString(r.labels[static_cast<std::size_t>(column)])
               : QString();
}

std::vector<int> plottableColumns(const sweep::Settings& settings) {
    const int first = 1 + static_cast<int>(settings.variations.size());
    // years_run, out_of_control_year, effective_life, total_profit, mean_loss_percent, final_resistance_1..4.
    std::vector<int> out;
    if (settings.until) out.push_back(first + 2);
    for (int k = 3; k <= 8; ++k) out.push_back(first + k);
    return out;
}

QColor scaleColour(double t) {
    if (!std::isfinite(t)) return kNoValue;
    t = std::clamp(t, 0.0, 1.0) * (kStops.size() - 1);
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
    return scaleColour(high > low ? (value - low) / (high - low) : 0.5);
}

QRect DoseMapGeometry::cell(int row, int column) const {
    const int x0 = map.left() + static_cast<int>(1LL * map.width() * column / std::max(1, columns));
    const int x1 = map.left() + static_cast<int>(1LL * map.width() * (column + 1) / std::max(1, columns));
    const int y0 = map.top() + static_cast<int>(1LL * map.height() * row / std::max(1, rows));
    const int y1 = map.top() + static_cast<int>(1LL * map.height() * (row + 1) / std::max(1, rows));
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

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
    if (vars.size() < 2) return std::nullopt;
    const QFontMetrics fm(font);
    const Frame f = frame(size, fm);
    const int line = fm.height();
    DoseMapGeometry g;
    g.rows = static_cast<int>(vars[0].values.size());
    g.columns = static_cast<int>(vars[1].values.size());
    std::tie(g.low, g.high) = range(r, c);
    int rowLabels = 0;
    for (std::size_t i = 0; i < vars[0].values.size(); ++i)
        rowLabels = std::max(rowLabels, fm.horizontalAdvance(valueText(vars[0], i)));
    int scaleLabels = 0;
    for (int k = 0; k <= 4; ++k)
        scaleLabels = std::max(scaleLabels, fm.horizontalAdvance(number(g.low + (g.high - g.low) * k / 4)));
    const int left = f.area.left() + line * 2 + rowLabels;
    const int scaleWidth = std::max(12, line);
    const int right = f.area.right() - line - scaleLabels - 8 - scaleWidth - line;
    const int top = f.area.top() + line / 2;
    const int bottom = f.area.bottom() - 3 * line;
    g.map = QRect(QPoint(left, top), QPoint(std::max(left + 10, right), std::max(top + 10, bottom)));
    g.scale = QRect(g.map.right() + line, g.map.top(), scaleWidth, g.map.height());
    return g;
}

void paintSweepPlot(QPainter& p, const sweep::Result& r, const PlotChoice& c, QSize size, const QFont& font) {
    p.save();
    p.setFont(font);
    p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    p.setPen(Qt::black);
    const QFontMetrics fm(font);
    const Frame f = frame(size, fm);
    const auto& vars = r.settings.variations;
    QString title = columnTitle(r, c.column);
    if (vars.size() >= 3 && !vars[2].values.empty())
        title += QString(" at %1 = %2")
                     .arg(columnTitle(r, 3),
                          valueText(vars[2], static_cast<std::size_t>(std::clamp<int>(
                                                 c.thirdValue, 0, static_cast<int>(vars[2].values.size()) - 1))));
    if (r.rows.size() < r.total) title += QString(" (%1 of %2 combinations)").arg(r.rows.size()).arg(r.total);
    // A "-" cell of the effective life: the fungicide kept working all along.
    const bool unreached = std::any_of(r.rows.begin(), r.rows.end(), [&](const sweep::Row& row) {
        return !std::isfinite(row.number(static_cast<std::size_t>(c.column)));
    });
    if (unreached && title.startsWith("Effective Life"))
        title += QString("; - = not reached in %1 seasons").arg(r.settings.years);
    p.drawText(f.title, Qt::AlignHCenter | Qt::AlignVCenter, title);
    if (vars.empty() || r.total == 0) {
        p.drawText(f.area, Qt::AlignCenter, r.total == 0 ? "No sweep yet." : "Vary a parameter to plot.");
    } else if (vars.size() == 1) {
        paintLine(p, r, c, size, font);
    } else if (const auto g = doseMapGeometry(r, c, size, font)) {
        paintMap(p, r, c, *g, font);
    }
    p.restore();
}

namespace {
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

int SweepTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_order.size());
}

int SweepTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_r.labels.size());
}

const sweep::Row* SweepTableModel::rowAt(int row) const {
    if (row < 0 || row >= static_cast<int>(m_order.size())) return nullptr;
    return &m_r.rows[m_order[static_cast<std::size_t>(row)]];
}

QVariant SweepTableModel::data(const QModelIndex& index, int role) const {
    const sweep::Row* row = rowAt(index.row());
    if (!row) return {};
    if (role == Qt::DisplayRole) {
        // The CSV's own text of the field, so the table reads as the file does.
        const std::string& line = row->line;
        std::size_t start = 0;
        for (int k = 0; k < index.column() && start != std::string::npos; ++k) {
            start = line.find(',', start);
            if (start != std::string::npos) ++start;
        }
        if (start == std::string::npos) return {};
        std::size_t end = line.find_first_of(",\n", start);
        return QString::fromStdString(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }
    if (role == Qt::UserRole) return row->number(static_cast<std::size_t>(index.column()));
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant SweepTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && static_cast<std::size_t>(section) < m_r.labels.size() ? columnTitle(m_r, section)
                                                                                     : QVariant();
    return section + 1;
}

void SweepTableModel::applySort() {
    if (m_sortColumn < 0) return;
    const auto column = static_cast<std::size_t>(m_sortColumn);
    const bool ascending = m_sortOrder == Qt::AscendingOrder;
    std::stable_sort(m_order.begin(), m_order.end(), [&](std::size_t a, std::size_t b) {
        const double x = m_r.rows[a].number(column), y = m_r.rows[b].number(column);
        // No value (an effective life not reached) always goes last.
        if (std::isnan(x) || std::isnan(y)) return !std::isnan(x) && std::isnan(y);
        return ascending ? x < y : y < x;
    });
}

void SweepTableModel::sort(int column, Qt::SortOrder order) {
    emit layoutAboutToBeChanged();
    m_sortColumn = column;
    m_sortOrder = order;
    std::sort(m_order.begin(), m_order.end());
    applySort();
    emit layoutChanged();
}

void SweepTableModel::reset() {
    beginResetModel();
    m_order.resize(m_r.rows.size());
    for (std::size_t i = 0; i < m_order.size(); ++i) m_order[i] = i;
    m_sortColumn = -1;
    endResetModel();
}

void SweepTableModel::rowsAdded() {
    const std::size_t before = m_order.size();
    if (m_r.rows.size() <= before) return;
    beginInsertRows({}, static_cast<int>(before), static_cast<int>(m_r.rows.size()) - 1);
    for (std::size_t i = before; i < m_r.rows.size(); ++i) m_order.push_back(i);
    endInsertRows();
    if (m_sortColumn >= 0) sort(m_sortColumn, m_sortOrder);
}

}  // namespace sporavel::desktop
