// The susceptibility profile window "Susceptibility Profile": the plant's
// susceptibility over the season as a line through anchor points, edited
// with the mouse.
#pragma once

#include <QWidget>

#include "ui/shell/chart.h"
#include "ui/shell/main_window.h"

namespace sporavel {
struct Scenario;
}

namespace sporavel::desktop {

class ProfileWindow : public QWidget, public KeyboardScrollable {
    Q_OBJECT
public:
    ProfileWindow(Scenario& s, const ScreenMetrics& metrics, QWidget* parent = nullptr);
    void scrollRequest(Qt::Orientation orientation, int action) override;

private:
    Scenario& m_s;
    ScreenMetrics m_metrics;
};

}  // namespace sporavel::desktop
