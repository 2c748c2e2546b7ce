// The system calls behind the replaceable file-operation table.
#include "data/fileops.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kerbona::data {

namespace {

// mkstemp(3) in a folder given by its handle, so the file is made where the name was checked.
int mkstempIn(int dir, char* nameTemplate) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::size_t length = std::strlen(nameTemplate);
    std::size_t xs = 0;
    while (xs < length && nameTemplate[length - 1 - xs] == 'X')
        ++xs;
    // The upper bound is the size of noise below, so the random bytes for the X's always fit in
    // it.
    if (xs < 6 || xs > 32) {
        errno = EINVAL;
        return -1;
    }
    char* random = nameTemplate + length - xs;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char noise[32];
        // A short count would leave part of noise unset, so it ends the attempt like an error.
        if (::getrandom(noise, xs, 0) != static_cast<ssize_t>(xs))
            return -1;
        // sizeof counts the closing NUL, hence the minus one: 62 letters, so a byte of 255 gives
        // index 7, 'H'.
        for (std::size_t i = 0; i < xs; ++i)
            random[i] = kLetters[noise[i] % (sizeof kLetters - 1)];
        const int fd =
            ::openat(dir, nameTemplate, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a name already taken is worth another draw; any other failure goes to the caller
        // with its errno.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

FileOps systemFileOps() {
    // openat(2) is declared with variable arguments, so its address does not fit the four-argument
    // pointer; the lambda passes the mode on.
    return FileOps{
        .openat = [](int dir, const char* path, int flags,
                     mode_t mode) { return ::openat(dir, path, flags, mode); },
        .read = ::read,
        .pwrite = ::pwrite,
        .ftruncate = ::ftruncate,
        .fdatasync = ::fdatasync,
        .fsync = ::fsync,
        .close = ::close,
        .mkstempat = mkstempIn,
        .renameat = ::renameat,
        .unlinkat = ::unlinkat,
    };
}

FileOps& fileOps() {
    // Filled at the first call and handed out by reference, so a replaced entry holds for later
    // calls too.
    static FileOps ops = systemFileOps();
    return ops;
}

}  // namespace kerbona::data
