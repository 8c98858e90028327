// The select control, and the fungicide selection, characteristics and
// resistance dialogs driven through the main window's commands.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QSignalSpy>

#include <cmath>

#include "model/fungicide_store.h"
#include "ui/dialogs/select_control.h"
#include "ui_fixture.h"

using namespace sporavel;
using namespace sporavel::desktop;
using sporavel::testing::MainWindowTest;

namespace {

// --- The select control -----------------------------------------------------------

struct Spinner {
    SelectControl control;
    // The spy must be declared after `control`, because members are built in declaration order and
    // the spy connects to the control's address.
    QSignalSpy changes{&control, &SelectControl::selectionChanged};
    // Sizes the control to 160 by 30 so the test clicks land as intended: x 150, y 25 falls inside
    // it and x 500 falls outside it. It then adds `items` entries named "item 0" to "item n-1", so
    // itemText(3) reads "item 3".
    explicit Spinner(int items) {
        control.resize(160, 30);
        for (int i = 0; i < items; ++i) control.addItem(QString("item %1").arg(i));
    }
    // The notifications that have arrived.
    int told() {
        // Notifications arrive only once the event loop runs, so the spy's count is read after
        // pending events are processed.
        QApplication::processEvents();
        return static_cast<int>(changes.count());
    }
    void release(Qt::Key key, bool autoRepeat = false) {
        // The control steps when a key is released. Passing `autoRepeat` lets a test send the
        // releases that a held key produces.
        QKeyEvent e(QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
        // The event is delivered synchronously and straight to the control, so it needs no focus
        // or active window.
        QApplication::sendEvent(&control, &e);
    }
};

// Four items, so every step wraps modulo 4. A left click from 3 steps on to 0.
TEST(SelectControl, StepsWrapAroundBothWays) {
    Spinner s(4);
    s.control.setCurrent(3);
    QTest::mouseClick(&s.control, Qt::LeftButton);
    EXPECT_EQ(s.control.current(), 0);
    s.release(Qt::Key_Right);  // Right and Down step back
    EXPECT_EQ(s.control.current(), 3);
    s.release(Qt::Key_Down);
    EXPECT_EQ(s.control.current(), 2);
    s.release(Qt::Key_Left);  // Left and Up step on
    s.release(Qt::Key_Up);
    EXPECT_EQ(s.control.current(), 0);
    s.release(Qt::Key_A);  // other keys do nothing
    // A right click leaves the item unchanged.
    QTest::mouseClick(&s.control, Qt::RightButton);
    EXPECT_EQ(s.control.current(), 0);
    // A held key steps once, when it is let go.
    s.release(Qt::Key_Left, true);
    s.release(Qt::Key_Left, true);
    s.release(Qt::Key_Left);
    EXPECT_EQ(s.control.current(), 1);
    // Notifications come after the event, one per step and per setCurrent.
    EXPECT_EQ(s.changes.count(), 0);
    // Seven notifications: one for setCurrent(3), one for the click, one each for Right, Down,
    // Left and Up, and one for the final Left release.
    EXPECT_EQ(s.told(), 7);
}

TEST(SelectControl, SetCurrentOutOfRangeKeepsTheItemButTells) {
    Spinner s(4);
    EXPECT_EQ(s.control.current(), -1);
    s.control.setCurrent(2);
    s.control.setCurrent(7);
    EXPECT_EQ(s.control.current(), 2);
    s.control.setCurrent(4);
    s.control.setCurrent(-2);
    EXPECT_EQ(s.control.current(), 2);
    s.control.setCurrent(-1);  // no text at all
    EXPECT_EQ(s.control.current(), -1);
    // Five notifications, one for each setCurrent call above, including the three that kept item
    // 2.
    EXPECT_EQ(s.told(), 5);
    // From no item, previous is the last.
    s.release(Qt::Key_Down);
    // Stepping back from -1 wraps to the last item, index 3.
    EXPECT_EQ(s.control.current(), 3);

    QString text = "left over";
    // An index past the end returns false and empties the text passed in.
    EXPECT_FALSE(s.control.itemText(4, text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(s.control.itemText(3, text));
    EXPECT_EQ(text, "item 3");
    EXPECT_EQ(s.control.count(), 4);

    Spinner empty(0);
    // With no items, neither a click nor a key selects anything.
    QTest::mouseClick(&empty.control, Qt::LeftButton);
    empty.release(Qt::Key_Down);
    EXPECT_EQ(empty.control.current(), -1);
}

TEST(SelectControl, ReleasingOffTheControlDoesNotStep) {
    Spinner s(4);
    s.control.setCurrent(1);
    // The press starts inside the control but the release is at x 500, beyond its 160-pixel width,
    // so no step happens.
    QTest::mousePress(&s.control, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(&s.control, Qt::LeftButton, Qt::NoModifier, QPoint(500, 5));
    EXPECT_EQ(s.control.current(), 1);
    // A complete click inside the control steps on from 1 to 2.
    QTest::mouseClick(&s.control, Qt::LeftButton, Qt::NoModifier, QPoint(150, 25));
    EXPECT_EQ(s.control.current(), 2);
}

TEST(SelectControl, PictureIsTheTwoArrows) {
    const QImage p = SelectControl::picture();
    ASSERT_EQ(p.size(), QSize(16, 16));
    // Row 0 is FEFF: only the eighth pixel from the left is black.
    for (int x = 0; x < 16; ++x) EXPECT_EQ(p.pixel(x, 0) == qRgb(0, 0, 0), x == 7) << x;
    // Row 12 is FCCF: 1111 1100 1100 1111.
    const char* row12 = "1111110011001111";
    // Row 12 is checked for white pixels exactly where the pattern string holds '1'.
    for (int x = 0; x < 16; ++x) EXPECT_EQ(p.pixel(x, 12) == qRgb(255, 255, 255), row12[x] == '1') << x;
}

// --- Fungicide selection ------------------------------------------------------------

TEST_F(MainWindowTest, SelectionChoosesTwoFungicides) {
    // Each case gives the selection before opening, the clicks on each select control and the pair
    // expected after OK. There are five items (None plus four fungicides), so clicks wrap modulo
    // 5. For example, 3 plus 4 clicks gives 7 mod 5 = 2.
    struct Case {
        int first, second;  // the selection before
        int clicks158, clicks159;
        int storedFirst, storedSecond;
    } cases[] = {
        {1, 2, 1, 2, 2, 4},  // plain steps
        {4, 0, 1, 0, 0, 0},  // wrap to "None" in both
        {3, 1, 0, 2, 3, 0},  // the same fungicide twice: the second becomes None
        {0, 3, 0, 4, 0, 2},  // None first keeps the order
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << "," << c.second);
        s.selectedFungicides = {static_cast<std::int16_t>(c.first), static_cast<std::int16_t>(c.second)};
        // While the selection dialog is open, the help context is the dialog's own command number.
        withDialog(108, [&](LayoutDialog& d) {
            EXPECT_EQ(doc.helpContext, 108);
            SelectControl* first = d.select(158);
            SelectControl* second = d.select(159);
            ASSERT_TRUE(first && second);
            QString text;
            // Index 0 is "None" and indexes 1 to 4 are the fungicides, so an item index equals a
            // fungicide number.
            ASSERT_EQ(first->count(), 5);
            EXPECT_TRUE(first->itemText(0, text));
            EXPECT_EQ(text, "None");
            EXPECT_TRUE(second->itemText(4, text));
            EXPECT_EQ(text, "Sterol-inhibitor");
            EXPECT_EQ(first->current(), c.first);
            EXPECT_EQ(second->current(), c.second);
            for (int i = 0; i < c.clicks158; ++i) QTest::mouseClick(first, Qt::LeftButton);
            for (int i = 0; i < c.clicks159; ++i) QTest::mouseClick(second, Qt::LeftButton);
            // Button 1 is OK and button 2 is Cancel, as the cancel branch below shows.
            press(d, 1);
        });
        EXPECT_FALSE(stillOpen);
        EXPECT_EQ(s.selectedFungicides[0], c.storedFirst);
        EXPECT_EQ(s.selectedFungicides[1], c.storedSecond);
        EXPECT_EQ(doc.helpContext, doc.baseHelpContext);
    }
    // Cancel keeps the selection.
    withDialog(108, [&](LayoutDialog& d) {
        QTest::mouseClick(d.select(158), Qt::LeftButton);
        press(d, 2);
    });
    // The last loop case stored {0, 2}. The click made before Cancel changes neither value.
    EXPECT_EQ(s.selectedFungicides[0], 0);
    EXPECT_EQ(s.selectedFungicides[1], 2);
    EXPECT_EQ(doc.helpContext, doc.baseHelpContext);
}

// --- Fungicide characteristics ---------------------------------------------------------

// Shows fungicide f (1..4) as the user would, through the select control.
void showFungicide(LayoutDialog& d, int f) {
    // The control's index is the fungicide number minus one.
    SelectControl* control = d.select(157);
    while (control->current() != f - 1) QTest::mouseClick(control, Qt::LeftButton);
    // Lets the dialog handle the selection change before the test reads or types into the page.
    QApplication::processEvents();
}

// The twelve value fields of a characteristics page. 186 is the cost, as the cost edits below
// show.
const int kValueIds[] = {186, 174, 175, 176, 177, 179, 180, 181, 182, 183, 184, 185};

TEST_F(MainWindowTest, CharacteristicsShowAPageAndRoundItOnOk) {
    s.fungicides[1].ed50SporeMortality = 1.0 / 3.0;
    s.fungicides[1].mutationRate = 0.00001;   // shown as 0.0000, kept
    s.fungicides[1].resistanceLevel = 100.0;  // "100.00" is longer than the field's limit
    s.fungicides[3].cost = 1.0 / 3.0;         // never shown: kept whole
    withDialog(110, [&](LayoutDialog& d) {
        showFungicide(d, 1);
        // The name field has the focus on opening; a click on the select control takes it.
        EXPECT_EQ(doc.helpContext, d.focusWidget() == d.edit(173) ? 173 : 110);
        EXPECT_EQ(doc.baseHelpContext, 110);
        EXPECT_EQ(d.text(173), "Dithiocarbamate     ");
        EXPECT_EQ(d.text(186), "2.00 ");
        // 1/3 is shown to two decimals and is stored as 0.33 on OK, because OK reads the shown
        // text back.
        EXPECT_EQ(d.text(176), "0.33");
        EXPECT_EQ(d.text(181), "  0.0000");
        EXPECT_EQ(d.text(182), "100.00");
        EXPECT_EQ(d.text(177), "1.13");
        EXPECT_EQ(d.edit(173)->maxLength(), 20);
        EXPECT_EQ(d.edit(186)->maxLength(), 5);
        EXPECT_EQ(d.edit(174)->maxLength(), 4);
        EXPECT_EQ(d.edit(181)->maxLength(), 8);
        type(d, 175, "0.555");  // four characters are read
        press(d, 1);
    });
    EXPECT_FALSE(stillOpen);
    const FungicideRecord& f = s.fungicides[1];
    EXPECT_EQ(nameString(f.name), "Dithiocarbamate     ");
    EXPECT_DOUBLE_EQ(f.ed50SporeMortality, 0.33);
    EXPECT_DOUBLE_EQ(f.mutationRate, 0.00001);
    EXPECT_DOUBLE_EQ(f.resistanceLevel, 100.0);
    EXPECT_DOUBLE_EQ(f.weatheringRate, 0.55);
    EXPECT_EQ(s.fungicides[3].cost, 1.0 / 3.0);
    EXPECT_EQ(doc.helpContext, 316);
    EXPECT_EQ(doc.baseHelpContext, 316);
    EXPECT_EQ(itemText(123), "Dithiocarbamate Residue");  // the menu shows the name without its padding
}

TEST_F(MainWindowTest, CharacteristicsKeepEditsAcrossFungicidesUntilOk) {
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        withDialog(110, [&](LayoutDialog& d) {
            showFungicide(d, 2);
            type(d, 186, "7.5");
            showFungicide(d, 4);
            EXPECT_EQ(d.text(173), "Sterol-inhibitor    ");
            type(d, 173, "Strobilurin");
            showFungicide(d, 2);  // the typed cost is still there
            EXPECT_EQ(d.text(186), "7.50 ");
            showFungicide(d, 4);
            EXPECT_EQ(d.text(173), "Strobilurin         ");
            press(d, ok ? 1 : 2);
        });
        // On Cancel, fungicide 2 keeps its cost of 3.0 and fungicide 4 keeps its unpadded name.
        // Only OK stores the edits, including the padded name.
        EXPECT_EQ(s.fungicides[2].cost, ok ? 7.5 : 3.0);
        EXPECT_EQ(nameString(s.fungicides[4].name), ok ? "Strobilurin         " : "Sterol-inhibitor");
        EXPECT_EQ(doc.helpContext, 316);
    }
    // The View menu shows the new name; the dialog opens where it was left.
    EXPECT_EQ(itemText(126), "Strobilurin Residue");
    EXPECT_EQ(itemText(130), "Strobilurin Resistance (%)");
    withDialog(110, [&](LayoutDialog& d) {
        // Index 3 is fungicide 4, the page that was open when the dialog last closed.
        EXPECT_EQ(d.select(157)->current(), 3);
        EXPECT_EQ(d.text(173), "Strobilurin         ");
        type(d, 173, "Mancozeb");
        press(d, 1);
    });
    EXPECT_EQ(itemText(126), "Mancozeb Residue");
}

TEST_F(MainWindowTest, CharacteristicsRefusalShowsTheFungicideAndField) {
    withDialog(110, [&](LayoutDialog& d) {
        showFungicide(d, 2);
        type(d, 179, "0");
        showFungicide(d, 3);
        type(d, 186, "9");
        // OK is refused because of the zero typed on fungicide 2. The dialog stays open, switches
        // back to that page (index 1) and focuses the bad field.
        press(d, 1);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.select(157)->current(), 1);
        EXPECT_EQ(d.text(179), "0.00");
        EXPECT_EQ(d.focusWidget(), d.edit(179));
        // Mended, OK stores both pages.
        type(d, 179, "2");
        // The cost typed on fungicide 3 before the refusal is stored along with the mended field.
        press(d, 1);
    });
    EXPECT_FALSE(stillOpen);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "ED50 Inhib. of Les. Devel. of Dicarboximide must be greater than 0.");
    EXPECT_EQ(s.fungicides[2].ed50LesionDevelopment, 2.0);
    EXPECT_EQ(s.fungicides[3].cost, 9.0);
}

TEST_F(MainWindowTest, CharacteristicsFieldsHaveTheirOwnHelpTopics) {
    int topicAsked = 0;
    withDialog(110, [&](LayoutDialog& d) {
        // The dialog is activated and the test waits for it, so that setFocus below produces the
        // focus changes the help context follows.
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        for (int id : {173, 176, 181, 185}) {
            d.edit(id)->setFocus();
            QApplication::processEvents();
            EXPECT_EQ(doc.helpContext, id);
        }
        d.select(157)->setFocus();  // not a field: back to the dialog's topic
        QApplication::processEvents();
        EXPECT_EQ(doc.helpContext, 110);
        d.edit(180)->setFocus();
        QApplication::processEvents();
        topicAsked = doc.helpContext;
        // F1 opens the help window on the focused field's topic (180) and leaves the dialog open.
        QTest::keyClick(d.edit(180), Qt::Key_F1);
        EXPECT_TRUE(window->helpWindow());
        EXPECT_TRUE(d.isVisible());
        press(d, 2);
    });
    EXPECT_EQ(topicAsked, 180);
    // After the dialog closes, both the current and the base help context are 316.
    EXPECT_EQ(doc.helpContext, 316);
    EXPECT_EQ(doc.baseHelpContext, 316);
}

// --- Fungicide resistance -----------------------------------------------------------

TEST_F(MainWindowTest, ResistanceShowsAndStoresTheFourPercentages) {
    // Fungicide 4's value is shown rounded to "  0.0000". Because that field is not typed into,
    // the unrounded value is kept.
    s.fungicides[4].resistancePercent = 0.00001;
    withDialog(111, [&](LayoutDialog& d) {
        EXPECT_EQ(doc.helpContext, 111);
        EXPECT_EQ(d.text(201), "Dithiocarbamate");
        EXPECT_EQ(d.text(204), "Sterol-inhibitor");
        EXPECT_EQ(d.text(301), "  0.0000");
        EXPECT_EQ(d.text(302), "  0.0001");
        EXPECT_EQ(d.text(304), "  0.0000");
        EXPECT_EQ(d.edit(303)->maxLength(), 8);
        type(d, 301, "12.5");
        // Only the first eight characters, "1.234567", are read.
        type(d, 303, "1.234567891");  // eight characters are read
        press(d, 1);
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(s.fungicides[1].resistancePercent, 12.5);
    EXPECT_EQ(s.fungicides[2].resistancePercent, 0.0001);
    EXPECT_EQ(s.fungicides[3].resistancePercent, 1.234567);
    EXPECT_EQ(s.fungicides[4].resistancePercent, 0.00001);
    EXPECT_EQ(doc.helpContext, doc.baseHelpContext);

    withDialog(111, [&](LayoutDialog& d) {
        // 150 is out of range, so OK is refused and focus goes to that field. The 50 typed into
        // field 301 is not stored either.
        type(d, 302, "150");
        type(d, 301, "50");
        press(d, 1);
        EXPECT_EQ(d.focusWidget(), d.edit(302));
    });
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "Resistance to Dicarboximide must lie between 0 and 100.");
    EXPECT_EQ(s.fungicides[1].resistancePercent, 12.5);
    EXPECT_EQ(s.fungicides[2].resistancePercent, 0.0001);
}

// --- Hostile texts in every field ------------------------------------------------------

// What the model must never be given, whatever was typed.
void expectUsable(const Scenario& s) {
    // Checks every real fungicide: the seven values listed first must be finite; the ED50s and
    // resistance level must be finite and positive; the mutation rate and resistance percentage
    // must lie within 0 to 100; and the name must be at most 20 characters.
    for (int f = 1; f <= kRealFungicides; ++f) {
        const FungicideRecord& r = s.fungicides[f];
        for (double v : {r.cost, r.depositFactor, r.weatheringRate, r.doseResponseSlope, r.fitnessSporeSurvival,
                         r.fitnessLesionDevelopment, r.fitnessSporulation})
            EXPECT_TRUE(std::isfinite(v)) << f;
        for (double v : {r.ed50SporeMortality, r.ed50LesionDevelopment, r.ed50Sporulation, r.resistanceLevel})
            EXPECT_TRUE(std::isfinite(v) && v > 0) << f << ": " << v;
        for (double v : {r.mutationRate, r.resistancePercent}) EXPECT_TRUE(v >= 0 && v <= 100) << f << ": " << v;
        EXPECT_LE(nameString(r.name).size(), 20u);
    }
}

TEST_F(MainWindowTest, HostileTextsNeverReachTheModel) {
    // The last text is 80 nines.
    const QString texts[] = {"", "abc", "-0", "0", "1e999", "nan", QString("1e") + QString(78, '9'), QString(80, '9')};
    struct Field {
        int command, page, id;
    };
    std::vector<Field> fields;
    // Pages 1 and 4 only, since `page` steps by 3.
    for (int page = 1; page <= 4; page += 3) {
        fields.push_back({110, page, 173});
        for (int id : kValueIds) fields.push_back({110, page, id});
    }
    // The resistance dialog has no pages. Page 0 skips showFungicide.
    for (int id = 301; id <= 304; ++id) fields.push_back({111, 0, id});
    for (const Field& f : fields) {
        for (const QString& text : texts) {
            SCOPED_TRACE(::testing::Message() << f.id << " on " << f.page << ": \"" << text.toStdString() << '"');
            // The message count is taken before each attempt, so each refusal is counted once.
            const std::size_t before = prompts.messages.size();
            withDialog(f.command, [&](LayoutDialog& d) {
                if (f.page) showFungicide(d, f.page);
                type(d, f.id, text);
                press(d, 1);
            });
            // A refusal always says why, and only a refusal keeps it open.
            EXPECT_EQ(stillOpen, prompts.messages.size() == before + 1);
            expectUsable(s);
        }
    }
    // A long text is read up to the field's limit, even where the field
    // showed a longer number before (1e99).
    EXPECT_EQ(s.fungicides[4].ed50SporeMortality, 9999.0);
    // The resistance level keeps five nines where the ED50 keeps four. Each field reads up to its
    // own limit, and these are the values left by the last text, the 80 nines.
    EXPECT_EQ(s.fungicides[1].resistanceLevel, 99999.0);
    EXPECT_EQ(nameString(s.fungicides[4].name), std::string(20, '9'));
}

}  // namespace
