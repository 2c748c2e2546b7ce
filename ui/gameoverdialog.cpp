// The game-over dialog.
#include "ui/gameoverdialog.h"

#include <QCoreApplication>

#include "ui/controls.h"
#include "ui/gamefont.h"
#include "ui/groupframe.h"
#include "ui/screenreader.h"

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

    Bevel1 = makeSunkenFrame(this, QRect(8, 8, 112, 112));
    Image1 = makePicture(this, QStringLiteral(":/art/stamp.svg"), QSize(110, 110),
                         QRect(9, 9, 110, 110));
    Image1->setAccessibleName(t.stampName);
    Image1->setAccessibleDescription(t.stampDescription);
    Label1 = makeLabel(this, t.noMoves, 128, 8, 13);
    Label1->resize(104, 16);

    GroupBox1 = new GroupFrame(t.score, this);
    GroupBox1->setGeometry(128, 32, 185, 57);
    Label2 = new QLabel(QStringLiteral("0"), GroupBox1);
    Label2->setGeometry(8, 16, 169, 29);
    Label3 = new QLabel(QStringLiteral("0"), GroupBox1);
    Label3->setGeometry(6, 14, 169, 29);
    for (QLabel* label : {Label2, Label3}) {
        readWithDialogText(label);
        label->setFont(gameFont(32, true));
        label->setAlignment(Qt::AlignCenter);
    }
    // White figures over a black copy of themselves: a shadow below and to the right.
    Label2->setStyleSheet(QStringLiteral("color: palette(window-text); background: transparent;"));
    Label3->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    Label3->raise();

    BitBtn1 =
        makeGlyphButton(this, t.ok, QStringLiteral(":/art/glyph-ok.svg"), QRect(232, 100, 81, 25));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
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
    Label2->setText(score_);
    Label3->setText(score_);
    // The shadow and the figures are one score to a screen reader.
    Label3->setAccessibleName(texts().scoreValue.arg(score_));
    Label2->setAccessibleName(texts().scoreValue.arg(score_));
}

}  // namespace kerbona::ui
