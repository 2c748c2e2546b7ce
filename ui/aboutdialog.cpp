// The About window.
#include "ui/aboutdialog.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include "ui/controls.h"
#include "ui/messagebox.h"
#include "ui/pictures.h"

namespace kerbona::ui {

namespace {

// The window's texts, in one place, where Qt Linguist finds them under the window's name.
struct Texts {
    QString caption = QCoreApplication::translate("AboutDialog", "Kerbona névjegye");
    QString platform = QCoreApplication::translate("AboutDialog", "Windows 95 / 98");
    QString version = QCoreApplication::translate("AboutDialog", "Verzió: 1.31");
    // Label3's accessible name: with the source texts it becomes "Windows 95 / 98, Verzió: 1.31".
    QString platformAndVersion = QCoreApplication::translate("AboutDialog", "%1, %2");
    QString maker =
        QCoreApplication::translate("AboutDialog", "A Kerbona a Kerbona fejlesztőinek munkája.");
    QString rights = QCoreApplication::translate("AboutDialog", "Minden jog fenntartva.");
    QString ok = QCoreApplication::translate("AboutDialog", "OK");
    // Holds the maker and rights lines again as one separately translated string, so a change to
    // either label's text has to be made here too.
    QString credits = QCoreApplication::translate(
        "AboutDialog", "A Kerbona a Kerbona fejlesztőinek munkája.\nMinden jog fenntartva.");
    QString appTitle = QCoreApplication::translate("AboutDialog", "Kerbona");
    QString iconName = QCoreApplication::translate("AboutDialog", "Huszár");
    QString iconDescription = QCoreApplication::translate(
        "AboutDialog", "A program ikonja: sötétvörös huszár sakkfigura");
    QString wordMarkName = QCoreApplication::translate("AboutDialog", "Kerbona");
    QString wordMarkDescription =
        QCoreApplication::translate("AboutDialog", "A program neve fekete, félkövér betűkkel");
};

// The texts are looked up at the first call, which the dialog's constructor makes for its caption,
// and then kept until the program ends. A translator has to be installed before that; one
// installed later changes nothing here.
const Texts& texts() {
    static const Texts t;
    return t;
}

}  // namespace

// The signal goes out first, so a directly connected slot runs to its end before QLabel handles
// the press.
void WordMark::mousePressEvent(QMouseEvent* event) {
    emit pressed(event->button(), event->modifiers());
    QLabel::mousePressEvent(event);
}

// Creates no controls: the member pointers stay null until build() has run.
AboutDialog::AboutDialog(QWidget* parent)
    : FixedDialog(texts().caption, 294, 232, Centring::WhenFirstShown, parent) {}

void AboutDialog::build() {
    const Texts& t = texts();

    Image2 =
        makePicture(this, QStringLiteral(":/art/knight.svg"), QSize(32, 32), QRect(8, 8, 33, 33));
    Image2->setAccessibleName(t.iconName);
    Image2->setAccessibleDescription(t.iconDescription);
    // The dialog, as parent, owns the word-mark and deletes it.
    Image1 = new WordMark(this);
    Image1->setGeometry(56, 8, 145, 60);
    setPictureOnFirstShow(Image1, QStringLiteral(":/art/wordmark.svg"), QSize(145, 60));
    Image1->setAttribute(Qt::WA_TranslucentBackground);
    Image1->setAccessibleName(t.wordMarkName);
    Image1->setAccessibleDescription(t.wordMarkDescription);
    Label3 = makeLabel(this, t.platform, 56, 72, 13);
    Label4 = makeLabel(this, t.version, 56, 88, 13);
    // A screen reader reads a dialog's loose texts of three words or more; the version's two
    // words are read with the line above, which they complete.
    Label3->setAccessibleName(t.platformAndVersion.arg(t.platform, t.version));
    Bevel1 = makeSunkenFrame(this, QRect(56, 144, 233, 2));
    // Made empty here; FormCreate gives it the maker's text.
    Label1 = makeLabel(this, QString(), 56, 152);
    Label2 = makeLabel(this, t.rights, 56, 168);
    BitBtn1 =
        makeGlyphButton(this, t.ok, QStringLiteral(":/art/glyph-ok.svg"), QRect(216, 200, 73, 25));
    // Enter then presses OK, even while the focus is on no button.
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Image1, &WordMark::pressed, this, &AboutDialog::Image1MouseDown);

    // Has to come after Label1 is made, since FormCreate writes through that pointer.
    FormCreate();
}

void AboutDialog::FormCreate() {
    Label1->setText(texts().maker);
    // The label was made for an empty text and no layout manages it, so it has to be fitted to the
    // new one or the sentence could be cut off.
    Label1->adjustSize();
}

// Receives every press on the word-mark and shows the credits for one combination. Shift+right and
// Ctrl+Shift+right pass; a plain right press or Shift+left returns at once.
void AboutDialog::Image1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    // Ctrl and Alt may be held as well; only the right button with Shift counts.
    if (button != Qt::RightButton || !(modifiers & Qt::ShiftModifier))
        return;
    showMessage(this, QMessageBox::NoIcon, texts().appTitle, texts().credits);
}

}  // namespace kerbona::ui
