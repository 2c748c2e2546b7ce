// Making the data folder, with copies of the files that earlier starts from the menu left at home.
#include "app/datafolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include "app/helppage.h"
#include "data/hitlist.h"
#include "data/settingsfile.h"

namespace kerbona::app {

namespace {

constexpr char kFolderName[] = "kerbona";
// A folder being built: hidden, with the game's name, so that no person would choose it.
constexpr char kNewFolderPrefix[] = ".kerbona-new-";
constexpr int kNewFolderSuffix = 6;
// The two files hold 280 and 27 bytes; a much larger file of that name is not the game's.
constexpr off_t kLargestCopy = 64 * 1024;

QString failure(const QString& what, int error) {
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// The error's words, with errno kept for the caller to judge.
QString errorText(int error) {
    const QString words = QString::fromLocal8Bit(std::strerror(error));
    errno = error;
    return words;
}

bool isAbsolute(const QString& path) {
    return path.startsWith(QLatin1Char('/'));
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A group whose only member is this user, as a user's own group usually is, is this user's.
bool groupIsOnlyMine(gid_t gid) {
    const group* entry = ::getgrgid(gid);
    if (!entry)
        return false;
    for (char** member = entry->gr_mem; member && *member; ++member) {
        const passwd* user = ::getpwnam(*member);
        if (!user || user->pw_uid != ::geteuid())
            return false;
    }
    bool mine = true;
    ::setpwent();
    while (const passwd* user = ::getpwent()) {
        if (user->pw_gid == gid && user->pw_uid != ::geteuid()) {
            mine = false;
            break;
        }
    }
    ::endpwent();
    return mine;
}

// One folder on the way to the data folder: another user who could write in it could put a
// folder or a link of his own in place of the next step. A sticky folder keeps him from the
// steps that are not his, and every step is judged to be this user's or root's.
bool trustedFolder(const QByteArray& path, const struct stat& st, QString* why) {
    if (st.st_uid != ::geteuid() && st.st_uid != 0) {
        *why = QFile::decodeName(path) + QStringLiteral(" belongs to another user");
        return false;
    }
    const bool othersWrite =
        (st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && !groupIsOnlyMine(st.st_gid));
    if (othersWrite && !(st.st_mode & S_ISVTX)) {
        *why = QFile::decodeName(path) + QStringLiteral(" can be written by other users");
        return false;
    }
    return true;
}

QByteArrayList stepsOf(const QByteArray& path) {
    QByteArrayList steps;
    for (const QByteArray& step : path.split('/')) {
        if (!step.isEmpty() && step != ".")
            steps << step;
    }
    return steps;
}

// Walks from the root to the folder at path, making each missing folder 0700 when asked to, by a
// way no other user can change: every folder on it this user's or root's and writable by no one
// else unless sticky, and only this user's or root's links followed. Returns the folder's real
// path, or an empty one with *why saying what is wrong. A step that is no folder before the end
// of whole (the path the caller asked for) is told as the system tells it.
QByteArray walkTrustedWay(const QByteArray& path, bool makeMissing, const QByteArray& whole,
                          QString* why) {
    Descriptor root(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!root.valid() || ::fstat(root.get(), &st) != 0) {
        *why = failure(QStringLiteral("/"), errno);
        return {};
    }
    if (!trustedFolder("/", st, why))
        return {};
    int fd = ::dup(root.get());
    QByteArray at;  // the real path walked so far, "" for the root
    QByteArrayList rest = stepsOf(path);
    int links = 0;
    const auto fail = [&fd] {
        ::close(fd);
        return QByteArray();
    };
    while (!rest.isEmpty()) {
        const QByteArray name = rest.takeFirst();
        const QByteArray here =
            name == ".." ? at.left(std::max<qsizetype>(at.lastIndexOf('/'), 0)) : at + '/' + name;
        if (::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && makeMissing && name != "..") {
                if (::mkdirat(fd, name.constData(), 0700) != 0 && errno != EEXIST) {
                    *why = failure(QFile::decodeName(here), errno);
                    return fail();
                }
                rest.prepend(name);  // judged as found: another may have made it first
                continue;
            }
            *why = failure(QFile::decodeName(here), errno);
            return fail();
        }
        if (S_ISLNK(st.st_mode)) {
            if (st.st_uid != ::geteuid() && st.st_uid != 0) {
                *why = QFile::decodeName(here) + QStringLiteral(" is another user's symbolic link");
                return fail();
            }
            char target[PATH_MAX];
            const ssize_t length = ::readlinkat(fd, name.constData(), target, sizeof target - 1);
            if (++links > 40 || length <= 0) {
                *why = failure(QFile::decodeName(here), length < 0 ? errno : ELOOP);
                return fail();
            }
            const QByteArray to(target, length);
            rest = stepsOf(to) + rest;
            if (to.startsWith('/')) {  // the root is judged already
                ::close(fd);
                fd = ::dup(root.get());
                at.clear();
            }
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            if (rest.isEmpty() && path == whole)
                *why = QFile::decodeName(here) + QStringLiteral(" is not a folder");
            else
                *why = failure(QFile::decodeName(whole), ENOTDIR);
            return fail();
        }
        const int next =
            ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat opened {};
        if (next < 0 || ::fstat(next, &opened) != 0) {
            *why = failure(QFile::decodeName(here), errno);
            if (next >= 0)
                ::close(next);
            return fail();
        }
        ::close(fd);
        fd = next;
        if (!sameFile(st, opened)) {
            *why = QFile::decodeName(here) + QStringLiteral(" changed while it was checked");
            return fail();
        }
        if (!trustedFolder(here.isEmpty() ? QByteArray("/") : here, opened, why))
            return fail();
        at = here;
    }
    ::close(fd);
    return at.isEmpty() ? QByteArray("/") : at;
}

// Opens a file of the home folder for reading. A link in its place is followed only when it is
// this user's or root's: anyone else's could point at a file of ours that is not the game's.
int openInHome(int home, const char* name, QString* why) {
    int fd = ::openat(home, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 || errno != ELOOP) {
        if (fd < 0)
            *why = errorText(errno);
        return fd;
    }
    // The link itself, held open, so that it cannot be swapped between the check and the open.
    const Descriptor link(::openat(home, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!link.valid() || ::fstatat(link.get(), "", &st, AT_EMPTY_PATH) != 0) {
        *why = errorText(errno);
        return -1;
    }
    if (!S_ISLNK(st.st_mode) || (st.st_uid != ::geteuid() && st.st_uid != 0)) {
        *why = QStringLiteral("it is another user's symbolic link");
        errno = 0;
        return -1;
    }
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(link.get(), "", target, sizeof target - 1);
    if (length < 0) {
        *why = errorText(errno);
        return -1;
    }
    target[length] = '\0';
    // One link is followed, not a chain of them whose later links no check has seen.
    fd = ::openat(home, target, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        *why = errorText(errno);
    return fd;
}

bool writeAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// What became of one file of the home folder.
enum class Copy {
    Done,     // copied whole
    Refused,  // not the game's to take (absent, not a regular file of this user's, ...)
    Failed    // the game's file, but the copy could not be made whole (full disk, I/O error)
};

// Where a file cannot be opened for a reason of its own, a start in the home folder would not
// read it either: it is not a file the copy has to bring.
bool refusedOpen(int error) {
    return error == ENOENT || error == EACCES || error == EPERM || error == ELOOP ||
           error == ENXIO || error == ENOTDIR || error == EWOULDBLOCK;
}

// Copies name from the home folder into the new folder, which no one else can write yet: the
// bytes, the permissions and the times. Never leaves a partial copy.
Copy copyFromHome(int home, int into, const char* name, QString* why) {
    const Descriptor source(openInHome(home, name, why));
    if (!source.valid())
        return errno == 0 || refusedOpen(errno) ? Copy::Refused : Copy::Failed;
    struct stat st {};
    if (::fstat(source.get(), &st) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return Copy::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = QStringLiteral("it is not a regular file");
        return Copy::Refused;
    }
    if (st.st_uid != ::geteuid()) {
        *why = QStringLiteral("it belongs to another user");
        return Copy::Refused;
    }
    if (st.st_size > kLargestCopy) {
        *why = QStringLiteral("at %1 bytes it is not the game's").arg(st.st_size);
        return Copy::Refused;
    }
    std::vector<char> bytes(static_cast<size_t>(st.st_size) + 1);
    size_t size = 0;
    for (;;) {
        const ssize_t got = ::read(source.get(), bytes.data() + size, bytes.size() - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return Copy::Failed;
        }
        if (got == 0)
            break;
        size += static_cast<size_t>(got);
        if (size == bytes.size()) {  // it grew while being read
            *why = QStringLiteral("it changed while it was read");
            return Copy::Failed;
        }
    }

    const Descriptor copy(::openat(into, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                   S_IRUSR | S_IWUSR));
    if (!copy.valid()) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return Copy::Failed;
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (!writeAll(copy.get(), bytes.data(), size) || ::fchmod(copy.get(), st.st_mode & 0777) != 0 ||
        ::futimens(copy.get(), times) != 0 || ::fsync(copy.get()) != 0) {
        // A write that took nothing and said nothing: the file system is full.
        *why = QString::fromLocal8Bit(std::strerror(errno ? errno : ENOSPC));
        ::unlinkat(into, name, 0);
        return Copy::Failed;
    }
    return Copy::Done;
}

// Never over a folder that another start has just made: the copies would land in the one it
// does not use.
bool renameIntoPlace(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL)  // a file system that cannot refuse to replace
        return false;
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

void removeNewFolder(const QByteArray& path, const QStringList& copied) {
    for (const QString& name : copied)
        ::unlink((path + '/' + QFile::encodeName(name)).constData());
    ::unlink((path + '/' + kHelpPageName).constData());
    ::rmdir(path.constData());
}

bool isNewFolderName(const char* name) {
    const size_t prefix = sizeof kNewFolderPrefix - 1;
    if (std::strncmp(name, kNewFolderPrefix, prefix) != 0 ||
        std::strlen(name) != prefix + kNewFolderSuffix)
        return false;
    for (const char* c = name + prefix; *c; ++c) {
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9')))
            return false;
    }
    return true;
}

// A folder that a start killed while building left: this user's, its builder's lock free, and
// holding nothing but the copies and the link to the help page a builder makes. Anything else in
// it is not ours to remove.
void removeIfHalfBuilt(int base, const char* name) {
    struct stat named {};
    if (::fstatat(base, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(named.st_mode) ||
        named.st_uid != ::geteuid())
        return;
    const Descriptor folder(::openat(base, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    if (!folder.valid() || ::flock(folder.get(), LOCK_EX | LOCK_NB) != 0 ||
        ::fstat(folder.get(), &opened) != 0 || !sameFile(named, opened))
        return;
    DIR* entries = ::fdopendir(::dup(folder.get()));
    if (!entries)
        return;
    QByteArrayList copies;
    bool onlyCopies = true;
    while (const dirent* entry = ::readdir(entries)) {
        const char* file = entry->d_name;
        if (!std::strcmp(file, ".") || !std::strcmp(file, ".."))
            continue;
        struct stat st {};
        const bool page = std::strcmp(file, kHelpPageName) == 0;
        if ((!page && std::strcmp(file, data::kHitListFileName) != 0 &&
             std::strcmp(file, data::kSettingsFileName) != 0) ||
            ::fstatat(folder.get(), file, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !(page ? S_ISLNK(st.st_mode) : S_ISREG(st.st_mode)) || st.st_uid != ::geteuid()) {
            onlyCopies = false;
            break;
        }
        copies << QByteArray(file);
    }
    ::closedir(entries);
    if (!onlyCopies)
        return;
    for (const QByteArray& file : copies)
        ::unlinkat(folder.get(), file.constData(), 0);
    ::unlinkat(base, name, AT_REMOVEDIR);
}

// Removes what starts killed while building left in base, the folder the data folder goes in.
void removeHalfBuiltFolders(const QByteArray& base) {
    const Descriptor folder(::open(base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return;
    DIR* entries = ::fdopendir(::dup(folder.get()));
    if (!entries)
        return;
    QByteArrayList names;
    while (const dirent* entry = ::readdir(entries)) {
        if (isNewFolderName(entry->d_name))
            names << QByteArray(entry->d_name);
    }
    ::closedir(entries);
    for (const QByteArray& name : names)
        removeIfHalfBuilt(folder.get(), name.constData());
}

// Makes a folder to build in and locks it at once, so that a later start can tell a builder
// killed meanwhile from one still at work. The lock is taken after the folder is made: a start
// that cleared the folder away in between, or holds its lock, sends the builder to another name.
int makeLockedNewFolder(const QByteArray& base, QByteArray* path, QString* why) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = kNewFolderPrefix;
        for (int i = 0; i < kNewFolderSuffix; ++i)
            name += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
        *path = base + '/' + name;
        if (::mkdir(path->constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            *why = failure(QFile::decodeName(base), errno);
            return -1;
        }
        const int fd = ::open(path->constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat opened {};
        struct stat named {};
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
            ::lstat(path->constData(), &named) == 0 && sameFile(opened, named))
            return fd;
        if (fd >= 0)
            ::close(fd);
    }
    *why = QFile::decodeName(base) + QStringLiteral(": no folder to build the data folder in");
    return -1;
}

// Keeps the existing data folder's link pointing at the current page; a failure is only noted:
// the game plays on without its page.
void keepHelpPageLink(const QByteArray& real, const QString& page, PreparedFolder* result) {
    if (page.isEmpty() || real.isEmpty())
        return;
    const Descriptor folder(
        ::open(real.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const QString why =
        folder.valid() ? linkHelpPage(folder.get(), page) : failure(QFile::decodeName(real), errno);
    if (!why.isEmpty())
        result->notes << QStringLiteral("no help page in the data folder: %1").arg(why);
}

}  // namespace

DataPlaces dataPlaces() {
    DataPlaces places;
    places.home = qEnvironmentVariable("HOME");
    if (!isAbsolute(places.home)) {
        const passwd* entry = ::getpwuid(::geteuid());
        places.home = entry && entry->pw_dir ? QFile::decodeName(entry->pw_dir) : QString();
    }
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (!isAbsolute(base)) {
        if (!isAbsolute(places.home)) {
            places.why = QStringLiteral("there is no home folder to keep it in");
            return places;
        }
        base = places.home + QStringLiteral("/.local/share");
    }
    places.folder = QDir::cleanPath(base + QLatin1Char('/') + QLatin1String(kFolderName));
    return places;
}

PreparedFolder prepareDataFolder(const QString& folder, const QString& home,
                                 const QString& helpPage) {
    PreparedFolder result;
    const QByteArray wanted = QFile::encodeName(QDir::cleanPath(folder));
    const qsizetype slash = wanted.lastIndexOf('/');
    // The folder it goes in, reached by a trusted way: from here on only this user and root
    // can change what its real path names.
    const QByteArray base =
        walkTrustedWay(wanted.left(std::max<qsizetype>(slash, 1)), true, wanted, &result.why);
    if (base.isEmpty())
        return result;
    removeHalfBuiltFolders(base);
    const QByteArray path = (base == "/" ? base : base + '/') + wanted.mid(slash + 1);
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0) {
        const QByteArray real = walkTrustedWay(wanted, false, wanted, &result.why);
        result.usable = !real.isEmpty();
        keepHelpPageLink(real, helpPage, &result);
        return result;
    }
    if (errno != ENOENT) {
        result.why = failure(folder, errno);
        return result;
    }

    // Made under another name and renamed into place once the copies are in it.
    QByteArray made;
    // Held until the folder is in place or gone.
    const Descriptor into(makeLockedNewFolder(base, &made, &result.why));
    if (!into.valid())
        return result;
    const Descriptor homeFolder(home.isEmpty() ? -1
                                               : ::open(QFile::encodeName(home).constData(),
                                                        O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (homeFolder.valid()) {
        for (const char* name : {data::kHitListFileName, data::kSettingsFileName}) {
            QString why;
            errno = 0;
            const Copy copy = copyFromHome(homeFolder.get(), into.get(), name, &why);
            const QString file = home + QLatin1Char('/') + QString::fromLatin1(name);
            if (copy == Copy::Done) {
                result.copied << QString::fromLatin1(name);
            } else if (copy == Copy::Failed) {
                // Without it the folder would hide the player's file for good: an existing
                // folder is never copied into. The next start tries again.
                removeNewFolder(made, result.copied);
                result.copied.clear();
                result.why = QStringLiteral("%1 cannot be copied into it: %2").arg(file, why);
                return result;
            } else if (::faccessat(homeFolder.get(), name, F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
                result.notes
                    << QStringLiteral("%1 is not copied into the data folder: %2").arg(file, why);
            }
        }
    }
    if (const QString why = linkHelpPage(into.get(), helpPage); !why.isEmpty())
        result.notes << QStringLiteral("no help page in the data folder: %1").arg(why);
    if (::fsync(into.get()) != 0) {
        const int error = errno;
        removeNewFolder(made, result.copied);
        result.copied.clear();
        result.why = failure(QFile::decodeName(made), error);
        return result;
    }

    if (!renameIntoPlace(made, path)) {
        const int error = errno;
        removeNewFolder(made, result.copied);
        result.copied.clear();
        if (error != EEXIST && error != ENOTEMPTY) {
            result.why = failure(folder, error);
            return result;
        }
        // Another start made it meanwhile, with its own copies.
        const QByteArray real = walkTrustedWay(wanted, false, wanted, &result.why);
        result.usable = !real.isEmpty();
        keepHelpPageLink(real, helpPage, &result);
        return result;
    }
    const Descriptor above(::open(base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (above.valid())
        ::fsync(above.get());
    result.usable = true;
    return result;
}

}  // namespace kerbona::app
