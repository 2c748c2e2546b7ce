// Writes the game's two data files as a start leaves them current: the default best list and the
// built-in settings, into the folder given. The start-up probe's everyday start begins from them.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "data/hitlist.h"
#include "data/settingsfile.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    using namespace kerbona::data;
    const std::filesystem::path folder = argv[1];
    try {
        writeBestResults(folder / kHitListFileName, defaultBestResults());
        SettingsRecord record{};
        if (saveSettings(folder / kSettingsFileName, record, SettingsInForce{}) !=
            SaveResult::Saved) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], kSettingsFileName);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
