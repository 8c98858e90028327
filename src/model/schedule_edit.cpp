// Placeholder until this file is written.
#include "model/schedule_edit.h"
