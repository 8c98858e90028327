// The spray markers ("nozzles") of the chart: one small child window of the
// chart per spray record, just below the day axis, painted as an upward
// triangle whose halves show the residue colours of the one or two
// fungicides sprayed that day. A marker is dragged along the axis to move its
// spray (with a date box, clamped to its limits, scrolling the chart a week
// when dragged past an edge) and double-clicked to edit it; a double-click on
// an empty day of the chart adds a spray.
//
// Markers know their spray by its day only and look the record up when they
// need it: the spray list may be rebuilt, and a load replaces the whole
// scenario, between two commands. The rules (clamping, moving the schedules,
// adding and editing sprays) are the core's (model/lists.h); here pixels
// become chart units.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "model/scenario.h"
#include "ui/chart/chart.h"
#include "ui/chart/drag_guard.h"
#include "ui/common/prompts.h"
#include "ui/dialogs/layout_dialog.h"

namespace sporavel::desktop {

class ChartWidget;

// A marker's size in pixels: 45 x 45 chart units; its half size: 22 x 22.
QSize markerSize(const ChartView& v);
QSize markerHalfSize(const ChartView& v);
// The marker window of a record: centred on the record's point (x, 1120),
// one pixel larger than the marker size.
QRect markerRect(const ChartView& v, const SprayRecord& r);
// The colours of a record's halves: the residue colour of the fungicide in
// slot 0 on the left, of slot 1 (or again slot 0) on the right.
QColor markerColour(const Scenario& s, const SprayRecord& r, bool rightHalf);
// The triangle in a marker's client rectangle, outlined in black.
void paintMarker(QPainter& p, const QRect& client, const QColor& left, const QColor& right);
// Every marker at its place, as the window shows them (figures).
void paintMarkers(QPainter& p, const Scenario& s, const ChartView& v);

// The date box shown while a marker is dragged.
struct DateBox {
    QRect box;                    // the pixels it may cover
    QPoint textAt;                // top-left of the date text
    QString date;                 // the date of the day the spray would move to
    std::optional<int> pointerX;  // chart x of the grey pointer once the marker moved
};
// The box for the pointer at pixel column x of the chart and day `day`.
DateBox dateBoxAt(const Scenario& s, const ChartView& v, int x, int day);
void paintDateBox(QPainter& p, const ChartView& v, const DateBox& box, const QFont& font);

class SprayMarkers;

// One marker window (class "NozzleWClass"); it paints nothing but its triangle.
class SprayMarker : public QWidget {
    Q_OBJECT
public:
    SprayMarker(SprayMarkers& host, int day, QWidget* parent);
    int day() const { return m_day; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    SprayMarkers& m_host;
    int m_day;
};

// The markers of one chart, their dragging and the dialogs they open.
class SprayMarkers : public QObject {
    Q_OBJECT
public:
    SprayMarkers(Document& doc, ChartWidget& chart);

    // Destroys the markers and creates one for every spray record at its
    // place (none while no season is in progress). A marker being dragged
    // survives, placed anew, and its drag goes on.
    void recreate();
    // The scenario's lists were replaced: every marker goes and a drag ends.
    void clear();

    const std::vector<SprayMarker*>& markers() const { return m_markers; }
    SprayMarker* markerOf(int day) const;
    bool dragging() const { return m_dragging; }
    const std::optional<DateBox>& dateBox() const { return m_box; }

    // The chart was double-clicked on day `day`: an empty day not before
    // "today" gets the selected fungicides' sprays, then the dialog.
    void doubleClickDay(int day);
    // The fungicide application dialog for the spray of `day`.
    void editSpray(int day);

    // Dragging, with points in the chart's pixels.
    void press(SprayMarker& marker, QPoint at);
    void move(QPoint at);
    void release(QPoint at);
    // The drag ends where it began: nothing moves, the date box goes. A
    // drag is cancelled so when it loses the mouse (see DragGuard): another
    // button, a menu or dialog, the window deactivated, Escape.
    void cancelDrag();

private:
    // The chart x of a pixel point, clamped for the spray being dragged.
    std::optional<int> dragX(QPoint at) const;
    void endDrag();

    // Messages of the dialog reach the user as the core's messages do.
    class ScenarioPrompts : public Prompts {
    public:
        explicit ScenarioPrompts(Document& doc) : m_doc(doc) {}
        void message(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon) override;

    private:
        Document& m_doc;
    };

    Document& m_doc;
    Scenario& m_s = m_doc.scenario;
    ChartWidget& m_chart;
    ScenarioPrompts m_prompts{m_doc};
    DialogContext m_context{m_doc, m_prompts};
    std::vector<SprayMarker*> m_markers;
    // The drag: the marker, the day its spray had when the button went down.
    QPointer<SprayMarker> m_dragged;
    bool m_dragging = false;
    bool m_moved = false;
    int m_startDay = 0;
    std::optional<DateBox> m_box;
    DragGuard m_guard{[this] { cancelDrag(); }};
};

}  // namespace sporavel::desktop
