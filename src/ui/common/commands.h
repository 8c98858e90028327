// The command numbers and help topics (model/commands.h): sporavel::cmd and
// sporavel::topic, which the desktop program's code reaches as cmd:: and topic::.
#pragma once

#include "model/commands.h"
