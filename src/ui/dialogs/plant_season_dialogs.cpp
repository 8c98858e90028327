// The plant damage, economics, length of season and starting date dialogs.
#include <QLineEdit>
#include <QScrollBar>

#include "model/dates.h"
#include "model/scenario.h"
#include "ui/common/commands.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/layout_dialog.h"

namespace sporavel::desktop {

namespace {

using K = ControlKind;

// --- Plant damage -------------------------------------------------------------

const DialogLayout kDamage{" DAMAGE ",
                           154,
                           90,
                           {{65534, K::TextCentre, " DAMAGE ", 0, 6, 154, 10},
                            {-1, K::TextRight, "Damage Constant = ", 0, 26, 94, 12},
                            {197, K::Edit, "", 94, 26, 44, 12, 10},
                            {-1, K::TextRight, "Maximum Crop Loss = ", 0, 42, 94, 12},
                            {198, K::Edit, "", 94, 42, 20, 12, 4},
                            {1, K::DefaultButton, "OK", 40, 66, 30, 14},
                            {2, K::Button, "Cancel", 82, 66, 30, 14}}};

class DamageDialog : public LayoutDialog {
public:
    // The constructor fills both fields from the scenario's damage settings. The help topic is
    // cmd::Damage, with no per-field help.
    DamageDialog(DialogContext& ctx, QWidget* owner) : LayoutDialog(kDamage, ctx, cmd::Damage, false, owner) {
        // "%-10lg" writes the shortest form, left-aligned and padded to 10 characters, which is
        // the field's read limit. For example, 0.002 is shown as "0.002" followed by five spaces.
        showReal(197, "%-10lg", ctx.s.damage.damageConstant);
        // "%-4.2lf" always gives two decimals: 0.5 is shown as "0.50", which fills the four
        // characters the field reads.
        showReal(198, "%-4.2lf", ctx.s.damage.maximumCropLoss);
    }

protected:
    // Both values are read and checked before either is written, so a refused value leaves the
    // scenario's damage settings as they were while the dialog stays open.
    bool store() override {
        auto& d = m_ctx.s.damage;
        // The current value is passed so that an untouched field reads back as fieldValue()
        // decides, not only by parsing its text.
        const double constant = readReal(197, d.damageConstant);
        const double loss = readReal(198, d.maximumCropLoss);
        // The || stops at the first refusal, so only one message appears, and the focus goes to
        // that field (197 before 198).
        if (!check("damageConstant", constant, 197) || !check("maximumCropLoss", loss, 198)) return false;
        d.damageConstant = constant;
        d.maximumCropLoss = loss;
        return true;
    }
};

// --- Economics ----------------------------------------------------------------

const DialogLayout kEconomics{" ECONOMICS ",
                              132,
                              108,
                              {{65534, K::TextCentre, " ECONOMICS ", 0, 6, 132, 10},
                               {-1, K::TextRight, "Application Cost = ", 0, 26, 86, 12},
                               {204, K::EditRight, "", 86, 26, 32, 12, 5},
                               {-1, K::TextRight, "Fixed Costs = ", 0, 42, 86, 12},
                               {205, K::EditRight, "", 86, 42, 32, 12, 7},
                               {-1, K::TextRight, "Maximum Revenue = ", 0, 58, 86, 12},
                               {206, K::EditRight, "", 86, 58, 32, 12, 7},
                               {1, K::Button, "OK", 28, 82, 30, 14},
                               {2, K::Button, "Cancel", 76, 82, 30, 14}}};

// Three right-aligned money fields. This layout has no DefaultButton, so Return presses OK unless
// a push button has the focus.
class EconomicsDialog : public LayoutDialog {
public:
    EconomicsDialog(DialogContext& ctx, QWidget* owner) : LayoutDialog(kEconomics, ctx, cmd::Costs, false, owner) {
        // "%5.2lf" right-justifies to the five characters the field reads: 3.5 becomes " 3.50" and
        // 12.5 becomes "12.50".
        showReal(204, "%5.2lf", ctx.s.applicationCost);
        // "%7.2lf" matches the seven-character limit: 1234.5 becomes "1234.50".
        showReal(205, "%7.2lf", ctx.s.fixedCosts);
        showReal(206, "%7.2lf", ctx.s.maximumRevenue);
    }

protected:
    bool store() override {
        Scenario& s = m_ctx.s;
        const double application = readReal(204, s.applicationCost);
        const double fixed = readReal(205, s.fixedCosts);
        const double revenue = readReal(206, s.maximumRevenue);
        // The checks run in field order (application, fixed, revenue), and the first refused value
        // stops the rest and takes the focus.
        if (!check("applicationCost", application, 204) || !check("fixedCosts", fixed, 205) ||
            !check("maximumRevenue", revenue, 206))
            return false;
        // These values are stored only once all three checks have passed.
        s.applicationCost = application;
        s.fixedCosts = fixed;
        s.maximumRevenue = revenue;
        return true;
    }
};

// --- Length of season -----------------------------------------------------------

const DialogLayout kSeasonLength{" LENGTH OF SEASON ",
                                 133,
                                 76,
                                 {{65534, K::TextCentre, " LENGTH OF SEASON ", 0, 6, 133, 10},
                                  {-1, K::TextRight, "Length of Season = ", 0, 26, 84, 12},
                                  {199, K::Edit, "", 84, 26, 16, 12, 3},
                                  {-1, K::Text, "days", 103, 26, 26, 12},
                                  {1, K::DefaultButton, "OK", 31, 50, 30, 14},
                                  {2, K::Button, "Cancel", 73, 50, 30, 14}}};

// A single whole-number field for the season length in days.
class SeasonLengthDialog : public LayoutDialog {
public:
    SeasonLengthDialog(DialogContext& ctx, QWidget* owner)
        : LayoutDialog(kSeasonLength, ctx, cmd::SeasonLength, false, owner) {
        // "%-3d" is left-aligned to the three characters read: 90 becomes "90 " and 120 becomes
        // "120".
        showWhole(199, "%-3d", ctx.s.seasonLength);
    }

protected:
    bool store() override {
        // Read as a real and truncated toward zero: 90.7 is 90 days.
        const double days = std::trunc(readReal(199, m_ctx.s.seasonLength));
        // The check sees the truncated value that will be stored, before it is narrowed to
        // std::int16_t.
        if (!check("seasonLength", days, 199)) return false;
        m_ctx.s.seasonLength = static_cast<std::int16_t>(days);
        return true;
    }
};

// --- Starting date --------------------------------------------------------------

const DialogLayout kStartingDate{"STARTING DATE",
                                 164,
                                 85,
                                 {{65534, K::TextCentre, "STARTING DATE", 0, 5, 164, 10},
                                  {200, K::TextCentre, "", 8, 20, 28, 10},
                                  {201, K::TextCentre, "", 8, 35, 28, 10},
                                  {202, K::HScroll, "", 40, 20, 116, 10},
                                  {203, K::HScroll, "", 40, 35, 116, 10},
                                  {1, K::DefaultButton, "OK", 40, 60, 32, 15},
                                  {2, K::Button, "Cancel", 92, 60, 32, 15}}};

// The month and day are picked with two scroll bars, whose values are echoed as the month's name
// in text 200 and the day number in text 201. The day bar's upper bound follows the chosen month's
// length in monthTable. Each bar action is handled here: the new value is computed, clamped, and
// written back with setSliderPosition.
class StartingDateDialog : public LayoutDialog {
public:
    StartingDateDialog(DialogContext& ctx, QWidget* owner)
        : LayoutDialog(kStartingDate, ctx, cmd::StartingDate, false, owner) {
        // The month is clamped to 0-11 so that it can index monthTable. The day is taken as
        // stored.
        m_month = std::clamp<int>(ctx.s.startMonth, 0, 11);
        m_day = ctx.s.startDay;
        QScrollBar* month = scrollBar(202);
        QScrollBar* day = scrollBar(203);
        month->setRange(0, 11);
        // The page steps (3 months, 7 days) are the same numbers stepOf is given in onMonth and
        // onDay, so clicks in the trough and the page keys move by that much.
        month->setPageStep(3);
        month->setValue(m_month);
        day->setPageStep(7);
        showMonth();
        // The range is set after m_month is final, because length() reads the month.
        day->setRange(1, length());
        day->setValue(m_day);
        setText(201, QString::number(m_day));
        // actionTriggered arrives before the bar takes the action's position, so the handlers'
        // setSliderPosition decides where the bar settles.
        connect(month, &QScrollBar::actionTriggered, this, [this](int a) { onMonth(a); });
        // While the thumb is dragged, only the month name follows it (dragging = true), and the
        // day bar is left as it is.
        connect(month, &QScrollBar::sliderMoved, this, [this](int position) { monthTo(position, true); });
        connect(day, &QScrollBar::actionTriggered, this, [this](int a) { onDay(a); });
        connect(day, &QScrollBar::sliderMoved, this, [this](int position) { dayTo(position); });
    }

    int month() const { return m_month; }
    int day() const { return m_day; }

    // A month bar request: a step of `delta`, or the thumb at `position`.
    void monthTo(int position, bool dragging) {
        // There is no wrap-around. With m_month 10 and a page step of +3, the request is 13, which
        // clamps to 11.
        m_month = std::clamp(position, 0, 11);
        scrollBar(202)->setSliderPosition(m_month);
        showMonth();
        // A drag stops here. The day bar's range is rebuilt only for a step, or for a SliderMove
        // that arrives with the thumb released.
        if (dragging) return;
        // A day past the new month's last day is pulled back to that last day, so the value fits
        // the range set below.
        if (m_day > length()) m_day = length();
        QScrollBar* day = scrollBar(203);
        // The day bar's signals are blocked while its range and value are reset from code.
        const QSignalBlocker block(day);
        day->setRange(1, length());
        day->setValue(m_day);
        setText(201, QString::number(m_day));
    }
    void dayTo(int position) {
        // The day is clamped to 1 and the month's length. Day 28 plus a page step of 7 asks for
        // 35, which settles on the month's last day.
        m_day = std::clamp(position, 1, length());
        scrollBar(203)->setSliderPosition(m_day);
        setText(201, QString::number(m_day));
    }

protected:
    // Storing always succeeds. The month is 0-11 from the clamping in the constructor and in
    // monthTo.
    bool store() override {
        m_ctx.s.startMonth = static_cast<std::int16_t>(m_month);
        m_ctx.s.startDay = static_cast<std::int16_t>(m_day);
        return true;
    }

private:
    // monthTable is indexed by m_month, which relies on its 0-11 range.
    int length() const { return monthTable[m_month].length; }
    void showMonth() { setText(200, monthTable[m_month].name); }

    // Maps a scroll-bar action to a signed step. Every other action, including to-minimum,
    // to-maximum and SliderMove, gives 0 and leaves the value where it is.
    static int stepOf(int action, int page) {
        switch (action) {
            case QAbstractSlider::SliderSingleStepSub: return -1;
            case QAbstractSlider::SliderSingleStepAdd: return 1;
            case QAbstractSlider::SliderPageStepSub: return -page;
            case QAbstractSlider::SliderPageStepAdd: return page;
            default: return 0;
        }
    }
    // For example, m_month 4 with SliderPageStepSub asks for 4 - 3 = 1.
    void onMonth(int action) {
        QScrollBar* bar = scrollBar(202);
        if (action == QAbstractSlider::SliderMove) {
            // A SliderMove while the thumb is held is ignored here, because sliderMoved already
            // updates the name.
            if (!bar->isSliderDown()) monthTo(bar->sliderPosition(), false);
            return;
        }
        monthTo(m_month + stepOf(action, 3), false);
    }
    void onDay(int action) {
        QScrollBar* bar = scrollBar(203);
        if (action == QAbstractSlider::SliderMove) {
            // The day bar follows the thumb on every move, since a change of day affects no other
            // control.
            dayTo(bar->sliderPosition());
            return;
        }
        dayTo(m_day + stepOf(action, 7));
    }

    int m_month = 0;
    int m_day = 1;
};

}  // namespace

// Each runner builds its dialog on the stack for one exec(). The scenario changes only through
// store(), that is, only when OK is accepted.
bool runDamageDialog(DialogContext& ctx, QWidget* owner) { return runModal<DamageDialog>(ctx, owner); }
bool runEconomicsDialog(DialogContext& ctx, QWidget* owner) { return runModal<EconomicsDialog>(ctx, owner); }
bool runSeasonLengthDialog(DialogContext& ctx, QWidget* owner) { return runModal<SeasonLengthDialog>(ctx, owner); }
bool runStartingDateDialog(DialogContext& ctx, QWidget* owner) { return runModal<StartingDateDialog>(ctx, owner); }

}  // namespace sporavel::desktop
