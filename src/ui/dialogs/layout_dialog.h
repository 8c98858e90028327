// The parameter dialogs' common ground: a dialog built from its layout table
// (control id, kind, text, position in dialog units), the help topic
// conventions, numbers shown with printf formats and read back with the
// decimal rule, OK that may refuse, and the keyboard of the platform's
// dialogs: the first field has the focus with its text selected, Tab goes
// through the fields and then the buttons, Return presses the focused push
// button (elsewhere the default button, or OK where there is none), Escape
// cancels, and a scroll bar takes the arrow and page keys.
#pragma once

#include <QDialog>
#include <QString>

#include <map>
#include <string>
#include <string_view>
#include <vector>

class QKeyEvent;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QScrollBar;

#include "model/document.h"

namespace sporavel::desktop {

class Prompts;
class SelectControl;

// What a dialog works with: the document (its help topic), its scenario and
// the program's message boxes.
struct DialogContext {
    Document& doc;
    Prompts& prompts;
    Scenario& s = doc.scenario;
};

enum class ControlKind {
    Text,        // static text, left-aligned
    TextCentre,  // static text, centred
    TextRight,   // static text, right-aligned
    Edit,        // edit field; `limit` characters are read
    EditRight,   // edit field with right-aligned text
    Button,
    DefaultButton,
    Select,   // the select control
    HScroll,  // horizontal scroll bar
    Radio,    // radio button (auto-exclusive within the dialog)
    Frame,    // a plain widget the dialog paints or fills itself
};

struct ControlDef {
    int id;  // object name "id<n>" unless the id is -1 or 65534/65535 (anonymous)
    ControlKind kind;
    const char* text;
    int x, y, w, h;  // dialog units; a width of 0 sizes a text to its contents
    int limit = 0;   // edit fields: characters read
};

struct DialogLayout {
    const char* title;  // the window title (the dialog's title line, trimmed)
    int width, height;  // dialog units
    std::vector<ControlDef> controls;
};

// How a field is shown and checked.
struct RealField {
    int id;
    const char* format;
    const char* field;  // the model's field name, for the value checks
    const char* label;  // named in messages
};

class LayoutDialog : public QDialog {
    Q_OBJECT
public:
    // `topic` becomes helpContext while the dialog is open (0: none of its
    // own). With `fieldHelp`, baseHelpContext becomes the topic too and each
    // edit field's id is the topic while it has the focus.
    LayoutDialog(const DialogLayout& layout, DialogContext& ctx, int topic, bool fieldHelp, QWidget* parent);
    ~LayoutDialog() override;

    QWidget* control(int id) const;
    QLineEdit* edit(int id) const;
    QPushButton* button(int id) const;
    SelectControl* select(int id) const;
    QScrollBar* scrollBar(int id) const;
    QString text(int id) const;
    void setText(int id, const QString& text);

    // Numbers in edit fields. The field keeps the text it was given; reading
    // an untouched field gives what fieldValue() says.
    void showReal(int id, const char* format, double value);
    void showWhole(int id, const char* format, int value);
    double readReal(int id, double stored) const;
    int readWholeNumber(int id) const;

    // The value check of the model's field `field` (a row of the parameter
    // table, which names it): shows the message (owned by this dialog), puts
    // the focus on the field and returns false.
    bool check(std::string_view field, double value, int id);
    void showMessage(const QString& text, const QString& caption = "Sporavel");

    // Puts the focus on control `id`; a field's whole text is selected, so
    // that typing replaces it (after a refused value, for one).
    void focusField(int id);

    // Dialog units to pixels for this dialog's font.
    QRect toPixels(int x, int y, int w, int h) const;

    DialogContext& context() { return m_ctx; }

public slots:
    void accept() override;  // OK: store(), then close
    void reject() override;  // Cancel

protected:
    // Stores the dialog's values; false keeps the dialog open (nothing stored).
    virtual bool store() { return true; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The first time: fits the controls to their texts and gives the first
    // field the focus, unless the dialog has put it somewhere.
    void showEvent(QShowEvent* event) override;
    DialogContext& m_ctx;

private:
    void restoreHelp();
    void fitControls();
    void showShown(int id, const QString& shown);
    QString typed(int id) const;

    std::map<int, QWidget*> m_controls;
    std::map<int, QString> m_shown;
    std::map<int, int> m_limits;  // characters read from a field the user changed
    int m_topic;
    bool m_fieldHelp;
    int m_savedBase = 0;
    bool m_opened = false;
    QPushButton* m_defaultButton = nullptr;  // the layout's default button, if any
};

// Runs dialog class D modally; true when it was closed with OK.
template <class D>
bool runModal(DialogContext& ctx, QWidget* owner) {
    D dialog(ctx, owner);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace sporavel::desktop
