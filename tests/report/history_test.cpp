// The season history: the years of the summary records and their CSV table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/season.h"
#include "model/defaults.h"
#include "model/scenario.h"
#include "report/history.h"
#include "storage/season_file.h"
#include "support/test_support.h"

namespace sporavel {
namespace {

using report::historyCsv;
using report::SeasonEnd;
using report::seasonHistory;
using sporavel::testing::DefaultScenarioTest;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The fields of a CSV line; a quoted field loses its quotes.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                out.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                out.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

// A real field read back; it must be the whole field.
double real(const std::string& field) {
    char* end = nullptr;
    const double v = std::strtod(field.c_str(), &end);
    EXPECT_TRUE(!field.empty() && *end == '\0') << "not a number: '" << field << "'";
    return v;
}

// Runs the current season to its end, or starts the next one and runs it.
void runOneSeason(Document& doc) {
    Scenario& s = doc.scenario;
    if (!(s.seasonInProgress && !s.seasonFinished)) runContinue(doc);
    s.targetDay = static_cast<std::int16_t>(s.seasonLength + 1);
    runSeasonStep(doc);
}

void runToDay(Document& doc, int day) {
    Scenario& s = doc.scenario;
    if (!(s.seasonInProgress && !s.seasonFinished)) runContinue(doc);
    s.targetDay = static_cast<std::int16_t>(day);
    runSeasonStep(doc);
}

using History = DefaultScenarioTest;

// Five seasons of Benzimidazole alone: resistance takes over and the fifth
// season's epidemic gets out of control: year 5 has the values of its last
// day and its money, marked out_of_control, also read back from its file.
TEST_F(History, FiveSeasonsGiveTheirSummaryValuesAndTheSeasonOutOfControlItsLastDay) {
    selectFungicides(s, 3, 0);
    struct SeasonEndState {
        int year;
        double loss, lesions, profit, resistance;
    };
    std::vector<SeasonEndState> ends;
    for (int n = 0; n < 5 && !s.cannotContinue; ++n) {
        runOneSeason(doc);
        ends.push_back({s.year, s.damage.lossPercent, s.totalLesions, s.profit, s.fungicides[3].resistancePercent});
    }
    ASSERT_EQ(ends.size(), 5u);
    ASSERT_EQ(s.cannotContinue, 1) << "the fifth season should get out of control";
    ASSERT_EQ(s.summaries.size(), 5u);

    const std::string csv = historyCsv(s);
    const auto rows = lines(csv);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0],
              "year,season,loss_percent,lesions,profit,fungicide_1,resistance_1,fungicide_2,resistance_2,"
              "fungicide_3,resistance_3,fungicide_4,resistance_4");
    for (int y = 1; y <= 4; ++y) {
        SCOPED_TRACE("year " + std::to_string(y));
        const SummaryRecord& r = s.summaries[static_cast<std::size_t>(5 - y)];  // newest first
        const SeasonEndState& e = ends[static_cast<std::size_t>(y - 1)];
        const auto f = fields(rows[static_cast<std::size_t>(y)]);
        ASSERT_EQ(f.size(), 13u);
        EXPECT_EQ(f[0], std::to_string(y));
        EXPECT_EQ(r.year, y);
        EXPECT_EQ(f[1], "ended");
        // Exactly the summary's numbers, which are the season end's.
        EXPECT_EQ(real(f[2]), r.lossPercent);
        EXPECT_EQ(real(f[3]), r.lesions);
        EXPECT_EQ(real(f[4]), r.profit);
        EXPECT_EQ(f[5], "Benzimidazole");
        EXPECT_EQ(real(f[6]), r.resistancePercent[0]);
        EXPECT_EQ(r.lossPercent, e.loss);
        EXPECT_EQ(r.lesions, e.lesions);
        EXPECT_EQ(r.profit, e.profit);
        EXPECT_EQ(r.resistancePercent[0], e.resistance);
        for (std::size_t i = 7; i < f.size(); ++i) EXPECT_EQ(f[i], "") << "field " << i;
    }
    {
        // The season out of control: what the season end computed, though no
        // summary record holds it.
        SCOPED_TRACE("year 5");
        const auto f = fields(rows[5]);
        ASSERT_EQ(f.size(), 13u);
        EXPECT_EQ(f[0], "5");
        EXPECT_EQ(f[1], "out_of_control");
        const SeasonEndState& e = ends[4];
        EXPECT_EQ(real(f[2]), e.loss);
        EXPECT_EQ(real(f[3]), e.lesions);
        EXPECT_EQ(real(f[4]), e.profit);
        EXPECT_EQ(f[5], "Benzimidazole");
        EXPECT_EQ(real(f[6]), e.resistance);
        EXPECT_GT(e.loss, 90.0);
        EXPECT_LT(e.profit, 0.0);
        for (std::size_t i = 7; i < f.size(); ++i) EXPECT_EQ(f[i], "") << "field " << i;
    }
    // Resistance rose season after season.
    for (int y = 2; y <= 4; ++y) EXPECT_GT(ends[y - 1].resistance, ends[y - 2].resistance);

    const auto history = seasonHistory(s);
    ASSERT_EQ(history.size(), 5u);
    EXPECT_FALSE(history[4].gap());
    EXPECT_EQ(history[4].end, SeasonEnd::OutOfControl);
    EXPECT_EQ(history[4].year, 5);
    EXPECT_TRUE(report::endedOutOfControl(s));
    // The long-term total counts the season out of control.
    double sum = 0.0;
    for (const auto& e : ends) sum += e.profit;
    EXPECT_EQ(report::totalProfit(history, 4).seasons, 5);
    EXPECT_DOUBLE_EQ(report::totalProfit(history, 4).profit, sum);
    EXPECT_EQ(report::totalProfit(history, 1).seasons, 2);
    EXPECT_DOUBLE_EQ(report::totalProfit(history, 1).profit, ends[0].profit + ends[1].profit);
    ASSERT_FALSE(history[0].gap());
    ASSERT_EQ(history[0].values->resistance.size(), 1u);

    // The same history from the saved season file of that scenario.
    const auto bytes = storage::encodeSeason(s);
    Scenario loaded = builtInScenario();
    ASSERT_EQ(storage::decodeSeason(loaded, bytes.data(), bytes.size()), storage::DecodeResult::Ok);
    EXPECT_EQ(historyCsv(loaded), csv);
}

// Sixteen subpopulations track all four fungicides, each in its own pair of
// columns: names lose their outer blanks, and a name with a comma or a quote
// is quoted; a fungicide without a name keeps its column.
TEST_F(History, TrackedFungicidesKeepTheirColumnsAndTheirNamesAreTrimmedAndQuoted) {
    struct Name {
        std::string given, trimmed, written;
    };
    const std::vector<Name> names = {
        {"  Copper  ", "Copper", "Copper"},
        {"Mix, strong", "Mix, strong", "\"Mix, strong\""},
        {"", "", ""},
        {"say \"no\"", "say \"no\"", "\"say \"\"no\"\"\""},
    };
    for (int f = 1; f <= 4; ++f) setName(s.fungicides[f].name, names[f - 1].given);
    s.subpopulationMode = 1;
    selectFungicides(s, 2, 4);
    runOneSeason(doc);
    ASSERT_FALSE(s.cannotContinue);

    const auto rows = lines(historyCsv(s));
    ASSERT_EQ(rows.size(), 2u);
    const auto f = fields(rows[1]);
    ASSERT_EQ(f.size(), 13u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("fungicide " + std::to_string(i + 1));
        EXPECT_EQ(f[5 + 2 * i], names[i].trimmed);
        EXPECT_EQ(real(f[6 + 2 * i]), s.fungicides[i + 1].resistancePercent);
        EXPECT_NE(rows[1].find("," + names[i].written + ","), std::string::npos) << names[i].written;
    }

    const auto history = seasonHistory(s);
    ASSERT_EQ(history.size(), 1u);
    ASSERT_EQ(history[0].values->resistance.size(), 4u);
    EXPECT_EQ(history[0].values->resistance[0].name, "Copper");
    EXPECT_EQ(history[0].values->resistance[2].name, "");
}

// Which summary records are years, and of which kind.
TEST(HistoryYears, FollowTheSeasonsOfTheScenario) {
    struct Case {
        const char* name;
        std::function<void(Document&, sporavel::testing::RecordingUi&)> steps;
        std::vector<std::pair<int, SeasonEnd>> years;
    };
    const std::vector<Case> cases = {
        {"a new scenario", [](Document&, auto&) {}, {}},
        {"the first season running", [](Document& doc, auto&) { runToDay(doc, 30); }, {{1, SeasonEnd::InProgress}}},
        {"the third season running",
         [](Document& doc, auto&) {
             Scenario& s = doc.scenario;
             selectFungicides(s, 1, 3);  // the mixture keeps the disease in check
             runOneSeason(doc);
             runOneSeason(doc);
             runToDay(doc, 10);
         },
         {{1, SeasonEnd::Normal}, {2, SeasonEnd::Normal}, {3, SeasonEnd::InProgress}}},
        {"values changed between seasons",
         [](Document& doc, auto& ui) {
             runOneSeason(doc);
             ui.changeBetweenSeasons = true;
             runContinue(doc);
         },
         {{1, SeasonEnd::Normal}}},
        {"a first season that could not start (profile too short)",
         [](Document& doc, auto&) {
             Scenario& s = doc.scenario;
             s.seasonLength = 200;
             runContinue(doc);
         },
         {}},
        {"the second season out of control (no sprays)",
         [](Document& doc, auto&) {
             Scenario& s = doc.scenario;
             runOneSeason(doc);
             runOneSeason(doc);
             EXPECT_TRUE(s.cannotContinue);
         },
         {{1, SeasonEnd::Normal}, {2, SeasonEnd::OutOfControl}}},
        {"the second season stopped with numbers out of range",
         [](Document& doc, auto&) {
             Scenario& s = doc.scenario;
             selectFungicides(s, 1, 3);
             runOneSeason(doc);
             // A lesion limit the model cannot compute with stops the next season.
             runContinue(doc);
             s.lifeCycle.sporulatingLesions.total = std::numeric_limits<double>::infinity();
             s.targetDay = static_cast<std::int16_t>(s.seasonLength + 1);
             runSeasonStep(doc);
             EXPECT_TRUE(s.cannotContinue);
             EXPECT_TRUE(s.numbersOutOfRange);
         },
         {{1, SeasonEnd::Normal}, {2, SeasonEnd::NotEnded}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        Scenario& s = doc.scenario;
        sporavel::testing::RecordingUi ui;
        doc.ui = &ui;
        resetToBuiltInDefaults(s, ui);
        c.steps(doc, ui);
        const auto history = seasonHistory(s);
        std::vector<std::pair<int, SeasonEnd>> years;
        for (const auto& y : history) {
            years.emplace_back(y.year, y.end);
            EXPECT_EQ(y.gap(), y.end != SeasonEnd::Normal && y.end != SeasonEnd::OutOfControl);
        }
        EXPECT_EQ(years, c.years);
        EXPECT_EQ(lines(historyCsv(s)).size(), 1 + c.years.size());
    }
}

// Summary records written by another program may leave a year unfilled in
// the middle: it is a gap numbered after the year before it.
TEST(HistoryYears, AnUnfilledOlderRecordIsAGapBetweenItsNeighbours) {
    Scenario s = builtInScenario();
    s.summaries.clear();
    SummaryRecord filled;
    filled.lossPercent = 12.5;
    filled.lesions = 31234567.5;
    filled.profit = -40.25;
    setName(filled.fungicideNames[0], "Dithiocarbamate");
    filled.resistancePercent[0] = 1e-4;
    for (int year : {3, 0, 1}) {  // newest first: year 3, an unfilled record, year 1
        SummaryRecord r = year ? filled : SummaryRecord{};
        r.year = static_cast<std::int16_t>(year);
        s.summaries.push_back(r);
    }
    s.year = 3;
    EXPECT_EQ(historyCsv(s), std::string(report::kHistoryCsvHeader) +
                                 "1,ended,12.5,31234567.5,-40.25,Dithiocarbamate,1e-04,,,,,,\n"
                                 "2,not_ended,,,,,,,,,,,\n"
                                 "3,ended,12.5,31234567.5,-40.25,Dithiocarbamate,1e-04,,,,,,\n");
}

}  // namespace
}  // namespace sporavel
