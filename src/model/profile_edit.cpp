// Placeholder until the profile editing rules are written.
#include "model/profile_edit.h"
