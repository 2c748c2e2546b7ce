// What a screen reader is told of the main window. The texts stay in the window's context, where
// Qt Linguist finds them beside the window's other texts.
#include "ui/access/accessiblenames.h"

#include <QCoreApplication>

namespace kerbona::ui {

namespace {

// The patterns use numbered placeholders, so a translation may put the place and the number in
// another order, but it has to keep each number's meaning.
struct Texts {
    // %1 is a place such as C5, %2 a move number.
    QString board = QCoreApplication::translate("MainWindow", "Tábla");
    QString scoreValue = QCoreApplication::translate("MainWindow", "Pontszám: %1");
    QString timeValue = QCoreApplication::translate("MainWindow", "Idő: %1");
    QString squareFree = QCoreApplication::translate("MainWindow", "%1, szabad");
    // Filled for row 5, column 3 and caption "2", this reads "C5, szabad, 2. lehetséges lépés".
    QString squareHint =
        QCoreApplication::translate("MainWindow", "%1, szabad, %2. lehetséges lépés");
    QString squareVisited = QCoreApplication::translate("MainWindow", "%1, %2. lépés");
    QString squareKnight = QCoreApplication::translate("MainWindow", "%1, huszár, %2. lépés");
    QString squareKnightAlone = QCoreApplication::translate("MainWindow", "%1, huszár");
    QString squareRemoved = QCoreApplication::translate("MainWindow", "%1, eltűnt");
    QString squareHidden = QCoreApplication::translate("MainWindow", "%1, rejtve");
    // The news told after a command; %1 is the focused square's name as above.
    QString refused = QCoreApplication::translate("MainWindow", "Szabálytalan lépés");
    QString paused = QCoreApplication::translate("MainWindow", "Szünet");
    QString resumed = QCoreApplication::translate("MainWindow", "Folytatás, %1");
    QString newGameNews = QCoreApplication::translate("MainWindow", "Új játék, %1");
    QString newGameAlone = QCoreApplication::translate("MainWindow", "Új játék");
    QString scoreAndTime = QCoreApplication::translate("MainWindow", "Pontszám: %1, idő: %2");
    QString bestResults = QCoreApplication::translate("MainWindow", "Legjobb eredmények");
    // %1 is a list of places, "B4, D4, F2".
    QString possibleMoves = QCoreApplication::translate("MainWindow", "Lehetséges lépések: %1");
    QString anySquare = QCoreApplication::translate("MainWindow", "bármelyik mező");
    QString noMove = QCoreApplication::translate("MainWindow", "nincs");
    QString newPlace = QCoreApplication::translate("MainWindow", "%1. hely a legjobbak listáján");
};

// Filled once, at the first call from any function below; the language in force at that moment
// stays for the whole run.
const Texts& texts() {
    static const Texts t;
    return t;
}

}  // namespace

QString boardName() {
    return texts().board;
}

QString bestResultsName() {
    return texts().bestResults;
}

QString clockName(const QString& time) {
    return texts().timeValue.arg(time);
}

QString scoreName(const QString& score) {
    return texts().scoreValue.arg(score);
}

// Row and column count from 1: row 5, column 3 gives 'A' + 2 and "5", so "C5", and row 10, column
// 10 gives "J10". BoardNews::newsText sorts these names by the first character and then by the
// number after it, so the form of one letter and then the row has to stay.
QString placeName(int row, int col) {
    return QChar(u'A' + (col - 1)) + QString::number(row);
}

// When anySquare is set the list is ignored, even if it has places in it; otherwise an empty list
// is told as "nincs".
QString possibleMovesText(const QStringList& places, bool anySquare) {
    const Texts& t = texts();
    if (anySquare)
        return t.possibleMoves.arg(t.anySquare);
    return t.possibleMoves.arg(places.isEmpty() ? t.noMove : places.join(QStringLiteral(", ")));
}

// Shares the pattern of a single vanished square, so its translation has to read well with a list
// in %1 too. BoardNews::runTick chooses this news only once it has found at least one place.
QString removedText(const QStringList& places) {
    return texts().squareRemoved.arg(places.join(QStringLiteral(", ")));
}

QString newPlaceText(int place) {
    return texts().newPlace.arg(place);
}

// The order of the tests decides the name: out of view, then the knight, then no number, then the
// caption's colour. `paused` matters only for a square out of view.
QString squareName(int row, int col, const core::Square& square, bool paused) {
    const QString place = placeName(row, col);
    const QString number = QString::fromStdString(square.caption);
    const Texts& t = texts();
    // Tested first, so that neither the knight nor a move number is given away for a square that
    // can't be seen.
    if (!square.visible)
        return (paused ? t.squareHidden : t.squareRemoved).arg(place);
    if (square.down)
        return number.isEmpty() ? t.squareKnightAlone.arg(place)
                                : t.squareKnight.arg(place, number);
    if (number.isEmpty())
        return t.squareFree.arg(place);
    // A white caption numbers a possible move, any other colour a move already made: "3" on C5 is
    // "C5, szabad, 3. lehetséges lépés" in white and "C5, 3. lépés" otherwise.
    if (square.colour == core::CaptionColour::White)
        return t.squareHint.arg(place, number);
    return t.squareVisited.arg(place, number);
}

QString newsText(News news, bool onArrival, bool paused, const QString& here, const QString& score,
                 const QString& time) {
    const Texts& t = texts();
    switch (news) {
        case News::Refused:
            return t.refused;
        // BoardNews::act notes the news before the command runs, while `paused` is read
        // afterwards, so a command told as Paused that leaves the game running is reported as
        // resumed.
        case News::Paused:
            return paused ? t.paused : t.resumed.arg(here);
        case News::Resumed:
            return t.resumed.arg(here);
        case News::NewGame:
            // Arriving on the knight's square, the screen reader says the square itself.
            return onArrival ? t.newGameAlone : t.newGameNews.arg(here);
        case News::ScoreAndTime:
            return t.scoreAndTime.arg(score, time);
        case News::PossibleMoves:
        case News::Removed:
        case News::NewPlace:
            break;  // told by the window, which knows the places
        case News::None:
            break;
    }
    // Empty for None and for the three kinds that BoardNews::newsText words itself before it would
    // call this function.
    return {};
}

}  // namespace kerbona::ui
