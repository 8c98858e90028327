// The fungus life cycle and inoculum dialogs.
#include <QLineEdit>

#include <string_view>

#include "model/fungus_store.h"
#include "model/scenario.h"
#include "ui/common/commands.h"
#include "ui/common/prompts.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/layout_dialog.h"

namespace sporavel::desktop {

namespace {

using K = ControlKind;

// A refusal of the fungus store that names a field: its message, and the
// focus on that field (control `id`).
void showRefusal(LayoutDialog& d, const FungusRefusal& refusal, int id) {
    // The message is shown with the dialog as its owner and a stop icon; the caller then returns
    // false from store, so accept leaves the dialog open.
    d.context().prompts.message(&d, QString::fromStdString(refusal.message), "Sporavel", MessageIcon::Stop);
    // An id that names no control, such as the 0 used when no field matches, leaves the focus
    // where it is, because control() returns null for it.
    d.focusField(id);
}

// --- Fungus life cycle --------------------------------------------------------------

const DialogLayout kLifeCycle{" FUNGUS LIFE CYCLE ",
                              200,
                              220,
                              {{65534, K::TextCentre, " FUNGUS LIFE CYCLE ", 0, 6, 200, 10},
                               {-1, K::TextRight, "Infection Efficiency = ", 0, 26, 104, 12},
                               {187, K::Edit, "", 104, 26, 36, 12, 8},
                               {-1, K::TextRight, "Latent Period = ", 0, 42, 104, 12},
                               {189, K::Edit, "", 104, 42, 24, 12, 5},
                               {-1, K::TextRight, "Infectious Period = ", 0, 58, 104, 12},
                               {188, K::Edit, "", 104, 58, 20, 12, 4},
                               {-1, K::TextRight, "Sporulation Rate = ", 0, 74, 104, 12},
                               {191, K::Edit, "", 104, 74, 44, 12, 10},
                               {-1, K::TextRight, "Spore Deposition = ", 0, 90, 104, 12},
                               {192, K::Edit, "", 104, 90, 28, 12, 6},
                               {-1, K::TextRight, "Lesion Limit = ", 0, 106, 104, 12},
                               {196, K::Edit, "", 104, 106, 44, 12, 10},
                               {-1, K::TextRight, "Overwintering Factor = ", 0, 122, 104, 12},
                               {190, K::Edit, "", 104, 122, 20, 12, 4},
                               {-1, K::TextRight, "DAILY SURVIVAL RATES: ", 0, 147, 104, 10},
                               {-1, K::TextRight, "Spores = ", 0, 162, 104, 12},
                               {193, K::Edit, "", 104, 162, 28, 12, 6},
                               {-1, K::TextRight, "Latent Lesions = ", 0, 178, 104, 12},
                               {194, K::Edit, "", 104, 178, 28, 12, 6},
                               {-1, K::TextRight, "Sporulating Lesions = ", 0, 194, 104, 12},
                               {195, K::Edit, "", 104, 194, 28, 12, 6},
                               {1, K::DefaultButton, "OK", 152, 162, 30, 14},
                               {2, K::Button, "Cancel", 152, 194, 30, 14}}};

// The fields in screen order: id, format and the value in LifeCycleValues.
struct LifeCycleField {
    int id;
    const char* format;
    // Compared with the refusal's field name in LifeCycleDialog::store. A name that differs from
    // the store's in any character means a refusal of this value focuses no field.
    std::string_view field;  // as the store names it
    // A pointer to member, so that one loop both shows and reads every value without a switch per
    // field.
    double LifeCycleValues::*value;
};

// Listed in the same order as the edit fields in kLifeCycle, which is also the tab order. Ids need
// not follow their position: 189 is the latent period and 188 the infectious period.
const LifeCycleField kLifeCycleFields[] = {
    {187, "%8.6lf", "infectionEfficiency", &LifeCycleValues::infectionEfficiency},
    {189, "%5.2lf", "latentPeriod", &LifeCycleValues::latentPeriod},
    {188, "%4.1lf", "infectiousPeriod", &LifeCycleValues::infectiousPeriod},
    {191, "%-10lg", "sporulationRate", &LifeCycleValues::sporulationRate},
    {192, "%6.4lf", "sporeDeposition", &LifeCycleValues::sporeDeposition},
    {196, "%-10lg", "lesionLimit", &LifeCycleValues::lesionLimit},
    {190, "%4.0lf", "overwinteringFactor", &LifeCycleValues::overwinteringFactor},
    {193, "%6.4lf", "sporesSurvival", &LifeCycleValues::sporesSurvival},
    {194, "%6.4lf", "latentLesionsSurvival", &LifeCycleValues::latentLesionsSurvival},
    {195, "%6.4lf", "sporulatingLesionsSurvival", &LifeCycleValues::sporulatingLesionsSurvival},
};

// Opened with field help on, so while the dialog is visible each field's focus sets the help
// context to that field's id. The values are put in the fields once, in the constructor, and read
// back only when OK is pressed.
class LifeCycleDialog : public LayoutDialog {
public:
    LifeCycleDialog(DialogContext& ctx, QWidget* owner) : LayoutDialog(kLifeCycle, ctx, cmd::LifeCycle, true, owner) {
        const LifeCycleValues v = lifeCycleValues(ctx.s);
        for (const auto& f : kLifeCycleFields) showReal(f.id, f.format, v.*f.value);
    }

protected:
    // Each field is read with its currently stored value as the fallback passed to readReal, which
    // also compares the text with what showReal put there; the whole set goes to storeLifeCycle in
    // one call.
    bool store() override {
        const LifeCycleValues stored = lifeCycleValues(m_ctx.s);
        LifeCycleValues v;
        for (const auto& f : kLifeCycleFields) v.*f.value = readReal(f.id, stored.*f.value);
        const FungusRefusal refusal = storeLifeCycle(m_ctx.s, v);
        // A refusal that tests false means the values were taken: returning true lets accept
        // restore the help topics and close the dialog.
        if (!refusal) return true;
        // Stays 0, which matches no control, when the refused name is not in the table; with
        // duplicate names, the last one would win.
        int id = 0;
        for (const auto& f : kLifeCycleFields)
            if (f.field == refusal.field) id = f.id;
        showRefusal(*this, refusal, id);
        return false;
    }

    // While the dialog is hidden, this bypasses LayoutDialog::eventFilter altogether, so late
    // focus events change neither the help topic nor the default button.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A field can still be given the focus while the closed dialog goes
        // away; the topics were restored on closing and stay so.
        if (!isVisible()) return QDialog::eventFilter(watched, event);
        return LayoutDialog::eventFilter(watched, event);
    }
};

// --- Inoculum -----------------------------------------------------------------------

const DialogLayout kInoculum{" INOCULUM ",
                             176,
                             145,
                             {{65534, K::TextCentre, " INOCULUM ", 0, 6, 176, 10},
                              {-1, K::Text, "This season's initial inoculum is", 8, 25, 0, 10},
                              {228, K::Edit, "", 8, 38, 44, 12, 14},
                              {-1, K::Text, "spores released over", 56, 40, 0, 10},
                              {229, K::Edit, "", 8, 53, 16, 12, 3},
                              {-1, K::Text, "days.", 28, 55, 0, 10},
                              {230, K::Edit, "", 8, 78, 44, 12, 14},
                              {-1, K::Text, "spores per day will blow in", 56, 80, 0, 10},
                              {-1, K::Text, "from other areas throughout the season.", 8, 95, 0, 10},
                              {1, K::DefaultButton, "OK", 42, 114, 30, 14},
                              {2, K::Button, "Cancel", 104, 114, 30, 14}}};

// Opened without field help, so only the dialog's own topic is set while it is open. Its store can
// refill the fields from the model when a refusal asks for the stored values to be shown.
class InoculumDialog : public LayoutDialog {
public:
    InoculumDialog(DialogContext& ctx, QWidget* owner) : LayoutDialog(kInoculum, ctx, cmd::Inoculum, false, owner) {
        showStored();
    }

protected:
    bool store() override {
        const InoculumValues stored = inoculumValues(m_ctx.s);
        // The release days are read with no fallback: readWholeNumber passes the typed text alone
        // to readWhole, unlike the two spore counts, which fall back to the stored values.
        const InoculumValues v{readReal(228, stored.initialInoculum), readWholeNumber(229),
                               readReal(230, stored.immigrantSporesPerDay)};
        const FungusRefusal refusal = storeInoculum(m_ctx.s, v);
        if (!refusal) return true;
        // A zero the model cannot start from names no field: the field holding it.
        const int id = refusal.field == "initialInoculum" || (refusal.showStoredValues && v.initialInoculum == 0.0)
                           ? 228
                       : refusal.field == "inoculumReleaseDays" || refusal.showStoredValues ? 229
                                                                                            : 230;
        // The id chosen above works as follows. A refusal naming initialInoculum, or one asking
        // for stored values while the typed initial inoculum is 0, focuses 228. One naming
        // inoculumReleaseDays, or any other refusal asking for stored values, focuses 229.
        // Everything else, such as a refusal naming immigrantSporesPerDay, focuses 230.
        if (refusal.showStoredValues) {
            // The typed texts give way to the model's values.
            showMessage(QString::fromStdString(refusal.message));
            // showStored rewrites the three fields and their remembered shown texts, so a second
            // OK with nothing retyped reads the model's values as shown.
            showStored();
            focusField(id);
            // Returning false keeps the dialog open on the focused field with its text selected.
            return false;
        }
        showRefusal(*this, refusal, id);
        return false;
    }

private:
    // Updates m_shown through showReal and showWhole as well as the fields' texts.
    void showStored() {
        const InoculumValues v = inoculumValues(m_ctx.s);
        showReal(228, "%-10.10lg", v.initialInoculum);
        // A whole number three characters wide, matching the field's limit of 3.
        showWhole(229, "%3d", v.releaseDays);
        showReal(230, "%-10.10lg", v.immigrantSporesPerDay);
    }
};

}  // namespace

bool runInoculumDialog(DialogContext& ctx, QWidget* owner) { return runModal<InoculumDialog>(ctx, owner); }
bool runLifeCycleDialog(DialogContext& ctx, QWidget* owner) { return runModal<LifeCycleDialog>(ctx, owner); }

}  // namespace sporavel::desktop
