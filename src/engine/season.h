// The simulation engine: season set-up, the daily epidemic and resistance
// model, the run step and the season end with its carry-over.
#pragma once

namespace sporavel {

struct Scenario;

// Prepares a season (called by Run/Continue after `year` was increased).
void setUpSeason(Scenario& s);
// Starts the season's populations and counters before day 0.
void initialiseSeason(Scenario& s);
// Simulates day `currentDay` and fills dayRecords[currentDay + 1]. Allocates nothing.
void simulateDay(Scenario& s);
// Simulates every missing day up to targetDay (or the season's end). A day
// whose numbers leave the finite range is taken back and stops the season:
// "Numbers out of range on day N.\nThe season was stopped." goes to the user
// interface, the season ends (seasonFinished) on the last day computed, it
// cannot be continued (cannotContinue), numbersOutOfRange is set and no
// season end runs.
void runSeasonStep(Scenario& s);
// Economics, carry-over and the year's summary of a finished season. Results
// that are not finite stop the season as a day out of range does.
void endSeason(Scenario& s);
// The Run/Continue command (101).
void runContinue(Scenario& s);

// The chart's lesion divisor as a full repaint leaves it: 1.0 grown by tens
// along the days simulated so far.
double lesionScaleAfterRepaint(const Scenario& s);

}  // namespace sporavel
