// The length-prefixed name field that both file records hold.
#include "data/namefield.h"

#include <algorithm>
#include <vector>

#include "data/cp1250.h"

namespace kerbona::data {

std::string readName(std::span<const std::uint8_t, kNameFieldSize> field) {
    // A length byte of 200 gives 20, and 1 + 20 ends exactly at the field's 21 bytes.
    std::size_t length = std::min<std::size_t>(field[0], kMaxNameLength);
    return cp1250ToUtf8(field.subspan(1, length));
}

void writeName(std::span<std::uint8_t, kNameFieldSize> field, std::string_view utf8) {
    std::vector<std::uint8_t> bytes = utf8ToCp1250(utf8);
    // The cut is made after the conversion, on Windows-1250 bytes, so it cannot split a UTF-8
    // sequence.
    std::size_t length = std::min(bytes.size(), kMaxNameLength);
    field[0] = static_cast<std::uint8_t>(length);
    std::copy_n(bytes.begin(), length, field.begin() + 1);
}

}  // namespace kerbona::data
