// The system calls every file operation of data/ goes through, replaceable so tests can inject
// faults.
#pragma once

#include <sys/types.h>

namespace kerbona::data {

struct FileOps {
    int (*openat)(int dir, const char* path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* buf, size_t count);
    ssize_t (*pwrite)(int fd, const void* buf, size_t count, off_t offset);
    int (*ftruncate)(int fd, off_t length);
    int (*fdatasync)(int fd);
    int (*fsync)(int fd);
    int (*close)(int fd);
    // Replaces the X's that end nameTemplate and creates that file, new and mode 0600, in dir.
    int (*mkstempat)(int dir, char* nameTemplate);
    int (*renameat)(int fromDir, const char* from, int toDir, const char* to);
    int (*unlinkat)(int dir, const char* path, int flags);
};

// The real calls.
FileOps systemFileOps();
// The table in use; a test replaces entries and restores systemFileOps() afterwards.
FileOps& fileOps();

}  // namespace kerbona::data
