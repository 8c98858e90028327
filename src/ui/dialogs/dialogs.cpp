#include "ui/dialogs/dialogs.h"

namespace sporavel::desktop {

bool runDialogCommand(int id, DialogContext& ctx, QWidget* owner) {
    switch (id) {
        case 108: runSelectionDialog(ctx, owner); return true;
        case 109: runScheduleDialog(ctx, owner); return true;
        case 110: runCharacteristicsDialog(ctx, owner); return true;
        case 111: runResistanceDialog(ctx, owner); return true;
        case 112: runInoculumDialog(ctx, owner); return true;
        case 113: runLifeCycleDialog(ctx, owner); return true;
        case 116: runCalculatorDialog(ctx, owner); return true;
        case 117: runDamageDialog(ctx, owner); return true;
        case 119: runSeasonLengthDialog(ctx, owner); return true;
        case 120: runStartingDateDialog(ctx, owner); return true;
        case 121: runEconomicsDialog(ctx, owner); return true;
        case 135: runColourDialog(ctx, owner); return true;
        default: return false;
    }
}

}  // namespace sporavel::desktop
