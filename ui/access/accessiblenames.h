// What a screen reader is told of the main window: the names of the board, its squares, the
// clock, the score and the best results, and the news after a command.
#pragma once

#include <QString>
#include <QStringList>

#include "core/board.h"

namespace kerbona::ui {

// The news told once a command or tick has changed the board.
enum class News {
    None,
    Refused,
    Paused,
    Resumed,
    NewGame,
    ScoreAndTime,
    PossibleMoves,
    Removed,
    NewPlace
};

QString boardName();
QString bestResultsName();
QString clockName(const QString& time);   // "Idő: 01:05"
QString scoreName(const QString& score);  // "Pontszám: 120"

// A place as the game names it: the column A..J from the left and the row 1..10 from the top.
QString placeName(int row, int col);

// The knight's possible moves as L says them: "Lehetséges lépések: B4, D4, F2"; `anySquare` when
// the player opens the game and the first move may go anywhere.
QString possibleMovesText(const QStringList& places, bool anySquare);
// Squares gone in one removal: "D4, F2, eltűnt".
QString removedText(const QStringList& places);
// The place a result with a name just entered went in at: "2. hely a legjobbak listáján".
QString newPlaceText(int place);

// A square's place and state as a screen reader says it: "C5, huszár, 23. lépés". The place names
// the column A..J from the left and the row 1..10 from the top.
QString squareName(int row, int col, const core::Square& square, bool paused);

// The news as told: `here` is the focused square's name, which some news says; `onArrival` when
// the news rides on the description of the square the focus has just moved to, which the screen
// reader says itself; `paused` whether the game is paused now.
QString newsText(News news, bool onArrival, bool paused, const QString& here, const QString& score,
                 const QString& time);

}  // namespace kerbona::ui
