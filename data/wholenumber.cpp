// The whole-number reader of the number boxes.
#include "data/wholenumber.h"

#include <algorithm>

namespace kerbona::data {

std::optional<int> parseWholeNumber(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // A number too long for an int is still a number beyond the range: it reads as the bound.
    long long value = 0;
    for (char c : digits) {
        value = std::min<long long>(value * 10 + (c - '0'), 1'000'000'000LL);
    }
    return static_cast<int>(negative ? -value : value);
}

int readWholeNumber(std::string_view text, int lo, int hi) {
    const std::optional<int> value = parseWholeNumber(text);
    return value ? std::clamp(*value, lo, hi) : 1;
}

}  // namespace kerbona::data
