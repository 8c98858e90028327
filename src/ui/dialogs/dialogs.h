// The parameter dialogs, each opened by its main window command.
#pragma once

class QWidget;

namespace sporavel::desktop {

struct DialogContext;

// Runs the dialog of command `id` modally, owned by `owner`. False when the
// command opens no dialog.
bool runDialogCommand(int id, DialogContext& ctx, QWidget* owner);

// Each returns true when the dialog was closed with OK.
bool runSelectionDialog(DialogContext& ctx, QWidget* owner);        // 108
bool runScheduleDialog(DialogContext& ctx, QWidget* owner);         // 109
bool runCharacteristicsDialog(DialogContext& ctx, QWidget* owner);  // 110
bool runResistanceDialog(DialogContext& ctx, QWidget* owner);       // 111
bool runInoculumDialog(DialogContext& ctx, QWidget* owner);         // 112
bool runLifeCycleDialog(DialogContext& ctx, QWidget* owner);        // 113
bool runCalculatorDialog(DialogContext& ctx, QWidget* owner);       // 116
bool runDamageDialog(DialogContext& ctx, QWidget* owner);           // 117
bool runSeasonLengthDialog(DialogContext& ctx, QWidget* owner);     // 119
bool runStartingDateDialog(DialogContext& ctx, QWidget* owner);     // 120
bool runEconomicsDialog(DialogContext& ctx, QWidget* owner);        // 121
bool runColourDialog(DialogContext& ctx, QWidget* owner);           // 135

}  // namespace sporavel::desktop
