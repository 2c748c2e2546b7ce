// The ten best results as the game sees them: where a score would rank, a new entry, the list
// read again from its file, and the list kept in its file.
#pragma once

#include <cstdint>
#include <string>

namespace kerbona::core {

class BestResults {
public:
    virtual ~BestResults() = default;

    // The place a score would take, 1 to data::kPlaces, or data::kNoPlace for none.
    virtual std::uint8_t rankOf(std::int32_t score) const = 0;
    // A result at its place, with the settings in force it was played at.
    virtual void insert(std::uint8_t place, const std::string& playerName, std::int32_t score,
                        std::uint8_t mins, std::uint8_t secs) = 0;
    // The list from its file again; an error is thrown and ends the command.
    virtual void reload() = 0;
    // The list into its file. A failure is reported by the owner and does not end the command.
    virtual void keep() = 0;
};

}  // namespace kerbona::core
