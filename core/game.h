// The game in progress: set-up, moves, the clock, removals, hints, pause and the end of a game.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/board.h"
#include "core/random.h"
#include "core/window.h"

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
    Game(Window& window, RandomSource& random);
    Game(const Game&) = delete;  // the board tells this object's window of its changes
    Game& operator=(const Game&) = delete;

    // The state of the game, by the names the rules use.
    TakenGrid Taken;
    std::uint8_t MoveNo = 0;
    double KnightRow = 0;
    double KnightCol = 0;
    std::uint8_t Mins = 0;
    std::uint8_t Secs = 0;
    std::int32_t Score = 0;
    std::string PlayerName;

    const Board& squares() const { return board_; }
    bool isSetUp() const { return setUp_; }

    // A completed left click on a visible square: toggle its Down, then SquareClick.
    void clickSquare(int row, int col);

    void InitAndRun();
    void SquareClick(int row, int col);
    void Timer1Timer();
    void CheckGameOVer();
    void Timer3Timer();
    void Sznetindts1Click();
    void GameOver();

    // The main window's game commands.
    void SpeedButton1Click();             // toolbar new game: ends a pause first
    void jjtk1Click();                    // menu new game: a pause stays
    void SpeedButton4Click();             // toolbar pause
    void Jtkvge1Click();                  // end of game
    void Nvjegy1Click();                  // About
    void Legjobbaklistjnaktrlse1Click();  // clear the best-results list
    void SpeedButton3Click();             // settings

private:
    void RemoveFields();
    void MarkHint(std::uint8_t row, std::uint8_t col);
    void showScore();
    bool paused() const;
    void pauseAround(void (Window::*dialog)());

    Window& window_;
    RandomSource& random_;
    Board board_;
    bool setUp_ = false;
};

}  // namespace kerbona::core
