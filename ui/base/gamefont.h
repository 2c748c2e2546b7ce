// The game's font.
#pragma once

#include <QFont>

namespace kerbona::ui {

// The game's font: MS Sans Serif where it is installed, else a metric-friendly stand-in narrowed
// so the texts fit the fixed layouts. Every window, menu, table and message box uses it.
QFont gameFont(int pixelSize = 11, bool bold = false);

}  // namespace kerbona::ui
