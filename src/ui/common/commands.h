// The command numbers and help topics (model/commands.h), which the core and
// the desktop program share: sporavel::cmd and sporavel::topic, reached from
// the desktop program's code as cmd:: and topic::.
#pragma once

#include "model/commands.h"

namespace sporavel::desktop {
namespace cmd = sporavel::cmd;
}  // namespace sporavel::desktop
