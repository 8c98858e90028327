// Placeholder: the window opens empty until the pie chart is built.
#include "ui/economics/economics_window.h"

#include "model/scenario.h"
#include "ui/shell/key_hook.h"

namespace sporavel::desktop {

EconomicsWindow::EconomicsWindow(Scenario& s, const ScreenMetrics& metrics, QWidget* parent)
    : QWidget(parent, Qt::Window), m_s(s), m_metrics(metrics) {
    setObjectName("ProfitWClass");
    setWindowTitle(QString("Economics - %1").arg(QString::fromStdString(s.documentName)));
    setAttribute(Qt::WA_DeleteOnClose);
    KeyHook::shareKeys(this);
}

void EconomicsWindow::scrollRequest(Qt::Orientation, int) {}

}  // namespace sporavel::desktop
