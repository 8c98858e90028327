// Every dialog worked from the keyboard as the platform's dialogs are: typing
// at once replaces the first field, Return presses the focused push button
// (elsewhere the default button, or OK), Escape cancels, Tab goes through the
// fields and then the buttons; names are kept in the saved files' code page;
// and no field covers or cuts a text.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>

#include <functional>
#include <string>

#include "model/lists.h"
#include "ui/dialogs/select_control.h"
#include "ui_fixture.h"

using namespace sporavel;
using namespace sporavel::desktop;
using sporavel::testing::MainWindowTest;

namespace {

// Focus events reach a dialog's controls once it is the active window.
void active(LayoutDialog& d) {
    // Both activateWindow and setActiveWindow are called and then waited for; the final check
    // fails the test if the dialog is still not active.
    d.activateWindow();
    QApplication::setActiveWindow(&d);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    EXPECT_TRUE(d.isActiveWindow());
}

// Keys go where the dialog's focus is, as they would from the keyboard.
QWidget* focused(LayoutDialog& d) {
    // Falls back to the dialog itself, so a missing focus is reported as a failure while the keys
    // still go to a widget and not to null.
    QWidget* w = d.focusWidget();
    EXPECT_TRUE(w) << "nothing has the focus";
    return w ? w : &d;
}
void typeKeys(LayoutDialog& d, const QString& text) {
    QWidget* w = focused(d);
    // ASCII characters are sent as ordinary key clicks. Any other character gets a press and a
    // release that carry it as their text, with the key code taken from its upper-case code point,
    // so the field receives the character as if typed on that layout.
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClick(w, ch.toLatin1());
        } else {  // a key of another keyboard layout
            const auto key = static_cast<Qt::Key>(ch.toUpper().unicode());
            QTest::sendKeyEvent(QTest::Press, w, key, QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, key, QString(ch), Qt::NoModifier);
        }
    }
}
void hit(LayoutDialog& d, Qt::Key key) { QTest::keyClick(focused(d), key); }
// With the focus on `w`, presses `key` there.
void hitOn(QWidget* w, Qt::Key key) {
    // An ASSERT here returns only from this helper; the caller carries on.
    ASSERT_TRUE(w);
    // Gives the focus with the Tab reason, as if the user had tabbed to the widget, before the key
    // is pressed.
    w->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w, key);
}
// Empty when the id names no line edit.
QString selected(LayoutDialog& d, int id) { return d.edit(id) ? d.edit(id)->selectedText() : QString(); }

// Runs `act` on the modal dialog that `open` brings up (opened on top of `below`).
bool withModal(QWidget* below, const std::function<void()>& open, const std::function<void(LayoutDialog&)>& act) {
    // The single-shot timer fires once open() runs the modal dialog's event loop. If nothing modal
    // is active, or it is still `below`, act is skipped and false is returned.
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<LayoutDialog*>(QApplication::activeModalWidget());
        if (!d || d == below) return;
        ran = true;
        active(*d);
        act(*d);
        // Rejects a dialog that act left open, so open() returns instead of waiting.
        if (d->isVisible()) d->reject();
    });
    open();
    return ran;
}

// One row per dialog: its command, the field focused on opening, the text typed, a reader for the
// stored value, and that value.
struct FirstFieldCase {
    const char* name;
    int command;
    int field;          // the field that has the focus on opening
    const char* typed;  // typed at once, then Return
    std::function<double(const Scenario&)> stored;
    double expected;
};

class FirstField : public MainWindowTest, public ::testing::WithParamInterface<FirstFieldCase> {};

}  // namespace

TEST_P(FirstField, TypingAtOnceReplacesTheTextAndReturnStoresIt) {
    const auto& c = GetParam();
    // Texts that fill their fields' limits.
    s.damage.damageConstant = 680000;  // "680000    "
    s.applicationCost = 12.35;         // "12.35"
    s.lifeCycle.initialInoculum = 5000;
    s.fungicides[1].resistancePercent = 50;  // " 50.0000"
    s.seasonLength = 140;                    // "140"
    withDialog(c.command, [&](LayoutDialog& d) {
        active(d);
        // The first field must have the focus as soon as the dialog is active, with no click
        // first.
        ASSERT_EQ(d.focusWidget(), d.edit(c.field));
        EXPECT_EQ(selected(d, c.field), d.text(c.field)) << "the whole text is selected";
        // With the whole text selected, the typed keys replace it, so the field then holds exactly
        // the typed text.
        typeKeys(d, c.typed);
        EXPECT_EQ(d.text(c.field), c.typed);
        // Return from a field presses the default button (OK) and stores the value.
        hit(d, Qt::Key_Return);
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_DOUBLE_EQ(c.stored(s), c.expected);
}

// Test names take their suffix from the name member, for example .../LifeCycle.
INSTANTIATE_TEST_SUITE_P(
    EveryDialog, FirstField,
    ::testing::Values(
        FirstFieldCase{"Damage", 117, 197, "123456", [](const Scenario& s) { return s.damage.damageConstant; }, 123456},
        FirstFieldCase{"Economics", 121, 204, "7.5", [](const Scenario& s) { return s.applicationCost; }, 7.5},
        FirstFieldCase{"SeasonLength", 119, 199, "90", [](const Scenario& s) { return s.seasonLength; }, 90},
        FirstFieldCase{"Inoculum", 112, 228, "77", [](const Scenario& s) { return s.lifeCycle.initialInoculum; }, 77},
        FirstFieldCase{"LifeCycle", 113, 187, "0.25", [](const Scenario& s) { return s.lifeCycle.infectionEfficiency; },
                       0.25},
        FirstFieldCase{"Resistance", 111, 301, "12.5",
                       [](const Scenario& s) { return s.fungicides[1].resistancePercent; }, 12.5}),
    [](const auto& info) { return std::string(info.param.name); });

// The typed name lands in one of fungicides 1 to 4, depending on which one the dialog shows, so
// any of them may match.
TEST_F(MainWindowTest, CharacteristicsNameIsReplacedByTyping) {
    withDialog(110, [&](LayoutDialog& d) {
        active(d);
        ASSERT_EQ(d.focusWidget(), d.edit(173));
        // A 20-character text that is wholly selected, so "Mancozeb" replaces all of it, padding
        // included.
        EXPECT_EQ(d.text(173).size(), 20);  // padded to its limit
        EXPECT_EQ(selected(d, 173), d.text(173));
        typeKeys(d, "Mancozeb");
        hit(d, Qt::Key_Return);
    });
    EXPECT_FALSE(stillOpen);
    bool found = false;
    for (int f = 1; f <= 4; ++f) found = found || nameString(s.fungicides[f].name) == "Mancozeb";
    EXPECT_TRUE(found);
}

// For six dialogs, "3" is typed into a field. Return on OK stores it; Return on Cancel and Escape
// in the field do not. Opening the dialog again shows which happened.
TEST_F(MainWindowTest, ReturnPressesTheFocusedButtonEscapeCancels) {
    struct Case {
        int command, field;
        int button;  // focused when Return is pressed; 0: Escape in the field
        bool stored;
    } cases[] = {
        {117, 197, 1, true}, {117, 197, 2, false}, {117, 197, 0, false},  // damage
        {121, 204, 1, true}, {121, 204, 2, false}, {121, 204, 0, false},  // economics (no default button)
        {119, 199, 1, true}, {119, 199, 2, false}, {119, 199, 0, false},  // length of season
        {112, 228, 1, true}, {112, 228, 2, false}, {112, 228, 0, false},  // inoculum
        {113, 189, 1, true}, {113, 189, 2, false}, {113, 189, 0, false},  // life cycle
        {111, 302, 1, true}, {111, 302, 2, false}, {111, 302, 0, false},  // resistance
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "command " << c.command << " button " << c.button);
        // The field's value as first shown, for the cases that must not store.
        double before = 0;
        withDialog(c.command, [&](LayoutDialog& d) {
            active(d);
            before = d.text(c.field).trimmed().toDouble();
            d.focusField(c.field);
            typeKeys(d, "3");
            // From a field Return presses the default button (Economics has none).
            EXPECT_EQ(d.button(1)->isDefault(), c.command != 121);
            if (c.button == 0) {
                hit(d, Qt::Key_Escape);
            } else {
                // Tabbed to, the focused button is the one that looks like the default.
                for (int i = 0; i < 20 && QApplication::focusWidget() != d.button(c.button); ++i)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                ASSERT_EQ(QApplication::focusWidget(), d.button(c.button));
                EXPECT_TRUE(d.button(c.button)->isDefault());
                // 3 - c.button is the other button: 1 for 2 and 2 for 1.
                EXPECT_EQ(d.button(3 - c.button)->isDefault(), false);
                hitOn(d.button(c.button), Qt::Key_Return);
            }
        });
        EXPECT_FALSE(stillOpen);
        // Opened again, the field shows what was stored.
        withDialog(c.command, [&](LayoutDialog& d) {
            active(d);
            EXPECT_EQ(d.text(c.field).trimmed().toDouble(), c.stored ? 3.0 : before);
            d.reject();
        });
    }
}

// In dialog 108, Left on select control 158 changes the first selected fungicide from 1 to 2. The
// key pressed on a button then decides whether this is stored: Return or Space on OK stores it,
// and Escape, even on OK, does not.
TEST_F(MainWindowTest, ReturnAndSpaceOnTheSelectionButtons) {
    struct Case {
        Qt::Key key;
        int button;
        bool stored;
    } cases[] = {{Qt::Key_Return, 1, true},
                 {Qt::Key_Return, 2, false},
                 {Qt::Key_Space, 1, true},
                 {Qt::Key_Space, 2, false},
                 {Qt::Key_Escape, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.key << " on " << c.button);
        // Reset for each case, so the expected 1 or 2 depends only on this case's key and button.
        s.selectedFungicides = {1, 2};
        withDialog(108, [&](LayoutDialog& d) {
            active(d);
            EXPECT_EQ(d.focusWidget(), d.select(158));  // no field: the first control
            QTest::keyClick(d.select(158), Qt::Key_Left);
            // Lets the select control's change take effect before the button's key.
            QApplication::processEvents();
            hitOn(d.button(c.button), c.key);
        });
        EXPECT_FALSE(stillOpen);
        EXPECT_EQ(s.selectedFungicides[0], c.stored ? 2 : 1);
    }
    // Return with the focus on a select control is OK.
    withDialog(108, [&](LayoutDialog& d) {
        active(d);
        QTest::keyClick(d.select(158), Qt::Key_Left);
        QApplication::processEvents();
        // Return with the select control focused counts as OK, so fungicide 2 is stored.
        hitOn(d.select(158), Qt::Key_Return);
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(s.selectedFungicides[0], 2);
}

// One value each dialog refuses. After OK the dialog stays open with one message, and the focus is
// back on the field with its whole text selected, so typing replaces it.
TEST_F(MainWindowTest, RefusedValueGetsTheFocusBackSelected) {
    struct Case {
        int command, field;
        const char* typed;
    } cases[] = {{117, 197, "0"}, {119, 199, "-3"}, {121, 205, "1e999"}, {113, 189, "0"}, {112, 229, "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "command " << c.command);
        prompts.messages.clear();
        withDialog(c.command, [&](LayoutDialog& d) {
            active(d);
            d.focusField(c.field);
            typeKeys(d, c.typed);
            hitOn(d.button(1), Qt::Key_Return);
            ASSERT_TRUE(d.isVisible());
            EXPECT_EQ(prompts.messages.size(), 1u);
            EXPECT_EQ(d.focusWidget(), d.edit(c.field));
            EXPECT_FALSE(d.text(c.field).isEmpty());
            EXPECT_EQ(selected(d, c.field), d.text(c.field));
        });
        EXPECT_TRUE(stillOpen);
    }
}

// --- The spray schedule -------------------------------------------------------------

namespace {

// Every fungicide starts with one application on day 20 at dose 1.5, and normalizeSchedule is
// called after the raw edit.
class ScheduleKeys : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        for (int f = 1; f <= 4; ++f) {
            s.fungicides[f].schedule.fill(ScheduleEntry{});
            s.fungicides[f].schedule[0] = {20, 1.5};
            normalizeSchedule(s, f);
        }
    }
    // Whether fungicide f's schedule holds an application on `day` of `dose`.
    bool has(int f, int day, double dose) const {
        // Exact comparison, which holds for the doses these tests type (1.5, 2, 2.5, 3); all are
        // exact in binary.
        for (const auto& e : s.fungicides[f].schedule)
            if (e.day == day && e.dose == dose) return true;
        return false;
    }
    static void showFirstFungicide(LayoutDialog& d) {
        while (d.select(157)->current() != 0) d.select(157)->step(+1);
        QApplication::processEvents();
        d.focusField(210);
    }
};

}  // namespace

// The tab order must be: select control 157; then, for each of the 20 rows, date field 210+r
// followed by dose field 310+r; then buttons 1, 2, 155 and 156; then back to 157.
TEST_F(ScheduleKeys, TabGoesThroughTheTableAndThenTheButtons) {
    withDialog(109, [&](LayoutDialog& d) {
        active(d);
        EXPECT_EQ(d.focusWidget(), d.edit(210));  // the first field
        std::vector<QWidget*> expected{d.select(157)};
        for (int r = 0; r < 20; ++r) {
            expected.push_back(d.edit(210 + r));
            expected.push_back(d.edit(310 + r));
        }
        for (int id : {1, 2, 155, 156}) expected.push_back(d.button(id));
        // Starting on the select control means the first Tab must reach field 210.
        expected.front()->setFocus(Qt::TabFocusReason);
        // The last pass checks index expected.size() % expected.size() = 0, so one more Tab after
        // button 156 must wrap back to 157.
        for (std::size_t i = 1; i <= expected.size(); ++i) {
            SCOPED_TRACE(i);
            hit(d, Qt::Key_Tab);
            ASSERT_EQ(d.focusWidget(), expected[i % expected.size()]);
            // Each line edit reached by Tab must have its whole text selected.
            if (auto* e = qobject_cast<QLineEdit*>(d.focusWidget())) {
                EXPECT_EQ(e->selectedText(), e->text());
            }
        }
        press(d, 2);
    });
}

TEST_F(ScheduleKeys, TypingAtOnceAndReturnStoresTheRow) {
    withDialog(109, [&](LayoutDialog& d) {
        active(d);
        showFirstFungicide(d);
        // "30" replaces the selected date in row 0, Tab moves to its dose, and Return stores both;
        // the day-20 entry must still be in the schedule.
        typeKeys(d, "30");
        hit(d, Qt::Key_Tab);
        typeKeys(d, "2");
        hit(d, Qt::Key_Return);
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_TRUE(has(1, 30, 2.0));
    EXPECT_TRUE(has(1, 20, 1.5));
}

TEST_F(ScheduleKeys, ReturnOnEachButton) {
    // OK stores, Cancel does not, Dates and Doses open their dialogs and leave the schedule open.
    for (int button : {1, 2}) {
        withDialog(109, [&](LayoutDialog& d) {
            active(d);
            showFirstFungicide(d);
            typeKeys(d, button == 1 ? "40" : "50");
            hit(d, Qt::Key_Tab);
            typeKeys(d, "3");
            hitOn(d.button(button), Qt::Key_Return);
        });
        EXPECT_FALSE(stillOpen);
        EXPECT_EQ(has(1, button == 1 ? 40 : 50, 3.0), button == 1);
    }
    withDialog(109, [&](LayoutDialog& d) {
        active(d);
        showFirstFungicide(d);
        // Fast dates: "000" in both fields, the first selected; typed over, Tab, typed over, Return.
        EXPECT_TRUE(withModal(
            &d, [&] { hitOn(d.button(155), Qt::Key_Return); },
            [&](LayoutDialog& fast) {
                ASSERT_EQ(fast.focusWidget(), fast.edit(171));
                EXPECT_EQ(selected(fast, 171), "000");
                typeKeys(fast, "10");
                hit(fast, Qt::Key_Tab);
                EXPECT_EQ(selected(fast, 172), "000");
                typeKeys(fast, "14");
                hit(fast, Qt::Key_Return);
                EXPECT_FALSE(fast.isVisible());
            }));
        EXPECT_TRUE(d.isVisible());
        // Fast dates of 10 and 14 fill the date fields as a series starting at 10 with a step of
        // 14: 10, 24, and so on.
        EXPECT_EQ(d.text(210).trimmed(), "10");
        EXPECT_EQ(d.text(211).trimmed(), "24");
        // Fast doses: the dose typed at once; then Escape leaves the fields alone.
        EXPECT_TRUE(withModal(
            &d, [&] { hitOn(d.button(156), Qt::Key_Return); },
            [&](LayoutDialog& fast) {
                ASSERT_EQ(fast.focusWidget(), fast.edit(170));
                typeKeys(fast, "2.5");
                hit(fast, Qt::Key_Return);
                EXPECT_FALSE(fast.isVisible());
            }));
        // The fast dose of 2.5 is written into dose field 310. The days-10, 24 and 136 checks
        // below expect 2.5 on each of those entries after OK.
        EXPECT_EQ(d.text(310).toDouble(), 2.5);
        // Space on the Doses button also opens its dialog; Escape there closes it and leaves the
        // dose fields as they were.
        EXPECT_TRUE(withModal(
            &d, [&] { hitOn(d.button(156), Qt::Key_Space); },
            [&](LayoutDialog& fast) {
                typeKeys(fast, "9");
                hit(fast, Qt::Key_Escape);
                EXPECT_FALSE(fast.isVisible());
            }));
        EXPECT_EQ(d.text(310).toDouble(), 2.5);
        EXPECT_TRUE(d.isVisible());
        hitOn(d.button(1), Qt::Key_Return);
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_TRUE(has(1, 10, 2.5));
    EXPECT_TRUE(has(1, 24, 2.5));
    // 136 = 10 + 9 × 14, the tenth date of the fast series.
    EXPECT_TRUE(has(1, 136, 2.5));
}

// --- The starting date ---------------------------------------------------------------

TEST_F(MainWindowTest, StartingDateBarsAnswerTheKeys) {
    struct Case {
        std::vector<Qt::Key> monthKeys, dayKeys;  // on the month bar, then (after Tab) on the day bar
        int month, day;                           // stored after Return
    } cases[] = {
        {{Qt::Key_Right}, {}, 2, 10},                     // March 10 from February 10
        {{Qt::Key_Left, Qt::Key_Up}, {}, 0, 10},          // January, and no further
        {{Qt::Key_PageDown}, {Qt::Key_PageDown}, 4, 17},  // +3 months, +7 days
        {{Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Down}, {Qt::Key_PageUp, Qt::Key_Left}, 2, 2},
        {{}, {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown}, 1, 28},  // stops at 28
    };
    // Each case starts on month 1, day 10. On the month bar Right, Down and Left, Up move by one
    // month and PageDown, PageUp by three; on the day bar they move by one and by seven days. Case
    // four gives month 1→4→1→2 and day 10→3→2; case five gives 10 + 4 × 7 = 38, which stops at 28.
    for (const auto& c : cases) {
        s.startMonth = 1;  // 10 February
        s.startDay = 10;
        withDialog(120, [&](LayoutDialog& d) {
            active(d);
            QScrollBar* month = d.scrollBar(202);
            ASSERT_EQ(d.focusWidget(), month);
            for (Qt::Key k : c.monthKeys) hit(d, k);
            hit(d, Qt::Key_Tab);
            ASSERT_EQ(d.focusWidget(), d.scrollBar(203));
            for (Qt::Key k : c.dayKeys) hit(d, k);
            // The month is checked before Return closes the dialog.
            EXPECT_EQ(month->value(), c.month);
            hit(d, Qt::Key_Return);
        });
        EXPECT_FALSE(stillOpen);
        EXPECT_EQ(s.startMonth, c.month);
        EXPECT_EQ(s.startDay, c.day);
    }
    // Tab from the day bar reaches OK and Cancel; Return on Cancel stores nothing.
    s.startMonth = 1;
    // Right gives March, two Tabs reach OK, one more reaches Cancel, and Return there keeps
    // startMonth at 1.
    withDialog(120, [&](LayoutDialog& d) {
        active(d);
        hit(d, Qt::Key_Right);
        hit(d, Qt::Key_Tab);
        hit(d, Qt::Key_Tab);
        EXPECT_EQ(d.focusWidget(), d.button(1));
        hit(d, Qt::Key_Tab);
        ASSERT_EQ(d.focusWidget(), d.button(2));
        hit(d, Qt::Key_Return);
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(s.startMonth, 1);
}

// --- Colours and the calculator ---------------------------------------------------------

TEST_F(MainWindowTest, ColourDialogReturnOnItsButtons) {
    // Curve colour 8 is zeroed, so red = 255 after OK shows that the palette button set it. Cancel
    // (2) runs first and must leave it at 0.
    s.curveColours[8] = {0, 0, 0, 0};
    for (int button : {2, 1}) {
        withDialog(135, [&](LayoutDialog& d) {
            active(d);
            // Space on a palette button gives the selected curve (lesions) its colour.
            QWidget* red = d.findChild<QWidget*>("id273");
            ASSERT_TRUE(red);
            hitOn(red, Qt::Key_Space);
            QApplication::processEvents();
            hitOn(d.button(button), Qt::Key_Return);
        });
        EXPECT_FALSE(stillOpen);
        EXPECT_EQ(s.curveColours[8].red, button == 1 ? 255 : 0);
    }
}

TEST_F(MainWindowTest, CalculatorButtonsAnswerReturn) {
    s.subpopulationMode = 1;
    s.selectedFungicides = {1, 2};
    // Command 101 starts a season, and the test asserts that it is in progress before opening
    // dialog 116.
    command(101);
    ASSERT_TRUE(s.seasonInProgress);
    withDialog(116, [&](LayoutDialog& d) {
        active(d);
        // Two Returns and a Space on calculator buttons must build the expression "1R + " in field
        // 232.
        hitOn(d.button(238), Qt::Key_Return);
        hitOn(d.button(243), Qt::Key_Return);
        hitOn(d.button(244), Qt::Key_Space);
        EXPECT_EQ(d.text(232), "1R + ");
        hitOn(d.button(2), Qt::Key_Return);  // Off
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_FALSE(stillOpen);
}

// --- Names in the saved files' code page ---------------------------------------------------

TEST_F(MainWindowTest, NamesAreStoredInTheCodePageAndShownAsTyped) {
    // Each typed name is either stored as the given bytes or refused. A refused name raises one
    // message naming fungicide 1 and gets the focus back, wholly selected.
    struct Case {
        QString typed;
        const char* bytes;  // stored; empty: refused
    } cases[] = {
        {QString::fromUtf8("Gr\xC3\xBCn"), "Gr\xFCn"},
        {QString::fromUtf8("Kupfer Gr\xC3\xBCn Spezial!"), "Kupfer Gr\xFCn Spezial!"},  // 20 characters, whole
        {QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC"), "Caf\xE9 \x80"},                // the euro sign is in it
        {QString::fromUtf8("\xC5\x81\xC3\xB3"
                           "d\xC5\xBA"),
         ""},                                     // Polish letters are not
        {QString::fromUtf8("\xE6\xB0\xB4"), ""},  // nor a CJK character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        prompts.messages.clear();
        const Name before = s.fungicides[1].name;
        withDialog(110, [&](LayoutDialog& d) {
            active(d);
            while (d.select(157)->current() != 0) d.select(157)->step(+1);
            QApplication::processEvents();
            d.focusField(173);
            typeKeys(d, c.typed);
            hit(d, Qt::Key_Return);
            // A name that is accepted closes the dialog; the rest of the lambda checks a refusal.
            if (*c.bytes) return;
            ASSERT_TRUE(d.isVisible());
            ASSERT_EQ(prompts.messages.size(), 1u);
            EXPECT_TRUE(prompts.messages[0].text.contains("Name of fungicide 1"))
                << prompts.messages[0].text.toStdString();
            EXPECT_EQ(d.focusWidget(), d.edit(173));
            EXPECT_EQ(selected(d, 173), d.text(173));
        });
        if (!*c.bytes) {
            EXPECT_TRUE(stillOpen);
            EXPECT_EQ(s.fungicides[1].name, before);
            continue;
        }
        EXPECT_FALSE(stillOpen);
        EXPECT_EQ(nameString(s.fungicides[1].name), c.bytes);
        // Shown back as typed: the field (padded), the other dialogs and the View menu.
        withDialog(110, [&](LayoutDialog& d) {
            active(d);
            while (d.select(157)->current() != 0) d.select(157)->step(+1);
            QApplication::processEvents();
            // leftJustified(20) pads with blanks up to the field's 20-character limit.
            EXPECT_EQ(d.text(173), c.typed.leftJustified(20));
            QString item;
            // itemText writes the select control's entry 0 into item.
            d.select(157)->itemText(0, item);
            EXPECT_EQ(item, c.typed);
            d.reject();
        });
        withDialog(111, [&](LayoutDialog& d) {
            active(d);
            EXPECT_EQ(d.text(201), c.typed);
            d.reject();
        });
        // View menu item 123 shows fungicide 1's name followed by " Residue".
        EXPECT_EQ(itemText(123), c.typed + " Residue");
    }
}

// A name typed with trailing blanks is stored with them, but shown trimmed in menu items 122+f and
// 126+f, in text 200+f of dialog 111, and on radio button 283+f of the colour dialog.
TEST_F(MainWindowTest, PaddedNamesAreShownWithoutTheirBlanks) {
    withDialog(110, [&](LayoutDialog& d) {
        active(d);
        d.focusField(173);
        typeKeys(d, "Mancozeb   ");
        hit(d, Qt::Key_Return);
    });
    ASSERT_FALSE(stillOpen);
    // Finds which fungicide received the padded name; 0 means none did.
    const int f = [&] {
        for (int k = 1; k <= 4; ++k)
            if (nameString(s.fungicides[k].name) == "Mancozeb   ") return k;
        return 0;
    }();
    ASSERT_NE(f, 0) << "the padding is kept in the scenario";
    EXPECT_EQ(itemText(122 + f), "Mancozeb Residue");
    EXPECT_EQ(itemText(126 + f), "Mancozeb Resistance (%)");
    withDialog(111, [&](LayoutDialog& d) {
        active(d);
        EXPECT_EQ(d.text(200 + f), "Mancozeb");
        d.reject();
    });
    withDialog(135, [&](LayoutDialog& d) {
        active(d);
        auto* residue = d.findChild<QRadioButton*>(QString("id%1").arg(283 + f));
        ASSERT_TRUE(residue);
        EXPECT_EQ(residue->text(), "Mancozeb");
        d.reject();
    });
}

// --- Nothing covers or cuts a text ----------------------------------------------------------

TEST_F(MainWindowTest, FieldsAndTextsStandApartAndWhole) {
    setName(s.fungicides[1].name, "Kupfer Gr\xFCn Spezial!");  // twenty characters
    setName(s.fungicides[2].name, "Dicarboximide       ");     // padded as a saved file may hold it
    s.fixedCosts = 1234.5;                                     // "1234.50": seven characters, right-aligned
    s.maximumRevenue = 9999.99;
    // Each listed dialog is opened with these long values, and its labels, fields and radio
    // buttons are checked for fit and overlap.
    for (int command : {108, 109, 110, 111, 112, 113, 117, 119, 120, 121, 135}) {
        SCOPED_TRACE(::testing::Message() << "command " << command);
        withDialog(command, [&](LayoutDialog& d) {
            active(d);
            const auto labels = d.findChildren<QLabel*>();
            const auto edits = d.findChildren<QLineEdit*>();
            const QRect inside = d.rect();
            for (QLabel* l : labels) {
                // Hidden or empty labels are skipped.
                if (!l->isVisible() || l->text().isEmpty()) continue;
                SCOPED_TRACE(l->text().toStdString());
                // A label narrower than its size hint would cut its text.
                EXPECT_GE(l->width(), l->sizeHint().width()) << "cut";
                EXPECT_TRUE(inside.contains(l->geometry())) << "beyond the dialog's edge";
                for (QLineEdit* e : edits) {
                    if (!e->isVisible()) continue;
                    EXPECT_FALSE(e->geometry().intersects(l->geometry())) << e->objectName().toStdString();
                    // A text after a field keeps a gap from it.
                    const int centre = l->geometry().center().y();
                    // A label counts as following a field when it starts to the field's right and
                    // its vertical centre lies within the field's rows. It must then start at
                    // least 3 pixels past the field's right edge.
                    if (l->x() > e->x() && centre >= e->y() && centre <= e->geometry().bottom()) {
                        EXPECT_GE(l->x(), e->geometry().right() + 3) << e->objectName().toStdString();
                    }
                }
            }
            for (QLineEdit* e : edits) {
                if (!e->isVisible()) continue;
                EXPECT_TRUE(inside.contains(e->geometry()));
                // The whole text fits (the shown text of a right-aligned field too).
                const int frame = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e);
                const int text = e->fontMetrics().horizontalAdvance(e->text().trimmed());
                EXPECT_LE(text, e->width() - 2 * frame - 4)
                    << e->objectName().toStdString() << " " << e->text().toStdString();
            }
            for (auto* r : d.findChildren<QRadioButton*>()) {
                if (!r->isVisible()) continue;
                EXPECT_GE(r->width(), r->sizeHint().width()) << r->text().toStdString();
                EXPECT_TRUE(inside.contains(r->geometry())) << r->text().toStdString();
                // Only visible, direct children of the dialog that are not labels are checked for
                // overlap with the radio button.
                for (auto* other : d.findChildren<QWidget*>())
                    if (other != r && other->parent() == &d && other->isVisible() && !qobject_cast<QLabel*>(other) &&
                        other->geometry().intersects(r->geometry()))
                        ADD_FAILURE() << r->text().toStdString() << " covers " << other->objectName().toStdString();
            }
            d.reject();
        });
    }
}
