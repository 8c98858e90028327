#include "ui/chart/comparison.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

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
    return Comparison{std::move(other), QString::fromStdString(name), QString()};
}

void paintComparisonCurves(QPainter& p, const Scenario& s, const Comparison& c, const ChartView& v) {
    if (!c.other.season) return;
    const Scenario& o = *c.other.season;
    const int last = std::min<int>(o.currentDay, static_cast<int>(o.dayRecords.size()) - 1) - 1;
    if (last < 0) return;
    // Residues at the open season's scale: the one the View menu names.
    paintCurves(p, s, v, o.dayRecords, 0, last, 1.0, Qt::CustomDashLine);
}

QString currentSeasonName(const Comparison& c) {
    const QString name = c.openName.trimmed();
    return name.isEmpty() ? QString("(Untitled)") : name;
}

QRect comparisonLegendRect(const Scenario& /*open season*/, const Comparison& c, const ChartView& v,
                           const QFont& font) {
    const QFontMetrics fm(font);
    const int sample = 4 * fm.averageCharWidth();
    const int gap = fm.averageCharWidth();
    const int text = std::max(fm.horizontalAdvance(currentSeasonName(c)), fm.horizontalAdvance(c.name));
    const int width = gap + sample + gap + text + gap;
    const int height = 2 * fm.height() + gap;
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
    const std::pair<QString, bool> rows[] = {{currentSeasonName(c), false}, {c.name, true}};
    int top = box.top() + gap / 2;
    for (const auto& [name, dashed] : rows) {
        const int middle = top + fm.height() / 2;
        QPen pen = dashed ? dashedPen(Qt::black, width) : QPen(Qt::black, width, Qt::SolidLine, Qt::FlatCap);
        p.setPen(pen);
        p.drawLine(box.left() + gap, middle, box.left() + gap + sample, middle);
        p.setPen(Qt::black);
        p.drawText(QPoint(box.left() + 2 * gap + sample, top + fm.ascent()), name);
        top += fm.height();
    }
    p.restore();
}

}  // namespace sporavel::desktop
