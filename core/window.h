// What the game needs of its window: labels, indicators, timers, sounds, dialogs, the best results.
#pragma once

#include <cstdint>
#include <string>

#include "data/settingsinforce.h"

namespace kerbona::core {

enum class TimerId { Timer1, Timer2, Timer3 };

// The window keeps the timer rules: switching on a running timer changes nothing, switching on
// a stopped one starts a full period, switching off discards the period, ticks never queue.
class Window {
public:
    virtual ~Window() = default;

    // A square's view state changed (only on a real change); draw it when the handler returns.
    virtual void squareChanged(int row, int col) = 0;
    // The knight stands on a new square, by an accepted move or the computer's opening (a refused
    // click only presses its old square again); called once that square is drawn.
    virtual void knightArrived(int row, int col) = 0;

    virtual void setScoreText(const std::string& text) = 0;  // lblpont
    virtual void setClockText(const std::string& text) = 0;  // Label2
    virtual void setClockVisible(bool visible) = 0;
    virtual bool clockVisible() const = 0;
    virtual void setPauseLabelVisible(bool visible) = 0;                 // Label4, "PAUSE"
    virtual void setPauseButtonCaption(const std::string& caption) = 0;  // SpeedButton4
    virtual void setPauseChecked(bool checked) = 0;  // Sznetindts1's check mark: the pause flag
    virtual bool pauseChecked() const = 0;
    virtual void setTimerEnabled(TimerId timer, bool on) = 0;
    virtual void PlayWave(const std::string& name) = 0;
    virtual const data::SettingsInForce& settings() const = 0;

    // The best-results list.
    virtual std::uint8_t HitRank(std::int32_t score) = 0;
    virtual void InsertHit(std::uint8_t place, const std::string& playerName, std::int32_t score,
                           std::uint8_t mins, std::uint8_t secs) = 0;
    virtual void ShowHitList() = 0;
    virtual void LoadHitList() = 0;

    // End of a game: the game-over dialog (both score labels, then shown modally) and the
    // name entry (picture 0 or 1, the place text, the congratulation line; its OK sets the name).
    virtual void setGameOverScore(const std::string& scoreText) = 0;
    virtual void execGameOver() = 0;
    virtual void fillListInput(int imageIndex, const std::string& rankText,
                               const std::string& message) = 0;
    virtual void execListInput(std::string& playerName) = 0;

    // The dialogs that the game pauses around.
    virtual void execOptions() = 0;
    virtual void execAbout() = 0;
    virtual void execDelHisco() = 0;
};

}  // namespace kerbona::core
