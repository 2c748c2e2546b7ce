// A QTimer that keeps the game's timer rules: switching on a running timer changes nothing.
#pragma once

#include <functional>

#include <QObject>
#include <QTimer>

namespace kerbona::ui {

// QTimer::start() restarts a running timer; the game needs the period of a running timer to go
// on undisturbed when it is switched on again (a click must not hold back the clock's second).
// Switching on a stopped timer starts a full period, switching off discards the period; QTimer
// never queues its ticks, so several that fall due while a handler runs arrive as one.
class GameTimer : public QObject {
    Q_OBJECT
public:
    GameTimer(int intervalMs, bool enabled, std::function<void()> onTick,
              QObject* parent = nullptr);

    void setEnabled(bool on);
    bool isEnabled() const { return timer_.isActive(); }
    int interval() const { return timer_.interval(); }

    // The milliseconds left of the current period, -1 while stopped.
    int remainingTime() const { return timer_.remainingTime(); }

    // Delivers one tick the way the timer does, for the tests; a stopped timer delivers none.
    void fire();

private:
    QTimer timer_;
    std::function<void()> onTick_;
};

}  // namespace kerbona::ui
