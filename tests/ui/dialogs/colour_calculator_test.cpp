// The colour choices dialog and the subpopulation calculator, driven through
// the main window's commands; the calculator's arithmetic also on its own.
#include <gtest/gtest.h>

#include <QMenu>
#include <QRadioButton>

#include <cmath>
#include <optional>
#include <vector>

#include "ui/dialogs/calculator.h"
#include "ui_fixture.h"

using namespace sporavel;
using namespace sporavel::desktop;
using sporavel::testing::MainWindowTest;

namespace {

// Subpopulation k holds 2^k sporulating lesions, so a sum spells out the set.
Compartment powersOfTwo() {
    Compartment c;
    for (int k = 0; k < kMaxSubpopulations; ++k) c.rows[k].amount = std::ldexp(1.0, k);
    return c;
}

double setOf(std::initializer_list<int> ks) {
    double sum = 0;
    for (int k : ks) sum += std::ldexp(1.0, k);
    return sum;
}

struct ExpressionCase {
    const char* expression;
    bool sixteen;
    std::optional<double> sum;  // nothing: "Error"
};

}  // namespace

TEST(CalculatorRule, ExpressionsNameTheirSubpopulations) {
    const Compartment amounts = powersOfTwo();
    const ExpressionCase cases[] = {
        {"1R + 2S", true, setOf({8, 9, 10, 11})},
        {"(1R | 2R) + 3S", true, setOf({4, 5, 8, 9, 12, 13})},
        {"1S | 1R", true, 65535},
        {"1R + 2S + 3R + 4S", true, setOf({10})},
        {"1R + 1S", true, 0},  // an empty set is a result, not an error
        {"((((((((((1R))))))))))", true, setOf({8, 9, 10, 11, 12, 13, 14, 15})},
        // Text after a complete expression is ignored, and so is an operator
        // that lacks its blanks.
        {"4R)", true, setOf({1, 3, 5, 7, 9, 11, 13, 15})},
        {"4R +", true, setOf({1, 3, 5, 7, 9, 11, 13, 15})},
        {"4R+1R", true, setOf({1, 3, 5, 7, 9, 11, 13, 15})},
        // Four subpopulations: bit 2 is the first selected fungicide, bit 1 the second.
        {"1R", false, setOf({2, 3})},
        {"2S", false, setOf({0, 2})},
        {"1S | 2R", false, setOf({0, 1, 3})},
        // Malformed.
        {"1", true, std::nullopt},
        {"1R + ", true, std::nullopt},
        {"( 1R", true, std::nullopt},
        {"(1R", true, std::nullopt},
        {"", true, std::nullopt},
        {"R", true, std::nullopt},
        {"1r", true, std::nullopt},
        {"5R", true, std::nullopt},
        {"3R", false, std::nullopt},
        {"()", true, std::nullopt},
        {" | 1R", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        const auto sum = calculator::evaluate(c.expression, c.sixteen, amounts);
        ASSERT_EQ(sum.has_value(), c.sum.has_value());
        if (sum) {
            EXPECT_EQ(*sum, *c.sum);
        }
    }
    // Deep nesting of a long text is an error, not a crash.
    EXPECT_FALSE(calculator::evaluate(std::string(100000, '('), true, amounts));
}

TEST(CalculatorRule, ResultsReadAsShortNumbers) {
    Compartment c;
    c.rows[8].amount = 1234567.0;
    c.rows[9].amount = 0.25;
    EXPECT_EQ(calculator::resultText("1R", true, c), "1.23457e+06");
    EXPECT_EQ(calculator::resultText("1R + 4R", true, c), "0.25");
    EXPECT_EQ(calculator::resultText("1S", true, c), "0");
    EXPECT_EQ(calculator::resultText("1", true, c), "Error");
}

// --- The calculator dialog --------------------------------------------------------

namespace {

struct Presses {
    std::vector<int> buttons;
    const char* shown;  // what the display shows afterwards
};

class CalculatorTest : public MainWindowTest {
protected:
    // Starts a season and gives subpopulation k 2^k sporulating lesions.
    void startSeason(int mode, std::array<std::int16_t, 2> selected) {
        s.subpopulationMode = static_cast<std::int16_t>(mode);
        s.selectedFungicides = selected;
        command(101);
        ASSERT_TRUE(s.seasonInProgress);
        s.lifeCycle.sporulatingLesions = powersOfTwo();
    }
    void presses(LayoutDialog& d, const std::vector<int>& ids) {
        for (int id : ids) press(d, id);
    }
    bool calculatorInMenu() { return window->popup(2)->actions().contains(window->action(116)); }
};

}  // namespace

TEST_F(CalculatorTest, ButtonsBuildAndEvaluateExpressions) {
    startSeason(1, {1, 2});
    ASSERT_TRUE(calculatorInMenu());
    const Presses cases[] = {
        {{238, 243, 244, 239, 242}, "1R + 2S"},
        {{238, 243, 244, 239, 242, 246}, "3840"},
        {{233, 238, 243, 245, 239, 243, 234, 244, 240, 242, 246}, "13104"},
        {{238, 242, 245, 238, 243, 246}, "65535"},
        {{241, 243, 246}, "43690"},
        {{238, 246}, "Error"},
        {{238, 243, 244, 246}, "Error"},
        {{233, 238, 243, 246}, "Error"},
        // The next button after a result starts a new expression.
        {{238, 243, 246, 238}, "1"},
        {{238, 246, 236}, ""},
        // "CE" takes one character, "C" all.
        {{238, 243, 244, 235}, "1R +"},
        {{238, 243, 244, 235, 235, 235, 235, 235}, ""},
        {{238, 243, 236}, ""},
        // Eight " + " fill the 24 characters; more is refused.
        {std::vector<int>(8, 244), " +  +  +  +  +  +  +  + "},
        {std::vector<int>(9, 244), " +  +  +  +  +  +  +  + "},
        {{244, 244, 244, 244, 244, 244, 244, 238, 243, 233}, " +  +  +  +  +  +  + 1R("},
        {{244, 244, 244, 244, 244, 244, 244, 238, 243, 233, 234}, " +  +  +  +  +  +  + 1R("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        withDialog(116, [&](LayoutDialog& d) {
            EXPECT_EQ(d.text(232), "");  // nothing is kept from the last time
            presses(d, c.buttons);
            EXPECT_EQ(d.text(232), c.shown);
            press(d, 2);
        });
        EXPECT_FALSE(stillOpen);
    }
}

TEST_F(CalculatorTest, OpensDuringASeasonAndOffRestoresTheMenu) {
    // Without a season there is neither a menu item nor a dialog.
    EXPECT_FALSE(calculatorInMenu());
    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            opened = true;
            w->close();
        }
    });
    command(116);
    EXPECT_FALSE(opened);

    startSeason(1, {3, 4});
    const int base = doc.baseHelpContext;
    doc.helpContext = 555;  // the calculator has no topic of its own
    withDialog(116, [&](LayoutDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Subpopulation Calculator");
        EXPECT_EQ(doc.helpContext, 555);
        EXPECT_FALSE(window->action(116)->isEnabled());
        // Sixteen subpopulations: a button for each of the four fungicides.
        EXPECT_EQ(d.button(238)->text(), "&1 Dithiocarbamate");
        EXPECT_EQ(d.button(239)->text(), "&2 Dicarboximide");
        EXPECT_EQ(d.button(240)->text(), "&3 Benzimidazole");
        EXPECT_EQ(d.button(241)->text(), "&4 Sterol-inhibitor");
        // The buttons' characters work as keys, as in a pocket calculator.
        QTest::keyClicks(&d, "(1ro2R)");
        EXPECT_EQ(d.text(232), "(1R | 2R)");
        QTest::keyClicks(&d, "aa3s=");
        EXPECT_EQ(d.text(232), "Error");
        QTest::keyClicks(&d, "e3s=");
        EXPECT_EQ(d.text(232), "13107");
        press(d, 2);
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(doc.helpContext, base);
    EXPECT_TRUE(window->action(116)->isEnabled());
    EXPECT_TRUE(calculatorInMenu());
}

TEST_F(CalculatorTest, FourSubpopulationsFollowTheSelectedFungicides) {
    struct Case {
        std::array<std::int16_t, 2> selected;
        const char* first;
        const char* second;
        std::vector<int> buttons;
        const char* shown;
    } cases[] = {
        // Fungicide 2 owns bit 2, fungicide 4 bit 1.
        {{2, 4}, "&1 Dicarboximide", "&2 Sterol-inhibitor", {238, 243, 246}, "12"},
        {{2, 4}, "&1 Dicarboximide", "&2 Sterol-inhibitor", {239, 242, 246}, "5"},
        // Without a second fungicide its button appends nothing.
        {{3, 0}, "&1 Benzimidazole", "Unused", {238, 243, 244, 239, 242}, "1R + S"},
        {{0, 3}, "Unused", "&2 Benzimidazole", {238, 239, 243, 246}, "10"},
    };
    startSeason(0, {2, 4});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        s.selectedFungicides = c.selected;  // the calculator reads them as it opens
        withDialog(116, [&](LayoutDialog& d) {
            EXPECT_EQ(d.button(238)->text(), c.first);
            EXPECT_EQ(d.button(239)->text(), c.second);
            EXPECT_TRUE(d.button(240)->isHidden());
            EXPECT_TRUE(d.button(241)->isHidden());
            presses(d, c.buttons);
            EXPECT_EQ(d.text(232), c.shown);
            press(d, 2);
        });
    }
}

// --- The colour choices dialog ------------------------------------------------------

namespace {

constexpr int kLesions = 8;

QColor colourOf(const Colour& c) { return QColor(c.red, c.green, c.blue); }

// Whether the checked mark of View item `id` is drawn in `colour`.
bool markHasColour(desktop::MainWindow& w, int id, QColor colour) {
    const QIcon icon = w.action(id)->icon();
    const QSize size = icon.availableSizes(QIcon::Normal, QIcon::On).value(0, QSize(16, 16));
    const QImage image = icon.pixmap(size, QIcon::Normal, QIcon::On).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb()) return true;
    return false;
}

QColor shownColour(QWidget* w) { return w->grab().toImage().pixelColor(w->width() / 2, w->height() / 2); }

QRadioButton* radio(LayoutDialog& d, int id) { return d.findChild<QRadioButton*>(QString("id%1").arg(id)); }

void clickPalette(LayoutDialog& d, int id) {
    QWidget* b = d.control(id) ? d.control(id) : d.findChild<QWidget*>(QString("id%1").arg(id));
    ASSERT_TRUE(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();  // the button posts its choice
}

}  // namespace

TEST_F(MainWindowTest, ColourRadiosMoveOnWhenClickedAgain) {
    withDialog(135, [&](LayoutDialog& d) {
        EXPECT_EQ(doc.helpContext, 135);
        EXPECT_EQ(radio(d, 284)->text(), "Dithiocarbamate");
        EXPECT_EQ(radio(d, 291)->text(), "Sterol-inhibitor");
        EXPECT_TRUE(radio(d, 292)->isChecked());
        // Lesions is selected; clicking it again moves to % Loss, and then
        // round to the first residue.
        radio(d, 292)->click();
        EXPECT_TRUE(radio(d, 293)->isChecked());
        radio(d, 293)->click();
        EXPECT_TRUE(radio(d, 284)->isChecked());
        EXPECT_EQ(d.focusWidget(), radio(d, 284));
        radio(d, 287)->click();
        EXPECT_TRUE(radio(d, 287)->isChecked());
        radio(d, 287)->click();
        EXPECT_TRUE(radio(d, 288)->isChecked());
        EXPECT_EQ(d.focusWidget(), radio(d, 288));
        int checked = 0;
        for (int id = 284; id <= 293; ++id) checked += radio(d, id)->isChecked();
        EXPECT_EQ(checked, 1);
        press(d, 2);
    });
}

TEST_F(MainWindowTest, PaletteButtonsPaintTheirColoursAndSetTheSelectedCurve) {
    const std::pair<int, QColor> palette[] = {
        {268, QColor(0, 0, 0)},       {269, QColor(128, 128, 128)}, {270, QColor(192, 192, 192)},
        {271, QColor(255, 255, 255)}, {272, QColor(128, 0, 0)},     {273, QColor(255, 0, 0)},
        {274, QColor(128, 128, 0)},   {275, QColor(255, 255, 0)},   {276, QColor(0, 128, 0)},
        {277, QColor(0, 255, 0)},     {278, QColor(0, 0, 128)},     {279, QColor(0, 0, 255)},
        {280, QColor(0, 128, 128)},   {281, QColor(0, 255, 255)},   {282, QColor(128, 0, 128)},
        {283, QColor(255, 0, 255)}};
    withDialog(135, [&](LayoutDialog& d) {
        int buttons = 0;
        for (QWidget* w : d.findChildren<QWidget*>())
            buttons += w->property("windowClass").toString() == "palettebutton";
        EXPECT_EQ(buttons, 16);
        // Each button shows its colour, and choosing it paints the selected
        // curve's swatch (the lesions at first: swatch 302).
        for (const auto& [id, colour] : palette) {
            SCOPED_TRACE(id);
            QWidget* b = d.findChild<QWidget*>(QString("id%1").arg(id));
            ASSERT_TRUE(b);
            EXPECT_EQ(b->property("windowClass").toString(), "palettebutton");
            EXPECT_EQ(shownColour(b).rgb(), colour.rgb());
            clickPalette(d, id);
            EXPECT_EQ(shownColour(d.control(302)).rgb(), colour.rgb());
        }
        // The space key chooses the focused button; the next curve takes it.
        radio(d, 292)->click();  // on to % Loss
        QWidget* navy = d.findChild<QWidget*>("id278");
        navy->setFocus();
        QTest::keyClick(navy, Qt::Key_Space);
        QApplication::processEvents();
        EXPECT_EQ(shownColour(d.control(303)).rgb(), QColor(0, 0, 128).rgb());
        press(d, 2);
    });
}

TEST_F(MainWindowTest, ColoursOkStoresAndRedrawsTheMarksCancelStoresNothing) {
    const auto before = s.curveColours;
    const QColor lesions = colourOf(before[kLesions]);
    ASSERT_TRUE(markHasColour(*window, 131, lesions));
    const QColor teal(0, 128, 128), yellow(255, 255, 0);
    ASSERT_FALSE(markHasColour(*window, 131, teal));

    // Cancel: nothing changes.
    withDialog(135, [&](LayoutDialog& d) {
        clickPalette(d, 280);
        press(d, 2);
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(doc.helpContext, doc.baseHelpContext);
    for (int k = 0; k < kCurveCount; ++k) EXPECT_EQ(colourOf(s.curveColours[k]), colourOf(before[k])) << k;
    EXPECT_TRUE(markHasColour(*window, 131, lesions));
    EXPECT_FALSE(markHasColour(*window, 131, teal));

    // OK: the lesions become teal, the second fungicide's resistance yellow.
    withDialog(135, [&](LayoutDialog& d) {
        clickPalette(d, 280);
        radio(d, 289)->click();
        clickPalette(d, 275);
        press(d, 1);
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(doc.helpContext, doc.baseHelpContext);
    for (int k = 0; k < kCurveCount; ++k) {
        const Colour c = s.curveColours[k];
        const QColor expected = k == kLesions ? teal : k == 5 ? yellow : colourOf(before[k]);
        EXPECT_EQ(colourOf(c), expected) << "curve " << k;
        EXPECT_EQ(c.zero, 0);
    }
    EXPECT_TRUE(markHasColour(*window, 131, teal));
    EXPECT_TRUE(markHasColour(*window, 128, yellow));
    EXPECT_FALSE(markHasColour(*window, 131, lesions));

    // Opened again, the swatches show the stored colours; OK at once keeps them.
    withDialog(135, [&](LayoutDialog& d) {
        EXPECT_EQ(shownColour(d.control(302)).rgb(), teal.rgb());
        EXPECT_EQ(shownColour(d.control(299)).rgb(), yellow.rgb());
        press(d, 1);
    });
    EXPECT_EQ(colourOf(s.curveColours[kLesions]), teal);
}
