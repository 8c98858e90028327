// The colour choices dialog: each of the ten chart curves takes one of
// sixteen fixed colours, offered as palette buttons that the dialog paints.
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "model/scenario.h"
#include "model/user_interface.h"
#include "ui/common/commands.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/layout_dialog.h"

namespace sporavel::desktop {

namespace {

using K = ControlKind;

// The sixteen colours offered; palette button kFirstPalette + k offers colour k.
constexpr std::array<Colour, 16> paletteColours{{
    {0, 0, 0, 0},        // black
    {128, 128, 128, 0},  // grey
    {192, 192, 192, 0},  // light grey
    {255, 255, 255, 0},  // white
    {128, 0, 0, 0},      // dark red
    {255, 0, 0, 0},      // red
    {128, 128, 0, 0},    // olive
    {255, 255, 0, 0},    // yellow
    {0, 128, 0, 0},      // dark green
    {0, 255, 0, 0},      // green
    {0, 0, 128, 0},      // navy
    {0, 0, 255, 0},      // blue
    {0, 128, 128, 0},    // teal
    {0, 255, 255, 0},    // cyan
    {128, 0, 128, 0},    // purple
    {255, 0, 255, 0},    // magenta
}};

constexpr int kFirstPalette = 268;  // palette buttons 268..283
constexpr int kFirstRadio = 284;    // curve k: radio 284 + k
constexpr int kFirstSwatch = 294;   // curve k: swatch 294 + k
constexpr int kLesionCurve = 8;

// Curve order: residues of fungicides 1-4, resistances 1-4, lesions, % loss.
const DialogLayout kColours{"COLOR CHOICES",
                            234,
                            165,
                            {{65534, K::TextCentre, "COLOR CHOICES", 0, 10, 224, 10},
                             {292, K::Radio, "Lesions", 32, 30, 64, 10},
                             {-1, K::Text, "RESIDUE:", 32, 42, 64, 10},
                             {284, K::Radio, "", 32, 50, 64, 10},
                             {285, K::Radio, "", 32, 60, 64, 10},
                             {286, K::Radio, "", 32, 70, 64, 10},
                             {287, K::Radio, "", 32, 80, 64, 10},
                             {293, K::Radio, "% Loss", 144, 30, 64, 10},
                             {-1, K::Text, "RESISTANCE:", 144, 42, 64, 10},
                             {288, K::Radio, "", 144, 50, 64, 10},
                             {289, K::Radio, "", 144, 60, 64, 10},
                             {290, K::Radio, "", 144, 70, 64, 10},
                             {291, K::Radio, "", 144, 80, 64, 10},
                             {302, K::Frame, "", 12, 35, 16, 1},
                             {294, K::Frame, "", 12, 55, 16, 1},
                             {295, K::Frame, "", 12, 65, 16, 1},
                             {296, K::Frame, "", 12, 75, 16, 1},
                             {297, K::Frame, "", 12, 85, 16, 1},
                             {303, K::Frame, "", 124, 35, 16, 1},
                             {298, K::Frame, "", 124, 55, 16, 1},
                             {299, K::Frame, "", 124, 65, 16, 1},
                             {300, K::Frame, "", 124, 75, 16, 1},
                             {301, K::Frame, "", 124, 85, 16, 1},
                             {1, K::DefaultButton, "OK", 64, 135, 36, 15},
                             {2, K::Button, "Cancel", 128, 135, 36, 15}}};

// The palette buttons: two rows of eight, 24 x 12 dialog units each.
constexpr int kPaletteTop[8] = {271, 270, 273, 275, 277, 281, 279, 283};
constexpr int kPaletteBottom[8] = {268, 269, 272, 274, 276, 280, 278, 282};
constexpr int kPaletteX[8] = {16, 40, 64, 88, 112, 136, 160, 184};
constexpr int kPaletteTopY = 95, kPaletteBottomY = 106, kPaletteW = 24, kPaletteH = 12;

QColor qColour(const Colour& c) { return QColor(c.red, c.green, c.blue); }

// A small button painted in its colour with a black border. It tells its
// dialog that it was chosen after the click (or the space key) is over, and
// shows the focus as an inverted outline.
class PaletteButton : public QWidget {
public:
    PaletteButton(QColor colour, std::function<void()> chosen, QWidget* parent)
        : QWidget(parent), m_colour(colour), m_chosen(std::move(chosen)) {
        setProperty("windowClass", "palettebutton");
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // A mapping of 10 x 10 units onto the whole button.
        p.scale(width() / 10.0, height() / 10.0);
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(m_colour);
        p.drawRect(QRectF(0, 0, 10, 10).adjusted(0, 0, -10.0 / width(), -10.0 / height()));
        if (hasFocus()) {
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.setPen(QPen(Qt::white, 0));
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(QPolygonF({QPointF(1, 2), QPointF(9, 2), QPointF(9, 8), QPointF(1, 8)}));
        }
    }
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) post();
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier) post();
        else QWidget::keyPressEvent(e);
    }

private:
    void post() { QMetaObject::invokeMethod(parentWidget(), m_chosen, Qt::QueuedConnection); }

    QColor m_colour;
    std::function<void()> m_chosen;
};

class ColourDialog : public LayoutDialog {
public:
    ColourDialog(DialogContext& ctx, QWidget* owner) : LayoutDialog(kColours, ctx, cmd::Colours, false, owner) {
        const Scenario& s = ctx.s;
        for (int i = 0; i < 4; ++i) {
            const QString name = QString::fromStdString(displayName(s.fungicides[i + 1].name)).replace("&", "&&");
            radio(kFirstRadio + i)->setText(name);
            radio(kFirstRadio + 4 + i)->setText(name);
        }
        for (int k = 0; k < kCurveCount; ++k) {
            // The text stands left of the button.
            radio(kFirstRadio + k)->setLayoutDirection(Qt::RightToLeft);
            connect(radio(kFirstRadio + k), &QRadioButton::clicked, this, [this, k] { curveClicked(k); });
            control(kFirstSwatch + k)->setAutoFillBackground(true);
        }
        // A column of radios widens to its longest name, so that no name is
        // cut; the texts keep their left edge and the buttons stay in line.
        // Where the left column needs more room, the right column moves
        // right (the dialog grows with it when it is shown).
        const int rightColumn = toPixels(120, 0, 0, 0).x();
        for (int column = 0; column < 2; ++column) {
            std::vector<QRadioButton*> radios{radio(column == 0 ? 292 : 293)};
            for (int i = 0; i < 4; ++i) radios.push_back(radio(kFirstRadio + 4 * column + i));
            int width = radios.front()->width();
            for (QRadioButton* r : radios) width = std::max(width, r->sizeHint().width());
            for (QRadioButton* r : radios) r->resize(width, r->height());
            if (column == 1) continue;
            const int room = rightColumn - toPixels(4, 0, 0, 0).x() - radios.front()->x();
            if (width <= room) continue;
            for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (w->x() >= rightColumn && w->y() < toPixels(0, 92, 0, 0).y()) w->move(w->x() + width - room, w->y());
        }
        m_working = s.curveColours;

        QWidget* previous = radio(kFirstRadio + 7);
        for (int row = 0; row < 2; ++row) {
            for (int i = 0; i < 8; ++i) {
                const int id = row == 0 ? kPaletteTop[i] : kPaletteBottom[i];
                const int k = id - kFirstPalette;
                auto* b = new PaletteButton(
                    qColour(paletteColours[k]), [this, k] { paletteChosen(k); }, this);
                b->setObjectName(QString("id%1").arg(id));
                b->setGeometry(toPixels(kPaletteX[i], row == 0 ? kPaletteTopY : kPaletteBottomY, kPaletteW, kPaletteH));
                setTabOrder(previous, b);
                previous = b;
            }
        }
        setTabOrder(previous, button(1));
        setTabOrder(button(1), button(2));

        for (int k = 0; k < kCurveCount; ++k) paintSwatch(k);
        selectCurve(kLesionCurve);
    }

protected:
    bool store() override {
        m_ctx.s.curveColours = m_working;
        return true;
    }

private:
    QRadioButton* radio(int id) const { return qobject_cast<QRadioButton*>(control(id)); }

    void paintSwatch(int k) {
        QWidget* swatch = control(kFirstSwatch + k);
        QPalette p = swatch->palette();
        p.setColor(QPalette::Window, qColour(m_working[k]));
        swatch->setPalette(p);
        swatch->update();
    }

    void selectCurve(int k) {
        m_selected = k;
        QRadioButton* r = radio(kFirstRadio + k);
        r->setChecked(true);
        r->setFocus();
    }

    // Clicking the selected curve again moves on to the next one, from
    // "% Loss" round to the first residue.
    void curveClicked(int k) { selectCurve(k == m_selected ? (k + 1) % kCurveCount : k); }

    void paletteChosen(int k) {
        m_working[m_selected] = paletteColours[k];
        paintSwatch(m_selected);
    }

    std::array<Colour, kCurveCount> m_working{};
    int m_selected = kLesionCurve;
};

}  // namespace

bool runColourDialog(DialogContext& ctx, QWidget* owner) {
    ColourDialog dialog(ctx, owner);
    // The caller then refreshes the View menu's pens and check marks and the chart.
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace sporavel::desktop
