// The command numbers and help topics of the program. Menus, keys, dialogs
// and tests reach the program through the command numbers and the one
// dispatcher; a command's number is also the help topic of its dialog. The
// core and the desktop program share these, so that the season's help topic
// means the same on both sides.
#pragma once

namespace sporavel::cmd {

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
    FirstCurve = 123,  // 123..132: the ten curves of the View menu (residueCurve, resistanceCurve, ...)
    LesionsCurve = 131,
    LossCurve = 132,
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
    seasonHistory = 4001,
    CompareWithFile = 4002,
    ClearComparison = 4003,
    CompareStrategies = 4004,
};

// The View menu's curves of fungicide 1..4: its residue, its resistance.
constexpr int residueCurve(int fungicide) { return FirstCurve - 1 + fungicide; }
constexpr int resistanceCurve(int fungicide) { return FirstCurve + 3 + fungicide; }

}  // namespace sporavel::cmd

// Help topics of the season states and the index.
namespace sporavel::topic {

inline constexpr int kIndex = 314;
inline constexpr int kNoSeason = 316;
inline constexpr int kRunning = 317;
inline constexpr int kFinished = 318;

}  // namespace sporavel::topic
