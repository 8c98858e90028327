// Placeholder until the spray markers are built.
#include "ui/shell/spray_markers.h"
