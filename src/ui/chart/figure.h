// The chart as a figure: the same painting as the window (curves, axis,
// ticks, dates, ruler and the "Today is" line) on an image, an SVG file or
// the clipboard.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include "ui/chart/chart.h"
#include "ui/common/picture_file.h"

class QPainter;

namespace sporavel {
struct Scenario;
struct Document;
}  // namespace sporavel

namespace sporavel::desktop {

// The whole figure: the chart of `v` with the ruler at its place.
void paintFigure(QPainter& p, const Scenario& s, const ChartView& v, const QFont& font);
QImage renderFigure(const Scenario& s, const ChartView& v, const QFont& font);
// The figure as a picture to write (ui/common/picture_file.h).
Picture figurePicture(const Scenario& s, const ChartView& v, const QFont& font, const QString& name = {});

// The window's view drawn at another size: the same part of the chart, scaled.
ChartView scaledView(const ChartView& window, QSize size);
// A view of `size` pixels that shows the whole season (with a comparison,
// the whole of the longer season), for a figure made without a window and
// for Save Chart As of the whole season.
ChartView fittedView(const Scenario& s, QSize size, const Comparison* comparison = nullptr);

// Writes the figure as PNG or SVG by the file's extension (writePicture); an
// SVG is described with the document's name.
bool writeFigure(const QString& path, const Document& doc, const ChartView& v, const QFont& font, QString& error);

// Reads "WxH" (1 to 20000 pixels each).
bool parseFigureSize(const QString& text, QSize& size);

}  // namespace sporavel::desktop
