/*
 * Builds a fixed-size modal Qt dialog from a DialogLayout table. Each control is placed in dialog
 * units scaled from the font, and every control whose id is not -1, 65534 or 65535 is kept in a
 * map by id. Subclasses fill fields with showReal or showWhole, which remember the exact text
 * shown, and read them back with readReal or readWholeNumber, which tell an untouched shown text
 * from a typed one cut to the field's limit. On the first show, fitControls widens fields, labels
 * and the dialog so no text is cut. OK calls the subclass's store and closes only when it returns
 * true; OK and Cancel both restore the help context the constructor changed, while the event
 * filter moves that context with the focus and makes a focused button the default.
 */
#include "ui/dialogs/layout_dialog.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <vector>

#include "model/checks.h"
#include "model/numbers.h"
#include "model/parameters.h"
#include "model/scenario.h"
#include "ui/common/prompts.h"
#include "ui/dialogs/select_control.h"

namespace sporavel::desktop {

namespace {
// Controls with these ids get no object name and no entry in m_controls, so control(), text() and
// the other lookups by id never find them.
bool anonymous(int id) { return id == -1 || id == 65534 || id == 65535; }

// Buttons are kept apart so that the tab order runs through every field before any button.
bool isButton(ControlKind k) { return k == ControlKind::Button || k == ControlKind::DefaultButton; }

// A dialog's scroll bar: a tab stop that takes the keys as the platform's
// scroll bars do (left and up a line back, right and down a line on, Page Up
// a page back, Page Down a page on, Home and End to the ends) and shows when
// it has the focus.
class KeyScrollBar : public QScrollBar {
public:
    // StrongFocus makes the bar a tab stop; the paint override below shows when it holds the
    // focus.
    KeyScrollBar(Qt::Orientation o, QWidget* parent) : QScrollBar(o, parent) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Any modifier other than the keypad one (Shift+Down, say) leaves the key to QScrollBar's
        // own handling.
        if (e->modifiers() & ~Qt::KeypadModifier) return QScrollBar::keyPressEvent(e);
        switch (e->key()) {
            case Qt::Key_Left:
            case Qt::Key_Up: triggerAction(SliderSingleStepSub); break;
            case Qt::Key_Right:
            case Qt::Key_Down: triggerAction(SliderSingleStepAdd); break;
            case Qt::Key_PageUp: triggerAction(SliderPageStepSub); break;
            case Qt::Key_PageDown: triggerAction(SliderPageStepAdd); break;
            case Qt::Key_Home: triggerAction(SliderToMinimum); break;
            case Qt::Key_End: triggerAction(SliderToMaximum); break;
            default: return QScrollBar::keyPressEvent(e);
        }
        // Accepted, so a handled key does not go on to the dialog.
        e->accept();
    }
    void paintEvent(QPaintEvent* e) override {
        QScrollBar::paintEvent(e);
        if (!hasFocus()) return;
        QPainter p(this);
        // A two-pixel highlight frame inset by one pixel, so the whole pen stays inside the bar.
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    void focusInEvent(QFocusEvent* e) override {
        QScrollBar::focusInEvent(e);
        // Repaints so that the focus frame appears or disappears at once.
        update();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QScrollBar::focusOutEvent(e);
        update();
    }
};
}  // namespace

// `topic` becomes the help context while the dialog is open. With `fieldHelp` it also becomes the
// base context, and the old base is kept in m_savedBase for restoreHelp.
LayoutDialog::LayoutDialog(const DialogLayout& layout, DialogContext& ctx, int topic, bool fieldHelp, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_topic(topic), m_fieldHelp(fieldHelp) {
    setWindowTitle(QString(layout.title).trimmed());
    setModal(true);
    // layout.width and layout.height are in dialog units; toPixels converts them.
    const QRect size = toPixels(0, 0, layout.width, layout.height);
    setFixedSize(size.size());
    std::vector<QWidget*> fields, buttons;  // the tab order: the fields, then the buttons
    for (const ControlDef& c : layout.controls) {
        QWidget* w = nullptr;
        // A null text is taken as empty.
        const QString text = QString::fromUtf8(c.text ? c.text : "");
        switch (c.kind) {
            case ControlKind::Text:
            case ControlKind::TextCentre:
            case ControlKind::TextRight: {
                auto* label = new QLabel(text, this);
                label->setTextFormat(Qt::PlainText);
                label->setAlignment((c.kind == ControlKind::TextCentre  ? Qt::AlignHCenter
                                     : c.kind == ControlKind::TextRight ? Qt::AlignRight
                                                                        : Qt::AlignLeft) |
                                    Qt::AlignVCenter);
                w = label;
                break;
            }
            case ControlKind::Edit:
            case ControlKind::EditRight: {
                auto* edit = new QLineEdit(text, this);
                if (c.limit > 0) {
                    edit->setMaxLength(c.limit);
                    // Limits are remembered by id for typed() and fitControls; fields without one
                    // keep QLineEdit's default maximum.
                    m_limits[c.id] = c.limit;
                }
                if (c.kind == ControlKind::EditRight) edit->setAlignment(Qt::AlignRight);
                // The filter follows the field's focus for the help context.
                edit->installEventFilter(this);
                if (c.limit > 0) {
                    // A shown text may be longer than the limit; what is typed is not.
                    connect(edit, &QLineEdit::textEdited, this, [edit, limit = c.limit] {
                        // showShown may have raised the maximum to fit a longer shown number; the
                        // first edit lowers it back. With limit 5, a shown "100.00" can be
                        // displayed, but no more than five characters can be typed.
                        if (edit->maxLength() > limit) edit->setMaxLength(limit);
                    });
                }
                w = edit;
                break;
            }
            case ControlKind::Button:
            case ControlKind::DefaultButton: {
                auto* b = new QPushButton(text.trimmed(), this);
                // Auto-default is off; which button looks like the default is managed by
                // setDefault here and in eventFilter.
                b->setAutoDefault(false);
                if (c.kind == ControlKind::DefaultButton) {
                    b->setDefault(true);
                    // Kept so that eventFilter can give the default back when a focused button
                    // loses the focus.
                    m_defaultButton = b;
                }
                // A focused button looks like the default, as Return presses it.
                b->installEventFilter(this);
                // accept and reject are this class's overrides, so OK runs store, and both OK and
                // Cancel restore the help context.
                if (c.id == 1) connect(b, &QPushButton::clicked, this, &LayoutDialog::accept);
                if (c.id == 2) connect(b, &QPushButton::clicked, this, &LayoutDialog::reject);
                w = b;
                break;
            }
            case ControlKind::Select: w = new SelectControl(this); break;
            case ControlKind::HScroll: {
                auto* bar = new KeyScrollBar(Qt::Horizontal, this);
                // Without tracking, the value is reported only when the slider is released, not
                // while it is dragged.
                bar->setTracking(false);
                w = bar;
                break;
            }
            case ControlKind::Radio: w = new QRadioButton(text, this); break;
            case ControlKind::Frame: w = new QWidget(this); break;
        }
        QRect r = toPixels(c.x, c.y, c.w, c.h);
        // A width of 0 means the control's natural width, as the inoculum dialog's sentences use.
        if (c.w == 0) r.setWidth(w->sizeHint().width());
        // An edit field's width is for its text: the frame and margins come on top.
        if (c.kind == ControlKind::Edit || c.kind == ControlKind::EditRight)
            r.setWidth(r.width() + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w) + 6);
        // Texts and fields get at least the height their font needs.
        if (c.kind != ControlKind::HScroll && c.kind != ControlKind::Frame)
            r.setHeight(std::max(r.height(), std::min(w->sizeHint().height(), r.height() * 2)));
        w->setGeometry(r);
        // Only widgets that take the focus by Tab join the tab order; labels do not.
        if (w->focusPolicy() & Qt::TabFocus) (isButton(c.kind) ? buttons : fields).push_back(w);
        if (!anonymous(c.id)) {
            // Named "id" plus the number, such as "id187", so that they can be found by object
            // name.
            w->setObjectName(QString("id%1").arg(c.id));
            m_controls[c.id] = w;
        }
    }
    fields.insert(fields.end(), buttons.begin(), buttons.end());
    // setTabOrder chains neighbours, giving the fields in layout order and then the buttons.
    for (std::size_t i = 1; i < fields.size(); ++i) setTabOrder(fields[i - 1], fields[i]);
    if (m_fieldHelp) {
        m_savedBase = ctx.doc.baseHelpContext;
        ctx.doc.baseHelpContext = topic;
    }
    // A topic of 0 or less leaves the help context untouched, and restoreHelp then leaves it alone
    // too unless field help is on.
    if (topic > 0) ctx.doc.helpContext = topic;
}

// Help contexts are restored only by accept and reject, not on destruction.
LayoutDialog::~LayoutDialog() = default;

QRect LayoutDialog::toPixels(int x, int y, int w, int h) const {
    const QFontMetrics fm(font());
    const int bx = std::max(1, fm.averageCharWidth()), by = std::max(1, fm.height());
    // One horizontal unit is a quarter of the average character width, and one vertical unit is an
    // eighth of the font height. With a 7-pixel average and a 16-pixel height, (128, 36) maps to
    // (224, 72). The 1-pixel floor keeps a font reporting zero metrics from collapsing every
    // control.
    return QRect(x * bx / 4, y * by / 8, w * bx / 4, h * by / 8);
}

// Null for an unknown or anonymous id; the typed lookups below also return null when the control
// is of another kind.
QWidget* LayoutDialog::control(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}
QLineEdit* LayoutDialog::edit(int id) const { return qobject_cast<QLineEdit*>(control(id)); }
QPushButton* LayoutDialog::button(int id) const { return qobject_cast<QPushButton*>(control(id)); }
SelectControl* LayoutDialog::select(int id) const { return qobject_cast<SelectControl*>(control(id)); }
QScrollBar* LayoutDialog::scrollBar(int id) const { return qobject_cast<QScrollBar*>(control(id)); }

// Anything other than an edit field or a label, or an unknown id, reads as empty.
QString LayoutDialog::text(int id) const {
    if (auto* e = edit(id)) return e->text();
    if (auto* l = qobject_cast<QLabel*>(control(id))) return l->text();
    return {};
}

// Other kinds of control are left unchanged.
void LayoutDialog::setText(int id, const QString& text) {
    if (auto* e = edit(id)) e->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(control(id))) l->setText(text);
}

void LayoutDialog::showShown(int id, const QString& shown) {
    if (QLineEdit* e = edit(id)) {
        // A shown number is never cut: the limit bounds what is typed.
        if (e->maxLength() < shown.size()) e->setMaxLength(static_cast<int>(shown.size()));
        e->setText(shown);
        e->setCursorPosition(0);  // a number that barely fits shows its first digits
    }
}

void LayoutDialog::showReal(int id, const char* format, double value) {
    const QString shown = QString::fromStdString(formatReal(format, value));
    // The exact shown text is kept by id, so that typed() and readReal can tell an untouched field
    // from an edited one.
    m_shown[id] = shown;
    showShown(id, shown);
}

void LayoutDialog::showWhole(int id, const char* format, int value) {
    const QString shown = QString::fromStdString(formatWhole(format, value));
    m_shown[id] = shown;
    showShown(id, shown);
}

QString LayoutDialog::typed(int id) const {
    // A shown text is read whole; what the user typed, up to the field's limit.
    QString t = text(id);
    const auto shown = m_shown.find(id);
    const auto limit = m_limits.find(id);
    // With limit 5 and a shown "100.00", the unchanged text is read as all six characters; any
    // other text, or a field that was never shown, is cut to its first five.
    if (limit != m_limits.end() && (shown == m_shown.end() || t != shown->second)) t = t.left(limit->second);
    return t;
}

double LayoutDialog::readReal(int id, double stored) const {
    const auto it = m_shown.find(id);
    // A field that was never shown passes an empty shown text to fieldValue, along with the typed
    // text and the stored fallback.
    const std::string shown = it == m_shown.end() ? std::string() : it->second.toStdString();
    return fieldValue(typed(id).toStdString(), shown, stored);
}

// No stored value or shown text is passed here, unlike in readReal.
int LayoutDialog::readWholeNumber(int id) const { return sporavel::readWhole(typed(id).toStdString()); }

void LayoutDialog::showMessage(const QString& text, const QString& caption) {
    m_ctx.prompts.message(this, text, caption, MessageIcon::None);
}

bool LayoutDialog::check(std::string_view field, double value, int id) {
    const ParameterRow* row = parameterRow(field);
    // The parameter's title is used when the field has a row, otherwise the field name itself; an
    // empty message counts as a pass.
    const std::string message = checkValue(field, row ? parameterTitle(*row) : std::string(field), value);
    if (message.empty()) return true;
    m_ctx.prompts.message(this, QString::fromStdString(message), "Sporavel", MessageIcon::Stop);
    focusField(id);
    return false;
}

void LayoutDialog::focusField(int id) {
    QWidget* w = control(id);
    if (!w) return;
    w->setFocus(Qt::OtherFocusReason);
    // All the text is selected so that typing replaces the refused value.
    if (QLineEdit* e = edit(id)) e->selectAll();
}

void LayoutDialog::keyPressEvent(QKeyEvent* event) {
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // The focused push button; elsewhere the default button, or OK in a
        // dialog that has none.
        QPushButton* pressed = qobject_cast<QPushButton*>(focusWidget());
        // A focus widget outside this dialog does not count.
        if (pressed && !isAncestorOf(pressed)) pressed = nullptr;
        if (!pressed) {
            for (QPushButton* b : findChildren<QPushButton*>())
                if (b->isDefault() && b->isVisibleTo(this)) pressed = b;
        }
        if (!pressed) pressed = button(1);
        // A hidden or disabled choice presses nothing, yet the key is still accepted, so QDialog
        // never handles Return or Enter itself.
        if (pressed && pressed->isVisibleTo(this) && pressed->isEnabled()) pressed->click();
        event->accept();
        return;
    }
    // QDialog answers Escape with reject, this class's override, so the help context is restored.
    QDialog::keyPressEvent(event);  // Escape: Cancel
}

void LayoutDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show fits the controls and picks the focus, so showing the dialog again
    // neither grows it twice nor moves the focus.
    if (m_opened) return;
    m_opened = true;
    fitControls();
    if (focusWidget()) return;  // the dialog chose where the focus starts
    QWidget* first = nullptr;
    // Walks the focus chain once round. The first enabled, visible tab stop that is a line edit
    // wins; with no line edit, the first tab stop of any kind wins.
    for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(this))
            continue;
        if (qobject_cast<QLineEdit*>(w)) {
            first = w;
            break;
        }
        if (!first) first = w;
    }
    if (!first) return;
    first->setFocus(Qt::OtherFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(first)) e->selectAll();
}

void LayoutDialog::fitControls() {
    // Whatever the font, a field shows every character it reads and the
    // whole text it was given, no text is cut, and nothing touches the text
    // after it: fields grow to the right and push the texts after them along,
    // and the dialog grows with its contents.
    const int gap = std::max(3, toPixels(3, 0, 0, 0).x());
    const QList<QLabel*> labels = findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    std::vector<QLineEdit*> edits;
    for (QLineEdit* e : findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        if (e->isVisibleTo(this)) edits.push_back(e);
    // Sorted left to right, so labels pushed by one field are placed after that field has grown.
    std::sort(edits.begin(), edits.end(), [](QLineEdit* a, QLineEdit* b) { return a->x() < b->x(); });
    for (QLineEdit* e : edits) {
        const int frame = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e);
        const QFontMetrics fm = e->fontMetrics();
        int text = fm.horizontalAdvance(e->text().trimmed());
        for (const auto& [id, w] : m_controls)
            if (w == e && m_limits.count(id))
                text = std::max(text, fm.horizontalAdvance(QString(m_limits.at(id), '0')));
        const QMargins m = e->textMargins();
        const int needed = text + 2 * frame + 6 + m.left() + m.right();
        if (e->width() < needed) e->resize(needed, e->height());
        if (!(e->alignment() & Qt::AlignRight)) e->setCursorPosition(0);
        const QRect field = e->geometry();
        for (QLabel* label : labels) {
            const int centre = label->geometry().center().y();
            // Only labels are pushed whose vertical centre lies within the field's rows and that
            // start right of its left edge, such as a "%" sign after it.
            if (centre < field.top() || centre > field.bottom() || label->x() <= field.left()) continue;
            // A label already a gap or more past the field stays where it is.
            if (label->x() < field.right() + gap) label->move(field.right() + gap, label->y());
        }
    }
    // A select control shows its longest item whole.
    for (SelectControl* select : findChildren<SelectControl*>(Qt::FindDirectChildrenOnly)) {
        int longest = 0;
        QString item;
        for (int i = 0; select->itemText(i, item); ++i)
            longest = std::max(longest, select->fontMetrics().horizontalAdvance(item));
        const int needed = 20 + longest + 8;  // the picture, the inverted strip's margins
        if (select->width() < needed) select->resize(needed, select->height());
    }
    int shift = 0;
    for (QLabel* label : labels) {
        const int hint = label->sizeHint().width();
        if (!label->isVisibleTo(this) || label->width() >= hint) continue;
        // A label narrower than its text grows from its anchor: a right-aligned one leftwards, a
        // centred one both ways, a left-aligned one rightwards.
        QRect r = label->geometry();
        if (label->alignment() & Qt::AlignRight) r.setLeft(r.right() + 1 - hint);
        else if (label->alignment() & Qt::AlignHCenter)
            r.adjust(-(hint - r.width()) / 2, 0, (hint - r.width() + 1) / 2, 0);
        else r.setWidth(hint);
        label->setGeometry(r);
        // A right-aligned label at x 0 that needs 16 more pixels starts at -16; with a 5-pixel
        // gap, the shift becomes 21.
        shift = std::max(shift, gap - r.left());
    }
    // Texts that grew past the left edge: everything moves right.
    const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Child widgets that are windows of their own are not moved.
    if (shift > 0)
        for (QWidget* w : children)
            if (!w->isWindow()) w->move(w->x() + shift, w->y());
    // The right edge needed is the furthest visible control plus a gap. A control spanning the
    // whole old width, now offset by the shift, is left out because it is stretched below.
    int right = 0;
    for (QWidget* w : children) {
        if (w->isWindow() || !w->isVisibleTo(this)) continue;
        const QRect r = w->geometry();
        // A title across the whole dialog follows the dialog's width.
        if (r.left() <= shift && r.right() + 1 >= width() + shift) continue;
        right = std::max(right, r.right() + 1 + gap);
    }
    const int grown = std::max(width(), right);
    // Nothing grew and nothing moved, so the dialog keeps its size.
    if (grown == width() && shift == 0) return;
    // Full-width controls, such as titles, are stretched across the new width from x 0.
    for (QWidget* w : children) {
        const QRect r = w->geometry();
        if (!w->isWindow() && r.left() <= shift && r.right() + 1 >= width() + shift)
            w->setGeometry(0, r.y(), grown, r.height());
    }
    setFixedWidth(grown);
}

void LayoutDialog::restoreHelp() {
    // With field help, both contexts go back to the base saved when the dialog opened, dropping
    // whatever field last had the focus.
    if (m_fieldHelp) {
        m_ctx.doc.baseHelpContext = m_savedBase;
        m_ctx.doc.helpContext = m_savedBase;
    } else if (m_topic > 0) {
        // Without field help, only the current context returns to the unchanged base.
        m_ctx.doc.helpContext = m_ctx.doc.baseHelpContext;
    }
}

void LayoutDialog::accept() {
    // A false store keeps the dialog open and leaves the help contexts as they are, so field help
    // still follows the focus.
    if (!store()) return;
    restoreHelp();
    QDialog::accept();
}

void LayoutDialog::reject() {
    restoreHelp();
    QDialog::reject();
}

bool LayoutDialog::eventFilter(QObject* watched, QEvent* event) {
    if (auto* b = qobject_cast<QPushButton*>(watched)) {
        // A focused button becomes the default so it looks like what Return presses. Tabbing to
        // Cancel makes it the default and clears OK's flag; tabbing on to a field makes OK the
        // default again.
        if (event->type() == QEvent::FocusIn) {
            if (m_defaultButton && m_defaultButton != b) m_defaultButton->setDefault(false);
            b->setDefault(true);
        } else if (event->type() == QEvent::FocusOut) {
            if (b != m_defaultButton) b->setDefault(false);
            if (m_defaultButton) m_defaultButton->setDefault(true);
        }
        return QDialog::eventFilter(watched, event);
    }
    // A closed dialog's fields may still hear of the focus; the topic is no longer theirs.
    if (m_fieldHelp && isVisible() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Only registered controls change the topic: focus in gives the control's id, focus out
        // gives the base context. Because the next field's FocusIn follows, the topic ends as that
        // field's id.
        for (const auto& [id, w] : m_controls) {
            if (w != watched) continue;
            m_ctx.doc.helpContext = event->type() == QEvent::FocusIn ? id : m_ctx.doc.baseHelpContext;
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace sporavel::desktop
