// Fuzzes both record decoders, the name field and the Windows-1250 conversion.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "data/cp1250.h"
#include "data/records.h"

using namespace kerbona::data;

// Feeds one input to two fixed-size record decoders and to the text conversions, and aborts when a
// decoded record does not encode back to the bytes it came from. Each decoder takes a prefix of
// the input, so a short input skips that block and still reaches the name field and the
// conversions.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> in(data, size);
    if (size >= kSettingsRecSize) {
        auto rec = decodeSettingsRecord(in.first<kSettingsRecSize>());
        auto back = encode(rec);
        if (!std::equal(back.begin(), back.end(), in.begin()))
            std::abort();
        readName(rec.nameField(Setting::DefaultName));
    }
    if (size >= kBestResultSize) {
        auto rec = decodeBestResult(in.first<kBestResultSize>());
        auto back = encode(rec);
        if (!std::equal(back.begin(), back.end(), in.begin()))
            std::abort();
        std::string name = readName(rec.name);
        // What a record shows, stored again, reads the same.
        NameField again{};
        writeName(again, name);
        // EF BF BD is U+FFFD, the replacement character; a name that shows it may read differently
        // once stored again.
        if (readName(again) != name && name.find("\xEF\xBF\xBD") == std::string::npos)
            std::abort();
    }
    std::string_view text(reinterpret_cast<const char*>(data), size);
    NameField field{};
    writeName(field, text);
    if (field[0] > kMaxNameLength)
        std::abort();
    cp1250ToUtf8(in);
    utf8ToCp1250(text);
    return 0;
}
