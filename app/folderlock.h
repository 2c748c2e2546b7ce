// The lock on the folder the two data files live in, so that two copies never play one list.
#pragma once

#include <sys/types.h>

#include <QString>

namespace kerbona::app {

// A flock on the folder's own descriptor, held for the copy's whole life and dropped by the
// kernel however the copy ends. The per-user lock lives where the environment says (another
// runtime folder, or none, from su, ssh or cron); this one lives where the list does, whoever
// and wherever the copies are. Anyone who may read the folder can flock it: behind such a
// stranger's lock, the user's copies meet at a lock file in the folder that only the user and
// root may open (".kerbona-<uid>.lock", made only then).
class FolderLock {
public:
    enum class State {
        Held,        // this copy holds it
        Taken,       // a copy that counts holds it: this one must not play
        NotCounted,  // held by another user who may not write the list; this copy plays
        Unavailable  // no lock can be had here (no flock on this file system): it plays
    };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Locks the folder, the current one by default.
    State take(const QString& folder = QStringLiteral("."));
    // What stands in the way, for Taken, NotCounted and Unavailable.
    QString why() const { return why_; }

private:
    enum class Own { Held, Taken, None, Unavailable };
    State takeFolder(const QString& folder);
    // The user's own lock file; None where it does not exist and is not to be made.
    Own takeOwn(const QString& folder, bool create);

    int fd_ = -1;
    int ownFd_ = -1;
    QString why_;
};

}  // namespace kerbona::app
