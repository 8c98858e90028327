/*
 * Lets running instances of one user find each other and tile their windows over local sockets in
 * a per-user directory. start() prepares that directory and listens under a name made of time,
 * process id and a serial, holding a lock file. While the lock is held it probes the other sockets
 * to learn whether it is the first instance and removes stale ones. The serving side answers
 * "state" with the window state and "place X Y W H" with "placed". arrange() runs an ArrangeRound
 * that asks every instance its state, splits the screen width evenly among the normal windows in
 * socket-name order, and emits arranged() with the count.
 */
#include "ui/app/instances.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace sporavel::desktop {

namespace {

constexpr const char* kClassName = "SporavelWClass";
constexpr qint64 kMaxLine = 64;         // longest line either side accepts, without '\n'
constexpr int kAnswerTimeoutMs = 1000;  // how long Arrange waits for each round of answers
constexpr int kIdleTimeoutMs = 5000;    // a connection that stays silent this long is closed
constexpr int kProbeTimeoutMs = 250;    // connecting only; never waits for an answer
constexpr int kMaxConnections = 64;     // connections served at once

// The serial keeps names apart when two registries in one process start in the same millisecond.
std::atomic<int> nextSerial{0};

QString socketPath(const QString& directory, const QString& name) { return directory + QLatin1Char('/') + name; }

// lstat does not follow symbolic links, so only a socket itself counts, not a link to one.
bool isSocketFile(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Takes one complete line from the socket. Returns false when there is none
// yet; sets `bad` when the peer sent more than a line may hold.
bool takeLine(QLocalSocket* socket, QByteArray& line, bool& bad) {
    bad = false;
    if (!socket->canReadLine()) {
        // Without a complete line, the input counts as bad once more than kMaxLine bytes are
        // buffered.
        bad = socket->bytesAvailable() > kMaxLine;
        return false;
    }
    // Qt's readLine reads at most maxSize - 1 bytes, here kMaxLine + 1. A 64-byte line plus '\n'
    // fits, while a longer one comes back without '\n' and is refused.
    line = socket->readLine(kMaxLine + 2);
    if (!line.endsWith('\n')) {
        bad = true;
        return false;
    }
    line.chop(1);
    return true;
}

// "place X Y W H": decimal integers without leading zeros or signs other than
// '-' on X and Y; W and H at least 1.
bool parsePlace(const QByteArray& line, QRect& rect) {
    // Each number has at most six digits. For example, "place -800 0 640 1080" matches, while
    // "place 01 0 1 1", "+5" and a width of 0 do not.
    static const QRegularExpression pattern(
        QStringLiteral("^place (0|-?[1-9][0-9]{0,5}) (0|-?[1-9][0-9]{0,5}) ([1-9][0-9]{0,5}) ([1-9][0-9]{0,5})$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(line));
    if (!match.hasMatch()) return false;
    rect = QRect(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                 match.captured(4).toInt());
    return true;
}

void dropSocket(QLocalSocket*& socket, QObject* receiver) {
    if (!socket) return;
    QLocalSocket* s = socket;
    // The caller's pointer is cleared and the receiver's connections are cut before abort(), so
    // the disconnected or error signals it raises cannot re-enter the round. deleteLater allows
    // this to run inside the socket's own signal.
    socket = nullptr;
    QObject::disconnect(s, nullptr, receiver, nullptr);
    s->abort();
    s->deleteLater();
}

}  // namespace

// One Arrange: asks every other instance for its state, then places the shown
// ones in socket-name order and waits for their acknowledgements.
class InstanceRegistry::ArrangeRound : public QObject {
public:
    explicit ArrangeRound(InstanceRegistry* registry) : QObject(registry), registry_(registry) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { onDeadline(); });
    }

    void begin() {
        const QString self = registry_->socketName();
        // With an unusable directory the round only has its own window to place.
        QStringList names = registry_->directoryUsable_ ? registry_->instanceNames() : QStringList();
        if (self.isEmpty() || !names.contains(self)) {
            // Not listening (or its socket vanished): it still arranges its own window.
            names.append(self.isEmpty() ? QStringLiteral("~self") : self);
            std::sort(names.begin(), names.end());
        }
        const QString ownName = self.isEmpty() ? QStringLiteral("~self") : self;

        // building_ holds advance() off while sockets are created, so an error raised during
        // connectToServer cannot end the query round with later peers not yet started. peers_ is
        // sized once, so the indices captured in the lambdas stay valid.
        building_ = true;
        peers_.resize(names.size());
        for (qsizetype i = 0; i < names.size(); ++i) {
            Peer& peer = peers_[i];
            if (names[i] == ownName) {
                peer.self = true;
                // The own window takes part only when it is shown normally; it is never asked over
                // a socket.
                peer.state = registry_->windowState() == QLatin1String("normal") ? Shown : Left;
                continue;
            }
            peer.socket = new QLocalSocket(this);
            QLocalSocket* socket = peer.socket;
            connect(socket, &QLocalSocket::connected, this, [socket] { socket->write("state\n"); });
            connect(socket, &QLocalSocket::readyRead, this, [this, i] { onReadyRead(i); });
            connect(socket, &QLocalSocket::disconnected, this, [this, i] { onLost(i); });
            connect(socket, &QLocalSocket::errorOccurred, this, [this, i] { onLost(i); });
            socket->connectToServer(socketPath(registry_->directory_, names[i]));
        }
        building_ = false;
        // One deadline covers the whole query round.
        timer_.start(kAnswerTimeoutMs);
        advance();
    }

private:
    enum PeerState { Asking, Shown, Left };
    struct Peer {
        bool self = false;
        PeerState state = Asking;
        bool awaitingPlaced = false;
        QLocalSocket* socket = nullptr;
    };
    enum Phase { Querying, Placing, Done };

    void onReadyRead(qsizetype i) {
        Peer& peer = peers_[i];
        QByteArray line;
        bool bad = false;
        while (peer.socket && takeLine(peer.socket, line, bad)) {
            // Only an Asking peer may answer during Querying, and only a peer sent "place" may
            // answer "placed"; any other line drops the peer.
            if (phase_ == Querying && peer.state == Asking) {
                if (line == "normal") {
                    peer.state = Shown;
                } else {
                    // "minimised", "hidden" or nonsense: left out either way.
                    peer.state = Left;
                    dropSocket(peer.socket, this);
                }
            } else if (phase_ == Placing && peer.awaitingPlaced && line == "placed") {
                peer.awaitingPlaced = false;
                dropSocket(peer.socket, this);
            } else {
                lose(peer);  // talks out of turn: left out, or no longer waited for
            }
        }
        // An over-long or unterminated line drops the peer.
        if (bad) lose(peer);
        advance();
    }

    void onLost(qsizetype i) {
        lose(peers_[i]);
        advance();
    }

    void lose(Peer& peer) {
        // Losing a peer during Querying leaves it out of the layout; during Placing it only stops
        // the wait, and its slot stays assigned.
        if (phase_ == Querying && !peer.self) peer.state = Left;
        peer.awaitingPlaced = false;
        dropSocket(peer.socket, this);
    }

    void onDeadline() {
        for (Peer& peer : peers_) {
            // At the deadline every peer still owed an answer is dropped, so the round always
            // ends.
            if ((phase_ == Querying && peer.state == Asking) || (phase_ == Placing && peer.awaitingPlaced)) lose(peer);
        }
        advance();
    }

    void advance() {
        if (building_) return;
        if (phase_ == Querying &&
            std::none_of(peers_.begin(), peers_.end(), [](const Peer& p) { return p.state == Asking; }))
            place();
        if (phase_ == Placing &&
            std::none_of(peers_.begin(), peers_.end(), [](const Peer& p) { return p.awaitingPlaced; }))
            finish();
    }

    void place() {
        phase_ = Placing;
        std::vector<Peer*> shown;
        for (Peer& peer : peers_) {
            if (peer.state == Shown) shown.push_back(&peer);
            else dropSocket(peer.socket, this);
        }
        count_ = int(shown.size());
        // With nothing shown the phase stays Placing with no one awaited, so advance() then
        // finishes and emits arranged(0).
        if (count_ == 0) return;
        // For example, a screen width of 1920 with 3 shown windows gives frames 640 wide at x 0,
        // 640 and 1280, each at full screen height.
        const int width = std::max(1, registry_->screenWidth_ / count_);
        const int height = std::max(1, registry_->screenHeight_);
        building_ = true;
        for (int i = 0; i < count_; ++i) {
            const QRect frame(width * i, 0, width, height);
            Peer& peer = *shown[i];
            if (peer.self) {
                placeWindow(registry_->window_, frame);
            } else if (peer.socket) {
                peer.awaitingPlaced = true;
                peer.socket->write(QByteArray("place ") + QByteArray::number(frame.x()) + ' ' +
                                   QByteArray::number(frame.y()) + ' ' + QByteArray::number(frame.width()) + ' ' +
                                   QByteArray::number(frame.height()) + '\n');
            }
        }
        building_ = false;
        // The deadline restarts for the "placed" acknowledgements.
        timer_.start(kAnswerTimeoutMs);
    }

    void finish() {
        phase_ = Done;
        timer_.stop();
        for (Peer& peer : peers_) dropSocket(peer.socket, this);
        // deleteLater only marks the round, so it is still alive while the signal is emitted.
        deleteLater();
        emit registry_->arranged(count_);
    }

    InstanceRegistry* registry_;
    std::vector<Peer> peers_;
    QTimer timer_;
    Phase phase_ = Querying;
    bool building_ = false;
    int count_ = 0;
};

InstanceRegistry::InstanceRegistry(QWidget* window, int screenWidth, int screenHeight, const QString& directory,
                                   QObject* parent)
    : QObject(parent),
      window_(window),
      screenWidth_(screenWidth),
      screenHeight_(screenHeight),
      directory_(directory.isEmpty() ? defaultDirectory() : directory) {}

InstanceRegistry::~InstanceRegistry() {
    if (server_) server_->close();  // removes the socket file
}

QString InstanceRegistry::defaultDirectory() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime location, the temp folder gets a name suffixed with the effective user id,
    // to keep users apart.
    if (!runtime.isEmpty()) return runtime + QLatin1Char('/') + QLatin1String(kClassName);
    return QDir::tempPath() + QLatin1Char('/') + QLatin1String(kClassName) + QLatin1Char('-') +
           QString::number(::geteuid());
}

bool InstanceRegistry::isInstanceName(const QString& name) {
    // The pattern matches the names start() builds: 16, 10 and 4 zero-padded digits.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{16}-[0-9]{10}-[0-9]{4}$"));
    return pattern.match(name).hasMatch();
}

bool InstanceRegistry::prepareDirectory() {
    if (directory_.isEmpty()) return false;
    const QByteArray path = QFile::encodeName(directory_);
    struct stat st {};
    // A missing folder is created together with its parents, owner-only, and then checked again.
    if (::lstat(path.constData(), &st) != 0) {
        const QFileInfo info(directory_);
        QDir().mkpath(info.absolutePath());
        QDir().mkdir(directory_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (::lstat(path.constData(), &st) != 0) return false;
    }
    // A real folder of this user only; a symbolic link or someone else's folder is not used.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    // Any group or other permission bits are removed with chmod 0700; if that fails, the folder is
    // not used.
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) return false;
    return true;
}

QStringList InstanceRegistry::instanceNames() const {
    const QDir dir(directory_);
    QStringList names =
        dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    names.removeIf([](const QString& name) { return !isInstanceName(name); });
    std::sort(names.begin(), names.end());
    return names;
}

bool InstanceRegistry::start() {
    // Later calls only repeat the first answer.
    if (started_) return firstInstance_;
    started_ = true;
    firstInstance_ = true;
    directoryUsable_ = prepareDirectory();
    if (!directoryUsable_) return firstInstance_;

    // One instance at a time between listening and looking around, so that two
    // instances started together cannot both miss each other.
    QLockFile lock(socketPath(directory_, QStringLiteral("start.lock")));
    // Waits up to 2 s for the lock, and carries on unlocked if it cannot get it.
    const bool locked = lock.tryLock(2000);

    // The serial is taken modulo 10000 to fit its four digits.
    const int serial = nextSerial.fetch_add(1) % 10000;
    const QString name = QStringLiteral("%1-%2-%3")
                             .arg(QDateTime::currentMSecsSinceEpoch(), 16, 10, QLatin1Char('0'))
                             .arg(qint64(::getpid()), 10, 10, QLatin1Char('0'))
                             .arg(serial, 4, 10, QLatin1Char('0'));
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (server_->listen(socketPath(directory_, name))) {
        name_ = name;
        connect(server_, &QLocalServer::newConnection, this, &InstanceRegistry::acceptConnections);
    } else {
        delete server_;
        server_ = nullptr;
    }

    for (const QString& other : instanceNames()) {
        if (other == name_) continue;
        const QString path = socketPath(directory_, other);
        // Connecting is answered by the kernel of a listening socket, so this
        // does not depend on the other instance's event loop (which may be ours).
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.state() == QLocalSocket::ConnectedState || probe.waitForConnected(kProbeTimeoutMs)) {
            firstInstance_ = false;
            probe.abort();
        } else if (probe.error() == QLocalSocket::ConnectionRefusedError && isSocketFile(path)) {
            QFile::remove(path);  // left behind by an instance that ended without cleaning up
        }
    }

    if (locked) lock.unlock();
    return firstInstance_;
}

QString InstanceRegistry::windowState() const {
    if (!window_) return QStringLiteral("hidden");
    if (window_->isMinimized()) return QStringLiteral("minimised");
    if (!window_->isVisible()) return QStringLiteral("hidden");
    return QStringLiteral("normal");
}

void InstanceRegistry::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Only served sockets are direct children of the registry (serve() reparents them); a
        // round's sockets belong to the round. A new pending socket is refused once more than
        // kMaxConnections are already open.
        const auto open = findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly).size();
        if (open > kMaxConnections || socket->state() != QLocalSocket::ConnectedState) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(socket);
    }
}

void InstanceRegistry::serve(QLocalSocket* socket) {
    // Reparenting makes the socket count toward the limit above and be deleted along with the
    // registry.
    socket->setParent(this);
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->start(kIdleTimeoutMs);

    const auto close = [socket] {
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        socket->abort();
        socket->deleteLater();
    };
    connect(idle, &QTimer::timeout, socket, close);
    connect(socket, &QLocalSocket::disconnected, socket, close);
    const auto handle = [this, socket, idle, close] {
        QByteArray line;
        bool bad = false;
        while (takeLine(socket, line, bad)) {
            QRect frame;
            if (line == "state") {
                socket->write(windowState().toLatin1() + '\n');
            } else if (parsePlace(line, frame)) {
                // The window moves only when it is shown normally, but "placed" is always sent so
                // the arranging round need not wait for its deadline.
                if (windowState() == QLatin1String("normal")) placeWindow(window_, frame);
                socket->write("placed\n");
            } else {
                bad = true;
                break;
            }
            idle->start(kIdleTimeoutMs);
        }
        if (bad) close();
    };
    connect(socket, &QLocalSocket::readyRead, socket, handle);
    // Data that arrived before readyRead was connected is handled on the next turn of the event
    // loop.
    if (socket->bytesAvailable() > 0) QTimer::singleShot(0, socket, handle);
}

void InstanceRegistry::arrange() {
    auto* round = new ArrangeRound(this);
    // Always through the event loop, so arranged() never fires inside arrange().
    QTimer::singleShot(0, round, [round] { round->begin(); });
}

void InstanceRegistry::placeWindow(QWidget* window, const QRect& frame) {
    if (!window) return;
    // A maximised window is restored first so that the new geometry takes effect.
    if (window->isMaximized()) window->showNormal();
    window->raise();
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    // The frame is given for the outer window. For example, borders of 1 px and a 30 px title bar
    // turn a frame of (0, 0, 640, 1080) into a geometry of (1, 30, 638, 1049).
    const int left = inner.x() - outer.x();
    const int top = inner.y() - outer.y();
    const int right = outer.right() - inner.right();
    const int bottom = outer.bottom() - inner.bottom();
    window->setGeometry(frame.x() + left, frame.y() + top, std::max(1, frame.width() - left - right),
                        std::max(1, frame.height() - top - bottom));
}

}  // namespace sporavel::desktop
