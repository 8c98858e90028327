// What the tests of the core share: a user interface that records what the
// core tells it, a fixture on the default scenario and a way to write a spray
// schedule.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "model/defaults.h"
#include "model/document.h"
#include "model/lists.h"
#include "model/scenario.h"
#include "model/user_interface.h"

namespace sporavel::testing {

// The whole of a file's bytes ("" when it cannot be read).
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Message {
    std::string text, caption;
    MessageIcon icon;
};

class RecordingUi : public UserInterface {
public:
    std::vector<Message> messages;
    std::vector<std::string> events;  // menu, title and repaint calls in order
    int profileEditorOpened = 0;
    int repaints = 0;
    int stretches = 0;
    int menuRefreshes = 0;
    int logFailures = 0;
    std::string logPath;
    bool changeBetweenSeasons = false;  // the answer between seasons

    void message(const std::string& text, const std::string& caption, MessageIcon icon) override {
        messages.push_back({text, caption, icon});
    }
    void refreshViewMenu() override { events.push_back("view menu"); }
    void refreshMenuState() override {
        ++menuRefreshes;
        events.push_back("menu state");
    }
    void relabelResidueItem(int slot) override { events.push_back("relabel " + std::to_string(slot)); }
    void setTitle(const std::string& title) override { events.push_back("title " + title); }
    void repaint() override {
        ++repaints;
        events.push_back("repaint");
    }
    void drawStretch(int, int) override { ++stretches; }
    void openProfileEditor() override { ++profileEditorOpened; }
    bool askChangeBetweenSeasons() override { return changeBetweenSeasons; }
    void logWriteFailed(const std::string& path) override {
        ++logFailures;
        logPath = path;
    }
};

// A user interface that shows nothing, for rules called outside a document.
inline UserInterface& quietUi() {
    static UserInterface quiet;  // stateless
    return quiet;
}

// A test on the built-in default scenario, whose user interface records.
class DefaultScenarioTest : public ::testing::Test {
protected:
    void SetUp() override {
        s = builtInScenario();
        doc.ui = &recorder;
    }
    Document doc;
    Scenario& s = doc.scenario;
    RecordingUi recorder;
};

// Replaces fungicide f's schedule by (day, dose) entries, normalised.
inline void setSchedule(Scenario& s, int f, const std::vector<std::pair<int, double>>& entries) {
    s.fungicides[f].schedule.fill(ScheduleEntry{});
    for (std::size_t i = 0; i < entries.size(); ++i)
        s.fungicides[f].schedule[i] = {static_cast<std::int16_t>(entries[i].first), entries[i].second};
    normalizeSchedule(s, f);
}

}  // namespace sporavel::testing
