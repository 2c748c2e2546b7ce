// The Alt key beside the accessibility bridge: Alt and a letter open a menu as a shortcut, at
// once, while the bridge still holds the Alt press until the screen reader has seen it; delivered
// late, into the open menu, that press would close it again.
#pragma once

#include <initializer_list>

#include <QObject>

class QEvent;
class QMenu;
class QWidget;

namespace kerbona::ui {

// A menu opened while its Alt press is still on the way does not get that press.
class AltKeyGuard : public QObject {
    Q_OBJECT
public:
    // Counts the Alt presses Qt offers as shortcuts to `keyboardWidget`, where the window's keys
    // go, against those the window is delivered; watches the opening of each of `menus`.
    AltKeyGuard(QWidget* window, QWidget* keyboardWidget, std::initializer_list<QMenu*> menus);

    // Watches the key presses delivered to the window's own native window, once it has one.
    void watchWindowHandle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QWidget* keyboardWidget_;
    // Alt presses that Qt has offered as shortcuts, and those delivered as key presses.
    int altOffered_ = 0;
    int altDelivered_ = 0;
    bool lateAlt_ = false;
    bool watchingWindow_ = false;
};

}  // namespace kerbona::ui
