// The command numbers of the main window. Menus, keys, dialogs and tests all
// reach the program through these numbers and the one dispatcher.
#pragma once

namespace sporavel::desktop::cmd {

enum : int {
    Run = 101,
    Advance = 102,
    New = 103,
    Open = 104,
    SaveAs = 105,
    Log = 106,
    Exit = 107,
    Select = 108,
    Schedules = 109,
    Characteristics = 110,
    Resistance = 111,
    Inoculum = 112,
    LifeCycle = 113,
    FourSubpopulations = 114,
    SixteenSubpopulations = 115,
    Calculator = 116,
    Damage = 117,
    Susceptibility = 118,
    SeasonLength = 119,
    StartingDate = 120,
    Costs = 121,
    PieChart = 122,
    FirstCurve = 123,  // 123..132: the ten curves of the View menu
    LastCurve = 132,
    Colours = 135,
    Arrange = 136,
    LineUp = 137,
    LineDown = 138,
    PageRight = 139,
    PageLeft = 140,
    LineRight = 141,
    LineLeft = 142,
    PageUp = 143,
    PageDown = 144,
    DayForward = 145,
    WeekForward = 146,
    ToEnd = 147,
    About = 901,
    Help = 1000,
    RequestHelp = 1001,
    Debug = 2000,
    // The chart's context menu.
    CopyChart = 3001,
    SaveChartAs = 3002,
    ExportDayRecords = 3003,
    // The Analysis menu (after View): windows beyond the original program's.
    SeasonHistory = 4001,
    CompareWithFile = 4002,
    ClearComparison = 4003,
    CompareStrategies = 4004,
};

// Help topics of the season states and the index.
inline constexpr int kTopicIndex = 314;
inline constexpr int kTopicNoSeason = 316;
inline constexpr int kTopicRunning = 317;
inline constexpr int kTopicFinished = 318;

}  // namespace sporavel::desktop::cmd
