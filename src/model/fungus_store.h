// Storing the fungus parameters that the life cycle and inoculum dialogs
// edit: every value is checked first, and a refused value stores nothing.
#pragma once

#include <cstdint>
#include <string>

namespace sporavel {

struct Scenario;

// Why a store was refused: the message to show and the model's field it
// names. Empty when the values were stored.
struct FungusRefusal {
    std::string message;
    std::string field;  // e.g. "latentPeriod"; empty when none is to blame alone
    // The inoculum's own check (no initial inoculum, or no release days):
    // the dialog shows the model's values again.
    bool showStoredValues = false;

    explicit operator bool() const { return !message.empty(); }
};

// The ten values of the fungus life cycle.
struct LifeCycleValues {
    double infectionEfficiency = 0.0;
    double latentPeriod = 0.0;
    double infectiousPeriod = 0.0;
    double sporulationRate = 0.0;
    double sporeDeposition = 0.0;
    double lesionLimit = 0.0;
    double overwinteringFactor = 0.0;
    double sporesSurvival = 0.0;
    double latentLesionsSurvival = 0.0;
    double sporulatingLesionsSurvival = 0.0;
};

LifeCycleValues lifeCycleValues(const Scenario& s);

// Every value must be finite; the latent and infectious periods and the
// lesion limit must be above 0 (the model divides by them). The first
// refusal, in the dialog's order, names its field; nothing is stored then.
FungusRefusal storeLifeCycle(Scenario& s, const LifeCycleValues& v);

// The season's inoculum.
struct InoculumValues {
    double initialInoculum = 0.0;
    int releaseDays = 0;
    double immigrantSporesPerDay = 0.0;
};

InoculumValues inoculumValues(const Scenario& s);

// The message of the inoculum's own check.
extern const char* const kNotLegalValue;

// An initial inoculum of 0 or a release period of 0 days is refused with
// kNotLegalValue (showStoredValues set). A release period below one day or
// beyond the model's range, and a value that is not finite, are refused with
// a message naming the field. Negative inoculum and no immigration are
// accepted. Nothing is stored on a refusal.
FungusRefusal storeInoculum(Scenario& s, const InoculumValues& v);

}  // namespace sporavel
