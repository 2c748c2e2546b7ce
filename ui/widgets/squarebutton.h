// One square of the board: drawn from the game's view state, reporting completed left clicks.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include "core/board.h"

namespace kerbona::ui {

// A speed button of the old kind: raised when up, pressed (with a latched face) when Down, its
// caption centred. Its Down is the game's, never its own: a click only reports itself.
// QAbstractButton already counts only a left press released over the same button, and a hidden
// square is a hidden widget, so it gets no clicks.
class SquareButton : public QAbstractButton {
    Q_OBJECT
public:
    SquareButton(int row, int col, QWidget* parent = nullptr);

    int row() const { return row_; }
    int col() const { return col_; }

    // Mirrors the square's state; repaints only when something shown changed.
    void showState(const core::Square& square);

    bool isLatched() const { return latched_; }  // the game's Down
    QColor captionColour() const { return colour_; }

    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int row_;
    int col_;
    bool latched_ = false;
    QColor colour_ = Qt::black;
};

}  // namespace kerbona::ui
