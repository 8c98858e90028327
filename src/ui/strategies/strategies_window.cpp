/*
 * Implements Compare Strategies. StrategySetupDialog gathers up to three varied parameters with
 * their values, the seasons per combination and an optional effective-life test, and its
 * settings() turns them into checked sweep::Settings. StrategiesWindow::newSweep runs that dialog,
 * then start() copies the scenario and runs sweep::run on a std::thread that shares a Run with the
 * window: rows go through a mutex-guarded list, progress through atomics. A 100 ms timer calls
 * poll() to move rows into m_results and refresh the table model and the PlotCanvas, and finish()
 * joins the thread and puts the rows in index order. The results can be exported, copied, plotted,
 * or applied to the open scenario by useThisStrategy, which refuses rows from another scenario
 * generation.
 */
#include "ui/strategies/strategies_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <mutex>

#include "engine/sweep_progress.h"
#include "model/lists.h"
#include "model/parameters.h"
#include "model/records.h"
#include "model/scenario.h"
#include "ui/common/app_link.h"
#include "ui/common/commands.h"
#include "ui/common/key_hook.h"
#include "ui/common/picture_file.h"
#include "ui/common/prompts.h"

namespace sporavel::desktop {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

const QString kCaption = QStringLiteral(" Sporavel ");

// Fungicides are numbered from 1 here, as the effective-life choice box fills them with 1 to 4.
QString fungicideName(const Scenario& s, int n) { return qs(fungicideShownName(s, n)); }

// The scenario's name for people: its file's name, else its title's name.
QString scenarioName(const Document& d) {
    if (!d.documentPath.empty()) return QFileInfo(qs(d.documentPath)).fileName();
    const QString name = qs(d.documentName).trimmed();
    // When there is no file path and the title is blank or only spaces, the name is "(Untitled)".
    return name.isEmpty() ? QString("(Untitled)") : name;
}

// Rebuilds a values text from a variation's listed values: values 0.25, 0.5 and 1 give "0.25, 0.5,
// 1". The dialog uses this when no typed text was kept for that variation.
QString joinValues(const sweep::Variation& v) {
    QStringList out;
    for (const auto& value : v.values) out << qs(value.text);
    return out.join(", ");
}

}  // namespace

// --- The set-up dialog ----------------------------------------------------------

int matchParameter(const QComboBox& box, const QString& typed) {
    // Gives the index of the best matching item, or -1. Item 0, "(none)", is skipped by the loop
    // and is returned only for the text "(none)" or "-" when no parameter matched. Example: for
    // "dose1", an item whose --vary name is "dose1" (rank 0) beats an item whose label merely
    // contains "dose1" (rank 3), wherever each stands in the box.
    const QString want = typed.trimmed();
    // Blank text matches nothing: it gives -1, not "(none)".
    if (want.isEmpty()) return -1;
    // The best of: the --vary name, the whole label, the label's start, any part of it.
    int best = -1, bestRank = 4;
    for (int i = 1; i < box.count(); ++i) {
        const QString label = box.itemText(i);
        const QString name = box.itemData(i).toString();
        int rank = 4;
        if (name.compare(want, Qt::CaseInsensitive) == 0) rank = 0;
        else if (label.compare(want, Qt::CaseInsensitive) == 0) rank = 1;
        else if (label.startsWith(want, Qt::CaseInsensitive)) rank = 2;
        else if (label.contains(want, Qt::CaseInsensitive)) rank = 3;
        // The strict comparison keeps the earliest item among those of equal rank; rank 4 means no
        // match and is never recorded.
        if (rank < bestRank) best = i, bestRank = rank;
    }
    // Because this fallback comes last, typing "-" picks a parameter whose label contains a dash,
    // if there is one, before it picks "(none)".
    if (best < 0 && (want.compare("(none)", Qt::CaseInsensitive) == 0 || want == "-")) return 0;
    return best;
}

namespace {

// Keeps an editable choice box on one of its items: what is typed is matched
// against the labels and the --vary names when Return is pressed or the box
// loses the focus. Return never starts the sweep: it moves on to the values
// when the text names a parameter, and otherwise stays with the text selected.
// The box's text is selected when the keyboard brings the focus, so typing
// replaces it. Installed on the box (which has the focus and passes keys on to
// its line edit) and on the line edit.
class ParameterBoxFilter : public QObject {
public:
    // Parented to the box, so the filter is deleted together with it; m_next is the slot's values
    // field.
    ParameterBoxFilter(QComboBox* box, QWidget* next) : QObject(box), m_box(box), m_next(next) {
        // Return while the completer's list is open reaches the line edit
        // past the event filters: its signal still tells.
        connect(box->lineEdit(), &QLineEdit::returnPressed, this, &ParameterBoxFilter::moveOn);
        box->installEventFilter(this);
        // Key presses may reach either the box or its line edit, so both carry the filter.
        box->lineEdit()->installEventFilter(this);
    }

    // Text that equals the current item's label, or that names some parameter, is accepted;
    // anything else beeps and stays selected so typing replaces it.
    void moveOn() {
        const QString typed = m_box->lineEdit()->text();
        if (typed != m_box->itemText(m_box->currentIndex()) && matchParameter(*m_box, typed) < 0) {
            QApplication::beep();  // nothing of that name: the text stays to be mended
            m_box->lineEdit()->selectAll();
            return;
        }
        settle();
        // The values field is disabled while "(none)" is chosen, because parameterChosen runs
        // synchronously from the index change inside settle(); the focus then stays on the box.
        if (m_next->isEnabled()) m_next->setFocus(Qt::TabFocusReason);
    }

    // Maps the typed text onto an item. Text that matches nothing is put back to the current
    // item's label. Example: "xyz" typed over "Dose 1" reads "Dose 1" again once the box loses the
    // focus. Choosing a new index fires currentIndexChanged, which runs parameterChosen for the
    // slot.
    void settle() {
        // (An editable box's currentText() is what was typed.)
        const QString typed = m_box->lineEdit()->text();
        if (typed == m_box->itemText(m_box->currentIndex())) return;
        const int at = matchParameter(*m_box, typed);
        if (at >= 0) m_box->setCurrentIndex(at);
        m_box->lineEdit()->setText(m_box->itemText(m_box->currentIndex()));
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(e);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // A held Return does not keep moving on. The event is consumed either way, so
                // Return in the box never reaches the dialog's default Start button.
                if (!key->isAutoRepeat()) moveOn();
                return true;
            }
        } else if (e->type() == QEvent::FocusIn) {
            // A mouse click keeps its caret where it landed. Other focus reasons select the whole
            // text on the next turn of the event loop, after the focus change has been handled.
            if (static_cast<QFocusEvent*>(e)->reason() != Qt::MouseFocusReason)
                QTimer::singleShot(0, m_box->lineEdit(), &QLineEdit::selectAll);
        } else if (e->type() == QEvent::FocusOut) {
            settle();
        }
        // All other events, and the focus events after the work above, go on to their target.
        return false;
    }

private:
    QComboBox* m_box;
    QWidget* m_next;
};

}  // namespace

StrategySetupDialog::StrategySetupDialog(Document& doc, Prompts& prompts,
                                         const std::optional<sweep::Settings>& previous, QWidget* parent,
                                         const std::array<QString, 3>& previousTexts)
    : QDialog(parent), m_doc(doc), m_prompts(prompts), m_parameters(sweep::parameters(doc.scenario)) {
    const Scenario& s = doc.scenario;
    setWindowTitle("Compare Strategies - Set Up");
    setObjectName("strategySetup");
    KeyHook::setHelpTopic(this, cmd::CompareStrategies);
    auto* grid = new QGridLayout;
    auto* intro = new QLabel(
        "Vary up to three parameters: type a part of a name or choose one.\nValues: a list "
        "(0.25, 0.5, 1) or a range (0.125 to 2 in 5 steps, 0.125 to 2 doubling).");
    grid->addWidget(intro, 0, 0, 1, 3);
    // A distinct mnemonic letter for each slot's Values label, so the three Alt keys do not
    // collide.
    static const char* const valueLabels[3] = {"&Values:", "V&alues:", "Val&ues:"};
    for (int k = 0; k < 3; ++k) {
        // Each slot takes three grid rows (name, values, accepted-values hint): slot 0 starts at
        // row 1, slot 1 at row 4, slot 2 at row 7, and the rows after them start at 10.
        const int row = 1 + 3 * k;
        auto* label = new QLabel(QString("Parameter &%1:").arg(k + 1));
        m_names[k] = new QComboBox;
        m_names[k]->setObjectName(QString("parameter%1").arg(k + 1));
        // The empty data of item 0 marks an unused slot; typedValues, parameterChosen and
        // settings() all test for that empty name.
        m_names[k]->addItem("(none)", QString());
        for (const auto& p : m_parameters) m_names[k]->addItem(qs(p.label), qs(p.name));
        m_names[k]->setMaxVisibleItems(20);
        m_names[k]->setEditable(true);
        // Typed text never becomes a new item; ParameterBoxFilter maps it onto an existing one.
        m_names[k]->setInsertPolicy(QComboBox::NoInsert);
        // The completer offers every label that contains the typed text anywhere, in any letter
        // case.
        m_names[k]->completer()->setFilterMode(Qt::MatchContains);
        m_names[k]->completer()->setCaseSensitivity(Qt::CaseInsensitive);
        m_names[k]->completer()->setCompletionMode(QCompleter::PopupCompletion);
        label->setBuddy(m_names[k]);
        m_values[k] = new QLineEdit;
        m_values[k]->setObjectName(QString("values%1").arg(k + 1));
        new ParameterBoxFilter(m_names[k], m_values[k]);
        auto* valuesLabel = new QLabel(valueLabels[k]);
        valuesLabel->setBuddy(m_values[k]);
        m_accepts[k] = new QLabel;
        m_accepts[k]->setObjectName(QString("accepts%1").arg(k + 1));
        m_accepts[k]->setStyleSheet("color: #555;");
        grid->addWidget(label, row, 0);
        grid->addWidget(m_names[k], row, 1, 1, 2);
        grid->addWidget(valuesLabel, row + 1, 0);
        grid->addWidget(m_values[k], row + 1, 1, 1, 2);
        grid->addWidget(m_accepts[k], row + 2, 1, 1, 2);
        // Every index change, including those made by setVariation and by the filter's settle(),
        // runs parameterChosen for this slot.
        connect(m_names[k], &QComboBox::currentIndexChanged, this, [this, k] { parameterChosen(k); });
        connect(m_values[k], &QLineEdit::textChanged, this, &StrategySetupDialog::updateSummary);
    }
    int row = 10;
    auto* seasonsLabel = new QLabel("Seaso&ns per combination:");
    m_seasons = new QSpinBox;
    m_seasons->setObjectName("seasons");
    // Any number may be typed; one the sweep does not take is refused with a message.
    m_seasons->setRange(0, 999999);
    m_seasons->setValue(10);
    m_seasons->setToolTip(QString("A whole number from 1 to %1").arg(sweep::kMaxYears));
    seasonsLabel->setBuddy(m_seasons);
    grid->addWidget(seasonsLabel, row, 0);
    grid->addWidget(m_seasons, row, 1);
    ++row;
    m_untilCheck = new QCheckBox("&Effective life: count the seasons until resistance");
    m_untilCheck->setObjectName("untilCheck");
    grid->addWidget(m_untilCheck, row++, 0, 1, 3);
    m_untilFungicide = new QComboBox;
    m_untilFungicide->setObjectName("untilFungicide");
    // Each item carries its fungicide number 1 to 4 as data, at index number - 1; restoring
    // earlier settings and the first-sweep default rely on that mapping.
    for (int f = 1; f <= 4; ++f) m_untilFungicide->addItem(fungicideName(s, f), f);
    m_untilPercent = new QDoubleSpinBox;
    m_untilPercent->setObjectName("untilPercent");
    m_untilPercent->setRange(0.0, 100.0);
    m_untilPercent->setDecimals(4);
    m_untilPercent->setValue(50.0);
    m_untilPercent->setSuffix(" %");
    auto* fungicideLabel = new QLabel("    to &fungicide:");
    fungicideLabel->setBuddy(m_untilFungicide);
    auto* percentLabel = new QLabel("reac&hes:");
    percentLabel->setBuddy(m_untilPercent);
    auto* until = new QHBoxLayout;
    until->addWidget(m_untilFungicide, 1);
    until->addWidget(percentLabel);
    until->addWidget(m_untilPercent);
    grid->addWidget(fungicideLabel, row, 0);
    grid->addLayout(until, row++, 1, 1, 2);
    const QString start = qs(doc.documentName).trimmed();
    auto* from = new QLabel("Starting scenario: the current one" + (start.isEmpty() ? QString() : " (" + start + ")") +
                            (s.seasonInProgress && !s.seasonFinished ? ", from its season in progress" : ""));
    from->setWordWrap(true);
    grid->addWidget(from, row++, 0, 1, 3);
    m_count = new QLabel;
    m_count->setObjectName("count");
    m_count->setWordWrap(true);
    // Room for two lines from the start; longer refusals are handled by fitHeight, which grows the
    // dialog.
    m_count->setMinimumHeight(2 * m_count->fontMetrics().lineSpacing() + 4);
    grid->addWidget(m_count, row++, 0, 1, 3);

    auto* buttons = new QDialogButtonBox;
    auto* startButton = buttons->addButton("&Start", QDialogButtonBox::AcceptRole);
    startButton->setObjectName("start");
    startButton->setDefault(true);
    auto* commandButton = buttons->addButton("Copy &Command Line", QDialogButtonBox::ActionRole);
    commandButton->setObjectName("commandLine");
    auto* cancelButton = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancelButton->setObjectName("cancel");
    // Start goes through this class's accept(), which checks the settings before closing.
    connect(startButton, &QPushButton::clicked, this, &StrategySetupDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(commandButton, &QPushButton::clicked, this, &StrategySetupDialog::copyCommandLine);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    connect(m_seasons, &QSpinBox::valueChanged, this, &StrategySetupDialog::updateSummary);
    connect(m_untilCheck, &QCheckBox::toggled, this, [this](bool on) {
        m_untilFungicide->setEnabled(on);
        m_untilPercent->setEnabled(on);
        updateSummary();
    });

    if (previous) {
        // Saved variations fill the slots from the first one on; previousTexts is indexed by
        // variation, in the order typedValues writes them.
        for (int k = 0; k < 3 && k < static_cast<int>(previous->variations.size()); ++k) {
            // The values as they were typed (a range stays a range), else as the sweep listed them.
            const QString typed = previousTexts[static_cast<std::size_t>(k)];
            setVariation(k, qs(previous->variations[k].name),
                         typed.isEmpty() ? joinValues(previous->variations[k]) : typed);
        }
        m_seasons->setValue(previous->years);
        if (previous->until) {
            // The saved fungicide number 1 to 4 becomes the box index 0 to 3.
            m_untilFungicide->setCurrentIndex(previous->until->fungicide - 1);
            m_untilPercent->setValue(previous->until->percent);
        }
        m_untilCheck->setChecked(previous->until.has_value());
    } else {
        // A first sweep: the dose of the first sprayed fungicide, and when
        // resistance to it reaches 50 %.
        const int f = s.selectedFungicides[0] > 0 ? s.selectedFungicides[0] : 1;
        // Example: when the first selected fungicide is 3, slot 1 starts on "dose3" and the
        // effective-life box on index 2. An empty values text leaves the value that
        // parameterChosen filled in.
        setVariation(0, QString("dose%1").arg(f), QString());
        m_untilFungicide->setCurrentIndex(f - 1);
        m_untilCheck->setChecked(true);
    }
    // The slots still on "(none)" got that index before the connection was made and so never fired
    // currentIndexChanged; this pass disables their values fields and records the texts of the
    // other slots.
    for (int k = 0; k < 3; ++k) parameterChosen(k);
    // toggled is not emitted when setChecked leaves the state as it was, so the enabled states are
    // set here directly.
    m_untilFungicide->setEnabled(m_untilCheck->isChecked());
    m_untilPercent->setEnabled(m_untilCheck->isChecked());
    updateSummary();
}

void StrategySetupDialog::setVariation(int slot, const QString& name, const QString& values) {
    // A name that the box does not list gives -1, which falls back to "(none)" through the max.
    const int at = name.isEmpty() ? 0 : m_names[slot]->findData(name);
    m_names[slot]->setCurrentIndex(std::max(0, at));
    // Called directly because setCurrentIndex to the index already shown emits no signal.
    parameterChosen(slot);
    if (!values.isEmpty()) m_values[slot]->setText(values);
}

// Packs the values texts of the used slots to the front. Example: with slots 1 and 3 in use and
// slot 2 on "(none)", out[0] holds slot 1's text and out[1] slot 3's, matching the order of
// settings().variations.
std::array<QString, 3> StrategySetupDialog::typedValues() const {
    std::array<QString, 3> out;
    int n = 0;
    // In the order the sweep's variations have: the slots with a parameter.
    for (int k = 0; k < 3; ++k)
        if (!m_names[k]->currentData().toString().isEmpty()) out[static_cast<std::size_t>(n++)] = m_values[k]->text();
    return out;
}

// m_shown[slot] is the parameter the values field currently belongs to, and m_typed[slot] keeps a
// text for each parameter shown before. Example: slot 1 holds "0.5, 1" for dose1; after switching
// to dose2 and back, "0.5, 1" returns instead of the current value.
void StrategySetupDialog::parameterChosen(int slot) {
    const QString name = m_names[slot]->currentData().toString();
    // What was typed for the parameter shown before stays for when it comes back.
    if (!m_shown[slot].isEmpty()) m_typed[slot][m_shown[slot]] = m_values[slot]->text();
    // Same non-empty parameter as before: only the summary needs refreshing.
    if (name == m_shown[slot] && !name.isEmpty()) return updateSummary();
    m_shown[slot] = name;
    m_values[slot]->setEnabled(!name.isEmpty());
    if (name.isEmpty()) {
        m_values[slot]->clear();
        m_accepts[slot]->clear();
    } else {
        const auto p = sweep::findParameter(name.toStdString(), m_s);
        QString hint =
            p ? "Values: " + qs(p->accepts) + "; now " + qs(sweep::currentValue(m_s, name.toStdString())) : QString();
        if (name == "seasonLength") {
            // Day 0 when the profile has no anchors. Example: a last anchor on day 180 gives "at
            // most 180 here".
            const int last = m_s.anchors.empty() ? 0 : m_s.anchors.back().day;
            hint += QString(". The susceptibility profile ends on day %1, so at most %1 here").arg(last);
        }
        m_accepts[slot]->setText(hint);
        const auto kept = m_typed[slot].find(name);
        // A text kept from earlier wins; otherwise the field starts from the scenario's current
        // value of that parameter.
        m_values[slot]->setText(kept != m_typed[slot].end() ? kept->second
                                                            : qs(sweep::currentValue(m_s, name.toStdString())));
    }
    updateSummary();
}

// Checks in a fixed order and stops at the first failure, which is written to error: the season
// count, then for each used slot a repeated parameter, empty values and values that do not parse,
// then the whole sweep through sweep::checkSweep.
std::optional<sweep::Settings> StrategySetupDialog::settings(QString& error) const {
    sweep::Settings out;
    out.years = m_seasons->value();
    out.jobs = 0;  // every core
    if (out.years < 1 || out.years > sweep::kMaxYears) {
        error = QString("Seasons per combination:\ntype a whole number from 1 to %1.").arg(sweep::kMaxYears);
        return std::nullopt;
    }
    std::array<QString, 3> fieldOf;  // by variation
    for (int k = 0; k < 3; ++k) {
        const QString name = m_names[k]->currentData().toString();
        if (name.isEmpty()) continue;
        const QString field =
            QString("Parameter %1, %2").arg(k + 1).arg(m_names[k]->itemText(m_names[k]->currentIndex()));
        // Only earlier slots are compared, so a repeat is reported at the later slot. Example:
        // dose1 in slots 1 and 3 gives "Parameter 3, ... it is varied twice (also as Parameter
        // 1)".
        for (int j = 0; j < k; ++j)
            if (m_names[j]->currentData().toString() == name) {
                error = field +
                        QString(":\nit is varied twice (also as Parameter %1); choose another parameter.").arg(j + 1);
                return std::nullopt;
            }
        sweep::Variation v;
        v.name = name.toStdString();
        if (m_values[k]->text().trimmed().isEmpty()) {
            error = field + ":\ntype the values to try.";
            return std::nullopt;
        }
        if (const std::string problem = sweep::parseValues(v.name, m_values[k]->text().toStdString(), v.values);
            !problem.empty()) {
            error = field + ":\n" + qs(problem);
            return std::nullopt;
        }
        // Indexed by the variation's position, not by the slot: slots 1 and 3 in use give
        // fieldOf[0] and fieldOf[1].
        fieldOf[out.variations.size()] = field;
        out.variations.push_back(std::move(v));
    }
    if (m_untilCheck->isChecked())
        out.until = sweep::Until{m_untilFungicide->currentData().toInt(), m_untilPercent->value()};
    if (const std::string problem = sweep::checkSweep(m_s, out); !problem.empty()) {
        // The field the refusal is about: a varied parameter it names, a
        // season length (the profile's limit), or the whole set-up.
        QString field;
        // A variation's name is searched for as a substring of the refusal text, and the first
        // variation whose name appears gives the field.
        for (std::size_t i = 0; i < out.variations.size() && field.isEmpty(); ++i) {
            const std::string& name = out.variations[i].name;
            if (problem.find(name) != std::string::npos ||
                (name == "seasonLength" && problem.find("susceptibility profile") != std::string::npos))
                field = fieldOf[i];
        }
        if (field.isEmpty() && problem.find("combinations") != std::string::npos) field = "Parameters";
        if (field.isEmpty() && problem.find("susceptibility profile") != std::string::npos) field = "Starting scenario";
        if (field.isEmpty() && problem.find("effective life") != std::string::npos) field = "Effective life";
        // A refusal that names nothing recognised is put on the starting scenario.
        if (field.isEmpty()) field = "Starting scenario";
        error = field + ":\n" + qs(problem);
        return std::nullopt;
    }
    return out;
}

// The summary line holds either the count or the current refusal text.
QString StrategySetupDialog::summary() const { return m_count->text(); }

void StrategySetupDialog::fitHeight() {
    // A refusal wrapped to more lines than the summary has room for: the dialog grows to show it whole.
    const int wanted = m_count->heightForWidth(m_count->width());
    // The dialog only ever grows here, and only while shown. Example: the text wants 60 px and the
    // label has 36 px, so the dialog becomes 24 px taller.
    if (isVisible() && wanted > m_count->height()) resize(width(), height() + wanted - m_count->height());
}

// Runs the whole of settings() on every edit, so the line below the fields shows either the first
// refusal in red or the count. Example: 12 combinations × 10 seasons gives 120 seasons to
// simulate.
void StrategySetupDialog::updateSummary() {
    QString error;
    const auto settings = this->settings(error);
    if (!settings) {
        m_count->setStyleSheet("color: #a00000;");
        // simplified() turns the refusal's line breaks into single spaces for the one-label
        // display.
        m_count->setText(breakLongWords(error.simplified()));
        return fitHeight();
    }
    const auto combinations = sweep::combinationCount(settings->variations);
    m_count->setStyleSheet({});
    m_count->setText(QString("%1 \u00d7 %2 = %3 to simulate")
                         .arg(countText(combinations, "combination"), countText(settings->years, "season"),
                              countText(combinations * static_cast<std::uint64_t>(settings->years), "season")));
    fitHeight();
}

void StrategySetupDialog::accept() {
    QString error;
    // Invalid settings show a warning and keep the dialog open; only valid settings close it as
    // accepted.
    if (!settings(error)) return m_prompts.message(this, error, kCaption, MessageIcon::Warning);
    QDialog::accept();
}

void StrategySetupDialog::copyCommandLine() {
    QString error;
    const auto settings = this->settings(error);
    if (!settings) return m_prompts.message(this, error, kCaption, MessageIcon::Warning);
    // The resolved path is preferred, then the document path.
    const std::string& file = !m_doc.resolvedPath.empty() ? m_doc.resolvedPath : m_doc.documentPath;
    // The command line refers to the season file on disk, so it is refused when there is no path,
    // when the open scenario has unsaved changes, or when the file is not found.
    if (file.empty() || m_s.scenarioModified || !QFileInfo::exists(qs(file))) {
        return m_prompts.message(this,
                                 "Save the scenario first (File > Save As...): the command line starts from "
                                 "its saved season file.",
                                 kCaption, MessageIcon::Information);
    }
    sweep::CommandOptions options;
    options.scenarioPath = file;
    // The CSV name in the command line is always "sweep.csv".
    options.csvPath = "sweep.csv";
    const QString line = qs(sweep::commandLine(*settings, options));
    QGuiApplication::clipboard()->setText(line);
    m_prompts.message(this, "The same sweep in sporavel-batch (copied to the clipboard):\n\n" + line, kCaption,
                      MessageIcon::Information);
}

// --- The plot's client area ---------------------------------------------------------

class PlotCanvas : public QWidget {
public:
    explicit PlotCanvas(StrategiesWindow& w, QWidget* parent) : QWidget(parent), m_w(w) {
        setObjectName("plot");
        setMinimumSize(280, 220);
        // The widget tells Qt that it paints every one of its pixels, so Qt does not clear the
        // background before paintEvent.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Nothing is cached: each paint reads the window's current results and plot choice.
        paintSweepPlot(p, m_w.results(), m_w.plotChoice(), size(), font());
    }

private:
    StrategiesWindow& m_w;
};

// --- The running sweep ----------------------------------------------------------------

// What the worker thread and the window share. The worker only writes the
// counters, the rows it hands over and its end; the window polls them.
struct StrategiesWindow::Run {
    // Set by the window (cancel, destructor) and read by the sweep through control.cancel.
    std::atomic<bool> cancel{false};
    // Stored last by the worker; poll() seeing it true leads to finish(), which joins the thread.
    std::atomic<bool> finished{false};
    // Relaxed progress counters, for display only; the exact count after the end comes from the
    // rows received.
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> seasons{0};
    // Guards pending only.
    std::mutex mutex;
    std::vector<sweep::Row> pending;
    // summary and error are written by the worker and read by the window only after the thread has
    // been joined.
    sweep::Summary summary;
    std::string error;
    // total, years and seconds are written by the window alone.
    std::uint64_t total = 0;
    int years = 1;
    double seconds = 0.0;
};

StrategiesWindow::StrategiesWindow(Document& doc, Prompts& prompts, AppLink& app, QWidget* parent)
    : QWidget(parent, Qt::Window), m_doc(doc), m_prompts(prompts), m_app(app) {
    setObjectName("strategiesWindow");
    setWindowTitle("Compare Strategies");
    // The model reads m_results by reference, so every change to m_results must be paired with the
    // model's reset or row notifications.
    m_model = new SweepTableModel(m_results, this);

    m_status = new QLabel("No sweep yet.");
    m_status->setObjectName("status");
    m_progress = new QProgressBar;
    m_progress->setObjectName("progress");
    m_progress->setFormat(QString());  // no count before a sweep
    // A range of 0 to 1 at 0 with no format text shows an empty bar until a sweep starts.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_cancel = new QPushButton("&Cancel");
    m_cancel->setObjectName("cancelSweep");
    m_cancel->setEnabled(false);
    auto* top = new QHBoxLayout;
    top->addWidget(m_progress, 1);
    top->addWidget(m_cancel);

    m_newSweep = new QPushButton("&New Sweep...");
    m_newSweep->setObjectName("newSweep");
    m_export = new QPushButton("E&xport CSV...");
    m_export->setObjectName("exportCsv");
    m_savePlot = new QPushButton("Save &Plot As...");
    m_savePlot->setObjectName("savePlot");
    m_copy = new QPushButton("C&opy");
    m_copy->setObjectName("copy");
    m_use = new QPushButton("&Use This Strategy");
    m_use->setObjectName("useStrategy");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_newSweep, m_export, m_savePlot, m_copy, m_use}) {
        // With auto-default off, Return in the window does not press one of these buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    // Sorting from the keyboard: a column and a direction.
    m_sortColumn = new QComboBox;
    m_sortColumn->setObjectName("sortColumn");
    auto* sortLabel = new QLabel("Sort b&y:");
    sortLabel->setBuddy(m_sortColumn);
    m_descending = new QCheckBox("&Descending");
    m_descending->setObjectName("descending");
    buttons->addWidget(sortLabel);
    buttons->addWidget(m_sortColumn);
    buttons->addWidget(m_descending);

    m_table = new QTableView;
    m_table->setObjectName("table");
    m_table->setModel(m_model);
    m_table->setSortingEnabled(true);
    // No sort arrow until the user sorts; start() hides it again for each new sweep.
    m_table->horizontalHeader()->setSortIndicatorShown(false);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    // Tab moves on to the next control; the arrow keys walk the cells.
    m_table->setTabKeyNavigation(false);
    // A header click is mirrored into the sort box and checkbox with their signals blocked, so
    // sortFromKeys does not sort a second time. A column the box does not list shows item 0.
    connect(m_table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) {
                m_table->horizontalHeader()->setSortIndicatorShown(true);
                const QSignalBlocker a(m_sortColumn), b(m_descending);
                m_sortColumn->setCurrentIndex(std::max(0, m_sortColumn->findData(column)));
                m_descending->setChecked(order == Qt::DescendingOrder);
            });
    // The box's data is the column number, column 0 being "(combination order)".
    auto sortFromKeys = [this] {
        const int column = m_sortColumn->currentData().toInt();
        m_table->sortByColumn(column, m_descending->isChecked() ? Qt::DescendingOrder : Qt::AscendingOrder);
        // The sorted column in sight, from its first row.
        if (m_model->rowCount() > 0) m_table->scrollTo(m_model->index(0, column));
    };
    // activated fires only for a user's choice, so clearing and refilling the box in
    // resultsChanged does not sort.
    connect(m_sortColumn, &QComboBox::activated, this, sortFromKeys);
    connect(m_descending, &QCheckBox::toggled, this, sortFromKeys);
    auto* tableLabel = new QLabel("&Results:");
    tableLabel->setBuddy(m_table);

    m_plotColumn = new QComboBox;
    m_plotColumn->setObjectName("plotColumn");
    m_third = new QComboBox;
    m_third->setObjectName("thirdValue");
    m_thirdLabel = new QLabel("&at");
    m_thirdLabel->setBuddy(m_third);
    auto* plotLabel = new QLabel("P&lot:");
    plotLabel->setBuddy(m_plotColumn);
    auto* plotBar = new QHBoxLayout;
    plotBar->addWidget(plotLabel);
    plotBar->addWidget(m_plotColumn, 1);
    plotBar->addWidget(m_thirdLabel);
    plotBar->addWidget(m_third, 1);
    // No parent yet; placing it in the plot pane's layout reparents it.
    m_canvas = new PlotCanvas(*this, nullptr);
    auto* plotPane = new QWidget;
    auto* plotLayout = new QVBoxLayout(plotPane);
    plotLayout->setContentsMargins(0, 0, 0, 0);
    plotLayout->addLayout(plotBar);
    plotLayout->addWidget(m_canvas, 1);
    auto* tablePane = new QWidget;
    auto* tableLayout = new QVBoxLayout(tablePane);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->addWidget(tableLabel);
    tableLayout->addWidget(m_table, 1);
    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(tablePane);
    split->addWidget(plotPane);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->addWidget(split, 1);

    connect(m_cancel, &QPushButton::clicked, this, &StrategiesWindow::cancel);
    connect(m_newSweep, &QPushButton::clicked, this, [this] { newSweep(); });
    connect(m_export, &QPushButton::clicked, this, &StrategiesWindow::exportCsv);
    connect(m_savePlot, &QPushButton::clicked, this, &StrategiesWindow::savePlotAs);
    connect(m_copy, &QPushButton::clicked, this, &StrategiesWindow::copy);
    connect(m_use, &QPushButton::clicked, this, &StrategiesWindow::useThisStrategy);
    // Changing the plotted column or the third parameter's value only repaints; plotChoice() reads
    // both again.
    connect(m_plotColumn, &QComboBox::currentIndexChanged, m_canvas, qOverload<>(&QWidget::update));
    connect(m_third, &QComboBox::currentIndexChanged, m_canvas, qOverload<>(&QWidget::update));
    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    // poll runs every 100 ms while a sweep runs; start() starts the timer and finish() stops it.
    connect(m_timer, &QTimer::timeout, this, &StrategiesWindow::poll);

    QSize want(1100, 620);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        want = want.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(want);
    KeyHook::setHelpTopic(this, cmd::CompareStrategies);
    KeyHook::closeOnCtrlW(this);
    // Fills the plot, third-value and sort boxes for the empty results.
    resultsChanged();
}

StrategiesWindow::~StrategiesWindow() {
    // The worker is told to stop and is joined before any member goes, so it never writes into a
    // freed Run.
    if (m_run) m_run->cancel = true;
    if (m_thread.joinable()) m_thread.join();
    // The table and the plot read the results, which go before the children.
    delete m_table;
    delete m_canvas;
}

QWidget* StrategiesWindow::plot() const { return m_canvas; }

// Returns true only when a sweep actually started. While the dialog is open the help topic is
// Compare Strategies, and the earlier topic is restored afterwards. The dialog is parented to this
// window when shown, else to the main window.
bool StrategiesWindow::newSweep() {
    if (running()) return false;
    const int before = m_doc.helpContext;
    m_doc.helpContext = cmd::CompareStrategies;
    StrategySetupDialog dialog(m_doc, m_prompts, m_lastSettings, isVisible() ? this : m_app.mainWidget(), m_lastTexts);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    m_doc.helpContext = before;
    if (!accepted) return false;
    QString error;
    const auto settings = dialog.settings(error);
    if (!settings || !start(*settings)) return false;
    // Stored after start(), which clears m_lastTexts.
    m_lastTexts = dialog.typedValues();
    return true;
}

bool StrategiesWindow::start(const sweep::Settings& settings) {
    if (running()) return false;
    // The settings are checked again against the scenario as it is now; a refusal shows a warning
    // and leaves the previous results and run as they were.
    if (const std::string problem = sweep::checkSweep(m_s, settings); !problem.empty()) {
        m_prompts.message(this, qs(problem), kCaption, MessageIcon::Warning);
        return false;
    }
    m_lastSettings = settings;
    m_lastTexts = {};
    // Empty results with the new settings' labels and total; rows arrive through poll().
    m_results = sweep::emptyResult(m_s, settings);
    // The rows belong to this scenario: its name and year stay in the title.
    m_source.name = scenarioName(m_doc);
    m_source.year = m_s.year;
    // The generation stamps which version of the scenario the rows belong to; fromOpenScenario
    // compares it with the document's.
    m_source.generation = m_doc.scenarioGeneration;
    m_run = std::make_unique<Run>();
    m_run->total = m_results.total;
    m_run->years = settings.years;
    m_model->reset();
    m_table->horizontalHeader()->setSortIndicatorShown(false);
    // Column -1 clears the sort, so rows show in the order they arrive.
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    resultsChanged();

    // The workers run on a copy: the window's scenario may change meanwhile.
    Scenario base = m_s;
    Run* run = m_run.get();
    m_clock.start();
    // The thread gets the raw Run pointer, its own copy of the scenario and the settings by value;
    // the window keeps the Run alive in m_run.
    m_thread = std::thread([run, base = std::move(base), settings] {
        sweep::Control control;
        control.cancel = &run->cancel;
        control.progress = [run](const sweep::Progress& p) {
            run->done.store(p.combinationsDone, std::memory_order_relaxed);
            run->seasons.store(p.seasonsDone, std::memory_order_relaxed);
        };
        // Each row as soon as its combination finishes, in any order; the
        // window puts them in their places.
        control.finished = [run](const sweep::Row& row) {
            std::lock_guard lock(run->mutex);
            run->pending.push_back(row);
        };
        try {
            // Rows reach the window through control.finished; the last callback keeps nothing.
            run->summary = sweep::run(base, settings, control, [](sweep::Row&&) { return true; });
        } catch (const std::exception& e) {
            // An exception ends the sweep with its message kept; finished is still set below, so
            // the window joins the thread and reports it.
            run->error = e.what();
        }
        // Set after summary or error, so poll() goes on to finish() only once the worker has
        // nothing left to write.
        run->finished.store(true);
    });
    // QProgressBar takes int, so the maximum is capped at 2,000,000,000; updateStatus clamps the
    // value to it. Example: 3,000,000,000 combinations show a bar that is full at 2,000,000,000.
    m_progress->setRange(0, static_cast<int>(std::min<std::uint64_t>(m_results.total, 2000000000)));
    // %v and %m are the bar's value and maximum.
    m_progress->setFormat(m_results.total == 1 ? "%v of %m combination" : "%v of %m combinations");
    m_progress->setValue(0);
    m_cancel->setEnabled(true);
    m_timer->start();
    refreshButtons();
    updateStatus();
    return true;
}

void StrategiesWindow::poll() {
    if (!m_run) return;
    std::vector<sweep::Row> rows;
    {
        std::lock_guard lock(m_run->mutex);
        // Swapping takes the rows in one step and keeps the lock short; the worker goes on
        // appending to an empty list.
        rows.swap(m_run->pending);
    }
    if (!rows.empty()) {
        for (auto& row : rows) m_results.add(std::move(row));
        // The model is told once per poll, after all new rows are in m_results.
        m_model->rowsAdded();
        m_canvas->update();
    }
    // finish() calls poll() again after joining; joinable() is false then, so that second call
    // only drains rows and updates the status.
    if (m_run->finished.load() && m_thread.joinable()) return finish();
    updateStatus();
}

void StrategiesWindow::finish() {
    // Blocks until the worker returns, so no row arrives after the drain below.
    m_thread.join();
    m_run->seconds = m_clock.elapsed() / 1000.0;
    m_timer->stop();
    poll();  // the last rows
    // In index order from now on, for the CSV and the table's own order.
    m_model->rowsAboutToMove();
    // The model is told before and after the reorder, so the view keeps a valid map of its rows.
    m_results.sortRows();
    m_model->rowsMoved();
    // Fitting columns to their contents measures every cell, so it is skipped above 5000 rows.
    if (m_results.rows.size() <= 5000) m_table->resizeColumnsToContents();
    m_cancel->setEnabled(false);
    refreshButtons();
    updateStatus();
    m_canvas->update();
    // A worker exception is shown only after the kept rows and the status are in place.
    if (!m_run->error.empty())
        m_prompts.message(this, "The sweep stopped: " + qs(m_run->error), kCaption, MessageIcon::Warning);
}

void StrategiesWindow::cancel() {
    if (!running()) return;
    // finish() joins the thread, so cancel returns once the workers have stopped.
    m_run->cancel = true;
    // The workers stop before their next season: a moment.
    finish();
}

bool StrategiesWindow::waitUntilDone(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    // The poll timer wakes the wait at least every tenth of a second.
    while (running() && clock.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // True when the sweep has finished within the time given.
    return !running();
}

QString StrategiesWindow::statusText() const { return m_status->text(); }

void StrategiesWindow::updateStatus() {
    if (!m_run) return m_status->setText("No sweep yet.");
    // While running, the counts and time come from the atomics and the live clock; after finish()
    // they come from the kept rows, the summary and the recorded seconds.
    const std::uint64_t done = running() ? m_run->done.load() : m_results.rows.size();
    const std::uint64_t seasons = running() ? m_run->seasons.load() : m_run->summary.seasons;
    const double seconds = running() ? m_clock.elapsed() / 1000.0 : m_run->seconds;
    sweep::Progress progress;
    progress.combinationsDone = done;
    progress.combinationsTotal = m_run->total;
    progress.seasonsDone = seasons;
    const sweep::Pace pace = sweep::pace(progress, m_run->years, seconds);
    m_progress->setValue(static_cast<int>(std::min<std::uint64_t>(done, m_progress->maximum())));
    if (running()) {
        m_status->setText("Running: " + qs(sweep::progressLine(progress, pace)));
    } else if (m_run->summary.cancelled || m_results.rows.size() < m_results.total) {
        m_status->setText(QString("Cancelled: %1 of %2 finished and kept (%3 in %4 s).")
                              .arg(m_results.rows.size())
                              .arg(countText(m_results.total, "combination"))
                              .arg(countText(seasons, "season"))
                              .arg(seconds, 0, 'f', 1));
    } else {
        m_status->setText(QString("Done: %1, %2 in %3 s, %4.")
                              .arg(countText(m_results.rows.size(), "combination"))
                              .arg(countText(seasons, "season"))
                              .arg(seconds, 0, 'f', 1)
                              .arg(qs(sweep::rateText(pace))));
    }
    // Which scenario the rows belong to, also where the title is not shown.
    m_status->setText(m_status->text() + "   Rows from " + sourceText() +
                      (fromOpenScenario() ? QString(".") : QString(" (not the scenario open now).")));
    updateTitle();
}

QString StrategiesWindow::sourceText() const {
    if (!m_run) return QString();
    // Year 0: the scenario had not run a season when the sweep started.
    if (m_source.year == 0) return QString("%1, before its first season").arg(m_source.name);
    return QString("%1, year %2").arg(m_source.name).arg(m_source.year);
}

// False before any sweep; afterwards true only while the document's scenario generation is the one
// stamped at the sweep's start.
bool StrategiesWindow::fromOpenScenario() const { return m_run && m_source.generation == m_doc.scenarioGeneration; }

void StrategiesWindow::updateTitle() {
    QString title = "Compare Strategies";
    if (m_run) {
        title += " - rows swept from " + sourceText();
        if (!fromOpenScenario()) title += " (not the scenario open now)";
    }
    setWindowTitle(title);
}

// Rebuilds the boxes that depend on the results' settings and labels. Signals are blocked while
// filling them, so no repaint or sort runs for each item; the plotted column stays when the new
// results still have it, else the first column is shown.
void StrategiesWindow::resultsChanged() {
    const auto& vars = m_results.settings.variations;
    const QVariant keep = m_plotColumn->currentData();
    m_plotColumn->blockSignals(true);
    m_plotColumn->clear();
    // A plottable column with no label in the results is left out.
    for (int column : plottableColumns(m_results.settings))
        if (static_cast<std::size_t>(column) < m_results.labels.size())
            m_plotColumn->addItem(columnTitle(m_results, column), column);
    m_plotColumn->setCurrentIndex(std::max(0, m_plotColumn->findData(keep)));
    m_plotColumn->blockSignals(false);
    m_third->blockSignals(true);
    m_third->clear();
    // The third-value box has one item for each value of the third variation and is shown only
    // when there are three variations.
    if (vars.size() >= 3)
        for (const auto& v : vars[2].values) m_third->addItem(qs(v.text));
    m_third->blockSignals(false);
    const bool third = vars.size() >= 3;
    m_third->setVisible(third);
    m_thirdLabel->setVisible(third);
    if (third) m_thirdLabel->setText(QString("&at %1:").arg(columnTitle(m_results, 3)));
    m_sortColumn->clear();
    m_sortColumn->addItem("(combination order)", 0);
    for (int c = 1; c < static_cast<int>(m_results.labels.size()); ++c)
        m_sortColumn->addItem(columnTitle(m_results, c), c);
    m_descending->setChecked(false);
    updateTitle();
    refreshButtons();
    m_canvas->update();
}

void StrategiesWindow::refreshButtons() {
    // A finished run counts as having results even with no rows, so the empty plot can still be
    // saved or copied; export and Use wait until the sweep has ended.
    const bool have = !m_results.rows.empty() || (m_run && !running());
    m_newSweep->setEnabled(!running());
    m_export->setEnabled(have && !running());
    m_savePlot->setEnabled(have);
    m_copy->setEnabled(have);
    m_use->setEnabled(!m_results.rows.empty() && !running());
}

PlotChoice StrategiesWindow::plotChoice() const {
    PlotChoice c;
    // With the plot box empty, column 0 is plotted.
    c.column = m_plotColumn->currentData().isValid() ? m_plotColumn->currentData().toInt() : 0;
    // Index -1 of an empty third-value box becomes 0.
    c.thirdValue = std::max(0, m_third->currentIndex());
    return c;
}

void StrategiesWindow::setPlotColumn(int column) {
    m_plotColumn->setCurrentIndex(std::max(0, m_plotColumn->findData(column)));
}

void StrategiesWindow::setThirdValue(int valueIndex) { m_third->setCurrentIndex(valueIndex); }

QImage StrategiesWindow::plotImage() const {
    return renderSweepPlot(m_results, plotChoice(), m_canvas->size(), m_canvas->font());
}

void StrategiesWindow::exportCsv() {
    if (running()) return;
    // Offers sweep.csv in the scenario document's folder.
    const auto path = m_prompts.chooseFile(this, FileKind::SweepCsv, inDocumentFolder(m_doc, "sweep.csv"));
    if (!path) return;
    QString error;
    if (!writeTextFile(*path, m_results.csv(), error)) showWriteError(m_prompts, this, error);
}

void StrategiesWindow::savePlotAs() {
    const auto path = m_prompts.chooseFile(this, FileKind::SweepPlot, inDocumentFolder(m_doc, "sweep.png"));
    if (!path) return;
    QString error;
    if (!writeSweepPlot(*path, m_results, plotChoice(), m_canvas->size(), m_canvas->font(), error))
        showWriteError(m_prompts, this, error);
}

void StrategiesWindow::copy() {
    // The clipboard takes ownership of the QMimeData; it carries both the plot image and the CSV
    // text.
    auto* data = new QMimeData;
    data->setImageData(plotImage());
    data->setText(qs(m_results.csv()));
    QGuiApplication::clipboard()->setMimeData(data);
}

void StrategiesWindow::useThisStrategy() {
    // With no current row the index's row is -1; a null row here leads to the message below.
    const sweep::Row* row = m_model->rowAt(m_table->currentIndex().row());
    // The checks run in order: a chosen row, rows from the open scenario's generation, no season
    // in progress, then the same sweep check as at a start.
    if (!row) return m_prompts.message(this, "Choose a row of the table first.", kCaption, MessageIcon::Information);
    if (!fromOpenScenario())
        return m_prompts.message(this,
                                 "These rows were swept from " + sourceText() + ", not from the scenario open now (" +
                                     scenarioName(m_doc) + "). Start a new sweep to compare strategies for it.",
                                 kCaption, MessageIcon::Warning);
    if (m_s.seasonInProgress && !m_s.seasonFinished)
        return m_prompts.message(this, "A strategy can be used between seasons only: finish the season first.",
                                 kCaption, MessageIcon::Information);
    // The row's values, as a sweep of one combination: the same checks as a sweep's start.
    sweep::Settings one = m_results.settings;
    QStringList applied;
    for (std::size_t i = 0; i < one.variations.size(); ++i) {
        // Each variation is cut down to the row's own value, so combination 0 of this one-value
        // sweep is exactly that row.
        one.variations[i].values = {row->values[i]};
        applied << qs(one.variations[i].name + " = " + row->values[i].text);
    }
    if (const std::string problem = sweep::checkSweep(m_s, one); !problem.empty())
        return m_prompts.message(this, qs(problem), kCaption, MessageIcon::Warning);
    sweep::applyCombination(m_s, one.variations, 0);
    m_s.scenarioModified = 1;  // the save question now protects the scenario as it was
    // The rest of the program is told that the scenario changed.
    m_app.scenarioChanged();
    m_status->setText("The scenario now uses " + applied.join(", ") + ".");
}

bool StrategiesWindow::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) {
        // m_active records that this window became active, so deactivation resets only a help
        // topic that this window set.
        m_active = true;
        m_doc.helpContext = cmd::CompareStrategies;
        updateTitle();  // the scenario may have changed meanwhile
    } else if (e->type() == QEvent::WindowDeactivate) {
        // A dialog of this window (the set-up, Export, Save Plot) keeps its topic.
        // Another window that became active first keeps its own topic too.
        if (m_active && !QApplication::activeModalWidget() && m_doc.helpContext == cmd::CompareStrategies)
            m_doc.helpContext = m_doc.baseHelpContext;
        m_active = false;
    }
    return QWidget::event(e);
}

void StrategiesWindow::closeEvent(QCloseEvent* e) {
    // Closing stops a running sweep and waits for it, so no thread runs behind a hidden window;
    // the help topic goes back to the base one.
    cancel();  // the finished rows stay for the next time it opens
    if (m_active) m_doc.helpContext = m_doc.baseHelpContext;
    m_active = false;
    QWidget::closeEvent(e);
}

}  // namespace sporavel::desktop
