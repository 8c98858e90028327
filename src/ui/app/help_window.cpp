/*
 * Shows numbered help pages compiled in as ":/help/N.html" in a top-level window with Index, Back
 * and Close buttons. The topic shown is tracked from each page's file name, so following links
 * inside the browser also updates topic(). setOwner and moveTo reparent the window onto an open
 * modal dialog, so it keeps taking input while that dialog runs. The event filter watches that
 * dialog for Hide and moves the window onto the next visible ancestor window, or the home window,
 * keeping its place and visibility.
 */
#include "ui/app/help_window.h"

#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/common/commands.h"
#include "ui/common/key_hook.h"

namespace sporavel::desktop {

namespace {
// For example, topic 12 maps to ":/help/12.html".
QString pagePath(int topic) { return QString(":/help/%1.html").arg(topic); }
}  // namespace

HelpWindow::HelpWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName("help");
    setWindowTitle("Sporavel Help");
    // Closing only hides the window, so showTopic reuses the same object and its browser history.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_browser = new QTextBrowser(this);
    m_browser->setSearchPaths({":/help"});
    m_browser->setOpenExternalLinks(false);
    auto* index = new QPushButton("&Index", this);
    auto* back = new QPushButton("&Back", this);
    auto* close = new QPushButton("Close", this);
    connect(index, &QPushButton::clicked, this, [this] { showTopic(topic::kIndex); });
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    // Back is enabled only while the browser has somewhere to go back to.
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        bool ok = false;
        // "qrc:/help/12.html" yields "12" and so topic 12; a name that is not a number leaves
        // m_topic unchanged.
        const int n = url.fileName().section('.', 0, 0).toInt(&ok);
        if (ok) m_topic = n;
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(index);
    buttons->addWidget(back);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);
    resize(560, 520);
    KeyHook::closeOnCtrlW(this, true);
}

void HelpWindow::setOwner(QWidget* owner, QWidget* home) {
    m_home = home;
    // A null owner means the home window itself.
    if (!owner) owner = home;
    // Nothing to do when the window already has this owner and this parent.
    if (owner == m_owner && parentWidget() == owner) return;
    moveTo(owner);
}

void HelpWindow::moveTo(QWidget* owner) {
    // The filter is only for dialog owners; the home window is never watched.
    if (m_owner) m_owner->removeEventFilter(this);
    m_owner = owner;
    if (owner && owner != m_home) owner->installEventFilter(this);
    if (parentWidget() == owner) return;
    // A new parent hides the window; it comes back where it stood.
    const bool shown = isVisible();
    const QRect place = geometry();
    setParent(owner, Qt::Window);
    setGeometry(place);
    if (shown) show();
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_owner && m_owner != m_home && e->type() == QEvent::Hide) {
        // The dialog closes: over its own visible owner, else the main window.
        QWidget* next = m_home;
        // This climbs the chain of windows above the closing dialog and stops at the first visible
        // one other than this window, or falls back to home.
        for (QWidget* w = m_owner->parentWidget(); w; w = w->parentWidget()) {
            QWidget* window = w->window();
            if (window != this && window->isVisible()) {
                next = window;
                break;
            }
            // Jumping to the enclosing window makes the next step's parentWidget() move to that
            // window's owner.
            w = window;
        }
        moveTo(next);
    }
    // The event is passed on, not consumed.
    return QWidget::eventFilter(watched, e);
}

bool HelpWindow::hasTopic(int topic) { return QFile::exists(pagePath(topic)); }

void HelpWindow::showTopic(int topic) {
    if (!hasTopic(topic)) topic = topic::kIndex;
    m_topic = topic;
    // "qrc" plus ":/help/12.html" gives the URL "qrc:/help/12.html".
    m_browser->setSource(QUrl("qrc" + pagePath(topic)));
    show();
    raise();
    activateWindow();
}

}  // namespace sporavel::desktop
