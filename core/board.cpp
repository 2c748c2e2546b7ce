// The squares' view state with the group rule, telling the window of every real change.
#include "core/board.h"

namespace kerbona::core {

void Board::setDown(int row, int col, bool down) {
    if (down) {
        // The group rule: pressing one square releases the one that was pressed.
        for (int r = 1; r <= kSize; ++r) {
            for (int c = 1; c <= kSize; ++c) {
                if ((r != row || c != col) && cell(r, c).Down) {
                    cell(r, c).Down = false;
                    notify(r, c);
                }
            }
        }
    }
    Square& s = cell(row, col);
    if (s.Down == down)
        return;
    s.Down = down;
    notify(row, col);
}

void Board::setVisible(int row, int col, bool visible) {
    Square& s = cell(row, col);
    if (s.Visible == visible)
        return;
    s.Visible = visible;
    notify(row, col);
}

void Board::setCaption(int row, int col, const std::string& caption) {
    Square& s = cell(row, col);
    if (s.Caption == caption)
        return;
    s.Caption = caption;
    notify(row, col);
}

void Board::setColour(int row, int col, CaptionColour colour) {
    Square& s = cell(row, col);
    if (s.Colour == colour)
        return;
    s.Colour = colour;
    notify(row, col);
}

void Board::notify(int row, int col) const {
    if (onChanged)
        onChanged(row, col);
}

}  // namespace kerbona::core
