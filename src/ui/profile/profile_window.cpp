// Placeholder: the window opens empty until the profile editor is built.
#include "ui/profile/profile_window.h"

#include "ui/shell/key_hook.h"

namespace sporavel::desktop {

ProfileWindow::ProfileWindow(Scenario& s, const ScreenMetrics& metrics, QWidget* parent)
    : QWidget(parent, Qt::Window), m_s(s), m_metrics(metrics) {
    setObjectName("SusceptWClass");
    setWindowTitle("Susceptibility Profile");
    setAttribute(Qt::WA_DeleteOnClose);
    KeyHook::shareKeys(this);
}

void ProfileWindow::scrollRequest(Qt::Orientation, int) {}

}  // namespace sporavel::desktop
