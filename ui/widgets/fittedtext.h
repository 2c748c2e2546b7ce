// Table cells whose text is narrowed until it fits, so that no name is ever cut short.
#pragma once

#include <QFont>
#include <QStyledItemDelegate>

namespace kerbona::ui {

// The font narrowed, as little as needed, so that `text` takes at most `room` pixels.
QFont fittedFont(QFont font, const QString& text, int room);

// Draws each cell in the table's font, narrowed where its text would not fit the cell: a name
// of the record's full 20 characters fits the name column, capitals and accents included.
class FittedTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace kerbona::ui
