// The plain-text report: the texts of the header, the daily rows and the
// season summary, and the log file they are appended to.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/season.h"
#include "model/defaults.h"
#include "model/scenario.h"
#include "model/user_interface.h"
#include "report/log.h"
#include "support/fifo_reader.h"
#include "support/test_support.h"

namespace sporavel {
namespace {

using report::dateTimeText;
using report::dayRowText;
using report::fungicideCharacteristicsText;
using report::headerText;
using report::seasonSummaryText;
using sporavel::testing::RecordingUi;
using Lines = std::vector<std::string>;

const std::string kEpoch = "1651673220";  // Wed 4 May 2022 14:07:00 UTC
// The 28-character banner text for kEpoch; bannerDateTime must return exactly this after
// useFixedClock, and kBanner centres it in its date line.
const std::string kEpochText = "Wed. 4 May 2022, 2:07 p.m.  ";

// Environment changes are process-wide, so every test that alters SOURCE_DATE_EPOCH calls this
// again before it ends. SOURCE_DATE_EPOCH makes the banner use kEpoch instead of the current time.
// TZ=UTC with tzset makes the local-time conversion give the UTC hour; without tzset the C library
// may keep the zone it already read.
void useFixedClock() {
    setenv("SOURCE_DATE_EPOCH", kEpoch.c_str(), 1);
    setenv("TZ", "UTC", 1);
    tzset();
}

std::string spaces(std::size_t n) { return std::string(n, ' '); }

// Splits a report text into its lines; every line must end in CR LF and no
// bare CR or LF may appear anywhere.
Lines splitLines(const std::string& text) {
    // The text is cut at each CR LF pair. Empty text gives no lines, and "\r\n\r\n" gives two
    // empty lines.
    Lines lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        // A tail with no CR LF after it is reported as a failure and is not returned as a line.
        if (end == std::string::npos) {
            ADD_FAILURE() << "text does not end in CR LF: " << text.substr(start);
            break;
        }
        const std::string line = text.substr(start, end - start);
        // The pairs are already split off, so any CR or LF left in a piece is a bare one. For
        // example, "a\r\nb\nc\r\n" gives "a" and then "b\nc", which trips this check.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "bare CR or LF in: " << line;
        lines.push_back(line);
        // Skips the two characters of the pair so the next search starts on the following line.
        start = end + 2;
    }
    return lines;
}

// Binary mode keeps CR LF untranslated, which the CR LF checks rely on. A file that cannot be
// opened yields empty text.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each match advances the search by one character, so overlapping occurrences are each counted.
std::size_t count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// A scenario whose printed parameters are all chosen here, so that the
// expected texts below follow from the formats alone.
Scenario reportScenario() {
    Scenario s = builtInScenario();
    const char* names[] = {"None", "Alpha", "Beta", "Gamma", "Delta"};
    // The five names fill slots 0 to 4, and slot 0 is "None". Clearing each schedule means the
    // season summary shows only the entries a test adds.
    for (int f = 0; f < kFungicideRecords; ++f) {
        setName(s.fungicides[f].name, names[f]);
        s.fungicides[f].schedule.fill(ScheduleEntry{});
    }
    // Only slot 2 gets fully chosen characteristics, because slots {0, 2} select Beta alone and so
    // only Beta's block is printed.
    FungicideRecord& beta = s.fungicides[2];
    beta.cost = 3.0;
    beta.depositFactor = 5.0;
    beta.weatheringRate = 0.2;
    beta.ed50SporeMortality = 1.25;
    beta.doseResponseSlope = 3.0;
    beta.ed50LesionDevelopment = 1.5;
    beta.ed50Sporulation = 1.75;
    beta.mutationRate = 0.0001;
    beta.resistanceLevel = 100.0;
    beta.fitnessSporeSurvival = 0.9;
    beta.fitnessLesionDevelopment = 0.85;
    beta.fitnessSporulation = 0.8;

    // Mode 0 prints columns only for non-zero selection slots. The header tests show mode 0 as
    // tracking 4 subpopulations and mode 1 as tracking 16.
    s.subpopulationMode = 0;
    s.selectedFungicides = {0, 2};
    s.year = 3;
    s.seasonLength = 120;
    s.startMonth = 4;
    s.startDay = 15;
    s.applicationCost = 8.5;
    s.fixedCosts = 880.0;
    s.maximumRevenue = 2000.25;

    LifeCycleBlock& lc = s.lifeCycle;
    lc.initialInoculum = 5000.0;
    lc.inoculumReleaseDays = 35;
    lc.immigrantSporesPerDay = 2.5;
    lc.infectionEfficiency = 0.1;
    lc.latentPeriod = 10.0;
    lc.infectiousPeriod = 35.0;
    lc.sporulationRate = 6000.0;
    lc.sporeDeposition = 0.0005;
    lc.lesionLimit = 1.5e7;
    lc.overwinteringFactor = 3.0;
    lc.spores.dailySurvival = 0.5;
    lc.latentLesions.dailySurvival = 0.9;
    lc.sporulatingLesions.dailySurvival = 0.99;
    s.damage.damageConstant = 680000.0;
    s.damage.maximumCropLoss = 0.08;

    // A single day record supplies the starting resistance per fungicide slot for the FUNGUS
    // table; index 0 is None and gets no row. The values print with four decimals, so 0.0001
    // prints as "0.0001" and 12.5 as "12.5000".
    DayRecord start;
    start.resistance = {0.0, 0.0001, 12.5, 100.0};
    s.dayRecords.assign(1, start);
    return s;
}

// Twelve lines, each 79 characters wide, with the date line built around kEpochText. The log tests
// match these lines against the file and count kBanner[5], which appears once per header.
const Lines kBanner = {
    "*******************************************************************************",
    "*                                                                             *",
    "*              Selection of a Fungicide Resistant Plant Pathogen              *",
    "*                in Response to the Application of Fungicides                 *",
    "*                                                                             *",
    "*                                  SPORAVEL                                   *",
    "*                                                                             *",
    "*                                Version 6.1                                  *",
    "*                                                                             *",
    "*                         Wed. 4 May 2022, 2:07 p.m.                          *",
    "*                                                                             *",
    "*******************************************************************************",
};

// ---------------------------------------------------------------------------
// Date and time of the banner

TEST(ReportDateTime, IsAlways28CharactersOfEnglishText) {
    // std::tm counts tm_mon from 0 and tm_wday from Sunday as 0, so mon 4 with wday 3 reads as May
    // and Wed. The weekday is given rather than derived, so each case sets it explicitly.
    struct Case {
        int year, mon, mday, wday, hour, min;
        const char* expected;
    };
    // The hour uses a 12-hour form that keeps 0 for the first hour: 0 gives "0:05 a.m.", 12 gives
    // "12:30 p.m.", 13 gives "1:00 p.m." and 23 gives "11:59 p.m.". Shorter texts are padded with
    // trailing spaces to 28, and the longest case fills all 28 characters exactly.
    const Case cases[] = {
        {2022, 4, 4, 3, 14, 7, "Wed. 4 May 2022, 2:07 p.m.  "},
        {2023, 5, 5, 1, 0, 5, "Mon. 5 Jun 2023, 0:05 a.m.  "},
        {2023, 5, 5, 1, 12, 30, "Mon. 5 Jun 2023, 12:30 p.m. "},
        {2024, 0, 15, 1, 0, 5, "Mon. 15 Jan 2024, 0:05 a.m. "},
        {2021, 11, 31, 5, 23, 59, "Fri. 31 Dec 2021, 11:59 p.m."},
        {2021, 11, 31, 5, 22, 0, "Fri. 31 Dec 2021, 10:00 p.m."},
        {2021, 11, 31, 5, 13, 0, "Fri. 31 Dec 2021, 1:00 p.m. "},
    };
    for (const Case& c : cases) {
        std::tm t{};
        t.tm_year = c.year - 1900;
        t.tm_mon = c.mon;
        t.tm_mday = c.mday;
        t.tm_wday = c.wday;
        t.tm_hour = c.hour;
        t.tm_min = c.min;
        const std::string text = dateTimeText(t);
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(text.size(), 28u) << c.expected;
    }
}

TEST(ReportDateTime, BannerUsesSourceDateEpochAndFallsBackToNowWhenItIsNotACount) {
    useFixedClock();
    EXPECT_EQ(report::bannerDateTime(), kEpochText);

    // Each value is empty, not a number, negative, followed by junk, too long to fit, or too
    // large. Every one must be rejected and replaced by the current time. The result therefore
    // differs from kEpochText and never shows the year of the zero epoch, which is what reading
    // the value as zero seconds would give.
    for (const char* bad : {"", "abc", "-5", "12x", "99999999999999999999999", "999999999999999"}) {
        setenv("SOURCE_DATE_EPOCH", bad, 1);
        const std::string text = report::bannerDateTime();
        EXPECT_EQ(text.size(), 28u) << bad;
        EXPECT_NE(text, kEpochText) << bad;
        EXPECT_EQ(text.find("1970"), std::string::npos) << bad;
    }
    // With the variable unset the banner also uses the current time. The fixed clock is then
    // restored for the tests that follow.
    unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_EQ(report::bannerDateTime().size(), 28u);
    useFixedClock();
}

// ---------------------------------------------------------------------------
// Header

TEST(ReportHeader, PinsEveryLineWithOneFungicideInSlotOne) {
    // The trailing spaces in lines such as "Cost: 3.00 " and "Mutation Rate: 0.0001  " are part of
    // fixed-width fields, so these strings pin the field widths as well as the values. startMonth
    // counts from 0, so 4 prints as May.
    useFixedClock();
    const Scenario s = reportScenario();
    Lines expected = {"", ""};
    expected.insert(expected.end(), kBanner.begin(), kBanner.end());
    // The final three lines are the table heads. The name line is 36 spaces, then " Beta" padded
    // to 20 with '-' (4 letters plus 16 dashes), then "+".
    const Lines rest = {
        "",
        "----------",
        "FUNGICIDES",
        "----------",
        "",
        "Selected fungicide is Beta.",
        "",
        "Beta Characteristics",
        "--------------------",
        "Cost: 3.00 ",
        "Dose -> Deposit Factor: 5.00",
        "Weathering Rate: 0.20",
        "ED50 Spore Mortality: 1.25",
        "Dose-Response Slope: 3.00",
        "ED50 Inhib. of Lesion Devel.: 1.50",
        "ED50 Inhib. of Sporulation: 1.75",
        "Mutation Rate: 0.0001  ",
        "Resistance Level: 100.00",
        "Fitness of Resistant Biotype",
        "     Spore Survival: 0.90",
        "     Lesion Development: 0.85",
        "     Sporulation: 0.80",
        "",
        "------",
        "FUNGUS",
        "------",
        "",
        "Fungicide               % Resistance",
        "---------               ------------",
        "Alpha                   0.0000",
        "Beta                    0.0001",
        "Gamma                   12.5000",
        "Delta                   100.0000",
        "",
        "This season's initial inoculum is 5000 spores released over 35 days.",
        "2.5 spores per day will blow in from other areas throughout the season.",
        "",
        "Fungus Life Cycle:",
        "------------------",
        "Infection Efficiency: 0.100000",
        "Latent Period: 10.00",
        "Infectious Period: 35.0",
        "Sporulation Rate: 6000      ",
        "Spore Deposition: 0.0005",
        "Lesion Limit: 1.5e+07   ",
        "Overwintering Factor: 3   ",
        "Daily Survival Rates",
        "     Spores: 0.5000",
        "     Latent Lesions: 0.9000",
        "     Sporulating Lesions: 0.9900",
        "",
        "Simulation is tracking 4 subpopulations",
        "",
        "-----",
        "PLANT",
        "-----",
        "",
        "Damage Constant: 680000    ",
        "Maximum Crop Loss: 0.08",
        "",
        "------",
        "SEASON",
        "------",
        "",
        "Length of Season: 120 days",
        "First Day of the Season: May 15",
        "",
        "---------",
        "ECONOMICS",
        "---------",
        "",
        "Application Cost: 8.50 ",
        "Fixed Costs: 880.00 ",
        "Maximum Revenue: 2000.25",
        "",
        "",
        "-------",
        "YEAR 3",
        "-------",
        "",
        spaces(36) + " Beta----------------+",
        "   Date   Susc.   Lesions   % Loss   Residue    % Resist. ",
        "---------+------+----------+-------+-----------+---------+",
    };
    expected.insert(expected.end(), rest.begin(), rest.end());
    // The banner is fed from bannerDateTime, so the date line follows kEpoch through the fixed
    // clock.
    EXPECT_EQ(splitLines(headerText(s, report::bannerDateTime())), expected);
    for (const std::string& line : kBanner) EXPECT_EQ(line.size(), 79u);
}

// With no day records, the FUNGUS table reads each fungicide's own resistancePercent. Gamma in
// slot 3 is set to 7.25 and so prints as 7.2500.
TEST(ReportHeader, StartingResistanceComesFromTheFungicidesWithoutDayRecords) {
    Scenario s = reportScenario();
    s.dayRecords.clear();
    s.fungicides[3].resistancePercent = 7.25;
    const Lines lines = splitLines(headerText(s, kEpochText));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Gamma                   7.2500"), lines.end());
}

// The selection sentence, the characteristics blocks and the table heads
// follow the mode and the two selection slots.
TEST(ReportHeader, FungicideColumnsFollowModeAndSelection) {
    struct Case {
        int mode;
        std::array<std::int16_t, 2> slots;
        const char* sentence;
        std::vector<std::string> columns;
    };
    // A 0 slot is empty and is skipped, so {0, 2} names only Beta. Names follow slot order, so {3,
    // 1} lists Gamma before Alpha. In mode 1 the columns and blocks cover fungicides 1 to 4
    // whatever is selected, while the sentence still reports the selection.
    const Case cases[] = {
        {0, {0, 0}, "No fungicides are selected.", {}},
        {0, {3, 0}, "Selected fungicide is Gamma.", {"Gamma"}},
        {0, {0, 2}, "Selected fungicide is Beta.", {"Beta"}},
        {0, {3, 1}, "Selected fungicides are Gamma and Alpha.", {"Gamma", "Alpha"}},
        {1, {0, 0}, "No fungicides are selected.", {"Alpha", "Beta", "Gamma", "Delta"}},
        {1, {4, 2}, "Selected fungicides are Delta and Beta.", {"Alpha", "Beta", "Gamma", "Delta"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence + std::string(" mode ") + std::to_string(c.mode));
        Scenario s = reportScenario();
        s.subpopulationMode = static_cast<std::int16_t>(c.mode);
        s.selectedFungicides = c.slots;
        const std::string text = headerText(s, kEpochText);
        const Lines lines = splitLines(text);

        EXPECT_NE(std::find(lines.begin(), lines.end(), c.sentence), lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "Simulation is tracking " + std::string(c.mode ? "16" : "4") + " subpopulations"),
                  lines.end());

        // A block title is any line longer than 16 characters ending in " Characteristics", which
        // is 16 characters; the name is what is left once that ending is cut off.
        std::vector<std::string> blocks;
        for (const std::string& line : lines)
            if (line.size() > 16 && line.ends_with(" Characteristics"))
                blocks.push_back(line.substr(0, line.size() - 16));
        EXPECT_EQ(blocks, c.columns);

        // Builds the expected heads. The base covers the four common columns, 36 characters wide,
        // and each fungicide column adds 23: a space, the name padded to 20 with '-', and "+".
        std::string nameLine = spaces(36), labels = "   Date   Susc.   Lesions   % Loss  ",
                    rule = "---------+------+----------+-------+";
        for (const std::string& n : c.columns) {
            nameLine += " " + n + std::string(20 - n.size(), '-') + "+";
            labels += " Residue    % Resist. ";
            rule += "-----------+---------+";
        }
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(Lines(lines.end() - 3, lines.end()), (Lines{nameLine, labels, rule}));

        DayRecord record;
        // The row width is 34 characters for the date, susceptibility, lesions and loss, plus 23
        // per fungicide column, plus CR LF. One column gives 34 + 23 + 2 = 59 and four give 128.
        EXPECT_EQ(dayRowText(s, 3, record).size(), 34 + 23 * c.columns.size() + 2);
    }
}

// A 20-character name leaves no room for padding dashes. Its title is 20 + 16 = 36 characters, the
// underline matches that length, and the block has 16 lines ending in an empty one.
TEST(ReportHeader, TwentyCharacterNameFillsItsColumnAndTitle) {
    Scenario s = reportScenario();
    const std::string longName = "ABCDEFGHIJKLMNOPQRST";
    setName(s.fungicides[2].name, longName);

    const Lines block = splitLines(fungicideCharacteristicsText(s, 2));
    ASSERT_GE(block.size(), 2u);
    EXPECT_EQ(block[0], longName + " Characteristics");
    EXPECT_EQ(block[0].size(), 36u);
    EXPECT_EQ(block[1], std::string(36, '-'));
    EXPECT_EQ(block.size(), 16u);
    EXPECT_EQ(block.back(), "");

    const Lines lines = splitLines(headerText(s, kEpochText));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], spaces(36) + " " + longName + "+");
    // In the FUNGUS table the name sits in a 24-character field, so a 20-character name is
    // followed by 4 spaces. The 0.0001 comes from the day record's slot 2.
    EXPECT_NE(std::find(lines.begin(), lines.end(), longName + "    0.0001"), lines.end());
}

// ---------------------------------------------------------------------------
// Daily rows

TEST(ReportDayRow, DateLesionAndFungicideColumns) {
    struct Case {
        const char* what;
        int mode;
        std::array<std::int16_t, 2> slots;
        int day;
        double susceptibility, lesions, loss;
        std::string expected;
    };
    // The loss field is 7 characters wide with two decimals.
    const std::string loss0 = "   0.00";
    // Beta: residue 1.234, 0.0001 % resistant.
    const std::string beta = "        1.23    0.0001 ";
    // Fields per row: the date takes 9 characters, and susceptibility prints as a percent
    // (0.123456 gives 12.35). Lesions take 10: values below 1 print "< 1", and 12345.6 rounds to
    // 12346. Loss takes 7, and each fungicide adds a 12-wide residue and a 10-wide resistance plus
    // a space. Day 0 shows the month with startDay 15. Later days show only the day of the month
    // (15 + 5 = 20), until day 17 passes the 31st and shows the new month with day 1.
    const Case cases[] = {
        {"first row shows the month",
         0,
         {0, 2},
         0,
         0.5,
         0.5,
         0.0,
         "   May 15  50.00 " + std::string("       < 1") + loss0 + beta},
        {"day of the month alone",
         0,
         {0, 2},
         5,
         0.5,
         0.999,
         0.0,
         "       20  50.00 " + std::string("       < 1") + loss0 + beta},
        {"exactly one lesion",
         0,
         {0, 2},
         16,
         1.0,
         1.0,
         2.5,
         "       31 100.00 " + std::string("         1") + "   2.50" + beta},
        {"first of a month shows the month",
         0,
         {0, 2},
         17,
         0.123456,
         12345.6,
         7.891,
         "   June 1  12.35 " + std::string("     12346") + "   7.89" + beta},
        {"no fungicide columns", 0, {0, 0}, 1, 0.5, 2.0, 0.0, "       16  50.00          2" + loss0},
        {"sixteen subpopulations",
         1,
         {0, 0},
         1,
         0.5,
         2.0,
         0.0,
         "       16  50.00          2" + loss0 + "        0.00    0.0000 " + beta + "       30.00   12.5000 " +
             "        0.00  100.0000 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s = reportScenario();
        s.subpopulationMode = static_cast<std::int16_t>(c.mode);
        s.selectedFungicides = c.slots;
        DayRecord record;
        record.susceptibility = c.susceptibility;
        record.lesions = c.lesions;
        record.lossPercent = c.loss;
        // Residue and resistance are indexed by fungicide slot, so the mode 1 case prints slots 1
        // to 4: 0.00/0.0000, 1.23/0.0001, 30.00/12.5000 and 0.00/100.0000.
        record.residue = {0.0, 1.234, 30.0, 0.0};
        record.resistance = {0.0, 0.0001, 12.5, 100.0};
        EXPECT_EQ(dayRowText(s, c.day, record), c.expected + "\r\n");
    }
}

// Fixed-point output of 1e300 has 301 digits, so neither the lesion field nor the residue field is
// cut to its width. The row grows past 600 characters, and the final field still holds the default
// record's zero resistance for Beta.
TEST(ReportDayRow, HugeValuesAreWrittenInFull) {
    Scenario s = reportScenario();
    DayRecord record;
    record.lesions = 1e300;
    record.residue[1] = 1e300;
    const std::string row = dayRowText(s, 1, record);
    EXPECT_GT(row.size(), 600u);
    EXPECT_TRUE(row.ends_with("    0.0000 \r\n"));
}

// ---------------------------------------------------------------------------
// Season summary

Scenario summaryScenario() {
    // Slots {1, 2} select Alpha and Beta. The totals are set directly and agree with one another:
    // 12.5 + 40 + 880 = 932.5, and 1000 − 932.5 = 67.5. Clearing summaries leaves the long-term
    // list empty until a test fills it.
    Scenario s = reportScenario();
    s.year = 2;
    s.selectedFungicides = {1, 2};
    // Alpha: 3 entries (17 to 19); Beta: 12 entries (8 to 19).
    const std::int16_t alphaDays[] = {10, 24, 38};
    const double alphaDoses[] = {1.0, 0.5, 0.25};
    for (int i = 0; i < 3; ++i) s.fungicides[1].schedule[17 + i] = {alphaDays[i], alphaDoses[i]};
    // Beta's days run 5 + 7·(i − 8), from 5 at index 8 to 82 at index 19. Alpha's entries sit at
    // indices 17 to 19, yet they print from the table's first row, so the position within the
    // schedule array does not shift the rows.
    for (int i = 8; i < 20; ++i) s.fungicides[2].schedule[i] = {static_cast<std::int16_t>(5 + 7 * (i - 8)), 2.0};
    s.fungicideCostTotal = 12.5;
    s.applicationCostTotal = 40.0;
    s.fixedCosts = 880.0;
    s.totalCost = 932.5;
    s.totalRevenue = 1000.0;
    s.profit = 67.5;
    s.summaries.clear();
    return s;
}

// Returns count lines starting at the first line equal to title, or nothing when the title is
// missing or too few lines follow it. A short report then shows up as a mismatch against the
// expected lines.
Lines section(const Lines& lines, const std::string& title, std::size_t count) {
    const auto at = std::find(lines.begin(), lines.end(), title);
    if (at == lines.end() || lines.end() - at < static_cast<std::ptrdiff_t>(count)) return {};
    return Lines(at, at + static_cast<std::ptrdiff_t>(count));
}

TEST(ReportSummary, ScheduleColumnsForThreeAndTwelveEntries) {
    const Scenario s = summaryScenario();
    // Nineteen blanks fill one schedule column that has no entry on that row.
    const std::string B = spaces(19);
    const Lines lines = splitLines(seasonSummaryText(s));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 5),
              (Lines{"", "", "----------------------", "YEAR 2 SPRAY SCHEDULE", "----------------------"}));
    // Each fungicide takes two 19-character columns. A column holds 10 entries, so Beta's 12 put 5
    // to 68 in the first and 75 and 82 in the second, while Alpha's second column stays blank. The
    // rule under the heads reaches into a second column only when it is used. Days are 4 wide and
    // doses have three decimals.
    const Lines expected = {
        "YEAR 2 SPRAY SCHEDULE",
        "----------------------",
        "",
        "Alpha" + spaces(32) + "Beta" + spaces(33),
        " Date     Dose     " + B + " Date     Dose     " + " Date     Dose     ",
        " -------------" + spaces(24) + " -------------" + "-------------------     ",
        "  10     1.000     " + B + "   5     2.000     " + "  75     2.000     ",
        "  24     0.500     " + B + "  12     2.000     " + "  82     2.000     ",
        "  38     0.250     " + B + "  19     2.000     " + B,
        B + B + "  26     2.000     " + B,
        B + B + "  33     2.000     " + B,
        B + B + "  40     2.000     " + B,
        B + B + "  47     2.000     " + B,
        B + B + "  54     2.000     " + B,
        B + B + "  61     2.000     " + B,
        B + B + "  68     2.000     " + B,
        "",
        "",
        "-------------------",
        "YEAR 2 PROFIT/LOSS",
    };
    EXPECT_EQ(section(lines, "YEAR 2 SPRAY SCHEDULE", expected.size()), expected);
}

TEST(ReportSummary, OnlySelectedFungicidesWithScheduledEntriesAreShown) {
    struct Case {
        const char* what;
        std::array<std::int16_t, 2> slots;
        bool emptyAlpha;
        std::string namesLine;  // empty: no schedule table
    };
    // A fungicide is shown only when it is in a slot and has schedule entries. With none shown, a
    // single sentence replaces the table.
    const Case cases[] = {
        {"both slots empty", {0, 0}, false, ""},
        {"selected fungicides without entries", {1, 3}, true, ""},
        {"one of two selected has entries", {1, 2}, true, "Beta" + spaces(33)},
        {"only slot 1 selected", {0, 1}, false, "Alpha" + spaces(32)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s = summaryScenario();
        s.selectedFungicides = c.slots;
        // Clearing Alpha's schedule makes slot 1 a selected fungicide without entries.
        if (c.emptyAlpha) s.fungicides[1].schedule.fill(ScheduleEntry{});
        const Lines lines = splitLines(seasonSummaryText(s));
        const Lines head = section(lines, "YEAR 2 SPRAY SCHEDULE", 5);
        ASSERT_EQ(head.size(), 5u);
        if (c.namesLine.empty()) {
            EXPECT_EQ(head[3], "No sprays applied during year 2");
            EXPECT_EQ(head[4], "");
            // In the no-spray layout, the rule above the profit title falls 7 lines after the
            // schedule title.
            EXPECT_EQ(section(lines, "YEAR 2 SPRAY SCHEDULE", 8)[7], "-------------------");
        } else {
            EXPECT_EQ(head[3], c.namesLine);
            // One shown fungicide gives a 38-character heads line, two 19-character columns,
            // whether it has 3 entries or 12.
            EXPECT_EQ(head[4].size(), 38u);
        }
    }
}

TEST(ReportSummary, ProfitOrNetLoss) {
    struct Case {
        double profit;
        const char* line;
    };
    // A negative profit prints as "Net Loss:" with its absolute value, and zero still prints as
    // "Profit:". Amounts are right-aligned with two decimals, so each line ends at the same
    // column.
    const Case cases[] = {
        {67.5, "Profit:                    67.50"},
        {0.0, "Profit:                     0.00"},
        {-2.5, "Net Loss:                   2.50"},
    };
    for (const Case& c : cases) {
        Scenario s = summaryScenario();
        s.profit = c.profit;
        const Lines expected = {
            "YEAR 2 PROFIT/LOSS",
            "-------------------",
            "",
            "Total Fungicide Cost:      12.50",
            "Spray Application Cost:    40.00",
            "Fixed Costs:              880.00",
            "                         --------",
            "Total Cost:               932.50",
            "Total Revenue:           1000.00",
            "                         ========",
            c.line,
            "",
            "",
            "------------------",
            "LONG TERM SUMMARY:",
        };
        EXPECT_EQ(section(splitLines(seasonSummaryText(s)), "YEAR 2 PROFIT/LOSS", expected.size()), expected);
    }
}

TEST(ReportSummary, LongTermSummaryListsTheYearsOldestFirst) {
    Scenario s = summaryScenario();
    // Builds one year's summary record with up to four names and resistances, taken in the order
    // given.
    auto record = [](int year, std::vector<std::pair<const char*, double>> names, double lesions, double loss,
                     double profit) {
        SummaryRecord r;
        r.year = static_cast<std::int16_t>(year);
        for (std::size_t i = 0; i < names.size(); ++i) {
            setName(r.fungicideNames[i], names[i].first);
            r.resistancePercent[i] = names[i].second;
        }
        r.lesions = lesions;
        r.lossPercent = loss;
        r.profit = profit;
        return r;
    };
    // The head of the list is the newest year.
    s.summaries.push_front(record(1, {{"Alpha", 0.0001}, {"Beta", 12.5}}, 123456.7, 3.25, 67.5));
    s.summaries.push_front(record(2, {}, 0.4, 0.0, -2.5));
    s.summaries.push_front(
        record(3, {{"Alpha", 1.0}, {"Beta", 2.0}, {"Gamma", 3.0}, {"ABCDEFGHIJKLMNOPQRST", 100.0}}, 1e6, 10.0, 0.0));

    const Lines lines = splitLines(seasonSummaryText(s));
    // The newest year is at the head of the list, but the report lists years oldest first. The
    // first name shares its line with the year, lesions, loss and profit, and each further name
    // gets a line padded past the name field. A year with no names leaves 33 blanks, its 0.4
    // lesions round to 0, and its profit prints with a minus sign here rather than as "Net Loss".
    // Every year ends with an empty line.
    const Lines expected = {
        "LONG TERM SUMMARY:",
        "------------------",
        "",
        " End",
        "  of",
        "Year  % Resist.  Fungicide             Lesions         % Loss  Profit",
        "----  ---------  --------------------  --------------  ------  --------",
        "  1      0.0001  Alpha                         123457    3.25     67.50",
        "        12.5000  Beta                  ",
        "",
        "  2   " + spaces(33) + "             0    0.00     -2.50",
        "",
        "  3      1.0000  Alpha                        1000000   10.00      0.00",
        "         2.0000  Beta                  ",
        "         3.0000  Gamma                 ",
        "       100.0000  ABCDEFGHIJKLMNOPQRST  ",
        "",
    };
    EXPECT_EQ(section(lines, "LONG TERM SUMMARY:", expected.size()), expected);
    // Nothing follows the last block.
    EXPECT_EQ(lines.end() - std::find(lines.begin(), lines.end(), "LONG TERM SUMMARY:"),
              static_cast<std::ptrdiff_t>(expected.size()));
    // The full row layout is 71 characters wide.
    EXPECT_EQ(expected[7].size(), 71u);
}

// ---------------------------------------------------------------------------
// The log file

class LogFile : public ::testing::Test {
protected:
    // A fresh directory per test that holds every log file the test writes.
    std::filesystem::path dir;

    void SetUp() override {
        useFixedClock();
        // mkdtemp replaces the XXXXXX in the pattern's own buffer, so pattern then holds the
        // created directory's name.
        std::string pattern = (std::filesystem::temp_directory_path() / "sporavel-report-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload means TearDown does not throw if the directory is already partly
        // gone, as after the directory-removed case.
        std::filesystem::remove_all(dir, ec);
    }

    // A default scenario with two fungicides sprayed and its first season set up.
    static void startSeason(Document& doc) {
        doc.scenario = builtInScenario();
        selectFungicides(doc.scenario, 1, 3);
        runContinue(doc);
    }
    // Sets the target day and steps the season towards it in a single call.
    static void runTo(Document& doc, int day) {
        doc.scenario.targetDay = static_cast<std::int16_t>(day);
        runSeasonStep(doc);
    }
    // The target is one past seasonLength, but the failing-log test expects currentDay to equal
    // seasonLength afterwards, so stepping stops at the season's end.
    static void runToEnd(Document& doc) { runTo(doc, doc.scenario.seasonLength + 1); }
};

TEST_F(LogFile, WholeSeasonGivesHeaderRowsAndSummaryWithCrLf) {
    Document doc;
    Scenario& s = doc.scenario;
    startSeason(doc);
    const auto path = dir / "season.txt";
    ASSERT_TRUE(report::startLog(doc, path.string()));
    runToEnd(doc);
    ASSERT_EQ(s.seasonFinished, 1);

    const std::string text = readFile(path);
    // Equal counts for LF, CR and CR LF mean every CR and every LF in the file belongs to a pair.
    EXPECT_EQ(count(text, "\n"), count(text, "\r\n"));
    EXPECT_EQ(count(text, "\r"), count(text, "\r\n"));
    const Lines lines = splitLines(text);

    ASSERT_GE(lines.size(), 14u);
    EXPECT_EQ(Lines(lines.begin() + 2, lines.begin() + 14), kBanner);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Selected fungicides are Dithiocarbamate and Benzimidazole."),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "YEAR 1"), lines.end());

    // This rule has two fungicide columns, 36 + 2 × 22 = 80 characters, and each row is likewise
    // 34 + 2 × 23 = 80.
    const auto rule = std::find(lines.begin(), lines.end(),
                                "---------+------+----------+-------+-----------+---------+-----------+---------+");
    const auto schedule = std::find(lines.begin(), lines.end(), "YEAR 1 SPRAY SCHEDULE");
    ASSERT_NE(rule, lines.end());
    ASSERT_NE(schedule, lines.end());
    // The rows, then two empty lines and the rule above the schedule title.
    const Lines rows(rule + 1, schedule - 3);
    ASSERT_EQ(rows.size(), 140u);
    EXPECT_TRUE(rows.front().starts_with("   June 1 "));
    // June has 30 days, so the 31st row, at index 30, is the first of the next month.
    EXPECT_TRUE(rows[30].starts_with("   July 1 "));
    for (const std::string& row : rows) EXPECT_EQ(row.size(), 80u) << row;
    EXPECT_EQ(Lines(schedule - 3, schedule), (Lines{"", "", "----------------------"}));

    EXPECT_NE(std::find(lines.begin(), lines.end(), "YEAR 1 PROFIT/LOSS"), lines.end());
    const auto summary = std::find(lines.begin(), lines.end(), "LONG TERM SUMMARY:");
    ASSERT_NE(summary, lines.end());
    // Seven heading lines, one line for each of the two names, and the closing empty line make 10.
    ASSERT_EQ(lines.end() - summary, 10);  // heads, year 1 with two names, empty line
    EXPECT_TRUE(summary[7].starts_with("  1   "));
    EXPECT_TRUE(summary[7].find("Dithiocarbamate") != std::string::npos);
    EXPECT_TRUE(summary[8].find("Benzimidazole") != std::string::npos);
    EXPECT_EQ(doc.log.writeFailed, false);
}

TEST_F(LogFile, StartingLateWritesTheSameReportAsStartingEarly) {
    Document early;
    startSeason(early);
    ASSERT_TRUE(report::startLog(early, (dir / "early.scenario.txt").string()));
    runToEnd(early);
    const std::string full = readFile(dir / "early.scenario.txt");

    // Halfway: the header and the rows so far at once, the rest appended later.
    Document half;
    startSeason(half);
    runTo(half, 50);
    ASSERT_EQ(half.scenario.currentDay, 50);
    ASSERT_TRUE(report::startLog(half, (dir / "half.scenario.txt").string()));
    const std::string atStart = readFile(dir / "half.scenario.txt");
    EXPECT_EQ(count(atStart, "\r\n   June 1 "), 1u);
    // Starting halfway writes the header and the rows so far at once. The first row appears only
    // once and the summary does not yet exist, so the text must be an exact prefix of the full
    // report.
    EXPECT_EQ(atStart, full.substr(0, atStart.size()));
    EXPECT_EQ(count(atStart, "YEAR 1 SPRAY SCHEDULE"), 0u);
    runToEnd(half);
    EXPECT_EQ(readFile(dir / "half.scenario.txt"), full);

    // After the season: header, the whole table and the summary in one go.
    Document after;
    startSeason(after);
    runToEnd(after);
    ASSERT_TRUE(report::startLog(after, (dir / "after.scenario.txt").string()));
    // Starting after the season's end writes the header, every row and the summary in one go.
    EXPECT_EQ(readFile(dir / "after.scenario.txt"), full);

    // Starting while no season is in progress writes nothing yet.
    Document idle(builtInScenario());
    ASSERT_TRUE(report::startLog(idle, (dir / "idle.scenario.txt").string()));
    // While the season has not advanced, nothing is written, even after runContinue. Once the days
    // run, the file ends up the same as the full report.
    EXPECT_EQ(readFile(dir / "idle.scenario.txt"), "");
    selectFungicides(idle.scenario, 1, 3);
    runContinue(idle);
    EXPECT_EQ(readFile(dir / "idle.scenario.txt"), "");
    runToEnd(idle);
    EXPECT_EQ(readFile(dir / "idle.scenario.txt"), full);
}

TEST_F(LogFile, EverySeasonGetsItsOwnHeader) {
    Document doc;
    Scenario& s = doc.scenario;
    startSeason(doc);
    const auto path = dir / "years.txt";
    ASSERT_TRUE(report::startLog(doc, path.string()));
    runToEnd(doc);
    runContinue(doc);
    runToEnd(doc);
    ASSERT_EQ(s.year, 2);
    const std::string text = readFile(path);
    // Each season repeats the whole header, so the line from kBanner[5] appears twice and the YEAR
    // 2 title once.
    EXPECT_EQ(count(text, kBanner[5]), 2u);
    EXPECT_EQ(count(text, "\r\nYEAR 2\r\n"), 1u);
    const Lines lines = splitLines(text);
    const auto last = std::find(lines.rbegin(), lines.rend(), "LONG TERM SUMMARY:");
    ASSERT_NE(last, lines.rend());
    // Heads, then years 1 and 2, each with two names and an empty line.
    ASSERT_EQ(last - lines.rbegin(), 12);
    EXPECT_TRUE(lines[lines.size() - 6].starts_with("  1   "));
    EXPECT_TRUE(lines[lines.size() - 3].starts_with("  2   "));
}

TEST_F(LogFile, AFifoGetsTheWholeReportInOneStream) {
    // Closing a FIFO between runs would end its reader's stream; the log
    // stays open from the start of logging to its stop instead.
    auto logSeasons = [](Document& doc, const std::string& path) {
        startSeason(doc);
        ASSERT_TRUE(report::startLog(doc, path));
        runTo(doc, 30);
        runToEnd(doc);
        runContinue(doc);
        runTo(doc, 10);
        report::stopLog(doc);
    };
    Document plain;
    logSeasons(plain, (dir / "plain.scenario.txt").string());
    const std::string expected = readFile(dir / "plain.scenario.txt");
    ASSERT_EQ(count(expected, kBanner[5]), 2u);

    const auto fifo = dir / "fifo.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    sporavel::testing::FifoReader reader(fifo.string());
    // The reader is opened before any logging starts, and its text is compared with the plain
    // file's bytes.
    ASSERT_TRUE(reader.opened());
    // Counts the closes of the FIFO's writers (with the opens between them,
    // so that no two events in a row are the same and merged into one).
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN | IN_CLOSE_WRITE), 0);
    RecordingUi recorder;
    Document doc;
    doc.ui = &recorder;
    logSeasons(doc, fifo.string());
    reader.finish();
    EXPECT_EQ(reader.text, expected);
    EXPECT_EQ(recorder.logFailures, 0);
    int closes = 0;
    // Aligning the buffer for inotify_event makes the cast of each event header aligned.
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;) {
        for (const char* p = events; p < events + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (e->mask & IN_CLOSE_WRITE) ++closes;
            // Each event occupies its header plus len name bytes, and the next event follows
            // directly.
            p += sizeof(inotify_event) + e->len;
        }
    }
    close(watch);
    // A single write-close means the FIFO was opened for writing once and closed only by stopLog.
    EXPECT_EQ(closes, 1);
    // The path is still a FIFO, so logging wrote into it and did not replace it with a regular
    // file.
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(fifo)));
}

TEST_F(LogFile, RestartingEmptiesTheFileAndAnotherNameLeavesTheFirstAlone) {
    Document doc;
    Scenario& s = doc.scenario;
    startSeason(doc);
    runToEnd(doc);
    const auto first = dir / "first.txt";
    ASSERT_TRUE(report::startLog(doc, first.string()));
    // A log started after the season ends already holds the full report.
    const std::string report = readFile(first);
    ASSERT_FALSE(report.empty());

    report::stopLog(doc);
    EXPECT_FALSE(doc.log.active);
    EXPECT_EQ(readFile(first), report);

    // Restarting with the same name replaces the file: one copy, not two.
    ASSERT_TRUE(report::startLog(doc, first.string()));
    // Opening the same name again starts from an empty file, so the report appears once, not
    // twice.
    EXPECT_EQ(readFile(first), report);
    report::stopLog(doc);

    ASSERT_TRUE(report::startLog(doc, (dir / "second.txt").string()));
    EXPECT_EQ(readFile(dir / "second.txt"), report);
    // Switching to a new name writes the report there and leaves the first file as it was.
    EXPECT_EQ(readFile(first), report);

    // A file that cannot be created changes nothing.
    EXPECT_FALSE(report::startLog(doc, (dir / "missing" / "x.txt").string()));
    // A failed start keeps the log that was already running, with the same path and still active.
    EXPECT_TRUE(doc.log.active);
    EXPECT_EQ(doc.log.path, (dir / "second.txt").string());

    // While stopped nothing is written, not even the next season.
    report::stopLog(doc);
    runContinue(doc);
    runToEnd(doc);
    ASSERT_EQ(s.year, 2);
    // After stopLog, the second season's header and rows are never appended.
    EXPECT_EQ(readFile(dir / "second.txt"), report);
}

TEST_F(LogFile, AFailingLogIsReportedOnceAndTheSeasonRunsOn) {
    struct Case {
        const char* what;
        bool removeDirectory;
        const char* device;
    };
    std::vector<Case> cases = {{"directory removed", true, nullptr}};
    // A "full" device of the test's own (major 1, minor 7 on Linux), never the machine's.
    const std::string full = (dir / "full").string();
#ifdef __linux__
    // The node lives in the test's own directory, and c.device points into full, which outlives
    // the loop. Without permission to make device nodes the case is dropped and a note is printed.
    if (mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0) cases.push_back({"device full", false, full.c_str()});
    else std::cerr << "note: no device node could be made here, the full device case is skipped\n";
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingUi recorder;
        Document doc;
        Scenario& s = doc.scenario;
        doc.ui = &recorder;
        startSeason(doc);
        const auto sub = dir / "gone";
        std::filesystem::create_directories(sub);
        // The device case logs to the device itself, while the other case logs to a file in a
        // subdirectory.
        const std::string path = c.device ? std::string(c.device) : (sub / "log.txt").string();
        ASSERT_TRUE(report::startLog(doc, path));
        // The directory is removed only after startLog succeeds, so the start works and only later
        // writes are expected to fail.
        if (c.removeDirectory) std::filesystem::remove_all(sub);

        // Three separate runs produce writes after the failure, yet the UI must be told only once,
        // with the log's path. The season still reaches its end, the log stays active, and
        // writeFailed is set.
        runTo(doc, 20);
        runTo(doc, 21);
        runToEnd(doc);
        EXPECT_EQ(s.currentDay, s.seasonLength);
        EXPECT_EQ(s.seasonFinished, 1);
        EXPECT_TRUE(doc.log.active);
        EXPECT_TRUE(doc.log.writeFailed);
        EXPECT_EQ(recorder.logFailures, 1);
        EXPECT_EQ(recorder.logPath, path);
        report::stopLog(doc);
    }
}

}  // namespace
}  // namespace sporavel
