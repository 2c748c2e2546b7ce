// The value rules of the live settings.
#include "settingsinforce.h"

#include <algorithm>
#include <charconv>

namespace kerbona::data {

int readWholeNumber(std::string_view text, int lo, int hi) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return 1;
    }
    // A number too long for an int is still a number beyond the range: it reads as the bound.
    long long value = 0;
    for (char c : digits) {
        value = std::min<long long>(value * 10 + (c - '0'), 1'000'000'000LL);
    }
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<long long>(value, lo, hi));
}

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
