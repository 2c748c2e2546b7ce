// Fuzzes the load of "KERBONA.SET" with any file content.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "data/ioerror.h"
#include "data/settingsfile.h"
#include "load_common.h"

using namespace kerbona::data;

// Writes the input as the settings file, loads it into fresh settings, and aborts if a value then
// lies outside its row's range or a name is longer than its row allows. An IoError is accepted and
// ends the input without those checks.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = fuzzDir() / kSettingsFileName;
    writeInput(file, data, size);
    SettingsRecord rec{};
    SettingsInForce inForce;
    try {
        LoadResult r = loadSettings(file, rec, inForce);
        // Whatever was read, the values in force obey their rules.
        for (const SettingRow& row : kSettingRows) {
            if (row.kind == SettingKind::Name) {
                // Cutting a text to its limit changes nothing if it was within the limit, so a
                // difference means too many characters.
                if (firstCharacters(inForce.text(row.setting), std::size_t(row.max)) !=
                    inForce.text(row.setting)) {
                    std::abort();
                }
            } else if (inForce.value(row.setting) < row.min ||
                       inForce.value(row.setting) > row.max) {
                std::abort();
            }
        }
        if (r == LoadResult::SavedDefaults && std::filesystem::file_size(file) < kSettingsRecSize) {
            std::abort();
        }
    } catch (const IoError&) {
    }
    return 0;
}
