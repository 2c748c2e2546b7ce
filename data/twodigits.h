// A clock number as text: below 10 with a leading zero, otherwise all its digits.
#pragma once

#include <cstdint>
#include <string>

namespace kerbona::data {

inline std::string TwoDigits(std::uint8_t n) {
    std::string text = std::to_string(n);
    if (n < 10)
        text.insert(text.begin(), '0');
    return text;
}

}  // namespace kerbona::data
