// The controls of the fixed layouts, each made at its place: labels, pictures, glyph buttons and
// sunken frames.
//
// ui/widgets/: the game's own controls: the squares and the board, the number box, the group frame,
// the best-results table and the fixed layouts' controls. Uses ui/base/ and ui/desktop/.
#pragma once

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

namespace kerbona::ui {

// A text label at a position, sized to its text.
QLabel* makeLabel(QWidget* parent, const QString& text, int x, int y, int pixelSize = 11,
                  bool bold = false);
// A plain-text label of a fixed geometry in the given font.
QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& geometry, const QFont& font,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);

// A button with one of the dialog glyphs (":/art/glyph-ok.svg", ":/art/glyph-no.svg").
QPushButton* makeGlyphButton(QWidget* parent, const QString& caption, const QString& glyph,
                             const QRect& geometry);

// A picture label showing the artwork at its own size, not stretched (a picture stretched to the
// control is one drawn at the control's size); drawn when it first shows.
QLabel* makePicture(QWidget* parent, const QString& resource, QSize pictureSize,
                    const QRect& geometry);

// A sunken frame (the bevels around the pictures, the rule in the About window).
QWidget* makeSunkenFrame(QWidget* parent, const QRect& geometry);

}  // namespace kerbona::ui
