// A window that takes the main window's keyboard scrolling commands (the
// arrow and page keys) while it is active.
#pragma once

#include <Qt>

namespace sporavel::desktop {

class KeyboardScrollable {
public:
    virtual ~KeyboardScrollable() = default;
    virtual void scrollRequest(Qt::Orientation orientation, int action) = 0;  // a QAbstractSlider::SliderAction
};

}  // namespace sporavel::desktop
