// The name entry for a new best result.
#include "ui/nameentrydialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QPalette>
#include <QTimer>

#include "ui/controls.h"
#include "ui/gamefont.h"
#include "ui/pictures.h"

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

    Bevel1 = makeSunkenFrame(this, QRect(232, 8, 112, 112));
    Label1 = makeLabel(this, QString(), 8, 8);
    Label2 = makeLabel(this, t.prompt, 8, 24);
    Image1 = makePicture(this, QString(), QSize(110, 110), QRect(233, 9, 110, 110));

    auto* shape = new QFrame(this);
    shape->setGeometry(8, 48, 215, 26);
    shape->setStyleSheet(QStringLiteral("background: white; border: 1px solid black;"));
    Shape1 = shape;

    Label3 = makeLabel(this, QStringLiteral("0"), 235, 80, 32, true);
    Label3->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(9, 49, 213, 24);
    Edit1->setFrame(false);
    Edit1->setFont(gameFont(16, true));
    Edit1->setMaxLength(20);
    Edit1->setAccessibleName(t.nameBox);
    // The selection stays visible when the box does not have the focus.
    QPalette palette = Edit1->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    }
    Edit1->setPalette(palette);
    Edit1->installEventFilter(this);

    BitBtn1 =
        makeGlyphButton(this, t.ok, QStringLiteral(":/art/glyph-ok.svg"), QRect(80, 88, 73, 33));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

void NameEntryDialog::fill(int imageIndex, const QString& rankText, const QString& message) {
    ensureBuilt();
    imageIndex_ = imageIndex == 1 ? 1 : 0;
    // Drawn the first time the dialog is filled, not when it is built at start-up.
    if (ImageList1[0].isNull()) {
        ImageList1[0] = svgPixmap(QStringLiteral(":/art/okay.svg"), QSize(110, 110));
        ImageList1[1] = svgPixmap(QStringLiteral(":/art/thumbsup.svg"), QSize(110, 110));
    }
    Image1->clear();
    Image1->setPixmap(ImageList1[imageIndex_]);
    const Texts& t = texts();
    Image1->setAccessibleName(imageIndex_ == 1 ? t.thumbsUpName : t.okayName);
    Image1->setAccessibleDescription(imageIndex_ == 1 ? t.thumbsUpDescription : t.okayDescription);
    Label3->setText(rankText);
    // The first place shows no number over its picture, but it is a place all the same.
    Label3->setAccessibleName(t.place.arg(rankText.isEmpty() ? QStringLiteral("1.") : rankText));
    Label3->adjustSize();
    Label3->raise();
    Label1->setText(message);
    Label1->adjustSize();
}

std::optional<std::string> NameEntryDialog::ask() {
    if (exec() != QDialog::Accepted)
        return std::nullopt;  // closed by the window system rather than by OK
    return Edit1->text().toStdString();
}

bool NameEntryDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::FocusIn) {
        // Typing replaces the name left from the last time; a mouse press would place the
        // cursor after this, so select again once it has been handled.
        Edit1->selectAll();
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) {
            QTimer::singleShot(0, Edit1, &QLineEdit::selectAll);
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kerbona::ui
