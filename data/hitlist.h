// The ten best results, "HISCORE.DAT", and the rows of the best-results table.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "data/records.h"

namespace kerbona::data {

inline constexpr const char* kHitListFileName = "HISCORE.DAT";
inline constexpr int kPlaces = 10;
// The rank of a score that takes no place.
inline constexpr std::uint8_t kNoPlace = kPlaces + 1;

// Index 0 holds place 1.
using BestResultList = std::array<BestResult, kPlaces>;

BestResultList defaultBestResults();

// Reads the file when it opens read/write; else creates it with the default list (silently
// leaving it when that fails). A short file raises IoError("Read beyond end of file") after
// keeping the records read before it.
void loadBestResults(const std::filesystem::path& file, BestResultList& list);

// 1..kPlaces, or kNoPlace.
std::uint8_t rankOf(const BestResultList& list, std::int32_t score);

void insertResult(BestResultList& list, std::uint8_t place, std::string_view playerName,
                  int removeCount, int removeInterval, std::uint8_t mins, std::uint8_t secs,
                  std::int32_t score);

// The table's cells, [row][column]: the headings, then a row a place, in 5 columns; cell (0, 0)
// stays empty.
using BestResultTable = std::array<std::array<std::string, 5>, kPlaces + 1>;
BestResultTable bestResultRows(const BestResultList& list);

// Rewrites the whole file without ever leaving it torn. Nothing is written, and nothing
// reported, where it cannot be opened for writing; a failed write raises IoError.
void writeBestResults(const std::filesystem::path& file, const BestResultList& list);

// Raises IoError with the system's text when the file cannot be deleted, also when this user may
// not write it (a read-only list is kept).
void deleteBestResults(const std::filesystem::path& file);

// Removes what an interrupted rewrite of file (or of any data file written whole) can leave
// beside it: regular files this user owns named exactly ".<name>.kerbona-XXXXXX". Call it at
// start-up, once the single-instance lock is held, for "HISCORE.DAT" and "KERBONA.SET".
void removeRewriteLeftovers(const std::filesystem::path& file);

}  // namespace kerbona::data
