// Every setting once: its place in the settings record, its values, its built-in value and its
// kind. The record's layout and size, the file's load and save, the settings in force and their
// defaults, and the settings dialog's ranges all come from these rows.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "data/namefield.h"

namespace kerbona::data {

// In the order of the rows below.
enum class Setting {
    RemoveInterval,
    RemoveCount,
    StartMode,
    Sound,
    Hints,
    Background,
    DefaultName
};

enum class SettingKind {
    Number,  // a whole number, held as the text of its box and read within min..max
    Choice,  // one of min..max; a value beyond them is brought to the nearer end
    OnOff,   // 1 on, 0 off; any byte but 0 reads as on
    Name,    // text of at most max characters, stored in a name field
};

struct SettingRow {
    Setting setting;
    SettingKind kind;
    std::size_t offset;            // its first byte in the settings record
    int min, max;                  // its values; for a name, 0 to its length in characters
    int builtIn;                   // the value in force until the file is loaded; the defaults'
    std::string_view builtInName;  // the same for a name (UTF-8)
    int loadStep;      // when loading a file sets it, 1 first: the controls follow in this order
    int defaultsStep;  // when the defaults button sets it, 1 first
};

inline constexpr auto kSettingRows = std::to_array<SettingRow>({
    // clang-format off
    // setting                kind                 byte min max                  built-in value, name    load defaults
    {Setting::RemoveInterval, SettingKind::Number, 0,   1,  10,                  10, {},             2,   2},
    {Setting::RemoveCount,    SettingKind::Number, 1,   1,  5,                   1,  {},             3,   1},
    {Setting::StartMode,      SettingKind::Choice, 2,   0,  1,                   1,  {},             7,   5},
    {Setting::Sound,          SettingKind::OnOff,  3,   0,  1,                   1,  {},             4,   4},
    {Setting::Hints,          SettingKind::OnOff,  4,   0,  1,                   1,  {},             5,   3},
    {Setting::Background,     SettingKind::OnOff,  5,   0,  1,                   1,  {},             6,   7},
    {Setting::DefaultName,    SettingKind::Name,   6,   0,  int(kMaxNameLength), 0,  "Vend\xC3\xA9g", 1,   6},
    // clang-format on
});

inline constexpr std::size_t kSettingCount = kSettingRows.size();

constexpr const SettingRow& settingRow(Setting s) {
    return kSettingRows[static_cast<std::size_t>(s)];
}

// The bytes a setting takes in the record.
constexpr std::size_t recordWidth(const SettingRow& row) {
    return row.kind == SettingKind::Name ? kNameFieldSize : 1;
}

// The record ends with its last setting.
inline constexpr std::size_t kSettingsRecSize = [] {
    std::size_t end = 0;
    for (const SettingRow& row : kSettingRows)
        end = std::max(end, row.offset + recordWidth(row));
    return end;
}();

// The settings sorted by one of the two step columns.
template <int SettingRow::*step>
constexpr std::array<Setting, kSettingCount> settingsInStepOrder() {
    std::array<SettingRow, kSettingCount> rows = kSettingRows;
    std::sort(rows.begin(), rows.end(),
              [](const SettingRow& a, const SettingRow& b) { return a.*step < b.*step; });
    std::array<Setting, kSettingCount> order{};
    std::transform(rows.begin(), rows.end(), order.begin(),
                   [](const SettingRow& row) { return row.setting; });
    return order;
}
inline constexpr auto kLoadOrder = settingsInStepOrder<&SettingRow::loadStep>();
inline constexpr auto kDefaultsOrder = settingsInStepOrder<&SettingRow::defaultsStep>();

namespace table_checks {

constexpr bool rowsInEnumOrder() {
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        if (static_cast<std::size_t>(kSettingRows[i].setting) != i)
            return false;
    }
    return true;
}

// Each byte of the record belongs to exactly one setting.
constexpr bool bytesEachOnce() {
    std::array<int, kSettingsRecSize> owners{};
    for (const SettingRow& row : kSettingRows) {
        for (std::size_t b = row.offset; b < row.offset + recordWidth(row); ++b)
            ++owners[b];
    }
    return std::all_of(owners.begin(), owners.end(), [](int n) { return n == 1; });
}

constexpr bool valuesFitTheirRows() {
    for (const SettingRow& row : kSettingRows) {
        if (row.kind == SettingKind::Name) {
            if (row.min != 0 || row.max != int(kMaxNameLength) || row.builtIn != 0)
                return false;
        } else if (row.min > row.max || row.builtIn < row.min || row.builtIn > row.max ||
                   row.min < 0 || row.max > 255 || !row.builtInName.empty()) {
            return false;  // a byte holds the whole range
        } else if (row.kind == SettingKind::OnOff && (row.min != 0 || row.max != 1)) {
            return false;
        }
    }
    return true;
}

template <int SettingRow::*step>
constexpr bool stepsCountFromOne() {
    std::array<int, kSettingCount> seen{};
    for (const SettingRow& row : kSettingRows) {
        const int s = row.*step;
        if (s < 1 || s > int(kSettingCount))
            return false;
        ++seen[std::size_t(s - 1)];
    }
    return std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; });
}

static_assert(rowsInEnumOrder(), "a row's place is its Setting's value");
static_assert(bytesEachOnce(), "the rows share out the record without gaps or overlaps");
static_assert(valuesFitTheirRows(), "a built-in value outside its range, or a range a byte lacks");
static_assert(stepsCountFromOne<&SettingRow::loadStep>(), "the load steps run 1, 2, ...");
static_assert(stepsCountFromOne<&SettingRow::defaultsStep>(), "the defaults steps run 1, 2, ...");

}  // namespace table_checks

}  // namespace kerbona::data
