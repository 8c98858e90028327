// Placeholder until this file is written.
#include "model/fungicide_store.h"
