// The chart's context menu and the commands behind its items: the chart as a
// figure on the clipboard or in a PNG or SVG file, and the season's day
// records as CSV. The main window's dispatcher carries the items out by
// their command numbers; the work itself lives here, beside the chart.
#pragma once

#include <QPoint>

class QWidget;

namespace sporavel {
struct Scenario;
struct Document;
}  // namespace sporavel

namespace sporavel::desktop {

class ChartWidget;
struct Comparison;
class Prompts;

// Shows the context menu at `globalPos`: the chosen item's command number, or
// 0 when the menu was closed without a choice.
int chooseChartMenuCommand(QWidget* owner, QPoint globalPos, const Scenario& s);

// Copy Chart: the figure of the window's view to the clipboard.
void copyChart(const ChartWidget& chart);
// Save Chart As: asks for a file, a size and whether the figure shows the
// whole season (the default, as the command line's export) or the part the
// window shows, then writes the figure.
void saveChartAs(QWidget* owner, Prompts& prompts, const ChartWidget& chart);
// Export Day Records: asks for a file and writes the day records as CSV;
// with a comparison shown, the other season's columns beside them.
void exportDayRecords(QWidget* owner, Prompts& prompts, const Document& doc, const Comparison* comparison = nullptr);

}  // namespace sporavel::desktop
