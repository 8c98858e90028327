// sporavel's command line: every option, where it may stand, and the one-line
// refusals that end the program with status 2.
#include <gtest/gtest.h>

#include "ui/app/application.h"

using namespace sporavel::desktop;

// Each call returns an optional-like result: it tests true on success and gives the options
// through `->`, and on refusal it tests false and puts the message in `error`.
TEST(CommandLine, ReadsEveryOptionWhereverItStands) {
    QString error;
    // An empty argument list still parses: the About box is on, no action flag is set, there is no
    // file or export target, and the export size defaults to 1600x1000.
    const auto none = parseArguments({}, error);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->showAbout);
    EXPECT_FALSE(none->checkStartup || none->help || none->version);
    EXPECT_TRUE(none->file.isEmpty() && none->exportChart.isEmpty() && none->exportHistory.isEmpty());
    EXPECT_EQ(none->exportSize, QSize(1600, 1000));

    // Options and the operand may come in any order, and "--size" takes the next argument as its
    // value; sizeGiven records that the size was given, which the default of 1600x1000 alone would
    // not show.
    const auto figure = parseArguments({"--size", "800x500", "my season.SSN", "--export-chart", "c.svg"}, error);
    ASSERT_TRUE(figure) << error.toStdString();
    EXPECT_EQ(figure->file, "my season.SSN");  // one operand, blanks included
    EXPECT_EQ(figure->exportChart, "c.svg");
    EXPECT_EQ(figure->exportSize, QSize(800, 500));
    EXPECT_TRUE(figure->sizeGiven);

    // "--" ends the options, so a later argument that begins with dashes is read as the file name
    // and not as an option.
    const auto quiet = parseArguments({"--no-about", "--", "--odd name.SSN"}, error);
    ASSERT_TRUE(quiet) << error.toStdString();
    EXPECT_FALSE(quiet->showAbout);
    EXPECT_EQ(quiet->file, "--odd name.SSN");

    // "-" is standard output, in the format --format names.
    const auto piped = parseArguments({"--export-history", "-", "--format", "CSV", "F.SSN"}, error);
    ASSERT_TRUE(piped) << error.toStdString();
    EXPECT_EQ(piped->exportHistory, "-");
    // The format name is lowered: "CSV" comes back as "csv".
    EXPECT_EQ(piped->exportFormat, "csv");
    const auto pipedChart = parseArguments({"--export-chart", "-", "F.SSN"}, error);
    ASSERT_TRUE(pipedChart) << error.toStdString();
    EXPECT_EQ(pipedChart->exportFormat, "");  // PNG
    // SVG to standard output may take a size, because --size is refused only with a CSV table (see
    // RefusesInOneLine).
    ASSERT_TRUE(parseArguments({"--export-history", "-", "--format", "svg", "--size", "480x360", "F.SSN"}, error))
        << error.toStdString();

    // --check-startup turns the About box off, as --no-about does.
    const auto check = parseArguments({"--check-startup"}, error);
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->checkStartup);
    EXPECT_FALSE(check->showAbout);

    // The "--option=value" form works as well as a separate value; 1000x2000 lies inside the
    // accepted 480x360 to 20000x20000.
    const auto history = parseArguments({"--export-history=h.svg", "--size=1000x2000", "ONE.SSN"}, error);
    ASSERT_TRUE(history) << error.toStdString();
    EXPECT_EQ(history->exportHistory, "h.svg");
    EXPECT_EQ(history->exportSize, QSize(1000, 2000));

    // Help and the version answer whatever else is given.
    for (const QStringList& args : {QStringList{"-h"}, QStringList{"--help", "--export-chart", "x.png"}}) {
        const auto o = parseArguments(args, error);
        ASSERT_TRUE(o) << args.join(' ').toStdString();
        EXPECT_TRUE(o->help);
    }
    const auto version = parseArguments({"--version", "FILE.SSN"}, error);
    ASSERT_TRUE(version);
    EXPECT_TRUE(version->version);
    // The version text is exactly one newline-ended line that starts with the program name and
    // SPORAVEL_VERSION.
    EXPECT_TRUE(versionText().startsWith("sporavel " SPORAVEL_VERSION));
    EXPECT_TRUE(versionText().endsWith('\n'));
    EXPECT_EQ(versionText().count('\n'), 1);
    EXPECT_TRUE(usageText().contains("--version"));
}

// Each case pairs an argument list with the exact message it must give, so a change to any wording
// must change this table too.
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
        {{"--size", "0x10", "FILE.SSN"}, "bad --size 0x10: give WxH, from 480x360 to 20000x20000 pixels"},
        {{"--size", "big", "--export-chart", "x.png", "FILE.SSN"},
         "bad --size big: give WxH, from 480x360 to 20000x20000 pixels"},
        {{"--size", "479x1000", "--export-chart", "x.png", "FILE.SSN"},
         "bad --size 479x1000: give WxH, from 480x360 to 20000x20000 pixels"},
        {{"--size", "800x359", "--export-history", "x.png", "FILE.SSN"},
         "bad --size 800x359: give WxH, from 480x360 to 20000x20000 pixels"},
        {{"--export-history", "h.csv", "--size", "800x600", "FILE.SSN"}, "--size does not go with a CSV table"},
        {{"--export-history", "-", "--format", "csv", "--size", "800x600", "FILE.SSN"},
         "--size does not go with a CSV table"},
        {{"--export-history", "h.png", "--format", "svg", "FILE.SSN"},
         "--format goes with an OUT of - (standard output); a file's name says its format"},
        {{"--export-chart", "-", "--format", "csv", "FILE.SSN"}, "bad --format csv: give png, svg"},
        {{"--export-history", "-", "--format", "gif", "FILE.SSN"}, "bad --format gif: give png, svg, csv"},
        {{"my", "season.SSN"}, "one file expected, not 2 (my, season.SSN); quote a name that holds blanks"},
        {{"--export-chart", "c.png", "A.SSN", "B.SSN"},
         "one file expected, not 2 (A.SSN, B.SSN); quote a name that holds blanks"},
        {{"--export-chart", "x.png"}, "--export-chart needs a saved season file"},
        {{"--export-history", "x.png"}, "--export-history needs a saved season file"},
        {{"--export-chart", "x.png", "--export-history", "y.png", "F.SSN"},
         "--export-chart and --export-history cannot be given together"},
    };
    // A fresh `error` for each case keeps a message left by an earlier case from passing a later
    // one.
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(parseArguments(c.args, error)) << c.args.join(' ').toStdString();
        EXPECT_EQ(error, c.error) << c.args.join(' ').toStdString();
        // The message must fit on one line, since it is printed as a single refusal before the
        // exit with status 2.
        EXPECT_FALSE(error.contains('\n'));
    }
}
