// The game in progress: set-up, moves, the clock, removals, hints, pause and the end of a game.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/bestresults.h"
#include "core/board.h"
#include "core/random.h"
#include "core/window.h"
#include "data/settingsinforce.h"

namespace kerbona::core {

// Occupancy, rows and columns -1..12: a border two cells wide of 1s around the board, so every
// knight offset from a board square lands inside the grid and off-board reads as taken.
class TakenGrid {
public:
    std::uint8_t& operator()(int row, int col) { return cells_[row + 1][col + 1]; }
    std::uint8_t operator()(int row, int col) const { return cells_[row + 1][col + 1]; }
    void fill(std::uint8_t value);

private:
    std::array<std::array<std::uint8_t, 14>, 14> cells_{};
};

class Game {
public:
    // The settings are read at every use: a change in the settings dialog counts at once.
    Game(Window& window, BestResults& results, const data::SettingsInForce& settings,
         RandomSource& random);
    Game(const Game&) = delete;  // the board tells this object's window of its changes
    Game& operator=(const Game&) = delete;

    // The state of the game.
    TakenGrid taken;
    std::uint8_t minutes = 0;
    std::uint8_t seconds = 0;
    std::string playerName;
    std::uint8_t moveNumber() const { return moveNumber_; }
    double knightRow() const { return knightRow_; }
    double knightCol() const { return knightCol_; }
    std::int32_t score() const { return score_; }
    void setScore(std::int32_t value) { score_ = value; }

    const Board& squares() const { return board_; }
    bool isSetUp() const { return setUp_; }

    // The knight's possible moves: the free squares a knight's jump from it, (row, column), in
    // the order the end-of-game check visits them; the squares the hints mark. None while no
    // knight stands on the board.
    std::vector<std::pair<int, int>> possibleMoves() const;
    // The first move of a game the player opens may go to any square.
    bool anySquareMayStart() const;

    // A completed left click on a visible square: toggle its Down, then judge the move.
    void clickSquare(int row, int col);

    // The player's commands.
    void newGame();             // set up a new game; a standing pause stays
    void newGameEndingPause();  // the toolbar's new game: ends a pause first
    void togglePause();
    void endGame();
    void openAbout();
    void clearBestResults();
    void openSettings();

    // The three timers' ticks.
    void tickClock();  // every second: the clock, the score's decay, the removals
    void tickCheck();  // every 100 ms: the hints, and the end when the knight has no move
    void tickBlink();  // every 500 ms while paused: the clock blinks

private:
    void judgeMove(int row, int col);
    // The free squares a knight's jump from where the knight was last placed.
    std::vector<std::pair<int, int>> jumpsToFreeSquares() const;
    void removeSquares();
    void markHint(std::uint8_t row, std::uint8_t col);
    void showScore();
    void showBestResults();
    bool paused() const;
    void pauseAround(void (Window::*dialog)());

    std::uint8_t moveNumber_ = 0;
    double knightRow_ = 0;
    double knightCol_ = 0;
    std::int32_t score_ = 0;
    Window& window_;
    BestResults& results_;
    const data::SettingsInForce& settings_;
    RandomSource& random_;
    Board board_;
    bool setUp_ = false;
};

}  // namespace kerbona::core
