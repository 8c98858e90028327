// Placeholder until the fungicide application dialog is built.
#include "ui/dialogs/dialogs.h"
