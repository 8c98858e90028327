// The susceptibility profile window "Susceptibility Profile": the plant's
// susceptibility over the season as a blue line through anchor points over
// a time axis, edited with the mouse. A click sets the level of the point of
// the clicked day or adds a point; a point's marker is dragged to move it
// (with a readout of its date and level, scrolling the window while the
// pointer is beyond an edge) and double-clicked to delete it.
//
// The client area uses the season chart's units: day d at x = 200 + 20 d, a
// level of v % at y = 1100 - 10 v, 3200 units across the screen width and
// 1400 down 14/20 of its height, scrolled in weeks of 140 units.
#pragma once

#include "model/document.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

#include "model/profile_edit.h"
#include "ui/chart/chart.h"
#include "ui/chart/drag_guard.h"
#include "ui/common/keyboard_scrollable.h"

class QScrollBar;

namespace sporavel {
struct Scenario;
struct AnchorRecord;
}  // namespace sporavel

namespace sporavel::desktop {

class ProfileWindow;

// The marker of one anchor point ("AnchorWClass"): a blue square.
class AnchorMarker : public QWidget {
    Q_OBJECT
public:
    AnchorMarker(ProfileWindow& window, const AnchorRecord& anchor, QWidget* parent);
    const AnchorRecord* anchor() const { return m_anchor; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    ProfileWindow& m_window;
    const AnchorRecord* m_anchor;
};

class ProfileWindow : public QWidget, public KeyboardScrollable {
    Q_OBJECT
public:
    ProfileWindow(Document& doc, const ScreenMetrics& metrics, QWidget* parent = nullptr);
    ~ProfileWindow() override;

    // The main window's scrolling keys while this window is active.
    void scrollRequest(Qt::Orientation orientation, int action) override;
    // Scrolls by weeks as the scroll bar asks (SliderMove: to `thumb`).
    void scrollWeeks(int action, int thumb = 0);

    // Places the markers, the ruler and the scroll bar, and repaints.
    void fullRepaint();

    // The readout of a drag: the dragged point's date and level beside the
    // pointer, and a gray square where the point would be dropped.
    struct Readout {
        QRect area;              // pixels of the client area it covers
        QPoint dateAt, levelAt;  // top-left corners of the two texts
        QString date, level;
        std::optional<ProfilePoint> square;  // chart units, while the pointer moves
    };

    // What the window shows.
    QWidget* client() const { return m_client; }
    QWidget* ruler() const { return m_ruler; }
    QScrollBar* scrollBar() const { return m_bar; }
    int scrollPos() const { return m_scrollPos; }
    int maxScrollPos() const;
    int lastShownDay() const { return m_lastShownDay; }
    ChartView view() const;  // the client area's mapping
    std::vector<AnchorMarker*> markers() const;
    AnchorMarker* markerOf(const AnchorRecord& a) const;
    bool dragging() const { return m_dragging; }
    // The drag ends where it began: nothing moves, the readout goes. A drag
    // is cancelled so when it loses the mouse (see DragGuard).
    void cancelDrag();
    const std::optional<Readout>& readout() const { return m_readout; }
    // The readout box for a pointer at `pixel` of the client area.
    Readout readoutAt(QPoint pixel, int day, int level) const;
    // The chart point under a pixel of the client area.
    ProfilePoint chartPoint(QPoint pixel) const;
    bool editable(QPoint pixel) const;

protected:
    void changeEvent(QEvent* e) override;

private:
    friend class AnchorMarker;
    friend class ProfileClient;

    void clientPressed(QPoint pixel);
    void clientHovered(QPoint pixel);
    void dragStart(AnchorMarker* marker, QPoint global);
    void dragMove(QPoint global);
    void dragEnd(QPoint global);
    void markerDoubleClicked(AnchorMarker* marker);
    void onBarAction(int action);
    std::optional<AnchorIt> anchorOf(const AnchorMarker* marker) const;
    void syncMarkers();
    // The painting of the client area (axis, dates, profile line, readout).
    void paintClient(QPainter& p) const;

    Document& m_doc;
    Scenario& m_s = m_doc.scenario;
    ScreenMetrics m_metrics;
    QWidget* m_client;
    QWidget* m_ruler;
    QScrollBar* m_bar;
    int m_scrollPos = 0;
    int m_barPos = 0;
    int m_lastShownDay = 0;
    QSize m_markerSize;
    std::vector<QPointer<AnchorMarker>> m_markers;

    bool m_dragging = false;
    bool m_moved = false;
    QPointer<AnchorMarker> m_dragged;
    QPoint m_pointer;  // global position of the pointer during a drag
    QTimer m_autoScroll;
    std::optional<Readout> m_readout;
    DragGuard m_guard{[this] { cancelDrag(); }};
};

}  // namespace sporavel::desktop
