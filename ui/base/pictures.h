// The pictures and icons drawn from the SVG artwork, at the screen's pixel ratio, from the
// pictures drawn at build time where there is one.
//
// ui/base/: what every part of the windows draws with: the game's font, the pictures from the
// artwork, the timers' rules on Qt, one value a run. Nothing of ui/ below it.
#pragma once

#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace kerbona::ui {

// The SVG drawn at the device pixel ratio, so it stays sharp on high-DPI screens: at 1x and 2x
// the picture drawn at build time where there is one for this size, else rendered now.
QPixmap svgPixmap(const QString& resource, QSize logicalSize);

// The game's knight icon for its windows, drawn at build time.
QIcon gameIcon();

// A small glyph drawn from the SVG at 1x, 2x and the screen's ratio: a pixmap icon, so no image
// reader (and its scan of the format plugins) is involved.
QIcon glyphIcon(const QString& resource, QSize logicalSize = QSize(16, 16));

// Sets the label's picture from the artwork just before the label first shows, so building a
// window that may never be shown renders nothing.
void setPictureOnFirstShow(QLabel* label, const QString& resource, QSize pictureSize);

// The same for a picture the build drew as tiles (the board): each stored tile is painted at its
// places, at 1x and 2x, so the whole picture is never held; at other ratios, or with no tiles
// stored, the picture is rendered whole as above.
void setTiledPictureOnFirstShow(QLabel* label, const QString& resource, QSize pictureSize);

// Whether the label paints a tiled picture (and so holds no pixmap of it).
bool showsTiledPicture(const QLabel* label);

}  // namespace kerbona::ui
