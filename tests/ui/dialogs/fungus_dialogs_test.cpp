// The fungus life cycle and inoculum dialogs, driven through the main
// window's commands.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <cmath>

#include "ui/app/help_window.h"
#include "ui_fixture.h"

using namespace sporavel;
using namespace sporavel::desktop;
using sporavel::testing::MainWindowTest;

namespace {

// Command ids that open the two dialogs. While a dialog is open its id is also baseHelpContext. F1
// on a button or on a field with no topic of its own shows this id: button 1 of the life cycle
// dialog gives 113, and field 229 of the inoculum dialog gives kInoculum.
constexpr int kLifeCycle = 113, kInoculum = 112;
// The exact text expected when the inoculum dialog refuses a value it cannot read and shows the
// model's values again; the leading blank is part of it.
const char kNotLegal[] = " You have entered a string which cannot be converted to a legal value.";

// Adds only appear(); opening, typing, pressing and the recorded prompts all come from
// MainWindowTest.
class FungusDialogs : public MainWindowTest {
protected:
    // Waits until the dialog is the active window, as a user sees it before
    // typing (the first field then has the focus).
    static void appear(LayoutDialog& d) { EXPECT_TRUE(QTest::qWaitForWindowActive(&d)); }
};

}  // namespace

TEST_F(FungusDialogs, LifeCycleShowsAndStoresItsFields) {
    // These values test the formatting: 2.7 is shown as "   3", one third as " 0.33", and 15000123
    // in exponent form as "1.50001e+07", which is read back as 15000100.
    auto& lc = s.lifeCycle;
    lc.overwinteringFactor = 2.7;
    lc.lesionLimit = 15000123;
    lc.latentPeriod = 1.0 / 3.0;
    // Each row gives a field's id, the text it must show, an optional text to type, and the value
    // expected in the model after OK. An untouched field is stored from its shown text, so
    // rounding in the display becomes the stored value.
    struct Field {
        int id;
        const char* shown;  // for the defaults with the values above
        const char* typed;  // empty: untouched
        // Compared with EXPECT_DOUBLE_EQ, so "1.234567891234" cut to ten characters must give
        // exactly 1.23456789.
        double stored;
        // Points into s.lifeCycle, so the check after the dialog closes reads the model itself.
        double* value;
    } fields[] = {
        {187, "0.100000", "", 0.1, &lc.infectionEfficiency},
        {189, " 0.33", "", 0.33, &lc.latentPeriod},  // untouched: the shown, rounded value
        {188, "35.0", "7.5", 7.5, &lc.infectiousPeriod},
        // More than the field's ten characters: the first ten are read.
        {191, "6000      ", "1.234567891234", 1.23456789, &lc.sporulationRate},
        {192, "0.0005", "", 0.0005, &lc.sporeDeposition},
        // Too long for its limit: shown and read whole.
        {196, "1.50001e+07", "", 15000100, &lc.lesionLimit},
        {190, "   3", "", 3.0, &lc.overwinteringFactor},
        {193, "0.5000", "3.5e-1", 0.35, &lc.spores.dailySurvival},
        {194, "0.9000", "0.1abc", 0.1, &lc.latentLesions.dailySurvival},
        {195, "0.9900", "abc", 0, &lc.sporulatingLesions.dailySurvival},
    };
    // Saved so both help contexts can be checked against their values from before the dialog
    // opened.
    const int base = doc.baseHelpContext;
    withDialog(kLifeCycle, [&](LayoutDialog& d) {
        appear(d);
        EXPECT_EQ(d.windowTitle(), "FUNGUS LIFE CYCLE");
        EXPECT_EQ(doc.helpContext, 187);  // the first field has the focus and its topic
        EXPECT_EQ(doc.baseHelpContext, kLifeCycle);
        for (const auto& f : fields) {
            EXPECT_EQ(d.text(f.id), f.shown) << f.id;
            if (*f.typed) type(d, f.id, f.typed);
        }
        // Every row here is acceptable, so OK is expected to close the dialog; "abc" for the last
        // survival field stores 0 without a message.
        press(d, 1);
    });
    EXPECT_FALSE(stillOpen);
    // Any message raised during OK fails the test and prints its text.
    for (const auto& m : prompts.messages) ADD_FAILURE() << m.text.toStdString();
    for (const auto& f : fields) EXPECT_DOUBLE_EQ(*f.value, f.stored) << f.id;
    EXPECT_EQ(doc.helpContext, base);
    EXPECT_EQ(doc.baseHelpContext, base);

    // Cancel stores nothing and restores the topics too.
    withDialog(kLifeCycle, [&](LayoutDialog& d) {
        // Cancel must not store 4: the latent period stays 0.33 from the OK pass above.
        type(d, 189, "4");
        press(d, 2);
    });
    EXPECT_DOUBLE_EQ(lc.latentPeriod, 0.33);
    EXPECT_EQ(doc.helpContext, base);
    EXPECT_EQ(doc.baseHelpContext, base);
}

// Each case must make OK fail and store nothing, including the valid change typed into field 187.
// The cases are a zero or negative period, unreadable or empty text, and 1e999, which overflows a
// double.
TEST_F(FungusDialogs, LifeCycleRefusesWhatTheModelCannotDivideBy) {
    struct Case {
        int id;
        const char* typed;
        const char* label;
    } cases[] = {{189, "0", "Latent Period"},       {189, "-2", "Latent Period"}, {188, "abc", "Infectious Period"},
                 {188, "-0", "Infectious Period"},  {196, "", "Lesion Limit"},    {196, "1e999", "Lesion Limit"},
                 {191, "1e999", "Sporulation Rate"}};
    // A copy of the whole block, so every case is compared with the state before any dialog ran.
    const LifeCycleBlock before = s.lifeCycle;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " \"" + c.typed + '"');
        // Cleared for each case, so a size of 1 shows that a refusal raises exactly one message.
        prompts.messages.clear();
        QWidget* focused = nullptr;
        withDialog(kLifeCycle, [&](LayoutDialog& d) {
            type(d, 187, "0.5");  // a valid change is not stored either
            type(d, c.id, c.typed);
            press(d, 1);
            // Read inside the lambda while the dialog still exists: the refused field must get the
            // focus back.
            focused = d.focusWidget();
            EXPECT_EQ(focused, d.edit(c.id));
        });
        EXPECT_TRUE(stillOpen);
        ASSERT_EQ(prompts.messages.size(), 1u);
        // The message begins with the refused field's label, for example "Latent Period" for 189.
        EXPECT_TRUE(prompts.messages[0].text.startsWith(c.label)) << prompts.messages[0].text.toStdString();
        EXPECT_EQ(s.lifeCycle.infectionEfficiency, before.infectionEfficiency);
        EXPECT_EQ(s.lifeCycle.latentPeriod, before.latentPeriod);
        EXPECT_EQ(s.lifeCycle.infectiousPeriod, before.infectiousPeriod);
        EXPECT_EQ(s.lifeCycle.lesionLimit, before.lesionLimit);
        EXPECT_EQ(s.lifeCycle.sporulationRate, before.sporulationRate);
    }
}

// F1 asks the help window for the focused control's topic: a field's own id, or the dialog's
// command id when a button has the focus.
TEST_F(FungusDialogs, HelpKeyAsksForTheFocusedFieldsTopic) {
    std::vector<int> topics;
    withDialog(kLifeCycle, [&](LayoutDialog& d) {
        const auto helpOn = [&](QWidget* w) {
            // Back to the dialog from the help window.
            if (window->helpWindow()) window->helpWindow()->hide();
            d.activateWindow();
            appear(d);
            w->setFocus();
            QApplication::processEvents();
            QTest::keyClick(&d, Qt::Key_F1);
            // -1 records that no help window exists.
            topics.push_back(window->helpWindow() ? window->helpWindow()->topic() : -1);
        };
        helpOn(d.edit(189));  // Latent Period
        helpOn(d.button(1));  // OK
        helpOn(d.edit(196));  // Lesion Limit
        press(d, 2);
    });
    EXPECT_EQ(topics, (std::vector<int>{189, 113, 196}));
    withDialog(kInoculum, [&](LayoutDialog& d) {
        d.edit(229)->setFocus();
        QApplication::processEvents();
        QTest::keyClick(&d, Qt::Key_F1);
        EXPECT_EQ(window->helpWindow()->topic(), kInoculum);
        press(d, 2);
    });
    // After Cancel, helpContext is back at the base topic.
    EXPECT_EQ(doc.helpContext, doc.baseHelpContext);
}

// Each case types into the three inoculum fields and presses OK. An accepted case checks the
// stored values: "12.5e3xyz" gives 12500, "4.9" days gives 4, "1e2" gives 100. A refused case
// checks the one message and that the built-in 5000, 35 and 0 are kept.
TEST_F(FungusDialogs, InoculumChecksItsValues) {
    auto& lc = s.lifeCycle;
    struct Case {
        const char* inoculum;  // nullptr: untouched
        const char* days;
        const char* immigrant;
        bool accepted;
        double initial;  // stored when accepted
        int stored;
        double perDay;
        int focus;  // refused: the field named (0: the fields are shown again)
    } cases[] = {
        {"-5", "3", nullptr, true, -5, 3, 0, 0},
        {"12.5e3xyz", "1", "-2", true, 12500, 1, -2, 0},
        {nullptr, "4.9", "1e2", true, 5000, 4, 100, 0},
        {"777", "0", "3", false, 0, 0, 0, 0},
        {"0", "3", "3", false, 0, 0, 0, 0},
        {"abc", "3", "3", false, 0, 0, 0, 0},
        {"-0", "3", "3", false, 0, 0, 0, 0},
        {"777", "", "3", false, 0, 0, 0, 0},
        {"777", "-3", "3", false, 0, 0, 0, 229},  // a negative period would release nothing
        {"1e999", "3", "3", false, 0, 0, 0, 228},
        {"777", "3", "1e999", false, 0, 0, 0, 230},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.inoculum ? c.inoculum : "-") + ", " + c.days + ", " +
                     (c.immigrant ? c.immigrant : "-"));
        // Reset for every case, so the expected shown texts "5000      ", " 35" and "0         "
        // always hold.
        resetToBuiltInDefaults(s, ui(doc));
        prompts.messages.clear();
        withDialog(kInoculum, [&](LayoutDialog& d) {
            EXPECT_EQ(d.windowTitle(), "INOCULUM");
            EXPECT_EQ(doc.helpContext, kInoculum);
            EXPECT_EQ(d.text(228), "5000      ");
            EXPECT_EQ(d.text(229), " 35");
            EXPECT_EQ(d.text(230), "0         ");
            if (c.inoculum) type(d, 228, c.inoculum);
            type(d, 229, c.days);
            if (c.immigrant) type(d, 230, c.immigrant);
            press(d, 1);
            // Only a refusal with no field named shows the model's values again; accepted dialogs
            // are closed, and refusals that name a field keep what was typed.
            if (c.accepted || c.focus) return;
            // The model's values are shown again: what was typed is gone.
            EXPECT_EQ(d.text(228), "5000      ");
            EXPECT_EQ(d.text(229), " 35");
            EXPECT_EQ(d.text(230), "0         ");
        });
        EXPECT_EQ(stillOpen, !c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(prompts.messages.empty());
            EXPECT_EQ(lc.initialInoculum, c.initial);
            EXPECT_EQ(lc.inoculumReleaseDays, c.stored);
            EXPECT_EQ(lc.immigrantSporesPerDay, c.perDay);
            EXPECT_EQ(doc.helpContext, doc.baseHelpContext);
            continue;
        }
        ASSERT_EQ(prompts.messages.size(), 1u);
        const auto& m = prompts.messages[0];
        EXPECT_EQ(m.caption, "Sporavel");
        // Unreadable, zero or signed-zero values give kNotLegal with no icon; a refusal that names
        // a field gives some other text.
        if (c.focus == 0) {
            EXPECT_EQ(m.text, kNotLegal);
            EXPECT_EQ(m.icon, MessageIcon::None);
        } else {
            EXPECT_NE(m.text, kNotLegal);
        }
        EXPECT_EQ(lc.initialInoculum, 5000);
        EXPECT_EQ(lc.inoculumReleaseDays, 35);
        EXPECT_EQ(lc.immigrantSporesPerDay, 0);
    }
}

// After a refusal shows the model's values again, a second OK accepts them unchanged and closes
// the dialog.
TEST_F(FungusDialogs, InoculumShownAgainCanBeAccepted) {
    withDialog(kInoculum, [&](LayoutDialog& d) {
        type(d, 228, "777");
        type(d, 229, "0");
        press(d, 1);
        ASSERT_TRUE(d.isVisible());
        press(d, 1);  // the model's values, untouched
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(s.lifeCycle.initialInoculum, 5000);
    EXPECT_EQ(s.lifeCycle.inoculumReleaseDays, 35);
    EXPECT_EQ(doc.helpContext, doc.baseHelpContext);
}

// Hostile texts in every field: nothing crashes, and nothing the model
// cannot run with is ever stored.
TEST_F(FungusDialogs, HostileTextsStoreNothingTheModelCannotRunWith) {
    // Empty, unreadable, signed zero, zero, overflowing, NaN and 80-character texts, each typed
    // alone into one field at a time.
    const QString hostile[] = {"", "abc", "-0", "0", "1e999", "nan", QString(80, '9'), QString(80, 'x')};
    const struct {
        int command;
        std::vector<int> fields;
    } dialogs[] = {{kLifeCycle, {187, 188, 189, 190, 191, 192, 193, 194, 195, 196}}, {kInoculum, {228, 229, 230}}};
    for (const auto& dialog : dialogs)
        for (int id : dialog.fields)
            for (const QString& text : hostile) {
                SCOPED_TRACE(std::to_string(id) + " \"" + text.toStdString() + '"');
                withDialog(dialog.command, [&](LayoutDialog& d) {
                    type(d, id, text);
                    // The field's maxLength must cut the typed text, so an 80-character text never
                    // reaches the parser whole.
                    EXPECT_LE(d.text(id).size(), d.edit(id)->maxLength());
                    press(d, 1);
                });
                const auto& lc = s.lifeCycle;
                // Whether OK was accepted or refused, every model value stays finite.
                for (double v :
                     {lc.immigrantSporesPerDay, lc.initialInoculum, lc.infectionEfficiency, lc.infectiousPeriod,
                      lc.latentPeriod, lc.sporulationRate, lc.sporeDeposition, lc.lesionLimit, lc.overwinteringFactor,
                      lc.spores.dailySurvival, lc.latentLesions.dailySurvival, lc.sporulatingLesions.dailySurvival})
                    ASSERT_TRUE(std::isfinite(v));
                // The values the model divides by stay positive, release days stay at least 1, and
                // the initial inoculum stays nonzero.
                ASSERT_GT(lc.latentPeriod, 0);
                ASSERT_GT(lc.infectiousPeriod, 0);
                ASSERT_GT(lc.lesionLimit, 0);
                ASSERT_GE(lc.inoculumReleaseDays, 1);
                ASSERT_NE(lc.initialInoculum, 0);
            }
}
