// The main window driven through its dispatcher and keys: running seasons,
// the menu state, New, Save As and Open, the log, the View menu, the save
// question and context help.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/season.h"
#include "report/log.h"
#include "storage/season_file.h"
#include "ui/app/about_box.h"
#include "ui/app/help_window.h"
#include <QScrollBar>

#include "ui_fixture.h"

using namespace sporavel;
using namespace sporavel::desktop;
using sporavel::testing::MainWindowTest;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

constexpr auto Yes = QMessageBox::Yes;
constexpr auto No = QMessageBox::No;
constexpr auto Cancel = QMessageBox::Cancel;

}  // namespace

TEST_F(MainWindowTest, RunTenDaysEndAndContinue) {
    EXPECT_EQ(window->windowTitle(), "Sporavel");
    command(cmd::Run);
    EXPECT_EQ(s.year, 1);
    EXPECT_EQ(window->windowTitle(), " Sporavel - YEAR_1 ");
    EXPECT_EQ(s.helpContext, 317);
    // After Run "today" is day 1, not yet simulated; each "+" moves it a day.
    EXPECT_EQ(s.targetDay, 1);
    EXPECT_EQ(s.currentDay, 0);
    for (int i = 0; i < 10; ++i) key(Qt::Key_Plus);
    EXPECT_EQ(s.targetDay, 11);
    EXPECT_EQ(s.currentDay, 11);
    key(Qt::Key_Plus, Qt::KeypadModifier);
    key(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(s.currentDay, 19);
    key(Qt::Key_End);
    EXPECT_TRUE(s.seasonFinished);
    EXPECT_EQ(s.currentDay, 140);
    EXPECT_EQ(s.baseHelpContext, 318);
    EXPECT_EQ(itemText(cmd::Run), "&Continue");
    EXPECT_TRUE(enabled(cmd::Run));
    EXPECT_TRUE(enabled(cmd::PieChart));
    key(Qt::Key_Plus);  // the finished season stays as it is
    EXPECT_EQ(s.targetDay, 141);

    prompts.answers = {No, No};
    command(cmd::Run);
    ASSERT_EQ(prompts.questions.size(), 2u);
    EXPECT_EQ(prompts.questions[0], "Save last season?");
    EXPECT_EQ(prompts.questions[1], "Do you want to look at and/or change\nvariable values between seasons?");
    EXPECT_EQ(s.year, 2);
    EXPECT_TRUE(s.seasonInProgress && !s.seasonFinished);
    EXPECT_EQ(window->windowTitle(), " Sporavel - YEAR_2 ");
}

TEST_F(MainWindowTest, BetweenSeasonsStopKeepsTheYear) {
    command(cmd::Run);
    key(Qt::Key_End);
    prompts.answers = {No, Yes};
    command(cmd::Run);
    EXPECT_EQ(s.year, 1);
    EXPECT_FALSE(s.seasonInProgress);
    EXPECT_EQ(window->windowTitle(), " Sporavel - YEAR_2 ");
    EXPECT_TRUE(window->popup(1)->menuAction()->isEnabled());
    EXPECT_FALSE(window->chart()->dayBar()->isVisible());
    command(cmd::Run);  // no question: nothing is unsaved
    EXPECT_EQ(s.year, 2);
    EXPECT_EQ(prompts.questions.size(), 2u);
}

TEST_F(MainWindowTest, MenuStateInEachSeasonState) {
    struct State {
        const char* name;
        QString run;
        bool runEnabled, parameters, calculator, pie;
    };
    auto check = [&](const State& st) {
        SCOPED_TRACE(st.name);
        EXPECT_EQ(itemText(cmd::Run), st.run);
        EXPECT_EQ(enabled(cmd::Run), st.runEnabled);
        for (int position : {1, 3, 4}) EXPECT_EQ(window->popup(position)->menuAction()->isEnabled(), st.parameters);
        for (int id : {111, 112, 113, 114, 115}) EXPECT_EQ(enabled(id), st.parameters) << id;
        EXPECT_EQ(window->popup(2)->actions().contains(window->action(cmd::Calculator)), st.calculator);
        EXPECT_EQ(enabled(cmd::PieChart), st.pie);
        for (int id : {103, 107, 1000}) EXPECT_TRUE(enabled(id));
    };
    check({"idle", "&Run", true, true, false, false});
    command(cmd::Run);
    check({"running", "&Continue", false, false, true, false});
    key(Qt::Key_End);
    check({"finished", "&Continue", true, false, true, true});
    prompts.answers = {No, Yes};
    command(cmd::Run);
    check({"between seasons", "&Continue", true, true, false, false});
    // The subpopulation items are checked as the mode says.
    command(cmd::SixteenSubpopulations);
    EXPECT_TRUE(window->action(115)->isChecked());
    EXPECT_FALSE(window->action(114)->isChecked());
    EXPECT_EQ(s.subpopulationMode, 1);
}

TEST_F(MainWindowTest, ViewMenuLabelsChecksAndToggles) {
    EXPECT_EQ(itemText(123), "Dithiocarbamate Residue");
    EXPECT_EQ(itemText(129), "Benzimidazole Resistance (%)");
    EXPECT_EQ(itemText(131), "Lesions");
    EXPECT_EQ(itemText(132), "% Loss");
    command(cmd::Run);
    // Set-up labels the residue items with their scales.
    EXPECT_TRUE(itemText(123).startsWith("Dithiocarbamate Residue ("));
    s.residueScale[0] = 0.01;
    window->relabelResidueItem(s, 0);
    EXPECT_EQ(itemText(123), "Dithiocarbamate Residue (/ 100)");
    s.residueScale[0] = 1.0;
    window->relabelResidueItem(s, 0);
    EXPECT_EQ(itemText(123), "Dithiocarbamate Residue (x 1)");

    for (int i = 0; i < 20; ++i) key(Qt::Key_Plus);
    const QImage before = chartImage();
    ASSERT_TRUE(window->action(131)->isChecked());
    command(131);
    EXPECT_EQ(s.curveVisible[8], 0);
    EXPECT_FALSE(window->action(131)->isChecked());
    EXPECT_NE(before, chartImage());
    command(131);
    EXPECT_EQ(s.curveVisible[8], 1);
    EXPECT_EQ(before, chartImage());
    // The check marks show each curve's colour.
    const QImage mark = window->action(132)->icon().pixmap(16, QIcon::Normal, QIcon::On).toImage();
    bool red = false;
    for (int y = 0; y < mark.height(); ++y)
        for (int x = 0; x < mark.width(); ++x) red = red || mark.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_TRUE(red);
}

TEST_F(MainWindowTest, NewGivesAnUntitledScenarioOrTheStartupFile) {
    command(cmd::Run);
    for (int i = 0; i < 3; ++i) key(Qt::Key_Plus);
    prompts.answers = {No};
    command(cmd::New);
    EXPECT_EQ(prompts.questions, std::vector<QString>{"Save last season?"});
    EXPECT_EQ(window->windowTitle(), " Sporavel - (Untitled) ");
    EXPECT_EQ(s.year, 0);
    EXPECT_FALSE(s.seasonInProgress);
    EXPECT_TRUE(s.dayRecords.empty());
    EXPECT_EQ(s.baseHelpContext, 316);
    EXPECT_EQ(itemText(cmd::Run), "&Run");

    // With a start-up file in the working folder, New opens it.
    Scenario saved;
    resetToBuiltInDefaults(saved);
    saved.seasonLength = 77;
    ASSERT_TRUE(storage::SaveSeason(saved, path("STARTUP.SSN")));
    command(cmd::New);
    EXPECT_EQ(s.seasonLength, 77);
    EXPECT_EQ(window->windowTitle(), "Sporavel - STARTUP.SSN");
}

TEST_F(MainWindowTest, SaveAsAndOpenRoundTrip) {
    command(cmd::Run);
    for (int i = 0; i < 10; ++i) key(Qt::Key_Plus);
    prompts.files = {QString::fromStdString(path("a.SSN"))};
    command(cmd::SaveAs);
    EXPECT_EQ(prompts.proposals.back(), "YEAR_1");
    EXPECT_EQ(prompts.helpContextInDialog.back(), 105);
    EXPECT_EQ(s.helpContext, s.baseHelpContext);
    EXPECT_EQ(window->windowTitle(), "Sporavel - A.SSN ");
    EXPECT_EQ(s.scenarioModified, 0);
    const auto bytes = storage::EncodeSeason(s);
    EXPECT_EQ(readFile(path("a.SSN")), std::string(bytes.begin(), bytes.end()));

    key(Qt::Key_End);
    ASSERT_EQ(s.currentDay, 140);
    prompts.answers = {No};
    prompts.files = {QString::fromStdString(path("a.SSN"))};
    command(cmd::Open);
    EXPECT_EQ(prompts.helpContextInDialog.back(), 104);
    EXPECT_EQ(s.currentDay, 11);
    EXPECT_EQ(window->windowTitle(), "Sporavel - A.SSN");
    EXPECT_EQ(storage::EncodeSeason(s), bytes);
    // The chart goes on from the loaded day.
    key(Qt::Key_Plus);
    EXPECT_EQ(s.currentDay, 12);
}

TEST_F(MainWindowTest, OpeningADamagedFileChangesNothing) {
    std::ofstream(path("bad.SSN")) << "not a season";
    command(cmd::Run);
    key(Qt::Key_Plus);
    prompts.answers = {No};
    prompts.files = {QString::fromStdString(path("bad.SSN"))};
    command(cmd::Open);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.endsWith("is not a Sporavel document."));
    EXPECT_EQ(s.currentDay, 2);
    EXPECT_EQ(window->windowTitle(), " Sporavel - YEAR_1 ");
}

TEST_F(MainWindowTest, LogToDiskWritesTheReport) {
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    prompts.files = {QString::fromStdString(path("SPORAVEL.TXT"))};
    command(cmd::Log);
    EXPECT_EQ(prompts.proposals.back(), "SPORAVEL.TXT");
    EXPECT_EQ(itemText(cmd::Log), "Close &Log File");
    command(cmd::Run);
    for (int i = 0; i < 4; ++i) key(Qt::Key_Plus);
    key(Qt::Key_End);
    command(cmd::Log);
    EXPECT_EQ(itemText(cmd::Log), "&Log to Disk...");
    EXPECT_FALSE(s.log.active);

    // The same season run by the core alone writes the same report.
    Scenario t;
    resetToBuiltInDefaults(t);
    ASSERT_TRUE(report::StartLog(t, path("expected.TXT")));
    runContinue(t);
    t.targetDay = static_cast<std::int16_t>(t.seasonLength + 1);
    runSeasonStep(t);
    report::StopLog(t);
    const std::string written = readFile(path("SPORAVEL.TXT"));
    EXPECT_GT(written.size(), 5000u);
    EXPECT_EQ(written, readFile(path("expected.TXT")));
    unsetenv("SOURCE_DATE_EPOCH");
}

// --- The save question ------------------------------------------------------------

enum class Answer { Cancel, YesThenCancel, YesButSaveFails, YesAndSaved, No };

struct SaveCase {
    int command;
    Answer answer;
    bool goesOn;
};

class SaveQuestion : public MainWindowTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveQuestion, AnUnsavedSeasonIsNeverLostSilently) {
    const auto& c = GetParam();
    command(cmd::Run);
    key(Qt::Key_End);
    ASSERT_EQ(s.scenarioModified, 1);
    switch (c.answer) {
        case Answer::Cancel: prompts.answers = {Cancel}; break;
        case Answer::YesThenCancel: prompts.answers = {Yes}; break;
        case Answer::YesButSaveFails:
            prompts.answers = {Yes};
            prompts.files = {QString::fromStdString(path("missing/folder/x.SSN"))};
            break;
        case Answer::YesAndSaved:
            prompts.answers = {Yes, No};
            prompts.files = {QString::fromStdString(path("kept.SSN"))};
            break;
        case Answer::No: prompts.answers = {No, No}; break;
    }
    command(c.command);
    ASSERT_FALSE(prompts.questions.empty());
    EXPECT_EQ(prompts.questions[0], "Save last season?");
    const bool wentOn = c.command == cmd::Exit   ? !window->isVisible()
                        : c.command == cmd::New  ? s.year == 0
                        : c.command == cmd::Run  ? s.year == 2
                                                 : prompts.fileDialogs.back() == FileKind::OpenSeason;
    EXPECT_EQ(wentOn, c.goesOn);
    if (!c.goesOn) {
        EXPECT_EQ(s.scenarioModified, 1);
        EXPECT_EQ(s.year, 1);
        EXPECT_TRUE(window->isVisible());
    }
    if (c.answer == Answer::YesButSaveFails) {
        ASSERT_FALSE(prompts.messages.empty());
        EXPECT_TRUE(prompts.messages.back().text.startsWith("Cannot write file "));
    }
    if (c.answer == Answer::YesAndSaved) {
        EXPECT_TRUE(QFile::exists(QString::fromStdString(path("kept.SSN"))));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SaveQuestion,
    ::testing::Values(SaveCase{cmd::Exit, Answer::Cancel, false}, SaveCase{cmd::Exit, Answer::YesThenCancel, false},
                      SaveCase{cmd::Exit, Answer::YesButSaveFails, false}, SaveCase{cmd::Exit, Answer::No, true},
                      SaveCase{cmd::Exit, Answer::YesAndSaved, true}, SaveCase{cmd::New, Answer::Cancel, false},
                      SaveCase{cmd::New, Answer::YesThenCancel, false}, SaveCase{cmd::New, Answer::No, true},
                      SaveCase{cmd::Open, Answer::YesThenCancel, false}, SaveCase{cmd::Open, Answer::No, true},
                      SaveCase{cmd::Run, Answer::Cancel, false}, SaveCase{cmd::Run, Answer::YesButSaveFails, false},
                      SaveCase{cmd::Run, Answer::YesAndSaved, true}, SaveCase{cmd::Run, Answer::No, true}));

TEST_F(MainWindowTest, OpenCancelledKeepsTheReportState) {
    prompts.files = {QString::fromStdString(path("r.TXT"))};
    command(cmd::Log);
    command(cmd::Run);
    key(Qt::Key_Plus);
    ASSERT_TRUE(s.log.headerWritten);
    prompts.answers = {No};
    command(cmd::Open);  // the dialog is cancelled
    EXPECT_TRUE(s.log.headerWritten);
    const auto size = readFile(path("r.TXT")).size();
    key(Qt::Key_Plus);
    // One more row, no second header.
    EXPECT_LT(readFile(path("r.TXT")).size() - size, 200u);
}

// --- Help ---------------------------------------------------------------------------

TEST_F(MainWindowTest, HelpKeyShowsTheTopicOfTheActiveWindow) {
    key(Qt::Key_F1);
    ASSERT_TRUE(window->helpWindow());
    EXPECT_EQ(window->helpWindow()->topic(), 316);
    command(cmd::Run);
    key(Qt::Key_F1);
    EXPECT_EQ(window->helpWindow()->topic(), 317);
    command(cmd::Help);  // "&Index..."
    EXPECT_EQ(window->helpWindow()->topic(), 314);
    EXPECT_EQ(window->requestedHelpContext(), 0);

    // In the About box the help key asks for its topic.
    int topicInBox = 0;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_TRUE(box);
        QTest::keyClick(box, Qt::Key_F1);
        topicInBox = window->helpWindow()->topic();
        EXPECT_TRUE(window->helpWindow()->isVisible());
        static_cast<QDialog*>(box)->accept();
    });
    command(cmd::About);
    EXPECT_EQ(topicInBox, 901);
    EXPECT_EQ(s.helpContext, s.baseHelpContext);
}

TEST_F(MainWindowTest, EveryTopicTheProgramAsksForHasAPage) {
    std::vector<int> topics = {314, 316, 317, 318, 901, 1000};
    for (int id = 101; id <= 136; ++id)
        if (window->action(id)) topics.push_back(id);
    for (int topic : topics) EXPECT_TRUE(HelpWindow::hasTopic(topic)) << topic;
}

TEST_F(MainWindowTest, DebugOptionToggles) {
    key(Qt::Key_Z, Qt::AltModifier);
    EXPECT_TRUE(window->debugOption());
    key(Qt::Key_Z, Qt::AltModifier);
    EXPECT_FALSE(window->debugOption());
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0].text, "Debugging option enabled.");
    EXPECT_EQ(prompts.messages[1].text, "Debugging option disabled.");
}

TEST_F(MainWindowTest, MissingCommandLineFileFallsBackToTheStartupFile) {
    EXPECT_FALSE(storage::OpenStartupScenario(s, "nowhere.SSN", ""));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "Cannot open file nowhere.SSN");
    EXPECT_EQ(prompts.messages[0].caption, "Sporavel");
    Scenario saved;
    resetToBuiltInDefaults(saved);
    saved.seasonLength = 91;
    ASSERT_TRUE(storage::SaveSeason(saved, path("STARTUP.SSN")));
    EXPECT_TRUE(storage::OpenStartupScenario(s, "nowhere.SSN", ""));
    EXPECT_EQ(s.seasonLength, 91);
    EXPECT_EQ(window->windowTitle(), "Sporavel - STARTUP.SSN");
}

TEST_F(MainWindowTest, LoadedSeasonRelabelsTheScaledItems) {
    command(cmd::Run);
    for (int i = 0; i < 5; ++i) key(Qt::Key_Plus);
    s.residueScale[0] = 10.0;
    s.lesionScale = 100.0;
    prompts.files = {QString::fromStdString(path("scaled.SSN"))};
    command(cmd::SaveAs);
    prompts.answers = {No};
    command(cmd::New);
    EXPECT_EQ(itemText(123), "Dithiocarbamate Residue");
    prompts.files = {QString::fromStdString(path("scaled.SSN"))};
    command(cmd::Open);
    EXPECT_EQ(itemText(123), "Dithiocarbamate Residue (x 10)");
    EXPECT_EQ(itemText(131), "Lesions (100s)");
    EXPECT_EQ(s.baseHelpContext, 317);
}

TEST_F(MainWindowTest, KeysScrollTheChartByWeeks) {
    command(cmd::Run);
    auto* chart = window->chart();
    ASSERT_GT(window->weekBar()->maximum(), 1);
    key(Qt::Key_Right);
    EXPECT_EQ(chart->scrollWeek(), 1);
    EXPECT_EQ(window->weekBar()->value(), 1);
    key(Qt::Key_Up);
    key(Qt::Key_Down);
    EXPECT_EQ(chart->scrollWeek(), 1);
    key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(chart->scrollWeek(), window->weekBar()->maximum());
    key(Qt::Key_Left);
    EXPECT_EQ(chart->scrollWeek(), window->weekBar()->maximum() - 1);
    key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(chart->scrollWeek(), 0);
    // Keys do nothing to the season before Run.
    command(cmd::New);
    key(Qt::Key_End);
    EXPECT_FALSE(s.seasonInProgress);
}

TEST_F(MainWindowTest, HighlightedMenuItemIsTheHelpTopic) {
    QMenu* file = window->popup(0);
    emit file->hovered(window->action(cmd::SaveAs));
    EXPECT_EQ(s.helpContext, 105);
    key(Qt::Key_F1);
    EXPECT_EQ(window->helpWindow()->topic(), 105);
    emit file->aboutToHide();
    EXPECT_EQ(s.helpContext, 316);
}

// --- The file dialogs themselves ---------------------------------------------------

namespace {

// Real file dialogs; only the replace question is answered from a script.
class DialogPrompts : public Prompts {
public:
    std::vector<QString> questions, captions;
    std::deque<QMessageBox::StandardButton> answers;
    QMessageBox::StandardButton ask(QWidget*, const QString& text, const QString& caption,
                                    QMessageBox::StandardButtons, QMessageBox::StandardButton) override {
        questions.push_back(text);
        captions.push_back(caption);
        const auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

}  // namespace

TEST_F(MainWindowTest, SaveDialogAsksBeforeReplacingAndCreatesNothing) {
    std::ofstream(path("x.SSN")) << "old";
    DialogPrompts dialogs;
    dialogs.answers = {No, Yes};
    bool stayedOpen = false;
    QTimer::singleShot(50, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(name);
        EXPECT_EQ(name->text(), "YEAR_1.SSN");  // the proposed name with its extension
        name->setText("x.SSN");
        dialog->accept();  // No: the dialog stays open
        stayedOpen = dialog->isVisible();
        dialog->accept();  // Yes
    });
    const auto chosen = dialogs.chooseFile(window.get(), FileKind::SaveSeason, "YEAR_1");
    EXPECT_TRUE(stayedOpen);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, QDir(dir.path()).filePath("x.SSN"));
    EXPECT_EQ(dialogs.questions, (std::vector<QString>{"Replace existing x.SSN?", "Replace existing x.SSN?"}));
    EXPECT_EQ(dialogs.captions[0], " Sporavel ");
    EXPECT_EQ(readFile(path("x.SSN")), "old");
}

TEST_F(MainWindowTest, OpenTakesANameWithoutItsExtension) {
    std::ofstream(path("season.SSN")) << "x";
    EXPECT_EQ(existingSeasonFile("season"), QDir(dir.path()).filePath("season.SSN"));
    EXPECT_EQ(existingSeasonFile("season.SSN"), QDir(dir.path()).filePath("season.SSN"));
    EXPECT_FALSE(existingSeasonFile("other"));
    EXPECT_FALSE(existingSeasonFile("."));  // a folder is no file
    EXPECT_EQ(proposedFileName("", FileKind::SaveSeason), ".SSN");
    EXPECT_EQ(proposedFileName("YEAR_2", FileKind::SaveSeason), "YEAR_2.SSN");
    EXPECT_EQ(proposedFileName("SPORAVEL.TXT", FileKind::LogFile), "SPORAVEL.TXT");
}

TEST_F(MainWindowTest, OpenClosesTheProfileAndEconomicsWindows) {
    command(cmd::Run);
    key(Qt::Key_End);
    prompts.files = {QString::fromStdString(path("finished.SSN"))};
    command(cmd::SaveAs);
    command(cmd::PieChart);
    ASSERT_TRUE(window->economicsWindow());
    EXPECT_EQ(itemText(cmd::PieChart), "Hide &Pie Chart");
    prompts.files = {QString::fromStdString(path("finished.SSN"))};
    command(cmd::Open);
    EXPECT_FALSE(window->economicsWindow());
    EXPECT_EQ(itemText(cmd::PieChart), "Show &Pie Chart");

    prompts.answers = {No};
    command(cmd::New);
    command(cmd::Susceptibility);
    ASSERT_TRUE(window->profileWindow());
    EXPECT_FALSE(enabled(118));
    EXPECT_FALSE(enabled(119));
    prompts.files = {QString::fromStdString(path("finished.SSN"))};
    command(cmd::Open);
    EXPECT_FALSE(window->profileWindow());
    EXPECT_TRUE(enabled(cmd::PieChart));
}
