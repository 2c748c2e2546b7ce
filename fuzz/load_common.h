// A private directory for the file-load fuzzers, removed when the run ends.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/fileops.h"

// The fuzzers look for faults in the parsing, not in the disk: syncs are skipped for speed.
inline const std::filesystem::path& fuzzDir() {
    static const std::filesystem::path dir = [] {
        kerbona::data::fileOps().fdatasync = [](int) { return 0; };
        kerbona::data::fileOps().fsync = [](int) { return 0; };
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "kerbona-fuzz-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr)
            std::abort();
        std::atexit([] { std::filesystem::remove_all(fuzzDir()); });
        return std::filesystem::path(tmpl);
    }();
    return dir;
}

inline void writeInput(const std::filesystem::path& file, const std::uint8_t* data,
                       std::size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        std::abort();
}
