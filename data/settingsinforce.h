// The live settings of the player, with their value rules; the one copy every reader uses.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "data/settingstable.h"

namespace kerbona::data {

class SettingsInForce {
public:
    SettingsInForce();  // the built-in values of the rows

    // Any setting but a name, by its kind's rule: a number box reads within its range, a choice
    // is one of its range, on is 1 and off 0.
    int value(Setting s) const;
    // Limits a number or a choice to its range and gives a number box its text; on for any value
    // but 0.
    void setValue(Setting s, int value);
    // A number box's text, or a name (UTF-8).
    const std::string& text(Setting s) const { return held_[index(s)].text; }
    // A number box's text as typed, no limiting; a name keeps at most its first characters.
    void setText(Setting s, std::string text);

    // M, seconds between removals: held as the text of its number box.
    int removeInterval() const { return value(Setting::RemoveInterval); }
    const std::string& removeIntervalText() const { return text(Setting::RemoveInterval); }
    void setRemoveIntervalText(std::string t) { setText(Setting::RemoveInterval, std::move(t)); }
    void setRemoveInterval(int v) { setValue(Setting::RemoveInterval, v); }

    // N, squares removed at a time.
    int removeCount() const { return value(Setting::RemoveCount); }
    const std::string& removeCountText() const { return text(Setting::RemoveCount); }
    void setRemoveCountText(std::string t) { setText(Setting::RemoveCount, std::move(t)); }
    void setRemoveCount(int v) { setValue(Setting::RemoveCount, v); }

    // 0: the player opens, 1: the computer opens; any value of 1 or more selects the computer.
    int startMode() const { return value(Setting::StartMode); }
    void setStartMode(int v) { setValue(Setting::StartMode, v); }

    bool hintsOn() const { return value(Setting::Hints) != 0; }
    void setHintsOn(bool on) { setValue(Setting::Hints, on); }
    bool soundOn() const { return value(Setting::Sound) != 0; }
    void setSoundOn(bool on) { setValue(Setting::Sound, on); }

    // The background rule runs only when the value really changes.
    bool backgroundOn() const { return value(Setting::Background) != 0; }
    void setBackgroundOn(bool on) { setValue(Setting::Background, on); }

    // UTF-8; keeps at most the first 20 characters.
    const std::string& defaultName() const { return text(Setting::DefaultName); }
    void setDefaultName(std::string_view utf8) { setText(Setting::DefaultName, std::string(utf8)); }

    // Writes the built-in values in the order the defaults button sets its controls (the rows'
    // defaults steps); the background rule runs only if it was off.
    void restoreBuiltInValues();

    // The board's background picture follows this (connected by the main window).
    std::function<void(bool on)> onBackgroundChange;
    // Told of every write that changes a value, so the settings dialog's controls can mirror it.
    std::function<void(Setting)> onChange;

private:
    struct Held {
        std::string text;  // a number box's text, or a name
        int value = 0;     // a choice, or on/off
    };
    static constexpr std::size_t index(Setting s) { return static_cast<std::size_t>(s); }
    void changed(Setting s) const;

    std::array<Held, kSettingCount> held_;
};

// Cuts UTF-8 text after its first max characters (code points).
std::string firstCharacters(std::string_view utf8, std::size_t max);

}  // namespace kerbona::data
