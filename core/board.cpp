// The squares' view state with the group rule, telling the window of every real change.
#include "core/board.h"

namespace kerbona::core {

void Board::setDown(int row, int col, bool down) {
    if (down) {
        // The group rule: pressing one square releases the one that was pressed.
        for (int r = 1; r <= kSize; ++r) {
            for (int c = 1; c <= kSize; ++c) {
                if ((r != row || c != col) && cell(r, c).down) {
                    cell(r, c).down = false;
                    notify(r, c);
                }
            }
        }
    }
    Square& s = cell(row, col);
    if (s.down == down)
        return;
    s.down = down;
    notify(row, col);
}

void Board::setVisible(int row, int col, bool visible) {
    Square& s = cell(row, col);
    if (s.visible == visible)
        return;
    s.visible = visible;
    notify(row, col);
}

void Board::setCaption(int row, int col, const std::string& caption) {
    Square& s = cell(row, col);
    if (s.caption == caption)
        return;
    s.caption = caption;
    notify(row, col);
}

void Board::setColour(int row, int col, CaptionColour colour) {
    Square& s = cell(row, col);
    if (s.colour == colour)
        return;
    s.colour = colour;
    notify(row, col);
}

void Board::notify(int row, int col) const {
    if (onChanged)
        onChanged(row, col);
}

}  // namespace kerbona::core
