#pragma once

#include <string>
#include <vector>

#include "engine/season.h"
#include "model/defaults.h"
#include "model/lists.h"
#include "model/scenario.h"
#include "model/user_interface.h"

namespace sporavel::testing {

// Records what the engine tells the user interface.
struct RecordingUi : UserInterface {
    std::vector<std::string> messages;
    int profileEditorOpened = 0;
    int repaints = 0;
    int stretches = 0;
    int menuRefreshes = 0;
    bool changeBetweenSeasons = false;
    void message(const std::string& text, const std::string&, MessageIcon) override { messages.push_back(text); }
    void openProfileEditor(Scenario&) override { ++profileEditorOpened; }
    void repaint(Scenario&) override { ++repaints; }
    void drawStretch(Scenario&, int, int) override { ++stretches; }
    void refreshMenuState(Scenario&) override { ++menuRefreshes; }
    bool askChangeBetweenSeasons(Scenario&) override { return changeBetweenSeasons; }
};

inline void setSchedule(Scenario& s, int f, std::vector<std::pair<int, double>> entries) {
    s.fungicides[f].schedule.fill(ScheduleEntry{});
    for (std::size_t i = 0; i < entries.size(); ++i)
        s.fungicides[f].schedule[i] = {static_cast<std::int16_t>(entries[i].first), entries[i].second};
    normalizeSchedule(s, f);
}

// Starts the next season and runs it to its end.
inline void runWholeSeason(Scenario& s) {
    runContinue(s);
    s.targetDay = static_cast<std::int16_t>(s.seasonLength + 1);
    runSeasonStep(s);
}

}  // namespace sporavel::testing
