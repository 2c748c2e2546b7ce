// Drawing of the board's squares.
#include "ui/widgets/squarebutton.h"

#include <QPainter>
#include <QPalette>

namespace kerbona::ui {

SquareButton::SquareButton(int row, int col, QWidget* parent)
    : QAbstractButton(parent), row_(row), col_(col) {
    // Typed letters belong to the toolbar, so no square takes the keyboard focus.
    setFocusPolicy(Qt::NoFocus);
    setAutoRepeat(false);
    setCheckable(false);
    // The face fills the whole square, so what lies beneath need not be drawn first. A hidden
    // square paints nothing and the board's picture shows through it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SquareButton::showState(const core::Square& square) {
    const QString caption = QString::fromStdString(square.caption);
    const QColor colour = square.colour == core::CaptionColour::White ? Qt::white : Qt::black;
    const bool repaint = latched_ != square.down || caption != text() || colour != colour_;
    latched_ = square.down;
    colour_ = colour;
    if (caption != text())
        setText(caption);
    if (isHidden() == square.visible)
        setVisible(square.visible);
    if (repaint)
        update();
}

void SquareButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    const QRect r = rect();
    const bool sunken = latched_ || isDown();

    p.fillRect(r, pal.button());
    if (latched_) {
        // The latched face of a grouped speed button: button face checkered with white.
        p.fillRect(r.adjusted(2, 2, -2, -2), QBrush(pal.light().color(), Qt::Dense4Pattern));
    }

    // Two-pixel bevel: the outer line dark/white, the inner one mid/light, swapped when pressed.
    const QColor outerTopLeft = sunken ? pal.dark().color() : pal.light().color();
    const QColor outerBottomRight = sunken ? pal.light().color() : QColor(Qt::black);
    const QColor innerTopLeft = sunken ? QColor(Qt::black) : pal.midlight().color();
    const QColor innerBottomRight = sunken ? pal.midlight().color() : pal.dark().color();
    auto frame = [&p](QRect box, const QColor& topLeft, const QColor& bottomRight) {
        p.setPen(topLeft);
        p.drawLine(box.topLeft(), box.topRight());
        p.drawLine(box.topLeft(), box.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(box.bottomLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomRight());
    };
    frame(r, outerTopLeft, outerBottomRight);
    frame(r.adjusted(1, 1, -1, -1), innerTopLeft, innerBottomRight);

    if (!text().isEmpty()) {
        p.setFont(font());
        p.setPen(colour_);
        const QRect textRect = sunken ? r.translated(1, 1) : r;
        if (colour_ == Qt::white) {
            // White on the silver face is faint: bold figures in a one-pixel dark outline read.
            // Drawn without smoothing, so the outline keeps to its pixel and the figure stays
            // white inside it instead of greying at every edge.
            QFont bold = font();
            bold.setBold(true);
            bold.setStyleStrategy(QFont::NoAntialias);
            p.setFont(bold);
            p.setPen(Qt::black);
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (dx != 0 || dy != 0)
                        p.drawText(textRect.translated(dx, dy), Qt::AlignCenter, text());
            p.setPen(colour_);
        }
        p.drawText(textRect, Qt::AlignCenter, text());
    }
}

}  // namespace kerbona::ui
