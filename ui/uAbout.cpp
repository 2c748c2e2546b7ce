// The About window.
#include "ui/uAbout.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>

#include "ui/dialogkit.h"

namespace kerbona::ui {

// The signal is delivered at once, so a slot that opens a modal box, as Image1MouseDown() does,
// holds back QLabel's own handling until that box closes.
void WordMark::mousePressEvent(QMouseEvent* event) {
    emit pressed(event->button(), event->modifiers());
    QLabel::mousePressEvent(event);
}

TAboutWindow::TAboutWindow(QWidget* parent) : QDialog(parent) {
    makeFixedDialog(this, QStringLiteral("Kerbona névjegye"), 294, 232);

    Image2 =
        makePicture(this, QStringLiteral(":/art/knight.svg"), QSize(32, 32), QRect(8, 8, 33, 33));
    Image1 = new WordMark(this);
    Image1->setGeometry(56, 8, 145, 60);
    Image1->setPixmap(svgPixmap(QStringLiteral(":/art/wordmark.svg"), QSize(145, 60)));
    Image1->setAttribute(Qt::WA_TranslucentBackground);
    Label3 = makeLabel(this, QStringLiteral("Windows 95 / 98"), 56, 72, 13);
    Label4 = makeLabel(this, QStringLiteral("Verzió: 1.31"), 56, 88, 13);
    Bevel1 = makeSunkenFrame(this, QRect(56, 144, 233, 2));
    Label1 = makeLabel(this, QString(), 56, 152);
    Label2 = makeLabel(this, QStringLiteral("Minden jog fenntartva."), 56, 168);
    BitBtn1 = makeGlyphButton(this, QStringLiteral("OK"), QStringLiteral(":/art/glyph-ok.svg"),
                              QRect(216, 200, 73, 25));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Image1, &WordMark::pressed, this, &TAboutWindow::Image1MouseDown);

    // Has to follow the creation of the labels: FormCreate() writes through Label1, which has no
    // value until makeLabel() has run.
    FormCreate();
}

void TAboutWindow::FormCreate() {
    Label1->setText(QStringLiteral("A Kerbona a Kerbona fejlesztőinek munkája."));
    // Label1 was made with an empty text, so without a new size the sentence would be cut off.
    Label1->adjustSize();
}

// The modifiers are tested as a mask: the right button with Shift+Ctrl passes, the left button
// with Shift does not.
void TAboutWindow::Image1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    // Ctrl and Alt may be held as well; only the right button with Shift counts.
    if (button != Qt::RightButton || !(modifiers & Qt::ShiftModifier))
        return;
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Kerbona"),
                    QStringLiteral("A Kerbona a Kerbona fejlesztőinek munkája.\n"
                                   "Minden jog fenntartva."),
                    QMessageBox::Ok, this);
    box.exec();
}

// QDialog would answer Escape with reject() and close the window; other keys go on to it, so Enter
// still presses the default button BitBtn1.
void TAboutWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {  // only an OK button: Escape does nothing
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace kerbona::ui
