// Another saved season file's season drawn on the chart beside the open one:
// its curves dashed, in the same colours, behind the current curves, with a
// small legend naming both seasons. The chart view carries it, so the window,
// figures and exports draw it with the same painting.
//
// The two seasons are lined up by day of season: day n of the other season
// stands where day n of the open one stands, whatever their start dates; the
// axis runs to the end of the longer season. Both are drawn on the open
// season's scales (its residue scales and its lesion divisor), so a curve
// above the chart's top runs off it, marked where it leaves.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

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
    OtherSeason other;      // the other file's season (its day records)
    QString name;           // the other file's name, as the legend shows it
    QString path;           // the other file's absolute path
    QString openName;       // the open document's name (its window keeps it up to date)
    bool sameFile = false;  // the open document is the other file (its window keeps it up to date)
};

// Reads the saved season file at `path` for comparison. Nothing, with the
// loader's message in `message`, when it cannot be read or its season run.
std::optional<Comparison> loadComparison(const QString& path, QString& message);
// True when `documentPath` (the open document's file) is the file `c` was read from.
bool isSameFile(const Comparison& c, const QString& documentPath);

// The other season's days (0 without a season).
int otherSeasonLength(const Comparison& c);

// The other season's curves, dashed: the current scenario's colours, View
// toggles, residue scales and lesion divisor (the one in force on the same
// day of the open season, or at its last simulated day beyond it). What rises
// above the chart's top is cut there, with a small arrowhead where it leaves.
void paintComparisonCurves(QPainter& p, const Scenario& s, const Comparison& c, const ChartView& v);
// Half the width of the arrowhead where a curve leaves the chart, in pixels.
int comparisonArrowSize(const ChartView& v);
// The lesion divisor the other season's segment from record r to r + 1 is
// drawn with: the open season's.
double comparisonLesionDivisor(const Scenario& s, int r);
// The places (chart units) where a dashed curve leaves the chart at its top.
struct ChartExit {
    int curve = 0;  // 0..9
    double x = 0;
};
std::vector<ChartExit> comparisonExits(const Scenario& s, const Comparison& c);

// The legend's lines: each season's file and year, the alignment by day of
// season, and a word when the other file is the open one.
QStringList comparisonLegendLines(const Scenario& s, const Comparison& c);
// The legend at the top right of the client area: a solid line and the open
// season, a dashed line and the other season, then the notes.
void paintComparisonLegend(QPainter& p, const Scenario& s, const Comparison& c, const ChartView& v, const QFont& font);
// Its place in pixels.
QRect comparisonLegendRect(const Scenario& s, const Comparison& c, const ChartView& v, const QFont& font);
// The legend's name of the open scenario: its document name, else "(Untitled)".
QString currentSeasonName(const Comparison& c);

}  // namespace sporavel::desktop
