// The confirmation before the best-results list is cleared.
#include "ui/windows/clearlistdialog.h"

#include <utility>

#include <QCoreApplication>

#include "ui/widgets/controls.h"
#include "ui/windows/guard.h"

namespace kerbona::ui {

namespace {

// The window's texts, in one place, where Qt Linguist finds them under the window's name.
struct Texts {
    QString caption = QCoreApplication::translate("ClearListDialog", "Lista törlése");
    QString line1 = QCoreApplication::translate("ClearListDialog", "Biztosan törölni akarja");
    QString line2 = QCoreApplication::translate("ClearListDialog", "a legjobbak listáját?");
    QString yes = QCoreApplication::translate("ClearListDialog", "&Igen");
    QString no = QCoreApplication::translate("ClearListDialog", "&Nem");
    QString binName = QCoreApplication::translate("ClearListDialog", "Lomtár");
    QString binDescription = QCoreApplication::translate("ClearListDialog", "Egy lomtár");
    QString clipboardName = QCoreApplication::translate("ClearListDialog", "Írótábla");
    QString clipboardDescription = QCoreApplication::translate(
        "ClearListDialog", "Írótábla sárga jegyzettömbbel, rajta egy toll");
};

const Texts& texts() {
    static const Texts t;
    return t;
}

}  // namespace

ClearListDialog::ClearListDialog(DeleteList deleteList, QWidget* parent)
    : FixedDialog(texts().caption, 305, 144, Centring::WhenFirstShown, parent),
      deleteList_(std::move(deleteList)) {}

void ClearListDialog::build() {
    const Texts& t = texts();

    binPicture = makePicture(this, QStringLiteral(":/art/recyclebin.svg"), QSize(41, 33),
                             QRect(8, 8, 41, 33));
    binPicture->setAccessibleName(t.binName);
    binPicture->setAccessibleDescription(t.binDescription);
    questionLabel = makeLabel(this, t.line1, 56, 12);
    questionEndLabel = makeLabel(this, t.line2, 56, 24);
    // "&Nem" is made first so that it leads the tab order and has the focus at first opening.
    noButton =
        makeGlyphButton(this, t.no, QStringLiteral(":/art/glyph-no.svg"), QRect(8, 106, 145, 33));
    yesButton =
        makeGlyphButton(this, t.yes, QStringLiteral(":/art/glyph-ok.svg"), QRect(8, 64, 145, 33));
    yesButton->setDefault(true);
    clipboardFrame = makeSunkenFrame(this, QRect(168, 7, 132, 132));
    clipboardPicture = makePicture(this, QStringLiteral(":/art/clipboard.svg"), QSize(130, 130),
                                   QRect(169, 8, 130, 130));
    clipboardPicture->setAccessibleName(t.clipboardName);
    clipboardPicture->setAccessibleDescription(t.clipboardDescription);

    setCancelButton(noButton);  // Escape answers "&Nem"
    // QDialog would hand the first focus to its default button; "&Nem" is to have it.
    noButton->setFocus();

    connect(yesButton, &QPushButton::clicked, this, &ClearListDialog::onYesClicked);
    connect(noButton, &QPushButton::clicked, this, &ClearListDialog::onNoClicked);
}

void ClearListDialog::onYesClicked() {
    guarded(this, [this] {
        if (deleteList_)
            deleteList_();
    });
    done(QDialog::Accepted);
}

void ClearListDialog::onNoClicked() {
    reject();
}

}  // namespace kerbona::ui
