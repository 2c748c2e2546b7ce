// A clock number as text: below 10 with a leading zero, otherwise all its digits.
#pragma once

#include <cstdint>
#include <string>

namespace kerbona::data {

inline std::string TwoDigits(std::uint8_t n) {
    return n < 10 ? "0" + std::to_string(n) : std::to_string(n);
}

}  // namespace kerbona::data
