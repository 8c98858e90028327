// The spray schedule dialog and the fast dates and fast doses dialogs opened
// from it.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <array>
#include <map>

#include "model/numbers.h"
#include "model/scenario.h"
#include "model/schedule_edit.h"
#include "model/user_interface.h"
#include "ui/common/commands.h"
#include "ui/common/prompts.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/layout_dialog.h"
#include "ui/dialogs/select_control.h"

namespace sporavel::desktop {

namespace {

using K = ControlKind;

// --- Fitting the fields to the font ----------------------------------------------

// A field shows every character it reads: where the font is wider than the
// dialog units assume, the field grows (a right-aligned one to the left).
void widenToLimit(LayoutDialog& d, int id, int limit) {
    // The needed width is the width of `limit` zero digits, plus two frame widths, plus 6 pixels.
    // With limit 3, a '0' 7 pixels wide and a 1-pixel frame, that is 21 + 2 + 6 = 29 pixels.
    QLineEdit* e = d.edit(id);
    const int frame = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e);
    const int needed = e->fontMetrics().horizontalAdvance(QString(limit, '0')) + 2 * frame + 6;
    // A field is only ever widened, never narrowed.
    if (e->width() >= needed) return;
    QRect r = e->geometry();
    // QRect::right() is left + width - 1. The + 1 keeps the right edge fixed, so a right-aligned
    // field grows leftward.
    if (e->alignment() & Qt::AlignRight) r.setLeft(r.right() + 1 - needed);
    else r.setWidth(needed);
    e->setGeometry(r);
}

// Moves the fields right of any text they would cover, and widens the dialog
// so that nothing lies beyond its edge.
void clearTextsAndFit(LayoutDialog& d, std::initializer_list<int> fields) {
    // The gap is 2 horizontal dialog units in pixels.
    const int gap = d.toPixels(2, 0, 0, 0).x();
    int shift = 0;
    // Every label that overlaps a field's row band and starts left of the field asks for a shift
    // to its natural end plus the gap. For example, a label ending at 130 with a gap of 3, beside
    // a field at x 120, asks for 13. The largest request moves all listed fields alike, so they
    // stay in one column.
    for (QLabel* label : d.findChildren<QLabel*>()) {
        const int end = label->x() + label->sizeHint().width() + gap;
        for (int id : fields) {
            const QLineEdit* e = d.edit(id);
            if (label->geometry().intersects(QRect(0, e->y(), d.width(), e->height())) && label->x() < e->x())
                shift = std::max(shift, end - e->x());
        }
    }
    // `right` is the furthest field's right edge plus the gap, measured after the shift.
    int right = 0;
    for (int id : fields) {
        QLineEdit* e = d.edit(id);
        e->move(e->x() + shift, e->y());
        right = std::max(right, e->geometry().right() + 1 + gap);
    }
    // Labels narrower than their text grow to it, keeping their height.
    for (QLabel* label : d.findChildren<QLabel*>())
        if (label->width() < label->sizeHint().width()) label->resize(label->sizeHint().width(), label->height());
    // The dialog only ever widens, and its width is fixed at the new value.
    if (right > d.width()) d.setFixedWidth(right);
}

// --- Spray schedule --------------------------------------------------------------

constexpr int kSelect = 157;
constexpr int kDatesButton = 155, kDosesButton = 156;
constexpr int kDayLimit = 3, kDoseLimit = 6;
// "%-d" has no width, so a day's text is exactly as long as its digits.
const char* const kDayFormat = "%-d";
// 1.5 becomes "1.500 ". From 100 upward, for example "100.000", the text exceeds the six
// characters read, which putField allows for.
const char* const kDoseFormat = "%-6.3lf";

// Row r: day field 210 + r, dose field 310 + r; rows 0-9 in the left column,
// rows 10-19 in the right one.
int dayField(int row) { return 210 + row; }
// Row 12 uses day field 222 and dose field 322.
int doseField(int row) { return 310 + row; }

const DialogLayout& scheduleLayout() {
    // The layout is built once, on the first call, and the same object is returned afterwards.
    static const DialogLayout layout = [] {
        DialogLayout l{"SPRAY SCHEDULE",
                       191,
                       214,
                       {{-1, K::TextCentre, "SPRAY SCHEDULE", 0, 5, 191, 12},
                        {kSelect, K::Select, "", 50, 15, 92, 18},
                        {-1, K::Text, "Day", 12, 40, 0, 8},
                        {-1, K::Text, "Day", 80, 40, 0, 8},
                        {-1, K::Text, "Dose", 32, 40, 0, 8},
                        {-1, K::Text, "Dose", 100, 40, 0, 8},
                        {1, K::DefaultButton, "  OK  ", 148, 67, 30, 14},
                        {2, K::Button, " Cancel ", 148, 97, 30, 14},
                        {kDatesButton, K::Button, " Dates ", 148, 127, 30, 14},
                        {kDosesButton, K::Button, " Doses", 148, 157, 30, 14}}};
        for (int r = 0; r < kScheduleEntries; ++r) {
            const int x = r < 10 ? 12 : 80;
            // Row 13 is placed at x 80 and y 52 + 15·3 = 97.
            const int y = 52 + 15 * (r % 10);
            l.controls.push_back({dayField(r), K::EditRight, "", x, y, 16, 12, kDayLimit});
            l.controls.push_back({doseField(r), K::Edit, "", x + 20, y, 24, 12, kDoseLimit});
        }
        return l;
    }();
    return layout;
}

// The fungicide whose schedule the table shows; it lasts for the program run,
// so the next opening starts with the same fungicide.
int scheduleShownFungicide = 1;

class ScheduleDialog : public LayoutDialog {
public:
    ScheduleDialog(DialogContext& ctx, QWidget* owner)
        : LayoutDialog(scheduleLayout(), ctx, cmd::Schedules, false, owner) {
        // A stored choice outside 1..kRealFungicides falls back to the first fungicide.
        if (scheduleShownFungicide < 1 || scheduleShownFungicide > kRealFungicides) scheduleShownFungicide = 1;
        SelectControl* fungicides = select(kSelect);
        for (int f = 1; f <= kRealFungicides; ++f)
            fungicides->addItem(QString::fromStdString(displayName(ctx.s.fungicides[f].name)));
        // Fungicides are numbered from 1, and select items from 0.
        fungicides->setCurrent(scheduleShownFungicide - 1);
        // A working copy is kept for every fungicide, not only the shown one. This way switching
        // the select keeps typed rows, and store() commits all tables together.
        for (int f = 1; f <= kRealFungicides; ++f)
            for (int r = 0; r < kScheduleEntries; ++r) {
                const ScheduleEntry& e = ctx.s.fungicides[f].schedule[r];
                Cell& c = cell(f, r);
                c.dayText = QString::fromStdString(formatWhole(kDayFormat, e.day));
                c.doseText = QString::fromStdString(formatReal(kDoseFormat, e.dose));
                // The opening text and the exact value are kept so that readTable can hand
                // fieldValue() both for a dose nobody has edited.
                c.doseShown = c.doseText;
                c.row = {e.day, e.dose};
                c.doseStored = e.dose;
            }
        for (int r = 0; r < kScheduleEntries; ++r) {
            // A day field grows to the left, away from its dose field.
            QLineEdit* dayEdit = edit(dayField(r));
            QRect g = dayEdit->geometry();
            // The field's right edge is pinned to its column's right edge (x + 16 dialog units).
            // widenToLimit, seeing a right-aligned field, then grows it to the left.
            g.moveRight(toPixels(r < 10 ? 12 : 80, 0, 16, 0).right());
            dayEdit->setGeometry(g);
            widenToLimit(*this, dayField(r), kDayLimit);
            widenToLimit(*this, doseField(r), kDoseLimit);
        }
        putTable();
        connect(fungicides, &SelectControl::selectionChanged, this, [this] { switchFungicide(); });
        connect(button(kDatesButton), &QPushButton::clicked, this, [this] { openFastDates(); });
        connect(button(kDosesButton), &QPushButton::clicked, this, [this] { openFastDoses(); });
        // textEdited fires only for the user's typing, not for setText, so putTable and the fast
        // dialogs' writes do not mark a cell here. The cell is that of the fungicide shown at the
        // moment of the edit.
        for (int r = 0; r < kScheduleEntries; ++r)
            connect(edit(doseField(r)), &QLineEdit::textEdited, this,
                    [this, r] { cell(scheduleShownFungicide, r).doseTouched = true; });
    }

    // The fast dialogs write into the fields of the fungicide shown.
    void writeDays(const std::array<int, kScheduleEntries>& days) {
        // Only the fields change. The days reach m_copy at the next readTable (a switch or OK), so
        // cancelling the schedule discards them. "%-3d" turns 7 into "7  ".
        for (int r = 0; r < kScheduleEntries; ++r)
            putField(dayField(r), QString::fromStdString(formatWhole("%-3d", days[r])), kDayLimit);
    }
    // The doses are marked as touched so that readTable parses the new text with readDecimal,
    // rather than comparing it with the opening text.
    void writeDoses(double dose) {
        const QString text = QString::fromStdString(formatReal(kDoseFormat, dose));
        for (int r = 0; r < kScheduleEntries; ++r) {
            putField(doseField(r), text, kDoseLimit);
            cell(scheduleShownFungicide, r).doseTouched = true;
        }
    }

protected:
    bool store() override {
        // The shown fields are saved first. Other fungicides' cells were saved when the select
        // moved away from them.
        readTable();
        ScheduleTables tables;
        for (int f = 1; f <= kRealFungicides; ++f)
            for (int r = 0; r < kScheduleEntries; ++r) tables[f - 1][r] = cell(f, r).row;
        // tables is indexed from 0 by fungicide. An empty fault means the tables were accepted.
        const ScheduleFault fault = commitScheduleTables(m_ctx.s, tables, ui(m_ctx.doc));
        if (!fault) return true;
        // Show the row at fault and leave the dialog open.
        if (fault.fungicide != scheduleShownFungicide) {
            scheduleShownFungicide = fault.fungicide;
            select(kSelect)->setCurrent(fault.fungicide - 1);
            putTable();
        }
        m_ctx.prompts.message(this, QString::fromStdString(fault.message), "Sporavel", MessageIcon::Stop);
        // The focus goes to the faulting row's dose field or day field, whichever the fault names.
        focusField(fault.doseField ? doseField(fault.row) : dayField(fault.row));
        return false;
    }

private:
    // The working copy of one row: the texts as last shown or typed and the
    // values read from them (the schedule's own values until first read).
    struct Cell {
        QString dayText, doseText;
        ScheduleRow row;
        QString doseShown;  // the text put in at opening
        double doseStored = 0.0;
        bool doseTouched = false;  // typed, or written by fast doses
    };

    // Maps the 1-based fungicide number to m_copy's 0-based rows.
    Cell& cell(int f, int r) { return m_copy[f - 1][r]; }

    // A text put into a field is never cut to the limit: the limit bounds
    // what is typed.
    void putField(int id, const QString& text, int limit) {
        QLineEdit* e = edit(id);
        // maxLength is raised to the text's length so that setText keeps all of it. "100.000" with
        // limit 6 gets a maxLength of 7.
        e->setMaxLength(std::max<int>(limit, static_cast<int>(text.size())));
        e->setText(text);
        e->setCursorPosition(0);  // the number's start stays in sight
        // This record lets fieldText tell a field that still holds its put text.
        m_put[id] = text;
    }
    // A field's text as it is read: whole as it was put, up to the limit when typed.
    QString fieldText(int id, int limit) const {
        const QString t = text(id);
        const auto put = m_put.find(id);
        // An unchanged "100.000" is read whole. If it is edited to "100.0005", it is read as
        // left(6), that is "100.00".
        return put != m_put.end() && put->second == t ? t : t.left(limit);
    }

    void putTable() {
        for (int r = 0; r < kScheduleEntries; ++r) {
            const Cell& c = cell(scheduleShownFungicide, r);
            putField(dayField(r), c.dayText, kDayLimit);
            putField(doseField(r), c.doseText, kDoseLimit);
        }
    }

    void readTable() {
        for (int r = 0; r < kScheduleEntries; ++r) {
            Cell& c = cell(scheduleShownFungicide, r);
            c.dayText = fieldText(dayField(r), kDayLimit);
            c.doseText = fieldText(doseField(r), kDoseLimit);
            c.row.day = readWhole(c.dayText.toStdString());
            const std::string dose = c.doseText.toStdString();
            // An edited dose is parsed from its text. An untouched one goes through fieldValue()
            // with its opening text and stored value.
            c.row.dose = c.doseTouched ? readDecimal(dose) : fieldValue(dose, c.doseShown.toStdString(), c.doseStored);
        }
    }

    void switchFungicide() {
        const int current = select(kSelect)->current();
        // An index outside the fungicide list, such as -1, is ignored.
        if (current < 0 || current >= kRealFungicides) return;
        // The outgoing fields must be read before scheduleShownFungicide changes, or they would
        // land in the incoming fungicide's cells.
        readTable();
        scheduleShownFungicide = current + 1;
        select(kSelect)->update();
        putTable();
    }

    void openFastDates();
    void openFastDoses();

    std::array<std::array<Cell, kScheduleEntries>, kRealFungicides> m_copy;
    std::map<int, QString> m_put;  // the text each field was last given
};

// --- Fast dates -------------------------------------------------------------------

const DialogLayout kFastDates{"",
                              140,
                              72,
                              {{-1, K::Text, "First Spray Date", 41, 14, 67, 8},
                               {171, K::Edit, "", 111, 11, 16, 12, 3},
                               {-1, K::Text, "Days Between Applications", 5, 27, 104, 8},
                               {172, K::Edit, "", 111, 26, 16, 12, 3},
                               {1, K::DefaultButton, "   OK   ", 27, 46, 30, 14},
                               {2, K::Button, "Cancel", 71, 46, 30, 14}}};

// A child of the schedule dialog, with help topic 0 (none of its own). On OK it writes computed
// days into the schedule's shown fields.
class FastDatesDialog : public LayoutDialog {
public:
    FastDatesDialog(DialogContext& ctx, ScheduleDialog& schedule)
        : LayoutDialog(kFastDates, ctx, 0, false, &schedule), m_schedule(schedule) {
        // "%-3.3d": a precision of 3 pads to three digits, so 0 is shown as "000".
        showWhole(171, "%-3.3d", 0);
        showWhole(172, "%-3.3d", 0);
        widenToLimit(*this, 171, 3);
        widenToLimit(*this, 172, 3);
        // The fit runs after widening, so the shift and the dialog's width use the fields' final
        // widths.
        clearTextsAndFit(*this, {171, 172});
    }

protected:
    bool store() override {
        const int first = readWholeNumber(171);
        const int interval = readWholeNumber(172);
        if (!fastDatesAccepted(first, interval)) {
            showMessage(kFastDatesMessage, QString());
            // If the first date alone passes with an interval of 0, the interval is taken as the
            // fault and gets the focus. Otherwise the first date does.
            focusField(fastDatesAccepted(first, 0) ? 172 : 171);
            return false;
        }
        // The days go only to the schedule's fields, and they reach the scenario at the schedule
        // dialog's OK. The season length is passed to fastDates.
        m_schedule.writeDays(fastDates(first, interval, m_ctx.s.seasonLength));
        return true;
    }

private:
    ScheduleDialog& m_schedule;
};

// --- Fast doses -------------------------------------------------------------------

const DialogLayout kFastDoses{"",
                              144,
                              78,
                              {{-1, K::Text, "Dose for all applications", 5, 27, 104, 8},
                               {170, K::Edit, "", 111, 26, 24, 12, 6},
                               {1, K::DefaultButton, "   OK   ", 27, 46, 30, 14},
                               {2, K::Button, "Cancel", 71, 46, 30, 14}}};

class FastDosesDialog : public LayoutDialog {
public:
    FastDosesDialog(DialogContext& ctx, ScheduleDialog& schedule)
        : LayoutDialog(kFastDoses, ctx, 0, false, &schedule), m_schedule(schedule) {
        // 0.0 is shown as "0.000 ", and the cursor is moved to the start so the number's beginning
        // stays in view.
        showReal(170, kDoseFormat, 0.0);
        edit(170)->setCursorPosition(0);
        widenToLimit(*this, 170, kDoseLimit);
        clearTextsAndFit(*this, {170});
    }

protected:
    bool store() override {
        const double dose = readReal(170, 0.0);
        // An empty string means the dose is accepted. Otherwise the string is the message shown.
        const std::string problem = checkFastDose(dose);
        if (!problem.empty()) {
            m_ctx.prompts.message(this, QString::fromStdString(problem), "Sporavel", MessageIcon::Stop);
            focusField(170);
            return false;
        }
        // The dose is written into every row of the fungicide shown.
        m_schedule.writeDoses(dose);
        return true;
    }

private:
    ScheduleDialog& m_schedule;
};

// The result of exec() is not needed here: on OK the child has already written into this dialog's
// fields, and Cancel leaves them untouched.
void ScheduleDialog::openFastDates() {
    FastDatesDialog dates(m_ctx, *this);
    dates.exec();
}

void ScheduleDialog::openFastDoses() {
    FastDosesDialog doses(m_ctx, *this);
    doses.exec();
}

}  // namespace

// Returns true only when OK was pressed and commitScheduleTables reported no fault.
bool runScheduleDialog(DialogContext& ctx, QWidget* owner) {
    ScheduleDialog dialog(ctx, owner);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace sporavel::desktop
