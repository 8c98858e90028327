// The "Season History" window: the scenario's yearly summaries, oldest year
// on the left, in two panels: the resistance percentage to each fungicide
// tracked (in its resistance curve's colour) and the season's % loss; the
// profit (bars) and the end-of-season lesions (logarithmic axis). A season
// that ended with the epidemic out of control shows the values of its last
// day in a marked column; a year without values is a gap. One painting
// routine draws the window and its figures (PNG, SVG) on any QPainter.
#pragma once

#include "model/document.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "report/history.h"
#include "ui/common/keyboard_scrollable.h"
#include "ui/common/screen_metrics.h"

class QPainter;
class QScrollBar;

namespace sporavel {
struct Scenario;
}

namespace sporavel::desktop {

class Prompts;

// The column colours of the years out of control and of the years without values.
extern const QColor kHistoryOutOfControlFill;
extern const QColor kHistoryGapFill;

// A fungicide with a line of its own.
struct HistoryFungicide {
    std::string name;  // as the summaries name it
    QColor colour;     // its resistance curve's, as the chart draws it
};

// What the history shows: the years and the colours they are drawn in.
struct HistoryData {
    std::vector<report::HistoryYear> years;
    QString title;  // the document's name (empty: none)
    // Every fungicide tracked in some year, by its number in the scenario
    // (fungicide f in the colour of resistance curve 4 + f - 1); a name no
    // fungicide has now (renamed since) after them, in a colour of its own.
    std::vector<HistoryFungicide> fungicides;
    QColor lossColour;    // the % loss curve's
    QColor lesionColour;  // the lesion curve's
    QColor profitColour{70, 130, 180};

    // The colour of the fungicide of that name (black: none such).
    QColor colourOf(const std::string& name) const;
};
HistoryData historyData(const Scenario& s, const QString& title = QString());
// True when at least one year has values to draw.
bool hasFinishedSeason(const HistoryData& d);

// The part of the history drawn on a surface of `size` pixels: `count`
// years from index `first` (0: the oldest).
struct HistoryView {
    QSize size;
    int first = 0;
    int count = 0;
};
// All years on one surface (figures made without a window).
HistoryView fittedHistoryView(const HistoryData& d, QSize size);
// The smallest surface on which the labels stand apart: the window's
// minimum and the smallest figure.
QSize historyMinimumSize(const QFont& font);

// Where things stand, in pixels of the surface.
struct HistoryGeometry {
    QRect resistancePanel;  // the plot area of the upper panel (0..100 %)
    QRect moneyPanel;       // the plot area of the lower panel (profit and lesions)
    int first = 0, count = 0;
    double pitch = 1.0;  // pixels per year
    double profitLow = 0.0, profitHigh = 1.0, profitStep = 1.0;
    int decadeLow = 0, decadeHigh = 1;           // the lesion axis, powers of ten
    int pad = 0;                                 // pixels kept free inside each panel's frame, above and below
    int upperLegendTop = 0, lowerLegendTop = 0;  // the first row of each legend

    // The centre column of year index i (0: the oldest year).
    double x(int index) const;
    double percentY(double percent) const;
    double profitY(double profit) const;
    double lesionsY(double lesions) const;  // lesions > 0
    // The year index under pixel column px, or -1.
    int indexAt(double px) const;
};
HistoryGeometry historyGeometry(const HistoryData& d, const HistoryView& v, const QFont& font);
// The labels of the lesion axis (one per decade shown, all in one form:
// whole numbers up to 100000, else powers of ten "1e6") and of the profit
// axis (all with the same decimals), from the lowest up.
QStringList lesionAxisLabels(const HistoryGeometry& g);
QStringList profitAxisLabels(const HistoryGeometry& g);
// How many years a window of `size` shows at once (at least one column wide
// enough for its label).
int visibleYears(const HistoryData& d, QSize size, const QFont& font);

// The one painting routine: white ground, the title, both panels, their
// axes, legends and the years' values; "No finished season yet." without one.
void paintHistory(QPainter& p, const HistoryData& d, const HistoryView& v, const QFont& font);
QImage renderHistory(const HistoryData& d, const HistoryView& v, const QFont& font);
// Writes the history as PNG or SVG or as the history table (CSV,
// report::historyCsv): by `format`, or by the extension (any case) when it is
// ByName. A path of "-" with a standard output descriptor writes there. False
// with a reason when the extension is none of these or the file cannot be
// written; an existing file is replaced only by a complete one.
enum class HistoryFormat { ByName, Png, Svg, Csv };
bool writeHistory(const QString& path, const HistoryData& d, const HistoryView& v, const QFont& font, QString& error,
                  HistoryFormat format = HistoryFormat::ByName, int standardOutput = -1);

// The readout under the pointer: the year, a word when the epidemic got out
// of control, its values (percentages with four decimals, money with two,
// lesions whole) and the total profit up to that year, one per line.
QStringList historyReadout(const HistoryData& d, int index);

class HistoryCanvas;

class HistoryWindow : public QWidget, public KeyboardScrollable {
    Q_OBJECT
public:
    HistoryWindow(Document& doc, const ScreenMetrics& metrics, Prompts& prompts, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    // Reads the scenario's summaries again (a season ended, Open, New).
    void refresh();
    // Takes the document's name again (Save As).
    void refreshTitle();
    // Scrolling by the bar and the keyboard commands: a year, a page of years.
    void scrollRequest(Qt::Orientation orientation, int action) override;

    const HistoryData& data() const { return m_data; }
    HistoryView view() const;
    QWidget* canvas() const;
    QScrollBar* scrollBar() const { return m_bar; }
    // The client area as it is drawn now, without the readout.
    QImage image() const;
    // The readout shown now (empty: none).
    QStringList readout() const { return m_readout; }

    // The context menu's commands.
    void copyImage();
    void saveImageAs();
    void exportCsv();

signals:
    // The readout changed (tests and the status of the pointer).
    void readoutChanged();

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class HistoryCanvas;
    void layoutClient();
    void showReadout(std::optional<QPoint> at);
    void showContextMenu(QPoint globalPos);
    void setFirst(int first);

    Document& m_doc;
    Scenario& m_s = m_doc.scenario;
    ScreenMetrics m_metrics;
    Prompts& m_prompts;
    HistoryData m_data;
    HistoryCanvas* m_canvas = nullptr;
    QScrollBar* m_bar = nullptr;
    int m_first = 0;
    int m_count = 0;
    QStringList m_readout;
    QPoint m_readoutAt;
    bool m_active = false;
};

}  // namespace sporavel::desktop
