// The program's help: one page a topic number, shipped inside the program,
// shown in a window of its own with links back to the index.
#pragma once

#include <QPointer>
#include <QWidget>

class QTextBrowser;

namespace sporavel::desktop {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* owner);
    // Shows topic `topic` (the index when there is no page for it).
    void showTopic(int topic);
    int topic() const { return m_topic; }
    static bool hasTopic(int topic);
    // Shown over `owner`: an open modal dialog (so that the window takes
    // input while the dialog runs) or `home`, the main window. When a dialog
    // owner closes, the window goes over the dialog's own owner, or home,
    // and stays open where it was.
    void setOwner(QWidget* owner, QWidget* home);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void moveTo(QWidget* owner);

    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_home;
    QTextBrowser* m_browser;
    int m_topic = 0;
};

}  // namespace sporavel::desktop
