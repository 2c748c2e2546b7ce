// The two file records, byte by byte.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "data/namefield.h"
#include "data/settingstable.h"

namespace kerbona::data {

// The settings file's image: each setting's bytes at its row's place (data/settingstable.h).
using SettingsRecBytes = std::array<std::uint8_t, kSettingsRecSize>;
struct TSettingsRec {
    SettingsRecBytes bytes{};

    // A setting of one byte.
    std::uint8_t& byte(Setting s) { return bytes[settingRow(s).offset]; }
    std::uint8_t byte(Setting s) const { return bytes[settingRow(s).offset]; }
    // A name setting's field.
    std::span<std::uint8_t, kNameFieldSize> nameField(Setting s) {
        return std::span(bytes).subspan(settingRow(s).offset).first<kNameFieldSize>();
    }
    std::span<const std::uint8_t, kNameFieldSize> nameField(Setting s) const {
        return std::span(bytes).subspan(settingRow(s).offset).first<kNameFieldSize>();
    }
};
SettingsRecBytes encode(const TSettingsRec& rec);
TSettingsRec decodeSettingsRec(std::span<const std::uint8_t, kSettingsRecSize> bytes);

struct THitRec {
    NameField Name{};
    std::uint8_t RemoveCount = 0;
    std::uint8_t RemoveInterval = 0;
    std::uint8_t Mins = 0;
    std::uint8_t Secs = 0;
    std::uint8_t Reserved = 0;
    std::uint16_t Score = 0;
};
inline constexpr std::size_t kHitRecSize = 28;
using HitRecBytes = std::array<std::uint8_t, kHitRecSize>;
HitRecBytes encode(const THitRec& rec);
THitRec decodeHitRec(std::span<const std::uint8_t, kHitRecSize> bytes);

}  // namespace kerbona::data
