// Windows-1250 bytes to and from the UTF-8 text the program works in (through iconv).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kerbona::data {

// A byte that Windows-1250 leaves undefined becomes U+FFFD, never dropped.
std::string cp1250ToUtf8(std::span<const std::uint8_t> bytes);
// A character that Windows-1250 cannot hold becomes '?'; one character gives one byte.
std::vector<std::uint8_t> utf8ToCp1250(std::string_view utf8);

}  // namespace kerbona::data
