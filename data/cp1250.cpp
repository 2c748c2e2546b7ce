// Windows-1250 bytes to and from UTF-8, with the character table taken from the C library's iconv.
#include "data/cp1250.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <unordered_map>

namespace kerbona::data {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1250 is one byte per character, so iconv is asked once for each of the 256 bytes and
// the answers are kept; a byte iconv refuses (the five it leaves undefined) reads as U+FFFD.
struct Table {
    std::array<char32_t, 256> toUnicode{};
    std::unordered_map<char32_t, std::uint8_t> fromUnicode;

    Table() {
        iconv_t cd = iconv_open("UTF-32LE", "WINDOWS-1250");
        for (int b = 0; b < 256; ++b) {
            char32_t cp = kReplacement;
            if (cd != reinterpret_cast<iconv_t>(-1)) {
                char in = static_cast<char>(b);
                std::array<unsigned char, 8> out{};
                char* inPtr = &in;
                char* outPtr = reinterpret_cast<char*>(out.data());
                std::size_t inLeft = 1, outLeft = out.size();
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
                    inLeft == 0 && outLeft == out.size() - 4) {
                    cp = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
                }
            } else if (b < 0x80) {
                cp = static_cast<char32_t>(b);  // no converter at all: ASCII still reads
            }
            toUnicode[b] = cp;
            if (cp != kReplacement)
                fromUnicode.emplace(cp, static_cast<std::uint8_t>(b));
        }
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
};

const Table& table() {
    static const Table t;
    return t;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes the code point at text[i] and advances i; a malformed sequence gives U+FFFD and
// consumes one byte, so every byte of the input ends up as exactly one character.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    if (i + static_cast<std::size_t>(extra) >= text.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k <= extra; ++k) {
        unsigned char c = byte(i + static_cast<std::size_t>(k));
        if ((c & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

}  // namespace

std::string cp1250ToUtf8(std::span<const std::uint8_t> bytes) {
    const Table& t = table();
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes)
        appendUtf8(out, t.toUnicode[b]);
    return out;
}

std::vector<std::uint8_t> utf8ToCp1250(std::string_view utf8) {
    const Table& t = table();
    std::vector<std::uint8_t> out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = nextCodePoint(utf8, i);
        auto it = t.fromUnicode.find(cp);
        out.push_back(it != t.fromUnicode.end() ? it->second : static_cast<std::uint8_t>('?'));
    }
    return out;
}

}  // namespace kerbona::data
