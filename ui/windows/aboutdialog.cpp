// The About window.
#include "ui/windows/aboutdialog.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include "ui/base/pictures.h"
#include "ui/widgets/controls.h"
#include "ui/windows/messagebox.h"

namespace kerbona::ui {

namespace {

// The window's texts, in one place, where Qt Linguist finds them under the window's name.
struct Texts {
    // Translations are looked up by context and source text together, so editing a Hungarian
    // literal or the "AboutDialog" context loses its translation until the translation files
    // follow.
    QString caption = QCoreApplication::translate("AboutDialog", "Kerbona névjegye");
    QString platform = QCoreApplication::translate("AboutDialog", "Windows 95 / 98");
    QString version = QCoreApplication::translate("AboutDialog", "Verzió: 1.31");
    // Filled in build() to give "Windows 95 / 98, Verzió: 1.31"; a translation has to keep both
    // place markers.
    QString platformAndVersion = QCoreApplication::translate("AboutDialog", "%1, %2");
    QString maker =
        QCoreApplication::translate("AboutDialog", "A Kerbona a Kerbona fejlesztőinek munkája.");
    QString rights = QCoreApplication::translate("AboutDialog", "Minden jog fenntartva.");
    QString ok = QCoreApplication::translate("AboutDialog", "OK");
    // Repeats the sentences of maker and rights as one separately translated string, so a change
    // of wording has to be made in both places.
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

// Built at the first call, which the AboutDialog constructor makes for its caption. A translator
// installed after that no longer changes these texts.
const Texts& texts() {
    static const Texts t;
    return t;
}

}  // namespace

// The signal goes out before QLabel handles the press. When it opens the credits, the base handler
// runs only after that message box is closed.
void WordMark::mousePressEvent(QMouseEvent* event) {
    emit pressed(event->button(), event->modifiers());
    QLabel::mousePressEvent(event);
}

AboutDialog::AboutDialog(QWidget* parent)
    : FixedDialog(texts().caption, 294, 232, Centring::WhenFirstShown, parent) {}

// Runs once, through ensureBuilt(); until then the control pointers are null. The dialog, as
// parent, owns and deletes the controls.
void AboutDialog::build() {
    const Texts& t = texts();

    knightPicture =
        makePicture(this, QStringLiteral(":/art/knight.svg"), QSize(32, 32), QRect(8, 8, 33, 33));
    knightPicture->setAccessibleName(t.iconName);
    knightPicture->setAccessibleDescription(t.iconDescription);
    wordMark = new WordMark(this);
    wordMark->setGeometry(56, 8, 145, 60);
    // makePicture() creates a plain QLabel, which has no pressed signal, so the picture is
    // attached to the WordMark separately.
    setPictureOnFirstShow(wordMark, QStringLiteral(":/art/wordmark.svg"), QSize(145, 60));
    wordMark->setAttribute(Qt::WA_TranslucentBackground);
    wordMark->setAccessibleName(t.wordMarkName);
    wordMark->setAccessibleDescription(t.wordMarkDescription);
    platformLabel = makeLabel(this, t.platform, 56, 72, 13);
    versionLabel = makeLabel(this, t.version, 56, 88, 13);
    // A screen reader reads a dialog's loose texts of three words or more; the version's two
    // words are read with the line above, which they complete.
    platformLabel->setAccessibleName(t.platformAndVersion.arg(t.platform, t.version));
    // A height of 2 makes makeSunkenFrame() draw a rule instead of a box. It ends at x = 289,
    // level with the OK button (216 + 73).
    separator = makeSunkenFrame(this, QRect(56, 144, 233, 2));
    makerLabel = makeLabel(this, QString(), 56, 152);
    rightsLabel = makeLabel(this, t.rights, 56, 168);
    okButton =
        makeGlyphButton(this, t.ok, QStringLiteral(":/art/glyph-ok.svg"), QRect(216, 200, 73, 25));
    // Enter presses OK. No cancel button is set, so FixedDialog swallows a plain Escape.
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(wordMark, &WordMark::pressed, this, &AboutDialog::onWordMarkPressed);

    // Must follow the creation of makerLabel, which starts out empty.
    showMaker();
}

// The label was sized to an empty text, so it has to be resized once the real one is in.
void AboutDialog::showMaker() {
    makerLabel->setText(texts().maker);
    makerLabel->adjustSize();
}

void AboutDialog::onWordMarkPressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    // Ctrl and Alt may be held as well; only the right button with Shift counts.
    if (button != Qt::RightButton || !(modifiers & Qt::ShiftModifier))
        return;
    // Blocks in the message box's own event loop until the user closes it.
    showMessage(this, QMessageBox::NoIcon, texts().appTitle, texts().credits);
}

}  // namespace kerbona::ui
