// Placeholder until this file is written.
#include "model/fungus_store.h"
