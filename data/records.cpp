// The two file records, byte by byte.
#include "data/records.h"

#include <algorithm>

namespace kerbona::data {

// 21 bytes of name, four single bytes, the reserved byte and a two-byte score make 28.
static_assert(kHitRecSize == kNameFieldSize + 4 + 1 + 2);
static_assert(std::tuple_size_v<HitRecBytes> == 28);

namespace {

constexpr std::size_t kHitScoreOffset = 26;

}  // namespace

SettingsRecBytes encode(const TSettingsRec& rec) {
    return rec.bytes;
}

TSettingsRec decodeSettingsRec(std::span<const std::uint8_t, kSettingsRecSize> bytes) {
    TSettingsRec rec;
    std::copy(bytes.begin(), bytes.end(), rec.bytes.begin());
    return rec;
}

HitRecBytes encode(const THitRec& rec) {
    HitRecBytes b{};
    // The whole field is copied, also what lies beyond the name's length, so a record read and
    // written again keeps its bytes.
    std::copy(rec.Name.begin(), rec.Name.end(), b.begin());
    b[21] = rec.RemoveCount;
    b[22] = rec.RemoveInterval;
    b[23] = rec.Mins;
    b[24] = rec.Secs;
    b[25] = rec.Reserved;
    // Low byte first, whatever the machine's own order: a score of 1000 (0x03E8) is stored as E8
    // 03.
    b[kHitScoreOffset] = static_cast<std::uint8_t>(rec.Score & 0xFF);
    b[kHitScoreOffset + 1] = static_cast<std::uint8_t>(rec.Score >> 8);
    return b;
}

THitRec decodeHitRec(std::span<const std::uint8_t, kHitRecSize> bytes) {
    THitRec rec;
    std::copy_n(bytes.begin(), kNameFieldSize, rec.Name.begin());
    rec.RemoveCount = bytes[21];
    rec.RemoveInterval = bytes[22];
    rec.Mins = bytes[23];
    rec.Secs = bytes[24];
    rec.Reserved = bytes[25];
    // The shift binds tighter than the | and works on int, so no bits are lost: E8 03 gives 0xE8 |
    // 0x300 = 1000.
    rec.Score =
        static_cast<std::uint16_t>(bytes[kHitScoreOffset] | bytes[kHitScoreOffset + 1] << 8);
    return rec;
}

}  // namespace kerbona::data
