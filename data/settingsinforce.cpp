// The value rules of the live settings.
#include "settingsinforce.h"

#include <algorithm>

#include "data/records.h"

namespace kerbona::data {

int SettingsInForce::removeInterval() const {
    return readWholeNumber(intervalText_, kMinInterval, kMaxInterval);
}

void SettingsInForce::setRemoveIntervalText(std::string text) {
    if (text == intervalText_)
        return;
    intervalText_ = std::move(text);
    changed(Setting::RemoveInterval);
}

void SettingsInForce::setRemoveInterval(int value) {
    setRemoveIntervalText(std::to_string(std::clamp(value, kMinInterval, kMaxInterval)));
}

int SettingsInForce::removeCount() const {
    return readWholeNumber(countText_, kMinCount, kMaxCount);
}

void SettingsInForce::setRemoveCountText(std::string text) {
    if (text == countText_)
        return;
    countText_ = std::move(text);
    changed(Setting::RemoveCount);
}

void SettingsInForce::setRemoveCount(int value) {
    setRemoveCountText(std::to_string(std::clamp(value, kMinCount, kMaxCount)));
}

void SettingsInForce::setStartMode(int value) {
    startMode_ = std::clamp(value, 0, 1);
    changed(Setting::StartMode);
}

void SettingsInForce::setHintsOn(bool on) {
    hints_ = on;
    changed(Setting::Hints);
}

void SettingsInForce::setSoundOn(bool on) {
    sound_ = on;
    changed(Setting::Sound);
}

void SettingsInForce::setBackgroundOn(bool on) {
    if (on == background_)
        return;
    background_ = on;
    changed(Setting::Background);
    if (onBackgroundChange)
        onBackgroundChange(on);
}

void SettingsInForce::setDefaultName(std::string_view utf8) {
    name_ = firstCharacters(utf8, kMaxNameLength);
    changed(Setting::DefaultName);
}

void SettingsInForce::restoreBuiltInValues() {
    const SettingsValues& v = kBuiltInSettings;
    setRemoveCount(v.removeCount);
    setRemoveInterval(v.removeInterval);
    setHintsOn(v.hints);
    setSoundOn(v.sound);
    setStartMode(v.startMode);
    setDefaultName(v.defaultName);
    setBackgroundOn(v.background);
}

void SettingsInForce::changed(Setting s) const {
    if (onChange)
        onChange(s);
}

std::string firstCharacters(std::string_view utf8, std::size_t max) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Count lead bytes only; continuation bytes are 10xxxxxx.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            if (count == max)
                return std::string(utf8.substr(0, i));
            ++count;
        }
    }
    return std::string(utf8);
}

}  // namespace kerbona::data
