// The game-over dialog.
#include "ui/uGameOver.h"

#include <QKeyEvent>

#include "ui/dialogkit.h"

namespace kerbona::ui {

TGameOverForm::TGameOverForm(QWidget* parent) : QDialog(parent) {
    makeFixedDialog(this, QStringLiteral("Vége a játéknak"), 323, 130);

    Bevel1 = makeSunkenFrame(this, QRect(8, 8, 112, 112));
    Image1 = makePicture(this, QStringLiteral(":/art/stamp.svg"), QSize(110, 110),
                         QRect(9, 9, 110, 110));
    Label1 = makeLabel(this, QStringLiteral("Nincs több lépés."), 128, 8, 13);
    Label1->resize(104, 16);

    GroupBox1 = new QGroupBox(QStringLiteral(" Pontszám "), this);
    GroupBox1->setGeometry(128, 32, 185, 57);
    // Positions inside GroupBox1 count from its own corner, so Label2 lies at (136, 48) in the
    // dialog.
    Label2 = new QLabel(QStringLiteral("0"), GroupBox1);
    Label2->setGeometry(8, 16, 169, 29);
    Label3 = new QLabel(QStringLiteral("0"), GroupBox1);
    // Same size as Label2 but two pixels further left and up, (6, 14) against (8, 16), which
    // leaves the shadow showing.
    Label3->setGeometry(6, 14, 169, 29);
    for (QLabel* label : {Label2, Label3}) {
        label->setFont(dialogFont(32, true));
        label->setAlignment(Qt::AlignCenter);
    }
    // White figures over a black copy of themselves: a shadow below and to the right.
    Label2->setStyleSheet(QStringLiteral("color: palette(window-text); background: transparent;"));
    Label3->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // Label3 has to lie above Label2, or the dark copy would cover the white figures.
    Label3->raise();

    BitBtn1 = makeGlyphButton(this, QStringLiteral("OK"), QStringLiteral(":/art/glyph-ok.svg"),
                              QRect(232, 100, 81, 25));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

// Both labels must get the same text, or the shadow would show another number; until the first
// call both read "0".
void TGameOverForm::setScore(const QString& text) {
    Label2->setText(text);
    Label3->setText(text);
}

void TGameOverForm::keyPressEvent(QKeyEvent* event) {
    // No Cancel button: Escape does nothing.
    if (event->key() == Qt::Key_Escape) {
        // Returning from here keeps Escape from QDialog, which would close the dialog with
        // reject().
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace kerbona::ui
