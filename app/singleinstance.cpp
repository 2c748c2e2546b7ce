// The single-instance lock the kernel holds, and the raise request between copies.
#include "app/singleinstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QThread>

#include "app/localsocket.h"
#include "app/privatedir.h"
#include "ui/windows/messagebox.h"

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

// The token of a raise request line (without its newline), empty when it carries none; false for
// a line that is not a raise request.
bool parseRequest(const QByteArray& line, QString* token) {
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

QString failed(const QString& path, int error) {
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

// How often it looks whether the first copy is stopped meanwhile.
constexpr int kStepMs = 100;

int remaining(const QDeadlineTimer& deadline) {
    return int(deadline.remainingTime());
}

// Whether the process holding the flock on the open file lock is stopped (SIGSTOP, Ctrl+Z):
// then it cannot answer until it is let go, and waiting for it tells nothing more.
// The kernel lists each flock with its holder's PID, device and inode.
bool holderStopped(int lock) {
    struct stat st {};
    QFile locks(QStringLiteral("/proc/locks"));
    if (lock < 0 || ::fstat(lock, &st) != 0 || !locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray file = QByteArray::number(uint(major(st.st_dev)), 16).rightJustified(2, '0') +
                            ':' +
                            QByteArray::number(uint(minor(st.st_dev)), 16).rightJustified(2, '0') +
                            ':' + QByteArray::number(qulonglong(st.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // "1: FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> 0 EOF"; waiters have "->".
        if (fields.size() < 6 || fields[1] != "FLOCK" || fields[5] != file)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(fields[4])));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        // The state follows the command's name, which is in parentheses and may hold anything.
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        return close > 0 && close + 2 < text.size() && text[close + 2] == 'T';
    }
    return false;
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : SingleInstance(lockFolderBases(), parent) {}

SingleInstance::SingleInstance(const QStringList& bases, QObject* parent)
    : QObject(parent), bases_(bases) {}

SingleInstance::~SingleInstance() {
    server_.reset();  // before the lock: the next holder may clear the path at once
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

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
    const QString path = lockPath();
    // Never removed: whether a copy runs is the kernel's to say, by the flock it holds on this
    // file for as long as it runs, and drops with a copy that is killed. Not inherited by a
    // program the game starts, which would hold it on after the game.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = failed(path, errno);
        return Role::Alone;
    }
    lockFd_ = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = path + QStringLiteral(" is not a file");
    } else if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // The lock is ours, so no other copy listens here: what is left is a killed one's.
        removeSocketLeftovers(folder);
        listen();
        return Role::First;
    } else if (errno == EWOULDBLOCK) {
        return Role::Later;
    } else {
        *why = failed(path, errno);
    }
    ::close(fd);
    lockFd_ = -1;
    return Role::Alone;
}

void SingleInstance::listen() {
    // What it finds at the path of its own is a killed copy's socket, and goes; anything else is
    // named as it is, and the game still runs: it just cannot be raised.
    auto server = std::make_unique<LineServer>(kMaxToken + 64, [this](const QByteArray& line) {
        QString token;
        if (!parseRequest(line, &token))
            return QByteArray();
        emit raiseRequested(token);
        return QByteArray(kAnswer);
    });
    QString why;
    if (clearStaleSocket(serverPath(), &why) && server->listen(serverPath(), &why))
        server_ = std::move(server);
    else
        why_ = QStringLiteral("later copies cannot reach this one: ") + why;
}

bool SingleInstance::askFirstToRaise(const QByteArray& activationToken) {
    const int lock = lockFd_;
    return askToRaise(serverPath(), activationToken, kRaiseAnswerMs,
                      [lock] { return holderStopped(lock); });
}

bool askToRaise(const QString& serverPath, const QByteArray& activationToken, int answerMs,
                const std::function<bool()>& hopeless) {
    QByteArray request(kRequest);
    if (isFitToken(activationToken))
        request += ' ' + activationToken;
    request += '\n';
    const QDeadlineTimer answerBy(answerMs);
    // Waits in short steps, so a first copy found stopped meanwhile is given up at once.
    const auto step = [&] { return std::min(remaining(answerBy), kStepMs); };
    const auto goOn = [&] { return !answerBy.hasExpired() && !(hopeless && hopeless()); };
    const auto waitFor = [&](int fd, short events) {
        pollfd ready{fd, events, 0};
        return ::poll(&ready, 1, step()) > 0;
    };
    while (goOn()) {
        const int fd = connectLocal(serverPath);
        if (fd < 0) {
            // The first copy holds the lock but may not be listening yet.
            QThread::msleep(std::min(50, std::max(0, remaining(answerBy))));
            continue;
        }
        // The token goes only to a copy of this user's.
        bool answered = false;
        if (peerIsThisUser(fd)) {
            qsizetype sent = 0;
            while (sent < request.size() && goOn()) {
                const ssize_t n = ::send(fd, request.constData() + sent,
                                         std::size_t(request.size() - sent), MSG_NOSIGNAL);
                if (n > 0)
                    sent += n;
                else if (n < 0 && errno != EAGAIN && errno != EINTR)
                    break;
                else
                    waitFor(fd, POLLOUT);
            }
            QByteArray line;
            while (sent == request.size() && !line.contains('\n') && goOn()) {
                char buffer[64];
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n > 0)
                    line.append(buffer, n);
                else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                    break;
                else
                    waitFor(fd, POLLIN);
            }
            answered = line.left(line.indexOf('\n') + 1) == kAnswer;
        }
        ::close(fd);
        return answered;
    }
    return false;
}

void tellNotAnswering() {
    ui::showMessage(nullptr, QMessageBox::Warning, QStringLiteral("Kerbona"),
                    QStringLiteral("A Kerbona már fut, de nem válaszol. Zárja be, vagy várja meg, "
                                   "amíg újra válaszol, és csak azután indítsa el ismét."));
}

void tellPlaysInThisFolder() {
    ui::showMessage(nullptr, QMessageBox::Warning, QStringLiteral("Kerbona"),
                    QStringLiteral("A Kerbona már fut, és ugyanebben a mappában tartja a "
                                   "legjobbak listáját. Zárja be azt, és csak azután indítsa el "
                                   "ismét."));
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
