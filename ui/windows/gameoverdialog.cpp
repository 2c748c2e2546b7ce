// The game-over dialog.
#include "ui/windows/gameoverdialog.h"

#include <QCoreApplication>

#include "ui/access/screenreader.h"
#include "ui/base/gamefont.h"
#include "ui/widgets/controls.h"
#include "ui/widgets/groupframe.h"

namespace kerbona::ui {

namespace {

// The window's texts, in one place, where Qt Linguist finds them under the window's name.
struct Texts {
    QString caption = QCoreApplication::translate("GameOverDialog", "Vége a játéknak");
    QString noMoves = QCoreApplication::translate("GameOverDialog", "Nincs több lépés.");
    QString score = QCoreApplication::translate("GameOverDialog", " Pontszám ");
    QString ok = QCoreApplication::translate("GameOverDialog", "OK");
    // Three words at least: a screen reader reads a dialog's shorter labels as parts of controls.
    QString scoreValue = QCoreApplication::translate("GameOverDialog", "Elért pontszám: %1");
    QString stampName = QCoreApplication::translate("GameOverDialog", "Pecsételő");
    QString stampDescription =
        QCoreApplication::translate("GameOverDialog", "Egy kéz gumibélyegzőt nyom a papírra");
};

const Texts& texts() {
    static const Texts t;
    return t;
}

}  // namespace

GameOverDialog::GameOverDialog(QWidget* parent)
    : FixedDialog(texts().caption, 323, 130, Centring::WhenFirstShown, parent) {}

void GameOverDialog::build() {
    const Texts& t = texts();

    stampFrame = makeSunkenFrame(this, QRect(8, 8, 112, 112));
    stampPicture = makePicture(this, QStringLiteral(":/art/stamp.svg"), QSize(110, 110),
                               QRect(9, 9, 110, 110));
    stampPicture->setAccessibleName(t.stampName);
    stampPicture->setAccessibleDescription(t.stampDescription);
    noMovesLabel = makeLabel(this, t.noMoves, 128, 8, 13);
    noMovesLabel->resize(104, 16);

    scoreGroup = new GroupFrame(t.score, this);
    scoreGroup->setGeometry(128, 32, 185, 57);
    scoreShadowLabel = new QLabel(QStringLiteral("0"), scoreGroup);
    scoreShadowLabel->setGeometry(8, 16, 169, 29);
    scoreLabel = new QLabel(QStringLiteral("0"), scoreGroup);
    scoreLabel->setGeometry(6, 14, 169, 29);
    for (QLabel* label : {scoreShadowLabel, scoreLabel}) {
        readWithDialogText(label);
        label->setFont(gameFont(32, true));
        label->setAlignment(Qt::AlignCenter);
    }
    // White figures over a black copy of themselves: a shadow below and to the right.
    scoreShadowLabel->setStyleSheet(
        QStringLiteral("color: palette(window-text); background: transparent;"));
    scoreLabel->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    scoreLabel->raise();

    okButton =
        makeGlyphButton(this, t.ok, QStringLiteral(":/art/glyph-ok.svg"), QRect(232, 100, 81, 25));
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    if (!score_.isNull())
        showScore();
}

void GameOverDialog::setScore(const QString& text) {
    // Kept until the dialog is built: the game sets the score between the two end sounds, and
    // building the dialog there would hold the first one on for as long as the build takes.
    score_ = text;
    if (isBuilt())
        showScore();
}

void GameOverDialog::showScore() {
    scoreShadowLabel->setText(score_);
    scoreLabel->setText(score_);
    // The shadow and the figures are one score to a screen reader.
    scoreLabel->setAccessibleName(texts().scoreValue.arg(score_));
    scoreShadowLabel->setAccessibleName(texts().scoreValue.arg(score_));
}

}  // namespace kerbona::ui
