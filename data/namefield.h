// The length-prefixed name field that both file records hold: a length byte, then at most 20
// characters in Windows-1250.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kerbona::data {

inline constexpr std::size_t kMaxNameLength = 20;
inline constexpr std::size_t kNameFieldSize = 1 + kMaxNameLength;
using NameField = std::array<std::uint8_t, kNameFieldSize>;

// A length byte above 20 reads as 20; nothing beyond the field is ever read.
std::string readName(std::span<const std::uint8_t, kNameFieldSize> field);
// Replaces the length byte and the first characters (at most 20); the bytes after them stay.
void writeName(std::span<std::uint8_t, kNameFieldSize> field, std::string_view utf8);

}  // namespace kerbona::data
