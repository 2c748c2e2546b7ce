// Prints in hex the settings file the game writes from its built-in values into a fresh record,
// so the fault scripts' images follow the settings' table.
#include <cstdio>

#include "data/settingsfile.h"

int main() {
    using namespace kerbona::data;
    for (std::uint8_t b : encode(recordFrom(SettingsRecord{}, SettingsInForce{})))
        std::printf("%02x", b);
    std::printf("\n");
    return 0;
}
