// sporavel's command line: every option, where it may stand, and the one-line
// refusals that end the program with status 2.
#include <gtest/gtest.h>

#include "ui/app/application.h"

using namespace sporavel::desktop;

TEST(CommandLine, ReadsEveryOptionWhereverItStands) {
    QString error;
    const auto none = parseArguments({}, error);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->showAbout);
    EXPECT_FALSE(none->checkStartup || none->help || none->version);
    EXPECT_TRUE(none->file.isEmpty() && none->exportChart.isEmpty() && none->exportHistory.isEmpty());
    EXPECT_EQ(none->exportSize, QSize(1600, 1000));

    const auto figure = parseArguments({"my", "--size", "800x500", "season.SSN", "--export-chart", "c.svg"}, error);
    ASSERT_TRUE(figure) << error.toStdString();
    EXPECT_EQ(figure->file, "my season.SSN");  // the names are one file's, blanks included
    EXPECT_EQ(figure->exportChart, "c.svg");
    EXPECT_EQ(figure->exportSize, QSize(800, 500));

    const auto quiet = parseArguments({"--no-about", "--", "--odd name.SSN", "-"}, error);
    ASSERT_TRUE(quiet) << error.toStdString();
    EXPECT_FALSE(quiet->showAbout);
    EXPECT_EQ(quiet->file, "--odd name.SSN -");

    const auto check = parseArguments({"--check-startup"}, error);
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->checkStartup);
    EXPECT_FALSE(check->showAbout);

    const auto history = parseArguments({"--export-history=h.csv", "--size=10x20", "ONE.SSN"}, error);
    ASSERT_TRUE(history) << error.toStdString();
    EXPECT_EQ(history->exportHistory, "h.csv");
    EXPECT_EQ(history->exportSize, QSize(10, 20));

    // Help and the version answer whatever else is given.
    for (const QStringList& args : {QStringList{"-h"}, QStringList{"--help", "--export-chart", "x.png"}}) {
        const auto o = parseArguments(args, error);
        ASSERT_TRUE(o) << args.join(' ').toStdString();
        EXPECT_TRUE(o->help);
    }
    const auto version = parseArguments({"--version", "FILE.SSN"}, error);
    ASSERT_TRUE(version);
    EXPECT_TRUE(version->version);
    EXPECT_TRUE(versionText().startsWith("sporavel " SPORAVEL_VERSION));
    EXPECT_TRUE(versionText().endsWith('\n'));
    EXPECT_EQ(versionText().count('\n'), 1);
    EXPECT_TRUE(usageText().contains("--version"));
}

TEST(CommandLine, RefusesInOneLine) {
    const struct {
        QStringList args;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "Unknown option --bogus"},
        {{"-x", "FILE.SSN"}, "Unknown option -x"},
        {{"FILE.SSN", "--size"}, "--size needs a value"},
        {{"--export-chart"}, "--export-chart needs a value"},
        {{"--export-history", "", "FILE.SSN"}, "--export-history needs a value"},
        {{"--size", "0x10", "FILE.SSN"}, "bad --size 0x10: give WxH, 1 to 20000 pixels each"},
        {{"--size", "big", "--export-chart", "x.png", "FILE.SSN"}, "bad --size big: give WxH, 1 to 20000 pixels each"},
        {{"--export-chart", "x.png"}, "--export-chart needs a saved season file"},
        {{"--export-history", "x.png"}, "--export-history needs a saved season file"},
        {{"--export-chart", "x.png", "--export-history", "y.png", "F.SSN"},
         "--export-chart and --export-history cannot be given together"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(parseArguments(c.args, error)) << c.args.join(' ').toStdString();
        EXPECT_EQ(error, c.error) << c.args.join(' ').toStdString();
        EXPECT_FALSE(error.contains('\n'));
    }
}
