// A private directory for the file-load fuzzers, removed when the run ends.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "data/fileops.h"

// A directory removed with everything in it when the program ends (libFuzzer ends by exit()).
struct FuzzDir {
    std::filesystem::path path;
    ~FuzzDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// The fuzzers look for faults in the parsing, not in the disk: syncs are skipped for speed.
inline const std::filesystem::path& fuzzDir() {
    static const FuzzDir dir = [] {
        kerbona::data::fileOps().fdatasync = [](int) { return 0; };
        kerbona::data::fileOps().fsync = [](int) { return 0; };
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "kerbona-fuzz-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr)
            std::abort();
        return FuzzDir{std::filesystem::path(tmpl)};
    }();
    return dir.path;
}

inline void writeInput(const std::filesystem::path& file, const std::uint8_t* data,
                       std::size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        std::abort();
}
