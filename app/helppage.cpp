// Where the shipped help page lies, and keeping a link to it in a folder of the game's.
#include "app/helppage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <QByteArrayList>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace kerbona::app {

namespace {

// A link being made beside the page's name: hidden, with the game's name, so that no person
// would choose it.
constexpr char kNewLinkPrefix[] = ".KERBONA.HTM.kerbona-";
constexpr int kNewLinkSuffix = 6;

QString failure(const QString& what, int error) {
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

// The target of the link name in folder, when it is one of this user's; empty otherwise.
QByteArray ownLinkTarget(int folder, const char* name) {
    struct stat st {};
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode) ||
        st.st_uid != ::geteuid())
        return {};
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(folder, name, target, sizeof target);
    if (length <= 0 || length >= ssize_t(sizeof target))
        return {};
    return QByteArray(target, length);
}

bool isGamesLink(int folder, const char* name) {
    return namesShippedPage(ownLinkTarget(folder, name));
}

bool isNewLinkName(const char* name) {
    const size_t prefix = sizeof kNewLinkPrefix - 1;
    if (std::strncmp(name, kNewLinkPrefix, prefix) != 0 ||
        std::strlen(name) != prefix + kNewLinkSuffix)
        return false;
    for (const char* c = name + prefix; *c; ++c) {
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9')))
            return false;
    }
    return true;
}

// A link to page under a fresh hidden name in folder; empty when none could be made.
QByteArray makeNewLink(int folder, const QByteArray& page, int* error) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = kNewLinkPrefix;
        for (int i = 0; i < kNewLinkSuffix; ++i)
            name += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
        if (::symlinkat(page.constData(), folder, name.constData()) == 0)
            return name;
        if (errno != EEXIST)
            break;
    }
    *error = errno;
    return {};
}

}  // namespace

QString shippedHelpPage() {
#ifdef KERBONA_BUILD_TREE_EXE
    std::error_code error;
    if (std::filesystem::equivalent("/proc/self/exe", KERBONA_BUILD_TREE_EXE, error))
        return QStringLiteral(KERBONA_BUILD_TREE_HELP_PAGE);
#endif
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/" KERBONA_HELP_PAGE_FROM_BIN "/") +
                           QLatin1String(kHelpPageName));
}

bool namesShippedPage(const QByteArray& target) {
    return target.startsWith('/') && target.endsWith(QByteArray("/kerbona/") + kHelpPageName);
}

QString linkHelpPage(int folder, const QString& page) {
    if (page.isEmpty())
        return {};
    const QByteArray target = QFile::encodeName(page);
    struct stat st {};
    if (::stat(target.constData(), &st) != 0)
        return failure(QStringLiteral("the help page %1").arg(page), errno);

    // Links that a start killed between making one and putting it in place left.
    if (const int copy = ::dup(folder); copy >= 0) {
        if (DIR* entries = ::fdopendir(copy)) {
            QByteArrayList leftovers;
            while (const dirent* entry = ::readdir(entries)) {
                if (isNewLinkName(entry->d_name) && isGamesLink(folder, entry->d_name))
                    leftovers << QByteArray(entry->d_name);
            }
            ::closedir(entries);
            for (const QByteArray& name : leftovers)
                ::unlinkat(folder, name.constData(), 0);
        } else {
            ::close(copy);
        }
    }

    if (::fstatat(folder, kHelpPageName, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return failure(QLatin1String(kHelpPageName), errno);
        if (::symlinkat(target.constData(), folder, kHelpPageName) == 0 || errno == EEXIST)
            return {};
        return failure(QLatin1String(kHelpPageName), errno);
    }
    if (!isGamesLink(folder, kHelpPageName) || ownLinkTarget(folder, kHelpPageName) == target)
        return {};

    // The game's link to another build's page: a new one is swapped in for it, so that the name
    // never stands empty, and what came out goes only when it is still the game's.
    int error = 0;
    const QByteArray made = makeNewLink(folder, target, &error);
    if (made.isEmpty())
        return failure(QLatin1String(kHelpPageName), error);
    if (::renameat2(folder, made.constData(), folder, kHelpPageName, RENAME_EXCHANGE) == 0) {
        if (!isGamesLink(folder, made.constData()))  // the player's, put there meanwhile
            ::renameat2(folder, made.constData(), folder, kHelpPageName, RENAME_EXCHANGE);
        ::unlinkat(folder, made.constData(), 0);
        return {};
    }
    error = errno;
    // A file system that cannot exchange: the link was the game's a moment ago.
    if (error == EINVAL && ::renameat(folder, made.constData(), folder, kHelpPageName) == 0)
        return {};
    if (error == EINVAL)
        error = errno;
    ::unlinkat(folder, made.constData(), 0);
    return failure(QLatin1String(kHelpPageName), error);
}

}  // namespace kerbona::app
