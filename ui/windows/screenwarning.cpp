// The small-screen warning shown at start.
#include "ui/windows/screenwarning.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include "ui/widgets/controls.h"

namespace kerbona::ui {

namespace {

// The window's texts, in one place, where Qt Linguist finds them under the window's name.
struct Texts {
    QString caption = QCoreApplication::translate("ScreenWarning", "Hiba");
    QString needs = QCoreApplication::translate(
        "ScreenWarning", "A programnak legalább 800x600-as képernyőfelbontásra van szüksége.");
    QString current = QCoreApplication::translate("ScreenWarning", "Jelenlegi képernyőfelbontás: ");
    QString warning1 = QCoreApplication::translate(
        "ScreenWarning",
        "Ha úgy dönt, hogy mégis futtatja a programot, előfordulhat, hogy az ablak bizonyos");
    QString warning2 = QCoreApplication::translate(
        "ScreenWarning", "részei nem, vagy nem teljesen látszódnak. Folytatja?");
    QString yes = QCoreApplication::translate("ScreenWarning", "&Igen");
    QString no = QCoreApplication::translate("ScreenWarning", "&Nem");
    QString monitorName = QCoreApplication::translate("ScreenWarning", "Monitor");
    QString monitorDescription =
        QCoreApplication::translate("ScreenWarning", "Monitor négy kifelé mutató piros nyíllal");
};

const Texts& texts() {
    static const Texts t;
    return t;
}

}  // namespace

ScreenWarning::ScreenWarning(QWidget* parent)
    : FixedDialog(texts().caption, 400, 145, Centring::WhenFirstShown, parent) {}

void ScreenWarning::build() {
    const Texts& t = texts();

    monitorPicture = makePicture(this, QStringLiteral(":/art/monitor.svg"), QSize(41, 33),
                                 QRect(10, 10, 41, 33));
    monitorPicture->setAccessibleName(t.monitorName);
    monitorPicture->setAccessibleDescription(t.monitorDescription);
    needsLabel = makeLabel(this, t.needs, 56, 8);
    currentLabel = makeLabel(this, t.current, 56, 32);
    resolutionLabel = makeLabel(this, QStringLiteral("000"), 200, 31, 13, true);
    warningLabel = makeLabel(this, t.warning1, 8, 64);
    questionLabel = makeLabel(this, t.warning2, 8, 80);
    // "&Nem" first in the tab order; neither button is the default, Enter presses the focused one.
    noButton = new QPushButton(t.no, this);
    noButton->setGeometry(208, 112, 75, 25);
    yesButton = new QPushButton(t.yes, this);
    yesButton->setGeometry(112, 112, 75, 25);

    connect(yesButton, &QPushButton::clicked, this, &ScreenWarning::onYesClicked);
    connect(noButton, &QPushButton::clicked, this, &ScreenWarning::onNoClicked);
}

bool ScreenWarning::tooSmall(QSize screenSize) {
    return screenSize.width() < 800 || screenSize.height() < 600;
}

void ScreenWarning::warnIfTooSmall() {
    // Without any screen there is nothing to measure, and nothing to warn about. The screen is
    // measured in the units the windows are laid out in, so 800 x 600 means at 200 % what it
    // means at 100 %: there a 1024 x 768 screen holds only 512 x 384 of the window. The size
    // shown is the same one, so it reads against the 800x600 the warning asks for.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        warnIfTooSmall(screen->size());
    }
}

void ScreenWarning::warnIfTooSmall(QSize screenSize) {
    screenSize_ = screenSize;
    if (tooSmall(screenSize))
        exec();
}

void ScreenWarning::showEvent(QShowEvent* event) {
    resolutionLabel->setText(
        QStringLiteral("%1 x %2").arg(screenSize_.width()).arg(screenSize_.height()));
    resolutionLabel->adjustSize();
    QDialog::showEvent(event);
}

void ScreenWarning::onYesClicked() {
    accept();
}

void ScreenWarning::onNoClicked() {
    endProgram_ = true;
    if (QWidget* window = parentWidget())
        window->close();
    reject();
}

}  // namespace kerbona::ui
