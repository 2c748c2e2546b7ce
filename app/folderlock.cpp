// Locking the data files' folder, and judging whose lock is in the way.
#include "app/folderlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include "data/hitlist.h"

namespace kerbona::app {

namespace {

struct Holder {
    pid_t pid = 0;
    bool known = false;  // its credentials could be read
    uid_t uid = 0;       // the one its file access goes by
    QList<gid_t> groups;
};

QList<QByteArray> fieldsOf(const QByteArray& text, const QByteArray& key) {
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).simplified().split(' ');
    }
    return {};
}

Holder holderOf(pid_t pid) {
    Holder holder;
    holder.pid = pid;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return holder;
    const QByteArray text = status.readAll();
    // "Uid:" and "Gid:" give the real, effective, saved and file-system ids.
    const QList<QByteArray> uids = fieldsOf(text, "Uid:");
    const QList<QByteArray> gids = fieldsOf(text, "Gid:");
    if (uids.size() < 4 || gids.size() < 4)
        return holder;
    holder.uid = uid_t(uids[3].toUInt());
    holder.groups << gid_t(gids[3].toUInt());
    for (const QByteArray& group : fieldsOf(text, "Groups:")) {
        if (!group.isEmpty())
            holder.groups << gid_t(group.toUInt());
    }
    holder.known = true;
    return holder;
}

// The processes holding a flock on the open file, as the kernel lists them; waiters ("->") are
// not holders.
QList<pid_t> flockHolders(int fd) {
    struct stat st {};
    QFile locks(QStringLiteral("/proc/locks"));
    if (::fstat(fd, &st) != 0 || !locks.open(QIODevice::ReadOnly))
        return {};
    const QByteArray file = QByteArray::number(uint(major(st.st_dev)), 16).rightJustified(2, '0') +
                            ':' +
                            QByteArray::number(uint(minor(st.st_dev)), 16).rightJustified(2, '0') +
                            ':' + QByteArray::number(qulonglong(st.st_ino));
    QList<pid_t> pids;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        // "1: FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> 0 EOF"
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields[1] == "FLOCK" && fields[5] == file)
            pids << pid_t(fields[4].toInt());
    }
    return pids;
}

bool mayWrite(const struct stat& st, const Holder& holder) {
    if (holder.uid == 0)
        return true;
    if (st.st_uid == holder.uid)
        return st.st_mode & S_IWUSR;
    if (holder.groups.contains(st.st_gid))
        return st.st_mode & S_IWGRP;
    return st.st_mode & S_IWOTH;
}

// Whether the holder's lock keeps this copy out: a copy of this user's or root's, or of a user
// who may write the list or put one in its place. Anyone who may read the folder can lock it,
// and must not keep the player out of a folder of the player's own by that alone.
bool counts(const Holder& holder, int folder) {
    if (!holder.known || holder.uid == ::geteuid() || holder.uid == 0)
        return true;
    struct stat list {};
    const bool listThere = ::fstatat(folder, data::kHitListFileName, &list, 0) == 0;
    if (listThere && S_ISREG(list.st_mode) && mayWrite(list, holder))
        return true;
    struct stat dir {};
    if (::fstat(folder, &dir) != 0 || !mayWrite(dir, holder))
        return false;
    // In a sticky folder only a missing list, or one of the holder's, is the holder's to make.
    return !(dir.st_mode & S_ISVTX) || !listThere || list.st_uid == holder.uid ||
           dir.st_uid == holder.uid;
}

QString whose(const Holder& holder) {
    return holder.known ? QStringLiteral("process %1 of user %2").arg(holder.pid).arg(holder.uid)
                        : QStringLiteral("process %1").arg(holder.pid);
}

QString errorText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The user's own lock file in the folder, for when another user holds the folder's lock: only
// this user and root may open it, so no one else can take it, and none of this user's copies
// plays beside another behind a stranger's lock.
QByteArray ownLockName() {
    return ".kerbona-" + QByteArray::number(qulonglong(::geteuid())) + ".lock";
}

// Whether no one but this user and root can have opened the file: a mode that let another user
// open it once lets him hold a lock on it for good.
bool onlyOurs(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Puts a fresh file of this user's alone in the place of one that is not; 0, or why not.
int replaceOwnLock(int folder, const QByteArray& name) {
    const QByteArray fresh = name + '.' + QByteArray::number(qulonglong(::getpid()));
    // Left by a copy of this process id that was killed here.
    ::unlinkat(folder, fresh.constData(), 0);
    const int fd = ::openat(folder, fresh.constData(),
                            O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        return errno;
    const int error = ::fchmod(fd, 0600) == 0 &&
                              ::renameat(folder, fresh.constData(), folder, name.constData()) == 0
                          ? 0
                          : errno;
    ::close(fd);
    if (error != 0)
        ::unlinkat(folder, fresh.constData(), 0);
    return error;
}

}  // namespace

FolderLock::~FolderLock() {
    if (ownFd_ >= 0)
        ::close(ownFd_);
    if (fd_ >= 0)
        ::close(fd_);
}

FolderLock::Own FolderLock::takeOwn(const QString& folder, bool create) {
    const QByteArray name = ownLockName();
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Without blocking: another user's fifo in its place must not hang the start.
        int fd = ::openat(fd_, name.constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0 && errno == ENOENT) {
            if (!create)
                return Own::None;
            fd = ::openat(fd_, name.constData(),
                          O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd >= 0)
                ::fchmod(fd, 0600);
        }
        if (fd < 0) {
            why_ = folder + '/' + QString::fromLatin1(name) + QStringLiteral(": ") + errorText();
            return Own::Unavailable;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !onlyOurs(opened)) {
            ::close(fd);
            const int error = replaceOwnLock(fd_, name);
            if (error == 0)
                continue;
            why_ = folder + '/' + QString::fromLatin1(name) +
                   QStringLiteral(" is not this user's alone, and cannot be replaced: ") +
                   QString::fromLocal8Bit(std::strerror(error));
            return Own::Unavailable;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK) {
                // Only this user's copies and root's can hold it.
                const QList<pid_t> pids = flockHolders(fd);
                why_ = QStringLiteral("%1 plays in %2")
                           .arg(pids.isEmpty() ? QStringLiteral("another copy")
                                               : whose(holderOf(pids.first())),
                                folder);
            } else {
                why_ = folder + '/' + QString::fromLatin1(name) + QStringLiteral(": ") +
                       QString::fromLocal8Bit(std::strerror(error));
            }
            ::close(fd);
            return error == EWOULDBLOCK ? Own::Taken : Own::Unavailable;
        }
        // A file replaced between the open and the lock is no longer the one that counts.
        struct stat named {};
        if (::fstatat(fd_, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(named, opened)) {
            ownFd_ = fd;
            return Own::Held;
        }
        ::close(fd);
    }
    why_ = QStringLiteral("another copy plays in %1").arg(folder);
    return Own::Taken;
}

FolderLock::State FolderLock::take(const QString& path) {
    const QString folder = QDir(path).absolutePath();
    // Not inherited by a program the game starts, which would hold it on after the game.
    fd_ =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        why_ = folder + QStringLiteral(": ") + errorText();
        return State::Unavailable;
    }
    const State state = takeFolder(folder);
    if (state == State::Held) {
        // A copy of this user's may play behind a stranger's lock on its own lock file, made
        // then: while that file exists, it is taken too. The order (the folder's lock, then
        // this file; there the file, then the folder's lock again) lets no two copies through.
        if (takeOwn(folder, false) == Own::Taken)
            return State::Taken;
        why_.clear();
        return State::Held;
    }
    if (state != State::NotCounted)
        return state;
    const QString stranger = why_;
    switch (takeOwn(folder, true)) {
        case Own::Taken:
            return State::Taken;
        case Own::Held:
            break;
        case Own::None:
        case Own::Unavailable:
            why_ = stranger +
                   QStringLiteral("; this user's own copies are not kept apart there: ") + why_;
            return State::NotCounted;
    }
    // The stranger may have gone, and a copy that counts taken the folder's lock since.
    const State again = takeFolder(folder);
    if (again == State::Taken)
        return State::Taken;
    why_ = again == State::Held ? QString() : stranger;
    return again == State::Held ? State::Held : State::NotCounted;
}

FolderLock::State FolderLock::takeFolder(const QString& folder) {
    // A holder that ends between the try and the look leaves no line: try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
            return State::Held;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            why_ = folder + QStringLiteral(": ") + errorText();
            return State::Unavailable;
        }
        const QList<pid_t> pids = flockHolders(fd_);
        if (pids.isEmpty())
            continue;
        QStringList strangers;
        for (const pid_t pid : pids) {
            const Holder holder = holderOf(pid);
            if (counts(holder, fd_)) {
                why_ = QStringLiteral("%1 plays in %2").arg(whose(holder), folder);
                return State::Taken;
            }
            strangers << whose(holder);
        }
        why_ = QStringLiteral(
                   "%1 holds a lock on %2 but may not write the list there; it is not "
                   "counted")
                   .arg(strangers.join(QStringLiteral(", ")), folder);
        return State::NotCounted;
    }
    // Held all along, by a holder the kernel would not name: never play beside it.
    why_ = QStringLiteral("another copy plays in %1").arg(folder);
    return State::Taken;
}

}  // namespace kerbona::app
