// Small POSIX file helpers shared by the settings file and the best-results file.
#pragma once

#include <fcntl.h>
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

// A data file's name, followed to what it names. A symbolic link in the way is followed only
// when it belongs to this user or to root: anyone else's link counts as a file that cannot be
// opened, so another user who may write the folder cannot make the game read, write or create a
// file elsewhere. Each step is taken from the handle of the folder checked before it, and the file
// is opened without following a link, so nothing can be swapped in between.
struct DataFile {
    enum class State {
        Open,    // a regular file, open as access: O_RDWR, or O_WRONLY where reading is refused
        Absent,  // nothing there: name can be created in dir
        Closed,  // nothing may be done with it; err says why
    };
    State state = State::Closed;
    Fd fd;
    int access = 0;
    struct stat st {};  // Open: the open file's status
    Fd dir;             // Open and Absent: the folder the last name is in
    std::string name;
    bool viaLink = false;  // a symbolic link led here
    int err = 0;

    bool readable() const { return state == State::Open && access == O_RDWR; }
    // Whether a rewrite may replace the file by a new one: a rename would cut a symbolic or hard
    // link off the file the player keeps, and would give the file this process's owner and group
    // (a list shared by a group would shut the group out).
    bool replaceable() const;
};

// Opens file read/write; where writeOnlyToo and reading is refused, write-only. Without O_NONBLOCK
// a pipe in its place would block the open; it, a socket or a device is never opened at all.
DataFile openDataFile(const std::filesystem::path& file, bool writeOnlyToo);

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
// Writes bytes to a fresh ".<name>.kerbona-XXXXXX" in dir, syncs it, renames it over name and
// syncs dir. The new file gets mode, or, when like is given, like's mode, owner and
// group; where it cannot get them it is not renamed (err EPERM). On failure the temporary file
// is gone and file is untouched.
TempWrite writeViaTemp(int dir, const std::string& name, std::span<const std::uint8_t> bytes,
                       mode_t mode, const struct stat* like = nullptr);

// Writes bytes over an open file in place: one write of them all at offset 0, so the file is never
// shorter than before, then the cut to their length and a sync. Raises IoError.
void rewriteInPlace(int fd, std::span<const std::uint8_t> bytes);

// Whether name is the exact name writeViaTemp gives a temporary file of fileName.
bool isTempNameOf(const std::string& name, const std::string& fileName);

}  // namespace kerbona::data::fileio
