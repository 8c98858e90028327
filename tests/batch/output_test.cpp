// Where the batch runner's outputs can go: devices, "-" for standard output
// and standard input, and a name that is standard output itself.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <thread>

#include "batch_fixture.h"

// Declared so that start can pass the test's own environment to the spawned program, including
// SOURCE_DATE_EPOCH when a test has set it.
extern char** environ;

using namespace sporavel;
using namespace sporavel::testing;

namespace {

// A temporary directory whose listing lets a test check that writing to a device, to "-" or
// through a link left no other file behind.
class BatchOutput : public TempDir {
protected:
    // A sorted set makes the comparison independent of the order in which directory_iterator
    // returns entries.
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
        return names;
    }
};

// The batch runner in-process with its standard input and output on files.
BatchResult runWith(std::vector<std::string> args, int input, int output) {
    // argv[0] is the program name, as on a real command line, so argc counts it too.
    args.insert(args.begin(), "sporavel-batch");
    std::vector<char*> argv;
    // The pointers point into the strings in args, so args must outlive the call to batch::run.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::ostringstream out, err;
    // The last argument gives the descriptors that stand in for standard input and output; callers
    // pass -1 for the stream they do not use.
    const int status = batch::run(static_cast<int>(args.size()), argv.data(), out, err, false, {input, output});
    return {status, out.str(), err.str()};
}

// Collects everything that arrives on a pipe's read end, which it closes.
class PipeText {
public:
    // Reading starts on its own thread at construction, so a child that writes more than a pipe
    // holds is not blocked while the test waits for it to exit.
    explicit PipeText(int fd)
        : thread_([this, fd] {
              char buffer[65536];
              // The loop ends when read returns 0, which happens only once every write end is
              // closed. EINTR is retried and any other error stops reading.
              for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
                  if (n > 0) text_.append(buffer, static_cast<std::size_t>(n));
                  else if (errno != EINTR) break;
              }
              ::close(fd);
          }) {}
    // Joining here keeps the thread from being destroyed while still joinable, which would call
    // std::terminate.
    ~PipeText() { get(); }
    // Blocks until the writers have closed. Calling it again just returns the same text.
    std::string get() {
        if (thread_.joinable()) thread_.join();
        return text_;
    }

private:
    std::string text_;
    std::thread thread_;
};

struct Pipe {
    // O_CLOEXEC keeps both ends out of spawned children except where dup2 maps one onto 0, 1 or 2,
    // which clears the flag. A stray copy of a write end would keep the reader from seeing end of
    // file.
    Pipe() { EXPECT_EQ(::pipe2(fd, O_CLOEXEC), 0); }
    int fd[2] = {-1, -1};
};

// Starts the sporavel-batch program with the given standard streams.
pid_t start(const std::vector<std::string>& args, int in, int out, int err) {
    // The file actions run in the child before exec and map the given descriptors onto standard
    // input, output and error.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A negative in leaves the child with the test's own standard input.
    if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    std::vector<std::string> all{SPORAVEL_BATCH_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] must be a usable path to the program.
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int exitStatus(pid_t pid) {
    int status = 0;
    // waitpid is retried on EINTR. A child ended by a signal, such as SIGPIPE, gives -1, which no
    // test expects.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Each output option writes once to the full node, which must fail with the listed message, and
// once to the null node, which must succeed. Afterwards the path must still be the same character
// device and the directory must hold only the two nodes, so an output replaced by a new regular
// file would fail.
TEST_F(BatchOutput, DevicesAreWrittenInPlaceAndStayDevices) {
    struct Case {
        const char* option;
        bool full;
        int status;
        std::string error;  // part of the error output
    };
    const std::vector<Case> cases = {
        {"--save", true, 2, "Cannot write file @ (No space left on device) The scenario was not saved.\n"},
        {"--csv", true, 2, "Cannot write file @ (No space left on device)\n"},
        {"--log", true, 2, "Cannot write the report to @\n"},
        {"--history-csv", true, 2, "Cannot write file @ (No space left on device)\n"},
        {"--save", false, 0, ""},
        {"--csv", false, 0, ""},
        {"--log", false, 0, ""},
        {"--history-csv", false, 0, ""},
    };
    const dev_t full = makedev(1, 7), null = makedev(1, 3);
    // Creating character device nodes needs root, so the test is skipped rather than failed for
    // other users.
    if (::geteuid() != 0) GTEST_SKIP() << "making device nodes needs root";
    if (::mknod(path("null").c_str(), S_IFCHR | 0666, null) != 0)
        GTEST_SKIP() << "device nodes cannot be made here: " << std::strerror(errno);
    // Some mounts allow mknod but refuse to open the node. Probing with the null node skips the
    // test in that case instead of failing every case.
    const int probe = ::open(path("null").c_str(), O_WRONLY);
    if (probe < 0) GTEST_SKIP() << "device nodes cannot be opened here: " << std::strerror(errno);
    ::close(probe);
    // The full node is made only after the probe succeeds.
    ASSERT_EQ(::mknod(path("full").c_str(), S_IFCHR | 0666, full), 0);

    for (const Case& c : cases) {
        const std::string device = path(c.full ? "full" : "null");
        SCOPED_TRACE(std::string(c.option) + " " + device);
        const BatchResult r = runBatch({"--select", "3,1", c.option, device});
        EXPECT_EQ(r.status, c.status) << r.err;
        // The season line is printed even when the output fails.
        EXPECT_EQ(r.out.rfind("Year 1: ", 0), 0u);
        std::string error = c.error;
        // '@' stands for the device path, which is known only at run time.
        if (const auto at = error.find('@'); at != std::string::npos) error.replace(at, 1, device);
        if (error.empty()) EXPECT_EQ(r.err, "");
        else EXPECT_NE(r.err.find(error), std::string::npos) << r.err;
        struct stat st {};
        ASSERT_EQ(::lstat(device.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        // Matching st_rdev shows the node was neither replaced nor turned into another device.
        EXPECT_EQ(st.st_rdev, c.full ? full : null);
        EXPECT_EQ(entries(), (std::set<std::string>{"full", "null"}));
    }
}

// Each output is written once to a named file to get the expected bytes, then once to "-" with the
// in-process standard output on a file. Both runs must give the same bytes.
TEST_F(BatchOutput, DashIsStandardOutputForEveryOutput) {
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);  // the same banner in both reports
    // "@" stands for "-" in one run and for a file name in the other.
    const std::vector<std::vector<std::string>> cases = {
        {"--years", "2", "--select", "3,1", "--save", "@"},
        {"--years", "2", "--select", "3,1", "--csv", "@"},
        {"--years", "2", "--select", "3,1", "--log", "@"},
        {"--years", "2", "--select", "3,1", "--history-csv", "@"},
        {"--years", "2", "--vary", "latentPeriod=8,12", "--sweep-csv", "@"},
    };
    for (const auto& args : cases) {
        // args[4] is the option under test in every case.
        SCOPED_TRACE(args[4]);
        auto with = [&](const std::string& name) {
            auto a = args;
            // The output target is always the last argument.
            a.back() = name;
            return a;
        };
        const BatchResult named = runBatch(with(path("named")));
        ASSERT_EQ(named.status, 0) << named.err;
        const std::string expected = readFile(path("named"));
        // An empty expected file would make the comparison below prove nothing.
        ASSERT_FALSE(expected.empty());

        const int stdoutFile = ::open(path("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(stdoutFile, 0);
        const BatchResult dash = runWith(with("-"), -1, stdoutFile);
        ::close(stdoutFile);
        EXPECT_EQ(dash.status, 0) << dash.err;
        EXPECT_EQ(readFile(path("stdout")), expected);
        // Standard output holds the data alone; the lines about the seasons
        // go to the error stream.
        EXPECT_EQ(dash.out, "");
        // Everything the named run printed, standard output and then errors, appears on the error
        // stream instead.
        EXPECT_EQ(dash.err, named.out + named.err);
        EXPECT_EQ(entries(), (std::set<std::string>{"named", "stdout"}));
    }
    unsetenv("SOURCE_DATE_EPOCH");
}

// The pipe's read end is closed before the run, so every write to standard output fails with
// EPIPE. batch::run runs inside the test process, so an unhandled SIGPIPE would end the whole test
// binary rather than fail one case.
TEST(BatchOutputs, AStandardOutputWithoutAReaderIsAnErrorNotTheEnd) {
    // A broken pipe fails the write; it does not end the program with SIGPIPE.
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"--save", "-"}, "Cannot write file - (Broken pipe) The scenario was not saved.\n"},
        {{"--csv", "-"}, "Cannot write file - (Broken pipe)\n"},
        {{"--log", "-"}, "Cannot write the report to -\n"},
        {{"--vary", "latentPeriod=8,12", "--sweep-csv", "-"}, "Cannot write file - (Broken pipe)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Pipe p;
        ::close(p.fd[0]);
        const BatchResult r = runWith(c.args, -1, p.fd[1]);
        ::close(p.fd[1]);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
}

// A mid-season file read by name and the same bytes read through "-" from standard input must give
// the same lines and the same CSV.
TEST_F(BatchOutput, DashIsStandardInputForTheScenario) {
    ASSERT_EQ(runBatch({"--select", "3,1", "--to-day", "50", "--save", path("mid.ssn")}).status, 0);
    const BatchResult named = runBatch({"--years", "2", "--csv", path("named.csv"), path("mid.ssn")});
    ASSERT_EQ(named.status, 0) << named.err;

    const int input = ::open(path("mid.ssn").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(input, 0);
    const BatchResult dash = runWith({"--years", "2", "--csv", path("dash.csv"), "-"}, input, -1);
    ::close(input);
    EXPECT_EQ(dash.status, 0) << dash.err;
    EXPECT_EQ(dash.out, named.out);
    EXPECT_EQ(readFile(path("dash.csv")), readFile(path("named.csv")));

    // Something that is not a saved season file is refused as a file is.
    const int junk = ::open(path("named.csv").c_str(), O_RDONLY | O_CLOEXEC);
    // Feeding a CSV through "-" gets the same refusal a named file would, with "-" as the name.
    const BatchResult refused = runWith({"-"}, junk, -1);
    ::close(junk);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "- is not a Sporavel document.\n");
}

// The real program is started because /proc/self/fd/1 resolves to the process's own standard
// output; run in-process it would point at the test's. Both a pipe and a regular file are tried as
// standard output, and the link must still be a link afterwards.
TEST_F(BatchOutput, ALinkToStandardOutputCarriesExactlyTheOutput) {
    // The program itself, its standard output a pipe or a file, told to write
    // to a link to /proc/self/fd/1.
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);  // the same banner in both reports
    const std::string link = path("stdout-link");
    std::filesystem::create_symlink("/proc/self/fd/1", link);
    for (const char* option : {"--save", "--csv", "--log"}) {
        // The expected bytes come from an ordinary run to a named file.
        ASSERT_EQ(runBatch({option, path("expected")}).status, 0);
        const std::string expected = readFile(path("expected"));
        for (const bool toFile : {false, true}) {
            SCOPED_TRACE(std::string(option) + (toFile ? " into a file" : " into a pipe"));
            Pipe out, err;
            int stdoutFd = out.fd[1];
            if (toFile) stdoutFd = ::open(path("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const pid_t pid = start({option, link}, -1, stdoutFd, err.fd[1]);
            // The parent closes its copies of the write ends so each reader sees end of file when
            // the child exits. When writing to a file, the out pipe has no writer left, so outText
            // ends empty at once.
            if (toFile) ::close(stdoutFd);
            ::close(out.fd[1]);
            ::close(err.fd[1]);
            PipeText outText(out.fd[0]), errText(err.fd[0]);
            EXPECT_EQ(exitStatus(pid), 0);
            EXPECT_EQ(toFile ? readFile(path("stdout")) : outText.get(), expected);
            EXPECT_EQ(errText.get().rfind("Year 1: ", 0), 0u);  // the season line
            // The link must still point at /proc/self/fd/1, not have been replaced by the output.
            EXPECT_EQ(std::filesystem::read_symlink(link), "/proc/self/fd/1");
        }
    }
    unsetenv("SOURCE_DATE_EPOCH");
}

TEST_F(BatchOutput, OneRunPipesItsSaveIntoTheNext) {
    // sporavel-batch --years 2 --save - | sporavel-batch --years 3 --csv piped.csv -
    Pipe between, firstErr, secondOut, secondErr;
    // The save goes into the pipe, so the first run's season lines go to its error stream.
    const pid_t first = start({"--years", "2", "--select", "3,1", "--save", "-"}, -1, between.fd[1], firstErr.fd[1]);
    const pid_t second =
        start({"--years", "3", "--csv", path("piped.csv"), "-"}, between.fd[0], secondOut.fd[1], secondErr.fd[1]);
    // Every end handed to a child is closed in the parent, including the read end the second child
    // holds. Otherwise the second run and the readers would never see end of file.
    for (int fd : {between.fd[0], between.fd[1], firstErr.fd[1], secondOut.fd[1], secondErr.fd[1]}) ::close(fd);
    PipeText firstErrText(firstErr.fd[0]), secondOutText(secondOut.fd[0]), secondErrText(secondErr.fd[0]);
    EXPECT_EQ(exitStatus(first), 0);
    // get joins the reader, so the second run's errors are shown when it fails.
    EXPECT_EQ(exitStatus(second), 0) << secondErrText.get();

    ASSERT_EQ(runBatch({"--years", "2", "--select", "3,1", "--save", path("two.ssn")}).status, 0);
    const BatchResult named = runBatch({"--years", "3", "--csv", path("named.csv"), path("two.ssn")});
    // Two years give two season lines on the first run's error stream.
    EXPECT_EQ(lines(firstErrText.get()).size(), 2u);
    EXPECT_EQ(secondOutText.get(), named.out);
    EXPECT_EQ(secondErrText.get(), "");
    // A run continued from a two-year file starts at year 3.
    EXPECT_EQ(named.out.rfind("Year 3: ", 0), 0u);
    EXPECT_EQ(readFile(path("piped.csv")), readFile(path("named.csv")));
}
