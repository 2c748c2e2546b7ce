// The screen reader's news after a command: what changed, where the focus goes, what is said.
#include "ui/access/boardnews.h"

#include <algorithm>
#include <utility>

#include "ui/access/screenreader.h"

namespace kerbona::ui {

namespace {

// The news that says the focused square as it is now.
bool newsSaysFocusedSquare(News news) {
    return news == News::Paused || news == News::Resumed || news == News::NewGame ||
           news == News::Removed;
}

void renameForNews(QWidget* widget, const QString& name) {
    if (widget->accessibleName() != name)
        renameUntold(widget, name);
}

}  // namespace

BoardNews::BoardNews(const core::Game& game, const core::Window& window, BoardPanel* board,
                     const QLabel* scoreLabel, const QLabel* clockLabel)
    : game_(game),
      window_(window),
      board_(board),
      scoreLabel_(scoreLabel),
      clockLabel_(clockLabel) {}

void BoardNews::runTick(const std::function<void()>& tick) {
    const auto movesBefore = game_.possibleMoves();
    const int row = board_->focusRow();
    const int col = board_->focusCol();
    const bool focusedOnView = game_.squares().at(row, col).visible;
    tick();
    if (window_.pauseChecked())
        return;
    for (const auto& [r, c] : movesBefore) {
        if (!game_.squares().at(r, c).visible)
            removedMoves_.append(placeName(r, c));
    }
    if (removedMoves_.isEmpty())
        return;
    news_ = News::Removed;
    // The focused square is said with them when it goes too.
    const QString here = placeName(row, col);
    if (focusedOnView && !game_.squares().at(row, col).visible && !removedMoves_.contains(here))
        removedMoves_.prepend(here);
}

void BoardNews::squareChanged(int row, int col) {
    if (acting_ > 0)
        stale_[row - 1][col - 1] = true;
    else
        describeSquare(row, col);
}

void BoardNews::knightArrived(int row, int col) {
    // The keyboard's frame goes with the knight; after a refused click it stays where the
    // player left it.
    if (acting_ > 0) {
        knightMoved_ = true;
        knightRow_ = row;
        knightCol_ = col;
    } else {
        board_->setFocusCell(row, col);
    }
}

void BoardNews::pauseChanged() {
    // A hidden square is "rejtve" during a pause and "eltűnt" otherwise.
    for (int i = 1; i <= core::Board::kSize; ++i) {
        for (int j = 1; j <= core::Board::kSize; ++j) {
            if (acting_ > 0)
                stale_[i - 1][j - 1] = true;
            else
                describeSquare(i, j);
        }
    }
}

void BoardNews::act(const std::function<void()>& command, News news, bool byPlayer) {
    if (acting_++ == 0) {
        board_->holdAnnouncements(true);
        // The news of the focused square lasts until the player's next command; a tick of the
        // clock or the check, coming a moment after it, would clear it before it is read.
        if (byPlayer)
            board_->clearNews();
    }
    if (news != News::None)
        news_ = news;
    command();
    if (--acting_ == 0)
        tellBoardChanges();
}

void BoardNews::tellBoardChanges() {
    const News news = std::exchange(news_, News::None);
    const bool knightMoved = std::exchange(knightMoved_, false);
    auto describeStale = [this] {
        for (int i = 1; i <= core::Board::kSize; ++i) {
            for (int j = 1; j <= core::Board::kSize; ++j) {
                if (std::exchange(stale_[i - 1][j - 1], false))
                    describeSquare(i, j);
            }
        }
    };
    QWidget* arrival = knightMoved ? board_->square(knightRow_, knightCol_) : nullptr;
    if (arrival && board_->hasFocus() &&
        (knightRow_ != board_->focusRow() || knightCol_ != board_->focusCol())) {
        // The focus moves with the knight. The square it arrives on is described first and holds
        // the news in its description, so the screen reader says both as one phrase on arrival;
        // the square it leaves is renamed after that, when it is no longer the one read.
        if (std::exchange(stale_[knightRow_ - 1][knightCol_ - 1], false))
            describeSquare(knightRow_, knightCol_);
        if (news != News::None)
            arrival->setAccessibleDescription(newsText(news, true));
        board_->setFocusCell(knightRow_, knightCol_);
        board_->holdAnnouncements(false);
        removedMoves_.clear();
        describeStale();
        return;
    }
    // The focused square first, so a screen reader says it (or the news that carries it) before
    // it works through the other squares' changes.
    const int row = board_->focusRow();
    const int col = board_->focusCol();
    const bool tell = news != News::None && board_->hasFocus();
    if (std::exchange(stale_[row - 1][col - 1], false)) {
        if (tell && newsSaysFocusedSquare(news))
            describeSquareForNews(row, col);
        else
            describeSquare(row, col);
    }
    if (knightMoved)
        board_->setFocusCell(knightRow_, knightCol_);
    board_->holdAnnouncements(false);
    if (tell) {
        announce(board_->square(board_->focusRow(), board_->focusCol()), newsText(news, false));
    } else if (news != News::None) {
        // Said with the square when the board has the focus again (a dialog is closing).
        if (QWidget* focused = board_->square(board_->focusRow(), board_->focusCol()))
            focused->setAccessibleDescription(newsText(news, true));
    }
    removedMoves_.clear();
    describeStale();
}

QString BoardNews::newsText(News news, bool onArrival) const {
    const QWidget* focused = board_->square(board_->focusRow(), board_->focusCol());
    const QString here = focused ? focused->accessibleName() : QString();
    if (news == News::PossibleMoves) {
        // The board is hidden in a pause, to the eye as to the ear.
        if (window_.pauseChecked())
            return ui::newsText(News::Paused, onArrival, true, here, {}, {});
        QStringList places;
        for (const auto& [row, col] : game_.possibleMoves())
            places.append(placeName(row, col));
        // In the board's reading order, as a player finds them by the column letters.
        std::sort(places.begin(), places.end(), [](const QString& a, const QString& b) {
            return a.at(0) != b.at(0) ? a.at(0) < b.at(0) : a.mid(1).toInt() < b.mid(1).toInt();
        });
        return possibleMovesText(places, game_.anySquareMayStart());
    }
    if (news == News::Removed)
        return removedText(removedMoves_);
    if (news == News::NewPlace)
        return newPlaceText(enteredPlace_);
    return ui::newsText(news, onArrival, window_.pauseChecked(), here, scoreLabel_->text(),
                        clockLabel_->text());
}

void BoardNews::describeSquare(int row, int col) {
    if (QWidget* square = board_->square(row, col))
        rename(square, squareName(row, col, game_.squares().at(row, col), window_.pauseChecked()));
}

void BoardNews::describeSquareForNews(int row, int col) {
    if (QWidget* square = board_->square(row, col))
        renameForNews(square,
                      squareName(row, col, game_.squares().at(row, col), window_.pauseChecked()));
}

}  // namespace kerbona::ui
