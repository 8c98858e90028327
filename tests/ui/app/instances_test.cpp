// The running-instance registry: first-instance detection and Arrange, with
// several instances driven in one process through the event loop.

#include "ui/app/instances.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using sporavel::desktop::InstanceRegistry;

namespace {

// One simulated instance: a window and the registry that watches it, both owned here.
struct Instance {
    std::unique_ptr<QWidget> window;
    std::unique_ptr<InstanceRegistry> registry;

    // The resets are explicit so that the registry, which was given a pointer to the window, is
    // gone before the window is deleted.
    ~Instance() {
        registry.reset();  // before the window it watches
        window.reset();
    }
};

// The window is shown and exposed before the registry is built, so the registry works with a real
// on-screen window; the result of start() is not checked here, and tests read isFirstInstance()
// instead.
std::unique_ptr<Instance> startInstance(const QString& dir, int screenWidth, int screenHeight) {
    auto instance = std::make_unique<Instance>();
    instance->window = std::make_unique<QWidget>();
    instance->window->setGeometry(40, 50, 320, 240);
    instance->window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(instance->window.get()));
    instance->registry = std::make_unique<InstanceRegistry>(instance->window.get(), screenWidth, screenHeight, dir);
    instance->registry->start();
    return instance;
}

// Sockets (and other entries) named like instances.
QStringList instanceEntries(const QString& dir) {
    // QDir::System is needed to list socket files; the filter then keeps only the names the
    // registry counts as instances.
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    names.removeIf([](const QString& n) { return !InstanceRegistry::isInstanceName(n); });
    return names;
}

// A socket file nobody listens on, as a crashed instance leaves it.
void makeStaleSocket(const QString& path) {
    // Binding a Unix socket creates its file, and closing it without listen() leaves a file that
    // nobody accepts connections on.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    // The address is zero-filled and the path must be strictly shorter than sun_path, so the
    // copied name stays zero-terminated.
    ASSERT_LT(size_t(encoded.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
}

// Gives the permission and special bits (mask 07777), or -1 if stat fails, so a missing folder
// never equals 0700.
int modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
}

// Sends `request` to an instance and collects what comes back until the
// answer line is complete or the instance closes the connection.
struct Reply {
    QByteArray data;
    bool closed = false;
};

// qWaitFor spins the event loop, which lets the instance living in this same process read and
// answer the request.
Reply exchange(const QString& path, const QByteArray& request) {
    Reply reply;
    QLocalSocket socket;
    socket.connectToServer(path);
    EXPECT_TRUE(socket.waitForConnected(1000));  // answered by the kernel, not the event loop
    socket.write(request);
    (void)QTest::qWaitFor([&] { return socket.canReadLine() || socket.state() != QLocalSocket::ConnectedState; }, 3000);
    reply.data = socket.readAll();
    // A refused request is seen as a closed connection with no data.
    reply.closed = socket.state() != QLocalSocket::ConnectedState;
    return reply;
}

// Gives the count carried by the single `arranged` signal, or -1 on a timeout or on more than one
// emission.
int arrangeAndWait(InstanceRegistry& registry, int timeoutMs = 5000) {
    QSignalSpy spy(&registry, &InstanceRegistry::arranged);
    registry.arrange();
    if (!spy.wait(timeoutMs) || spy.count() != 1) return -1;
    return spy.at(0).at(0).toInt();
}

class InstancesTest : public ::testing::Test {
protected:
    // QTemporaryDir creates its folder when it is constructed and removes it when the test ends;
    // isValid() is false if creation failed.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString dir() const { return dir_.path(); }
    QTemporaryDir dir_;
};

TEST_F(InstancesTest, OnlyTheFirstOfSeveralInstancesIsFirst) {
    auto a = startInstance(dir(), 800, 600);
    auto b = startInstance(dir(), 800, 600);
    EXPECT_TRUE(a->registry->isFirstInstance());
    EXPECT_FALSE(b->registry->isFirstInstance());
    // A second start() returns false here, even though this instance is registered.
    EXPECT_FALSE(b->registry->start()) << "a second start() keeps the first answer";
    EXPECT_LT(a->registry->socketName(), b->registry->socketName()) << "names sort in start order";
    EXPECT_EQ(instanceEntries(dir()).size(), 2);

    a.reset();
    // Destroying an instance deletes its socket, so only b's entry is left.
    EXPECT_EQ(instanceEntries(dir()), QStringList{b->registry->socketName()}) << "a removes its socket";
    auto c = startInstance(dir(), 800, 600);
    EXPECT_FALSE(c->registry->isFirstInstance()) << "b still runs";

    b.reset();
    c.reset();
    EXPECT_TRUE(instanceEntries(dir()).isEmpty());
    auto d = startInstance(dir(), 800, 600);
    // A new instance is first again only once no live instance socket is left.
    EXPECT_TRUE(d->registry->isFirstInstance()) << "all others have ended";
}

// A leftover socket with an instance name is deleted at start and not counted, so `a` is first and
// Arrange tiles one window over the whole 600x400 screen.
TEST_F(InstancesTest, StaleSocketIsRemovedAndNotCounted) {
    const QString stale = dir() + "/0000001000000000-0000000001-0000";
    makeStaleSocket(stale);
    ASSERT_TRUE(QFile::exists(stale));
    QFile other(dir() + "/notes.txt");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    auto a = startInstance(dir(), 600, 400);
    EXPECT_TRUE(a->registry->isFirstInstance());
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(dir() + "/notes.txt")) << "files of other names are left alone";

    EXPECT_EQ(arrangeAndWait(*a->registry), 1);
    EXPECT_EQ(a->window->frameGeometry(), QRect(0, 0, 600, 400));
}

// A missing folder is created along with its parents, and an existing 0777 folder is tightened to
// 0700.
TEST_F(InstancesTest, FolderIsMadePrivate) {
    const QString fresh = dir() + "/runtime/SporavelWClass";
    auto a = startInstance(fresh, 800, 600);
    EXPECT_EQ(modeOf(fresh), 0700);
    EXPECT_EQ(instanceEntries(fresh).size(), 1);

    const QString open = dir() + "/open";
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    auto b = startInstance(open, 800, 600);
    EXPECT_EQ(modeOf(open), 0700);

    // A symbolic link is not trusted as the folder: nothing is created through it.
    const QString link = dir() + "/link";
    const QString target = dir() + "/target";
    ASSERT_TRUE(QDir().mkdir(target));
    ASSERT_TRUE(QFile::link(target, link));
    auto c = startInstance(link, 800, 600);
    // Through a link the registry still starts and reports itself first, but it creates no socket
    // in the target.
    EXPECT_TRUE(c->registry->isFirstInstance());
    EXPECT_TRUE(instanceEntries(target).isEmpty());
}

// Indices in `minimised`, `maximised` and `caller` refer to instances in start order.
struct ArrangeCase {
    const char* name;
    int instances;
    std::set<int> minimised;
    std::set<int> maximised;
    int caller;  // the instance that gives the command
    int screenWidth;
    int screenHeight;
};

void PrintTo(const ArrangeCase& c, std::ostream* os) { *os << c.name; }

// Counts the window's changes from maximised to restored (a window manager
// ignores moves of a maximised window, so Arrange must restore it explicitly).
struct RestoreCounter : QObject {
    int restores = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange &&
            (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMaximized) &&
            !static_cast<QWidget*>(watched)->isMaximized())
            ++restores;
        return false;
    }
};

class ArrangeTest : public InstancesTest, public ::testing::WithParamInterface<ArrangeCase> {};

// Shown windows are tiled left to right in start order, each screenWidth/shown wide and full
// height, while minimised ones stay minimised; for three windows with one minimised on an 800-wide
// screen, two are shown at 400 wide, at x 0 and x 400.
TEST_P(ArrangeTest, TilesShownWindowsInStartOrder) {
    const ArrangeCase& c = GetParam();
    std::vector<std::unique_ptr<Instance>> instances;
    for (int i = 0; i < c.instances; ++i) instances.push_back(startInstance(dir(), c.screenWidth, c.screenHeight));
    for (int i : c.minimised) instances[i]->window->showMinimized();
    for (int i : c.maximised) instances[i]->window->showMaximized();
    std::vector<std::unique_ptr<RestoreCounter>> counters(c.instances);
    for (int i : c.maximised) {
        ASSERT_TRUE(instances[i]->window->isMaximized());
        counters[i] = std::make_unique<RestoreCounter>();
        instances[i]->window->installEventFilter(counters[i].get());
    }
    // The short wait lets the minimise and maximise changes be processed before Arrange reads the
    // windows' states.
    QTest::qWait(20);

    const int shown = c.instances - int(c.minimised.size());
    ASSERT_EQ(arrangeAndWait(*instances[c.caller]->registry), shown);

    const int width = c.screenWidth / shown;
    int column = 0;
    for (int i = 0; i < c.instances; ++i) {
        SCOPED_TRACE("instance " + std::to_string(i));
        QWidget* w = instances[i]->window.get();
        if (c.minimised.count(i)) {
            EXPECT_TRUE(w->isMinimized());
            continue;
        }
        // `column` counts only shown windows, so a minimised one leaves no gap.
        const QRect expected(width * column, 0, width, c.screenHeight);
        // Placement goes through the window system and arrives later, hence the polling wait.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->frameGeometry() == expected; }, 2000))
            << "frame " << w->frameGeometry().x() << "," << w->frameGeometry().y() << " " << w->frameGeometry().width()
            << "x" << w->frameGeometry().height();
        EXPECT_FALSE(w->isMaximized());
        EXPECT_FALSE(w->isMinimized());
        if (counters[i]) {
            // The maximised window must be restored exactly once, and not maximised again by a
            // later step.
            EXPECT_EQ(counters[i]->restores, 1);
        }
        ++column;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArrangeTest,
    ::testing::Values(ArrangeCase{"ThreeOneMinimised", 3, {1}, {}, 2, 800, 600},
                      ArrangeCase{"MaximisedIsRestored", 2, {}, {0, 1}, 1, 640, 480},
                      ArrangeCase{"SevenGetASeventhEach", 7, {}, {}, 3, 703, 500},  // 3 pixels stay uncovered
                      ArrangeCase{"AloneFillsTheScreen", 1, {}, {}, 0, 500, 300}),
    [](const ::testing::TestParamInfo<ArrangeCase>& info) { return std::string(info.param.name); });

// A server that accepts connections but never answers delays Arrange by about a second; after that
// only a and b are tiled at 800/2 = 400 pixels each.
TEST_F(InstancesTest, SilentInstanceIsLeftOutAfterAboutASecond) {
    auto a = startInstance(dir(), 800, 600);
    // Listens under an instance name but never reads or answers.
    QLocalServer silent;
    // The name keeps a's first 16 characters, so isInstanceName accepts it and the registry
    // contacts it like any other instance.
    const QString name = a->registry->socketName().left(16) + "-9999999999-9999";
    ASSERT_TRUE(silent.listen(dir() + "/" + name));
    auto b = startInstance(dir(), 800, 600);
    EXPECT_FALSE(b->registry->isFirstInstance());

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(arrangeAndWait(*b->registry), 2);
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(a->window->frameGeometry(), QRect(0, 0, 400, 600));
    EXPECT_EQ(b->window->frameGeometry(), QRect(400, 0, 400, 600));
    EXPECT_TRUE(QFile::exists(dir() + "/" + name)) << "a live socket is never removed";
}

// A malformed request gets no reply, a closed connection and an unchanged window; only an exact
// "state" or "place X Y W H" line is answered.
TEST_F(InstancesTest, AnswersOnlyWellFormedRequests) {
    auto a = startInstance(dir(), 800, 600);
    const QString path = dir() + "/" + a->registry->socketName();
    const QRect before = a->window->frameGeometry();

    // Wrong field counts, a zero size, signed, zero-padded, hex or over-long numbers, extra text
    // or spaces, CR, upper case, arguments after state, an embedded NUL, a long line with no
    // newline and an empty line are all refused.
    const QByteArray malformed[] = {
        "place 1 2 3\n",
        "place 1 2 3 4 5\n",
        "place 0 0 0 10\n",
        "place -0 0 10 10\n",
        "place 007 0 10 10\n",
        "place 0 0 10 10; rm -rf /\n",
        "place  0 0 10 10\n",
        "place 0 0 10 10\r\n",
        "place 0 0 1234567 10\n",
        "place 0x10 0 10 10\n",
        "PLACE 0 0 10 10\n",
        "state /etc/passwd\n",
        QByteArray("sta\0te\n", 7),
        QByteArray(200, 'x'),  // no end of line, too long
        "\n",
    };
    for (const QByteArray& request : malformed) {
        SCOPED_TRACE(request.left(40).toStdString());
        const Reply reply = exchange(path, request);
        EXPECT_TRUE(reply.data.isEmpty());
        EXPECT_TRUE(reply.closed);
        EXPECT_EQ(a->window->frameGeometry(), before);
    }

    Reply reply = exchange(path, "state\n");
    EXPECT_EQ(reply.data, "normal\n");
    // The four numbers become the frame geometry: x 10, y 20, 300 wide, 200 high.
    reply = exchange(path, "place 10 20 300 200\n");
    EXPECT_EQ(reply.data, "placed\n");
    EXPECT_EQ(a->window->frameGeometry(), QRect(10, 20, 300, 200));

    a->window->showMinimized();
    reply = exchange(path, "state\n");
    EXPECT_EQ(reply.data, "minimised\n");
    // A minimised window still answers "placed" but is not moved or restored.
    reply = exchange(path, "place 0 0 100 100\n");
    EXPECT_EQ(reply.data, "placed\n");
    EXPECT_TRUE(a->window->isMinimized()) << "a minimised window is not touched";
}

}  // namespace
