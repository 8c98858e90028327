// Placeholder until the dialogs of this file are built.
#include "ui/dialogs/dialogs.h"

namespace sporavel::desktop {

bool runSelectionDialog(DialogContext&, QWidget*) { return false; }
bool runCharacteristicsDialog(DialogContext&, QWidget*) { return false; }
bool runResistanceDialog(DialogContext&, QWidget*) { return false; }

}  // namespace sporavel::desktop
