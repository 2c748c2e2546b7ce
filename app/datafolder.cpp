// Making the data folder, with copies of the files that earlier starts from the menu left at home.
#include "app/datafolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include "data/hitlist.h"
#include "data/settingsfile.h"

namespace kerbona::app {

namespace {

constexpr char kFolderName[] = "kerbona";
constexpr char kNewFolderPattern[] = "/.kerbona-new-XXXXXX";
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

bool isAbsolute(const QString& path) {
    return path.startsWith(QLatin1Char('/'));
}

// Each missing folder along path is made 0700; the last one must be a folder.
bool makeFolders(const QByteArray& path, QString* why) {
    for (qsizetype slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? path : path.left(slash);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) {
            *why = failure(QFile::decodeName(part), errno);
            return false;
        }
        if (slash < 0)
            break;
    }
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) {
        *why = failure(QFile::decodeName(path), errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = QFile::decodeName(path) + QStringLiteral(" is not a folder");
        return false;
    }
    return true;
}

// Opens a file of the home folder for reading. A link in its place is followed only when it is
// this user's or root's: anyone else's could point at a file of ours that is not the game's.
int openInHome(int home, const char* name, QString* why) {
    int fd = ::openat(home, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 || errno != ELOOP) {
        if (fd < 0)
            *why = QString::fromLocal8Bit(std::strerror(errno));
        return fd;
    }
    // The link itself, held open, so that it cannot be swapped between the check and the open.
    const Descriptor link(::openat(home, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!link.valid() || ::fstatat(link.get(), "", &st, AT_EMPTY_PATH) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    if (!S_ISLNK(st.st_mode) || (st.st_uid != ::geteuid() && st.st_uid != 0)) {
        *why = QStringLiteral("it is another user's symbolic link");
        return -1;
    }
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(link.get(), "", target, sizeof target - 1);
    if (length < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    target[length] = '\0';
    // One link is followed, not a chain of them whose later links no check has seen.
    fd = ::openat(home, target, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        *why = QString::fromLocal8Bit(std::strerror(errno));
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

// Copies name from the home folder into the new folder, which no one else can write yet: the
// bytes, the permissions and the times. Never leaves a partial copy.
bool copyFromHome(int home, int into, const char* name, QString* why) {
    const Descriptor source(openInHome(home, name, why));
    if (!source.valid())
        return false;
    struct stat st {};
    if (::fstat(source.get(), &st) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = QStringLiteral("it is not a regular file");
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        *why = QStringLiteral("it belongs to another user");
        return false;
    }
    if (st.st_size > kLargestCopy) {
        *why = QStringLiteral("at %1 bytes it is not the game's").arg(st.st_size);
        return false;
    }
    std::vector<char> bytes(static_cast<size_t>(st.st_size) + 1);
    size_t size = 0;
    for (;;) {
        const ssize_t got = ::read(source.get(), bytes.data() + size, bytes.size() - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (got == 0)
            break;
        size += static_cast<size_t>(got);
        if (size == bytes.size()) {  // it grew while being read
            *why = QStringLiteral("it changed while it was read");
            return false;
        }
    }

    const Descriptor copy(::openat(into, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                   S_IRUSR | S_IWUSR));
    if (!copy.valid()) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (!writeAll(copy.get(), bytes.data(), size) || ::fchmod(copy.get(), st.st_mode & 0777) != 0 ||
        ::futimens(copy.get(), times) != 0 || ::fsync(copy.get()) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        ::unlinkat(into, name, 0);
        return false;
    }
    return true;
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
    ::rmdir(path.constData());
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

PreparedFolder prepareDataFolder(const QString& folder, const QString& home) {
    PreparedFolder result;
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(path.constData(), &st) == 0) {
        result.usable = S_ISDIR(st.st_mode);
        if (!result.usable)
            result.why = folder + QStringLiteral(" is not a folder");
        return result;
    }
    if (errno != ENOENT) {
        result.why = failure(folder, errno);
        return result;
    }

    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray base = path.left(slash > 0 ? slash : 1);
    if (!makeFolders(base, &result.why))
        return result;
    // Made under another name and renamed into place once the copies are in it.
    QByteArray made = base + kNewFolderPattern;
    if (!::mkdtemp(made.data())) {
        result.why = failure(QFile::decodeName(base), errno);
        return result;
    }
    const Descriptor into(::open(made.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const Descriptor homeFolder(home.isEmpty() ? -1
                                               : ::open(QFile::encodeName(home).constData(),
                                                        O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (into.valid() && homeFolder.valid()) {
        for (const char* name : {data::kHitListFileName, data::kSettingsFileName}) {
            QString why;
            if (copyFromHome(homeFolder.get(), into.get(), name, &why))
                result.copied << QString::fromLatin1(name);
            else if (::faccessat(homeFolder.get(), name, F_OK, AT_SYMLINK_NOFOLLOW) == 0)
                result.notes << QStringLiteral("%1/%2 is not copied into the data folder: %3")
                                    .arg(home, QString::fromLatin1(name), why);
        }
    }
    if (into.valid())
        ::fsync(into.get());

    if (!renameIntoPlace(made, path)) {
        const int error = errno;
        removeNewFolder(made, result.copied);
        result.copied.clear();
        if (error != EEXIST && error != ENOTEMPTY) {
            result.why = failure(folder, error);
            return result;
        }
        // Another start made it meanwhile, with its own copies.
        result.usable = ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
        if (!result.usable)
            result.why = folder + QStringLiteral(" is not a folder");
        return result;
    }
    const Descriptor above(::open(base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (above.valid())
        ::fsync(above.get());
    result.usable = true;
    return result;
}

}  // namespace kerbona::app
