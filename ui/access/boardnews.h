// What a screen reader is told after each command on the board: the squares it changed, each in
// its end state, the focus following the knight, and the news said on the focused square.
#pragma once

#include <functional>

#include <QLabel>
#include <QString>
#include <QStringList>

#include "core/board.h"
#include "core/game.h"
#include "core/window.h"
#include "ui/access/accessiblenames.h"
#include "ui/widgets/boardpanel.h"

namespace kerbona::ui {

class BoardNews {
public:
    // The news reads the game, the pause flag of its window, the board with its squares, and the
    // score and clock as their labels show them.
    BoardNews(const core::Game& game, const core::Window& window, BoardPanel* board,
              const QLabel* scoreLabel, const QLabel* clockLabel);

    // Runs a command or tick on the game. The squares are described once it has finished, so a
    // screen reader hears each square's end state and not the steps on the way; then the focus
    // follows the knight, then the news is told.
    void act(const std::function<void()>& command, News news = News::None, bool byPlayer = true);
    // Runs one of the timers' ticks inside act: a removal that takes one of the knight's moves
    // changes the player's plan, wherever the focus is, and is told at once.
    void runTick(const std::function<void()>& tick);
    // The news told once the running command has finished.
    void setNews(News news) { news_ = news; }
    // The place of the result whose name is asked for, which News::NewPlace says.
    void setEnteredPlace(int place) { enteredPlace_ = place; }

    // The game's reports to its window, as the screen reader is to hear them.
    void squareChanged(int row, int col);
    void knightArrived(int row, int col);
    void pauseChanged();  // a hidden square's name says whether the game is paused

    void describeSquare(int row, int col);  // the square's accessible name

private:
    // The focused square's new name, which the news said next carries: the screen reader is told
    // the name once the focus has left the square, so the news is the one phrase it says.
    void describeSquareForNews(int row, int col);
    void tellBoardChanges();
    QString newsText(News news, bool onArrival) const;  // as told now

    const core::Game& game_;
    const core::Window& window_;
    BoardPanel* board_;
    const QLabel* scoreLabel_;
    const QLabel* clockLabel_;
    int acting_ = 0;
    core::Board::PerSquare<bool> stale_{};
    bool knightMoved_ = false;
    int knightRow_ = 1;
    int knightCol_ = 1;
    News news_ = News::None;
    // The knight's possible moves that a removal has just taken, as places.
    QStringList removedMoves_;
    int enteredPlace_ = 0;
};

}  // namespace kerbona::ui
