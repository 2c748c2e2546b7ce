// Prints in hex a settings file as the game writes it, from the settings' table: the built-in
// values, or those given as SETTING=VALUE, saved over a record whose every byte is --held's
// (0 by default, as in a fresh record). The tests and benchmarks lay out their settings files
// with it, so that they follow the table.
// Usage: kerbona_settings_image [--held XX] [SETTING=VALUE]...
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "data/settingsfile.h"

namespace {

using namespace kerbona::data;

// The settings a script may set, by the name of their enumerator.
struct Named {
    std::string_view name;
    Setting setting;
};
constexpr Named kNames[] = {
    {"RemoveInterval", Setting::RemoveInterval},
    {"RemoveCount", Setting::RemoveCount},
    {"StartMode", Setting::StartMode},
    {"Sound", Setting::Sound},
    {"Hints", Setting::Hints},
    {"Background", Setting::Background},
    {"DefaultName", Setting::DefaultName},
};

bool wholeNumber(std::string_view text, int base, int& value) {
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value, base);
    return error == std::errc() && at == end && !text.empty();
}

int usage(const char* why) {
    std::fprintf(stderr, "kerbona_settings_image: %s\n", why);
    std::fprintf(stderr, "usage: kerbona_settings_image [--held XX] [SETTING=VALUE]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    SettingsRecord held{};
    SettingsInForce inForce;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--held") {
            int byte = 0;
            if (++i == argc || !wholeNumber(argv[i], 16, byte) || byte < 0 || byte > 0xFF)
                return usage("--held takes one byte in hex");
            held.bytes.fill(static_cast<std::uint8_t>(byte));
            continue;
        }
        const std::size_t eq = arg.find('=');
        const Named* named = nullptr;
        for (const Named& n : kNames) {
            if (eq != std::string_view::npos && n.name == arg.substr(0, eq))
                named = &n;
        }
        if (!named)
            return usage((std::string("no such setting: ") + argv[i]).c_str());
        const std::string_view value = arg.substr(eq + 1);
        const SettingRow& row = settingRow(named->setting);
        if (row.kind == SettingKind::Name) {
            inForce.setText(named->setting, std::string(value));
            if (inForce.text(named->setting) != value)
                return usage((std::string("a name too long: ") + argv[i]).c_str());
            continue;
        }
        // A value the game would bring into range is no image of its own: refused, not changed.
        int number = 0;
        if (!wholeNumber(value, 10, number) || number < row.min || number > row.max)
            return usage((std::string("a value outside the setting's range: ") + argv[i]).c_str());
        inForce.setValue(named->setting, number);
    }
    for (std::uint8_t b : encode(recordFrom(held, inForce)))
        std::printf("%02x", b);
    std::printf("\n");
    return 0;
}
