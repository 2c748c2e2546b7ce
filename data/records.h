// The two file records, byte by byte, and the length-prefixed name field they share.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kerbona::data {

inline constexpr std::size_t kNameFieldSize = 21;  // length byte + 20 characters
inline constexpr std::size_t kMaxNameLength = 20;
using NameField = std::array<std::uint8_t, kNameFieldSize>;

// A length byte above 20 reads as 20; nothing beyond the field is ever read.
std::string readName(const NameField& field);
// Replaces the length byte and the first characters (at most 20); the bytes after them stay.
void writeName(NameField& field, std::string_view utf8);

struct TSettingsRec {
    std::uint8_t RemoveInterval = 0;
    std::uint8_t RemoveCount = 0;
    std::uint8_t StartMode = 0;
    std::uint8_t SoundOn = 0;
    std::uint8_t HintsOn = 0;
    std::uint8_t BackgroundOn = 0;
    NameField DefaultName{};
};
inline constexpr std::size_t kSettingsRecSize = 27;
using SettingsRecBytes = std::array<std::uint8_t, kSettingsRecSize>;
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
