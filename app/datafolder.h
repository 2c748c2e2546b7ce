// The user's data folder for the game's two files, made by the first start that asks for it.
#pragma once

#include <QString>
#include <QStringList>

namespace kerbona::app {

// Where the folder goes and where the files of earlier starts from the menu lie.
struct DataPlaces {
    QString folder;  // $XDG_DATA_HOME/kerbona, or ~/.local/share/kerbona
    QString home;
    QString why;  // set, with folder empty, when there is no home to put it in
};

// From the environment. An XDG_DATA_HOME that is not an absolute path counts as unset, as the
// XDG base directory rules say; a HOME that is not one is looked up in the user database.
DataPlaces dataPlaces();

struct PreparedFolder {
    bool usable = false;
    QString why;         // why the folder cannot be used
    QStringList copied;  // the files brought in from the home folder
    QStringList notes;   // why a file there was not brought in
};

// A missing folder is made 0700 (and so is each missing folder above it), holding copies of
// HISCORE.DAT and KERBONA.SET from the home folder: regular files of this user's, reached by
// no other user's link. It appears whole, with the copies already in it, so two starts at once
// still copy once, and a folder that exists is never copied into. The home folder's files are
// only read. A file that cannot be copied leaves the folder usable. The folder is built under a
// hidden name of the game's, locked by its builder: half-built folders of this user's whose
// lock is free, left by starts killed while building, are removed first. Given a help page, the
// folder holds KERBONA.HTM as a link to it, made with the folder and turned to that page on later
// starts while it is the game's own link; a KERBONA.HTM the player put there stays.
PreparedFolder prepareDataFolder(const QString& folder, const QString& home,
                                 const QString& helpPage = QString());

}  // namespace kerbona::app
