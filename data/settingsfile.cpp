// "KERBONA.SET": loading it into the settings in force and saving them back.
#include "data/settingsfile.h"

#include <fcntl.h>

#include <cerrno>

#include "data/fileio.h"
#include "data/ioerror.h"

namespace kerbona::data {

namespace {

// The record as the settings in force would store it, over the bytes Settings already holds.
TSettingsRec recordFrom(const TSettingsRec& held, const SettingsInForce& inForce) {
    TSettingsRec rec = held;
    rec.RemoveInterval = static_cast<std::uint8_t>(inForce.removeInterval() & 0xFF);
    rec.RemoveCount = static_cast<std::uint8_t>(inForce.removeCount() & 0xFF);
    writeName(rec.DefaultName, inForce.defaultName());
    rec.SoundOn = inForce.soundOn() ? 1 : 0;
    rec.HintsOn = inForce.hintsOn() ? 1 : 0;
    rec.BackgroundOn = inForce.backgroundOn() ? 1 : 0;
    rec.StartMode = static_cast<std::uint8_t>(inForce.startMode() & 0xFF);
    return rec;
}

}  // namespace

LoadResult LoadSettings(const std::filesystem::path& file, TSettingsRec& Settings,
                        SettingsInForce& inForce) {
    bool oneRecord = false;
    {
        struct stat st {};
        fileio::Fd fd = fileio::openExisting(file, O_RDWR, &st);
        if (!fd)
            return LoadResult::NotOpened;  // also a pipe or device: it is never read
        oneRecord = st.st_size / static_cast<off_t>(kSettingsRecSize) == 1;
        if (oneRecord) {
            SettingsRecBytes bytes{};
            if (fileio::readFull(fd.get(), bytes.data(), bytes.size()) != bytes.size()) {
                throw IoError("Read beyond end of file");
            }
            fd.closeChecked();
            Settings = decodeSettingsRec(bytes);
        }
    }
    if (!oneRecord) {
        return SaveSettings(file, Settings, inForce) == SaveResult::Saved
                   ? LoadResult::SavedDefaults
                   : LoadResult::CannotSaveDefaults;
    }
    inForce.setDefaultName(readName(Settings.DefaultName));
    inForce.setRemoveInterval(Settings.RemoveInterval);
    inForce.setRemoveCount(Settings.RemoveCount);
    inForce.setSoundOn(Settings.SoundOn != 0);
    inForce.setHintsOn(Settings.HintsOn != 0);
    inForce.setBackgroundOn(Settings.BackgroundOn != 0);
    inForce.setStartMode(Settings.StartMode);
    return LoadResult::Loaded;
}

SaveResult SaveSettings(const std::filesystem::path& file, TSettingsRec& Settings,
                        const SettingsInForce& inForce) {
    const TSettingsRec next = recordFrom(Settings, inForce);
    const SettingsRecBytes bytes = encode(next);

    // An existing file gets one 27-byte write at its start: its tail stays, and no moment of the
    // write leaves it shorter than it was. A file we may write but not read is written the same.
    // A pipe or device in its place is neither opened nor created over: the save cannot be made.
    fileio::Fd fd = fileio::openExisting(file, O_RDWR);
    if (!fd && errno != ENOENT)
        fd = fileio::openExisting(file, O_WRONLY);
    if (fd) {
        Settings = next;
        fileio::pwriteAll(fd.get(), bytes, 0);
        fileio::dataSync(fd.get());
        fd.closeChecked();
        return SaveResult::Saved;
    }
    if (errno != ENOENT)
        return SaveResult::CannotSave;

    // A missing file appears whole or not at all; a dangling symbolic link stays a link and the
    // file appears where it leads.
    const std::filesystem::path target = fileio::creationTarget(file);
    if (target.empty())
        return SaveResult::CannotSave;
    fileio::TempWrite w = fileio::writeViaTemp(target, bytes, fileio::newFileMode());
    if (!w.made)
        return SaveResult::CannotSave;
    Settings = next;
    if (w.err != 0)
        fileio::raise(w.err);
    return SaveResult::Saved;
}

}  // namespace kerbona::data
