// "KERBONA.SET": loading it into the settings in force and saving them back.
#include "data/settingsfile.h"

#include <fcntl.h>

#include <cerrno>

#include "data/fileio.h"
#include "data/ioerror.h"

namespace kerbona::data {

SettingsRecord recordFrom(const SettingsRecord& held, const SettingsInForce& inForce) {
    SettingsRecord rec = held;
    for (const SettingRow& row : kSettingRows) {
        if (row.kind == SettingKind::Name)
            writeName(rec.nameField(row.setting), inForce.text(row.setting));
        else
            rec.byte(row.setting) = static_cast<std::uint8_t>(inForce.value(row.setting) & 0xFF);
    }
    return rec;
}

LoadResult loadSettings(const std::filesystem::path& file, SettingsRecord& settings,
                        SettingsInForce& inForce) {
    bool oneRecord = false;
    {
        fileio::DataFile f = fileio::openDataFile(file, false);
        if (!f.readable())
            return LoadResult::NotOpened;  // also a pipe, a device or another user's link
        oneRecord = f.st.st_size / static_cast<off_t>(kSettingsRecSize) == 1;
        if (oneRecord) {
            SettingsRecordBytes bytes{};
            if (fileio::readFull(f.fd.get(), bytes.data(), bytes.size()) != bytes.size()) {
                throw IoError("Read beyond end of file");
            }
            f.fd.closeChecked();
            settings = decodeSettingsRecord(bytes);
        }
    }
    if (!oneRecord) {
        return saveSettings(file, settings, inForce) == SaveResult::Saved
                   ? LoadResult::SavedDefaults
                   : LoadResult::CannotSaveDefaults;
    }
    // The values pass through their rules, and the controls follow, in the load's order.
    for (Setting s : kLoadOrder) {
        if (settingRow(s).kind == SettingKind::Name)
            inForce.setText(s, readName(settings.nameField(s)));
        else
            inForce.setValue(s, settings.byte(s));
    }
    return LoadResult::Loaded;
}

SaveResult saveSettings(const std::filesystem::path& file, SettingsRecord& settings,
                        const SettingsInForce& inForce) {
    const SettingsRecord next = recordFrom(settings, inForce);
    const SettingsRecordBytes bytes = encode(next);

    // An existing file gets one write of the record at its start: its tail stays, and no moment of
    // the write leaves it shorter than it was. One this user may write but not read cannot be
    // opened so, and is made anew as creating it would: cut to the record, but only after it is
    // written. A pipe, a device or another user's link is neither opened nor created through.
    using State = fileio::DataFile::State;
    fileio::DataFile f = fileio::openDataFile(file, true);
    if (f.state == State::Open) {
        settings = next;
        if (f.readable()) {
            fileio::pwriteAll(f.fd.get(), bytes, 0);
            fileio::dataSync(f.fd.get());
        } else {
            fileio::rewriteInPlace(f.fd.get(), bytes);
        }
        f.fd.closeChecked();
        return SaveResult::Saved;
    }
    if (f.state == State::Closed)
        return SaveResult::CannotSave;

    // A missing file appears whole or not at all; a dangling link of this user's stays a link and
    // the file appears where it leads.
    fileio::TempWrite w = fileio::writeViaTemp(f.dir.get(), f.name, bytes, fileio::newFileMode());
    if (!w.made)
        return SaveResult::CannotSave;
    settings = next;
    if (w.err != 0)
        fileio::raise(w.err);
    return SaveResult::Saved;
}

}  // namespace kerbona::data
