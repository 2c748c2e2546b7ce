// The classic group frame: an etched line, the caption cut into its top.
#include "ui/widgets/groupframe.h"

#include <QPainter>
#include <QPalette>

namespace kerbona::ui {

GroupFrame::GroupFrame(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

QRect GroupFrame::frameRect() const {
    const int top = fontMetrics().height() / 2 - 1;
    return QRect(0, top, width(), height() - top);
}

QRect GroupFrame::captionRect() const {
    const QFontMetrics metrics = fontMetrics();
    return QRect(8, 0, metrics.horizontalAdvance(title()), metrics.height());
}

void GroupFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    const QRect frame = frameRect();
    const QRect caption = captionRect();
    // The line is left out where the caption stands, so the caption reads on the window's face.
    p.setClipRegion(QRegion(rect()).subtracted(QRegion(caption)));
    // Etched: a shadow line with a light line one pixel below and to the right of it.
    p.setPen(pal.color(QPalette::Light));
    p.drawRect(frame.adjusted(1, 1, -1, -1));
    p.setPen(pal.color(QPalette::Dark));
    p.drawRect(frame.adjusted(0, 0, -2, -2));
    p.setClipping(false);
    p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title());
}

}  // namespace kerbona::ui
