// Small POSIX file helpers shared by the settings file and the best-results file.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace kerbona::data::fileio {

// Owns a descriptor and closes it on every path.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    ~Fd();

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();
    // Closes now and raises IoError when the close reports a failure.
    void closeChecked();

private:
    int fd_ = -1;
};

// Opens an existing regular file (never creating it); an empty Fd with errno set on failure. A
// pipe, socket or device in its place counts as a file that cannot be opened (errno EINVAL): it
// is opened without blocking and let go before anything reads or writes it. st, when given,
// receives the file's status.
Fd openExisting(const std::filesystem::path& file, int accessMode, struct stat* st = nullptr);

// Where a plain open(O_CREAT) of file would create it, file itself when nothing is in its place:
// the last name a chain of dangling symbolic links leads to. Empty, with errno set, where it
// would fail (a loop of links, a directory on the way that cannot be searched).
std::filesystem::path creationTarget(const std::filesystem::path& file);

// Reads until count bytes arrived or the file ended; returns what arrived. Raises IoError.
std::size_t readFull(int fd, std::uint8_t* buf, std::size_t count);
// Writes all bytes at offset; raises IoError with the system's text.
void pwriteAll(int fd, std::span<const std::uint8_t> bytes, off_t offset);
void dataSync(int fd);
// The same, giving the errno (0 for success) instead of raising.
int tryPwriteAll(int fd, std::span<const std::uint8_t> bytes, off_t offset);
int tryDataSync(int fd);

[[noreturn]] void raise(int err);

// The mode a newly created file would get from open(2): 0666 less the umask.
mode_t newFileMode();

// The result of writing a file's whole content through a temporary file and a rename.
struct TempWrite {
    int err = 0;        // 0: the file now holds the bytes
    bool made = false;  // whether the temporary file had been created
};
// Writes bytes to a fresh ".<name>.kerbona-XXXXXX" beside file, syncs it, renames it over file
// and syncs the directory. The new file gets mode, or, when like is given, like's mode, owner and
// group; where it cannot get them it is not renamed (err EPERM). On failure the temporary file
// is gone and file is untouched.
TempWrite writeViaTemp(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                       mode_t mode, const struct stat* like = nullptr);

// Whether name is the exact name writeViaTemp gives a temporary file of fileName.
bool isTempNameOf(const std::string& name, const std::string& fileName);

}  // namespace kerbona::data::fileio
