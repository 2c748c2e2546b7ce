// The controls of the fixed layouts.
#include "ui/widgets/controls.h"

#include <QFrame>

#include "ui/base/gamefont.h"
#include "ui/base/pictures.h"

namespace kerbona::ui {

// The parent owns the label, as with each control made here; a child added to a window already on
// screen stays hidden until it is shown.
QLabel* makeLabel(QWidget* parent, const QString& text, int x, int y, int pixelSize, bool bold) {
    auto* label = new QLabel(text, parent);
    // A plain 11-pixel label keeps the font it inherits.
    if (pixelSize != 11 || bold)
        label->setFont(gameFont(pixelSize, bold));
    label->move(x, y);
    // Must follow the font change, because the size is computed from the font in use.
    label->adjustSize();
    return label;
}

QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& geometry, const QFont& font,
                  Qt::Alignment alignment) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setGeometry(geometry);
    label->setAlignment(alignment);
    // Keeps text containing tags from being rendered as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton* makeGlyphButton(QWidget* parent, const QString& caption, const QString& glyph,
                             const QRect& geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setIcon(glyphIcon(glyph));
    button->setIconSize(QSize(16, 16));
    button->setGeometry(geometry);
    return button;
}

QLabel* makePicture(QWidget* parent, const QString& resource, QSize pictureSize,
                    const QRect& geometry) {
    auto* picture = new QLabel(parent);
    picture->setGeometry(geometry);
    // A label centres its content vertically by default; this pins a picture smaller than the
    // geometry to the top left corner.
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Without a resource the label stays empty but keeps its place.
    if (!resource.isEmpty())
        setPictureOnFirstShow(picture, resource, pictureSize);
    return picture;
}

QWidget* makeSunkenFrame(QWidget* parent, const QRect& geometry) {
    auto* frame = new QFrame(parent);
    // A two-pixel-high frame is a rule, anything taller a lowered box.
    frame->setFrameStyle((geometry.height() <= 2 ? QFrame::HLine : QFrame::Panel) | QFrame::Sunken);
    // A sunken HLine draws a dark and a light line of this width, which fills a height of two
    // pixels.
    frame->setLineWidth(1);
    frame->setGeometry(geometry);
    return frame;
}

}  // namespace kerbona::ui
