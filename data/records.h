// The two file records, byte by byte.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "data/namefield.h"
#include "data/settingstable.h"

namespace kerbona::data {

// The settings file's image: each setting's bytes at its row's place (data/settingstable.h).
using SettingsRecordBytes = std::array<std::uint8_t, kSettingsRecSize>;
struct SettingsRecord {
    SettingsRecordBytes bytes{};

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
SettingsRecordBytes encode(const SettingsRecord& rec);
SettingsRecord decodeSettingsRecord(std::span<const std::uint8_t, kSettingsRecSize> bytes);

struct BestResult {
    NameField name{};
    std::uint8_t removeCount = 0;
    std::uint8_t removeInterval = 0;
    std::uint8_t minutes = 0;
    std::uint8_t seconds = 0;
    std::uint8_t reserved = 0;
    std::uint16_t score = 0;
};
inline constexpr std::size_t kBestResultSize = 28;
using BestResultBytes = std::array<std::uint8_t, kBestResultSize>;
BestResultBytes encode(const BestResult& rec);
BestResult decodeBestResult(std::span<const std::uint8_t, kBestResultSize> bytes);

}  // namespace kerbona::data
