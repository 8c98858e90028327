// The screen the program scales its pictures to, read once at start-up: every
// window that draws in chart or drawing units takes these measures, never its
// own size.
#pragma once

namespace sporavel::desktop {

struct ScreenMetrics {
    int screenWidth = 1280;
    int screenHeight = 1024;
    int charWidth = 7;    // average character width of the program's font
    int lineHeight = 16;  // height plus external leading of that font
};

}  // namespace sporavel::desktop
