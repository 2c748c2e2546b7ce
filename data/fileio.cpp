// Small POSIX file helpers shared by the settings file and the best-results file.
#include "data/fileio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>

#include "data/fileops.h"
#include "data/ioerror.h"

namespace kerbona::data::fileio {

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            fileOps().close(fd_);
        fd_ = other.release();
    }
    return *this;
}

Fd::~Fd() {
    if (fd_ >= 0)
        fileOps().close(fd_);
}

int Fd::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

void Fd::closeChecked() {
    if (fd_ < 0)
        return;
    // After close(2) the descriptor is gone whatever it reports, so it is never closed twice.
    if (fileOps().close(release()) != 0 && errno != EINTR)
        raise(errno);
}

Fd openExisting(const std::filesystem::path& file, int accessMode, struct stat* st) {
    // Without O_NONBLOCK opening a pipe with no writer would wait for one for ever.
    Fd fd(fileOps().open(file.c_str(), accessMode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
    if (!fd)
        return fd;
    struct stat own {};
    struct stat& s = st != nullptr ? *st : own;
    const int err = ::fstat(fd.get(), &s) != 0 ? errno : S_ISREG(s.st_mode) ? 0 : EINVAL;
    if (err != 0) {
        fd = Fd();
        errno = err;
    }
    return fd;
}

std::filesystem::path creationTarget(const std::filesystem::path& file) {
    // Linux follows at most 40 links in one lookup; a longer chain fails there with ELOOP too.
    constexpr int kMaxLinks = 40;
    std::filesystem::path at = file;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0)
            return errno == ENOENT ? at : std::filesystem::path();
        if (!S_ISLNK(st.st_mode))
            return at;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
        if (n < 0)
            return {};
        target.resize(static_cast<std::size_t>(n));
        const std::filesystem::path next(target);
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    errno = ELOOP;
    return {};
}

[[noreturn]] void raise(int err) {
    throw IoError(std::generic_category().message(err));
}

std::size_t readFull(int fd, std::uint8_t* buf, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
        ssize_t n = fileOps().read(fd, buf + got, count - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            raise(errno);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

int tryPwriteAll(int fd, std::span<const std::uint8_t> bytes, off_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = fileOps().pwrite(fd, bytes.data() + done, bytes.size() - done,
                                     offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

void pwriteAll(int fd, std::span<const std::uint8_t> bytes, off_t offset) {
    if (int err = tryPwriteAll(fd, bytes, offset))
        raise(err);
}

int tryDataSync(int fd) {
    // A file system that cannot sync (EINVAL) holds nothing a sync could lose.
    if (fileOps().fdatasync(fd) != 0 && errno != EINVAL)
        return errno;
    return 0;
}

void dataSync(int fd) {
    if (int err = tryDataSync(fd))
        raise(err);
}

mode_t newFileMode() {
    // Reading the umask through umask(2) would change it for a moment; the kernel also shows it.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            try {
                return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
            } catch (const std::exception&) {
                break;
            }
        }
    }
    mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

namespace {

// ".HISCORE.DAT.kerbona-" and six letters or digits: hidden, and no player's own name for a copy.
constexpr std::string_view kTempMark = ".kerbona-";
constexpr std::size_t kTempRandom = 6;

std::filesystem::path directoryOf(const std::filesystem::path& file) {
    auto dir = file.parent_path();
    return dir.empty() ? std::filesystem::path(".") : dir;
}

void syncDirectory(const std::filesystem::path& dir) {
    Fd d(fileOps().open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    // The rename has happened; a directory that cannot be synced leaves it to the kernel.
    if (d)
        fileOps().fsync(d.get());
}

// Gives the temporary file like's owner, group and mode (or just mode); EPERM where it does not
// take them, as a group the process is not in or a set-group-ID bit the kernel drops.
int takeLooks(int fd, mode_t mode, const struct stat* like) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno;
    // A directory with the set-group-ID bit gives new files its own group.
    if (like != nullptr && (st.st_uid != like->st_uid || st.st_gid != like->st_gid) &&
        ::fchown(fd, like->st_uid, like->st_gid) != 0) {
        return errno;
    }
    const mode_t want = like != nullptr ? like->st_mode & 07777 : mode;
    if (::fchmod(fd, want) != 0 || ::fstat(fd, &st) != 0)
        return errno;
    if ((st.st_mode & 07777) != want ||
        (like != nullptr && (st.st_uid != like->st_uid || st.st_gid != like->st_gid))) {
        return EPERM;
    }
    return 0;
}

}  // namespace

TempWrite writeViaTemp(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                       mode_t mode, const struct stat* like) {
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) of "." + a string.
    std::string hidden(1, '.');
    hidden += file.filename().string();
    std::string name = (directoryOf(file) / hidden).string();
    name += kTempMark;
    name.append(kTempRandom, 'X');
    TempWrite result;
    Fd tmp(fileOps().mkstemp(name.data()));
    if (!tmp) {
        result.err = errno;
        return result;
    }
    result.made = true;
    int err = takeLooks(tmp.get(), mode, like);
    if (err == 0)
        err = tryPwriteAll(tmp.get(), bytes, 0);
    if (err == 0)
        err = tryDataSync(tmp.get());
    if (err == 0 && fileOps().close(tmp.release()) != 0 && errno != EINTR)
        err = errno;
    if (err == 0 && fileOps().rename(name.c_str(), file.c_str()) != 0)
        err = errno;
    if (err != 0) {
        tmp = Fd();
        fileOps().unlink(name.c_str());
        result.err = err;
        return result;
    }
    syncDirectory(directoryOf(file));
    return result;
}

bool isTempNameOf(const std::string& name, const std::string& fileName) {
    std::string prefix(1, '.');
    prefix += fileName;
    prefix += kTempMark;
    if (name.size() != prefix.size() + kTempRandom || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        char c = name[i];
        bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alnum)
            return false;
    }
    return true;
}

}  // namespace kerbona::data::fileio
