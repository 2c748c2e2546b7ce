// The system calls behind the replaceable file-operation table.
#include "data/fileops.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace kerbona::data {

FileOps systemFileOps() {
    return FileOps{
        .open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
        .read = ::read,
        .pwrite = ::pwrite,
        .ftruncate = ::ftruncate,
        .fdatasync = ::fdatasync,
        .fsync = ::fsync,
        .close = ::close,
        .mkstemp = ::mkstemp,
        .rename = ::rename,
        .unlink = ::unlink,
    };
}

FileOps& fileOps() {
    static FileOps ops = systemFileOps();
    return ops;
}

}  // namespace kerbona::data
