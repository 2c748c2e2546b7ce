// Choosing and checking the lock's folder, and clearing what killed copies left in it.
#include "app/privatedir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace kerbona::app {

namespace {

// Finds a place for the game's private folder and clears dead sockets out of it.
// preparePrivateFolder takes one base, has trustedBase resolve it and check the folders from the
// root down before making missing ones, then makes or inspects the game's own folder below it.
// Each check that fails puts its reason in why, and an empty path travels back up.
// removeSocketLeftovers is a separate step on a finished folder; it works through open descriptors
// and lets emptyLeftover judge each candidate's contents.
constexpr char kFolderName[] = "kerbona";

QString text(const QByteArray& path) {
    return QFile::decodeName(path);
}

// The error comes in as a number because the text conversions here could change errno before it is
// read.
QString failed(const QByteArray& path, int error) {
    return text(path) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

// One folder on the way to the lock: another user who could write in it could put a folder of
// their own in place of ours.
bool trusted(const QByteArray& path, QString* why) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) {
        *why = failed(path, errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = text(path) + QStringLiteral(" is not a folder");
        return false;
    }
    if (st.st_uid != ::geteuid() && st.st_uid != 0) {
        *why = text(path) + QStringLiteral(" belongs to another user");
        return false;
    }
    // Sticky folders pass because others may add entries there but not rename or remove ours: mode
    // 1777 is accepted, 0777 and 0775 are not.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX)) {
        *why = text(path) + QStringLiteral(" can be written by other users");
        return false;
    }
    return true;
}

// Every folder from the root down to path, which exists and has no symbolic link in it.
bool trustedChain(const QByteArray& path, QString* why) {
    if (!trusted("/", why))
        return false;
    // The loop checks the parents and the return line the path itself: "/run/user/1000" gives
    // "/run", "/run/user", then the whole. The root is never among these parts, hence its own
    // check above.
    for (qsizetype slash = path.indexOf('/', 1); slash != -1;
         slash = path.indexOf('/', slash + 1)) {
        if (!trusted(path.left(slash), why))
            return false;
    }
    return path == "/" || trusted(path, why);
}

QByteArray realPath(const QByteArray& path) {
    char resolved[PATH_MAX];
    // An empty result means failure, with errno left for the caller to report.
    return ::realpath(path.constData(), resolved) ? QByteArray(resolved) : QByteArray();
}

// The folder base, made where it is missing, below folders that are checked first.
QByteArray trustedBase(const QString& base, QString* why) {
    const QByteArray wanted = QFile::encodeName(QDir::cleanPath(base));
    if (!wanted.startsWith('/')) {
        *why = base + QStringLiteral(" is not an absolute path");
        return {};
    }
    // Climbs to the nearest folder that exists, keeping the missing names in top-down order: with
    // only "/home/u" there, "/home/u/.cache/x" leaves ".cache" and "x". Errors other than ENOENT
    // end the search, as they do not show that the folder is missing.
    QByteArray existing = wanted;
    QByteArrayList missing;
    struct stat st {};
    while (::stat(existing.constData(), &st) != 0) {
        if (errno != ENOENT) {
            *why = failed(existing, errno);
            return {};
        }
        const qsizetype slash = existing.lastIndexOf('/');
        missing.prepend(existing.mid(slash + 1));
        existing = slash > 0 ? existing.left(slash) : QByteArray("/");
    }
    QByteArray path = realPath(existing);
    if (path.isEmpty()) {
        *why = failed(existing, errno);
        return {};
    }
    if (!trustedChain(path, why))
        return {};
    for (const QByteArray& name : missing) {
        path = (path == "/" ? path : path + '/') + name;
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
            *why = failed(path, errno);
            return {};
        }
    }
    // Once more as a whole: what was made meanwhile may not be what this copy made.
    path = realPath(wanted);
    // A dangling link ends here: stat reports it missing, mkdir finds it existing, and realpath
    // cannot resolve it.
    if (path.isEmpty()) {
        *why = failed(wanted, errno);
        return {};
    }
    return trustedChain(path, why) ? path : QByteArray();
}

// Only a first sieve: ".config" is also a dot and six letters, so owner, type and contents are
// still checked before anything is removed.
bool isQtSocketFolderName(const char* name) {
    if (name[0] != '.' || std::strlen(name) != 7)
        return false;
    for (int i = 1; i < 7; ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

// The leftover folder's entries: nothing, or this user's socket "s". Removes the socket.
bool emptyLeftover(int folder) {
    // Takes over the descriptor: it is closed on every path, so the caller must not close it.
    DIR* entries = ::fdopendir(folder);
    if (!entries) {
        ::close(folder);
        return false;
    }
    // The socket is removed only after the whole listing has passed, so a folder with anything
    // else in it stays untouched. An empty folder passes as well.
    bool onlyOurs = true;
    bool socketThere = false;
    while (const dirent* entry = ::readdir(entries)) {
        const char* name = entry->d_name;
        if (!std::strcmp(name, ".") || !std::strcmp(name, ".."))
            continue;
        struct stat st {};
        if (std::strcmp(name, "s") != 0 || ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) {
            onlyOurs = false;
            break;
        }
        socketThere = true;
    }
    if (onlyOurs && socketThere)
        onlyOurs = ::unlinkat(folder, "s", 0) == 0;
    ::closedir(entries);  // closes folder too
    return onlyOurs;
}

QtMessageHandler qtHandler = nullptr;

// Qt's words when the variable is unset, or when the folder it then chooses in /tmp is not fit.
void dropRuntimeFolderWarnings(QtMsgType type, const QMessageLogContext& context,
                               const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: ")) &&
        (message.contains(QLatin1String("XDG_RUNTIME_DIR")) ||
         message.contains(QLatin1String("runtime directory"))))
        return;
    if (qtHandler)
        qtHandler(type, context, message);
}

}  // namespace

void quietenQtWithoutRuntimeFolder() {
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qtHandler = qInstallMessageHandler(dropRuntimeFolderWarnings);
}

QStringList lockFolderBases() {
    QStringList bases;
    // Without the variable (a start from su, ssh or cron) Qt would warn and make a folder in /tmp
    // of its own choosing; the cache folder is the place the game names for that case.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!base.isEmpty())
            bases << base;
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty() && !bases.contains(cache))
        bases << cache;
    return bases;
}

QString preparePrivateFolder(const QString& base, QString* why) {
    const QByteArray parent = trustedBase(base, why);
    if (parent.isEmpty())
        return {};
    const QByteArray folder = (parent == "/" ? parent : parent + '/') + kFolderName;
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
        *why = failed(folder, errno);
        return {};
    }
    // Found or made: check it as found, never chmod it (what is found may not be ours to change).
    struct stat st {};
    // lstat, so that a symbolic link in the folder's place is seen as a link and refused.
    if (::lstat(folder.constData(), &st) != 0) {
        *why = failed(folder, errno);
        return {};
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = text(folder) + QStringLiteral(" is not a folder");
        return {};
    }
    // Stricter than for the folders above: root's ownership is not accepted here.
    if (st.st_uid != ::geteuid()) {
        *why = text(folder) + QStringLiteral(" belongs to another user");
        return {};
    }
    // Any group or other bit is enough to refuse: 0750 fails and is shown as "0750".
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        *why = text(folder) + QStringLiteral(" is open to other users (mode %1)")
                                  .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return {};
    }
    // The mode test above lets 0500 through, in which no lock could be made.
    if (::access(folder.constData(), W_OK | X_OK) != 0) {
        *why = failed(folder, errno);
        return {};
    }
    return text(folder);
}

int removeSocketLeftovers(const QString& folder) {
    const int dir = ::open(QFile::encodeName(folder).constData(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return 0;
    // closedir closes the descriptor it was given, so the listing gets a duplicate and dir stays
    // open for the calls below.
    DIR* entries = ::fdopendir(::dup(dir));
    if (!entries) {
        ::close(dir);
        return 0;
    }
    // Names are collected first, so that nothing is removed while the listing is being read.
    QByteArrayList candidates;
    while (const dirent* entry = ::readdir(entries)) {
        if (isQtSocketFolderName(entry->d_name))
            candidates << QByteArray(entry->d_name);
    }
    ::closedir(entries);
    int removed = 0;
    for (const QByteArray& name : candidates) {
        struct stat st {};
        if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        const int leftover =
            ::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (leftover < 0 || !emptyLeftover(leftover))
            continue;
        // Removes only an empty folder, so one that gained an entry meanwhile stays and is not
        // counted.
        removed += ::unlinkat(dir, name.constData(), AT_REMOVEDIR) == 0;
    }
    ::close(dir);
    return removed;
}

}  // namespace kerbona::app
