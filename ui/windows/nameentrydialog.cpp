// The name entry for a new best result.
#include "ui/windows/nameentrydialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QPalette>
#include <QTimer>

#include "ui/base/gamefont.h"
#include "ui/base/pictures.h"
#include "ui/widgets/controls.h"

namespace kerbona::ui {

namespace {

// The window's texts, in one place, where Qt Linguist finds them under the window's name.
struct Texts {
    QString caption = QCoreApplication::translate("NameEntryDialog", "Gratula!");
    QString prompt =
        QCoreApplication::translate("NameEntryDialog", "Írja be a nevét és üssön ENTER-t!");
    QString ok = QCoreApplication::translate("NameEntryDialog", "OK");
    QString nameBox = QCoreApplication::translate("NameEntryDialog", "Játékosnév");
    QString okayName = QCoreApplication::translate("NameEntryDialog", "Rendben jel");
    QString okayDescription = QCoreApplication::translate(
        "NameEntryDialog", "Kéz, amely hüvelyk- és mutatóujjával kört formál, kék háttér előtt");
    QString thumbsUpName =
        QCoreApplication::translate("NameEntryDialog", "Felfelé tartott hüvelykujj");
    // The place as a screen reader reads it; %1 is "1." to "10.".
    QString place = QCoreApplication::translate("NameEntryDialog", "Helyezés a listán: %1");
    QString thumbsUpDescription = QCoreApplication::translate(
        "NameEntryDialog", "Kéz felfelé tartott hüvelykujjal, kékeszöld háttér előtt");
};

const Texts& texts() {
    static const Texts t;
    return t;
}

}  // namespace

NameEntryDialog::NameEntryDialog(QWidget* parent)
    : FixedDialog(texts().caption, 351, 129, Centring::WhenFirstShown, parent) {}

void NameEntryDialog::build() {
    const Texts& t = texts();

    pictureFrame = makeSunkenFrame(this, QRect(232, 8, 112, 112));
    messageLabel = makeLabel(this, QString(), 8, 8);
    promptLabel = makeLabel(this, t.prompt, 8, 24);
    handPicture = makePicture(this, QString(), QSize(110, 110), QRect(233, 9, 110, 110));

    auto* shape = new QFrame(this);
    shape->setGeometry(8, 48, 215, 26);
    shape->setStyleSheet(QStringLiteral("background: white; border: 1px solid black;"));
    nameFrame = shape;

    placeLabel = makeLabel(this, QStringLiteral("0"), 235, 80, 32, true);
    placeLabel->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    nameEdit = new QLineEdit(this);
    nameEdit->setGeometry(9, 49, 213, 24);
    nameEdit->setFrame(false);
    nameEdit->setFont(gameFont(16, true));
    nameEdit->setMaxLength(20);
    nameEdit->setAccessibleName(t.nameBox);
    // The selection stays visible when the box does not have the focus.
    QPalette palette = nameEdit->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    }
    nameEdit->setPalette(palette);
    nameEdit->installEventFilter(this);

    okButton =
        makeGlyphButton(this, t.ok, QStringLiteral(":/art/glyph-ok.svg"), QRect(80, 88, 73, 33));
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
}

void NameEntryDialog::fill(int imageIndex, const QString& rankText, const QString& message) {
    ensureBuilt();
    imageIndex_ = imageIndex == 1 ? 1 : 0;
    // Drawn the first time the dialog is filled, not when it is built at start-up.
    if (handPictures[0].isNull()) {
        handPictures[0] = svgPixmap(QStringLiteral(":/art/okay.svg"), QSize(110, 110));
        handPictures[1] = svgPixmap(QStringLiteral(":/art/thumbsup.svg"), QSize(110, 110));
    }
    handPicture->clear();
    handPicture->setPixmap(handPictures[imageIndex_]);
    const Texts& t = texts();
    handPicture->setAccessibleName(imageIndex_ == 1 ? t.thumbsUpName : t.okayName);
    handPicture->setAccessibleDescription(imageIndex_ == 1 ? t.thumbsUpDescription
                                                           : t.okayDescription);
    placeLabel->setText(rankText);
    // The first place shows no number over its picture, but it is a place all the same.
    placeLabel->setAccessibleName(
        t.place.arg(rankText.isEmpty() ? QStringLiteral("1.") : rankText));
    placeLabel->adjustSize();
    placeLabel->raise();
    messageLabel->setText(message);
    messageLabel->adjustSize();
}

std::optional<std::string> NameEntryDialog::ask() {
    if (exec() != QDialog::Accepted)
        return std::nullopt;  // closed by the window system rather than by OK
    return nameEdit->text().toStdString();
}

bool NameEntryDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == nameEdit && event->type() == QEvent::FocusIn) {
        // Typing replaces the name left from the last time; a mouse press would place the
        // cursor after this, so select again once it has been handled.
        nameEdit->selectAll();
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) {
            QTimer::singleShot(0, nameEdit, &QLineEdit::selectAll);
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kerbona::ui
