// The economics window: the pie's angles and sectors checked on the drawing,
// both layouts, a pie whose angles would divide by zero, the scroll ranges and
// scrolling by the bars and the main window's keys, and its help topic.
#include <gtest/gtest.h>

#include <QPainter>
#include <QScrollBar>

#include <cmath>

#include "ui/economics/economics_window.h"
#include "ui_fixture.h"

using namespace sporavel;
using namespace sporavel::desktop;
using sporavel::testing::MainWindowTest;

namespace {

constexpr double kPi = 3.14159265358979323846;

// What a patch of the drawing looks like.
enum class Look { Green, Red, White, Vertical, Horizontal, Diagonal, Other };

const char* name(Look l) {
    static const char* names[] = {"green", "red", "white", "vertical stripes", "horizontal stripes", "diagonal stripes",
                                  "other"};
    return names[static_cast<int>(l)];
}

// The stripe patterns, a clear bit red and a set bit white, anchored at the
// client area's top-left pixel.
QColor stripe(Look l, int x, int y) {
    static const unsigned char horizontal[8] = {0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00};
    static const unsigned char diagonal[8] = {0x33, 0x99, 0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66};
    const unsigned char row = l == Look::Vertical ? 0x66 : l == Look::Horizontal ? horizontal[y & 7] : diagonal[y & 7];
    return (row & (0x80 >> (x & 7))) ? QColor(Qt::white) : QColor(255, 0, 0);
}

// The look of the 3 x 3 pixels around (x, y).
Look lookAt(const QImage& image, QPoint at) {
    for (Look l : {Look::Green, Look::Red, Look::White, Look::Vertical, Look::Horizontal, Look::Diagonal}) {
        bool all = true;
        for (int dx = -1; dx <= 1 && all; ++dx)
            for (int dy = -1; dy <= 1 && all; ++dy) {
                const int x = at.x() + dx, y = at.y() + dy;
                const QColor c = image.pixelColor(x, y);
                QColor want;
                switch (l) {
                    case Look::Green: want = QColor(0, 255, 0); break;
                    case Look::Red: want = QColor(255, 0, 0); break;
                    case Look::White: want = Qt::white; break;
                    default: want = stripe(l, x, y); break;
                }
                all = c == want;
            }
        if (all) return l;
    }
    return Look::Other;
}

// Whole degrees [from, to) on the circle of radius r (drawing units) around
// (cx, cy), each sampled in its middle, look as `look`.
struct Arc {
    int cx, cy, r, from, to;
    Look look;
};

void expectRuns(const QImage& image, const EconomicsView& v, const std::vector<Arc>& runs, const char* label) {
    for (const Arc& run : runs)
        for (int d = run.from; d < run.to; ++d) {
            const double a = (d + 0.5) * kPi / 180;
            const QPoint at = v.pixel(run.cx + run.r * std::cos(a), run.cy - run.r * std::sin(a));
            const Look got = lookAt(image, at);
            EXPECT_EQ(got, run.look) << label << ": " << d << "° at radius " << run.r << " around (" << run.cx << ", "
                                     << run.cy << ") is " << name(got) << ", not " << name(run.look);
        }
}

// A view at two pixels a unit that brings the whole pie into a small image.
EconomicsView pieView() {
    EconomicsView v;
    v.screen = {7000, 4000, 7, 16};
    v.hPos = 7;
    v.vPos = 1;
    return v;
}

QImage render(const EconomicsAmounts& a, const EconomicsView& v, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    paintEconomics(p, economicsPicture(a), v);
    return image;
}

EconomicsAmounts amounts(double revenue, double fixed, double fungicide, double application) {
    const double cost = fixed + fungicide + application;
    return {revenue, cost, fixed, fungicide, application, revenue - cost};
}

bool hasText(const EconomicsPicture& p, int x, int y, const QString& text) {
    for (const PieText& t : p.texts())
        if (t.x == x && t.y == y && t.text == text) return true;
    return false;
}

bool hasFill(const EconomicsPicture& p, PieFill fill) {
    for (const PieSector& s : p.sectors())
        if (s.fill == fill) return true;
    for (const PieBox& b : p.boxes())
        if (b.fill == fill) return true;
    return false;
}

// Dark pixels (text) inside a rectangle of drawing units.
int darkPixels(const QImage& image, const EconomicsView& v, QRect units) {
    int n = 0;
    const QRect r(v.pixel(units.left(), units.top()), v.pixel(units.right(), units.bottom()));
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 100) ++n;
    return n;
}

}  // namespace

// The pie's angles, sectors and the legends' amounts for the profit and the
// net-loss layouts, then the same on the drawing, degree by degree.
TEST(EconomicsPie, SectorsLieAtTheirAnglesOnTheDrawing) {
    struct Case {
        const char* label;
        EconomicsAmounts a;
        bool loss;
        int profitEnd, fixedEnd, fungicideEnd, revenueStart;
        std::vector<std::pair<QPoint, QString>> texts;
        std::vector<Arc> runs;
    };
    const std::vector<Case> cases = {
        {"profit 1120 of 2000",
         amounts(2000, 880, 0, 0),
         false,
         201,
         359,
         359,
         0,
         {{{1960, 1660}, "TOTAL REVENUE = 2000.00"},
          {{1960, 1760}, "  TOTAL COSTS =  880.00"},
          {{1960, 1870}, "       PROFIT = 1120.00"},
          {{240, 510}, " =  880.00"},
          {{1020, 1360}, " =    0.00"},
          {{2040, 885}, " =    0.00"},
          {{2040, 585}, " = 1120.00"}},
         {{1360, 610, 250, 0, 201, Look::Green},  // pulled out
          {1360, 610, 250, 202, 215, Look::White},
          {1300, 700, 450, 201, 359, Look::Vertical},
          {1300, 700, 300, 201, 359, Look::Red},
          {1300, 700, 450, 359, 360, Look::White},  // the degree lost to truncation
          {1300, 700, 300, 359, 360, Look::White}}},
        {"profit with every cost",
         amounts(2000, 500, 330, 250),
         false,
         165,
         255,
         314,
         0,
         {{{1960, 1870}, "       PROFIT =  920.00"}, {{1020, 1360}, " =  330.00"}, {{2040, 885}, " =  250.00"}},
         {{1360, 610, 250, 0, 165, Look::Green},
          {1300, 700, 450, 165, 255, Look::Vertical},
          {1300, 700, 450, 255, 314, Look::Horizontal},
          {1300, 700, 450, 314, 360, Look::Diagonal},
          {1300, 700, 300, 165, 360, Look::Red}}},
        {"net loss",
         amounts(1500, 880, 610, 510),
         true,
         0,
         158,
         267,
         90,
         {{{1960, 1660}, "  TOTAL COSTS = 2000.00"},
          {{1960, 1760}, "TOTAL REVENUE = 1500.00"},
          {{1960, 1870}, "     NET LOSS =  500.00"},
          {{2040, 385}, " =  880.00"},
          {{160, 760}, " =  610.00"},
          {{2040, 885}, " =  510.00"},
          {{2040, 535}, "NET LOSS"},
          {{2040, 635}, " =  500.00"}},
         {{1300, 700, 450, 0, 158, Look::Vertical},
          {1300, 700, 450, 158, 267, Look::Horizontal},
          {1300, 700, 450, 267, 360, Look::Diagonal},
          {1300, 700, 300, 0, 90, Look::Red},
          {1300, 700, 300, 90, 360, Look::Green}}},
    };
    const EconomicsView v = pieView();
    for (const Case& c : cases) {
        const EconomicsPicture p = economicsPicture(c.a);
        EXPECT_EQ(p.loss, c.loss) << c.label;
        EXPECT_TRUE(p.pie) << c.label;
        EXPECT_EQ(p.profitEnd, c.profitEnd) << c.label;
        EXPECT_EQ(p.fixedEnd, c.fixedEnd) << c.label;
        EXPECT_EQ(p.fungicideEnd, c.fungicideEnd) << c.label;
        EXPECT_EQ(p.revenueStart, c.revenueStart) << c.label;
        for (const auto& [at, text] : c.texts)
            EXPECT_TRUE(hasText(p, at.x(), at.y(), text)) << c.label << ": no \"" << text.toStdString() << "\"";
        // A zero cost has its amount but neither sector nor legend mark.
        EXPECT_EQ(hasFill(p, PieFill::Horizontal), c.a.fungicideCostTotal != 0) << c.label;
        EXPECT_EQ(hasFill(p, PieFill::Diagonal), c.a.applicationCostTotal != 0) << c.label;
        expectRuns(render(c.a, v, {2400, 2300}), v, c.runs, c.label);
    }
}

// With nothing to divide the angles by, the legends and amounts stand alone.
TEST(EconomicsPie, ZeroDivisorShowsTheLegendsWithoutAPie) {
    struct Case {
        const char* label;
        EconomicsAmounts a;
        bool loss;
        QString last;
    };
    const std::vector<Case> cases = {
        {"no revenue and no cost", {0, 0, 0, 0, 0, 0}, false, "       PROFIT =    0.00"},
        {"a loss without costs", {-50, 0, 0, 0, 0, -50}, true, "     NET LOSS =   50.00"},
    };
    EconomicsView v;
    v.screen = {1600, 1000, 7, 16};
    for (const Case& c : cases) {
        const EconomicsPicture p = economicsPicture(c.a);
        EXPECT_EQ(p.loss, c.loss) << c.label;
        EXPECT_FALSE(p.pie) << c.label;
        EXPECT_TRUE(p.sectors().empty()) << c.label;
        EXPECT_TRUE(hasText(p, 1960, 1870, c.last)) << c.label;
        const QImage image = render(c.a, v, {1600, 920});
        // The pie's square is white; the legends' marks and texts are drawn.
        for (int y = 200; y <= 1200; y += 25)
            for (int x = 800; x <= 1860; x += 25)
                ASSERT_EQ(image.pixelColor(v.pixel(x, y)), QColor(Qt::white)) << c.label << " at " << x << ", " << y;
        EXPECT_EQ(lookAt(image, c.loss ? v.pixel(1965, 305) : v.pixel(165, 430)), Look::Vertical) << c.label;
        EXPECT_EQ(lookAt(image, v.pixel(1965, c.loss ? 555 : 505)), c.loss ? Look::Red : Look::Green) << c.label;
        EXPECT_GT(darkPixels(image, v, QRect(QPoint(1960, 1870), QPoint(2800, 1930))), 50) << c.label;
    }
}

TEST(EconomicsPie, ScrollRangesInHundredUnitSteps) {
    const ScreenMetrics m{1600, 1000, 7, 16};
    EconomicsView v;
    v.screen = m;
    ASSERT_EQ(v.fullHeight(), 914);  // 2000 units at 1600 / 3500 pixels a unit
    struct Case {
        int width, height, hMax, vMax, hPage, vPage;
    };
    const Case cases[] = {
        {1520, 914, 0, 0, 32, 19},  // the whole drawing fits
        {800, 457, 14, 10, 16, 9},
        {46, 46, 30, 19, 1, 1},
        {10, 10, 31, 20, 1, 1},  // very small: a page is still a step forward
    };
    for (const Case& c : cases) {
        const EconomicsScrollRange r = economicsScrollRange(m, 914, c.width, c.height);
        EXPECT_EQ(r.hMax, c.hMax) << c.width;
        EXPECT_EQ(r.vMax, c.vMax) << c.height;
        EXPECT_EQ(r.hPage, c.hPage) << c.width;
        EXPECT_EQ(r.vPage, c.vPage) << c.height;
    }
}

namespace {

class EconomicsWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        EconomicsWindow::keepPositions({0, 0});
        command(cmd::Run);
        key(Qt::Key_End);
        ASSERT_TRUE(s.seasonFinished);
    }
    EconomicsWindow* open() {
        if (!window->economicsWindow()) command(cmd::PieChart);
        EconomicsWindow* e = window->economicsWindow();
        if (e) {
            e->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(e));
            EXPECT_TRUE(QTest::qWaitForWindowActive(e));
        }
        return e;
    }
    void setAmounts(const EconomicsAmounts& a) {
        s.totalRevenue = a.totalRevenue;
        s.totalCost = a.totalCost;
        s.fixedCosts = a.fixedCosts;
        s.fungicideCostTotal = a.fungicideCostTotal;
        s.applicationCostTotal = a.applicationCostTotal;
        s.profit = a.profit;
    }
    void keyTo(QWidget* w, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(w, k, mods);
        QApplication::processEvents();
    }
    // The leftmost green pixel of a row of the client area, or -1.
    static int firstGreen(const QImage& image, int y) {
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(0, 255, 0)) return x;
        return -1;
    }
};

}  // namespace

TEST_F(EconomicsWindowTest, ShowsTheSeasonsPieAndFollowsTheNumbersAtEachPaint) {
    setAmounts(amounts(2000, 880, 0, 0));
    EconomicsWindow* e = open();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->objectName(), "ProfitWClass");
    EXPECT_EQ(e->windowTitle(), QString(" Economics - %1 ").arg(QString::fromStdString(doc.documentName)));
    EXPECT_EQ(e->size(), QSize(1600 * 19 / 20, 1000 * 11 / 12));
    EXPECT_EQ(itemText(cmd::PieChart), "Hide &Pie Chart");
    // The whole drawing fits: no scroll bars.
    EXPECT_EQ(e->hMax(), 0);
    EXPECT_EQ(e->vMax(), 0);
    EXPECT_FALSE(e->horizontalBar()->isVisible());
    EXPECT_FALSE(e->verticalBar()->isVisible());

    const EconomicsView v = e->view();
    const auto at = [&](int cx, int cy, int r, double degrees) {
        const double a = degrees * kPi / 180;
        return v.pixel(cx + r * std::cos(a), cy - r * std::sin(a));
    };
    QImage image = e->image();
    EXPECT_EQ(lookAt(image, at(1360, 610, 250, 100)), Look::Green);
    EXPECT_EQ(lookAt(image, at(1300, 700, 250, 280)), Look::Red);
    EXPECT_EQ(lookAt(image, at(1300, 700, 440, 280)), Look::Vertical);
    EXPECT_GT(darkPixels(image, v, QRect(QPoint(2040, 485), QPoint(2300, 530))), 20);  // "PROFIT"

    // A net loss painted by the open window.
    setAmounts(amounts(1500, 880, 610, 510));
    e->canvas()->repaint();
    image = e->image();
    EXPECT_EQ(lookAt(image, at(1300, 700, 250, 45)), Look::Red);
    EXPECT_EQ(lookAt(image, at(1300, 700, 250, 100)), Look::Green);
    EXPECT_EQ(lookAt(image, at(1300, 700, 440, 200)), Look::Horizontal);
    EXPECT_EQ(lookAt(image, at(1300, 700, 440, 300)), Look::Diagonal);
    EXPECT_GT(darkPixels(image, v, QRect(QPoint(2040, 535), QPoint(2360, 580))), 20);  // "NET LOSS"

    command(cmd::PieChart);
    EXPECT_FALSE(window->economicsWindow());
    EXPECT_EQ(itemText(cmd::PieChart), "Show &Pie Chart");
}

TEST_F(EconomicsWindowTest, ScrollsByItsBarsAndTheMainWindowsKeys) {
    setAmounts(amounts(2000, 880, 0, 0));
    EconomicsWindow* e = open();
    ASSERT_TRUE(e);
    // Very small: every step of the drawing to scroll through.
    e->resize(40, 40);
    QApplication::processEvents();
    EXPECT_EQ(e->hMax(), 31);
    EXPECT_EQ(e->vMax(), 20);
    EXPECT_TRUE(e->horizontalBar()->isVisible());
    EXPECT_TRUE(e->verticalBar()->isVisible());
    EXPECT_EQ(e->horizontalBar()->maximum(), 31);
    EXPECT_EQ(e->verticalBar()->maximum(), 20);

    // About half the drawing each way.
    e->resize(800 + e->verticalBar()->width(), 457 + e->horizontalBar()->height());
    QApplication::processEvents();
    ASSERT_EQ(e->canvas()->size(), QSize(800, 457));
    ASSERT_EQ(e->hMax(), 14);
    ASSERT_EQ(e->vMax(), 10);
    const int row = e->view().pixelY(500);
    const int greenBefore = firstGreen(e->image(), row);
    ASSERT_GE(greenBefore, 0);

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int h, v;
    };
    const Step steps[] = {
        {Qt::Key_Right, Qt::NoModifier, 1, 0},
        {Qt::Key_Down, Qt::NoModifier, 1, 1},
        {Qt::Key_PageDown, Qt::NoModifier, 1, 10},
        {Qt::Key_PageDown, Qt::NoModifier, 1, 10},  // at the end of the range
        {Qt::Key_PageUp, Qt::NoModifier, 1, 1},
        {Qt::Key_Up, Qt::NoModifier, 1, 0},
        {Qt::Key_Up, Qt::NoModifier, 1, 0},
        {Qt::Key_PageDown, Qt::ControlModifier, 14, 0},
        {Qt::Key_PageUp, Qt::ControlModifier, 0, 0},
        {Qt::Key_Right, Qt::NoModifier, 1, 0},
    };
    for (const Step& st : steps) {
        keyTo(e, st.key, st.mods);
        EXPECT_EQ(e->hPos(), st.h) << st.key;
        EXPECT_EQ(e->vPos(), st.v) << st.key;
        EXPECT_EQ(e->horizontalBar()->value(), st.h);
        EXPECT_EQ(e->verticalBar()->value(), st.v);
    }
    // The main window's chart did not scroll with them.
    EXPECT_EQ(window->chart()->scrollWeek(), 0);
    // One step is 100 units on the drawing.
    const int greenAfter = firstGreen(e->image(), row);
    EXPECT_NEAR(greenBefore - greenAfter, 100 * e->view().scale(), 1.0);

    // The bars: a line, a page, and the thumb taking effect when released.
    e->verticalBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(e->vPos(), 1);
    e->verticalBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(e->vPos(), 10);
    e->horizontalBar()->setSliderDown(true);
    e->horizontalBar()->setSliderPosition(6);
    e->horizontalBar()->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_EQ(e->hPos(), 1);
    e->horizontalBar()->setSliderDown(false);
    EXPECT_EQ(e->hPos(), 6);
    EXPECT_EQ(e->horizontalBar()->value(), 6);

    // The positions stay for the next opening, clamped to its size.
    command(cmd::PieChart);
    ASSERT_FALSE(window->economicsWindow());
    e = open();
    ASSERT_TRUE(e);
    // The full-sized window has nothing to scroll.
    EXPECT_EQ(e->hPos(), 0);
    EXPECT_EQ(e->vPos(), 0);
}

TEST_F(EconomicsWindowTest, HelpKeyAsksForTheEconomicsTopic) {
    EconomicsWindow* e = open();
    ASSERT_TRUE(e);
    EXPECT_EQ(doc.helpContext, cmd::PieChart);
    keyTo(e, Qt::Key_F1);
    ASSERT_TRUE(window->helpWindow());
    EXPECT_EQ(window->helpWindow()->topic(), cmd::PieChart);
    window->helpWindow()->hide();

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(doc.helpContext, doc.baseHelpContext);
    key(Qt::Key_F1);
    EXPECT_EQ(window->helpWindow()->topic(), topic::kFinished);

    // Closed while active: the topic goes back to the season's.
    window->helpWindow()->hide();
    command(cmd::PieChart);
    ASSERT_FALSE(window->economicsWindow());
    EXPECT_EQ(doc.helpContext, doc.baseHelpContext);
    e = open();
    ASSERT_TRUE(e);
    EXPECT_EQ(doc.helpContext, cmd::PieChart);
    e->close();
    QApplication::processEvents();
    EXPECT_FALSE(window->economicsWindow());
    EXPECT_EQ(doc.helpContext, doc.baseHelpContext);
    EXPECT_EQ(itemText(cmd::PieChart), "Show &Pie Chart");
}
