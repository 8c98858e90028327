/*
 * Routes a menu command id to the dialog that handles it, running that dialog modally with the
 * shared context and owner.
 */
#include "ui/dialogs/dialogs.h"

#include "ui/common/commands.h"

namespace sporavel::desktop {

// True only means the id names a dialog: each dialog's own result is dropped, so OK and Cancel
// look the same here. Unknown ids return false.
bool runDialogCommand(int id, DialogContext& ctx, QWidget* owner) {
    switch (id) {
        case cmd::Select: runSelectionDialog(ctx, owner); return true;
        case cmd::Schedules: runScheduleDialog(ctx, owner); return true;
        case cmd::Characteristics: runCharacteristicsDialog(ctx, owner); return true;
        case cmd::Resistance: runResistanceDialog(ctx, owner); return true;
        case cmd::Inoculum: runInoculumDialog(ctx, owner); return true;
        case cmd::LifeCycle: runLifeCycleDialog(ctx, owner); return true;
        case cmd::Calculator: runCalculatorDialog(ctx, owner); return true;
        case cmd::Damage: runDamageDialog(ctx, owner); return true;
        case cmd::SeasonLength: runSeasonLengthDialog(ctx, owner); return true;
        case cmd::StartingDate: runStartingDateDialog(ctx, owner); return true;
        case cmd::Costs: runEconomicsDialog(ctx, owner); return true;
        case cmd::Colours: runColourDialog(ctx, owner); return true;
        default: return false;
    }
}

}  // namespace sporavel::desktop
