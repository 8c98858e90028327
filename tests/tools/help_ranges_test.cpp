// The accepted ranges on the help pages are the parameter table's: the
// writer of the ranges blocks leaves the committed pages as they are.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/checks.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using sporavel::testing::readFile;

// A copy of the help pages in a new temporary folder.
class HelpRanges : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = (fs::temp_directory_path() / "sporavel-help-XXXXXX").string();
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir = name;
        for (const auto& entry : fs::directory_iterator(SPORAVEL_HELP_DIR))
            if (entry.path().extension() == ".html") fs::copy_file(entry.path(), dir / entry.path().filename());
    }
    void TearDown() override { fs::remove_all(dir); }

    int make() const {
        const std::string command =
            std::string("'") + SPORAVEL_MAKE_HELP_RANGES_PROGRAM + "' '" + dir.string() + "' 2>/dev/null";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path dir;
};

}  // namespace

TEST_F(HelpRanges, TheCommittedPagesAreUpToDate) {
    ASSERT_EQ(make(), 0);
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string made = readFile(entry.path().string());
        EXPECT_TRUE(made == readFile((fs::path(SPORAVEL_HELP_DIR) / entry.path().filename()).string()))
            << entry.path().filename() << " differs from the parameter table: run cmake --build BUILD --target "
            << "help-ranges";
        if (made.find("<!-- ranges begin -->") != std::string::npos) ++pages;
    }
    EXPECT_GE(pages, 29);
    // A field page says its range with its unit.
    EXPECT_NE(readFile((dir / "189.html").string())
                  .find("<!-- ranges begin -->Accepted: " + sporavel::rangeText("latentPeriod") +
                        " days.<!-- ranges end -->"),
              std::string::npos);
}

TEST_F(HelpRanges, APageOfTheTableWithoutItsBlockIsAnError) {
    std::string page = readFile((dir / "175.html").string());
    page.erase(page.find("<!-- ranges begin -->"), 21);
    {
        std::ofstream out(dir / "175.html", std::ios::binary | std::ios::trunc);
        out << page;
    }
    EXPECT_EQ(make(), 1);
    // A block on a page no parameter names is one too.
    {
        std::ofstream out(dir / "901.html", std::ios::app);
        out << "<!-- ranges begin --><!-- ranges end -->";
    }
    fs::copy_file(SPORAVEL_HELP_DIR "/175.html", dir / "175.html", fs::copy_options::overwrite_existing);
    EXPECT_EQ(make(), 1);
}
