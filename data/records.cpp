// The two file records, byte by byte, and the length-prefixed name field they share.
#include "data/records.h"

#include <algorithm>

#include "data/cp1250.h"

namespace kerbona::data {

static_assert(kNameFieldSize == 1 + kMaxNameLength);
static_assert(kSettingsRecSize == 6 + kNameFieldSize);
static_assert(kHitRecSize == kNameFieldSize + 4 + 1 + 2);
static_assert(std::tuple_size_v<SettingsRecBytes> == 27);
static_assert(std::tuple_size_v<HitRecBytes> == 28);

std::string readName(const NameField& field) {
    std::size_t length = std::min<std::size_t>(field[0], kMaxNameLength);
    return cp1250ToUtf8(std::span<const std::uint8_t>(field.data() + 1, length));
}

void writeName(NameField& field, std::string_view utf8) {
    std::vector<std::uint8_t> bytes = utf8ToCp1250(utf8);
    std::size_t length = std::min(bytes.size(), kMaxNameLength);
    field[0] = static_cast<std::uint8_t>(length);
    std::copy_n(bytes.begin(), length, field.begin() + 1);
}

namespace {

constexpr std::size_t kSettingsNameOffset = 6;
constexpr std::size_t kHitScoreOffset = 26;

}  // namespace

SettingsRecBytes encode(const TSettingsRec& rec) {
    SettingsRecBytes b{};
    b[0] = rec.RemoveInterval;
    b[1] = rec.RemoveCount;
    b[2] = rec.StartMode;
    b[3] = rec.SoundOn;
    b[4] = rec.HintsOn;
    b[5] = rec.BackgroundOn;
    std::copy(rec.DefaultName.begin(), rec.DefaultName.end(), b.begin() + kSettingsNameOffset);
    return b;
}

TSettingsRec decodeSettingsRec(std::span<const std::uint8_t, kSettingsRecSize> bytes) {
    TSettingsRec rec;
    rec.RemoveInterval = bytes[0];
    rec.RemoveCount = bytes[1];
    rec.StartMode = bytes[2];
    rec.SoundOn = bytes[3];
    rec.HintsOn = bytes[4];
    rec.BackgroundOn = bytes[5];
    std::copy_n(bytes.begin() + kSettingsNameOffset, kNameFieldSize, rec.DefaultName.begin());
    return rec;
}

HitRecBytes encode(const THitRec& rec) {
    HitRecBytes b{};
    std::copy(rec.Name.begin(), rec.Name.end(), b.begin());
    b[21] = rec.RemoveCount;
    b[22] = rec.RemoveInterval;
    b[23] = rec.Mins;
    b[24] = rec.Secs;
    b[25] = rec.Reserved;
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
    rec.Score =
        static_cast<std::uint16_t>(bytes[kHitScoreOffset] | bytes[kHitScoreOffset + 1] << 8);
    return rec;
}

}  // namespace kerbona::data
