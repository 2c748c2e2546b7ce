// The two file records, byte by byte.
#include "data/records.h"

#include <algorithm>

namespace kerbona::data {

// Turns the settings image and a best result into their fixed file bytes and back; encode and
// decode must agree on every offset, or existing files would be misread.
static_assert(kBestResultSize == kNameFieldSize + 4 + 1 + 2);
static_assert(std::tuple_size_v<BestResultBytes> == 28);

namespace {

// The name's 21 bytes, four one-byte fields and the reserved byte come first: 21 + 4 + 1 = 26.
constexpr std::size_t kHitScoreOffset = 26;

}  // namespace

SettingsRecordBytes encode(const SettingsRecord& rec) {
    return rec.bytes;
}

SettingsRecord decodeSettingsRecord(std::span<const std::uint8_t, kSettingsRecSize> bytes) {
    SettingsRecord rec;
    std::copy(bytes.begin(), bytes.end(), rec.bytes.begin());
    return rec;
}

BestResultBytes encode(const BestResult& rec) {
    BestResultBytes b{};
    std::copy(rec.name.begin(), rec.name.end(), b.begin());
    b[21] = rec.removeCount;
    b[22] = rec.removeInterval;
    b[23] = rec.minutes;
    b[24] = rec.seconds;
    b[25] = rec.reserved;
    // Low byte first on any host: 1000 (0x03E8) is stored as E8 03.
    b[kHitScoreOffset] = static_cast<std::uint8_t>(rec.score & 0xFF);
    b[kHitScoreOffset + 1] = static_cast<std::uint8_t>(rec.score >> 8);
    return b;
}

BestResult decodeBestResult(std::span<const std::uint8_t, kBestResultSize> bytes) {
    BestResult rec;
    // The length byte is copied as it stands; readName caps it at 20.
    std::copy_n(bytes.begin(), kNameFieldSize, rec.name.begin());
    rec.removeCount = bytes[21];
    rec.removeInterval = bytes[22];
    rec.minutes = bytes[23];
    rec.seconds = bytes[24];
    // Carried along so that rewriting a loaded list keeps this byte.
    rec.reserved = bytes[25];
    rec.score =
        static_cast<std::uint16_t>(bytes[kHitScoreOffset] | bytes[kHitScoreOffset + 1] << 8);
    return rec;
}

}  // namespace kerbona::data
