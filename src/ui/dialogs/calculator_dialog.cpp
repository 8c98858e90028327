// The subpopulation calculator: a pocket calculator whose buttons build an
// expression over the subpopulations ("1R + 2S") and whose "=" shows the
// sporulating lesions of the subpopulations it names.
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>

#include "model/scenario.h"
#include "ui/dialogs/calculator.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/layout_dialog.h"

namespace sporavel::desktop {

namespace {

using K = ControlKind;

const DialogLayout kCalculator{"Subpopulation Calculator",
                               109,
                               189,
                               {{145, K::TextCentre, "", 0, 5, 109, 8},
                                {232, K::TextRight, "", 5, 28, 98, 14},
                                {233, K::Button, " &( ", 4, 56, 24, 14},
                                {234, K::Button, " &) ", 29, 56, 24, 14},
                                {235, K::Button, "C&E", 54, 56, 12, 14},
                                {236, K::Button, "&C", 67, 56, 12, 14},
                                {2, K::Button, "Off", 80, 56, 24, 14},
                                {238, K::Button, "&1 Dithiocarbamate", 4, 76, 100, 14},
                                {239, K::Button, "&2 Dicarboximide", 4, 92, 100, 14},
                                {240, K::Button, "&3 Benzimidazole", 4, 108, 100, 14},
                                {241, K::Button, "&4 Sterol-Inhibitor", 4, 124, 100, 14},
                                {242, K::Button, "&Sensitive", 4, 144, 48, 14},
                                {243, K::Button, "&Resistant", 56, 144, 48, 14},
                                {244, K::Button, "&And +", 4, 164, 32, 14},
                                {245, K::Button, "&Or |", 38, 164, 32, 14},
                                {246, K::Button, "&=", 72, 164, 32, 14}}};

// The group box around the display (id -1, no text).
constexpr int kFrameX = 4, kFrameY = 20, kFrameW = 100, kFrameH = 24;
// Where the dialog opens, from the owner's top left corner.
constexpr int kPlaceX = 60, kPlaceY = 16;

constexpr int kCommandButtons[] = {233, 234, 235, 236, 238, 239, 240, 241, 242, 243, 244, 245, 246};

// A fungicide name as a button text: an '&' in it is shown, not a mnemonic.
QString buttonName(const Name& name) { return QString::fromStdString(displayName(name)).replace("&", "&&"); }

// The mnemonic character of a button text ("C&E" gives 'E'), or 0.
QChar mnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] != '&') return text[i + 1].toUpper();
        ++i;
    }
    return {};
}

class CalculatorDialog : public LayoutDialog {
public:
    CalculatorDialog(DialogContext& ctx, QWidget* owner) : LayoutDialog(kCalculator, ctx, 0, false, owner) {
        const Scenario& s = ctx.s;
        m_sixteen = s.subpopulationMode == 1;
        if (owner) {
            m_menuItem = owner->findChild<QAction*>("id116");
            move(owner->mapToGlobal(QPoint(0, 0)) + toPixels(kPlaceX, kPlaceY, 0, 0).topLeft());
        }
        if (m_menuItem) m_menuItem->setEnabled(false);

        auto* frame = new QGroupBox(this);
        frame->setGeometry(toPixels(kFrameX, kFrameY, kFrameW, kFrameH));
        frame->lower();

        if (m_sixteen) {
            for (int f = 1; f <= 4; ++f)
                button(237 + f)->setText(QString("&%1 %2").arg(f).arg(buttonName(s.fungicides[f].name)));
        } else {
            for (int n = 0; n < 2; ++n) {
                const int f = s.selectedFungicides[n];
                button(238 + n)->setText(f != 0 ? QString("&%1 %2").arg(n + 1).arg(buttonName(s.fungicides[f].name))
                                                : QString("Unused"));
            }
            button(240)->hide();
            button(241)->hide();
        }
        for (int id : kCommandButtons) connect(button(id), &QPushButton::clicked, this, [this, id] { command(id); });
        showExpression();
    }

    void reject() override {
        // "Off": the topic below stays in force, and the menu item comes back.
        m_ctx.doc.helpContext = m_ctx.doc.baseHelpContext;
        if (m_menuItem) m_menuItem->setEnabled(true);
        LayoutDialog::reject();
    }

protected:
    // As in the platform's dialogs, a button's mnemonic character pressed
    // without Alt presses the button (the buttons take no text themselves).
    void keyPressEvent(QKeyEvent* e) override {
        const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (mods == Qt::NoModifier && e->text().size() == 1) {
            const QChar typed = e->text()[0].toUpper();
            for (int id : kCommandButtons) {
                QPushButton* b = button(id);
                if (!b->isHidden() && mnemonic(b->text()) == typed) {
                    b->setFocus(Qt::ShortcutFocusReason);
                    b->click();
                    return;
                }
            }
        }
        LayoutDialog::keyPressEvent(e);
    }

private:
    void command(int id) {
        if (m_resultShown) {
            m_expression.clear();
            m_resultShown = false;
            showExpression();
        }
        switch (id) {
            case 235:
                if (!m_expression.empty()) m_expression.pop_back();
                showExpression();
                return;
            case 236:
                m_expression.clear();
                showExpression();
                return;
            case 246:
                setText(232, QString::fromStdString(calculator::resultText(m_expression, m_sixteen,
                                                                           m_ctx.s.lifeCycle.sporulatingLesions)));
                m_resultShown = true;
                return;
            default: append(id); return;
        }
    }

    void append(int id) {
        const std::string token = tokenOf(id);
        if (token.empty() || m_expression.size() + token.size() > calculator::kMaxExpression) {
            QApplication::beep();
            return;
        }
        m_expression += token;
        showExpression();
    }

    // The text button `id` appends; empty when it has nothing to append now.
    std::string tokenOf(int id) const {
        const auto& selected = m_ctx.s.selectedFungicides;
        switch (id) {
            case 233: return "(";
            case 234: return ")";
            case 238: return m_sixteen || selected[0] != 0 ? "1" : "";
            case 239: return m_sixteen || selected[1] != 0 ? "2" : "";
            case 240: return m_sixteen ? "3" : "";
            case 241: return m_sixteen ? "4" : "";
            case 242: return "S";
            case 243: return "R";
            case 244: return " + ";
            case 245: return " | ";
            default: return "";
        }
    }

    void showExpression() { setText(232, QString::fromStdString(m_expression)); }

    bool m_sixteen = false;
    std::string m_expression;
    bool m_resultShown = false;
    QAction* m_menuItem = nullptr;
};

}  // namespace

bool runCalculatorDialog(DialogContext& ctx, QWidget* owner) {
    // The calculator reads the season in progress; without one there is
    // nothing to count (its menu item exists only during a season).
    if (ctx.s.seasonInProgress == 0) return false;
    CalculatorDialog dialog(ctx, owner);
    dialog.exec();
    return false;
}

}  // namespace sporavel::desktop
