/*
 * Draws a finished season's revenue, costs and profit or net loss as an exploded pie, and shows it
 * in a scrolling window. economicsAmounts copies the scenario's totals, and economicsPicture turns
 * them into an ordered list of texts, sectors and legend boxes in drawing units. paintEconomics
 * draws that list through an EconomicsView, which maps units to pixels from the screen metrics and
 * the scroll positions. The canvas rebuilds the picture from the live scenario on every paint.
 * Resizing runs layoutClient, then sizeNotification, which sets the ranges and clamps the
 * positions. The wheel, keyboard and bars all go through scroll, which writes the file-wide
 * g_positions that every window reads.
 */
#include "ui/economics/economics_window.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "model/scenario.h"
#include "ui/common/commands.h"
#include "ui/common/key_hook.h"

namespace sporavel::desktop {

// --- The picture ------------------------------------------------------------------

namespace {

constexpr unsigned char kHorizontalRows[8] = {0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00};
constexpr unsigned char kVerticalRows[8] = {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66};
constexpr unsigned char kDiagonalRows[8] = {0x33, 0x99, 0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66};

const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);

// The pie's centre and radii.
constexpr int kCx = 1300, kCy = 700;
constexpr int kOuter = 500, kInner = 375;
// The pulled-out profit sector's centre.
constexpr int kProfitCx = 1360, kProfitCy = 610;

// Formats one double with a printf format in two passes. The first call, with no buffer, measures
// the length; the second writes into a buffer one byte longer for the terminator, which is then
// trimmed. A failed or empty format gives an empty string.
QString amount(const char* format, double value) {
    const int n = std::snprintf(nullptr, 0, format, value);
    if (n <= 0) return {};
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.resize(static_cast<std::size_t>(n));
    return QString::fromStdString(text);
}

// Whole degrees, truncated toward zero; a value out of all measure stays finite
// (the sectors wrap anyway).
int wholeDegrees(double g) {
    // For example 89.9 gives 89 and -0.5 gives 0. NaN and the infinities give 0, and huge values
    // are clamped before the cast so the int conversion stays defined.
    if (!std::isfinite(g)) return 0;
    return static_cast<int>(std::clamp(g, -1.0e6, 1.0e6));
}

// Appends items to a picture in call order, which is also the drawing order. Sectors are dropped
// when the picture has no pie, while texts and boxes are always kept.
class Builder {
public:
    explicit Builder(EconomicsPicture& p) : m_p(p) {}
    void text(int x, int y, QString t, bool opaque = true) { m_p.items.push_back(PieText{x, y, std::move(t), opaque}); }
    void sector(int cx, int cy, int radius, int start, int end, PieFill fill) {
        if (m_p.pie) m_p.items.push_back(PieSector{cx, cy, radius, start, end, fill});
    }
    // Sectors of the pie itself share the centre kCx, kCy.
    void sector(int radius, int start, int end, PieFill fill) { sector(kCx, kCy, radius, start, end, fill); }
    void box(int l, int t, int r, int b, PieFill fill, bool circle = false) {
        m_p.items.push_back(PieBox{QRect(QPoint(l, t), QPoint(r, b)), fill, circle});
    }

private:
    EconomicsPicture& m_p;
};

}  // namespace

// Returns null for the solid fills; fillBrush handles those before it asks for rows.
const unsigned char* stripeRows(PieFill pattern) {
    switch (pattern) {
        case PieFill::Horizontal: return kHorizontalRows;
        case PieFill::Vertical: return kVerticalRows;
        case PieFill::Diagonal: return kDiagonalRows;
        default: return nullptr;
    }
}

template <class T>
static std::vector<T> itemsOf(const std::vector<PieItem>& items) {
    std::vector<T> out;
    for (const auto& item : items)
        if (const T* t = std::get_if<T>(&item)) out.push_back(*t);
    return out;
}

std::vector<PieSector> EconomicsPicture::sectors() const { return itemsOf<PieSector>(items); }
std::vector<PieText> EconomicsPicture::texts() const { return itemsOf<PieText>(items); }
std::vector<PieBox> EconomicsPicture::boxes() const { return itemsOf<PieBox>(items); }

EconomicsAmounts economicsAmounts(const Scenario& s) {
    return {s.totalRevenue, s.totalCost, s.fixedCosts, s.fungicideCostTotal, s.applicationCostTotal, s.profit};
}

// Builds the profit layout or the net-loss layout; exactly one of the two returns. Each legend
// pairs a label or amount with its sector and a box filled the same way.
EconomicsPicture economicsPicture(const EconomicsAmounts& a) {
    EconomicsPicture pic;
    Builder b(pic);
    const QString rule = "                --------";
    pic.loss = a.profit < 0;

    if (!pic.loss) {
        // The angles divide by the revenue: with none, the legends and amounts
        // stand without a pie.
        const double divisor = a.totalRevenue;
        // Worked example: revenue 1000, profit 250, fixed 300, fungicide 200. profitAt is 90,
        // fixedEnd is 108+90 = 198, fungicideEnd is 72+198 = 270, and the application sector runs
        // from 270 to 360. Each end is truncated on its own, so rounding errors do not pile up
        // within a single angle.
        const double profitAt = a.profit / divisor * 360;
        pic.pie = divisor != 0 && std::isfinite(profitAt);
        if (pic.pie) {
            pic.profitEnd = wholeDegrees(profitAt);
            pic.fixedEnd = wholeDegrees(a.fixedCosts / divisor * 360 + pic.profitEnd);
            pic.fungicideEnd = wholeDegrees(a.fungicideCostTotal / divisor * 360 + pic.fixedEnd);
        }
        b.text(1960, 1660, amount("TOTAL REVENUE = %7.2lf", a.totalRevenue));
        b.box(1840, 1620, 1920, 1700, PieFill::Green, true);
        b.text(1960, 1760, amount("  TOTAL COSTS = %7.2lf", a.totalCost));
        b.box(1840, 1750, 1940, 1810, PieFill::Red);

        b.text(240, 410, "FIXED COSTS");
        b.text(240, 510, amount(" = %7.2lf", a.fixedCosts));
        // Each outer patterned ring sector is followed by a red sector of the smaller radius, so
        // only an outer band of the cost sector shows its pattern.
        b.sector(kOuter, pic.profitEnd, pic.fixedEnd, PieFill::Vertical);
        b.sector(kInner, pic.profitEnd, pic.fixedEnd, PieFill::Red);
        b.box(120, 400, 210, 460, PieFill::Vertical);

        b.text(1020, 1260, "FUNGICIDE COST");
        b.text(1020, 1360, amount(" = %7.2lf", a.fungicideCostTotal));
        // A zero cost adds no sector or box, but its label and amount are still written.
        if (a.fungicideCostTotal != 0) {
            b.sector(kOuter, pic.fixedEnd, pic.fungicideEnd, PieFill::Horizontal);
            b.sector(kInner, pic.profitEnd, pic.fungicideEnd, PieFill::Red);
            b.box(900, 1250, 1000, 1310, PieFill::Horizontal);
        }

        b.text(2040, 785, "SPRAY APPLICATION COST");
        b.text(2040, 885, amount(" = %7.2lf", a.applicationCostTotal));
        if (a.applicationCostTotal != 0) {
            b.sector(kOuter, pic.fungicideEnd, 360, PieFill::Diagonal);
            b.sector(kInner, pic.profitEnd, 360, PieFill::Red);
            b.box(1920, 775, 2010, 835, PieFill::Diagonal);
        }

        b.text(1960, 1870, amount("       PROFIT = %7.2lf", a.profit));
        b.text(1960, 1820, rule, false);
        // The profit sector has its own centre, up and to the right of the pie, so it stands apart
        // from the costs.
        b.sector(kProfitCx, kProfitCy, kOuter, 0, pic.profitEnd, PieFill::Green);
        b.text(2040, 485, "PROFIT");
        b.text(2040, 585, amount(" = %7.2lf", a.profit));
        b.box(1920, 475, 2010, 535, PieFill::Green);
        return pic;
    }

    // A net loss: the angles divide by the costs.
    const double divisor = a.totalCost;
    // Worked example: costs 1000, revenue 800, fixed 500. fixedEnd is 180, and revenueStart is
    // 200/1000*360 = 72, so the green revenue sector covers 72 to 360 on the inner radius. The gap
    // up to 72 stays red and shows the loss.
    const double fixedAt = a.fixedCosts / divisor * 360;
    pic.pie = divisor != 0 && std::isfinite(fixedAt);
    if (pic.pie) {
        pic.fixedEnd = wholeDegrees(fixedAt);
        pic.fungicideEnd = wholeDegrees(a.fungicideCostTotal / divisor * 360 + pic.fixedEnd);
        pic.revenueStart = wholeDegrees((a.totalCost - a.totalRevenue) / divisor * 360);
    }
    b.text(1960, 1660, amount("  TOTAL COSTS = %7.2lf", a.totalCost));
    // The loss layout first lays a full red disc, then draws the patterned cost sectors over it.
    b.sector(kOuter, 0, 360, PieFill::Red);
    b.box(1880, 1620, 1960, 1700, PieFill::Red, true);

    b.text(2040, 285, "FIXED COSTS");
    b.text(2040, 385, amount(" = %7.2lf", a.fixedCosts));
    b.sector(kOuter, 0, pic.fixedEnd, PieFill::Vertical);
    b.sector(kInner, 0, 360, PieFill::Red);
    b.box(1920, 275, 2010, 335, PieFill::Vertical);

    b.text(160, 660, "FUNGICIDE COST");
    b.text(160, 760, amount(" = %7.2lf", a.fungicideCostTotal));
    if (a.fungicideCostTotal != 0) {
        b.sector(kOuter, pic.fixedEnd, pic.fungicideEnd, PieFill::Horizontal);
        b.sector(kInner, 0, 360, PieFill::Red);
        b.box(40, 650, 130, 710, PieFill::Horizontal);
    }

    b.text(2040, 785, "SPRAY APPLICATION COST");
    b.text(2040, 885, amount(" = %7.2lf", a.applicationCostTotal));
    if (a.applicationCostTotal != 0) {
        b.sector(kOuter, pic.fungicideEnd, 360, PieFill::Diagonal);
        b.sector(kInner, 0, 360, PieFill::Red);
        b.box(1920, 775, 2010, 835, PieFill::Diagonal);
    }

    b.text(1960, 1760, amount("TOTAL REVENUE = %7.2lf", a.totalRevenue));
    b.sector(kInner, pic.revenueStart, 360, PieFill::Green);
    b.box(1840, 1750, 1930, 1810, PieFill::Green);

    b.text(1960, 1870, amount("     NET LOSS = %7.2lf", -a.profit));
    b.text(1960, 1820, rule, false);
    b.text(2040, 535, "NET LOSS");
    b.text(2040, 635, amount(" = %7.2lf", -a.profit));
    b.box(1920, 525, 2010, 585, PieFill::Red);
    return pic;
}

// --- Mapping and painting ---------------------------------------------------------

double EconomicsView::scale() const { return std::min(screen.screenWidth / 3500.0, screen.screenHeight / 2000.0); }

// Subtracts the scroll offset in drawing units (100 per step), then scales. Example: hPos 3, x
// 1300 and scale 0.4 give (1300-300)*0.4 = 400.
int EconomicsView::pixelX(double x) const { return static_cast<int>(std::lround((x - 100.0 * hPos) * scale())); }
int EconomicsView::pixelY(double y) const { return static_cast<int>(std::lround((y - 100.0 * vPos) * scale())); }

int EconomicsView::fullHeight() const { return std::max(1, static_cast<int>(std::lround(2000 * scale()))); }

QFont EconomicsView::font() const {
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    // Text scales with the drawing: 50 units high, so 20 px at scale 0.4, but never below 8 px.
    f.setPixelSize(std::max(8, static_cast<int>(std::lround(50 * scale()))));
    return f;
}

// Example: screenWidth 1000 and a client width 500 show 500*35/1000 = 17 steps, so hMax is 31-17 =
// 14 and hPage is 16. A width of 0, or a metric of 0, shows no steps, which gives the full range
// and a page of 1.
EconomicsScrollRange economicsScrollRange(const ScreenMetrics& m, int fullHeight, int width, int height) {
    EconomicsScrollRange r;
    // The 100-unit steps that the client area shows: 35 across the whole
    // screen, 20 down the whole drawing.
    const int across = m.screenWidth > 0 ? std::max(0, width) * 35 / m.screenWidth : 0;
    const int down = fullHeight > 0 ? std::max(0, height) * 20 / fullHeight : 0;
    r.hMax = std::max(0, 31 - across);
    r.vMax = std::max(0, 20 - down);
    // A page is a step short of what shows, and never less than one step (a
    // page key never moves the other way).
    r.hPage = std::max(1, across - 1);
    r.vPage = std::max(1, down - 1);
    return r;
}

namespace {

// Solid fills are plain brushes. The stripe fills become an 8 x 8 image tiled as a texture, white
// for set bits and red for clear ones.
QBrush fillBrush(PieFill fill) {
    switch (fill) {
        case PieFill::Green: return QBrush(kGreen);
        case PieFill::Red: return QBrush(kRed);
        default: break;
    }
    const unsigned char* rows = stripeRows(fill);
    QImage pattern(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pattern.setPixelColor(x, y, (rows[y] & (0x80 >> x)) ? QColor(Qt::white) : kRed);
    return QBrush(pattern);
}

QRect pixelBox(const EconomicsView& v, int l, int t, int r, int b) {
    const QPoint topLeft = v.pixel(l, t), bottomRight = v.pixel(r, b);
    // The size is the difference of the mapped corners, so both edges round the same way whatever
    // the scroll position.
    return QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
}

}  // namespace

void drawPieSlice(QPainter& p, const EconomicsView& v, const PieSector& s) {
    // The platform's pie goes counterclockwise from the start to the end; a
    // start that meets the end after whole turns draws the whole circle.
    int span = s.end - s.start;
    // Equal start and end draw nothing, but a difference of a whole number of turns draws a full
    // circle. Example: start 300 and end 30 give -270, which wraps to 90; start 0 and end 360 give
    // 0, which becomes 360. Qt angles are in sixteenths of a degree.
    if (span == 0) return;
    span %= 360;
    if (span < 0) span += 360;
    if (span == 0) span = 360;
    p.setBrush(fillBrush(s.fill));
    p.drawPie(pixelBox(v, s.cx - s.radius, s.cy - s.radius, s.cx + s.radius, s.cy + s.radius), s.start % 360 * 16,
              span * 16);
}

void paintEconomics(QPainter& p, const EconomicsPicture& picture, const EconomicsView& v) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // The brush origin is fixed at the canvas origin, so the stripe tiles line up across every
    // sector and box.
    p.setBrushOrigin(0, 0);
    // Pen width 0 is Qt's cosmetic one-pixel pen, so every shape gets a thin black outline.
    p.setPen(QPen(Qt::black, 0));
    const QFont font = v.font();
    const QFontMetrics metrics(font);
    p.setFont(font);
    p.setBackground(Qt::white);
    for (const auto& item : picture.items) {
        if (const auto* t = std::get_if<PieText>(&item)) {
            p.setBackgroundMode(t->opaque ? Qt::OpaqueMode : Qt::TransparentMode);
            // The y of a text is its top, so the ascent moves it down to the baseline that
            // drawText expects.
            p.drawText(v.pixelX(t->x), v.pixelY(t->y) + metrics.ascent(), t->text);
        } else if (const auto* s = std::get_if<PieSector>(&item)) {
            drawPieSlice(p, v, *s);
        } else if (const auto* b = std::get_if<PieBox>(&item)) {
            p.setBrush(fillBrush(b->fill));
            // The box's right and bottom edges lie outside it.
            const QRect r =
                pixelBox(v, b->box.left(), b->box.top(), b->box.right(), b->box.bottom()).adjusted(0, 0, -1, -1);
            // The outlined shape, drawn with its one-pixel pen, then ends one pixel before the
            // mapped right and bottom edges.
            if (b->circle) p.drawEllipse(r);
            else p.drawRect(r);
        }
    }
    p.restore();
}

// --- The window -------------------------------------------------------------------

namespace {
// The scroll positions, kept from one opening of the window to the next.
QPoint g_positions;
}  // namespace

class EconomicsCanvas : public QWidget {
public:
    EconomicsCanvas(EconomicsWindow& window, Scenario& s) : QWidget(&window), m_window(window), m_s(s) {
        // paintEvent fills the whole rect white itself, so Qt need not clear the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // The picture is rebuilt from the current scenario on each paint, so any change to it
        // shows at the next update.
        paintEconomics(p, economicsPicture(economicsAmounts(m_s)), m_window.view());
    }
    void wheelEvent(QWheelEvent* e) override {
        const QPoint delta = e->angleDelta();
        // A horizontal delta, or a vertical one with Shift held, scrolls across. Each event moves
        // one step whatever its size, and a positive delta moves back.
        const bool across = delta.x() != 0 || e->modifiers().testFlag(Qt::ShiftModifier);
        const int d = delta.x() != 0 ? delta.x() : delta.y();
        if (d == 0) return;
        m_window.scrollRequest(across ? Qt::Horizontal : Qt::Vertical,
                               d > 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
        e->accept();
    }

private:
    EconomicsWindow& m_window;
    Scenario& m_s;
};

QPoint EconomicsWindow::keptPositions() { return g_positions; }
void EconomicsWindow::keepPositions(QPoint positions) { g_positions = positions; }

EconomicsWindow::EconomicsWindow(Document& doc, const ScreenMetrics& metrics, QWidget* parent)
    : QWidget(parent, Qt::Window), m_doc(doc), m_metrics(metrics) {
    setObjectName("ProfitWClass");
    setWindowTitle(QString(" Economics - %1 ").arg(QString::fromStdString(doc.documentName)));
    setAttribute(Qt::WA_DeleteOnClose);
    KeyHook::shareKeys(this);
    KeyHook::closeOnCtrlW(this);
    // The full height depends only on the screen metrics, so it is computed once and fed to every
    // scroll range.
    m_fullHeight = EconomicsView{metrics}.fullHeight();
    m_canvas = new EconomicsCanvas(*this, m_s);
    m_hBar = new QScrollBar(Qt::Horizontal, this);
    m_vBar = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {m_hBar, m_vBar}) {
        const Qt::Orientation o = bar->orientation();
        bar->setFocusPolicy(Qt::NoFocus);
        // Without tracking, a dragged thumb scrolls nothing until it is released, and that release
        // goes to scroll as a SliderMove.
        bar->setTracking(false);
        bar->setRange(0, 0);
        bar->hide();
        connect(bar, &QScrollBar::actionTriggered, this, [this, o](int action) { barAction(o, action); });
        connect(bar, &QScrollBar::sliderReleased, this,
                [this, o, bar] { scroll(o, QAbstractSlider::SliderMove, bar->sliderPosition()); });
    }
    move(metrics.screenWidth / 40, metrics.screenHeight / 24);
    resize(metrics.screenWidth * 19 / 20, metrics.screenHeight * 11 / 12);
}

EconomicsWindow::~EconomicsWindow() {
    // A window closed while active gives the document back its base help topic.
    if (m_active) m_doc.helpContext = m_doc.baseHelpContext;
}

int EconomicsWindow::hPos() const { return g_positions.x(); }
int EconomicsWindow::vPos() const { return g_positions.y(); }
QWidget* EconomicsWindow::canvas() const { return m_canvas; }

EconomicsView EconomicsWindow::view() const {
    EconomicsView v;
    v.screen = m_metrics;
    v.hPos = hPos();
    v.vPos = vPos();
    return v;
}

// Renders the canvas afresh into an image, for use outside the window.
QImage EconomicsWindow::image() const { return m_canvas->grab().toImage().convertToFormat(QImage::Format_RGB32); }

bool EconomicsWindow::event(QEvent* e) {
    // The help key asks for this window's topic while it has the focus.
    if (e->type() == QEvent::WindowActivate) {
        m_active = true;
        m_doc.helpContext = cmd::PieChart;
    } else if (e->type() == QEvent::WindowDeactivate) {
        // A dialog of this window (Export, Save As) keeps its topic.
        // Another window that became active first keeps its own topic too.
        if (m_active && !QApplication::activeModalWidget() && m_doc.helpContext == cmd::PieChart)
            m_doc.helpContext = m_doc.baseHelpContext;
        m_active = false;
    }
    return QWidget::event(e);
}

void EconomicsWindow::resizeEvent(QResizeEvent*) { layoutClient(); }

void EconomicsWindow::layoutClient() {
    // The client area leaves room for the scroll bars that are needed; a bar
    // whose range is empty is hidden, as the platform does.
    const int vExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_vBar);
    const int hExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_hBar);
    bool hShown = !m_hBar->isHidden(), vShown = !m_vBar->isHidden();
    int w = 0, h = 0;
    // Showing one bar shrinks the area, which may make the other bar needed too. So the flags are
    // recomputed until the range agrees with them, for at most four passes; after the last pass w
    // and h are recomputed for the final flags.
    for (int pass = 0; pass < 4; ++pass) {
        w = std::max(0, width() - (vShown ? vExtent : 0));
        h = std::max(0, height() - (hShown ? hExtent : 0));
        const EconomicsScrollRange r = economicsScrollRange(m_metrics, m_fullHeight, w, h);
        if ((r.hMax > 0) == hShown && (r.vMax > 0) == vShown) break;
        hShown = r.hMax > 0;
        vShown = r.vMax > 0;
        w = std::max(0, width() - (vShown ? vExtent : 0));
        h = std::max(0, height() - (hShown ? hExtent : 0));
    }
    m_canvas->setGeometry(0, 0, w, h);
    m_hBar->setGeometry(0, h, w, hExtent);
    m_vBar->setGeometry(w, 0, vExtent, h);
    m_hBar->setVisible(hShown);
    m_vBar->setVisible(vShown);
    // Runs on every layout, so the ranges and the clamped positions always match the area just
    // laid out.
    sizeNotification(w, h);
}

void EconomicsWindow::sizeNotification(int width, int height) {
    m_range = economicsScrollRange(m_metrics, m_fullHeight, width, height);
    // The kept positions are clamped to the new range. A larger window therefore pulls them back,
    // and the shared positions change for later openings too.
    g_positions.setX(std::clamp(g_positions.x(), 0, m_range.hMax));
    g_positions.setY(std::clamp(g_positions.y(), 0, m_range.vMax));
    for (QScrollBar* bar : {m_hBar, m_vBar}) {
        const bool across = bar == m_hBar;
        // Signals are blocked so that setting the range and value raises no bar actions that would
        // scroll again.
        const QSignalBlocker block(bar);
        bar->setRange(0, across ? m_range.hMax : m_range.vMax);
        // The bar's page step is one more than the step a page action moves.
        bar->setPageStep(across ? m_range.hPage + 1 : m_range.vPage + 1);
        bar->setValue(across ? hPos() : vPos());
    }
    m_canvas->update();
}

void EconomicsWindow::scrollRequest(Qt::Orientation orientation, int action) { scroll(orientation, action, 0); }

void EconomicsWindow::scroll(Qt::Orientation orientation, int action, int thumb) {
    const bool across = orientation == Qt::Horizontal;
    // Only SliderMove uses thumb; scrollRequest passes 0, which its actions never read.
    int pos = across ? hPos() : vPos();
    const int page = across ? m_range.hPage : m_range.vPage;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub: pos -= 1; break;
        case QAbstractSlider::SliderSingleStepAdd: pos += 1; break;
        case QAbstractSlider::SliderPageStepSub: pos -= page; break;
        case QAbstractSlider::SliderPageStepAdd: pos += page; break;
        case QAbstractSlider::SliderMove: pos = thumb; break;  // the thumb released
        default: return;
    }
    pos = std::clamp(pos, 0, across ? m_range.hMax : m_range.vMax);
    QScrollBar* bar = across ? m_hBar : m_vBar;
    // When neither the bar nor the position would change, nothing is written or repainted.
    if (bar->value() == pos && (across ? hPos() : vPos()) == pos) return;
    if (across) g_positions.setX(pos);
    else g_positions.setY(pos);
    {
        const QSignalBlocker block(bar);
        bar->setValue(pos);
    }
    m_canvas->update();
}

void EconomicsWindow::barAction(Qt::Orientation orientation, int action) {
    QScrollBar* bar = orientation == Qt::Horizontal ? m_hBar : m_vBar;
    // The thumb follows the mouse while it is dragged; its release counts.
    if (action == QAbstractSlider::SliderMove && bar->isSliderDown()) return;
    const int thumb = bar->sliderPosition();
    // Otherwise the bar moves only as the scroll request decides.
    bar->setSliderPosition(orientation == Qt::Horizontal ? hPos() : vPos());
    scroll(orientation, action, thumb);
}

}  // namespace sporavel::desktop
