// The simulation engine: season set-up, the daily epidemic and resistance
// model, the run step and the season end with its carry-over. The steps that
// tell the user, write the log or move the help topic take the Document;
// the model's own steps take its Scenario.
#pragma once

namespace sporavel {

struct Scenario;
struct Document;

// Prepares a season (called by Run/Continue after `year` was increased).
void setUpSeason(Document& d);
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
void runSeasonStep(Document& d);
// Economics, carry-over and the year's summary of a finished season. Results
// that are not finite stop the season as a day out of range does.
void endSeason(Document& d);
// The Run/Continue command (101).
void runContinue(Document& d);

// The chart's lesion divisor as a full repaint leaves it: 1.0 grown by tens
// along the days simulated so far.
double lesionScaleAfterRepaint(const Scenario& s);

}  // namespace sporavel
