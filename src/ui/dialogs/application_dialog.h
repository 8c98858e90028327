// The fungicide application dialog ("Applicdlg"): which of the selected
// fungicides are sprayed on one spray day of the chart, and at which dose.
#pragma once

class QWidget;

namespace sporavel::desktop {

struct DialogContext;

// Runs the dialog modally, owned by `owner`, for the spray of day `day`.
// True when it was closed with OK (the spray and the schedules then agree
// again; the spray may be gone). False at once when there is no such spray.
bool runApplicationDialog(DialogContext& ctx, QWidget* owner, int day);

}  // namespace sporavel::desktop
