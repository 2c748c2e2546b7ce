// What the game needs of its window: labels, indicators, timers, sounds, dialogs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kerbona::core {

// The game's three timers: the clock (1 s), the end-of-game check (100 ms), the paused clock's
// blink (500 ms).
enum class Timer { Clock, Check, Blink };

// The game's sound effects.
enum class Sound { Bad, Step, Miss, Over, Over2 };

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

    virtual void setScoreText(const std::string& text) = 0;
    virtual void setClockText(const std::string& text) = 0;
    virtual void setClockVisible(bool visible) = 0;
    virtual bool clockVisible() const = 0;
    virtual void setPauseLabelVisible(bool visible) = 0;  // "PAUSE"
    virtual void setPauseButtonCaption(const std::string& caption) = 0;
    virtual void setPauseChecked(
        bool checked) = 0;  // the pause action's check mark: the pause flag
    virtual bool pauseChecked() const = 0;
    virtual void setTimerEnabled(Timer timer, bool on) = 0;
    virtual void playSound(Sound sound) = 0;
    // The best results as they now stand, in the window's table.
    virtual void showBestResults() = 0;

    // End of a game: the game-over dialog (the score, then shown modally) and the name entry
    // (picture 0 or 1, the place text, the congratulation line). The name entry gives the text
    // in its box when closed by OK, nothing when closed otherwise.
    virtual void setGameOverScore(const std::string& scoreText) = 0;
    virtual void runGameOverDialog() = 0;
    virtual void fillNameEntry(int imageIndex, const std::string& rankText,
                               const std::string& message) = 0;
    virtual std::optional<std::string> runNameEntry() = 0;

    // The dialogs that the game pauses around.
    virtual void runSettingsDialog() = 0;
    virtual void runAboutDialog() = 0;
    virtual void runClearListDialog() = 0;
};

}  // namespace kerbona::core
