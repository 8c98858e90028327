#include "ui/dialogs/select_control.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace sporavel::desktop {

namespace {
// Rows top to bottom, leftmost pixel in the highest bit, 1 = white.
constexpr quint16 kPicture[16] = {0xFEFF, 0xFE7F, 0xF83F, 0xE67F, 0xDEF7, 0xBFFB, 0x7FFD, 0x7FFD,
                                  0x7FFD, 0x7FFD, 0xBFFB, 0xDEF7, 0xFCCF, 0xF83F, 0xFCFF, 0xFEFF};

bool isArrow(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}
}  // namespace

SelectControl::SelectControl(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

QImage SelectControl::picture() {
    QImage image(16, 16, QImage::Format_Mono);
    image.setColor(0, qRgb(0, 0, 0));
    image.setColor(1, qRgb(255, 255, 255));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) image.setPixel(x, y, (kPicture[y] >> (15 - x)) & 1);
    return image;
}

QSize SelectControl::sizeHint() const { return {120, std::max(18, fontMetrics().height() + 4)}; }

void SelectControl::notify(void (SelectControl::*signal)()) {
    QMetaObject::invokeMethod(
        this, [this, signal] { emit(this->*signal)(); }, Qt::QueuedConnection);
}

void SelectControl::addItem(const QString& text) { m_items.append(text); }

void SelectControl::setCurrent(int index) {
    if (index >= -1 && index < count()) m_current = index;
    update();
    notify(&SelectControl::selectionChanged);
}

bool SelectControl::itemText(int index, QString& text) const {
    if (index >= 0 && index < count()) {
        text = m_items.at(index);
        return true;
    }
    text.clear();
    return false;
}

void SelectControl::step(int direction) {
    // With no items the control stays without a current item; the step is
    // still told, as every step is.
    if (count() > 0) {
        m_current += direction;
        if (m_current >= count()) m_current = 0;
        if (m_current < 0) m_current = count() - 1;
    }
    update();
    notify(&SelectControl::selectionChanged);
}

void SelectControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics fm = fontMetrics();
    const int textHeight = fm.height() + fm.leading();
    const int pictureTop = (height() - 16) / 2;
    const int textTop = (height() - textHeight) / 2;
    p.drawImage(2, pictureTop, picture());
    // With the focus the current text is shown inverted; without a current
    // item the inverted strip is just wide enough to show the focus.
    const QString text = m_current >= 0 ? m_items.at(m_current) : QString();
    const QRect highlight(20, textTop - 2, fm.horizontalAdvance(text) + 4, textHeight + 4);
    if (hasFocus()) {
        p.fillRect(highlight, palette().color(QPalette::Highlight));
        p.setPen(palette().color(QPalette::HighlightedText));
    } else {
        p.setPen(palette().color(QPalette::Text));
    }
    p.drawText(QPoint(highlight.left() + 2, textTop + fm.ascent()), text);
}

void SelectControl::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) setFocus(Qt::MouseFocusReason);
}

void SelectControl::mouseReleaseEvent(QMouseEvent* e) {
    // A press that is carried off the control and released elsewhere does
    // not step.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) step(+1);
}

void SelectControl::keyPressEvent(QKeyEvent* e) {
    // The arrow keys belong to the control, not to the dialog's focus chain.
    if (isArrow(e->key())) return e->accept();
    QWidget::keyPressEvent(e);
}

void SelectControl::keyReleaseEvent(QKeyEvent* e) {
    // A held key steps once, when it is let go: the releases that key
    // repeat produces in between do not count.
    if (e->isAutoRepeat() && isArrow(e->key())) return e->accept();
    if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Up) step(+1);
    else if (e->key() == Qt::Key_Right || e->key() == Qt::Key_Down) step(-1);
    else return QWidget::keyReleaseEvent(e);
    e->accept();
}

void SelectControl::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    update();
    notify(&SelectControl::focusGained);
}

void SelectControl::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    update();
    notify(&SelectControl::focusLost);
}

}  // namespace sporavel::desktop
