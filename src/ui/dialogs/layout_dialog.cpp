#include "ui/dialogs/layout_dialog.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>

#include "model/checks.h"
#include "model/numbers.h"
#include "model/scenario.h"
#include "ui/dialogs/select_control.h"
#include "ui/common/prompts.h"

namespace sporavel::desktop {

namespace {
bool anonymous(int id) { return id == -1 || id == 65534 || id == 65535; }
}  // namespace

LayoutDialog::LayoutDialog(const DialogLayout& layout, DialogContext& ctx, int topic, bool fieldHelp,
                           QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_topic(topic), m_fieldHelp(fieldHelp) {
    setWindowTitle(QString(layout.title).trimmed());
    setModal(true);
    const QRect size = toPixels(0, 0, layout.width, layout.height);
    setFixedSize(size.size());
    for (const ControlDef& c : layout.controls) {
        QWidget* w = nullptr;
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
                    m_limits[c.id] = c.limit;
                }
                if (c.kind == ControlKind::EditRight) edit->setAlignment(Qt::AlignRight);
                edit->installEventFilter(this);
                w = edit;
                break;
            }
            case ControlKind::Button:
            case ControlKind::DefaultButton: {
                auto* b = new QPushButton(text.trimmed(), this);
                b->setAutoDefault(false);
                if (c.kind == ControlKind::DefaultButton) b->setDefault(true);
                if (c.id == 1) connect(b, &QPushButton::clicked, this, &LayoutDialog::accept);
                if (c.id == 2) connect(b, &QPushButton::clicked, this, &LayoutDialog::reject);
                w = b;
                break;
            }
            case ControlKind::Select: w = new SelectControl(this); break;
            case ControlKind::HScroll: {
                auto* bar = new QScrollBar(Qt::Horizontal, this);
                bar->setTracking(false);
                w = bar;
                break;
            }
            case ControlKind::Radio: w = new QRadioButton(text, this); break;
            case ControlKind::Frame: w = new QWidget(this); break;
        }
        QRect r = toPixels(c.x, c.y, c.w, c.h);
        if (c.w == 0) r.setWidth(w->sizeHint().width());
        // An edit field's width is for its text: the frame and margins come on top.
        if (c.kind == ControlKind::Edit || c.kind == ControlKind::EditRight)
            r.setWidth(r.width() + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w) + 6);
        // Texts and fields get at least the height their font needs.
        if (c.kind != ControlKind::HScroll && c.kind != ControlKind::Frame)
            r.setHeight(std::max(r.height(), std::min(w->sizeHint().height(), r.height() * 2)));
        w->setGeometry(r);
        if (!anonymous(c.id)) {
            w->setObjectName(QString("id%1").arg(c.id));
            m_controls[c.id] = w;
        }
    }
    if (m_fieldHelp) {
        m_savedBase = ctx.s.baseHelpContext;
        ctx.s.baseHelpContext = topic;
    }
    if (topic > 0) ctx.s.helpContext = topic;
}

LayoutDialog::~LayoutDialog() = default;

QRect LayoutDialog::toPixels(int x, int y, int w, int h) const {
    const QFontMetrics fm(font());
    const int bx = std::max(1, fm.averageCharWidth()), by = std::max(1, fm.height());
    return QRect(x * bx / 4, y * by / 8, w * bx / 4, h * by / 8);
}

QWidget* LayoutDialog::control(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}
QLineEdit* LayoutDialog::edit(int id) const { return qobject_cast<QLineEdit*>(control(id)); }
QPushButton* LayoutDialog::button(int id) const { return qobject_cast<QPushButton*>(control(id)); }
SelectControl* LayoutDialog::select(int id) const { return qobject_cast<SelectControl*>(control(id)); }
QScrollBar* LayoutDialog::scrollBar(int id) const { return qobject_cast<QScrollBar*>(control(id)); }

QString LayoutDialog::text(int id) const {
    if (auto* e = edit(id)) return e->text();
    if (auto* l = qobject_cast<QLabel*>(control(id))) return l->text();
    return {};
}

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
    if (limit != m_limits.end() && (shown == m_shown.end() || t != shown->second)) t = t.left(limit->second);
    return t;
}

double LayoutDialog::readReal(int id, double stored) const {
    const auto it = m_shown.find(id);
    const std::string shown = it == m_shown.end() ? std::string() : it->second.toStdString();
    return fieldValue(typed(id).toStdString(), shown, stored);
}

int LayoutDialog::readWholeNumber(int id) const { return sporavel::readWhole(typed(id).toStdString()); }

void LayoutDialog::showMessage(const QString& text, const QString& caption) {
    m_ctx.prompts.message(this, text, caption, MessageIcon::None);
}

bool LayoutDialog::check(std::string_view field, const QString& label, double value, int id) {
    const std::string message = checkValue(field, label.trimmed().toStdString(), value);
    if (message.empty()) return true;
    m_ctx.prompts.message(this, QString::fromStdString(message), "Sporavel", MessageIcon::Stop);
    if (QWidget* w = control(id)) w->setFocus();
    return false;
}

void LayoutDialog::restoreHelp() {
    if (m_fieldHelp) {
        m_ctx.s.baseHelpContext = m_savedBase;
        m_ctx.s.helpContext = m_savedBase;
    } else if (m_topic > 0) {
        m_ctx.s.helpContext = m_ctx.s.baseHelpContext;
    }
}

void LayoutDialog::accept() {
    if (!store()) return;
    restoreHelp();
    QDialog::accept();
}

void LayoutDialog::reject() {
    restoreHelp();
    QDialog::reject();
}

bool LayoutDialog::eventFilter(QObject* watched, QEvent* event) {
    // A closed dialog's fields may still hear of the focus; the topic is no longer theirs.
    if (m_fieldHelp && isVisible() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        for (const auto& [id, w] : m_controls) {
            if (w != watched) continue;
            m_ctx.s.helpContext = event->type() == QEvent::FocusIn ? id : m_ctx.s.baseHelpContext;
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace sporavel::desktop
