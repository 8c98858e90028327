// What the fungicide characteristics and resistance dialogs store: a working
// copy of fungicides 1..4, checked as a whole and written only when every
// value is one the model can run with.
#pragma once

#include <array>
#include <string>

#include "model/records.h"

namespace sporavel {

class UserInterface;

struct Scenario;

// The name and the twelve values of one fungicide that the characteristics
// dialog edits.
struct FungicideCharacteristics {
    std::string name;  // UTF-8, as typed; stored as at most 20 Windows-1252 characters
    double cost = 0.0;
    double depositFactor = 0.0;
    double weatheringRate = 0.0;
    double ed50SporeMortality = 0.0;
    double doseResponseSlope = 0.0;
    double ed50LesionDevelopment = 0.0;
    double ed50Sporulation = 0.0;
    double mutationRate = 0.0;  // percent
    double resistanceLevel = 0.0;
    double fitnessSporeSurvival = 0.0;
    double fitnessLesionDevelopment = 0.0;
    double fitnessSporulation = 0.0;
};

// One of the twelve values: its row of the parameter table (model/parameters.h:
// the field name, the label, the rule) and where it lives in the copy.
struct CharacteristicsValue {
    const char* field;
    double FungicideCharacteristics::*member;
};

// The twelve values in the dialog's screen order.
extern const std::array<CharacteristicsValue, 12> kCharacteristicsValues;

// Fungicides 1..4 (index 0 is fungicide 1).
using CharacteristicsCopy = std::array<FungicideCharacteristics, kRealFungicides>;
using ResistanceCopy = std::array<double, kRealFungicides>;

CharacteristicsCopy characteristicsCopy(const Scenario& s);
ResistanceCopy resistanceCopy(const Scenario& s);

// The first value of a copy the model cannot run with. Empty (fungicide 0)
// when there is none.
struct StoreRefusal {
    int fungicide = 0;    // 1..4
    std::string field;    // the model's field name
    std::string message;  // names the field and the fungicide
    bool refused() const { return fungicide != 0; }
};

// Checks fungicides 1..4 in order, the name and then each value in screen
// order (a name only of characters saved files can keep, ED50s and the
// resistance level above 0, the mutation rate in 0..100, every value
// finite). On the first refusal nothing is stored. Otherwise the names and
// values are written into fungicide records 1..4 and the View menu is
// relabelled with the new names.
StoreRefusal storeCharacteristics(Scenario& s, const CharacteristicsCopy& copy, UserInterface& tell);

// The same for the percentages of the pathogen resistant to fungicides 1..4
// (each in 0..100).
StoreRefusal storeResistance(Scenario& s, const ResistanceCopy& percent);

// The text (UTF-8) of a name as the model keeps it: its first 20 characters.
std::string cutName(const std::string& name);

}  // namespace sporavel
