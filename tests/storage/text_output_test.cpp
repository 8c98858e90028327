// The one writer of text, tables and pictures' bytes, and the tables' number
// format.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>

#include "storage/text_output.h"
#include "support/file_size_limit.h"

using namespace sporavel::storage;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh temporary directory, removed in TearDown. entries() lets a test check
// that no temporary file is left beside the target.
class TextOutput : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = (fs::temp_directory_path() / "sporavel-text-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in the buffer in place, so name then holds the created
        // directory's path.
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void put(const std::string& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
        return names;
    }
    fs::path dir;
};

using sporavel::testing::FileSizeLimit;

}  // namespace

TEST(TableNumbers, AreTheShortestTextThatReadsBackTheSame) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},       {12.0, "12"},    {0.1, "0.1"}, {-2.5, "-2.5"},
        {1e-05, "1e-05"}, {1e21, "1e+21"}, {0.3, "0.3"}, {100.0 / 3.0, "33.333333333333336"},
    };
    for (const auto& c : cases) {
        // appendShortest must add the same text after existing content.
        EXPECT_EQ(shortest(c.value), c.text);
        std::string appended = "x,";
        appendShortest(appended, c.value);
        EXPECT_EQ(appended, std::string("x,") + c.text);
    }
    // These values are checked only for round-tripping through std::stod: 0.1+0.2 (which is not
    // 0.3), the double just above 1, and the smallest normal double.
    for (double v : {0.1 + 0.2, std::nextafter(1.0, 2.0), 6.02214076e23, std::numeric_limits<double>::min()})
        EXPECT_EQ(std::stod(shortest(v)), v) << shortest(v);
}

TEST_F(TextOutput, ReplacesAFileWholeAndLeavesNothingElse) {
    // The old content is longer than the new, so any leftover tail would show.
    put(path("t.csv"), "old content that is longer than the new\n");
    std::string error;
    ASSERT_TRUE(writeOutput(path("t.csv"), "a,b\n1,2\n", error)) << error;
    EXPECT_EQ(read(path("t.csv")), "a,b\n1,2\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"t.csv"}));
}

TEST_F(TextOutput, AFailedWriteLeavesTheOldFileAndSaysWhyInOneText) {
    const std::string old = "year,loss\n1,0.5\n";
    put(path("t.csv"), old);
    // 4096 bytes exceed the 1024-byte limit set below, so the write fails with "File too large".
    const std::string big(4096, 'x');
    std::string error;
    {
        // The limit is scoped so it is lifted before the file is read back.
        FileSizeLimit limit(1024);
        EXPECT_FALSE(writeOutput(path("t.csv"), big, error));
    }
    EXPECT_EQ(error, "Cannot write file " + path("t.csv") + "\n(File too large)");
    EXPECT_EQ(read(path("t.csv")), old);
    EXPECT_EQ(entries(), (std::set<std::string>{"t.csv"}));

    // The same for a stream, failing on its way or at the end.
    {
        FileSizeLimit limit(1024);
        OutputStream out;
        ASSERT_TRUE(out.open(path("t.csv")));
        // 100 writes of 4096 bytes give 409600 bytes. The failure may surface during streaming or
        // only at commit, and commit must report it either way.
        for (int i = 0; i < 100; ++i) out.stream() << big;
        EXPECT_FALSE(out.commit());
        EXPECT_EQ(out.error(), "Cannot write file " + path("t.csv") + "\n(File too large)");
    }
    EXPECT_EQ(read(path("t.csv")), old);
    EXPECT_EQ(entries(), (std::set<std::string>{"t.csv"}));

    // A directory is refused as it is.
    fs::create_directory(path("d"));
    // The directory must stay a directory, not be replaced by a file.
    EXPECT_FALSE(writeOutput(path("d"), "x", error));
    EXPECT_EQ(error, "Cannot write file " + path("d") + "\n(Is a directory)");
    EXPECT_TRUE(fs::is_directory(path("d")));
}

TEST_F(TextOutput, AStreamReplacesTheFileOnlyWhenCommitted) {
    put(path("s.csv"), "old\n");
    {
        OutputStream out;
        ASSERT_TRUE(out.open(path("s.csv")));
        out.stream() << "header\n"
                     << "line\n";
        // Abandoned: the old file stays.
    }
    EXPECT_EQ(read(path("s.csv")), "old\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"s.csv"}));
    OutputStream out;
    ASSERT_TRUE(out.open(path("s.csv")));
    out.stream() << "header\n"
                 << "line\n";
    // Before commit, the target still shows its old content.
    EXPECT_EQ(read(path("s.csv")), "old\n");
    ASSERT_TRUE(out.commit()) << out.error();
    EXPECT_EQ(read(path("s.csv")), "header\nline\n");
}

TEST_F(TextOutput, DashIsTheGivenStandardOutputElseAName) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string error;
    // When a descriptor is passed, "-" writes to it. Both writes must land in the pipe in order:
    // 12 plus 9 bytes, which fits the 64-byte buffer.
    ASSERT_TRUE(writeOutput("-", "to the pipe\n", error, fds[1])) << error;
    OutputStream out;
    ASSERT_TRUE(out.open("-", fds[1]));
    out.stream() << "streamed\n";
    ASSERT_TRUE(out.commit()) << out.error();
    ::close(fds[1]);
    char buf[64];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    ::close(fds[0]);
    // A failed read returns -1, which is mapped to an empty string.
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "to the pipe\nstreamed\n");

    // Without a standard output, "-" is a file of that name.
    const fs::path here = fs::current_path();
    // Changes to the test directory so the relative name "-" is created there; the old directory
    // is restored right after.
    fs::current_path(dir);
    EXPECT_TRUE(writeOutput("-", "a file\n", error));
    fs::current_path(here);
    EXPECT_EQ(read(path("-")), "a file\n");
}
