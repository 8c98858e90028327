// The economics window " Economics - %s ": a finished season's revenue, costs
// and profit or net loss as an exploded pie with legends and amounts.
//
// Drawing units: 3500 across and 2000 down, mapped isotropically onto the
// screen (the same scale both ways, the smaller of the two), y downwards, the
// origin moved by the scroll position in steps of 100 units.
#pragma once

#include "model/document.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <variant>
#include <vector>

#include "ui/common/keyboard_scrollable.h"
#include "ui/common/screen_metrics.h"

class QPainter;
class QScrollBar;

namespace sporavel {
struct Scenario;
}

namespace sporavel::desktop {

// The fills of the pie: two solid colours and three 8 x 8 stripe patterns
// (red on white).
enum class PieFill { Green, Red, Vertical, Horizontal, Diagonal };

// The 8 rows of a stripe pattern, most significant bit leftmost; a clear bit
// is drawn red, a set bit white.
const unsigned char* stripeRows(PieFill pattern);

// One filled sector, from `start` counterclockwise to `end` in whole degrees
// (0 at 3 o'clock, 90 at 12 o'clock).
struct PieSector {
    int cx = 0, cy = 0, radius = 0;
    int start = 0, end = 0;
    PieFill fill = PieFill::Red;
};
// A text placed by its top-left corner; `opaque` draws it on white.
struct PieText {
    int x = 0, y = 0;
    QString text;
    bool opaque = true;
};
// A legend mark: a rectangle, or the circle in that box.
struct PieBox {
    QRect box;  // left, top to right, bottom in drawing units (right and bottom outside)
    PieFill fill = PieFill::Red;
    bool circle = false;
};
using PieItem = std::variant<PieText, PieSector, PieBox>;

// Everything the window draws, in drawing order.
struct EconomicsPicture {
    bool loss = false;  // the net-loss layout (profit < 0)
    bool pie = false;   // false when the angles' divisor is 0: legends and amounts only
    // Profit layout: profitEnd, fixedEnd, fungicideEnd. Net loss: fixedEnd,
    // fungicideEnd, revenueStart.
    int profitEnd = 0, fixedEnd = 0, fungicideEnd = 0, revenueStart = 0;
    std::vector<PieItem> items;

    std::vector<PieSector> sectors() const;
    std::vector<PieText> texts() const;
    std::vector<PieBox> boxes() const;
};

struct EconomicsAmounts {
    double totalRevenue = 0, totalCost = 0, fixedCosts = 0, fungicideCostTotal = 0, applicationCostTotal = 0,
           profit = 0;
};
EconomicsAmounts economicsAmounts(const Scenario& s);
EconomicsPicture economicsPicture(const EconomicsAmounts& a);

// The mapping of drawing units to the pixels of the window's client area.
struct EconomicsView {
    ScreenMetrics screen;
    int hPos = 0, vPos = 0;  // scroll positions, 100 units each

    double scale() const;  // pixels per drawing unit
    int pixelX(double x) const;
    int pixelY(double y) const;
    QPoint pixel(double x, double y) const { return {pixelX(x), pixelY(y)}; }
    // The pixel row of drawing unit y = 2000 without scrolling.
    int fullHeight() const;
    // The fixed-pitch font of the legends and amounts, sized to the mapping.
    QFont font() const;
};

// The scroll ranges and page steps for a client area of width x height.
struct EconomicsScrollRange {
    int hMax = 0, vMax = 0;
    int hPage = 1, vPage = 1;
};
EconomicsScrollRange economicsScrollRange(const ScreenMetrics& m, int fullHeight, int width, int height);

// Paints the picture on a white ground already laid.
void paintEconomics(QPainter& p, const EconomicsPicture& picture, const EconomicsView& v);
// One filled sector (the platform's pie: counterclockwise from start to end).
void drawPieSlice(QPainter& p, const EconomicsView& v, const PieSector& sector);

class EconomicsCanvas;

class EconomicsWindow : public QWidget, public KeyboardScrollable {
    Q_OBJECT
public:
    EconomicsWindow(Document& doc, const ScreenMetrics& metrics, QWidget* parent = nullptr);
    ~EconomicsWindow() override;

    // The scroll requests of the bars and of the keyboard commands.
    void scrollRequest(Qt::Orientation orientation, int action) override;

    int hPos() const;
    int vPos() const;
    int hMax() const { return m_range.hMax; }
    int vMax() const { return m_range.vMax; }
    int fullHeight() const { return m_fullHeight; }
    EconomicsView view() const;
    QWidget* canvas() const;
    QScrollBar* horizontalBar() const { return m_hBar; }
    QScrollBar* verticalBar() const { return m_vBar; }
    // The client area as it is drawn now.
    QImage image() const;

    // The scroll positions kept from one opening of the window to the next.
    static QPoint keptPositions();
    static void keepPositions(QPoint positions);

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void layoutClient();
    void sizeNotification(int width, int height);
    void scroll(Qt::Orientation orientation, int action, int thumb);
    void barAction(Qt::Orientation orientation, int action);

    Document& m_doc;
    Scenario& m_s = m_doc.scenario;
    ScreenMetrics m_metrics;
    EconomicsCanvas* m_canvas = nullptr;
    QScrollBar* m_hBar = nullptr;
    QScrollBar* m_vBar = nullptr;
    int m_fullHeight = 1;
    EconomicsScrollRange m_range;
    bool m_active = false;
};

}  // namespace sporavel::desktop
