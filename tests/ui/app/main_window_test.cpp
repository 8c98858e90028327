// The main window driven through its dispatcher and keys: running seasons,
// the menu state, New, Save As and Open, the log, the View menu, the save
// question and context help.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTimer>
#include <QUrl>
#include <functional>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include "engine/season.h"
#include "report/log.h"
#include "storage/season_file.h"
#include "ui/app/about_box.h"
#include "ui/app/help_window.h"
#include "ui/chart/chart.h"
#include "ui/common/prompts.h"

#include "support/test_support.h"
#include "ui_fixture.h"

using sporavel::testing::readFile;

using namespace sporavel;
using namespace sporavel::desktop;
using sporavel::testing::MainWindowTest;

namespace {

// These tests drive the main window through the fixture's command and key helpers and check the
// scenario, titles, menu items, help topics and files that result. Each question the window asks
// is answered from the scripted prompts.answers, consumed front to back. Each file dialog returns
// the next entry of prompts.files, and an empty list acts as a cancelled dialog. The later tests
// use DialogPrompts and DialogRun instead, so that real Qt file dialogs open and are driven by
// timers that fire inside the dialog's own event loop. Help topics 316, 317 and 318 are the
// numbers the tests expect for no season, a running season, and a finished or between-seasons
// state.
constexpr auto Yes = QMessageBox::Yes;
constexpr auto No = QMessageBox::No;
constexpr auto Cancel = QMessageBox::Cancel;

}  // namespace

TEST_F(MainWindowTest, RunTenDaysEndAndContinue) {
    EXPECT_EQ(window->windowTitle(), "Sporavel");
    command(cmd::Run);
    EXPECT_EQ(s.year, 1);
    EXPECT_EQ(window->windowTitle(), " Sporavel - YEAR_1 ");
    // Starting a season switches the help context to 317, the running-season topic.
    EXPECT_EQ(doc.helpContext, 317);
    // After Run "today" is day 1, not yet simulated; each "+" moves it a day.
    EXPECT_EQ(s.targetDay, 1);
    EXPECT_EQ(s.currentDay, 0);
    // Each plain "+" raises targetDay by one and the simulation catches up at once, so ten presses
    // move the season from day 0 with a target of 1 to day 11 with a target of 11.
    for (int i = 0; i < 10; ++i) key(Qt::Key_Plus);
    EXPECT_EQ(s.targetDay, 11);
    EXPECT_EQ(s.currentDay, 11);
    // The keypad "+" and the Ctrl+"+" together move the season from day 11 to day 19, eight days
    // in all.
    key(Qt::Key_Plus, Qt::KeypadModifier);
    key(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(s.currentDay, 19);
    // End runs the season to its last day, 140 here, and the finished state brings help context
    // 318 and enables the pie chart.
    key(Qt::Key_End);
    EXPECT_TRUE(s.seasonFinished);
    EXPECT_EQ(s.currentDay, 140);
    EXPECT_EQ(doc.baseHelpContext, 318);
    EXPECT_EQ(itemText(cmd::Run), "&Continue");
    EXPECT_TRUE(enabled(cmd::Run));
    EXPECT_TRUE(enabled(cmd::PieChart));
    // The target can pass the last day, 141 here, without any new day being simulated.
    key(Qt::Key_Plus);  // the finished season stays as it is
    EXPECT_EQ(s.targetDay, 141);

    // Continue after a finished season asks two questions in order, so two answers are queued: No
    // to saving, then No to changing values, which starts year 2 at once.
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
    // Yes to the between-seasons question stops before the next season: the year stays 1 and no
    // season runs, but the title already names YEAR_2 and popup 1 is enabled for editing.
    prompts.answers = {No, Yes};
    command(cmd::Run);
    EXPECT_EQ(s.year, 1);
    EXPECT_FALSE(s.seasonInProgress);
    EXPECT_EQ(window->windowTitle(), " Sporavel - YEAR_2 ");
    EXPECT_TRUE(window->popup(1)->menuAction()->isEnabled());
    EXPECT_FALSE(window->chart()->dayBar()->isVisible());
    // The question count stays at two, which shows this Run asked nothing new.
    command(cmd::Run);  // no question: nothing is unsaved
    EXPECT_EQ(s.year, 2);
    EXPECT_EQ(prompts.questions.size(), 2u);
}

TEST_F(MainWindowTest, MenuStateInEachSeasonState) {
    // Each row gives the expected Run label, whether Run is enabled, whether the parameter menus
    // and items are enabled, whether the Calculator sits in popup 2, and whether the pie chart is
    // enabled.
    struct State {
        const char* name;
        QString run;
        bool runEnabled, parameters, calculator, pie;
    };
    auto check = [&](const State& st) {
        SCOPED_TRACE(st.name);
        EXPECT_EQ(itemText(cmd::Run), st.run);
        EXPECT_EQ(enabled(cmd::Run), st.runEnabled);
        // Popups 1, 3 and 4 and items 111 to 115 are enabled only when no season is running or
        // finished.
        for (int position : {1, 3, 4}) EXPECT_EQ(window->popup(position)->menuAction()->isEnabled(), st.parameters);
        for (int id : {111, 112, 113, 114, 115}) EXPECT_EQ(enabled(id), st.parameters) << id;
        EXPECT_EQ(window->popup(2)->actions().contains(window->action(cmd::Calculator)), st.calculator);
        EXPECT_EQ(enabled(cmd::PieChart), st.pie);
        // Items 103, 107 and 1000 stay enabled in all four states.
        for (int id : {103, 107, 1000}) EXPECT_TRUE(enabled(id));
    };
    check({"idle", "&Run", true, true, false, false});
    command(cmd::Run);
    check({"running", "&Continue", false, false, true, false});
    key(Qt::Key_End);
    check({"finished", "&Continue", true, false, true, true});
    // No to saving, then Yes to changing values, leaves the window between seasons.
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
    // Before Run the residue items carry no scale suffix.
    EXPECT_EQ(itemText(123), "Dithiocarbamate Residue");
    EXPECT_EQ(itemText(129), "Benzimidazole Resistance (%)");
    EXPECT_EQ(itemText(131), "Lesions");
    EXPECT_EQ(itemText(132), "% Loss");
    command(cmd::Run);
    // Set-up labels the residue items with their scales.
    EXPECT_TRUE(itemText(123).startsWith("Dithiocarbamate Residue ("));
    // A scale of 0.01 is shown as "(/ 100)" and a scale of 1.0 as "(x 1)", so the suffix follows
    // the value in s.residueScale.
    s.residueScale[0] = 0.01;
    window->relabelResidueItem(0);
    EXPECT_EQ(itemText(123), "Dithiocarbamate Residue (/ 100)");
    s.residueScale[0] = 1.0;
    window->relabelResidueItem(0);
    EXPECT_EQ(itemText(123), "Dithiocarbamate Residue (x 1)");

    // Twenty days are simulated first so that there is a curve whose removal changes the chart
    // image.
    for (int i = 0; i < 20; ++i) key(Qt::Key_Plus);
    const QImage before = chartImage();
    ASSERT_TRUE(window->action(131)->isChecked());
    // Item 131 toggles curveVisible[8]. Hiding the curve changes the chart, and showing it again
    // must give back exactly the earlier image.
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
    // Three days make the season unsaved, so New asks the save question once and the single No
    // lets it go on.
    prompts.answers = {No};
    command(cmd::New);
    EXPECT_EQ(prompts.questions, std::vector<QString>{"Save last season?"});
    EXPECT_EQ(window->windowTitle(), " Sporavel - (Untitled) ");
    EXPECT_EQ(s.year, 0);
    EXPECT_FALSE(s.seasonInProgress);
    EXPECT_TRUE(s.dayRecords.empty());
    // After New there is no season, so the base help topic is the idle one, 316, and Run is
    // labelled "&Run" again.
    EXPECT_EQ(doc.baseHelpContext, 316);
    EXPECT_EQ(itemText(cmd::Run), "&Run");

    // With a start-up file in the working folder, New opens it.
    Document savedDoc(builtInScenario());
    Scenario& saved = savedDoc.scenario;
    saved.seasonLength = 77;
    ASSERT_TRUE(storage::saveSeason(savedDoc, path("STARTUP.SSN")));
    command(cmd::New);
    EXPECT_EQ(s.seasonLength, 77);
    // A loaded file's title has no spaces around it and shows the file name, unlike the " Sporavel
    // - YEAR_1 " title of a running season.
    EXPECT_EQ(window->windowTitle(), "Sporavel - STARTUP.SSN");
}

TEST_F(MainWindowTest, SaveAsAndOpenRoundTrip) {
    command(cmd::Run);
    for (int i = 0; i < 10; ++i) key(Qt::Key_Plus);
    // The scripted file name is lower-case, while the title expects "A.SSN" in upper case.
    prompts.files = {QString::fromStdString(path("a.SSN"))};
    command(cmd::SaveAs);
    // Save As proposes the season name without an extension, and the dialog runs under help
    // context 105. Once the dialog closes, the context goes back to the base topic.
    EXPECT_EQ(prompts.proposals.back(), "YEAR_1");
    EXPECT_EQ(prompts.helpContextInDialog.back(), 105);
    EXPECT_EQ(doc.helpContext, doc.baseHelpContext);
    EXPECT_EQ(window->windowTitle(), "Sporavel - A.SSN ");
    // A successful save clears the modified flag, and the file on disk must equal encodeSeason(s)
    // byte for byte.
    EXPECT_EQ(s.scenarioModified, 0);
    const auto bytes = storage::encodeSeason(s);
    EXPECT_EQ(readFile(path("a.SSN")), std::string(bytes.begin(), bytes.end()));

    // Running to the end after the save marks the scenario modified again, so Open first asks the
    // save question, and the queued No answers it.
    key(Qt::Key_End);
    ASSERT_EQ(s.currentDay, 140);
    prompts.answers = {No};
    prompts.files = {QString::fromStdString(path("a.SSN"))};
    command(cmd::Open);
    EXPECT_EQ(prompts.helpContextInDialog.back(), 104);
    // The file was written at day 11, so loading it takes the season back from day 140 to day 11
    // and gives the same encoded bytes.
    EXPECT_EQ(s.currentDay, 11);
    EXPECT_EQ(window->windowTitle(), "Sporavel - A.SSN");
    EXPECT_EQ(storage::encodeSeason(s), bytes);
    // The chart goes on from the loaded day.
    key(Qt::Key_Plus);
    EXPECT_EQ(s.currentDay, 12);
}

TEST_F(MainWindowTest, OpeningADamagedFileChangesNothing) {
    // The file's contents are not a valid season, so Open must report it and leave the running
    // season alone.
    std::ofstream(path("bad.SSN")) << "not a season";
    command(cmd::Run);
    key(Qt::Key_Plus);
    prompts.answers = {No};
    prompts.files = {QString::fromStdString(path("bad.SSN"))};
    command(cmd::Open);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.endsWith("is not a Sporavel document."));
    // Run and one "+" left the season at day 2, and the failed load keeps that day and the
    // running-season title.
    EXPECT_EQ(s.currentDay, 2);
    EXPECT_EQ(window->windowTitle(), " Sporavel - YEAR_1 ");
}

TEST_F(MainWindowTest, LogToDiskWritesTheReport) {
    // The variable is set for this whole test so that the window's report and the one written by
    // the core can be compared byte for byte. It is removed at the end so other tests are not
    // affected.
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    prompts.files = {QString::fromStdString(path("SPORAVEL.TXT"))};
    // The first Log command opens the log under the proposed name SPORAVEL.TXT and relabels the
    // item to close it. The second Log command below closes the log again.
    command(cmd::Log);
    EXPECT_EQ(prompts.proposals.back(), "SPORAVEL.TXT");
    EXPECT_EQ(itemText(cmd::Log), "Close &Log File");
    command(cmd::Run);
    for (int i = 0; i < 4; ++i) key(Qt::Key_Plus);
    key(Qt::Key_End);
    command(cmd::Log);
    EXPECT_EQ(itemText(cmd::Log), "&Log to Disk...");
    EXPECT_FALSE(doc.log.active);

    // The same season run by the core alone writes the same report.
    Document tDoc(builtInScenario());
    Scenario& t = tDoc.scenario;
    ASSERT_TRUE(report::startLog(tDoc, path("expected.TXT")));
    runContinue(tDoc);
    t.targetDay = static_cast<std::int16_t>(t.seasonLength + 1);
    runSeasonStep(tDoc);
    report::stopLog(tDoc);
    const std::string written = readFile(path("SPORAVEL.TXT"));
    // The size check makes sure the report holds day rows and not just a header, so the equality
    // below is not passing on two near-empty files.
    EXPECT_GT(written.size(), 5000u);
    EXPECT_EQ(written, readFile(path("expected.TXT")));
    unsetenv("SOURCE_DATE_EPOCH");
}

// --- The save question ------------------------------------------------------------

enum class Answer { Cancel, YesThenCancel, YesButSaveFails, YesAndSaved, No };

// Each case names the command tried on a finished, unsaved season, how the save question is
// answered, and whether the command should carry on.
struct SaveCase {
    int command;
    Answer answer;
    bool goesOn;
};

class SaveQuestion : public MainWindowTest, public ::testing::WithParamInterface<SaveCase> {};

// YesThenCancel queues no file, so the Save As dialog that follows Yes is cancelled.
// YesButSaveFails offers a path in a folder that does not exist. YesAndSaved adds a No for the
// between-seasons question that Run asks next.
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
    // Carrying on is judged by each command's own result: Exit hides the window, New resets the
    // year to 0, Run reaches year 2, and Open gets as far as showing its open-season dialog.
    const bool wentOn = c.command == cmd::Exit  ? !window->isVisible()
                        : c.command == cmd::New ? s.year == 0
                        : c.command == cmd::Run ? s.year == 2
                                                : prompts.fileDialogs.back() == FileKind::OpenSeason;
    EXPECT_EQ(wentOn, c.goesOn);
    // When the command stops, the season must stay unsaved, in year 1, and the window must stay
    // open.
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

// Fourteen cases cover Exit, New, Open and Run with the answers each is expected to handle.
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
    // This single file is used up by the Log dialog, so the Open dialog below finds no file left
    // and is cancelled.
    prompts.files = {QString::fromStdString(path("r.TXT"))};
    command(cmd::Log);
    command(cmd::Run);
    key(Qt::Key_Plus);
    // The first simulated day writes the report header.
    ASSERT_TRUE(doc.log.headerWritten);
    prompts.answers = {No};
    command(cmd::Open);  // the dialog is cancelled
    EXPECT_TRUE(doc.log.headerWritten);
    const auto size = readFile(path("r.TXT")).size();
    key(Qt::Key_Plus);
    // One more row, no second header.
    EXPECT_LT(readFile(path("r.TXT")).size() - size, 200u);
}

// --- Help ---------------------------------------------------------------------------

TEST_F(MainWindowTest, HelpKeyShowsTheTopicOfTheActiveWindow) {
    // With no season, F1 shows topic 316. After Run it shows 317, and the Help command opens the
    // index, topic 314, without leaving a requested context behind.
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
    // A zero-delay timer fires inside the About box's modal loop, so the lambda runs while the box
    // is the active modal widget.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_TRUE(box);
        QTest::keyClick(box, Qt::Key_F1);
        topicInBox = window->helpWindow()->topic();
        EXPECT_TRUE(window->helpWindow()->isVisible());
        static_cast<QDialog*>(box)->accept();
    });
    command(cmd::About);
    // F1 in the About box gives topic 901, and once the box closes the main window's help context
    // is back at its base topic.
    EXPECT_EQ(topicInBox, 901);
    EXPECT_EQ(doc.helpContext, doc.baseHelpContext);
    // The help window outlives the dialog it was opened from, over this window.
    QApplication::processEvents();
    ASSERT_TRUE(window->helpWindow());
    EXPECT_TRUE(window->helpWindow()->isVisible());
    EXPECT_EQ(window->helpWindow()->parentWidget(), window.get());
    EXPECT_EQ(window->helpWindow()->topic(), 901);
    // And again from the next dialog, which it leaves in the same way.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_TRUE(box);
        QTest::keyClick(box, Qt::Key_F1);
        // While the second box is open the help window belongs to it, and once the box closes it
        // returns to the main window.
        EXPECT_EQ(window->helpWindow()->parentWidget(), box);
        static_cast<QDialog*>(box)->accept();
    });
    command(cmd::About);
    QApplication::processEvents();
    ASSERT_TRUE(window->helpWindow());
    EXPECT_TRUE(window->helpWindow()->isVisible());
    EXPECT_EQ(window->helpWindow()->parentWidget(), window.get());
}

// F1 right after Open or New shows the topic of the state just loaded, with
// no menu opened in between.
struct LoadedState {
    // what labels the case in test output through PrintTo below, make builds the state to be
    // saved, and topic is the help topic F1 must show after loading that state.
    const char* what;
    std::function<void(MainWindowTest&, Scenario&)> make;  // the state saved to the file
    int topic;
};
// gtest calls this to print a case, so failures show the label instead of the bytes of the struct.
void PrintTo(const LoadedState& c, std::ostream* os) { *os << c.what; }

class HelpAfterLoad : public MainWindowTest, public ::testing::WithParamInterface<LoadedState> {
public:
    // run and finish let the case lambdas, which only receive a MainWindowTest, start or finish a
    // season on this fixture.
    void run() { command(cmd::Run); }
    void finish() {
        command(cmd::Run);
        key(Qt::Key_End);
    }
};

TEST_P(HelpAfterLoad, F1ShowsTheLoadedState) {
    const LoadedState& c = GetParam();
    // The state made here is saved and then replaced, so only the file carries it into the Open
    // below.
    c.make(*this, s);
    const std::string file = path("state.ssn");
    ASSERT_TRUE(storage::saveSeason(doc, file));
    // Before the load, another state: a season running, or none.
    command(cmd::New);
    // If the expected topic is not 317, a season is started, so that F1 before the load shows 317.
    // Otherwise New leaves 316. Either way the check that follows proves the window really changed
    // state.
    if (c.topic != 317) command(cmd::Run);
    key(Qt::Key_F1);
    ASSERT_NE(window->helpWindow()->topic(), c.topic);

    // push_back keeps any file name already queued, and the Open below takes the next one in
    // order.
    prompts.files.push_back(QString::fromStdString(file));
    command(cmd::Open);
    key(Qt::Key_F1);
    EXPECT_EQ(window->helpWindow()->topic(), c.topic);
    EXPECT_EQ(doc.baseHelpContext, c.topic);

    // New: the state before any season.
    command(cmd::New);
    key(Qt::Key_F1);
    EXPECT_EQ(window->helpWindow()->topic(), 316);
}

// Year 1 with no season still counts as idle (316), while year 3 with no season counts as between
// seasons (318). The cases are named by their index, because the labels contain spaces and commas.
INSTANTIATE_TEST_SUITE_P(
    States, HelpAfterLoad,
    ::testing::Values(
        LoadedState{"idle, year 0", [](MainWindowTest&, Scenario&) {}, 316},
        LoadedState{"idle, year 1", [](MainWindowTest&, Scenario& s) { s.year = 1; }, 316},
        LoadedState{"between seasons, year 3", [](MainWindowTest&, Scenario& s) { s.year = 3; }, 318},
        LoadedState{"running", [](MainWindowTest& t, Scenario&) { static_cast<HelpAfterLoad&>(t).run(); }, 317},
        LoadedState{"finished", [](MainWindowTest& t, Scenario&) { static_cast<HelpAfterLoad&>(t).finish(); }, 318}),
    [](const auto& info) { return std::to_string(info.index); });

// A question without Cancel must be answered: Escape and the close button do nothing.
TEST(Questions, EscapeDoesNothingInAYesNoQuestion) {
    // escapeCloses says whether Escape or the close button may dismiss the box, and answer is what
    // ask must return.
    struct Case {
        QMessageBox::StandardButtons buttons;
        bool escapeCloses;
        QMessageBox::StandardButton answer;  // what the question returns
    };
    for (const Case& c : {Case{QMessageBox::Yes | QMessageBox::No, false, QMessageBox::Yes},
                          Case{QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, true, QMessageBox::Cancel}}) {
        bool stillOpen = false;
        // The lambda presses Escape and asks the box to close. If the box is still showing after
        // events are processed, it clicks Yes so that ask can return.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            QTest::keyClick(box, Qt::Key_Escape);
            box->close();
            QApplication::processEvents();
            stillOpen = box->isVisible();
            if (stillOpen) box->button(QMessageBox::Yes)->click();
        });
        // A plain Prompts object is used here, so the real message box opens and no main window is
        // needed.
        Prompts prompts;
        const auto answer =
            prompts.ask(nullptr, "Do you want to look at and/or change\nvariable values between seasons?", "Sporavel",
                        c.buttons, QMessageBox::Yes);
        // With Yes and No only, the box survives both Escape and close, and ask returns the
        // clicked Yes. With Cancel present, Escape closes the box and ask returns Cancel.
        EXPECT_EQ(stillOpen, !c.escapeCloses);
        EXPECT_EQ(answer, c.answer);
    }
}

// The default window shows the chart down to the "Today is" line.
TEST(DefaultPlacement, TheChartReachesTheDateLineOnCommonScreens) {
    struct Screen {
        int width, height;
        int panel;  // the height taken by a desktop panel
    };
    // The frame adds 32 pixels above the window and 4 below, so the outer height is the window
    // height plus 36.
    const int menuBar = 24, weekBar = 16;
    const QMargins frame(4, 32, 4, 4);
    // Each screen has its panel along the top, so the usable area starts at y equal to the panel
    // height and is that much shorter.
    for (const Screen& sc : {Screen{1366, 768, 0}, Screen{1366, 768, 48}, Screen{1440, 900, 32}, Screen{1920, 1080, 40},
                             Screen{1280, 1024, 28}, Screen{1024, 600, 48}, Screen{800, 480, 0}}) {
        SCOPED_TRACE(std::to_string(sc.width) + "x" + std::to_string(sc.height) + " panel " + std::to_string(sc.panel));
        // The last two fields, 7 and 16, are passed the same way to the placement and to the chart
        // view, so both measure the same date band.
        const ScreenMetrics m{sc.width, sc.height, 7, 16};
        const QRect available(0, sc.panel, sc.width, sc.height - sc.panel);
        const WindowPlacement place = defaultPlacement(m, available, menuBar, weekBar, frame);
        ChartView v;
        v.screen = m;
        const int dateLineBottom = dateLineBand(v).bottom();
        const int outer = place.size.height() + frame.top() + frame.bottom();
        EXPECT_EQ(place.framePos, available.topLeft());
        // An unmaximised window must keep the date band above the menu and week bars, fit in the
        // usable height, and be three quarters of the screen wide: 1366 * 3 / 4 = 1024 in integer
        // arithmetic.
        if (!place.maximised) {
            // The chart's client area holds the whole date band, the frame the screen.
            EXPECT_GT(place.size.height() - menuBar - weekBar, dateLineBottom);
            EXPECT_LE(outer, available.height());
            EXPECT_EQ(place.size.width(), sc.width * 3 / 4);
        } else {
            // A window is maximised only when menu bar, date band, week bar and frame together are
            // taller than the usable area.
            EXPECT_GT(menuBar + dateLineBottom + 1 + weekBar + frame.top() + frame.bottom(), available.height());
            EXPECT_LE(outer, available.height());
        }
        // The screens in use today all hold it without maximising.
        if (sc.width >= 1280) {
            EXPECT_FALSE(place.maximised);
        }
    }
    // The old default, three quarters of the height, hid the date line on 1366x768.
    ChartView v;
    v.screen = {1366, 768, 7, 16};
    // Three quarters of 768 is 576, and the bars take 40 of that, leaving 536 rows. The date band
    // ends below row 536, which is what this check confirms.
    EXPECT_GT(dateLineBand(v).bottom(), 768 * 3 / 4 - menuBar - weekBar);
    // A screen too small for it: maximised.
    const WindowPlacement tiny = defaultPlacement({800, 480, 7, 16}, QRect(0, 0, 800, 400), menuBar, weekBar, frame);
    EXPECT_TRUE(tiny.maximised);
}

TEST_F(MainWindowTest, EveryTopicTheProgramAsksForHasAPage) {
    // The list holds the fixed topics the tests ask for, plus every menu item id from 101 to 136
    // that has an action.
    std::vector<int> topics = {314, 316, 317, 318, 901, 1000};
    for (int id = 101; id <= 136; ++id)
        if (window->action(id)) topics.push_back(id);
    for (int topic : topics) EXPECT_TRUE(HelpWindow::hasTopic(topic)) << topic;
}

TEST_F(MainWindowTest, DebugOptionToggles) {
    // Alt+Z toggles the debug option, and each change reports itself in one message, so two
    // presses give two messages.
    key(Qt::Key_Z, Qt::AltModifier);
    EXPECT_TRUE(window->debugOption());
    key(Qt::Key_Z, Qt::AltModifier);
    EXPECT_FALSE(window->debugOption());
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0].text, "Debugging option enabled.");
    EXPECT_EQ(prompts.messages[1].text, "Debugging option disabled.");
}

TEST_F(MainWindowTest, MissingCommandLineFileFallsBackToTheStartupFile) {
    // A command-line file that does not exist fails with a "Cannot open file" message, captioned
    // with the program name.
    EXPECT_FALSE(storage::openStartupScenario(doc, "nowhere.SSN", ""));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "Cannot open file nowhere.SSN");
    EXPECT_EQ(prompts.messages[0].caption, "Sporavel");
    Document savedDoc(builtInScenario());
    Scenario& saved = savedDoc.scenario;
    saved.seasonLength = 91;
    ASSERT_TRUE(storage::saveSeason(savedDoc, path("STARTUP.SSN")));
    // Once STARTUP.SSN exists, the same call falls back to it and succeeds. Its season length, 91,
    // shows the file was loaded.
    EXPECT_TRUE(storage::openStartupScenario(doc, "nowhere.SSN", ""));
    EXPECT_EQ(s.seasonLength, 91);
    EXPECT_EQ(window->windowTitle(), "Sporavel - STARTUP.SSN");
}

TEST_F(MainWindowTest, LoadedSeasonRelabelsTheScaledItems) {
    command(cmd::Run);
    for (int i = 0; i < 5; ++i) key(Qt::Key_Plus);
    // The scales are changed after Run and before Save As, so the file carries scales that differ
    // from the defaults.
    s.residueScale[0] = 10.0;
    s.lesionScale = 100.0;
    prompts.files = {QString::fromStdString(path("scaled.SSN"))};
    command(cmd::SaveAs);
    prompts.answers = {No};
    // New clears the labels back to their names without a suffix, so the suffixes seen after Open
    // come from the loaded file.
    command(cmd::New);
    EXPECT_EQ(itemText(123), "Dithiocarbamate Residue");
    prompts.files = {QString::fromStdString(path("scaled.SSN"))};
    command(cmd::Open);
    EXPECT_EQ(itemText(123), "Dithiocarbamate Residue (x 10)");
    // A residue scale of 10 is shown as "(x 10)" and a lesion scale of 100 as "(100s)". The file
    // was saved mid-season, so its base help topic is 317.
    EXPECT_EQ(itemText(131), "Lesions (100s)");
    EXPECT_EQ(doc.baseHelpContext, 317);
}

TEST_F(MainWindowTest, KeysScrollTheChartByWeeks) {
    command(cmd::Run);
    auto* chart = window->chart();
    // The week bar needs more than one step so that Left and Right can be seen to move it.
    ASSERT_GT(window->weekBar()->maximum(), 1);
    key(Qt::Key_Right);
    EXPECT_EQ(chart->scrollWeek(), 1);
    EXPECT_EQ(window->weekBar()->value(), 1);
    // Up and Down leave the week unchanged, while Ctrl+PageDown and Ctrl+PageUp jump to the last
    // and the first week.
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
    // Hovering a menu item makes its id, 105 for Save As, the help context, so F1 shows that
    // item's topic.
    emit file->hovered(window->action(cmd::SaveAs));
    EXPECT_EQ(doc.helpContext, 105);
    key(Qt::Key_F1);
    EXPECT_EQ(window->helpWindow()->topic(), 105);
    // Hiding the menu puts back the window's own topic, 316 before any season.
    emit file->aboutToHide();
    EXPECT_EQ(doc.helpContext, 316);
}

// --- The file dialogs themselves ---------------------------------------------------

namespace {

// Real file dialogs; only the replace question is answered from a script.
class DialogPrompts : public Prompts {
public:
    // The texts and captions of every question are kept in order, so a test can check them all
    // afterwards.
    std::vector<QString> questions, captions;
    std::deque<QMessageBox::StandardButton> answers;
    // Only this question is scripted; chooseFile is inherited from Prompts and so shows real
    // dialogs. Each call uses up the first queued answer.
    QMessageBox::StandardButton ask(QWidget*, const QString& text, const QString& caption, QMessageBox::StandardButtons,
                                    QMessageBox::StandardButton) override {
        questions.push_back(text);
        captions.push_back(caption);
        const auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

}  // namespace

TEST_F(MainWindowTest, SaveDialogAsksBeforeReplacingAndCreatesNothing) {
    // A file named x.SSN already exists, so choosing that name brings up the replace question.
    std::ofstream(path("x.SSN")) << "old";
    DialogPrompts dialogs;
    dialogs.answers = {No, Yes};
    bool stayedOpen = false;
    // A 50 ms delay gives the modal file dialog time to open before the lambda looks for it.
    QTimer::singleShot(50, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(name);
        EXPECT_EQ(name->text(), "YEAR_1.SSN");  // the proposed name with its extension
        name->setText("x.SSN");
        // The queued No refuses the replacement, so this accept leaves the dialog open. The second
        // accept meets the queued Yes.
        dialog->accept();  // No: the dialog stays open
        stayedOpen = dialog->isVisible();
        dialog->accept();  // Yes
    });
    const auto chosen = dialogs.chooseFile(window.get(), FileKind::saveSeason, "YEAR_1");
    EXPECT_TRUE(stayedOpen);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, QDir(dir.path()).filePath("x.SSN"));
    // Both attempts ask the same question, and the file still holds "old", which shows that
    // choosing a file writes nothing to it.
    EXPECT_EQ(dialogs.questions, (std::vector<QString>{"Replace existing x.SSN?", "Replace existing x.SSN?"}));
    EXPECT_EQ(dialogs.captions[0], " Sporavel ");
    EXPECT_EQ(readFile(path("x.SSN")), "old");
}

TEST_F(MainWindowTest, OpenTakesANameWithoutItsExtension) {
    std::ofstream(path("season.SSN")) << "x";
    // A bare name is looked up with .SSN added, a name that already has .SSN is looked up as it
    // is, and no match gives an empty result.
    EXPECT_EQ(existingSeasonFile("season"), QDir(dir.path()).filePath("season.SSN"));
    EXPECT_EQ(existingSeasonFile("season.SSN"), QDir(dir.path()).filePath("season.SSN"));
    EXPECT_FALSE(existingSeasonFile("other"));
    EXPECT_FALSE(existingSeasonFile("."));  // a folder is no file
    // An untitled scenario is offered a visible name, not the hidden ".SSN".
    EXPECT_EQ(proposedFileName("", FileKind::saveSeason), "UNTITLED.SSN");
    EXPECT_EQ(proposedFileName("YEAR_2", FileKind::saveSeason), "YEAR_2.SSN");
    EXPECT_EQ(proposedFileName("SPORAVEL.TXT", FileKind::LogFile), "SPORAVEL.TXT");
}

TEST_F(MainWindowTest, OpenClosesTheProfileAndEconomicsWindows) {
    command(cmd::Run);
    key(Qt::Key_End);
    // A finished season is saved so that the Opens below load a state in which the pie chart is
    // allowed.
    prompts.files = {QString::fromStdString(path("finished.SSN"))};
    command(cmd::SaveAs);
    command(cmd::PieChart);
    ASSERT_TRUE(window->economicsWindow());
    EXPECT_EQ(itemText(cmd::PieChart), "Hide &Pie Chart");
    prompts.files = {QString::fromStdString(path("finished.SSN"))};
    command(cmd::Open);
    // Open closes the economics window and puts the menu label back to "Show".
    EXPECT_FALSE(window->economicsWindow());
    EXPECT_EQ(itemText(cmd::PieChart), "Show &Pie Chart");

    prompts.answers = {No};
    command(cmd::New);
    command(cmd::Susceptibility);
    ASSERT_TRUE(window->profileWindow());
    // While the profile window is open, items 118 and 119 are disabled.
    EXPECT_FALSE(enabled(118));
    EXPECT_FALSE(enabled(119));
    prompts.files = {QString::fromStdString(path("finished.SSN"))};
    command(cmd::Open);
    // Open closes the profile window, and the loaded finished season enables the pie chart.
    EXPECT_FALSE(window->profileWindow());
    EXPECT_TRUE(enabled(cmd::PieChart));
}

// --- The user's folders -------------------------------------------------------------

namespace {

// Accepts the real file dialog that opens next, after `edit` has worked on it
// (typing a name); records the folder it opened in and the name it offered.
struct DialogRun {
    // folder is the directory the dialog opened in and offered is the name in its name field when
    // the timer fired.
    QString folder, offered;
    void acceptNext(const std::function<void(QLineEdit&)>& edit = {}) {
        // The 50 ms timer gives the dialog time to open. If no file dialog is active, the asserts
        // end the lambda before anything is recorded.
        QTimer::singleShot(50, [this, edit] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            folder = dialog->directory().absolutePath();
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_TRUE(name);
            offered = name->text();
            if (edit) edit(*name);
            static_cast<QDialog*>(dialog)->accept();
        });
    }
};

}  // namespace

TEST_F(MainWindowTest, SaveAsOffersTheOpenedFileInItsOwnFolder) {
    // A file in a subfolder, opened and changed: Save As offers that very file.
    ASSERT_TRUE(QDir(dir.path()).mkpath("fields"));
    Document plotDoc(builtInScenario());
    Scenario& plot = plotDoc.scenario;
    // The initial inoculum is changed only so that this file can be told apart from the built-in
    // scenario.
    plot.lifeCycle.initialInoculum = 5000;
    const std::string plotPath = path("fields/plot7.ssn");
    ASSERT_TRUE(storage::saveSeason(plotDoc, plotPath));
    prompts.files = {QString::fromStdString(plotPath)};
    command(cmd::Open);
    ASSERT_EQ(window->windowTitle(), "Sporavel - PLOT7.SSN");

    // With no files queued, the three dialogs below are cancelled, and only the names they
    // proposed are checked.
    prompts.files = {};
    command(cmd::Open);  // the next Open starts in the document's folder
    // Open proposes the document's folder with a trailing slash, Save As proposes the file's own
    // lower-case path, and Log proposes SPORAVEL.TXT in that same folder.
    EXPECT_EQ(prompts.proposals.back(), QString::fromStdString(path("fields")) + "/");
    command(cmd::SaveAs);
    EXPECT_EQ(prompts.proposals.back(), QString::fromStdString(plotPath));  // its name as on disk
    command(cmd::Log);
    EXPECT_EQ(prompts.proposals.back(), QString::fromStdString(path("fields/SPORAVEL.TXT")));

    // The real dialog, accepted as offered, replaces the file in the subfolder.
    s.lifeCycle.initialInoculum = 77;
    DialogPrompts dialogs;
    dialogs.answers = {Yes};
    DialogRun run;
    run.acceptNext();
    // The real save dialog gets the same proposal the window would give it, opens in "fields"
    // offering "plot7.ssn", and asks to replace it once.
    const auto chosen = dialogs.chooseFile(window.get(), FileKind::saveSeason, inDocumentFolder(doc, saveAsName(doc)));
    EXPECT_EQ(run.folder, QString::fromStdString(path("fields")));
    EXPECT_EQ(run.offered, "plot7.ssn");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, QString::fromStdString(plotPath));
    EXPECT_EQ(dialogs.questions, (std::vector<QString>{"Replace existing plot7.ssn?"}));

    // After Run the season's name is offered in the same folder.
    command(cmd::Run);
    command(cmd::SaveAs);
    // After Run the proposal is the season name in the document's folder, without an extension.
    // proposedFileName then adds .SSN.
    EXPECT_EQ(prompts.proposals.back(), QString::fromStdString(path("fields/YEAR_1")));
    EXPECT_EQ(proposedFileName("YEAR_1", FileKind::saveSeason), "YEAR_1.SSN");
}

TEST_F(MainWindowTest, FileDialogsOpenInTheFolderLastUsedAndAddTheirExtension) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("runs"));
    const QString runs = QString::fromStdString(path("runs"));
    struct Case {
        FileKind kind;
        const char* typed;
        const char* saved;
    };
    DialogPrompts dialogs;
    // Each kind adds its own extension to a bare name: .SSN, .TXT, .png. "v1.2" already has a dot
    // followed by text, so nothing is added to it.
    for (const Case& c :
         {Case{FileKind::saveSeason, "myrun", "myrun.SSN"}, Case{FileKind::LogFile, "mylog", "mylog.TXT"},
          Case{FileKind::Figure, "fig", "fig.png"}, Case{FileKind::saveSeason, "v1.2", "v1.2"}}) {
        SCOPED_TRACE(c.typed);
        DialogRun run;
        run.acceptNext([&](QLineEdit& name) { name.setText(runs + "/" + c.typed); });
        const auto chosen = dialogs.chooseFile(window.get(), c.kind, "x");
        ASSERT_TRUE(chosen);
        EXPECT_EQ(*chosen, runs + "/" + c.saved);
        // The next dialog without a document folder opens where this one chose.
        EXPECT_EQ(dialogs.lastFolder(), runs);
    }
    DialogRun run;
    // A bare name with no folder is taken relative to where the dialog opened, which is the
    // remembered "runs".
    run.acceptNext([&](QLineEdit& name) { name.setText("myrun"); });
    ASSERT_TRUE(dialogs.chooseFile(window.get(), FileKind::saveSeason, "x"));
    EXPECT_EQ(run.folder, runs);

    // Open finds a listed file whatever the case of its extension.
    std::ofstream(path("runs/mid-season.ssn")) << "x";
    DialogRun open;
    // The file's extension is lower-case, and the name is typed without it. Open must still find
    // it and return the name as it is on disk.
    open.acceptNext([&](QLineEdit& name) { name.setText("mid-season"); });
    const auto found = dialogs.chooseFile(window.get(), FileKind::OpenSeason, runs + "/");
    EXPECT_EQ(open.folder, runs);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, runs + "/mid-season.ssn");
}

TEST_F(MainWindowTest, UntitledSaveAsOffersAVisibleName) {
    // With no files queued the dialog is cancelled, and the proposal shows the untitled scenario
    // gets a visible name.
    command(cmd::SaveAs);
    EXPECT_EQ(prompts.proposals.back(), "UNTITLED.SSN");
}

TEST_F(MainWindowTest, NoThenACancelledOpenKeepsTheSeasonUnsaved) {
    command(cmd::Run);
    key(Qt::Key_Plus);
    ASSERT_EQ(s.scenarioModified, 1);
    prompts.answers = {No};
    // The queued No lets Open go on to its dialog, which finds no file and so is cancelled.
    prompts.files = {};  // the Open dialog is cancelled
    command(cmd::Open);
    EXPECT_EQ(s.scenarioModified, 1);
    // A damaged file is no load either.
    std::ofstream(path("bad.SSN")) << "not a season";
    prompts.answers = {No};
    prompts.files = {QString::fromStdString(path("bad.SSN"))};
    command(cmd::Open);
    EXPECT_EQ(s.scenarioModified, 1);
    // So Exit asks again, and Cancel keeps the window.
    const auto asked = prompts.questions.size();
    prompts.answers = {Cancel};
    command(cmd::Exit);
    EXPECT_EQ(prompts.questions.size(), asked + 1);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, TheExamplesAreInTheSideBarAndNeverSavedInto) {
    // The examples folder must exist, hold ALONE.SSN and be read-only, while the test's working
    // folder must not be read-only.
    const QString examples = examplesFolder();
    ASSERT_FALSE(examples.isEmpty());
    ASSERT_TRUE(QFileInfo::exists(examples + "/ALONE.SSN"));
    EXPECT_TRUE(isReadOnlyFolder(examples));
    EXPECT_FALSE(isReadOnlyFolder(dir.path()));

    // Open shows the folder in its side bar as "Examples", and stays so.
    DialogPrompts dialogs;
    QString label;
    bool listed = false;
    QTimer::singleShot(50, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        // The wait lets the side bar model fill its rows before they are read. Each row's URL is
        // then read from role Qt::UserRole + 1 and compared with the examples folder.
        QTest::qWait(200);  // the side bar's folders load
        listed = dialog->sidebarUrls().contains(QUrl::fromLocalFile(examples));
        auto* sidebar = dialog->findChild<QListView*>("sidebar");
        ASSERT_TRUE(sidebar);
        for (int row = 0; row < sidebar->model()->rowCount(); ++row) {
            const QModelIndex index = sidebar->model()->index(row, 0);
            if (index.data(Qt::UserRole + 1).toUrl() == QUrl::fromLocalFile(examples)) label = index.data().toString();
        }
        dialog->reject();
    });
    // The dialog is rejected, so chooseFile returns nothing. The check is only about what the side
    // bar showed.
    EXPECT_FALSE(dialogs.chooseFile(window.get(), FileKind::OpenSeason, examples + "/"));
    EXPECT_TRUE(listed);
    EXPECT_EQ(label, "Examples");

    // Save As of an opened example offers its name in the user's own folder.
    DialogRun run;
    // This timer closes the save dialog at 400 ms, after the acceptNext lambda at 50 ms has
    // recorded it.
    QTimer::singleShot(400, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) dialog->reject();
    });
    bool examplesInSaveSideBar = true;
    run.acceptNext([&](QLineEdit& name) {
        name.setText(QString());  // then the dialog is left to the reject above
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        examplesInSaveSideBar = dialog && dialog->sidebarUrls().contains(QUrl::fromLocalFile(examples));
    });
    dialogs.chooseFile(window.get(), FileKind::saveSeason, examples + "/ALONE.SSN");
    // Save As of an example offers its file name but opens outside the read-only examples folder,
    // and the save dialog's side bar leaves that folder out.
    EXPECT_NE(run.folder, examples);
    EXPECT_FALSE(run.folder.isEmpty());
    EXPECT_EQ(run.offered, "ALONE.SSN");
    EXPECT_FALSE(examplesInSaveSideBar);
}
