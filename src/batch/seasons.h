// Running seasons one after another: the core's runner (engine/seasons.h),
// under the names the batch runner has always used.
#pragma once

#include "engine/seasons.h"

namespace sporavel::batch {

using sporavel::runSeasons;
using sporavel::SeasonsOutcome;

}  // namespace sporavel::batch
