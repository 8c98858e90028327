// The economics window "Economics - %s": a finished season's revenue, costs
// and profit or net loss as an exploded pie with legends and amounts.
#pragma once

#include <QWidget>

#include "ui/shell/chart.h"
#include "ui/shell/main_window.h"

namespace sporavel {
struct Scenario;
}

namespace sporavel::desktop {

class EconomicsWindow : public QWidget, public KeyboardScrollable {
    Q_OBJECT
public:
    EconomicsWindow(Scenario& s, const ScreenMetrics& metrics, QWidget* parent = nullptr);
    void scrollRequest(Qt::Orientation orientation, int action) override;

private:
    Scenario& m_s;
    ScreenMetrics m_metrics;
};

}  // namespace sporavel::desktop
