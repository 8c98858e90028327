// The plant damage, economics, length of season and starting date dialogs,
// driven through the main window's commands.
#include <gtest/gtest.h>

#include <QScrollBar>

#include <cmath>

#include "ui_fixture.h"

using namespace sporavel;
using namespace sporavel::desktop;
using sporavel::testing::MainWindowTest;

namespace {

// One parameterized case: the dialog command to open, the field to check, the text it must show,
// the text typed (an empty string leaves the field as shown), the value expected in the scenario
// after OK, and an accessor that reads that value back out of the scenario `s`.
struct FieldCase {
    int command;
    int field;
    const char* shown;  // what the field shows for the defaults after the set-up below
    const char* typed;  // empty: untouched
    double stored;      // the value stored on OK
    std::function<double(const Scenario&)> value;
};

// Joins the main-window set-up with gtest's parameter interface, so each FieldCase runs as its own
// test on a freshly set-up scenario.
class SmallDialogs : public MainWindowTest, public ::testing::WithParamInterface<FieldCase> {};

}  // namespace

TEST_P(SmallDialogs, ShowAndStoreTheirFields) {
    const auto& c = GetParam();
    // These values force the dialogs to reformat: 15000123 shows as 1.50001e+07, one third as
    // 0.33, 12.345 as 12.35, and 0.001 as zero at two decimals.
    s.damage.damageConstant = 15000123;
    s.damage.maximumCropLoss = 1.0 / 3.0;
    s.applicationCost = 12.345;
    s.fixedCosts = 100;
    s.maximumRevenue = 0.001;
    withDialog(c.command, [&](LayoutDialog& d) {
        // While the dialog is open the help context is the command's own; after it closes, it must
        // be back at the base context, as checked last.
        EXPECT_EQ(doc.helpContext, c.command);
        EXPECT_EQ(d.text(c.field), c.shown);
        // With an empty `typed` the stored value comes from the shown text, which is why 15000123
        // comes back as 15000100.
        if (*c.typed) type(d, c.field, c.typed);
        press(d, 1);
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_DOUBLE_EQ(c.value(s), c.stored);
    EXPECT_EQ(doc.helpContext, doc.baseHelpContext);
}

// The season field keeps whole days, so typing 90.7 stores 90 and typing 1305 stores 130.
INSTANTIATE_TEST_SUITE_P(
    Fields, SmallDialogs,
    ::testing::Values(
        // A shown text longer than the field's limit is shown and read whole.
        FieldCase{117, 197, "1.50001e+07", "", 15000100, [](const Scenario& s) { return s.damage.damageConstant; }},
        FieldCase{117, 197, "1.50001e+07", "2500", 2500, [](const Scenario& s) { return s.damage.damageConstant; }},
        // Untouched fields store their shown, rounded value.
        FieldCase{117, 198, "0.33", "", 0.33, [](const Scenario& s) { return s.damage.maximumCropLoss; }},
        FieldCase{117, 198, "0.33", "1abc", 1, [](const Scenario& s) { return s.damage.maximumCropLoss; }},
        FieldCase{117, 198, "0.33", "abc", 0, [](const Scenario& s) { return s.damage.maximumCropLoss; }},
        FieldCase{117, 197, "1.50001e+07", " 3.5e1", 35, [](const Scenario& s) { return s.damage.damageConstant; }},
        FieldCase{121, 204, "12.35", "", 12.35, [](const Scenario& s) { return s.applicationCost; }},
        FieldCase{121, 205, " 100.00", "1.55", 1.55, [](const Scenario& s) { return s.fixedCosts; }},
        // A nonzero value shown as 0 is kept when the field is not touched.
        FieldCase{121, 206, "   0.00", "", 0.001, [](const Scenario& s) { return s.maximumRevenue; }},
        FieldCase{119, 199, "140", "90.7", 90, [](const Scenario& s) { return s.seasonLength; }},
        FieldCase{119, 199, "140", "1305", 130, [](const Scenario& s) { return s.seasonLength; }}));

// Text typed before button 2, Cancel, must leave the damage constant unchanged and still restore
// the base help context.
TEST_F(MainWindowTest, CancelStoresNothing) {
    const double before = s.damage.damageConstant;
    withDialog(117, [&](LayoutDialog& d) {
        type(d, 197, "77");
        press(d, 2);
    });
    EXPECT_EQ(s.damage.damageConstant, before);
    EXPECT_EQ(doc.helpContext, doc.baseHelpContext);
}

// Each text here must be refused: OK leaves the dialog open with exactly one non-empty message,
// and none of the tried fields changes in the scenario.
TEST_F(MainWindowTest, RefusedValuesKeepTheDialogOpen) {
    struct Case {
        int command, field;
        const char* typed;
    } cases[] = {{117, 197, "0"}, {117, 197, "-5"}, {117, 197, "abc"},  {117, 197, "1e999"},
                 {119, 199, "0"}, {119, 199, "-3"}, {121, 205, "1e999"}};
    const Scenario before = s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Cleared per case so the one-message check counts only this case's prompt.
        prompts.messages.clear();
        withDialog(c.command, [&](LayoutDialog& d) {
            type(d, c.field, c.typed);
            press(d, 1);
        });
        EXPECT_TRUE(stillOpen);
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_FALSE(prompts.messages[0].text.isEmpty());
    }
    EXPECT_EQ(s.damage.damageConstant, before.damage.damageConstant);
    EXPECT_EQ(s.damage.maximumCropLoss, before.damage.maximumCropLoss);
    EXPECT_EQ(s.seasonLength, before.seasonLength);
    EXPECT_EQ(s.fixedCosts, before.fixedCosts);
}

// Raising the season to 150 days raises one information message about the susceptibility profile.
TEST_F(MainWindowTest, LongerSeasonAsksForTheProfile) {
    withDialog(119, [&](LayoutDialog& d) {
        type(d, 199, "150");
        press(d, 1);
    });
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "Susceptibility Profile is too short for season.");
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Information);
    // Cancel checks too; a shorter season says nothing.
    withDialog(119, [&](LayoutDialog& d) { press(d, 2); });
    // The count rising to two shows that Cancel raised the message again; staying at two after
    // typing 100 shows a shorter season raises none.
    EXPECT_EQ(prompts.messages.size(), 2u);
    withDialog(119, [&](LayoutDialog& d) {
        type(d, 199, "100");
        press(d, 1);
    });
    EXPECT_EQ(prompts.messages.size(), 2u);
}

// Months count from 0, so 2 shows as March and 11 as Dec.; moving to a shorter month lowers the
// day to that month's last day and the day bar's maximum with it.
TEST_F(MainWindowTest, StartingDateBarsClampTheDay) {
    s.startMonth = 2;  // 31 March
    s.startDay = 31;
    withDialog(120, [&](LayoutDialog& d) {
        EXPECT_EQ(d.text(200), "March");
        EXPECT_EQ(d.text(201), "31");
        QScrollBar* month = d.scrollBar(202);
        QScrollBar* day = d.scrollBar(203);
        month->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(d.text(200), "April");
        EXPECT_EQ(d.text(201), "30");
        EXPECT_EQ(day->maximum(), 30);
        month->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(d.text(200), "May");
        EXPECT_EQ(d.text(201), "30");
        // A month page step moves three months, May to Aug.; five more would pass the year's end
        // but stop at Dec.
        month->triggerAction(QAbstractSlider::SliderPageStepAdd);
        EXPECT_EQ(d.text(200), "Aug.");
        for (int i = 0; i < 5; ++i) month->triggerAction(QAbstractSlider::SliderPageStepAdd);
        EXPECT_EQ(d.text(200), "Dec.");
        // A day page step moves seven days, 30 to 23; five more stop at day 1 rather than going
        // below it.
        day->triggerAction(QAbstractSlider::SliderPageStepSub);
        EXPECT_EQ(d.text(201), "23");
        for (int i = 0; i < 5; ++i) day->triggerAction(QAbstractSlider::SliderPageStepSub);
        EXPECT_EQ(d.text(201), "1");
        press(d, 1);
    });
    EXPECT_EQ(s.startMonth, 11);
    EXPECT_EQ(s.startDay, 1);
}

// Every hostile text goes into every listed field in turn, then OK; whether it is refused or
// accepted, the damage constant must stay positive, all five money and loss values finite, and the
// season between 1 and 999 days.
TEST_F(MainWindowTest, HostileTextsNeverStoreWhatTheModelCannotRunWith) {
    const QString hostile[] = {"", "abc", "-0", "0", "1e999", "nan", QString(80, '9'), "-7"};
    const struct {
        int command;
        std::vector<int> fields;
    } dialogs[] = {{117, {197, 198}}, {121, {204, 205, 206}}, {119, {199}}};
    for (const auto& dialog : dialogs)
        for (int field : dialog.fields)
            for (const QString& text : hostile) {
                SCOPED_TRACE(field);
                withDialog(dialog.command, [&](LayoutDialog& d) {
                    type(d, field, text);
                    press(d, 1);
                });
                // Checked after each attempt, so a bad value is caught at the attempt that stored
                // it.
                EXPECT_GT(s.damage.damageConstant, 0.0);
                for (double v : {s.damage.damageConstant, s.damage.maximumCropLoss, s.applicationCost, s.fixedCosts,
                                 s.maximumRevenue})
                    EXPECT_TRUE(std::isfinite(v));
                EXPECT_GE(s.seasonLength, 1);
                EXPECT_LE(s.seasonLength, 999);
            }
}
