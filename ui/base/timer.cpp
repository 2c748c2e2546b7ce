// The game's timers on QTimer.
#include "ui/base/timer.h"

#include <utility>

namespace kerbona::ui {

GameTimer::GameTimer(int intervalMs, bool enabled, std::function<void()> onTick, QObject* parent)
    : QObject(parent), onTick_(std::move(onTick)) {
    timer_.setInterval(intervalMs);
    // The clock counts whole seconds; a coarse timer may drift by up to 5 % of its period.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (onTick_)
            onTick_();
    });
    if (enabled)
        timer_.start();
}

void GameTimer::setEnabled(bool on) {
    if (on == timer_.isActive())
        return;
    if (on) {
        timer_.start();
    } else {
        timer_.stop();
    }
}

void GameTimer::fire() {
    if (timer_.isActive() && onTick_)
        onTick_();
}

}  // namespace kerbona::ui
