// The game's dialog: its fixed size, its placement and its Escape key.
#include "ui/windows/fixeddialog.h"

#include <QKeyEvent>

#include "ui/base/gamefont.h"
#include "ui/desktop/titlebar.h"

namespace kerbona::ui {

FixedDialog::FixedDialog(const QString& caption, int width, int height, Centring centring,
                         QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(gameFont());
    setFixedSize(width, height);
    setModal(true);
    placeOnScreen(this, centring, TitleBar::NoButtons);
    giveOwnTitleBar(this, TitleButtons::None);  // on Wayland
}

void FixedDialog::ensureBuilt() {
    if (built_)
        return;
    built_ = true;
    build();
}

void FixedDialog::setVisible(bool visible) {
    if (visible && !isVisible()) {
        ensureBuilt();
        awaitFrame(this);
    }
    QDialog::setVisible(visible);
}

void FixedDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // No cancel button, no answer: the dialog stays as it is.
        event->accept();
        if (cancel_ && cancel_->isVisible() && cancel_->isEnabled())
            cancel_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace kerbona::ui
