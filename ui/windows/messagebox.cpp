// The game's message box, centred once its size is settled.
#include "ui/windows/messagebox.h"

#include <QAbstractButton>
#include <QShowEvent>

#include "ui/base/gamefont.h"
#include "ui/base/pictures.h"
#include "ui/desktop/titlebar.h"
#include "ui/desktop/windowplacement.h"

namespace kerbona::ui {

namespace {

// A message box that is centred once its own show handler has settled its size.
class GameMessageBox : public QMessageBox {
public:
    GameMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                   QWidget* parent)
        : QMessageBox(icon, title, text, QMessageBox::Ok, parent) {
        placeOnScreen(this, Centring::EveryTimeShown);
        placeFromShowHandler(this);
        giveOwnTitleBar(this, TitleButtons::Close);  // on Wayland
    }

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (!event->spontaneous())
            placeNow(this);
    }
};

}  // namespace

void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                 const QString& text) {
    GameMessageBox box(icon, title, text, parent);
    box.setFont(gameFont());
    if (QAbstractButton* ok = box.button(QMessageBox::Ok)) {
        ok->setIcon(glyphIcon(QStringLiteral(":/art/glyph-ok.svg")));
        ok->setIconSize(QSize(16, 16));
    }
    box.exec();
}

}  // namespace kerbona::ui
