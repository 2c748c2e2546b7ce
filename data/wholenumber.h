// Reading a whole number from a number box's text: the one reader of the settings and the box.
#pragma once

#include <optional>
#include <string_view>

namespace kerbona::data {

// An optional "+" or "-" and at least one decimal digit, nothing else ("", "+", " 3" and "1.5"
// are no number). A number too long for an int reads as a billion, beyond every range here.
std::optional<int> parseWholeNumber(std::string_view text);

// The whole number in the text, limited to lo..hi; a text that is no whole number reads 1.
int readWholeNumber(std::string_view text, int lo, int hi);

}  // namespace kerbona::data
