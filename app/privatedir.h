// The per-user folder that holds the game's lock and socket, used only when it is this user's
// alone.
#pragma once

#include <QString>
#include <QStringList>

namespace kerbona::app {

// Where the folder may go, best first: the user's runtime directory where XDG_RUNTIME_DIR names
// one (Qt has checked that it is this user's, mode 0700), then the user's cache directory
// ($XDG_CACHE_HOME, or ~/.cache).
QStringList lockFolderBases();

// Without XDG_RUNTIME_DIR, Qt's own parts look for the runtime folder too and warn of its absence,
// which the game meets with its cache folder: from here on such warnings are left unsaid. Call it
// before Qt's application is made.
void quietenQtWithoutRuntimeFolder();

// Makes or checks <base>/kerbona and returns its path: a folder this user owns, mode 0700 and
// writable, that no other user can replace: every folder above it belongs to this user or to root
// and is writable by no one else, or is sticky like /tmp. Folders it makes are made 0700; it never
// changes the mode of one it finds. Empty, with *why saying what is wrong, when there is none.
QString preparePrivateFolder(const QString& base, QString* why);

// Removes the hidden folders that QLocalServer makes beside its socket to bind it (a dot and six
// letters, holding the socket "s" until it is moved into place) and that a copy killed meanwhile
// leaves behind: only this user's, and only those holding nothing but that socket. For the lock's
// holder: no other copy listens there. Returns how many it removed.
int removeSocketLeftovers(const QString& folder);

}  // namespace kerbona::app
