#include "ui/chart/comparison.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <array>
#include <cmath>

#include "model/chart_units.h"
#include "model/dates.h"
#include "model/lists.h"
#include "model/scenario.h"
#include "storage/season_file.h"
#include "ui/chart/chart.h"

namespace sporavel::desktop {

namespace {

QPen dashedPen(const QColor& colour, int width) {
    QPen pen(colour, width, Qt::CustomDashLine, Qt::FlatCap);
    pen.setDashPattern({3.0, 3.0});
    return pen;
}

QString canonical(const QString& path) {
    const QFileInfo info(path);
    const QString c = info.canonicalFilePath();
    return c.isEmpty() ? info.absoluteFilePath() : c;
}

// The last record of the other season's days (0 without any).
int lastRecord(const Scenario& o) { return std::min<int>(o.currentDay, static_cast<int>(o.dayRecords.size()) - 1); }

// The value curve k shows for record `rec` on the open season's scales.
double curveValue(const Scenario& s, const DayRecord& rec, int k, double divisor) {
    if (k < 4) return rec.residue[k] * s.residueScale[k];
    if (k < 8) return rec.resistance[k - 4];
    if (k == 8) return rec.lesions / divisor;
    return rec.lossPercent;
}

// Calls `segment(k, r, from, to)` for every visible curve's segment from
// record r to r + 1 of the other season, on the open season's scales.
// The open season's lesion divisor, grown along its simulated records as far
// as record `to` (never past its last simulated day), from `divisor` at `from`.
double openDivisor(const Scenario& s, int to, double divisor, int from) {
    const int known = std::min<int>(s.seasonInProgress ? s.currentDay : 0, static_cast<int>(s.dayRecords.size()) - 1);
    for (int i = from + 1; i <= std::min(to, known); ++i)
        while (s.dayRecords[i].lesions / divisor > 100.0 && std::isfinite(divisor * 10.0)) divisor *= 10.0;
    return divisor;
}

// Calls `segment(k, r, from, to)` for every visible curve's segment from
// record r to r + 1 of the other season, on the open season's scales.
template <class F>
void forEachSegment(const Scenario& s, const Comparison& c, F segment) {
    if (!c.other.season) return;
    const Scenario& o = *c.other.season;
    const int last = lastRecord(o) - 1;
    double divisor = 1.0;
    for (int r = 0; r <= last; ++r) {
        // The divisor the open season's own segment r to r + 1 has.
        divisor = openDivisor(s, r + 1, divisor, r);
        const DayRecord& A = o.dayRecords[r];
        const DayRecord& B = o.dayRecords[r + 1];
        for (int k = 0; k < kCurveCount; ++k)
            if (s.curveVisible[k]) segment(k, r, curveValue(s, A, k, divisor), curveValue(s, B, k, divisor));
    }
}

// Where the segment from `from` to `to` (values) crosses 100, as a share of
// its length; nothing when it does not leave the chart upwards.
std::optional<double> exitShare(double from, double to) {
    if (!(from <= 100.0 && to > 100.0)) return std::nullopt;
    return (100.0 - from) / (to - from);
}

}  // namespace

std::optional<Comparison> loadComparison(const QString& path, QString& message) {
    OtherSeason other = loadOtherSeason(path.toStdString(), path.toStdString());
    if (!other.season) {
        message = QString::fromStdString(other.message);
        if (message.isEmpty()) message = QString("Cannot open file %1").arg(path);
        return std::nullopt;
    }
    // Named as the window titles name documents, like the open season beside it.
    const std::string name = storage::documentNameOf(QFileInfo(path).fileName().toStdString());
    Comparison c;
    c.other = std::move(other);
    c.name = QString::fromStdString(name);
    c.path = canonical(path);
    return c;
}

bool isSameFile(const Comparison& c, const QString& documentPath) {
    return !documentPath.isEmpty() && !c.path.isEmpty() && canonical(documentPath) == c.path;
}

int otherSeasonLength(const Comparison& c) { return c.other.season ? c.other.season->seasonLength : 0; }

double comparisonLesionDivisor(const Scenario& s, int r) { return openDivisor(s, r + 1, 1.0, 0); }

std::vector<ChartExit> comparisonExits(const Scenario& s, const Comparison& c) {
    std::vector<ChartExit> exits;
    forEachSegment(s, c, [&](int k, int r, double from, double to) {
        if (const auto share = exitShare(from, to))
            exits.push_back({k, units::chartX(static_cast<double>(r - 1)) + units::kDayWidth * *share});
    });
    return exits;
}

int comparisonArrowSize(const ChartView& v) { return std::max(4, v.screen.screenWidth / 200); }

void paintComparisonCurves(QPainter& p, const Scenario& s, const Comparison& c, const ChartView& v) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const int width = curvePenWidth(v.screen);
    std::array<QPen, kCurveCount> pens;
    for (int k = 0; k < kCurveCount; ++k) pens[k] = dashedPen(curveColour(s, k), width);
    // Nothing above the value 100: a curve that rises higher runs off the
    // chart, its segment cut where it crosses the top.
    std::vector<std::pair<int, QPoint>> exits;
    forEachSegment(s, c, [&](int k, int r, double from, double to) {
        p.setPen(pens[k]);
        if (from <= 100.0 && to <= 100.0) return plotSegment(p, v, from, to, r);
        if (from > 100.0 && to > 100.0) return;  // (and NaN) off the chart
        const double x0 = units::chartX(static_cast<double>(r - 1));
        if (const auto share = exitShare(from, to)) {
            const double x = x0 + units::kDayWidth * *share;
            p.drawLine(v.pixel(x0, std::trunc(units::chartY(from))), v.pixel(x, units::kTopY));
            exits.emplace_back(k, v.pixel(x, units::kTopY));
        } else if (from > 100.0 && to <= 100.0) {  // back onto the chart
            const double x = x0 + units::kDayWidth * (from - 100.0) / (from - to);
            p.drawLine(v.pixel(x, units::kTopY), v.pixel(x0 + units::kDayWidth, std::trunc(units::chartY(to))));
        }
    });
    // An arrowhead pointing up, in the curve's colour, where it leaves.
    const int size = comparisonArrowSize(v);
    for (const auto& [k, at] : exits) {
        p.setPen(Qt::NoPen);
        p.setBrush(curveColour(s, k));
        p.drawPolygon(QPolygon({QPoint(at.x() - size, at.y() + size), QPoint(at.x() + size, at.y() + size),
                                QPoint(at.x(), at.y() - size)}));
    }
    p.restore();
}

QString currentSeasonName(const Comparison& c) {
    const QString name = c.openName.trimmed();
    return name.isEmpty() ? QString("(Untitled)") : name;
}

QStringList comparisonLegendLines(const Scenario& s, const Comparison& c) {
    QString open = QString("%1, year %2").arg(currentSeasonName(c)).arg(s.year);
    QString other = c.name;
    if (c.other.season) {
        const Scenario& o = *c.other.season;
        other += QString(", year %1").arg(o.year);
        // Seasons of other dates or lengths: each says its own.
        if (o.startMonth != s.startMonth || o.startDay != s.startDay || o.seasonLength != s.seasonLength) {
            auto describe = [](const Scenario& x) {
                return QString(", from %1, %2 days")
                    .arg(QString::fromStdString(seasonDate(x, 1, DateMonthDay)))
                    .arg(x.seasonLength);
            };
            open += describe(s);
            other += describe(o);
        }
    }
    if (c.sameFile) other += " (the same file)";
    return {open, other, "aligned by day of season"};
}

QRect comparisonLegendRect(const Scenario& s, const Comparison& c, const ChartView& v, const QFont& font) {
    const QFontMetrics fm(font);
    const int sample = 4 * fm.averageCharWidth();
    const int gap = fm.averageCharWidth();
    const QStringList lines = comparisonLegendLines(s, c);
    int text = 0;
    for (const QString& line : lines) text = std::max(text, fm.horizontalAdvance(line));
    const int width = gap + sample + gap + text + gap;
    const int height = static_cast<int>(lines.size()) * fm.height() + gap;
    return QRect(v.clientWidth - width - gap, gap / 2, width, height);
}

void paintComparisonLegend(QPainter& p, const Scenario& s, const Comparison& c, const ChartView& v, const QFont& font) {
    const QRect box = comparisonLegendRect(s, c, v, font);
    const QFontMetrics fm(font);
    const int gap = fm.averageCharWidth();
    const int sample = 4 * gap;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(box, Qt::white);
    p.setPen(QPen(Qt::black, 0));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.setFont(font);
    const int width = std::max(2, curvePenWidth(v.screen));
    const QStringList lines = comparisonLegendLines(s, c);
    int top = box.top() + gap / 2;
    for (int i = 0; i < lines.size(); ++i) {
        const int middle = top + fm.height() / 2;
        if (i < 2) {  // the seasons' rows have their line's sample
            p.setPen(i == 1 ? dashedPen(Qt::black, width) : QPen(Qt::black, width, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(box.left() + gap, middle, box.left() + gap + sample, middle);
        }
        p.setPen(Qt::black);
        p.drawText(QPoint(box.left() + 2 * gap + sample, top + fm.ascent()), lines[i]);
        top += fm.height();
    }
    p.restore();
}

}  // namespace sporavel::desktop
