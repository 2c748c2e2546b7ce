// The game's rules: set-up, judging and scoring moves, the clock, removals, hints, pause, the end.
#include "core/game.h"

#include <cmath>
#include <cstdlib>

#include "data/hitlist.h"
#include "data/twodigits.h"

namespace kerbona::core {

namespace {

constexpr int kSize = Board::kSize;

// The knight's offsets in the order the end-of-game check visits them.
constexpr int kOffsets[8][2] = {{+1, -2}, {+1, +2}, {+2, -1}, {+2, +1},
                                {-1, -2}, {-1, +2}, {-2, -1}, {-2, +1}};

constexpr int kDrawsPerSquare = 100;

bool onBoard(long row, long col) {
    return row >= 1 && row <= kSize && col >= 1 && col <= kSize;
}

}  // namespace

void TakenGrid::fill(std::uint8_t value) {
    for (auto& row : cells_)
        row.fill(value);
}

Game::Game(Window& window, BestResults& results, const data::SettingsInForce& settings,
           RandomSource& random)
    : window_(window), results_(results), settings_(settings), random_(random) {
    // The border reads taken even before the first game, so no offset can ever read a free cell
    // off the board.
    taken.fill(1);
    for (int r = 1; r <= kSize; ++r) {
        for (int c = 1; c <= kSize; ++c)
            taken(r, c) = 0;
    }
    board_.onChanged = [this](int row, int col) { window_.squareChanged(row, col); };
}

bool Game::paused() const {
    return window_.pauseChecked();
}

void Game::showScore() {
    window_.setScoreText(std::to_string(score_));
}

void Game::showBestResults() {
    window_.showBestResults();
    results_.keep();
}

void Game::clickSquare(int row, int col) {
    if (!onBoard(row, col) || !board_.at(row, col).visible)
        return;
    board_.setDown(row, col, !board_.at(row, col).down);
    judgeMove(row, col);
}

void Game::newGame() {
    showBestResults();
    score_ = 0;
    window_.setScoreText("0");
    window_.setClockText("00:00");
    seconds = 0;
    minutes = 0;
    window_.setTimerEnabled(Timer::Clock, false);
    window_.setTimerEnabled(Timer::Check, false);
    random_.reseed();
    taken.fill(1);
    for (int r = 1; r <= kSize; ++r) {
        for (int c = 1; c <= kSize; ++c) {
            taken(r, c) = 0;
            board_.setDown(r, c, false);
            board_.setVisible(r, c, true);
            board_.setCaption(r, c, "");
            board_.setColour(r, c, CaptionColour::Black);
        }
    }
    moveNumber_ = 0;
    if (settings_.startMode() == 1) {
        moveNumber_ = 1;
        window_.setTimerEnabled(Timer::Check, true);
        const int row = random_.draw();
        const int col = random_.draw();
        knightRow_ = row;
        knightCol_ = col;
        board_.setDown(row, col, true);
        board_.setCaption(row, col, std::to_string(moveNumber_));
        taken(row, col) = 1;
        window_.knightArrived(row, col);
    }
    setUp_ = true;
}

void Game::judgeMove(int row, int col) {
    window_.setTimerEnabled(Timer::Clock, true);

    int clickedRow = 0;
    int clickedCol = 0;
    for (int r = 1; r <= kSize; ++r) {
        for (int c = 1; c <= kSize; ++c) {
            if (board_.at(r, c).down) {
                clickedRow = r;
                clickedCol = c;
            }
        }
    }

    bool accept = false;
    if (taken(clickedRow, clickedCol) == 0) {
        const double dr = std::fabs(clickedRow - knightRow_);
        const double dc = std::fabs(clickedCol - knightCol_);
        accept = (dr == 2 && dc == 1) || (dr == 1 && dc == 2);
    }
    if (!accept)
        accept = anySquareMayStart();

    if (!accept) {
        const long knightRow = std::lround(knightRow_);
        const long knightCol = std::lround(knightCol_);
        if (onBoard(knightRow, knightCol)) {
            board_.setDown(static_cast<int>(knightRow), static_cast<int>(knightCol), true);
        } else if (onBoard(clickedRow, clickedCol)) {
            // No knight was ever placed: there is no square to press again, so release the click.
            board_.setDown(clickedRow, clickedCol, false);
        }
        window_.playSound(Sound::Bad);
        return;
    }

    window_.setTimerEnabled(Timer::Check, true);
    ++moveNumber_;
    board_.setCaption(row, col, std::to_string(moveNumber_));
    board_.setDown(row, col, true);
    board_.setColour(row, col, CaptionColour::Black);
    window_.knightArrived(row, col);
    window_.playSound(Sound::Step);
    score_ += settings_.removeCount() + moveNumber_ + 11 - settings_.removeInterval();
    showScore();
    for (int r = 1; r <= kSize; ++r) {
        for (int c = 1; c <= kSize; ++c) {
            const Square& s = board_.at(r, c);
            if (s.down) {
                taken(r, c) = 1;
                knightRow_ = r;
                knightCol_ = c;
            }
            if (s.colour == CaptionColour::White) {
                board_.setCaption(r, c, "");
                board_.setColour(r, c, CaptionColour::Black);
            }
        }
    }
}

void Game::tickClock() {
    if (!setUp_)
        return;
    ++seconds;
    if (--score_ < 0)
        score_ = 0;
    showScore();
    if (seconds > 59) {
        ++minutes;
        seconds = 0;
    }
    window_.setClockText(data::TwoDigits(minutes) + ":" + data::TwoDigits(seconds));
    if (seconds % settings_.removeInterval() == 0)
        removeSquares();
}

void Game::removeSquares() {
    std::uint8_t i = 0;
    do {
        ++i;
        int tries = 0;
        int row = 0;
        int col = 0;
        do {
            ++tries;
            row = random_.draw();
            col = random_.draw();
        } while (taken(row, col) != 0 && tries < kDrawsPerSquare);
        if (taken(row, col) == 0) {
            board_.setVisible(row, col, false);
            board_.setCaption(row, col, "");
            board_.setColour(row, col, CaptionColour::Black);
            taken(row, col) = 1;
        }
        // N is read again after each square; stopping at i >= N rather than i = N means a count
        // lowered below i can never send the 8-bit counter round.
    } while (i < settings_.removeCount());
    window_.playSound(Sound::Miss);
    if (--score_ < 0)
        score_ = 0;
    showScore();
}

std::vector<std::pair<int, int>> Game::possibleMoves() const {
    // A game the player opens keeps the last game's knight until its first move.
    if (moveNumber_ == 0)
        return {};
    return jumpsToFreeSquares();
}

std::vector<std::pair<int, int>> Game::jumpsToFreeSquares() const {
    std::vector<std::pair<int, int>> moves;
    const long r = std::lround(knightRow_);
    const long c = std::lround(knightCol_);
    // Only a knight on the board has moves; anything else would read outside the grid.
    if (!onBoard(r, c))
        return moves;
    for (const auto& offset : kOffsets) {
        const int row = static_cast<int>(r) + offset[0];
        const int col = static_cast<int>(c) + offset[1];
        if (taken(row, col) == 0)
            moves.emplace_back(row, col);
    }
    return moves;
}

bool Game::anySquareMayStart() const {
    return settings_.startMode() == 0 && moveNumber_ == 0;
}

void Game::tickCheck() {
    if (!setUp_)
        return;
    // The check only runs once a knight stands on the board.
    if (!onBoard(std::lround(knightRow_), std::lround(knightCol_)))
        return;
    const auto moves = jumpsToFreeSquares();
    for (const auto& [row, col] : moves)
        markHint(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col));
    if (moves.empty())
        endGame();
}

void Game::markHint(std::uint8_t row, std::uint8_t col) {
    if (!settings_.hintsOn())
        return;
    board_.setCaption(row, col, std::to_string(moveNumber_ + 1));
    board_.setColour(row, col, CaptionColour::White);
}

void Game::tickBlink() {
    if (!setUp_)
        return;
    window_.setClockVisible(!window_.clockVisible());
}

void Game::togglePause() {
    const bool nowPaused = !window_.pauseChecked();
    window_.setPauseChecked(nowPaused);
    window_.setPauseButtonCaption(nowPaused ? "&Folytatás" : "S&zünet");
    window_.setClockVisible(true);
    if (nowPaused) {
        window_.setTimerEnabled(Timer::Clock, false);
        window_.setTimerEnabled(Timer::Check, false);
        window_.setTimerEnabled(Timer::Blink, true);
    } else {
        window_.setTimerEnabled(Timer::Clock, true);
        // The check comes back with the clock whenever a knight stands on the board: otherwise
        // the hints would not be renewed and a knight left without a move by the removals would
        // never end the game.
        if (moveNumber_ >= 1)
            window_.setTimerEnabled(Timer::Check, true);
        window_.setTimerEnabled(Timer::Blink, false);
    }
    window_.setPauseLabelVisible(nowPaused);
    for (int r = 1; r <= kSize; ++r) {
        for (int c = 1; c <= kSize; ++c) {
            if (nowPaused) {
                board_.setVisible(r, c, false);
            } else {
                // Removed squares (taken, no number) stay hidden.
                board_.setVisible(r, c, taken(r, c) == 0 || !board_.at(r, c).caption.empty());
            }
        }
    }
}

void Game::endGame() {
    window_.setTimerEnabled(Timer::Clock, false);
    window_.setTimerEnabled(Timer::Check, false);
    window_.playSound(Sound::Over);
    const std::uint8_t rank = results_.rankOf(score_);
    if (rank > data::kPlaces) {
        window_.setGameOverScore(std::to_string(score_));
        window_.playSound(Sound::Over2);
        window_.runGameOverDialog();
    } else {
        window_.fillNameEntry(rank == 1 ? 1 : 0, rank >= 2 ? std::to_string(rank) + "." : "",
                              std::to_string(score_) + " ponttal feljutott a legjobbak listájára!");
        // An empty box gives the default name; a dialog closed otherwise than by OK keeps the
        // name of the last result.
        if (const std::optional<std::string> typed = window_.runNameEntry())
            playerName = typed->empty() ? settings_.defaultName() : *typed;
        results_.insert(rank, playerName, score_, minutes, seconds);
        showBestResults();
    }
    newGame();
}

void Game::pauseAround(void (Window::*dialog)()) {
    if (!paused())
        togglePause();
    (window_.*dialog)();
}

void Game::newGameEndingPause() {
    if (paused())
        togglePause();
    newGame();
}

void Game::openAbout() {
    pauseAround(&Window::runAboutDialog);
    togglePause();
}

void Game::clearBestResults() {
    pauseAround(&Window::runClearListDialog);
    // A failing reload ends the command here, leaving the game paused.
    results_.reload();
    showBestResults();
    togglePause();
}

void Game::openSettings() {
    pauseAround(&Window::runSettingsDialog);
    if (paused())
        togglePause();
}

}  // namespace kerbona::core
