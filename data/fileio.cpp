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

Fd openExisting(const std::filesystem::path& file, int accessMode) {
    return Fd(fileOps().open(file.c_str(), accessMode | O_CLOEXEC, 0));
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

constexpr std::string_view kTempSuffix = ".XXXXXX";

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

}  // namespace

TempWrite writeViaTemp(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                       mode_t mode) {
    std::string name = (directoryOf(file) / file.filename()).string();
    name += kTempSuffix;
    TempWrite result;
    Fd tmp(fileOps().mkstemp(name.data()));
    if (!tmp) {
        result.err = errno;
        return result;
    }
    result.made = true;
    int err = ::fchmod(tmp.get(), mode) != 0 ? errno : 0;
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
    if (name.size() != fileName.size() + kTempSuffix.size())
        return false;
    if (name.compare(0, fileName.size(), fileName) != 0 || name[fileName.size()] != '.') {
        return false;
    }
    for (std::size_t i = fileName.size() + 1; i < name.size(); ++i) {
        char c = name[i];
        bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alnum)
            return false;
    }
    return true;
}

}  // namespace kerbona::data::fileio
