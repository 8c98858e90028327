#pragma once

// How running instances of Sporavel find each other on one desktop.
//
// Every instance listens on a local socket of its own in a per-user folder
// named for the main window class, "SporavelWClass". The folder tells an
// instance at start-up whether it is the first one (the first shows the About
// box), and it lets Arrange tile the main windows of all running instances.
//
// Socket names: "TTTTTTTTTTTTTTTT-PPPPPPPPPP-NNNN", the registry's start time in
// milliseconds since the epoch (16 digits), the process id (10 digits) and a
// serial number within the process (4 digits), all zero-padded. Names sort in
// start order, and that order decides the columns of Arrange: the instance
// started first gets the left-most column. Files of any other name are ignored.
//
// The protocol is one short line each way, ASCII, '\n'-terminated:
//   "state"          -> "normal", "minimised" or "hidden"
//   "place X Y W H"  -> restores the window if maximised, raises it and moves it
//                       so that its frame covers the rectangle; answers "placed"
// Anything else (or a line longer than 64 bytes) closes the connection without
// an answer. Nothing received names a path or runs anything.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;
class QWidget;

namespace sporavel::desktop {

class InstanceRegistry : public QObject {
    Q_OBJECT
public:
    // `window` is this instance's main window; `screenWidth`/`screenHeight` the
    // screen size read once at start-up. `directory` is the per-user folder of
    // the sockets (empty = defaultDirectory()).
    InstanceRegistry(QWidget* window, int screenWidth, int screenHeight, const QString& directory = {},
                     QObject* parent = nullptr);
    ~InstanceRegistry() override;  // stops listening, removes its socket

    // Listens on a socket of its own in the folder. Returns true when no other
    // live instance was found (this is the first instance). Sockets nobody
    // listens on any more are removed. Calling it again returns the first answer.
    bool start();
    bool isFirstInstance() const { return firstInstance_; }

    // Tiles the main windows of all live instances whose window is shown and
    // not minimised (this one included) side by side: width := screenWidth /
    // count; the i-th window (in socket-name order) is restored if maximised,
    // raised and moved to (width * i, 0) with frame size width x screenHeight.
    // Asynchronous: the other instances answer through the event loop, and
    // arranged(count) is emitted when every one has answered or after about a
    // second; instances that did not tell their state in time are left out.
    void arrange();

    // The per-user folder, e.g. $XDG_RUNTIME_DIR/SporavelWClass. Only the path:
    // start() creates it with mode 0700.
    static QString defaultDirectory();

    // The name this instance listens under (empty before start()).
    QString socketName() const { return name_; }
    QString directory() const { return directory_; }

    // Moves a top-level window so that its frame (title bar and borders) covers
    // `frame`, after restoring it if it is maximised and raising it.
    static void placeWindow(QWidget* window, const QRect& frame);

    // True for a name of the form described above.
    static bool isInstanceName(const QString& name);

signals:
    void arranged(int count);

private:
    class ArrangeRound;

    bool prepareDirectory();
    QStringList instanceNames() const;  // sorted, from the folder
    QString windowState() const;        // "normal", "minimised" or "hidden"
    void acceptConnections();
    void serve(QLocalSocket* socket);

    QPointer<QWidget> window_;
    int screenWidth_;
    int screenHeight_;
    QString directory_;
    bool directoryUsable_ = false;
    QLocalServer* server_ = nullptr;
    QString name_;
    bool started_ = false;
    bool firstInstance_ = true;
};

}  // namespace sporavel::desktop
