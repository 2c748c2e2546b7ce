// The two records byte by byte and the Windows-1250 name field.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>

#include "data/cp1250.h"
#include "data/records.h"
#include "support.h"

namespace kerbona::data {
namespace {

using test::Bytes;
using test::concat;

// Zero-fills the field first, so input shorter than the field leaves zeros behind it. The copy has
// no bound of its own: callers must pass no more bytes than the field holds.
NameField fieldOf(const Bytes& bytes) {
    NameField f{};
    std::copy(bytes.begin(), bytes.end(), f.begin());
    return f;
}

// Values wrap after 255 because the counter is a single byte: counting(28, 230) gives 230 to 255,
// then 0 and 1.
Bytes counting(std::size_t n, std::uint8_t from) {
    Bytes b(n);
    std::iota(b.begin(), b.end(), from);
    return b;
}

TEST(Records, EveryByteOfASettingsRecordSurvivesDecodeAndEncode) {
    constexpr std::size_t n = kSettingsRecSize;
    // Rising bytes expose swapped or dropped positions. The run from 200 puts 206 in the name's
    // length byte, and 0xFF is out of range for the settings, so decoding must keep raw bytes and
    // leave any limiting to later steps.
    for (const Bytes& image : {counting(n, 0), counting(n, 200), Bytes(n, 0xFF), Bytes(n, 0)}) {
        auto rec = decodeSettingsRecord(std::span<const std::uint8_t, n>(image.data(), n));
        auto back = encode(rec);
        EXPECT_EQ(Bytes(back.begin(), back.end()), image);
    }
}

TEST(Records, EveryByteOfAHitRecordSurvivesDecodeAndEncode) {
    // In the run from 230 the last two bytes wrap to 0 and 1, which decode as the score 0x0100, so
    // its two halves differ here too.
    for (const Bytes& image : {counting(28, 0), counting(28, 230), Bytes(28, 0xFF), Bytes(28, 0)}) {
        auto rec =
            decodeBestResult(std::span<const std::uint8_t, kBestResultSize>(image.data(), 28));
        auto back = encode(rec);
        EXPECT_EQ(Bytes(back.begin(), back.end()), image);
    }
}

TEST(Records, SettingsFieldsSitAtTheirOffsets) {
    SettingsRecord rec;
    rec.byte(Setting::RemoveInterval) = 7;
    rec.byte(Setting::RemoveCount) = 3;
    rec.byte(Setting::StartMode) = 0;
    rec.byte(Setting::Sound) = 1;
    rec.byte(Setting::Hints) = 0;
    rec.byte(Setting::Background) = 1;
    writeName(rec.nameField(Setting::DefaultName), "Ab");
    auto b = encode(rec);
    // The name's length byte sits at offset 6, right after the six one-byte settings. The closing
    // 0 is a name byte that writeName did not touch, so a new record has to start zeroed.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 10), (Bytes{7, 3, 0, 1, 0, 1, 2, 'A', 'b', 0}));
}

TEST(Records, HitFieldsSitAtTheirOffsetsWithALittleEndianScore) {
    BestResult rec;
    writeName(rec.name, "X");
    rec.removeCount = 4;
    rec.removeInterval = 9;
    rec.minutes = 12;
    rec.seconds = 34;
    // A non-zero value shows that encode writes this byte out as held instead of clearing it.
    rec.reserved = 0xAA;
    rec.score = 0x1234;
    auto b = encode(rec);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 'X');
    // The name takes offsets 0 to 20, so the numbers start at 21. The score's low byte 0x34 comes
    // first, at 26, and 0x12 follows at 27.
    EXPECT_EQ(Bytes(b.begin() + 21, b.end()), (Bytes{4, 9, 12, 34, 0xAA, 0x34, 0x12}));
    EXPECT_EQ(decodeBestResult(b).score, 0x1234);
}

// Input and result are kept apart because storing can lose text: letters without a byte come back
// as question marks and long names come back cut.
struct NameCase {
    const char* utf8;
    Bytes stored;  // length byte and characters
    const char* readBack;
};

// The limit of 20 counts stored characters, not UTF-8 bytes: 21 two-byte letters are 42 bytes of
// input, yet 20 of them are kept whole.
TEST(Records, NamesAreStoredAsWindows1250WithTheirLength) {
    const NameCase cases[] = {
        {"", {0}, ""},
        {"Vend\xC3\xA9g", {6, 0x56, 0x65, 0x6E, 0x64, 0xE9, 0x67}, "Vend\xC3\xA9g"},
        // ő ű Ő Ű, the letters Latin-1 lacks
        {"\xC5\x91\xC5\xB1\xC5\x90\xC5\xB0",
         {4, 0xF5, 0xFB, 0xD5, 0xDB},
         "\xC5\x91\xC5\xB1\xC5\x90\xC5\xB0"},
        {"\xE2\x82\xAC", {1, 0x80}, "\xE2\x82\xAC"},  // the euro sign
        // Japanese, a Cyrillic letter and an emoji have no byte: one "?" each
        {"\xE6\x97\xA5\xD0\x96\xF0\x9F\x98\x80!",
         {4, '?', '?', '?', '!'},
         "???"
         "!"},
        // broken UTF-8: a lone continuation byte and a cut sequence
        {"a\x80"
         "b\xC3",
         {4, 'a', '?', 'b', '?'},
         "a?b?"},
        {"abcdefghijklmnopqrst", concat({{20}, counting(20, 'a')}), "abcdefghijklmnopqrst"},
        {"abcdefghijklmnopqrstuvwxyz", concat({{20}, counting(20, 'a')}), "abcdefghijklmnopqrst"},
        {"\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91"
         "\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91",
         concat({{20}, Bytes(20, 0xF5)}),
         "\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91"
         "\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91\xC5\x91"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.utf8);
        NameField f{};
        writeName(f, c.utf8);
        // Compares just the length byte and the characters it covers; the rest of the field is
        // left out of this check.
        EXPECT_EQ(Bytes(f.begin(), f.begin() + static_cast<long>(c.stored.size())), c.stored);
        EXPECT_EQ(readName(f), c.readBack);
    }
}

TEST(Records, ALengthByteAbove20ReadsTwentyCharactersAndNoMore) {
    for (int length : {21, 22, 100, 255}) {
        SCOPED_TRACE(length);
        // On the heap with nothing after it, so the sanitizer sees any read past the field.
        auto field = std::make_unique<NameField>(
            fieldOf(concat({{static_cast<std::uint8_t>(length)}, counting(20, 'A')})));
        // The field has room for 20 characters after its length byte, so a larger length must be
        // cut to 20 before reading.
        EXPECT_EQ(readName(*field), "ABCDEFGHIJKLMNOPQRST");
    }
}

TEST(Records, AShorterNameKeepsTheTailOfTheLongerOne) {
    NameField f{};
    writeName(f,
              "Kov\xC3\xA1"
              "cs P\xC3\xA9ter");
    writeName(f,
              "\xC3\x81"
              "d\xC3\xA1m");
    // Only the length and four letters are rewritten, at offsets 0 to 4. Offsets 5 to 12 still
    // hold "cs Péter" from the first name.
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 13),
              (Bytes{4, 0xC1, 'd', 0xE1, 'm', 'c', 's', ' ', 'P', 0xE9, 't', 'e', 'r'}));
    EXPECT_EQ(readName(f),
              "\xC3\x81"
              "d\xC3\xA1m");
}

TEST(Cp1250, TheFiveUndefinedBytesReadAsTheReplacementCharacter) {
    for (std::uint8_t b : {0x81, 0x83, 0x88, 0x90, 0x98}) {
        SCOPED_TRACE(int(b));
        Bytes in{'a', b, 'z'};
        EXPECT_EQ(cp1250ToUtf8(in), "a\xEF\xBF\xBDz");
    }
}

TEST(Cp1250, EveryDefinedByteComesBackFromItsCharacter) {
    int defined = 0;
    // The counter is an int because an 8-bit one would wrap to 0 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        Bytes one{static_cast<std::uint8_t>(b)};
        std::string text = cp1250ToUtf8(one);
        // The replacement character marks an undefined byte, which has no way back, so it is
        // skipped.
        if (text == "\xEF\xBF\xBD")
            continue;
        ++defined;
        EXPECT_EQ(utf8ToCp1250(text), one) << "byte " << b;
    }
    // 256 values less the five undefined ones. Without this count, a defined byte wrongly decoded
    // as the replacement character would be skipped unnoticed.
    EXPECT_EQ(defined, 251);
}

TEST(Cp1250, HungarianLettersMapToTheirBytes) {
    EXPECT_EQ(
        utf8ToCp1250("\xC3\xA1\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xB6\xC5\x91\xC3\xBA\xC3\xBC\xC5\xB1"),
        (Bytes{0xE1, 0xE9, 0xED, 0xF3, 0xF6, 0xF5, 0xFA, 0xFC, 0xFB}));
    EXPECT_EQ(cp1250ToUtf8(Bytes{0xC1, 0xC9, 0xD5, 0xDB}), "\xC3\x81\xC3\x89\xC5\x90\xC5\xB0");
}

}  // namespace
}  // namespace kerbona::data
