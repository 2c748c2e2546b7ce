// The confirmation before the best-results list is cleared.
#include "ui/uDelHisco.h"

#include "data/hitlist.h"
#include "ui/dialogkit.h"
#include "ui/guard.h"

namespace kerbona::ui {

TDelHiscoForm::TDelHiscoForm(QWidget* parent) : QDialog(parent) {
    makeFixedDialog(this, QStringLiteral("Lista törlése"), 305, 144);

    Image2 = makePicture(this, QStringLiteral(":/art/recyclebin.svg"), QSize(41, 33),
                         QRect(8, 8, 41, 33));
    Label1 = makeLabel(this, QStringLiteral("Biztosan törölni akarja"), 56, 12);
    Label2 = makeLabel(this, QStringLiteral("a legjobbak listáját?"), 56, 24);
    // "&Nem" is made first so that it leads the tab order and has the focus at first opening.
    BitBtn2 = makeGlyphButton(this, QStringLiteral("&Nem"), QStringLiteral(":/art/glyph-no.svg"),
                              QRect(8, 106, 145, 33));
    BitBtn1 = makeGlyphButton(this, QStringLiteral("&Igen"), QStringLiteral(":/art/glyph-ok.svg"),
                              QRect(8, 64, 145, 33));
    BitBtn1->setDefault(true);
    Bevel1 = makeSunkenFrame(this, QRect(168, 7, 132, 132));
    Image1 = makePicture(this, QStringLiteral(":/art/clipboard.svg"), QSize(130, 130),
                         QRect(169, 8, 130, 130));

    // QDialog would hand the first focus to its default button; "&Nem" is to have it.
    BitBtn2->setFocus();

    connect(BitBtn1, &QPushButton::clicked, this, &TDelHiscoForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TDelHiscoForm::BitBtn2Click);
}

void TDelHiscoForm::BitBtn1Click() {
    guarded(this, [] { data::DeleteHitList(data::kHitListFileName); });
    done(QDialog::Accepted);
}

void TDelHiscoForm::BitBtn2Click() {
    reject();  // Escape lands here too: QDialog answers it with reject()
}

}  // namespace kerbona::ui
