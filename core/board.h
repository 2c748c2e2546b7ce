// The 100 squares' view state, which the game reads as game data, and their group rule.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace kerbona::core {

enum class CaptionColour : std::uint32_t { Black = 0x000000, White = 0xFFFFFF };

struct Square {
    bool down = false;
    bool visible = true;
    std::string caption;
    CaptionColour colour = CaptionColour::Black;
};

// Rows and columns 1..10. At most one square is down: setting one down sets every other up.
class Board {
public:
    static constexpr int kSize = 10;
    // One T a square, [row - 1][col - 1].
    template <class T>
    using PerSquare = std::array<std::array<T, kSize>, kSize>;

    const Square& at(int row, int col) const { return squares_[row - 1][col - 1]; }
    void setDown(int row, int col, bool down);
    void setVisible(int row, int col, bool visible);
    void setCaption(int row, int col, const std::string& caption);
    void setColour(int row, int col, CaptionColour colour);

    // Called for every square whose state really changed.
    std::function<void(int row, int col)> onChanged;

private:
    Square& cell(int row, int col) { return squares_[row - 1][col - 1]; }
    void notify(int row, int col) const;

    PerSquare<Square> squares_{};
};

}  // namespace kerbona::core
