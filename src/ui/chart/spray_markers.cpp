/*
 * Turns spray records into marker child widgets of the chart and runs their drags. The geometry
 * and painting functions map chart units to pixels and serve both the marker windows and figures.
 * Each SprayMarker hands its left-button press, moves and release, in chart pixels, to
 * SprayMarkers, which holds the drag state and arms a DragGuard that cancels the drag.
 * Double-clicks, context menus and drops run queued from the event loop, since what they start can
 * re-create the markers.
 */
#include "ui/chart/spray_markers.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "model/chart_units.h"
#include "model/dates.h"
#include "model/lists.h"
#include "model/user_interface.h"
#include "ui/chart/chart_widget.h"
#include "ui/dialogs/application_dialog.h"

namespace sporavel::desktop {

namespace {

// A length in chart units as pixels across and down, as the chart maps them.
QSize unitsToPixels(const ChartView& v, int across, int down) {
    // The scroll is dropped so only the scale remains; the difference of two pixel positions is
    // the length.
    ChartView unscrolled = v;
    unscrolled.scrollWeek = 0;
    return {unscrolled.pixelX(across) - unscrolled.pixelX(0), unscrolled.pixelY(down) - unscrolled.pixelY(0)};
}

// The first record on the day; null when the spray is gone, which every caller checks.
const SprayRecord* recordOf(const Scenario& s, int day) {
    for (const SprayRecord& r : s.sprayList)
        if (r.day == day) return &r;
    return nullptr;
}

}  // namespace

// --- Geometry and painting ------------------------------------------------------

QSize markerSize(const ChartView& v) { return unitsToPixels(v, 45, 45); }
QSize markerHalfSize(const ChartView& v) { return unitsToPixels(v, 22, 22); }

QRect markerRect(const ChartView& v, const SprayRecord& r) {
    const QSize half = markerHalfSize(v);
    const QPoint at = v.pixel(r.x, r.y) - QPoint(half.width(), half.height());
    // One pixel more than the marker size, as paintMarker's triangle reaches the client
    // rectangle's last column and row.
    return QRect(at, markerSize(v) + QSize(1, 1));
}

QColor markerColour(const Scenario& s, const SprayRecord& r, bool rightHalf) {
    int f = r.fungicide[0];
    // Slot 1 at 0 means one fungicide, so both halves take slot 0's colour.
    if (rightHalf && r.fungicide[1] != 0) f = r.fungicide[1];
    // Slot 0 always names a fungicide; a damaged record shows black.
    if (f < 1 || f > kRealFungicides) return Qt::black;
    return curveColour(s, f - 1);
}

void paintMarker(QPainter& p, const QRect& client, const QColor& left, const QColor& right) {
    // The client rectangle's right and bottom edges lie just outside it.
    const int l = client.left(), t = client.top();
    const int r = client.left() + client.width(), b = client.top() + client.height();
    // For a 46-pixel-wide rectangle at left 0: r is 46, the apex column m is 23, and the base runs
    // from 0 to 45.
    const int m = (l + r) / 2;
    p.save();
    // No antialiasing and a cosmetic one-pixel pen keep the halves' edges on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(left);
    const QPoint leftHalf[] = {{l, b - 1}, {m, b - 1}, {m, t}};
    p.drawPolygon(leftHalf, 3);
    p.setBrush(right);
    const QPoint rightHalf[] = {{m, b - 1}, {m, t}, {r - 1, b - 1}};
    p.drawPolygon(rightHalf, 3);
    p.restore();
}

void paintMarkers(QPainter& p, const Scenario& s, const ChartView& v) {
    if (!s.seasonInProgress) return;
    for (const SprayRecord& r : s.sprayList) {
        const QRect place = markerRect(v, r);
        paintMarker(p, place, markerColour(s, r, false), markerColour(s, r, true));
    }
}

DateBox dateBoxAt(const Scenario& s, const ChartView& v, int x, int day) {
    const int cw = v.screen.charWidth, lh = v.screen.lineHeight;
    DateBox d;
    int textLeft;
    // Within nine characters of the right edge the text stands left of x: with 8-pixel characters
    // and an 800-pixel client, x of 750 puts it at 678.
    if (x > v.clientWidth - 9 * cw) {
        textLeft = x - 9 * cw;
        d.box.setLeft(x - 9 * cw);
        d.box.setRight(x + cw);
    } else {
        textLeft = x;
        d.box.setLeft(x - cw);
        d.box.setRight(x + 9 * cw);
    }
    const int yAxis = v.pixelY(units::kAxisY);
    // The box reaches three lines above the axis and two below; the text sits two lines above the
    // axis.
    d.box.setTop(yAxis - 3 * lh);
    d.box.setBottom(yAxis + 2 * lh);
    // The text stands 2 chart units right of and below its position.
    const QSize offset = unitsToPixels(v, 2, 2);
    d.textAt = QPoint(textLeft + offset.width(), yAxis - 2 * lh + offset.height());
    d.date = QString::fromStdString(seasonDate(s, day, DateMonthDay));
    return d;
}

void paintDateBox(QPainter& p, const ChartView& v, const DateBox& d, const QFont& font) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    if (d.pointerX) {
        const int X = *d.pointerX;
        // Apex on the axis, base 45 units below from X - 22 to X + 23, as wide as a marker.
        const QPoint pointer[] = {v.pixel(X, units::kAxisY), v.pixel(X - 22, units::kAxisY + 45),
                                  v.pixel(X + 23, units::kAxisY + 45)};
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(QColor(128, 128, 128));
        p.drawPolygon(pointer, 3);
    }
    p.setFont(font);
    const QFontMetrics fm(font);
    p.fillRect(QRect(d.textAt, QSize(fm.horizontalAdvance(d.date), fm.height())), Qt::white);
    p.setPen(Qt::black);
    // drawText takes the baseline, so the ascent is added to the text's top.
    p.drawText(QPoint(d.textAt.x(), d.textAt.y() + fm.ascent()), d.date);
    p.restore();
}

// --- The marker window ------------------------------------------------------------

SprayMarker::SprayMarker(SprayMarkers& host, int day, QWidget* parent) : QWidget(parent), m_host(host), m_day(day) {
    setObjectName("NozzleWClass");
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::ArrowCursor);
}

void SprayMarker::paintEvent(QPaintEvent*) {
    // The record is found anew by day at each paint; nothing is drawn for a day whose spray is
    // gone.
    const auto* chart = qobject_cast<ChartWidget*>(parentWidget());
    if (!chart) return;
    const SprayRecord* r = recordOf(chart->scenario(), m_day);
    if (!r) return;
    QPainter p(this);
    paintMarker(p, rect(), markerColour(chart->scenario(), *r, false), markerColour(chart->scenario(), *r, true));
}

namespace {
QPoint chartPoint(const QWidget* marker, const QMouseEvent* e) {
    // Through the screen: a drag may move the marker under the pointer.
    return marker->parentWidget()->mapFromGlobal(e->globalPosition().toPoint());
}
}  // namespace

void SprayMarker::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    m_host.press(*this, chartPoint(this, e));
}

void SprayMarker::mouseMoveEvent(QMouseEvent* e) {
    // The left button went up where this marker could not see it.
    if (!(e->buttons() & Qt::LeftButton)) return m_host.cancelDrag();
    m_host.move(chartPoint(this, e));
}

void SprayMarker::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    m_host.release(chartPoint(this, e));
}

void SprayMarker::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // From the event loop: the dialog's changes re-create this window.
    const int day = m_day;
    SprayMarkers* host = &m_host;
    QMetaObject::invokeMethod(
        host, [host, day] { host->editSpray(day); }, Qt::QueuedConnection);
}

void SprayMarker::contextMenuEvent(QContextMenuEvent* e) {
    // The chart's menu, opened from the event loop for the same reason.
    auto* chart = qobject_cast<ChartWidget*>(parentWidget());
    if (!chart) return;
    // The position is taken now; the event is gone when the queued call runs.
    const QPoint at = e->globalPos();
    QMetaObject::invokeMethod(
        chart, [chart, at] { emit chart->contextMenuRequested(at); }, Qt::QueuedConnection);
}

// --- The markers of a chart ----------------------------------------------------------

void SprayMarkers::ScenarioPrompts::message(QWidget*, const QString& text, const QString& caption, MessageIcon icon) {
    ui(m_doc).message(text.toStdString(), caption.toStdString(), icon);
}

SprayMarkers::SprayMarkers(Document& doc, ChartWidget& chart) : QObject(&chart), m_doc(doc), m_chart(chart) {}

SprayMarker* SprayMarkers::markerOf(int day) const {
    for (SprayMarker* m : m_markers)
        if (m->day() == day) return m;
    return nullptr;
}

void SprayMarkers::recreate() {
    // Only a marker under an active drag is kept; the pointer is null if it was already deleted.
    SprayMarker* kept = m_dragging ? m_dragged.data() : nullptr;
    for (SprayMarker* m : m_markers)
        if (m != kept) delete m;
    m_markers.clear();
    if (!m_s.seasonInProgress) {
        // The dragged marker is hidden at once but deleted from the event loop, while the others
        // are deleted directly.
        if (kept) {
            endDrag();
            kept->hide();
            kept->deleteLater();
        }
        return;
    }
    const ChartView v = m_chart.view();
    for (const SprayRecord& r : m_s.sprayList) {
        // The kept marker is reused for its day and moved to its place in the current view.
        SprayMarker* m = kept && kept->day() == r.day ? kept : new SprayMarker(*this, r.day, &m_chart);
        m->setGeometry(markerRect(v, r));
        m->update();
        m->show();
        m_markers.push_back(m);
    }
    if (kept && std::find(m_markers.begin(), m_markers.end(), kept) == m_markers.end()) {
        // Its spray is gone: the drag ends with it.
        endDrag();
        kept->hide();
        kept->deleteLater();
    }
    // The ruler and the day scroll bar stay above markers that scroll under them.
    m_chart.ruler()->raise();
    m_chart.dayBar()->raise();
}

void SprayMarkers::clear() {
    SprayMarker* kept = m_dragging ? m_dragged.data() : nullptr;
    endDrag();
    for (SprayMarker* m : m_markers) {
        if (m == kept) {
            m->hide();
            m->deleteLater();
        } else {
            delete m;
        }
    }
    m_markers.clear();
}

void SprayMarkers::endDrag() {
    m_guard.disarm();
    // The chart repaints only when a date box has to be erased.
    const bool shown = m_box.has_value();
    m_dragging = false;
    m_moved = false;
    m_dragged = nullptr;
    m_box.reset();
    if (shown) m_chart.update();
}

std::optional<int> SprayMarkers::dragX(QPoint at) const {
    const SprayRecord* r = recordOf(m_s, m_startDay);
    // No drag position once the start day's spray is gone.
    if (!r) return std::nullopt;
    // Rounds to the nearest unit, halves up: 10.5 gives 11, -0.5 gives 0.
    const int X = static_cast<int>(std::floor(m_chart.view().chartX(at.x()) + 0.5));
    return clampSprayDrag(m_s, *r, m_startDay, X);
}

void SprayMarkers::cancelDrag() {
    // A no-op without a drag, so the guard and moves without the button may call it freely.
    if (!m_dragging) return;
    endDrag();
    m_chart.update();
}

void SprayMarkers::press(SprayMarker& marker, QPoint at) {
    // A drag whose release never came ends before another begins.
    cancelDrag();
    // A marker whose spray is gone starts no drag.
    if (!recordOf(m_s, marker.day())) return;
    m_dragging = true;
    m_moved = false;
    m_dragged = &marker;
    m_startDay = marker.day();
    // The first box stands at the press column without a pointer until the marker moves.
    m_box = dateBoxAt(m_s, m_chart.view(), at.x(), m_startDay);
    m_guard.arm(&marker);
    m_chart.update();
}

void SprayMarkers::move(QPoint at) {
    if (!m_dragging) return;
    m_moved = true;
    // Every move drops the box; it is set again only when the drop point lies inside the chart.
    m_box.reset();
    m_chart.update();
    const auto X = dragX(at);
    if (!X) return endDrag();
    const ChartView v = m_chart.view();
    const int px = v.pixelX(*X);
    // Past an edge the chart moves a week; the next move places the box.
    if (px >= v.clientWidth) return m_chart.weekScroll(QAbstractSlider::SliderSingleStepAdd);
    // The left scroll zone is the first sixteenth of the screen width: under 100 pixels for a
    // width of 1600.
    if (px < v.screen.screenWidth / 16) return m_chart.weekScroll(QAbstractSlider::SliderSingleStepSub);
    m_box = dateBoxAt(m_s, v, px, sprayDayAt(*X));
    m_box->pointerX = *X;
}

void SprayMarkers::release(QPoint at) {
    if (!m_dragging) return;
    const bool moved = m_moved;
    const int startDay = m_startDay;
    const auto X = dragX(at);
    endDrag();
    m_chart.update();
    // A click without a move, or a drag whose spray is gone, changes nothing.
    if (!moved || !X) return;
    // From the event loop: the drop may show a message and re-creates the
    // markers, this one included.
    const int x = *X;
    QMetaObject::invokeMethod(
        this,
        [this, startDay, x] {
            // The chart is repainted in full only when the spray moved.
            if (dropSpray(m_s, startDay, x, ui(m_doc)) == SprayDrop::Moved) m_chart.fullRepaint();
        },
        Qt::QueuedConnection);
}

void SprayMarkers::doubleClickDay(int day) {
    if (!m_s.seasonInProgress || m_dragging) return;
    // The dialog opens only when sprays were added on that day.
    if (addSpraysOnDay(m_s, day, ui(m_doc))) editSpray(day);
}

void SprayMarkers::editSpray(int day) {
    // The day's spray may be gone by the time a queued edit runs.
    if (!m_s.seasonInProgress || !recordOf(m_s, day)) return;
    // Owned by the main window: the markers are re-created under it.
    runApplicationDialog(m_context, m_chart.window(), day);
    // The dialog may have changed the spray list, so every marker is placed anew.
    recreate();
}

}  // namespace sporavel::desktop
