// The select control: a one-line spinner showing one text of a short list,
// stepped by mouse clicks and the arrow keys, with wrap-around. The dialogs
// use it to choose a fungicide.
#pragma once

#include <QStringList>
#include <QWidget>

namespace sporavel::desktop {

class SelectControl : public QWidget {
    Q_OBJECT
public:
    explicit SelectControl(QWidget* parent = nullptr);

    // SM_ADDITEM: appends a copy of the text; no repaint.
    void addItem(const QString& text);
    // SM_SETCURRENT: current := index when -1 <= index < count (otherwise it
    // stays); repaints and notifies selectionChanged in every case.
    void setCurrent(int index);
    // SM_GETCURRENT: -1 for none.
    int current() const { return m_current; }
    // SM_GETITEMTEXT: the item's text, or empty text and false past the end.
    bool itemText(int index, QString& text) const;
    // SM_GETCOUNT.
    int count() const { return static_cast<int>(m_items.size()); }
    // Steps by +1 (next) or -1 (previous), wrapping around; with no items
    // nothing becomes current. Notifies selectionChanged in every case.
    void step(int direction);

    // The 16 x 16 picture of two circling arrows.
    static QImage picture();

    QSize sizeHint() const override;

signals:
    // Notifications, delivered after the event that caused them.
    void selectionChanged();  // SN_SELCHANGE
    void focusGained();       // SN_SETFOCUS
    void focusLost();         // SN_KILLFOCUS

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    void notify(void (SelectControl::*signal)());

    QStringList m_items;
    int m_current = -1;
};

}  // namespace sporavel::desktop
