// What the game's seven windows share: one font, screen centring, the fixed dialog and its rules,
// the message boxes, and labels and pictures drawn from the SVG artwork.
#pragma once

#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QString>

#include "ui/windowplacement.h"

namespace kerbona::ui {

// The game's font: MS Sans Serif where it is installed, else a metric-friendly stand-in narrowed
// so the texts fit the fixed layouts. Every window, menu, table and message box uses it.
QFont gameFont(int pixelSize = 11, bool bold = false);

// A modal dialog of a fixed client size with no title-bar buttons, in the game's font, centred as
// its window's rules say. Escape presses the cancel button where there is one and otherwise does
// nothing; the pictures made with makePicture() are drawn when the dialog first shows.
//
// Its controls are made by build(), once, when the dialog first shows or ensureBuilt() asks for
// them: all seven windows exist from the start, but most dialogs are never opened in a run, and
// making their controls would hold up the main window's first showing.
class FixedDialog : public QDialog {
    Q_OBJECT
public:
    FixedDialog(const QString& caption, int width, int height, Centring centring,
                QWidget* parent = nullptr);

    void setCancelButton(QPushButton* button) { cancel_ = button; }

    // Makes the controls now, if they are not made yet.
    void ensureBuilt();
    bool isBuilt() const { return built_; }

    void setVisible(bool visible) override;

protected:
    // Makes the dialog's controls; called once.
    virtual void build() {}
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* cancel_ = nullptr;
    bool built_ = false;
};

// A message box titled `title` in the game's font, with the game's OK glyph on its one button,
// centred on the game's screen; returns when it is closed.
void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                 const QString& text);

// The SVG drawn at the device pixel ratio, so it stays sharp on high-DPI screens: at 1x and 2x
// the picture drawn at build time where there is one for this size, else rendered now.
QPixmap svgPixmap(const QString& resource, QSize logicalSize);

// The game's knight icon for its windows, drawn at build time.
QIcon gameIcon();

// A small glyph drawn from the SVG at 1x, 2x and the screen's ratio: a pixmap icon, so no image
// reader (and its scan of the format plugins) is involved.
QIcon glyphIcon(const QString& resource, QSize logicalSize = QSize(16, 16));

// A text label at a position, sized to its text.
QLabel* makeLabel(QWidget* parent, const QString& text, int x, int y, int pixelSize = 11,
                  bool bold = false);
// A plain-text label of a fixed geometry in the given font.
QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& geometry, const QFont& font,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);

// A button with one of the dialog glyphs (":/art/glyph-ok.svg", ":/art/glyph-no.svg").
QPushButton* makeGlyphButton(QWidget* parent, const QString& caption, const QString& glyph,
                             const QRect& geometry);

// Sets the label's picture from the artwork just before the label first shows, so building a
// window that may never be shown renders nothing.
void setPictureOnFirstShow(QLabel* label, const QString& resource, QSize pictureSize);

// A picture label showing the artwork at its own size, not stretched (a picture stretched to the
// control is one drawn at the control's size); drawn when it first shows.
QLabel* makePicture(QWidget* parent, const QString& resource, QSize pictureSize,
                    const QRect& geometry);

// A sunken frame (the bevels around the pictures, the rule in the About window).
QWidget* makeSunkenFrame(QWidget* parent, const QRect& geometry);

}  // namespace kerbona::ui
