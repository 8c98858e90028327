// Placeholder until the dialogs of this file are built.
#include "ui/dialogs/dialogs.h"

namespace sporavel::desktop {

bool runCalculatorDialog(DialogContext&, QWidget*) { return false; }

}  // namespace sporavel::desktop
