// What a screen reader sees of the board: the accessible interfaces of the board and its squares.
#pragma once

namespace kerbona::ui {

// The accessible interfaces of the board and its squares; installed once, on first use.
void installBoardAccessibility();

}  // namespace kerbona::ui
