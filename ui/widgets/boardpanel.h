// The board's panel: parent of the background and the squares, and the keyboard's way onto them.
#pragma once

#include <array>

#include <QFrame>
#include <QWidget>

#include "core/board.h"

namespace kerbona::ui {

// The panel takes the focus (Tab or a click) and keeps a focused place on the board, rows and
// columns 1..10. The arrow keys move it, stopping at the edges; Space and Enter report it. It
// takes no other key, so the typed toolbar letters and the menu keys keep working. The frame
// over the focused place is drawn while the panel has the focus and the keyboard has been
// used on it, so a player who only uses the mouse never sees it.
class BoardPanel : public QFrame {
    Q_OBJECT
public:
    explicit BoardPanel(QWidget* parent = nullptr);

    // The square widget at a place; the panel watches its mouse presses.
    void addSquare(int row, int col, QWidget* square);
    QWidget* square(int row, int col) const;

    int focusRow() const { return row_; }
    int focusCol() const { return col_; }
    // Limited to the board.
    void setFocusCell(int row, int col);

    bool focusFrameShown() const;

    // Tells a screen reader which square the focus is on, while the board has the focus. While
    // the news is held (the window is still describing a change), it is told once on release.
    void announceFocus();
    void holdAnnouncements(bool hold);
    // The news a square's description held on the focus's arrival is old once anything happens.
    void clearNews();

signals:
    void squareActivated(int row, int col);  // Space or Enter on the focused place

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void setCuesShown(bool shown);
    void updateFrame();

    core::Board::PerSquare<QWidget*> squares_{};
    QWidget* frame_;
    int row_ = 1;
    int col_ = 1;
    bool cues_ = false;
    bool held_ = false;
    bool focusPending_ = false;
};

}  // namespace kerbona::ui
