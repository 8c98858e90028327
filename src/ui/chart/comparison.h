// Another saved season file's season drawn on the chart beside the open one:
// its curves dashed, in the same colours, behind the current curves, with a
// small legend naming both files. The chart view carries it, so the window,
// figures and exports draw it with the same painting.
#pragma once

#include <QRect>
#include <QString>

#include <optional>

#include "engine/other_season.h"

class QFont;
class QPainter;

namespace sporavel {
struct Scenario;
}

namespace sporavel::desktop {

struct ChartView;

struct Comparison {
    OtherSeason other;  // the other file's season (its day records)
    QString name;       // the other file's name, as the legend shows it
    QString openName;   // the open document's name (its window keeps it up to date)
};

// Reads the saved season file at `path` for comparison. Nothing, with the
// loader's message in `message`, when it cannot be read or its season run.
std::optional<Comparison> loadComparison(const QString& path, QString& message);

// The other season's curves, dashed: the current scenario's colours, View
// toggles and residue scales; its lesions divided as its own chart does.
void paintComparisonCurves(QPainter& p, const Scenario& s, const Comparison& c, const ChartView& v);
// The legend at the top right of the client area: a solid line and the open
// file's name, a dashed line and the other file's name.
void paintComparisonLegend(QPainter& p, const Scenario& s, const Comparison& c, const ChartView& v, const QFont& font);
// Its place in pixels.
QRect comparisonLegendRect(const Scenario& s, const Comparison& c, const ChartView& v, const QFont& font);
// The legend's name of the open scenario: its document name, else "(Untitled)".
QString currentSeasonName(const Comparison& c);

}  // namespace sporavel::desktop
