// The value rules of the live settings, by the kinds of their rows.
#include "settingsinforce.h"

#include <algorithm>

#include "data/wholenumber.h"

namespace kerbona::data {

// Keeps one slot per table row: numbers and names as text, choices and switches as an int. Setting
// a number by value goes through setText, and both setters store first and then call changed, only
// when the stored value differs. The constructor fills the slots directly, so no callback runs for
// the built-in values.
SettingsInForce::SettingsInForce() {
    for (const SettingRow& row : kSettingRows) {
        Held& h = held_[index(row.setting)];
        switch (row.kind) {
            case SettingKind::Number:
                h.text = std::to_string(row.builtIn);
                break;
            case SettingKind::Name:
                h.text = row.builtInName;
                break;
            case SettingKind::Choice:
            case SettingKind::OnOff:
                h.value = row.builtIn;
                break;
        }
    }
}

int SettingsInForce::value(Setting s) const {
    const SettingRow& row = settingRow(s);
    const Held& h = held_[index(s)];
    // Number text is stored unlimited and limited on each read: with 1..5, "99" reads as 5 and an
    // empty text as 1.
    return row.kind == SettingKind::Number ? readWholeNumber(h.text, row.min, row.max) : h.value;
}

void SettingsInForce::setValue(Setting s, int value) {
    const SettingRow& row = settingRow(s);
    switch (row.kind) {
        case SettingKind::Number:
            setText(s, std::to_string(std::clamp(value, row.min, row.max)));
            return;
        case SettingKind::Name:
            return;  // a name is text
        case SettingKind::Choice:
        case SettingKind::OnOff:
            break;
    }
    // Normalising before the comparison means a switch that is on and gets 255 stays 1 and
    // notifies nobody.
    const int next =
        row.kind == SettingKind::OnOff ? (value != 0 ? 1 : 0) : std::clamp(value, row.min, row.max);
    Held& h = held_[index(s)];
    if (next == h.value)
        return;
    // Stored before changed runs, because changed reads the slot and a callback may read the
    // setting back.
    h.value = next;
    changed(s);
}

void SettingsInForce::setText(Setting s, std::string text) {
    const SettingRow& row = settingRow(s);
    if (row.kind == SettingKind::Name)
        text = firstCharacters(text, std::size_t(row.max));
    else if (row.kind != SettingKind::Number)
        return;  // a choice or a switch has no text
    Held& h = held_[index(s)];
    if (text == h.text)
        return;
    h.text = std::move(text);
    changed(s);
}

void SettingsInForce::restoreBuiltInValues() {
    for (Setting s : kDefaultsOrder) {
        const SettingRow& row = settingRow(s);
        if (row.kind == SettingKind::Name)
            setText(s, std::string(row.builtInName));
        else
            setValue(s, row.builtIn);
    }
}

// The general listener hears of the change before the background one, and either may be unset.
void SettingsInForce::changed(Setting s) const {
    if (onChange)
        onChange(s);
    // The background rule: the board's picture shows the new value at once.
    if (s == Setting::Background && onBackgroundChange)
        onBackgroundChange(held_[index(s)].value != 0);
}

std::string firstCharacters(std::string_view utf8, std::size_t max) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Count lead bytes only; continuation bytes are 10xxxxxx.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            // Stops at the lead byte of the first character too many, so no sequence is split:
            // "Vendég" with max 5 keeps the 6 bytes of "Vendé".
            if (count == max)
                return std::string(utf8.substr(0, i));
            ++count;
        }
    }
    return std::string(utf8);
}

}  // namespace kerbona::data
