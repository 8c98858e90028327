#pragma once

#include "engine/season.h"
#include "model/defaults.h"
#include "model/document.h"
#include "model/lists.h"
#include "model/scenario.h"
#include "model/user_interface.h"
#include "support/test_support.h"

namespace sporavel::testing {

// Starts the next season and runs it to its end.
inline void runWholeSeason(Document& doc) {
    Scenario& s = doc.scenario;
    runContinue(doc);
    s.targetDay = static_cast<std::int16_t>(s.seasonLength + 1);
    runSeasonStep(doc);
}

}  // namespace sporavel::testing
