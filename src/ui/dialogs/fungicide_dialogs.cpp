// The fungicide selection, characteristics and resistance dialogs.
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cstring>
#include <map>

#include "model/defaults.h"
#include "model/fungicide_store.h"
#include "model/scenario.h"
#include "model/user_interface.h"
#include "ui/common/commands.h"
#include "ui/common/prompts.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/layout_dialog.h"
#include "ui/dialogs/select_control.h"

namespace sporavel::desktop {

namespace {

using K = ControlKind;

QString nameText(const Name& name) { return QString::fromStdString(displayName(name)); }

// A refused OK: the message, and the focus on the field to mend.
void refuse(LayoutDialog& d, const StoreRefusal& refusal, int id) {
    d.context().prompts.message(&d, QString::fromStdString(refusal.message), "Sporavel", MessageIcon::Stop);
    d.focusField(id);
}

// Numbers whose text is wider than their field ("100.00" for a resistance
// level of 100 in a five-character field) would scroll and hide a digit: the
// field grows to the right to show the text whole, up to half its width
// again, and each "%" sign stays just right of its field.
class FieldFit {
public:
    // Remembers the fields' widths as laid out.
    FieldFit(LayoutDialog& d, std::initializer_list<int> ids) : m_d(d) {
        for (int id : ids)
            if (QLineEdit* e = d.edit(id)) m_width[id] = e->width();
    }
    // After the field's text was shown with `format`.
    void fit(int id, const char* format) {
        QLineEdit* e = m_d.edit(id);
        if (!e || !m_width.count(id)) return;
        QStyleOptionFrame option;
        option.initFrom(e);
        option.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e) : 0;
        // The padding blanks may stay out of sight: a left-aligned number is
        // shown from its start, a right-aligned one from its end.
        const QMargins m = e->textMargins();
        const int text = e->fontMetrics().horizontalAdvance(e->text().trimmed()) + 4 + 1 + m.left() + m.right();
        const int needed =
            e->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, e->height()), e).width();
        const int width = m_width[id];
        e->resize(std::clamp(needed, width, width * 3 / 2), e->height());
        if (std::strncmp(format, "%-", 2) == 0) e->setCursorPosition(0);
        for (QLabel* sign : m_d.findChildren<QLabel*>()) {
            const QRect r = sign->geometry();
            if (sign->text() == "%" && r.left() >= e->x() && r.center().y() >= e->y() &&
                r.center().y() <= e->geometry().bottom())
                sign->move(e->geometry().right() + 3, r.y());
        }
    }

private:
    LayoutDialog& m_d;
    std::map<int, int> m_width;
};

// --- Fungicide selection --------------------------------------------------------

const DialogLayout kSelection{" FUNGICIDE SELECTIONS ",
                              113,
                              102,
                              {{65534, K::TextCentre, " FUNGICIDE SELECTIONS ", 0, 5, 110, 12},
                               {158, K::Select, "", 12, 25, 92, 18},
                               {159, K::Select, "", 12, 50, 92, 18},
                               {1, K::DefaultButton, "   OK   ", 12, 80, 30, 14},
                               {2, K::Button, " Cancel ", 72, 80, 30, 14}}};

class SelectionDialog : public LayoutDialog {
public:
    SelectionDialog(DialogContext& ctx, QWidget* owner) : LayoutDialog(kSelection, ctx, cmd::Select, false, owner) {
        // Item i is fungicide record i, "None" first, so an item's index is
        // the fungicide's index.
        const int last = std::clamp<int>(ctx.s.fungicideCount, 0, kRealFungicides);
        for (int n = 0; n < 2; ++n) {
            SelectControl* control = select(158 + n);
            for (int f = 0; f <= last; ++f) control->addItem(nameText(ctx.s.fungicides[f].name));
            control->setCurrent(ctx.s.selectedFungicides[n]);
        }
    }

protected:
    bool store() override {
        // The same fungicide twice is sprayed once: the second becomes "None".
        selectFungicides(m_ctx.s, chosen(0), chosen(1));
        return true;
    }

private:
    // A control without a current item keeps the selection it was opened with.
    int chosen(int n) const {
        const int current = select(158 + n)->current();
        return current >= 0 ? current : m_ctx.s.selectedFungicides[n];
    }
};

// --- Fungicide characteristics --------------------------------------------------

// The fungicide the characteristics dialog shows (1..4). It outlives the
// dialog so that the dialog opens where it was left; one process has one
// main window, so one value serves.
int characteristicsShownFungicide = 1;

struct ValueField {
    int id;
    const char* label;
    const char* format;
    int limit;  // characters read
    int width;  // dialog units
    int y;
};

// In the order of the core's kCharacteristicsValues.
const ValueField kValueFields[] = {
    {186, "Fungicide Cost = ", "%-5.2lf", 5, 24, 48},
    {174, "Dose -> Deposit Factor = ", "%-4.2lf", 4, 20, 60},
    {175, "Weathering Rate = ", "%-4.2lf", 4, 20, 72},
    {176, "ED50 Spore Mortality = ", "%-4.2lf", 4, 20, 84},
    {177, "Dose-Response Slope = ", "%-4.2lf", 4, 20, 96},
    {179, "ED50 Inhib. of Les. Devel. = ", "%-4.2lf", 4, 20, 108},
    {180, "ED50 Inhib. of Sporulation = ", "%-4.2lf", 4, 20, 120},
    {181, "Mutation Rate = ", "%8.4lf", 8, 36, 132},
    {182, "Resistance Level = ", "%-5.2lf", 5, 24, 144},
    {183, "Spore Survival = ", "%-4.2lf", 4, 20, 173},
    {184, "Lesion Development = ", "%-4.2lf", 4, 20, 185},
    {185, "Sporulation = ", "%-4.2lf", 4, 20, 197},
};
static_assert(std::size(kValueFields) == std::tuple_size_v<decltype(kCharacteristicsValues)>);

constexpr int kNameField = 173;
constexpr int kFieldX = 128;  // labels end here, fields begin

DialogLayout characteristicsLayout() {
    DialogLayout layout{"FUNGICIDE CHARACTERISTICS",
                        222,
                        214,
                        {{133, K::TextCentre, "FUNGICIDE CHARACTERISTICS", 0, 5, 221, 8},
                         {157, K::Select, "", 64, 15, 92, 18},
                         {-1, K::TextRight, "Name = ", 0, 36, kFieldX, 12},
                         {kNameField, K::Edit, "", kFieldX, 36, 84, 12, 20}}};
    for (const ValueField& f : kValueFields) {
        if (f.id == 183)
            layout.controls.push_back({-1, K::TextRight, "Fitness of Resistant Biotype: ", 0, 163, kFieldX, 8});
        layout.controls.push_back({-1, K::TextRight, f.label, 0, f.y, kFieldX, 12});
        layout.controls.push_back({f.id, K::Edit, "", kFieldX, f.y, f.width, 12, f.limit});
        if (f.id == 181) layout.controls.push_back({-1, K::Text, "%", kFieldX + f.width + 2, f.y, 8, 12});
    }
    layout.controls.push_back({1, K::DefaultButton, "OK", 168, 71, 30, 14});
    layout.controls.push_back({2, K::Button, "Cancel", 168, 103, 30, 14});
    return layout;
}

class CharacteristicsDialog : public LayoutDialog {
public:
    CharacteristicsDialog(DialogContext& ctx, QWidget* owner)
        : LayoutDialog(characteristicsLayout(), ctx, cmd::Characteristics, true, owner),
          m_copy(characteristicsCopy(ctx.s)),
          m_fit(*this, {186, 174, 175, 176, 177, 179, 180, 181, 182, 183, 184, 185}) {
        SelectControl* control = select(157);
        for (int f = 1; f <= kRealFungicides; ++f) control->addItem(nameText(ctx.s.fungicides[f].name));
        if (characteristicsShownFungicide < 1 || characteristicsShownFungicide > kRealFungicides)
            characteristicsShownFungicide = 1;
        m_page = characteristicsShownFungicide;
        control->setCurrent(m_page - 1);
        showPage();
        connect(control, &SelectControl::selectionChanged, this, &CharacteristicsDialog::switchFungicide);
    }

protected:
    bool store() override {
        readPage();
        const StoreRefusal refusal = storeCharacteristics(m_ctx.s, m_copy, ui(m_ctx.doc));
        if (!refusal.refused()) return true;
        // Show the refused fungicide's page, keeping what was typed on this one.
        if (refusal.fungicide != m_page) {
            m_page = characteristicsShownFungicide = refusal.fungicide;
            select(157)->setCurrent(m_page - 1);
            showPage();
        }
        int id = kNameField;
        for (std::size_t i = 0; i < std::size(kValueFields); ++i)
            if (refusal.field == kCharacteristicsValues[i].field) id = kValueFields[i].id;
        refuse(*this, refusal, id);
        return false;
    }

private:
    void showPage() {
        const FungicideCharacteristics& c = m_copy[m_page - 1];
        // "%-20.20s": left-aligned, padded with blanks to 20 characters.
        setText(kNameField, QString::fromStdString(c.name).leftJustified(20, ' ', true));
        edit(kNameField)->setCursorPosition(0);
        for (std::size_t i = 0; i < std::size(kValueFields); ++i) {
            showReal(kValueFields[i].id, kValueFields[i].format, c.*kCharacteristicsValues[i].member);
            m_fit.fit(kValueFields[i].id, kValueFields[i].format);
        }
    }
    void readPage() {
        FungicideCharacteristics& c = m_copy[m_page - 1];
        // The name as typed, blanks included.
        c.name = text(kNameField).left(20).toStdString();
        for (std::size_t i = 0; i < std::size(kValueFields); ++i) {
            double& value = c.*kCharacteristicsValues[i].member;
            value = readReal(kValueFields[i].id, value);
        }
    }
    void switchFungicide() {
        const int current = select(157)->current();
        if (!isVisible() || current < 0 || current + 1 == m_page) return;
        readPage();
        m_page = characteristicsShownFungicide = current + 1;
        showPage();
    }

    CharacteristicsCopy m_copy;
    FieldFit m_fit;
    int m_page = 1;
};

// --- Fungicide resistance -------------------------------------------------------

DialogLayout resistanceLayout() {
    DialogLayout layout{
        " FUNGICIDE RESISTANCE ", 145, 118, {{65534, K::TextCentre, " FUNGICIDE RESISTANCE ", 0, 5, 145, 8}}};
    for (int i = 1; i <= kRealFungicides; ++i) {
        layout.controls.push_back({200 + i, K::Text, "", 10, 10 + 15 * i, 84, 8});
        layout.controls.push_back({300 + i, K::Edit, "", 94, 9 + 15 * i, 36, 12, 8});
        layout.controls.push_back({-1, K::Text, "%", 132, 10 + 15 * i, 8, 8});
    }
    layout.controls.push_back({1, K::DefaultButton, "OK", 32, 94, 30, 14});
    layout.controls.push_back({2, K::Button, "Cancel", 76, 94, 30, 14});
    return layout;
}

class ResistanceDialog : public LayoutDialog {
public:
    ResistanceDialog(DialogContext& ctx, QWidget* owner)
        : LayoutDialog(resistanceLayout(), ctx, cmd::Resistance, false, owner) {
        FieldFit fit(*this, {301, 302, 303, 304});
        for (int f = 1; f <= kRealFungicides; ++f) {
            setText(200 + f, nameText(ctx.s.fungicides[f].name));
            showReal(300 + f, "%8.4lf", ctx.s.fungicides[f].resistancePercent);
            fit.fit(300 + f, "%8.4lf");
        }
    }

protected:
    bool store() override {
        ResistanceCopy percent{};
        for (int f = 1; f <= kRealFungicides; ++f)
            percent[f - 1] = readReal(300 + f, m_ctx.s.fungicides[f].resistancePercent);
        const StoreRefusal refusal = storeResistance(m_ctx.s, percent);
        if (!refusal.refused()) return true;
        refuse(*this, refusal, 300 + refusal.fungicide);
        return false;
    }
};

}  // namespace

bool runSelectionDialog(DialogContext& ctx, QWidget* owner) { return runModal<SelectionDialog>(ctx, owner); }
bool runCharacteristicsDialog(DialogContext& ctx, QWidget* owner) {
    return runModal<CharacteristicsDialog>(ctx, owner);
}
bool runResistanceDialog(DialogContext& ctx, QWidget* owner) { return runModal<ResistanceDialog>(ctx, owner); }

}  // namespace sporavel::desktop
