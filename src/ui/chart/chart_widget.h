// The main window's client area: the season chart on a surface image that the
// run step extends day by day, the ruler, the day scroll bar that moves
// "today" forward, the week scrolling and the mouse readout.
#pragma once

#include <QAbstractSlider>
#include <QImage>
#include <QWidget>

#include <optional>

#include "model/document.h"
#include "ui/chart/chart.h"
#include "ui/chart/comparison.h"

class QScrollBar;

namespace sporavel {
struct Scenario;
struct Document;
}  // namespace sporavel

namespace sporavel::desktop {

class SprayMarkers;

class RulerWidget : public QWidget {
public:
    explicit RulerWidget(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

class ChartWidget : public QWidget {
    Q_OBJECT
public:
    // `weekBar` is the main window's horizontal scroll bar.
    ChartWidget(Document& doc, const ScreenMetrics& m, QScrollBar* weekBar, QWidget* parent = nullptr);

    // Lays out the ruler, the day scroll bar and the week range, paints the
    // whole chart afresh and re-creates the spray markers.
    void fullRepaint();
    // Draws the curves of days first..last onto the chart as it stands.
    void drawStretch(int first, int last);
    void redrawDateLine(int day);
    // The season has ended: the day scroll bar shows "today".
    void seasonFinished();

    // Scroll requests. Week: the main window's bar and the arrow and page keys.
    void weekScroll(QAbstractSlider::SliderAction action, int thumb = 0);
    // Day: the day scroll bar and the "+" and End keys. ThumbTrack previews.
    enum class DayRequest { LineForward, PageForward, LineBack, PageBack, ThumbTrack, ThumbReleased };
    void dayScroll(DayRequest request, int thumb = 0);

    void endReadout();
    // The spray list was rebuilt: the markers follow it.
    void sprayListRebuilt();
    // A load replaced the scenario: no readout, marker or drag stays on the old one.
    void scenarioReplaced();
    bool readoutActive() const { return m_readoutActive; }
    // Another saved season shown beside the open one (nothing: none); the
    // chart is painted afresh.
    void setComparison(std::optional<Comparison> comparison);
    const Comparison* comparison() const { return m_comparison ? &*m_comparison : nullptr; }

    ChartView view() const;
    int scrollWeek() const { return m_scrollWeek; }
    const QImage& surface() const { return m_surface; }
    QScrollBar* dayBar() const { return m_dayBar; }
    QWidget* ruler() const { return m_ruler; }
    const std::optional<Readout>& readout() const { return m_readout; }
    Scenario& scenario() const { return m_s; }
    Document& document() const { return m_doc; }
    SprayMarkers& sprayMarkers() const { return *m_markers; }

signals:
    // "today" moved forward: the season must be advanced (command 102, posted).
    void advanceRequested();
    // The right button asks for the chart's context menu at a global point.
    void contextMenuRequested(QPoint globalPos);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    // A double-click on an empty day adds a spray there.
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    void layoutChildren();
    void showReadout(QPoint point);
    void onDayBarAction(int action);
    void onWeekBarAction(int action);

    Document& m_doc;
    Scenario& m_s = m_doc.scenario;
    ScreenMetrics m_metrics;
    QScrollBar* m_weekBar;
    QScrollBar* m_dayBar;
    RulerWidget* m_ruler;
    SprayMarkers* m_markers;
    QImage m_surface;
    int m_scrollWeek = 0;
    int m_weekBarPos = 0;
    int m_dayBarPos = 0;
    bool m_readoutActive = false;
    std::optional<Readout> m_readout;
    mutable std::optional<Comparison> m_comparison;  // view() keeps its open name current
    mutable QString m_comparedOpenPath;              // the open file sameFile was found for
};

}  // namespace sporavel::desktop
