// Keeping a late Alt press out of the menu it opened.
#include "ui/access/altkeyguard.h"

#include <algorithm>
#include <utility>

#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>
#include <QWindow>

namespace kerbona::ui {

// The window is the guard's parent and deletes it. Only the keyboard widget is filtered from here
// on; the native window waits for watchWindowHandle.
AltKeyGuard::AltKeyGuard(QWidget* window, QWidget* keyboardWidget,
                         std::initializer_list<QMenu*> menus)
    : QObject(window), window_(window), keyboardWidget_(keyboardWidget) {
    keyboardWidget_->installEventFilter(this);
    // An offer without its delivery means the press is still to come: 1 offered and 0 delivered
    // sets the flag, 1 and 1 clears it.
    for (QMenu* menu : menus)
        connect(menu, &QMenu::aboutToShow, this,
                [this] { lateAlt_ = altOffered_ > altDelivered_; });
}

// May be called repeatedly: it does nothing until the native window exists, then installs the
// filter once.
void AltKeyGuard::watchWindowHandle() {
    if (!watchingWindow_ && window_->windowHandle()) {
        window_->windowHandle()->installEventFilter(this);
        watchingWindow_ = true;
    }
}

bool AltKeyGuard::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt &&
        !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        if (type == QEvent::ShortcutOverride && watched == keyboardWidget_) {
            ++altOffered_;
        } else if (type == QEvent::KeyPress && watched == window_->windowHandle()) {
            // Capped, because a press delivered without an offer would otherwise make the next
            // offered one look delivered already.
            altDelivered_ = std::min(altDelivered_ + 1, altOffered_);
            // Clearing the flag here swallows just one press.
            if (std::exchange(lateAlt_, false))
                return true;
        }
    } else if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) &&
               watched == window_->windowHandle()) {
        lateAlt_ = false;  // the press came before this key, and is no longer to come
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kerbona::ui
