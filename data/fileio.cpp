// Small POSIX file helpers shared by the settings file and the best-results file.
#include "data/fileio.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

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

namespace {

// Linux follows at most 40 links in one lookup; a longer chain fails there with ELOOP too.
constexpr int kMaxLinks = 40;
// How often a name that changed between its check and its open is looked at again.
constexpr int kMaxRetries = 8;

Fd openPath(int dir, const char* name, int extra = 0) {
    return Fd(fileOps().openat(dir, name, O_PATH | O_NOFOLLOW | O_CLOEXEC | extra, 0));
}

DataFile closed(DataFile f, int err) {
    f.fd = Fd();
    f.dir = Fd();
    f.state = DataFile::State::Closed;
    f.err = err;
    return f;
}

// The link's target, read from the link held open, so it is the one whose owner was checked.
bool readLink(int link, off_t size, std::string* target) {
    target->assign(static_cast<std::size_t>(size > 0 ? size : 4096) + 1, '\0');
    const ssize_t n = ::readlinkat(link, "", target->data(), target->size());
    if (n < 0)
        return false;
    if (n == 0 || static_cast<std::size_t>(n) == target->size()) {
        errno = ENAMETOOLONG;  // grown since it was looked at
        return false;
    }
    target->resize(static_cast<std::size_t>(n));
    return true;
}

// The names of a link's target, to be looked up before those still waiting.
void prependNames(const std::string& target, std::vector<std::string>& waiting) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at <= target.size();) {
        const std::size_t slash = std::min(target.find('/', at), target.size());
        if (slash > at)
            names.push_back(target.substr(at, slash - at));
        at = slash + 1;
    }
    // "dir/" names a folder, never a file to create.
    if (!target.empty() && target.back() == '/')
        names.emplace_back(".");
    // waiting holds the names back to front.
    waiting.insert(waiting.end(), names.rbegin(), names.rend());
}

// Opens the regular file name in dir, never through a link: one put in its place since it was
// checked makes the open fail with ELOOP.
Fd openRegular(const DataFile& f, int access, struct stat* st) {
    Fd fd(fileOps().openat(f.dir.get(), f.name.c_str(),
                           access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
    if (fd && (::fstat(fd.get(), st) != 0 || !S_ISREG(st->st_mode))) {
        fd = Fd();
        errno = EINVAL;
    }
    return fd;
}

}  // namespace

bool DataFile::replaceable() const {
    return state == State::Open && !viaLink && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
           st.st_uid == ::geteuid() && st.st_gid == ::getegid();
}

DataFile openDataFile(const std::filesystem::path& file, bool writeOnlyToo) {
    DataFile f;
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    // The folder is the one the player chose; what is named in it is checked name by name.
    f.dir = Fd(fileOps().openat(AT_FDCWD, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
    if (!f.dir)
        return closed(std::move(f), errno);
    std::vector<std::string> waiting{file.filename().string()};  // back to front
    int links = 0;
    int retries = 0;
    while (!waiting.empty()) {
        f.name = std::move(waiting.back());
        waiting.pop_back();
        const bool last = waiting.empty();
        Fd at = openPath(f.dir.get(), f.name.c_str());
        struct stat st {};
        if (!at || ::fstat(at.get(), &st) != 0) {
            if (errno == ENOENT && last) {
                f.state = DataFile::State::Absent;
                return f;
            }
            return closed(std::move(f), errno);
        }
        if (S_ISLNK(st.st_mode)) {
            if (st.st_uid != ::geteuid() && st.st_uid != 0)
                return closed(std::move(f), EACCES);  // another user's link
            std::string target;
            if (++links > kMaxLinks)
                return closed(std::move(f), ELOOP);
            if (!readLink(at.get(), st.st_size, &target))
                return closed(std::move(f), errno);
            if (target.front() == '/') {
                f.dir = openPath(AT_FDCWD, "/", O_DIRECTORY);
                if (!f.dir)
                    return closed(std::move(f), errno);
            }
            prependNames(target, waiting);
            f.viaLink = true;
            continue;
        }
        if (!last) {
            if (!S_ISDIR(st.st_mode))
                return closed(std::move(f), ENOTDIR);
            f.dir = std::move(at);
            continue;
        }
        if (!S_ISREG(st.st_mode))
            return closed(std::move(f), EINVAL);  // a pipe, socket or device is never opened
        f.fd = openRegular(f, O_RDWR, &f.st);
        f.access = O_RDWR;
        if (!f.fd && errno == EACCES && writeOnlyToo) {
            f.fd = openRegular(f, O_WRONLY, &f.st);
            f.access = O_WRONLY;
        }
        if (f.fd) {
            f.state = DataFile::State::Open;
            return f;
        }
        // Replaced since it was looked at (by a link, or removed): look again.
        if ((errno == ELOOP || errno == ENOENT) && ++retries <= kMaxRetries) {
            waiting.push_back(std::move(f.name));
            continue;
        }
        return closed(std::move(f), errno);
    }
    return closed(std::move(f), ENOENT);  // an empty name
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

void syncDirectory(int dir) {
    Fd d(fileOps().openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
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

TempWrite writeViaTemp(int dir, const std::string& name, std::span<const std::uint8_t> bytes,
                       mode_t mode, const struct stat* like) {
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) of "." + a string.
    std::string temp(1, '.');
    temp += name;
    temp += kTempMark;
    temp.append(kTempRandom, 'X');
    TempWrite result;
    Fd tmp(fileOps().mkstempat(dir, temp.data()));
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
    if (err == 0 && fileOps().renameat(dir, temp.c_str(), dir, name.c_str()) != 0)
        err = errno;
    if (err != 0) {
        tmp = Fd();
        fileOps().unlinkat(dir, temp.c_str(), 0);
        result.err = err;
        return result;
    }
    syncDirectory(dir);
    return result;
}

void rewriteInPlace(int fd, std::span<const std::uint8_t> bytes) {
    pwriteAll(fd, bytes, 0);
    if (fileOps().ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        raise(errno);
    dataSync(fd);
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
