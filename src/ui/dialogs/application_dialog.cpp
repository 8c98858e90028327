/*
 * Shows and edits one spray day's fungicide application. runApplicationDialog finds the spray for
 * the day, builds a layout with one dose row per selected fungicide, and runs ApplicationDialog
 * modally. The constructor adds a check box to each row. The box is ticked and shows the recorded
 * dose when the spray already names that fungicide; otherwise it is unticked and shows the
 * fungicide's default dose. On OK, store reads each row's tick and dose, checks them unless the
 * day is before the scenario's target day, and passes them to applySprayEdit.
 */
#include "ui/dialogs/application_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <string>

#include "model/dates.h"
#include "model/lists.h"
#include "model/scenario.h"
#include "model/user_interface.h"
#include "ui/common/key_hook.h"
#include "ui/common/prompts.h"
#include "ui/dialogs/layout_dialog.h"

namespace sporavel::desktop {

namespace {

using K = ControlKind;

constexpr const char* kDoseFormat = "%-6.3lf";
constexpr const char* kDoseUnit = "lbs. a.i. / acre";

struct CheckDef {
    int id;
    int x, y, w, h;
};
// Check box ids 148 and 149 and their places in dialog units, indexed by row; the boxes are made
// in code, not by the layout.
constexpr CheckDef kChecks[2] = {{148, 16, 32, 80, 10}, {149, 16, 67, 84, 10}};

// The layout, with the spray's date in its second line and one row per
// selected fungicide.
DialogLayout applicationLayout(const char* date, bool twoRows) {
    DialogLayout layout{"FUNGICIDE APPLICATION",
                        128,
                        130,
                        {{-1, K::TextCentre, "FUNGICIDE APPLICATION", 0, 5, 128, 10},
                         {65534, K::TextCentre, date, 0, 15, 128, 10},
                         {150, K::Edit, "", 16, 45, 24, 12, 6},
                         {152, K::Text, "", 44, 46, 64, 8}}};
    // The second row's edit 151 and unit text 153 exist only when both selected places hold a
    // fungicide.
    if (twoRows) {
        layout.controls.push_back({151, K::Edit, "", 16, 82, 24, 12, 6});
        layout.controls.push_back({153, K::Text, "", 44, 81, 64, 8});
    }
    layout.controls.push_back({1, K::DefaultButton, "  OK  ", 24, 105, 30, 14});
    layout.controls.push_back({2, K::Button, " Cancel ", 72, 105, 30, 14});
    return layout;
}

class ApplicationDialog : public LayoutDialog {
public:
    ApplicationDialog(DialogContext& ctx, QWidget* owner, const SprayRecord& r, const DialogLayout& layout)
        : LayoutDialog(layout, ctx, 0, false, owner), m_day(r.day) {
        KeyHook::ignoreHelpKey(this);
        const Scenario& s = ctx.s;
        // Row i stands for the i-th selected fungicide; with one selected,
        // the one row stands for it, whichever place holds it.
        int row = 0;
        for (const int f : s.selectedFungicides) {
            // Empty places are skipped and at most two rows are filled. With selections {0, 3},
            // fungicide 3 takes row 0 and ids 148, 150 and 152.
            if (f == 0 || row == 2) continue;
            const FungicideRecord& fr = s.fungicides[f];
            const CheckDef& c = kChecks[row];
            auto* box = new QCheckBox(QString::fromStdString(displayName(fr.name)).replace("&", "&&"), this);
            box->setObjectName(QString("id%1").arg(c.id));
            QRect place = toPixels(c.x, c.y, c.w, c.h);
            // The box grows to its text's natural height, but to no more than twice its laid-out
            // height: a 13-pixel place with a 20-pixel hint becomes 20.
            place.setHeight(std::max(place.height(), std::min(box->sizeHint().height(), place.height() * 2)));
            box->setGeometry(place);
            double dose = fr.defaultDose;
            bool sprayed = false;
            // The spray record has two fungicide slots. A match shows the recorded dose and a
            // tick, so an unticked row keeps the default dose.
            for (int k = 0; k < 2; ++k) {
                if (r.fungicide[k] == f) {
                    dose = r.dose[k];
                    sprayed = true;
                    break;
                }
            }
            box->setChecked(sprayed);
            showReal(150 + row, kDoseFormat, dose);
            setText(152 + row, kDoseUnit);
            m_rows[row] = {f, box, dose};
            ++row;
        }
        // The keyboard goes down the rows, each check box before its dose.
        QWidget* previous = nullptr;
        for (int i = 0; i < row; ++i) {
            if (previous) setTabOrder(previous, m_rows[i].box);
            setTabOrder(m_rows[i].box, edit(150 + i));
            previous = edit(150 + i);
        }
        if (previous) {
            setTabOrder(previous, button(1));
            setTabOrder(button(1), button(2));
        }
        // No box exists when no fungicide is selected, so the focus then stays where the layout
        // puts it.
        if (QWidget* first = m_rows[0].box) first->setFocus();
    }

    void reject() override {
        m_ctx.doc.helpContext = m_ctx.doc.baseHelpContext;
        LayoutDialog::reject();
    }

protected:
    bool store() override {
        Scenario& s = m_ctx.s;
        // Both closing paths reset the help topic, so OK leaves it just as Cancel does.
        m_ctx.doc.helpContext = m_ctx.doc.baseHelpContext;
        std::array<ApplicationRow, 2> rows{};
        for (int i = 0; i < 2; ++i) {
            const Row& row = m_rows[i];
            // An unused row stays a default ApplicationRow.
            if (row.fungicide == 0) continue;
            rows[i] = {row.fungicide, row.box->isChecked(), readReal(150 + i, row.shownDose)};
        }
        // A dose the model cannot run with keeps the dialog open on its field
        // (a spray already applied only says that its changes are ignored).
        const std::string refusal = m_day < s.targetDay ? std::string() : checkApplicationRows(s, rows);
        if (!refusal.empty()) {
            m_ctx.prompts.message(this, QString::fromStdString(refusal), "Sporavel", MessageIcon::Stop);
            for (int i = 0; i < 2; ++i) {
                // Each checked row is checked again alone, with an empty second row, to find the
                // first field to blame. If none fails alone, the message still shows but the focus
                // does not move.
                if (rows[i].checked && !checkApplicationRows(s, {rows[i], ApplicationRow{}}).empty()) {
                    focusField(150 + i);
                    break;
                }
            }
            return false;
        }
        applySprayEdit(s, m_day, rows, ui(m_ctx.doc));
        return true;
    }

private:
    struct Row {
        int fungicide = 0;
        QCheckBox* box = nullptr;
        double shownDose = 0.0;
    };
    int m_day;
    std::array<Row, 2> m_rows{};
};

}  // namespace

bool runApplicationDialog(DialogContext& ctx, QWidget* owner, int day) {
    const auto r = findSpray(ctx.s, day);
    if (r == ctx.s.sprayList.end()) return false;
    const bool twoRows = ctx.s.selectedFungicides[0] != 0 && ctx.s.selectedFungicides[1] != 0;
    const std::string date = seasonDate(ctx.s, day, DateMonthDay);
    const DialogLayout layout = applicationLayout(date.c_str(), twoRows);
    ApplicationDialog dialog(ctx, owner, *r, layout);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace sporavel::desktop
