// Ends a mouse drag without a change when the drag no longer has the mouse.
//
// A drag (a spray marker along the chart's axis, an anchor point of the
// susceptibility profile) lasts from the press on its widget to the release.
// While it runs, the guard watches every event of the program and calls the
// drag's cancel action, once, as soon as any of these happens:
// - another button goes down, or a press or double-click reaches any widget;
// - a context menu is asked for;
// - a window opens (a popup menu, a dialog, a message box);
// - the drag's window is deactivated or hidden, or the program loses the focus;
// - Escape is pressed (the key goes no further);
// - the mouse is grabbed by another widget, or mouse input reaches a widget
//   that is not the drag's (the grab was lost);
// - the drag's widget is hidden or destroyed.
// The cancel action ends the drag: nothing moves, its readout goes.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>

namespace sporavel::desktop {

class DragGuard : public QObject {
public:
    explicit DragGuard(std::function<void()> cancel, QObject* parent = nullptr)
        : QObject(parent), m_cancel(std::move(cancel)) {}
    ~DragGuard() override { disarm(); }

    // The drag on `owner` began (from its press handler).
    void arm(QWidget* owner) {
        disarm();
        m_owner = owner;
        if (owner && qApp) {
            qApp->installEventFilter(this);
            m_armed = true;
        }
    }
    // The drag ended as the user meant it (release) or was cancelled.
    void disarm() {
        if (m_armed && qApp) qApp->removeEventFilter(this);
        m_armed = false;
        m_owner = nullptr;
    }
    bool armed() const { return m_armed; }

    // Whether `e` tells that the drag on `owner` has lost the mouse.
    static bool interrupts(const QWidget* owner, QObject* receiver, QEvent* e) {
        if (!owner) return true;
        auto* w = qobject_cast<QWidget*>(receiver);
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::ContextMenu: return w != nullptr;
            case QEvent::KeyPress: return static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape;
            case QEvent::Show: return w && w->isWindow() && w->windowType() != Qt::ToolTip;
            case QEvent::Hide: return w && (w == owner || w == owner->window());
            case QEvent::WindowDeactivate: return w && w == owner->window();
            case QEvent::ApplicationStateChange:
                return static_cast<QApplicationStateChangeEvent*>(e)->applicationState() != Qt::ApplicationActive;
            case QEvent::MouseMove:
            case QEvent::MouseButtonRelease: {
                if (const QWidget* grabber = QWidget::mouseGrabber(); grabber && grabber != owner) return true;
                // Ignored input climbs from the owner to its parents; any
                // other widget gets the mouse only once the grab is gone.
                return w && w != owner && !w->isAncestorOf(owner);
            }
            default: return false;
        }
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* e) override {
        if (!m_armed) return false;
        if (!m_owner || interrupts(m_owner, receiver, e)) {
            const bool escape = e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape;
            disarm();
            if (m_cancel) m_cancel();
            return escape;
        }
        return false;
    }

private:
    std::function<void()> m_cancel;
    QPointer<QWidget> m_owner;
    bool m_armed = false;
};

}  // namespace sporavel::desktop
