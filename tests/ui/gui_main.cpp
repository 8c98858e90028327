// The main of the desktop program's tests: offscreen when there is no display.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "ui/app/application.h"

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    sporavel::desktop::loadResources();
    return RUN_ALL_TESTS();
}
