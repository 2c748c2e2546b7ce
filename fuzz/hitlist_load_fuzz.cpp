// Fuzzes the load of "HISCORE.DAT" with any file content, then the table and a rewrite.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "data/hitlist.h"
#include "data/ioerror.h"
#include "load_common.h"

using namespace kerbona::data;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = fuzzDir() / kHitListFileName;
    writeInput(file, data, size);
    BestResultList list{};
    try {
        loadBestResults(file, list);
    } catch (const IoError&) {
        if (size >= kPlaces * kBestResultSize)
            std::abort();  // a whole file always reads
    }
    bestResultRows(list);
    rankOf(list, static_cast<std::int32_t>(size));
    writeBestResults(file, list);
    if (std::filesystem::file_size(file) != kPlaces * kBestResultSize)
        std::abort();
    return 0;
}
