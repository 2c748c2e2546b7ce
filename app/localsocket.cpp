// The copies' local socket, on the system's own calls.
#include "app/localsocket.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QFile>
#include <QFileInfo>
#include <QList>

namespace kerbona::app {

namespace {

QString failed(const QString& path, int error) {
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

// The address of path; false when the path does not fit in one.
bool addressOf(const QByteArray& path, sockaddr_un* address) {
    *address = {};
    address->sun_family = AF_UNIX;
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.constData(), std::size_t(path.size()));
    return true;
}

// The name a socket being cleared is moved to: a dot, its own name, ".stale-" and the PID.
QByteArray asideName(const QByteArray& name, qint64 pid) {
    return "." + name + ".stale-" + QByteArray::number(pid);
}

// What a copy killed while it cleared the path left moved aside: this user's sockets only. For
// the lock's holder, the only copy that clears.
void removeAsideLeftovers(int folder, const QByteArray& name) {
    DIR* entries = ::fdopendir(::dup(folder));
    if (!entries)
        return;
    const QByteArray prefix = asideName(name, 0).chopped(1);
    QList<QByteArray> found;
    while (const dirent* entry = ::readdir(entries)) {
        if (QByteArray(entry->d_name).startsWith(prefix))
            found << QByteArray(entry->d_name);
    }
    ::closedir(entries);
    for (const QByteArray& leftover : found) {
        struct stat st {};
        if (::fstatat(folder, leftover.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid())
            ::unlinkat(folder, leftover.constData(), 0);
    }
}

int streamSocket() {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

}  // namespace

struct LineServer::Peer {
    QByteArray line;
    std::unique_ptr<QSocketNotifier> readable;
};

LineServer::LineServer(qsizetype maxLine, Answer answer, QObject* parent)
    : QObject(parent), maxLine_(maxLine), answer_(std::move(answer)) {}

LineServer::~LineServer() {
    for (auto& [fd, peer] : peers_) {
        peer->readable.reset();
        ::close(fd);
    }
    peers_.clear();
    if (fd_ < 0)
        return;
    incoming_.reset();
    ::close(fd_);
    // Never another's: only the file this server bound, should anything have replaced it.
    struct stat st {};
    if (::lstat(path_.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == dev_ &&
        st.st_ino == ino_ && st.st_uid == ::geteuid())
        ::unlink(path_.constData());
}

bool LineServer::listen(const QString& path, QString* why) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (!addressOf(name, &address)) {
        *why = failed(path, ENAMETOOLONG);
        return false;
    }
    const int fd = streamSocket();
    if (fd < 0) {
        *why = failed(path, errno);
        return false;
    }
    // bind() never replaces what is at the path. The folder is this user's alone, so no one else
    // can reach the socket before it is narrowed to its owner.
    struct stat st {};
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(name.constData(), S_IRWXU) != 0 || ::lstat(name.constData(), &st) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        *why = failed(path, errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = name;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    incoming_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(incoming_.get(), &QSocketNotifier::activated, this, &LineServer::accept);
    return true;
}

void LineServer::accept() {
    for (;;) {
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;  // none left (EAGAIN), or one that went away meanwhile
        if (!peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        auto peer = std::make_unique<Peer>();
        peer->readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(peer->readable.get(), &QSocketNotifier::activated, this, [this, fd] { read(fd); });
        peers_[fd] = std::move(peer);
    }
}

void LineServer::read(int fd) {
    Peer& peer = *peers_.at(fd);
    char buffer[512];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (got <= 0) {  // gone, or broken
        drop(fd);
        return;
    }
    peer.line.append(buffer, got);
    const qsizetype end = peer.line.indexOf('\n');
    if (end < 0) {
        if (peer.line.size() > maxLine_)
            drop(fd);  // not one of ours
        return;
    }
    const QByteArray answer = answer_(peer.line.left(end));
    // A few bytes into a fresh connection's empty buffer: written whole or not at all, never
    // waited for. A peer that has gone meanwhile raises no SIGPIPE.
    if (!answer.isEmpty())
        (void)::send(fd, answer.constData(), std::size_t(answer.size()), MSG_NOSIGNAL);
    drop(fd);
}

void LineServer::drop(int fd) {
    const auto it = peers_.find(fd);
    if (it == peers_.end())
        return;
    // The notifier goes before its descriptor, which the kernel may hand out again at once.
    // Deleted later: this may run inside the notifier's own signal.
    it->second->readable->setEnabled(false);
    it->second->readable.release()->deleteLater();
    peers_.erase(it);
    ::close(fd);
}

bool clearStaleSocket(const QString& path, QString* why) {
    const QFileInfo info(path);
    const QByteArray folderName = QFile::encodeName(info.path());
    const QByteArray name = QFile::encodeName(info.fileName());
    const int folder =
        ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        *why = failed(info.path(), errno);
        return false;
    }
    const auto done = [folder](bool isFree) {
        ::close(folder);
        return isFree;
    };
    removeAsideLeftovers(folder, name);
    struct stat st {};
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return done(true);
        *why = failed(path, errno);
        return done(false);
    }
    if (S_ISDIR(st.st_mode)) {
        *why = path + QStringLiteral(" is a folder");
        return done(false);
    }
    if (!S_ISSOCK(st.st_mode)) {
        *why = path + QStringLiteral(" is not a socket");
        return done(false);
    }
    if (st.st_uid != ::geteuid()) {
        *why = path + QStringLiteral(" belongs to another user");
        return done(false);
    }
    // Moved aside first, so what is removed is the file just looked at; what took its place
    // meanwhile goes back.
    const QByteArray aside = asideName(name, ::getpid());
    if (::renameat2(folder, name.constData(), folder, aside.constData(), RENAME_NOREPLACE) != 0) {
        if (errno == ENOENT)
            return done(true);
        *why = failed(path, errno);
        return done(false);
    }
    struct stat moved {};
    if (::fstatat(folder, aside.constData(), &moved, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISSOCK(moved.st_mode) && moved.st_dev == st.st_dev && moved.st_ino == st.st_ino &&
        moved.st_uid == ::geteuid()) {
        if (::unlinkat(folder, aside.constData(), 0) == 0)
            return done(true);
        *why = failed(path, errno);
    } else {
        ::renameat2(folder, aside.constData(), folder, name.constData(), RENAME_NOREPLACE);
        *why = path + QStringLiteral(" changed while it was being cleared");
    }
    return done(false);
}

int connectLocal(const QString& path) {
    sockaddr_un address{};
    if (!addressOf(QFile::encodeName(path), &address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = streamSocket();
    if (fd < 0)
        return -1;
    // A local connection is made or refused at once; EAGAIN is a full backlog.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool peerIsThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}

}  // namespace kerbona::app
