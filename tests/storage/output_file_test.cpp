// Saving onto names that are not plain files: a FIFO, a chain of symbolic
// links, a directory. (Devices, standard output and "-" are tested through the
// batch runner.)
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/season.h"
#include "model/defaults.h"
#include "model/lists.h"
#include "model/scenario.h"
#include "storage/season_file.h"
#include "support/fifo_reader.h"
#include "support/test_support.h"

using namespace sporavel;
using namespace sporavel::storage;
using sporavel::testing::FifoReader;
using sporavel::testing::RecordingUi;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh directory and a document whose scenario has fungicides 1 and 3 selected,
// has been set up by runContinue and has been run to day 40. expected is encodeSeason of that
// in-progress state. Every save in these tests must put exactly those bytes at its final
// destination.
class SaveTarget : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = (fs::temp_directory_path() / "sporavel-output-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place in the string's own buffer, so name holds the
        // created directory afterwards. A null result stops the test before dir is set.
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir = name;
        s = builtInScenario();
        selectFungicides(s, 1, 3);
        runContinue(doc);
        s.targetDay = 40;
        runSeasonStep(doc);
        // The UI is attached only after the run, so anything recorded in u comes from the save
        // under test.
        doc.ui = &u;
        expected = encodeSeason(s);
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string contents(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::set<std::string> entries(const fs::path& d) {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(d)) names.insert(e.path().filename().string());
        return names;
    }
    std::string expectedText() const { return std::string(expected.begin(), expected.end()); }

    fs::path dir;
    Document doc;
    // This is a reference into doc. It is declared after doc, so doc is already constructed when
    // it binds.
    Scenario& s = doc.scenario;
    RecordingUi u;
    std::vector<std::uint8_t> expected;
};

TEST_F(SaveTarget, AFifoReceivesExactlyTheFileAndStaysAFifo) {
    const fs::path fifo = dir / "pipe.ssn";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader must open the FIFO before the save: under POSIX, opening a FIFO for writing
    // blocks until a reader has it open, or fails when opened non-blocking.
    FifoReader reader(fifo.string());
    ASSERT_TRUE(reader.opened());
    s.scenarioModified = 1;
    EXPECT_TRUE(saveSeason(doc, fifo.string()));
    // reader.text is compared only after finish(), once the writer side is done.
    reader.finish();

    EXPECT_EQ(reader.text, expectedText());
    EXPECT_TRUE(u.messages.empty());
    EXPECT_EQ(s.scenarioModified, 0);
    // symlink_status checks the name itself. The save must stream into the pipe rather than
    // replace it with a regular file, and the entries check shows that no temporary file was left
    // beside it.
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    EXPECT_EQ(entries(dir), std::set<std::string>{"pipe.ssn"});
}

TEST_F(SaveTarget, ALinkChainLeadsTheSaveToItsLastFile) {
    // first -> sub/second -> ../final.ssn, both relative to the link's own directory.
    for (const bool finalExists : {true, false}) {
        SCOPED_TRACE(finalExists ? "the last file exists" : "the last file is new");
        // Leftovers from the previous pass are removed, so both passes start from the same tree.
        fs::remove_all(dir / "sub");
        fs::remove(dir / "first");
        fs::remove(dir / "final.ssn");
        fs::create_directory(dir / "sub");
        // Both targets are relative. "../final.ssn" is resolved from inside sub, so it names
        // dir/final.ssn, which is the file that must receive the save.
        fs::create_symlink("sub/second", dir / "first");
        fs::create_symlink("../final.ssn", dir / "sub" / "second");
        if (finalExists) {
            std::ofstream(dir / "final.ssn") << "old";
            ASSERT_EQ(::chmod((dir / "final.ssn").c_str(), 0640), 0);
        }

        ASSERT_TRUE(saveSeason(doc, (dir / "first").string()));
        // The links themselves must be unchanged: the save writes through the chain instead of
        // replacing the name it was given.
        EXPECT_EQ(fs::read_symlink(dir / "first"), "sub/second");
        EXPECT_EQ(fs::read_symlink(dir / "sub" / "second"), "../final.ssn");
        EXPECT_EQ(contents(dir / "final.ssn"), expectedText());
        struct stat st {};
        // lstat does not follow links, so S_ISREG fails if a symbolic link was left at final.ssn.
        ASSERT_EQ(::lstat((dir / "final.ssn").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        if (finalExists) {
            // When the last file already existed, its 0640 mode survives being replaced.
            EXPECT_EQ(st.st_mode & 07777, 0640u);
        }
        EXPECT_EQ(entries(dir), (std::set<std::string>{"first", "sub", "final.ssn"}));
        EXPECT_EQ(entries(dir / "sub"), std::set<std::string>{"second"});
    }
    EXPECT_TRUE(u.messages.empty());
}

TEST_F(SaveTarget, ADirectoryIsRefusedAndLeftAlone) {
    fs::create_directory(dir / "folder");
    std::ofstream(dir / "folder" / "inside.txt") << "kept";
    fs::create_symlink("folder", dir / "link");
    // Both the directory and a link to it are refused. The flag is set again on each pass, so each
    // pass checks its own outcome.
    for (const char* name : {"folder", "link"}) {
        SCOPED_TRACE(name);
        u.messages.clear();
        s.scenarioModified = 1;
        const std::string path = (dir / name).string();
        EXPECT_FALSE(saveSeason(doc, path));
        ASSERT_EQ(u.messages.size(), 1u);
        // The message quotes the path exactly as given (the link name, not its target), then the
        // reason in parentheses, then the not-saved line.
        EXPECT_EQ(u.messages[0].text, "Cannot write file " + path + "\n(Is a directory)\nThe scenario was not saved.");
        // The modified flag stays set because nothing was saved. The listings below show that
        // nothing inside or beside the directory changed.
        EXPECT_EQ(s.scenarioModified, 1);
        EXPECT_EQ(entries(dir), (std::set<std::string>{"folder", "link"}));
        EXPECT_EQ(entries(dir / "folder"), std::set<std::string>{"inside.txt"});
        EXPECT_EQ(contents(dir / "folder" / "inside.txt"), "kept");
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link")));
    }
}

}  // namespace
