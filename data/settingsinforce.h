// The seven live settings of the player, with their value rules; the one copy every reader uses.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "data/wholenumber.h"

namespace kerbona::data {

enum class Setting {
    RemoveInterval,
    RemoveCount,
    StartMode,
    Hints,
    Sound,
    Background,
    DefaultName
};

// The seven values, as the built-in record below gives them.
struct SettingsValues {
    int removeInterval;
    int removeCount;
    int startMode;
    bool hints;
    bool sound;
    bool background;
    std::string_view defaultName;  // UTF-8
};

// What the settings hold until the file is loaded, and what the settings dialog's defaults restore.
inline constexpr SettingsValues kBuiltInSettings{
    .removeInterval = 10,
    .removeCount = 1,
    .startMode = 1,
    .hints = true,
    .sound = true,
    .background = true,
    .defaultName = "Vend\xC3\xA9g",
};

class SettingsInForce {
public:
    static constexpr int kMinInterval = 1, kMaxInterval = 10;
    static constexpr int kMinCount = 1, kMaxCount = 5;

    // M, seconds between removals: held as the text of its number box.
    int removeInterval() const;
    const std::string& removeIntervalText() const { return intervalText_; }
    void setRemoveIntervalText(std::string text);  // as typed, no limiting
    void setRemoveInterval(int value);             // limited to 1..10, replaces the text

    // N, squares removed at a time.
    int removeCount() const;
    const std::string& removeCountText() const { return countText_; }
    void setRemoveCountText(std::string text);
    void setRemoveCount(int value);  // limited to 1..5, replaces the text

    // 0: the player opens, 1: the computer opens; any value of 1 or more selects the computer.
    int startMode() const { return startMode_; }
    void setStartMode(int value);

    bool hintsOn() const { return hints_; }
    void setHintsOn(bool on);
    bool soundOn() const { return sound_; }
    void setSoundOn(bool on);

    // The background rule runs only when the value really changes.
    bool backgroundOn() const { return background_; }
    void setBackgroundOn(bool on);

    // UTF-8; keeps at most the first 20 characters.
    const std::string& defaultName() const { return name_; }
    void setDefaultName(std::string_view utf8);

    // Writes the built-in values in the order the defaults button sets its controls: N, M, hints,
    // sound, who starts, the name, the background (whose rule runs only if it was off).
    void restoreBuiltInValues();

    // The board's background picture follows this (connected by the main window).
    std::function<void(bool on)> onBackgroundChange;
    // Told of every write, so the settings dialog's controls can mirror the value.
    std::function<void(Setting)> onChange;

private:
    void changed(Setting s) const;

    std::string intervalText_ = std::to_string(kBuiltInSettings.removeInterval);
    std::string countText_ = std::to_string(kBuiltInSettings.removeCount);
    int startMode_ = kBuiltInSettings.startMode;
    bool hints_ = kBuiltInSettings.hints;
    bool sound_ = kBuiltInSettings.sound;
    bool background_ = kBuiltInSettings.background;
    std::string name_{kBuiltInSettings.defaultName};
};

// Cuts UTF-8 text after its first max characters (code points).
std::string firstCharacters(std::string_view utf8, std::size_t max);

}  // namespace kerbona::data
