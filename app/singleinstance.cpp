// The single-instance lock, taking over locks nobody holds, and the raise request between copies.
#include "app/singleinstance.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QSysInfo>
#include <QThread>

#include "app/privatedir.h"

namespace kerbona::app {

namespace {

// "raise", then a space and the later copy's activation token if it had one, then a newline.
constexpr char kRequest[] = "raise";
constexpr char kAnswer[] = "raised\n";
// Compositors make tokens of a few dozen printable characters; anything else is not passed on.
constexpr int kMaxToken = 256;

bool isFitToken(const QByteArray& token) {
    if (token.isEmpty() || token.size() > kMaxToken)
        return false;
    for (char c : token) {
        if (c <= ' ' || c > '~')
            return false;
    }
    return true;
}

// The token of a raise request line, empty when it carries none; false for a line that is not
// a raise request.
bool parseRequest(QByteArray line, QString* token) {
    if (!line.endsWith('\n'))
        return false;
    line.chop(1);
    if (line == kRequest) {
        token->clear();
        return true;
    }
    if (!line.startsWith(QByteArray(kRequest) + ' '))
        return false;
    const QByteArray given = line.mid(int(qstrlen(kRequest)) + 1);
    *token = isFitToken(given) ? QString::fromLatin1(given) : QString();
    return true;
}

bool onWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
// How long a copy waits for another one to finish taking the lock.
constexpr int kTurnWaitMs = 5000;
// How long a lock file that no process holds is given to prove it has an owner after all: one
// on its way out (Qt unlocks by closing, then removing the file) or, where copies cannot take
// turns, one between making the file and locking it.
constexpr int kPatienceMs = 1000;

QString failed(const QString& path, int error) {
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

int remaining(const QDeadlineTimer& deadline) {
    return int(deadline.remainingTime());
}

// Copies take the lock one at a time: each holds a flock on the lock's folder meanwhile, which
// the kernel drops with a copy that is killed. So a lock file that no process holds, seen during
// one's turn, is never one that another copy is just making. Where the file system has no flock
// the copies go on without turns.
class Turn {
public:
    explicit Turn(const QString& folder) {
        fd_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0)
            return;
        const QDeadlineTimer deadline(kTurnWaitMs);
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) {
                withoutTurns_ = true;
                return;
            }
            if (deadline.hasExpired()) {
                timedOut_ = true;
                return;
            }
            QThread::msleep(10);
        }
        held_ = true;
    }
    ~Turn() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    bool held() const { return held_; }
    bool timedOut() const { return timedOut_; }

private:
    int fd_ = -1;
    bool held_ = false;
    bool withoutTurns_ = false;
    bool timedOut_ = false;
};

enum class Owner {
    Live,      // a process holds the lock
    Gone,      // the file was stale and is removed, or has gone by itself: try again
    Unsure,    // no process holds it, but it may yet have an owner: look again shortly
    Unusable,  // something this copy cannot judge or clear is in the lock's place
};

bool processAlive(qint64 pid) {
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// Qt would block for ever reading a pipe in the lock's place, and cannot remove a folder there:
// an empty one is removed, anything else makes the lock impossible here.
bool clearNonFile(const QString& path, QString* why) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || S_ISREG(st.st_mode))
        return true;
    if (S_ISDIR(st.st_mode)) {
        if (::rmdir(name.constData()) == 0 || errno == ENOENT)
            return true;
        *why = path + QStringLiteral(" is a folder that is not empty");
        return false;
    }
    *why = path + QStringLiteral(" is not a file");
    return false;
}

// Removes name if it is still the file held open (and flocked) as held, so no other copy has
// taken it over meanwhile. True when it is gone.
bool unlinkHeld(const QByteArray& name, const struct stat& held) {
    struct stat now {};
    if (::lstat(name.constData(), &now) != 0 || now.st_dev != held.st_dev ||
        now.st_ino != held.st_ino)
        return true;
    return ::unlink(name.constData()) == 0 || errno == ENOENT;
}

// A lock file that Qt did not take over. Whether a process holds it is the kernel's to say: the
// holder keeps a flock on it for as long as it runs. What the file says (empty, garbled, a PID
// that is gone or belongs to someone else, another host's name) proves nothing either way.
Owner judge(const QString& path, bool inTurn, bool patienceOver, QString* why) {
    const QByteArray name = QFile::encodeName(path);
    const int fd =
        ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return Owner::Gone;
        *why = failed(path, errno);
        return Owner::Unusable;
    }
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
        ::close(fd);
        return Owner::Gone;  // replaced meanwhile: look again
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        // Held, or a file system without flock: then Qt's reading of the file stands.
        return Owner::Live;
    }
    qint64 pid = 0;
    QString host;
    QString app;
    const bool readable = QLockFile(path).getLockInfo(&pid, &host, &app);
    const qint64 ageMs =
        std::llabs(QFileInfo(path).lastModified().msecsTo(QDateTime::currentDateTime()));
    const bool mayBeMaking = !readable && !inTurn && ageMs < kPatienceMs;
    const bool mayBeLeaving = readable && pid != QCoreApplication::applicationPid() &&
                              host == QSysInfo::machineHostName() && processAlive(pid);
    if (!patienceOver && (mayBeMaking || mayBeLeaving)) {
        ::close(fd);
        return Owner::Unsure;
    }
    const bool removed = unlinkHeld(name, held);
    if (!removed)
        *why = failed(path, errno);
    ::close(fd);
    return removed ? Owner::Gone : Owner::Unusable;
}

// Qt's guard while it removes a stale lock, left by a copy killed meanwhile. Only for the holder
// of the turn: no other copy is inside Qt's removal then.
void removeRemovalGuard(const QString& lockPath) {
    const QByteArray name = QFile::encodeName(lockPath + QStringLiteral(".rmlock"));
    const int fd =
        ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat held {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        unlinkHeld(name, held);
    ::close(fd);
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : SingleInstance(lockFolderBases(), parent) {}

SingleInstance::SingleInstance(const QStringList& bases, QObject* parent)
    : QObject(parent), bases_(bases) {
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::serve);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockPath() const {
    return QDir(folder_).filePath(QStringLiteral("kerbona.lock"));
}

QString SingleInstance::serverPath() const {
    return QDir(folder_).filePath(QStringLiteral("kerbona.socket"));
}

SingleInstance::Role SingleInstance::acquire() {
    QStringList reasons;
    for (const QString& base : bases_) {
        QString why;
        const QString folder = preparePrivateFolder(base, &why);
        if (!folder.isEmpty()) {
            folder_ = folder;
            const Role role = acquireIn(folder, &why);
            if (role != Role::Alone)
                return role;
        }
        reasons << why;
    }
    folder_.clear();
    why_ = reasons.isEmpty() ? QStringLiteral("no runtime or cache folder is known")
                             : reasons.join(QStringLiteral("; "));
    return Role::Alone;
}

SingleInstance::Role SingleInstance::acquireIn(const QString& folder, QString* why) {
    const Turn turn(folder);
    if (turn.timedOut()) {
        *why = folder + QStringLiteral(": another copy is stuck taking the lock");
        return Role::Alone;
    }
    const QString path = lockPath();
    auto lock = std::make_unique<QLockFile>(path);
    // Age says nothing here: a running game holds its lock for days.
    lock->setStaleLockTime(0);
    const QDeadlineTimer patience(kPatienceMs);
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (!clearNonFile(path, why))
            return Role::Alone;
        if (lock->tryLock(0)) {
            lock_ = std::move(lock);
            // The lock is ours, so no other copy listens here: what is left is a dead one's.
            if (turn.held())
                removeRemovalGuard(path);
            removeSocketLeftovers(folder);
            listen();
            return Role::First;
        }
        if (lock->error() != QLockFile::LockFailedError) {
            *why = path + (lock->error() == QLockFile::PermissionError
                               ? QStringLiteral(" cannot be made: permission denied")
                               : QStringLiteral(" cannot be made"));
            return Role::Alone;
        }
        switch (judge(path, turn.held(), patience.hasExpired(), why)) {
            case Owner::Live:
                return Role::Later;
            case Owner::Unusable:
                return Role::Alone;
            case Owner::Unsure:
                QThread::msleep(20);
                break;
            case Owner::Gone:
                break;
        }
    }
    *why = path + QStringLiteral(" keeps changing");
    return Role::Alone;
}

void SingleInstance::listen() {
    // Whatever socket is left there belongs to a copy that is gone.
    QLocalServer::removeServer(serverPath());
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(serverPath()))  // the game still runs; it just cannot be raised
        why_ = QStringLiteral("later copies cannot reach this one: ") + server_.errorString();
}

bool SingleInstance::askFirstToRaise(const QByteArray& activationToken) {
    return askToRaise(serverPath(), activationToken);
}

bool askToRaise(const QString& serverPath, const QByteArray& activationToken, int connectMs,
                int answerMs) {
    QByteArray request(kRequest);
    if (isFitToken(activationToken))
        request += ' ' + activationToken;
    request += '\n';
    const QDeadlineTimer connectBy(connectMs);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(serverPath);
        if (socket.waitForConnected(remaining(connectBy))) {
            const QDeadlineTimer answerBy(answerMs);
            socket.write(request);
            socket.waitForBytesWritten(remaining(answerBy));
            while (!socket.canReadLine() && socket.waitForReadyRead(remaining(answerBy))) {
            }
            return socket.readLine() == kAnswer;
        }
        if (connectBy.hasExpired())
            return false;
        // The first copy holds the lock but may not be listening yet.
        QThread::msleep(50);
    }
}

void SingleInstance::serve() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxToken + 64)
                    socket->abort();  // not one of ours
                return;
            }
            QString token;
            if (parseRequest(socket->readLine(kMaxToken + 64), &token)) {
                emit raiseRequested(token);
                socket->write(kAnswer);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

namespace {

// Qt's Wayland shell reads the token from the environment when it asks for the focus, and drops
// it once used; a token it could not use must not reach a program the game starts later.
void activate(QWidget* window, const QString& activationToken) {
    const bool withToken = onWayland() && !activationToken.isEmpty();
    if (withToken)
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toLatin1());
    window->activateWindow();
    if (withToken)
        qunsetenv("XDG_ACTIVATION_TOKEN");
    // A compositor that gives the focus clears the request for attention with it.
    if (onWayland() && !window->isActiveWindow())
        QApplication::alert(window);
}

}  // namespace

void raiseWithoutRestoring(QWidget* window, const QString& activationToken) {
    if (window && window->isMinimized()) {
        QApplication::alert(window);
        return;
    }
    // Also the start-up warning, open before the main window is ever shown; the one token goes
    // to the window that is to be in front.
    QWidget* modal = QApplication::activeModalWidget();
    if (window && window->isVisible()) {
        window->raise();  // nothing on Wayland, where the compositor keeps the stacking order
        if (modal)
            window->activateWindow();
        else
            activate(window, activationToken);
    }
    if (modal) {
        modal->raise();
        activate(modal, activationToken);
    }
}

}  // namespace kerbona::app
