// What the six dialogs share: their font, their fixed frame, pictures drawn from the SVG artwork.
#pragma once

#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSize>
#include <QString>

namespace kerbona::ui {

// MS Sans Serif first, then the metric-friendly stand-ins installed on Debian.
// The game's font: MS Sans Serif where it is installed, else metric-friendly stand-ins.
QFont gameFont(int pixelSize = 11, bool bold = false);
// The same, narrowed where a stand-in is used, so texts fit the dialogs' fixed layouts.
QFont dialogFont(int pixelSize = 11, bool bold = false);

// A fixed client size, no title-bar buttons, the dialog font; centred when first shown.
void makeFixedDialog(QDialog* dialog, const QString& caption, int width, int height);

// The SVG rendered at the device pixel ratio, so it stays sharp on high-DPI screens.
QPixmap svgPixmap(const QString& resource, QSize logicalSize);

// A small glyph drawn from the SVG at 1x, 2x and the screen's ratio: a pixmap icon, so no image
// reader (and its scan of the format plugins) is involved.
QIcon glyphIcon(const QString& resource, QSize logicalSize = QSize(16, 16));

// A text label at a position; sized to its text unless a size is given.
QLabel* makeLabel(QWidget* parent, const QString& text, int x, int y, int pixelSize = 11,
                  bool bold = false);

// A button with one of the dialog glyphs (":/art/glyph-ok.svg", ":/art/glyph-no.svg").
QPushButton* makeGlyphButton(QWidget* parent, const QString& caption, const QString& glyph,
                             const QRect& geometry);

// Sets the label's picture from the artwork just before the label first shows (or is polished),
// so building a window that may never be shown renders nothing.
void setPictureOnFirstShow(QLabel* label, const QString& resource, QSize pictureSize);

// A picture label showing the artwork, not stretched; drawn when it first shows.
QLabel* makePicture(QWidget* parent, const QString& resource, QSize pictureSize,
                    const QRect& geometry);

// A sunken frame (the bevels around the pictures, the rule in the About window).
QWidget* makeSunkenFrame(QWidget* parent, const QRect& geometry);

}  // namespace kerbona::ui
