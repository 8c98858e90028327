// A season driven with the mouse alone (the profile edited, a spray dragged,
// a spray added by a double-click) and saved mid-season: the batch runner
// continues the saved file to the same day records as the window.
#include <gtest/gtest.h>

#include <QCheckBox>

#include <fstream>
#include <iterator>

#include "model/dates.h"
#include "support/test_support.h"
#include "ui/chart/spray_markers.h"
#include "ui/profile/profile_window.h"
#include "ui_fixture.h"

using sporavel::testing::readFile;

using namespace sporavel;
using namespace sporavel::desktop;
using sporavel::testing::MainWindowTest;

namespace {

// The CSV lines of days from `first` on (the header dropped).
std::vector<std::string> daysFrom(const std::string& csv, int first) {
    std::vector<std::string> out;
    std::size_t start = csv.find('\n') + 1;
    while (start < csv.size()) {
        const std::size_t end = csv.find('\n', start);
        const std::string line = csv.substr(start, end - start);
        const int day = std::stoi(line.substr(line.find(',') + 1));
        if (day >= first) out.push_back(line);
        start = end + 1;
    }
    return out;
}

}  // namespace

TEST_F(MainWindowTest, ASeasonDrivenWithTheMouseContinuesInTheBatchRunnerAsInTheWindow) {
    // The profile: a click at day 70 and 50 % adds a point there.
    command(cmd::Susceptibility);
    ProfileWindow* profile = window->profileWindow();
    ASSERT_TRUE(profile);
    const QPoint at = profile->view().pixel(200 + 20 * 70, 1100 - 10 * 50);
    ASSERT_TRUE(profile->editable(at));
    QTest::mouseClick(profile->client(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
    ASSERT_EQ(s.anchors.size(), 3u);
    EXPECT_EQ(std::next(s.anchors.begin())->day, 70);

    selectFungicides(s, 1, 2);
    command(cmd::Run);
    ASSERT_TRUE(s.seasonInProgress);
    SprayMarkers& markers = window->chart()->sprayMarkers();
    auto dayPoint = [&](int day) { return window->chart()->view().pixel(200 + 20 * day + 10, 600); };

    // A spray dragged from day 50 to day 52.
    SprayMarker* m = markers.markerOf(50);
    ASSERT_TRUE(m);
    const QPoint from = m->geometry().center();
    QTest::mousePress(m, Qt::LeftButton, {}, from - m->pos());
    QTest::mouseMove(m, dayPoint(52) - m->pos());
    QTest::mouseRelease(m, Qt::LeftButton, {}, dayPoint(52) - m->pos());
    QApplication::processEvents();
    ASSERT_TRUE(markers.markerOf(52));
    EXPECT_FALSE(markers.markerOf(50));

    // A spray added on day 60 by a double-click; its dialog confirmed.
    bool confirmed = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<LayoutDialog*>(QApplication::activeModalWidget());
        if (!dialog || confirmed) return;
        confirmed = true;
        poll.stop();
        dialog->button(1)->click();
    });
    poll.start();
    QTest::mouseDClick(window->chart(), Qt::LeftButton, {}, dayPoint(60));
    static_cast<void>(QTest::qWaitFor([&] { return confirmed; }, 3000));  // checked below
    QApplication::processEvents();
    ASSERT_TRUE(confirmed);
    ASSERT_TRUE(markers.markerOf(60));

    // Thirty days, saved; then the window runs the season to its end.
    window->chart()->dayScroll(ChartWidget::DayRequest::ThumbReleased, 30);
    QApplication::processEvents();
    ASSERT_EQ(s.currentDay, 30);
    prompts.files = {QString::fromStdString(path("mouse.SSN"))};
    command(cmd::SaveAs);
    key(Qt::Key_End);
    ASSERT_TRUE(s.seasonFinished);
    prompts.files = {QString::fromStdString(path("window.csv"))};
    command(cmd::ExportDayRecords);

    const std::string batch = SPORAVEL_BATCH_PROGRAM;
    ASSERT_EQ(
        std::system(
            (batch + " --years 1 --csv '" + path("batch.csv") + "' '" + path("mouse.SSN") + "' > /dev/null").c_str()),
        0);
    const auto windowDays = daysFrom(readFile(path("window.csv")), 31);
    const auto batchDays = daysFrom(readFile(path("batch.csv")), 31);
    ASSERT_EQ(windowDays.size(), 110u);
    EXPECT_EQ(windowDays, batchDays);
}
