/*
 * Implements the susceptibility profile window as a client widget, a ruler child over the client's
 * left edge, one AnchorMarker child per anchor point and a horizontal scroll bar counted in weeks.
 * fullRepaint is the central step: it clamps the scroll position, resets the bar, brings the
 * markers in line with the scenario's anchors, places them and repaints. Presses and moves on the
 * client and on markers are forwarded to the window. A click calls clickProfile, and a marker drag
 * runs dragStart, then dragMove (with a single-shot auto-scroll timer), then dragEnd, which calls
 * dropAnchor. m_dragging, m_dragged and m_readout carry the drag between these calls, and
 * cancelDrag or a double-click ends it early.
 */
#include "ui/profile/profile_window.h"

#include <QAbstractSlider>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "model/chart_units.h"
#include "model/dates.h"
#include "model/lists.h"
#include "model/scenario.h"
#include "model/user_interface.h"
#include "ui/common/commands.h"
#include "ui/common/key_hook.h"

namespace sporavel::desktop {

namespace {

// Delay between repeated one-week scrolls while a dragged pointer stays at an edge. The timer is
// single-shot, and each dragMove it triggers restarts it only if it scrolls again.
constexpr int kAutoScrollMs = 200;
const QColor kBlue(0, 0, 255);
// Fill of the square that previews where a dragged point would be dropped.
const QColor kStockGray(128, 128, 128);

// The 0 to 100 % scale at the left of the client area ("RulerWClass"). It
// takes the clicks on it, as a window of its own would.
class ProfileRuler : public QWidget {
public:
    explicit ProfileRuler(QWidget* parent) : QWidget(parent) {
        setObjectName("RulerWClass");
        setAttribute(Qt::WA_OpaquePaintEvent);
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The scale is drawn to the ruler's full size in the ruler's own font.
        paintRuler(p, width(), height(), font());
    }
    // Accepting every mouse event keeps presses on the ruler from reaching the client, its parent,
    // where they would set a level or add a point.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
};

// Whether a global point stands on the last column of its screen with no
// screen to its right: the pointer can go no further there.
bool atScreensRightEdge(QPoint global) {
    // screenAt gives null outside every screen. Example: on a single 1920-pixel screen at the
    // origin, right() is 1919, so x = 1919 counts as the edge.
    const QScreen* screen = QGuiApplication::screenAt(global);
    return screen && global.x() >= screen->geometry().right() && !QGuiApplication::screenAt(global + QPoint(1, 0));
}

QString date(const Scenario& s, int day, DateMode mode) { return QString::fromStdString(seasonDate(s, day, mode)); }

// The level is padded to three places: 5 gives "  5 %", and 100 gives "100 %".
QString levelText(int level) { return QString::asprintf("%3d %%", level); }

void textTopLeft(QPainter& p, const QFontMetrics& fm, QPoint at, const QString& text) {
    // drawText places text by its baseline, so adding the ascent makes `at` the text's top-left
    // corner.
    p.drawText(QPoint(at.x(), at.y() + fm.ascent()), text);
}

}  // namespace

// --- The client area -------------------------------------------------------------

class ProfileClient : public QWidget {
public:
    ProfileClient(ProfileWindow& window, QWidget* parent) : QWidget(parent), m_window(window) {
        setObjectName("client");
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Tracking delivers moves with no button held, so the cursor can change over the editable
        // area.
        setMouseTracking(true);
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        m_window.paintClient(p);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) m_window.clientPressed(e->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* e) override { m_window.clientHovered(e->position().toPoint()); }
    // A new size: a new scroll range, and everything drawn afresh.
    void resizeEvent(QResizeEvent*) override { m_window.fullRepaint(); }

private:
    ProfileWindow& m_window;
};

// --- Markers -------------------------------------------------------------------------

AnchorMarker::AnchorMarker(ProfileWindow& window, const AnchorRecord& anchor, QWidget* parent)
    : QWidget(parent), m_window(window), m_anchor(&anchor) {
    setObjectName("AnchorWClass");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
}

void AnchorMarker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kBlue);
}

void AnchorMarker::mousePressEvent(QMouseEvent* e) {
    // Global coordinates are used so the drag can be mapped into the client area wherever the
    // marker sits.
    if (e->button() == Qt::LeftButton) m_window.dragStart(this, e->globalPosition().toPoint());
}

void AnchorMarker::mouseMoveEvent(QMouseEvent* e) {
    // Qt sends moves to the widget whose press is held, so this marker keeps getting them during
    // its drag.
    if (!m_window.m_dragging) return;
    // The left button went up where this marker could not see it.
    if (!(e->buttons() & Qt::LeftButton)) return m_window.cancelDrag();
    m_window.dragMove(e->globalPosition().toPoint());
}

void AnchorMarker::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && m_window.m_dragging) m_window.dragEnd(e->globalPosition().toPoint());
}

void AnchorMarker::mouseDoubleClickEvent(QMouseEvent* e) {
    // Not a press: the double-click deletes, it does not start a drag.
    if (e->button() == Qt::LeftButton) m_window.markerDoubleClicked(this);
}

// --- The window ------------------------------------------------------------------------

ProfileWindow::ProfileWindow(Document& doc, const ScreenMetrics& metrics, QWidget* parent)
    : QWidget(parent, Qt::Window), m_doc(doc), m_metrics(metrics) {
    setObjectName("SusceptWClass");
    setWindowTitle("Susceptibility Profile");
    // Closing destroys the window, and the destructor then gives back the help context.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    KeyHook::shareKeys(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_client = new ProfileClient(*this, this);
    m_bar = new QScrollBar(Qt::Horizontal, this);
    m_bar->setObjectName("profileBar");
    m_bar->setFocusPolicy(Qt::NoFocus);
    m_bar->setTracking(false);
    // The range stays empty until the first fullRepaint sets it from the client's width.
    m_bar->setRange(0, 0);
    layout->addWidget(m_client, 1);
    layout->addWidget(m_bar);
    connect(m_bar, &QScrollBar::actionTriggered, this, &ProfileWindow::onBarAction);

    m_ruler = new ProfileRuler(m_client);
    // The ruler is 1/16 of the screen width wide, which is the 200 chart units left of day 0. It
    // starts one pixel down and is 13/20 of the screen height tall.
    m_ruler->setGeometry(QRect(0, 1, m_metrics.screenWidth / 16, m_metrics.screenHeight * 13 / 20));

    // The size of a marker: 40 x 40 chart units.
    ChartView v;
    v.screen = m_metrics;
    // Example: a 1600-pixel screen spans 3200 units, so 40 units is 20 pixels. The minimum of 1
    // keeps a marker visible on tiny metrics.
    m_markerSize = QSize(std::max(1, v.pixelX(40) - v.pixelX(0)), std::max(1, v.pixelY(40) - v.pixelY(0)));

    setAllDragLimits(m_s);
    // This is set only here, so the axis and the scroll range keep this length while the window is
    // open.
    m_lastShownDay = profileLastShownDay(m_s);
    syncMarkers();

    m_autoScroll.setSingleShot(true);
    m_autoScroll.setInterval(kAutoScrollMs);
    // Each timeout repeats the last drag move at the pointer's stored position, which scrolls
    // again if the pointer is still at an edge.
    connect(&m_autoScroll, &QTimer::timeout, this, [this] {
        if (m_dragging) dragMove(m_pointer);
    });

    // Placed 1/12 of the screen height down, at full screen width and 9/12 of the height.
    move(0, m_metrics.screenHeight / 12);
    resize(m_metrics.screenWidth, 9 * m_metrics.screenHeight / 12);
}

ProfileWindow::~ProfileWindow() {
    // The focus topic goes with the window.
    if (m_doc.helpContext == cmd::Susceptibility) m_doc.helpContext = m_doc.baseHelpContext;
    // The application, which owns the window, opens the profile commands
    // again when it is gone.
}

ChartView ProfileWindow::view() const {
    ChartView v;
    v.screen = m_metrics;
    v.clientWidth = m_client->width();
    v.clientHeight = m_client->height();
    v.scrollWeek = m_scrollPos;
    return v;
}

int ProfileWindow::maxScrollPos() const {
    if (m_metrics.screenWidth <= 0) return 0;
    // Gives the weeks visible beside the ruler: the client's share of the screen width minus 1/16,
    // times 3200/140 weeks per screen. Example: a client as wide as the screen shows 21.43 weeks.
    // With a last day of 210, that gives 30 - 21.43 + 2 = 10.57, so 10.
    const double weeks = (static_cast<double>(m_client->width()) / m_metrics.screenWidth - 0.0625) * 22.857142857142858;
    const double m = (m_lastShownDay / 7) - weeks + 2.0;
    // When everything fits, the result is negative and becomes 0.
    return m >= 0 ? static_cast<int>(m) : 0;
}

ProfilePoint ProfileWindow::chartPoint(QPoint pixel) const {
    const ChartView v = view();
    // The chart mapping yields fractions, which are rounded to the nearest unit.
    return {static_cast<int>(std::lround(v.chartX(pixel.x()))), static_cast<int>(std::lround(v.chartY(pixel.y())))};
}

bool ProfileWindow::editable(QPoint pixel) const {
    const ProfilePoint p = chartPoint(pixel);
    const ChartView v = view();
    // Besides the model's editable area, the point must be at least 10 units short of the right
    // edge and not below the client's bottom.
    return inEditableArea(m_s, p) && p.x <= v.chartX(v.clientWidth) - 10 && p.y <= v.chartY(v.clientHeight);
}

std::vector<AnchorMarker*> ProfileWindow::markers() const {
    std::vector<AnchorMarker*> out;
    // Markers already destroyed leave null QPointers, which are skipped.
    for (const auto& m : m_markers)
        if (m) out.push_back(m);
    return out;
}

AnchorMarker* ProfileWindow::markerOf(const AnchorRecord& a) const {
    for (const auto& m : m_markers)
        if (m && m->anchor() == &a) return m;
    return nullptr;
}

// The anchor is found by address, so a marker whose record has left the list gets nullopt.
std::optional<AnchorIt> ProfileWindow::anchorOf(const AnchorMarker* marker) const {
    if (!marker) return std::nullopt;
    for (auto it = m_s.anchors.begin(); it != m_s.anchors.end(); ++it)
        if (&*it == marker->anchor()) return it;
    return std::nullopt;
}

void ProfileWindow::syncMarkers() {
    // One marker a point: markers of points that are gone go, new points get one.
    std::vector<QPointer<AnchorMarker>> kept;
    for (auto& m : m_markers) {
        if (!m) continue;
        if (anchorOf(m)) {
            kept.push_back(m);
        } else {
            // deleteLater rather than delete. A double-click deletes an anchor from inside that
            // marker's own event handler, and the handler then reaches this code through
            // fullRepaint.
            m->hide();
            m->deleteLater();
        }
    }
    m_markers.swap(kept);
    for (const AnchorRecord& a : m_s.anchors) {
        if (markerOf(a)) continue;
        // A new marker stays hidden until fullRepaint places and shows it.
        auto* marker = new AnchorMarker(*this, a, m_client);
        m_markers.emplace_back(marker);
    }
}

void ProfileWindow::fullRepaint() {
    const int maxPos = maxScrollPos();
    m_scrollPos = std::clamp(m_scrollPos, 0, maxPos);
    {
        // The blocker keeps the bar's signals quiet while its range and value are reset.
        const QSignalBlocker block(m_bar);
        m_bar->setRange(0, maxPos);
        m_bar->setPageStep(std::max(1, weekPage(view())));
        m_bar->setValue(m_scrollPos);
    }
    // onBarAction snaps the thumb back to this value.
    m_barPos = m_scrollPos;
    m_ruler->show();
    m_ruler->update();
    syncMarkers();
    const ChartView v = view();
    for (const auto& m : m_markers) {
        if (!m) continue;
        const AnchorRecord& a = *m->anchor();
        // The marker's top-left is 20 units left of and above the anchor, so its 40-unit square is
        // centred on the point.
        m->setGeometry(QRect(v.pixel(a.x - 20, a.y - 20), m_markerSize));
        m->show();
        m->update();
    }
    // Points scrolled to the left of the plot go under the ruler.
    m_ruler->raise();
    m_client->update();
}

void ProfileWindow::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange)
        m_doc.helpContext = isActiveWindow() ? cmd::Susceptibility : m_doc.baseHelpContext;
    QWidget::changeEvent(e);
}

// --- Scrolling -------------------------------------------------------------------------

void ProfileWindow::scrollWeeks(int action, int thumb) {
    // Example: from 3 with a page of 20 weeks and a maximum of 10, PageStepAdd gives 23, which is
    // clamped to 10.
    int pos = m_scrollPos;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub: pos -= 1; break;
        case QAbstractSlider::SliderSingleStepAdd: pos += 1; break;
        case QAbstractSlider::SliderPageStepSub: pos -= weekPage(view()); break;
        case QAbstractSlider::SliderPageStepAdd: pos += weekPage(view()); break;
        case QAbstractSlider::SliderMove: pos = thumb; break;  // the thumb released
        // Any other action, such as moving to the minimum or maximum, is ignored.
        default: return;
    }
    m_scrollPos = std::clamp(pos, 0, maxScrollPos());
    fullRepaint();
}

void ProfileWindow::scrollRequest(Qt::Orientation orientation, int action) {
    if (orientation == Qt::Horizontal) scrollWeeks(action);
}

void ProfileWindow::onBarAction(int action) {
    // sliderPosition already holds the position the bar proposes. It is read, then set back so the
    // value Qt commits after this signal is unchanged.
    const int thumb = m_bar->sliderPosition();
    // The bar moves only as scrollWeeks decides; a thumb being dragged changes nothing.
    m_bar->setSliderPosition(m_barPos);
    if (action == QAbstractSlider::SliderMove && m_bar->isSliderDown()) return;
    QMetaObject::invokeMethod(
        this, [this, action, thumb] { scrollWeeks(action, thumb); }, Qt::QueuedConnection);
}

// --- Clicks and drags -------------------------------------------------------------------

void ProfileWindow::clientHovered(QPoint pixel) {
    m_client->setCursor(editable(pixel) ? Qt::CrossCursor : Qt::ArrowCursor);
}

void ProfileWindow::clientPressed(QPoint pixel) {
    // Presses are ignored during a drag and outside the editable area.
    if (m_dragging || !editable(pixel)) return;
    const ProfileClick result = clickProfile(m_s, chartPoint(pixel), ui(m_doc));
    // Only a set level or an added point changes what is drawn.
    if (result == ProfileClick::LevelSet || result == ProfileClick::PointAdded) fullRepaint();
}

ProfileWindow::Readout ProfileWindow::readoutAt(QPoint pixel, int day, int level) const {
    const int cw = m_metrics.charWidth, ch = m_metrics.lineHeight;
    const ChartView v = view();
    const int x = pixel.x(), y = pixel.y();
    const int right = v.clientWidth, bottom = v.clientHeight;
    const int zeroLine = v.pixelY(units::kAxisY);
    Readout r;
    int textX, left, areaRight;
    // The box is ten character widths wide: right of the pointer, or left of it within 9
    // characters of the right edge. Example: width 800 with cw 8 puts x = 750 past 728, so the
    // text starts at 678.
    if (x > right - 9 * cw) {
        textX = x - 9 * cw;
        left = x - 9 * cw;
        areaRight = x + cw;
    } else {
        textX = x;
        left = x - cw;
        areaRight = x + 9 * cw;
    }
    int firstLine, top, areaBottom;
    // The box goes above the pointer near the client's bottom or within four lines above the zero
    // axis. Otherwise it goes below.
    if (y > bottom - 4 * ch || y > zeroLine - 4 * ch) {
        firstLine = y - 3 * ch;
        top = y - 4 * ch;
        areaBottom = y + ch;
    } else {
        firstLine = y + ch;
        top = y - ch;
        areaBottom = y + 4 * ch;
    }
    r.area = QRect(QPoint(left, top), QPoint(areaRight, areaBottom));
    // The texts stand 2 units right of (and the date 2 units below) the line starts.
    const int dx = v.pixelX(2 + units::kWeekUnits * v.scrollWeek) - v.pixelX(units::kWeekUnits * v.scrollWeek);
    const int dy = v.pixelY(2) - v.pixelY(0);
    r.dateAt = QPoint(textX + dx, firstLine + dy);
    r.levelAt = QPoint(textX + dx, firstLine + ch);
    r.date = date(m_s, day, DateMonthDay);
    r.level = levelText(level);
    return r;
}

void ProfileWindow::dragStart(AnchorMarker* marker, QPoint global) {
    // A drag whose release never came ends before another begins.
    cancelDrag();
    const auto a = anchorOf(marker);
    if (!a) return;
    m_dragging = true;
    // m_moved stays false until a move, so a press and release without motion drops nothing.
    m_moved = false;
    m_dragged = marker;
    m_pointer = global;
    const QPoint pixel = m_client->mapFromGlobal(global);
    // The first readout shows the anchor's own day and level, with no square.
    m_readout = readoutAt(pixel, (*a)->day, static_cast<int>((*a)->susceptibility));
    // The guard's callback is cancelDrag, so losing the mouse ends the drag here.
    m_guard.arm(marker);
    m_client->update();
}

void ProfileWindow::cancelDrag() {
    if (!m_dragging) return;
    m_guard.disarm();
    m_dragging = m_moved = false;
    m_dragged = nullptr;
    m_autoScroll.stop();
    m_readout.reset();
    // Repaints without the readout. The marker was never moved, so it stays where it was.
    fullRepaint();
}

void ProfileWindow::dragMove(QPoint global) {
    const auto a = anchorOf(m_dragged);
    // If the dragged anchor is gone, the move is ignored.
    if (!m_dragging || !a) return;
    m_moved = true;
    m_pointer = global;
    m_readout.reset();
    m_client->update();
    const QPoint pixel = m_client->mapFromGlobal(global);
    const ProfilePoint at = clampToDragRange(m_s, *a, chartPoint(pixel));
    // At or beyond an edge the window scrolls a week, and again every
    // 200 ms while the pointer stays there, as far as it scrolls; then the
    // point follows the pointer to its limit. The right edge is the client's
    // last column or the screen's, where the pointer stops.
    const bool atRight = pixel.x() >= m_client->width() - 1 || atScreensRightEdge(global);
    // Moving right scrolls only while scrolling is left to do. At the limit, the point follows the
    // pointer instead.
    if (atRight && m_scrollPos < maxScrollPos()) {
        scrollWeeks(QAbstractSlider::SliderSingleStepAdd);
        m_autoScroll.start();
        return;
    }
    // The left edge is the ruler's width, 1/16 of the screen.
    if (pixel.x() < m_metrics.screenWidth / 16 && m_scrollPos > 0) {
        scrollWeeks(QAbstractSlider::SliderSingleStepSub);
        m_autoScroll.start();
        return;
    }
    m_autoScroll.stop();
    Readout r = readoutAt(pixel, profileDay(at.x), profileLevel(at.y));
    r.square = at;
    // The update requested above paints this readout, because painting happens after this handler
    // returns.
    m_readout = r;
}

void ProfileWindow::dragEnd(QPoint global) {
    m_guard.disarm();
    const auto a = anchorOf(m_dragged);
    m_dragging = false;
    m_dragged = nullptr;
    m_autoScroll.stop();
    m_readout.reset();
    // The drop takes the release pixel, not the last previewed square.
    if (a && m_moved) dropAnchor(m_s, *a, chartPoint(m_client->mapFromGlobal(global)));
    m_moved = false;
    fullRepaint();
}

void ProfileWindow::markerDoubleClicked(AnchorMarker* marker) {
    // A drag that the double-click's own press began ends without a drop.
    const bool wasDragging = m_dragging;
    m_guard.disarm();
    m_dragging = m_moved = false;
    m_dragged = nullptr;
    m_autoScroll.stop();
    m_readout.reset();
    const auto a = anchorOf(marker);
    // The repaint also clears the readout of a drag the double-click cut short.
    const bool deleted = a && deleteAnchor(m_s, *a);
    if (deleted || wasDragging) fullRepaint();
}

// --- Painting ------------------------------------------------------------------------------

void ProfileWindow::paintClient(QPainter& p) const {
    const ChartView v = view();
    p.save();
    // Antialiasing is off so axis lines and ticks fall on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(0, 0, v.clientWidth, v.clientHeight), Qt::white);
    const QFont font = m_client->font();
    const QFontMetrics fm(font);
    p.setFont(font);

    // The time axis, its week ticks and dates.
    p.setPen(QPen(Qt::black, 0));
    const int last = m_lastShownDay;
    // The axis runs from 30 units left of day 0 to the end of the week holding the last day.
    // Example: last day 45 rounds up to 7 weeks, so 980 units past day 0.
    p.drawLine(v.pixel(units::chartX(0) - 30, units::kAxisY),
               v.pixel(units::kWeekUnits * ((last + 6) / 7) + units::chartX(0), units::kAxisY));
    int previousLength = 3;
    // Ticks are weekly from day 7 to half a week past the last shown day.
    for (int x = units::chartX(7); x <= units::chartX(last) + units::kWeekUnits / 2; x += units::kWeekUnits) {
        const int day = units::dayAt(x);
        const QString dayLabel = date(m_s, day, DateDayOnly);
        p.drawLine(v.pixel(x, units::kAxisY), v.pixel(x, units::kAxisY + 30));
        textTopLeft(p, fm, v.pixel(x, 1150), dayLabel);
        // Month names go only under visible ticks whose day is below 24, and only when the label
        // is shorter than the previous one. Example: "3" (shorter than the starting 3) gets one,
        // then "10" and "17" don't, "24" is skipped, and "1" after "17" gets one.
        if (x >= units::chartX(0) + units::kWeekUnits * v.scrollWeek && dayLabel.toInt() < 24) {
            if (dayLabel.size() < previousLength) textTopLeft(p, fm, v.pixel(x, 1210), date(m_s, day, DateMonthOnly));
            previousLength = static_cast<int>(dayLabel.size());
        }
    }

    // The profile.
    p.setPen(QPen(kBlue, 0));
    // Consecutive anchors are joined in list order.
    for (auto a = m_s.anchors.begin(); a != m_s.anchors.end(); ++a) {
        const auto n = std::next(a);
        if (n != m_s.anchors.end()) p.drawLine(v.pixel(a->x, a->y), v.pixel(n->x, n->y));
    }

    // The drag readout.
    if (m_readout) {
        const Readout& r = *m_readout;
        if (r.square) {
            const QPoint from = v.pixel(r.square->x - 19, r.square->y - 19);
            const QPoint to = v.pixel(r.square->x + 20, r.square->y + 20);
            // The 40-unit square is centred on the point. The -1 keeps its far corner off the next
            // unit's pixel.
            p.fillRect(QRect(from, to - QPoint(1, 1)), kStockGray);
        }
        p.setPen(Qt::black);
        for (const auto& [at, text] : {std::pair{r.dateAt, r.date}, std::pair{r.levelAt, r.level}}) {
            if (text.isEmpty()) continue;
            // The white box clears the lines beneath each text.
            p.fillRect(QRect(at, QSize(fm.horizontalAdvance(text), fm.height())), Qt::white);
            textTopLeft(p, fm, at, text);
        }
    }
    p.restore();
}

}  // namespace sporavel::desktop
