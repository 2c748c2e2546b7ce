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

// Opens an existing file (never creating it); an empty Fd with errno set on failure.
Fd openExisting(const std::filesystem::path& file, int accessMode);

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
// Writes bytes to a fresh "<name>.XXXXXX" beside file, syncs it, gives it mode, renames it over
// file and syncs the directory. On failure the temporary file is gone and file is untouched.
TempWrite writeViaTemp(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                       mode_t mode);

// Whether name is file's name followed by the temporary suffix writeViaTemp uses.
bool isTempNameOf(const std::string& name, const std::string& fileName);

}  // namespace kerbona::data::fileio
