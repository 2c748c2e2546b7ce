// The seven live settings of the player, with their value rules; the one copy every reader uses.
#pragma once

#include <functional>
#include <string>
#include <string_view>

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

// Reads a number box's text: a whole number limited to lo..hi; anything else, "" included, reads 1.
int readWholeNumber(std::string_view text, int lo, int hi);

class SettingsInForce {
public:
    static constexpr int kMinInterval = 1, kMaxInterval = 10, kDefaultInterval = 10;
    static constexpr int kMinCount = 1, kMaxCount = 5, kDefaultCount = 1;
    static constexpr std::size_t kMaxNameLength = 20;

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

    // The board's background picture follows this (connected by the main window).
    std::function<void(bool on)> onBackgroundChange;
    // Told of every write, so the settings dialog's controls can mirror the value.
    std::function<void(Setting)> onChange;

private:
    void changed(Setting s) const;

    std::string intervalText_ = "10";
    std::string countText_ = "1";
    int startMode_ = 1;
    bool hints_ = true;
    bool sound_ = true;
    bool background_ = true;
    std::string name_ = "Vend\xC3\xA9g";
};

// Cuts UTF-8 text after its first max characters (code points).
std::string firstCharacters(std::string_view utf8, std::size_t max);

}  // namespace kerbona::data
