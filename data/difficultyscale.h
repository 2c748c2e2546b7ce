// The difficulty's two numbers as one scale, as the settings dialog's track bar shows them:
// position p stands for f fields removed every s seconds, with the fields counting in tens and
// the seconds falling within each ten. The scale follows the two settings' ranges.
#pragma once

#include "data/settingstable.h"

namespace kerbona::data::difficulty {

inline constexpr const SettingRow& kFields = settingRow(Setting::RemoveCount);
inline constexpr const SettingRow& kSeconds = settingRow(Setting::RemoveInterval);
// The positions one number of fields spans: one for each number of seconds.
inline constexpr int kSpan = kSeconds.max - kSeconds.min + 1;
// The last position, the hardest: the most fields, every fewest seconds.
inline constexpr int kTop = (kFields.max - kFields.min + 1) * kSpan - 1;

// With fields 1..5 and seconds 1..10: 10 × f − s, from 0 to 49.
constexpr int position(int fields, int seconds) {
    return (fields - kFields.min) * kSpan + (kSeconds.max - seconds);
}
constexpr int fieldsAt(int position) {
    return position / kSpan + kFields.min;
}
constexpr int secondsAt(int position) {
    return kSeconds.max - position % kSpan;
}

}  // namespace kerbona::data::difficulty
