// "KERBONA.SET": loading it into the settings in force and saving them back.
#pragma once

#include <filesystem>

#include "data/records.h"
#include "data/settingsinforce.h"

namespace kerbona::data {

inline constexpr const char* kSettingsFileName = "KERBONA.SET";

enum class SaveResult { Saved, CannotSave };  // CannotSave: the caller shows the fixed message

enum class LoadResult {
    NotOpened,      // no file, or not writable: the built-in values stay, nothing written
    Loaded,         // one whole record: the caller also sets the board picture to backgroundOn()
    SavedDefaults,  // no whole record, or two or more: the values in force were saved
    CannotSaveDefaults,
};

// The record as the settings in force would store it, over the bytes held already: a number or a
// choice as its low 8 bits, on as 1, a name over the start of its field.
SettingsRecord recordFrom(const SettingsRecord& held, const SettingsInForce& inForce);

// Both raise IoError for an I/O failure after the file was opened; the file is closed on every
// path.
LoadResult loadSettings(const std::filesystem::path& file, SettingsRecord& settings,
                        SettingsInForce& inForce);
SaveResult saveSettings(const std::filesystem::path& file, SettingsRecord& settings,
                        const SettingsInForce& inForce);

}  // namespace kerbona::data
