// Narrowing a cell's font to its text.
#include "ui/widgets/fittedtext.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>

namespace kerbona::ui {

QFont fittedFont(QFont font, const QString& text, int room) {
    const int natural = QFontMetrics(font).horizontalAdvance(text);
    if (natural <= room || natural <= 0 || room <= 0)
        return font;
    const int stretch = font.stretch() > 0 ? font.stretch() : 100;
    // Glyph widths do not scale exactly with the stretch (hinting rounds them), so start from the
    // proportional guess and narrow on until the text fits.
    for (int s = stretch * room / natural; s >= 25; --s) {
        font.setStretch(s);
        if (QFontMetrics(font).horizontalAdvance(text) <= room)
            return font;
    }
    return font;
}

void FittedTextDelegate::initStyleOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->text.isEmpty())
        return;
    const QWidget* widget = option->widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The style keeps a margin inside the text rectangle on each side before it elides.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int room =
        style->subElementRect(QStyle::SE_ItemViewItemText, option, widget).width() - 2 * margin;
    option->font = fittedFont(option->font, option->text, room);
    option->fontMetrics = QFontMetrics(option->font);
}

}  // namespace kerbona::ui
