/*
 * Keeps the chart painted on an offscreen RGB32 image that paintEvent copies to the screen, with
 * the start hint, the mouse readout and the markers' date box drawn over it. fullRepaint re-lays
 * out the children and repaints the whole image; drawStretch and redrawDateLine paint onto the
 * image as it stands. Both scroll bars are driven indirectly: each bar action puts the thumb back
 * at the last accepted position (m_weekBarPos, m_dayBarPos) and queues weekScroll or dayScroll,
 * which decide the new position and set the bar under a QSignalBlocker. Moving "today" forward
 * sets the scenario's targetDay and emits advanceRequested.
 */
#include "ui/chart/chart_widget.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

#include "model/lists.h"
#include "model/scenario.h"
#include "ui/chart/spray_markers.h"

namespace sporavel::desktop {

RulerWidget::RulerWidget(QWidget* parent) : QWidget(parent) {
    setObjectName("RulerWClass");
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void RulerWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintRuler(p, width(), height(), font());
}

// Tracking is off on both bars; drag positions of the day bar still arrive through sliderMoved and
// are sent on as ThumbTrack previews. The page step of 7 matches PageForward's seven days. The
// week bar may be null, and every use of it checks.
ChartWidget::ChartWidget(Document& doc, const ScreenMetrics& m, QScrollBar* weekBar, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_metrics(m), m_weekBar(weekBar) {
    setObjectName("chart");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
    setMouseTracking(false);
    m_markers = new SprayMarkers(doc, *this);
    m_ruler = new RulerWidget(this);
    m_ruler->hide();
    m_dayBar = new QScrollBar(Qt::Horizontal, this);
    m_dayBar->setObjectName("id2");
    m_dayBar->setFocusPolicy(Qt::NoFocus);
    m_dayBar->setTracking(false);
    m_dayBar->setSingleStep(1);
    m_dayBar->setPageStep(7);
    m_dayBar->hide();
    connect(m_dayBar, &QScrollBar::actionTriggered, this, &ChartWidget::onDayBarAction);
    connect(m_dayBar, &QScrollBar::sliderMoved, this,
            [this](int position) { dayScroll(DayRequest::ThumbTrack, position); });
    if (m_weekBar) {
        m_weekBar->setFocusPolicy(Qt::NoFocus);
        m_weekBar->setTracking(false);
        m_weekBar->setRange(0, 0);
        connect(m_weekBar, &QScrollBar::actionTriggered, this, &ChartWidget::onWeekBarAction);
    }
}

// With a comparison shown, the open name is refreshed on every call, but sameFile is recomputed
// only when the document's resolved path differs from the one last checked, so the canonical path
// lookups are not repeated on each paint.
ChartView ChartWidget::view() const {
    ChartView v;
    v.screen = m_metrics;
    v.clientWidth = width();
    v.clientHeight = height();
    v.scrollWeek = m_scrollWeek;
    if (m_comparison) {
        m_comparison->openName = QString::fromStdString(m_doc.documentName);
        const QString open = QString::fromStdString(m_doc.resolvedPath);
        if (open != m_comparedOpenPath) {
            m_comparedOpenPath = open;
            m_comparison->sameFile = isSameFile(*m_comparison, open);
        }
    }
    v.comparison = comparison();
    return v;
}

void ChartWidget::setComparison(std::optional<Comparison> comparison) {
    m_comparison = std::move(comparison);
    if (m_comparison) {
        // Recording the path here keeps view() from recomputing sameFile until the document's path
        // changes.
        m_comparedOpenPath = QString::fromStdString(m_doc.resolvedPath);
        m_comparison->sameFile = isSameFile(*m_comparison, m_comparedOpenPath);
    }
    fullRepaint();
}

void ChartWidget::layoutChildren() {
    ChartView v = view();
    // A resize or a shorter season can shrink the range, so the scroll week is clamped before the
    // bar is set.
    const int maxWeek = maxScrollWeek(m_s, v);
    m_scrollWeek = std::min(m_scrollWeek, maxWeek);
    if (m_weekBar) {
        const QSignalBlocker block(m_weekBar);
        m_weekBar->setRange(0, maxWeek);
        // The page step is kept at least 1 whatever weekPage returns.
        m_weekBar->setPageStep(std::max(1, weekPage(v)));
        m_weekBar->setValue(m_scrollWeek);
        m_weekBarPos = m_scrollWeek;
    }
    const bool season = m_s.seasonInProgress != 0;
    m_ruler->setGeometry(rulerRect(m_metrics));
    m_ruler->setVisible(season);
    if (season) {
        v.scrollWeek = m_scrollWeek;
        const int barHeight = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_dayBar);
        m_dayBar->setGeometry(dayBarRect(v, barHeight));
        const QSignalBlocker block(m_dayBar);
        // The range ends at seasonLength + 1, the same bound dayScroll clamps to: a 120-day season
        // gives 1..121.
        m_dayBar->setRange(1, m_s.seasonLength + 1);
        m_dayBar->setValue(m_s.targetDay);
        m_dayBarPos = m_s.targetDay;
    }
    m_dayBar->setVisible(season);
}

void ChartWidget::fullRepaint() {
    // Layout runs first so that the scroll week is already clamped when paintChart reads view().
    layoutChildren();
    // The image is reallocated only when the size changes, and is at least 1x1, so after the first
    // full paint the isNull checks elsewhere do not fire again.
    const QSize size = this->size().expandedTo(QSize(1, 1));
    if (m_surface.size() != size) m_surface = QImage(size, QImage::Format_RGB32);
    QPainter p(&m_surface);
    paintChart(p, m_s, view(), font());
    p.end();
    update();
    m_ruler->update();
    m_markers->recreate();
}

void ChartWidget::drawStretch(int first, int last) {
    // A null surface means nothing has been painted yet, so the whole chart is painted instead.
    if (m_surface.isNull()) return fullRepaint();
    // The other season is drawn at the open one's lesion divisor: when the
    // stretch changes it, the other season's days ahead change with it.
    if (m_comparison && first <= last && comparisonLesionDivisor(m_s, first - 1) != comparisonLesionDivisor(m_s, last))
        return fullRepaint();
    QPainter p(&m_surface);
    const ChartView v = view();
    paintStretch(p, m_s, v, first, last);
    // The date line and the legend are drawn again after the new curves so that they stay on top
    // of them.
    paintDateLine(p, m_s, v, font(), m_s.targetDay);
    if (m_comparison) paintComparisonLegend(p, m_s, *m_comparison, v, font());
    p.end();
    update();
}

void ChartWidget::redrawDateLine(int day) {
    if (m_surface.isNull()) return;
    if (!m_s.seasonInProgress) return;
    QPainter p(&m_surface);
    paintDateLine(p, m_s, view(), font(), day);
    p.end();
    // Only the date line's band is invalidated, not the whole widget.
    update(dateLineBand(view()));
}

void ChartWidget::seasonFinished() {
    m_dayBarPos = m_s.targetDay;
    {
        const QSignalBlocker block(m_dayBar);
        m_dayBar->setValue(m_dayBarPos);
    }
    redrawDateLine(m_s.targetDay);
}

void ChartWidget::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    // Only the exposed rectangle is copied from the surface.
    p.drawImage(e->rect(), m_surface, e->rect());
    // Over the chart, not in it: figures and Copy are drawn without it.
    if (showsStartHint(m_s)) paintStartHint(p, view(), font());
    if (m_readout) paintReadout(p, *m_readout, font());
    if (const auto& box = m_markers->dateBox()) paintDateBox(p, view(), *box, font());
}

void ChartWidget::resizeEvent(QResizeEvent*) { fullRepaint(); }

// The new week is computed from the accepted m_scrollWeek, not from the bar, then clamped. At week
// 0, SingleStepSub gives -1, clamped to 0: equal to m_weekBarPos, so nothing is repainted and the
// thumb is put back. A different week repaints fully, and layoutChildren then sets the bar and
// m_weekBarPos. Actions not listed are ignored.
void ChartWidget::weekScroll(QAbstractSlider::SliderAction action, int thumb) {
    const ChartView v = view();
    int week = m_scrollWeek;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub: week -= 1; break;
        case QAbstractSlider::SliderSingleStepAdd: week += 1; break;
        case QAbstractSlider::SliderPageStepSub: week -= weekPage(v); break;
        case QAbstractSlider::SliderPageStepAdd: week += weekPage(v); break;
        case QAbstractSlider::SliderMove: week = thumb; break;  // the thumb released
        default: return;
    }
    m_scrollWeek = clampScrollWeek(m_s, v, week);
    if (m_weekBarPos != m_scrollWeek) fullRepaint();
    else if (m_weekBar) {
        const QSignalBlocker block(m_weekBar);
        m_weekBar->setValue(m_weekBarPos);
    }
}

void ChartWidget::onWeekBarAction(int action) {
    // The thumb is read before it is put back, and is passed to weekScroll as the requested week.
    const int thumb = m_weekBar->sliderPosition();
    // The bar moves only as weekScroll decides.
    m_weekBar->setSliderPosition(m_weekBarPos);
    if (action == QAbstractSlider::SliderMove && m_weekBar->isSliderDown()) return;
    // weekScroll repaints later than this action: leave the bar to it.
    QMetaObject::invokeMethod(
        this, [this, action, thumb] { weekScroll(static_cast<QAbstractSlider::SliderAction>(action), thumb); },
        Qt::QueuedConnection);
}

// "Today" only moves forward, starting from the document's scrollDay; once the season is finished
// every request is ignored, though the clamps still apply. Example: targetDay 40, scrollDay 40,
// PageForward gives 47, within a 120-day season's 121, so the bar shows 47, targetDay becomes 47
// and advanceRequested is emitted. ThumbTrack only previews: it stores scrollDay and draws the
// date line at the dragged day, leaving targetDay and the bar alone.
void ChartWidget::dayScroll(DayRequest request, int thumb) {
    if (!m_s.seasonInProgress) return;
    const bool finished = m_s.seasonFinished != 0;
    int day = m_doc.scrollDay;
    if (!finished) {
        switch (request) {
            case DayRequest::LineForward: day += 1; break;
            case DayRequest::PageForward: day += 7; break;
            case DayRequest::ThumbTrack:
            case DayRequest::ThumbReleased: day = thumb; break;
            default: break;  // "today" never moves backwards
        }
    }
    day = std::min(day, m_s.seasonLength + 1);
    // Clamping below by targetDay keeps a drag or request from moving "today" backwards.
    day = std::max<int>(day, m_s.targetDay);
    m_doc.scrollDay = static_cast<std::int16_t>(day);
    if (!finished && m_dayBarPos != day && request != DayRequest::ThumbTrack) {
        m_dayBarPos = day;
        {
            const QSignalBlocker block(m_dayBar);
            m_dayBar->setValue(day);
        }
        m_s.targetDay = static_cast<std::int16_t>(day);
        emit advanceRequested();
    } else if (request != DayRequest::ThumbTrack) {
        const QSignalBlocker block(m_dayBar);
        m_dayBar->setValue(m_dayBarPos);
    }
    redrawDateLine(request == DayRequest::ThumbTrack ? day : m_s.targetDay);
}

void ChartWidget::onDayBarAction(int action) {
    const int thumb = m_dayBar->sliderPosition();
    // Only forward steps and a released thumb reach dayScroll; every other action just puts the
    // thumb back at the accepted day.
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            m_dayBar->setSliderPosition(m_dayBarPos);
            QMetaObject::invokeMethod(
                this, [this] { dayScroll(DayRequest::LineForward); }, Qt::QueuedConnection);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            m_dayBar->setSliderPosition(m_dayBarPos);
            QMetaObject::invokeMethod(
                this, [this] { dayScroll(DayRequest::PageForward); }, Qt::QueuedConnection);
            break;
        case QAbstractSlider::SliderMove:
            if (m_dayBar->isSliderDown()) return;
            m_dayBar->setSliderPosition(m_dayBarPos);
            QMetaObject::invokeMethod(
                this, [this, thumb] { dayScroll(DayRequest::ThumbReleased, thumb); }, Qt::QueuedConnection);
            break;
        default: m_dayBar->setSliderPosition(m_dayBarPos); break;
    }
}

void ChartWidget::showReadout(QPoint point) {
    // The old box is widened by 200 pixels on each side and 2 above and below before it is
    // invalidated, as the new one is, so that both the old and the new texts are repainted.
    const QRect before = m_readout ? m_readout->box.adjusted(-200, -2, 200, 2) : QRect();
    m_readout.reset();
    // readoutAt may give nothing; with the readout inactive the readout is only cleared, which
    // endReadout relies on.
    if (m_readoutActive) m_readout = readoutAt(m_s, view(), point);
    update(before);
    if (m_readout) update(m_readout->box.adjusted(-200, -2, 200, 2));
}

void ChartWidget::mousePressEvent(QMouseEvent* e) {
    // Without a season or with another button, the default handling runs and no readout starts.
    if (e->button() != Qt::LeftButton || !m_s.seasonInProgress) return QWidget::mousePressEvent(e);
    m_readoutActive = true;
    showReadout(e->position().toPoint());
}

void ChartWidget::mouseMoveEvent(QMouseEvent* e) {
    if (m_readoutActive) showReadout(e->position().toPoint());
}

void ChartWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !m_readoutActive) return QWidget::mouseReleaseEvent(e);
    endReadout();
}

void ChartWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !m_s.seasonInProgress) return;
    // The chart x is rounded to the nearest whole unit, so 237.6 becomes 238, before sprayDayAt
    // maps it to a day.
    const double X = std::floor(view().chartX(e->position().x()) + 0.5);
    m_markers->doubleClickDay(sprayDayAt(static_cast<int>(X)));
}

// Only the global position is sent on; the receiver shows the menu.
void ChartWidget::contextMenuEvent(QContextMenuEvent* e) { emit contextMenuRequested(e->globalPos()); }

void ChartWidget::sprayListRebuilt() { m_markers->recreate(); }

void ChartWidget::scenarioReplaced() {
    // The readout is ended and the markers cleared so neither stays on the replaced scenario.
    endReadout();
    m_markers->clear();
}

void ChartWidget::endReadout() {
    m_readoutActive = false;
    showReadout(QPoint());
}

}  // namespace sporavel::desktop
