// The program's help: one page a topic number, shipped inside the program,
// shown in a window of its own with links back to the index.
#pragma once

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

private:
    QTextBrowser* m_browser;
    int m_topic = 0;
};

}  // namespace sporavel::desktop
