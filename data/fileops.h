// The system calls every file operation of data/ goes through, replaceable so tests can inject
// faults.
#pragma once

#include <sys/types.h>

namespace kerbona::data {

struct FileOps {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* buf, size_t count);
    ssize_t (*pwrite)(int fd, const void* buf, size_t count, off_t offset);
    int (*ftruncate)(int fd, off_t length);
    int (*fdatasync)(int fd);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*mkstemp)(char* pathTemplate);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
};

// The real calls.
FileOps systemFileOps();
// The table in use; a test replaces entries and restores systemFileOps() afterwards.
FileOps& fileOps();

}  // namespace kerbona::data
