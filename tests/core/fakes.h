// Test doubles for the core: a recording window, a manual clock with the timer rules, scripted
// chance.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/game.h"
#include "core/random.h"
#include "core/window.h"
#include "data/ioerror.h"
#include "data/settingsinforce.h"

namespace kerbona::core::testing {

// Time for the three timers, by hand. Switching on a running timer changes nothing, switching on
// a stopped one starts a full period, switching off discards the period, ticks never queue.
class ManualClock {
public:
    std::function<void(Timer)> fire;

    void setEnabled(Timer id, bool on) {
        Period& t = timers_[index(id)];
        if (on && !t.on) {
            t.on = true;
            t.due = now_ + t.period;
        } else if (!on) {
            t.on = false;
        }
    }
    bool isOn(Timer id) const { return timers_[index(id)].on; }
    std::int64_t now() const { return now_; }

    // Delivers every tick that falls due within ms, in time order; the clock before the check
    // before the blink when they fall due together. A handler may advance the clock itself (a modal
    // dialog whose loop goes on delivering ticks).
    void advance(std::int64_t ms) {
        const std::int64_t target = now_ + ms;
        for (;;) {
            int next = -1;
            for (int i = 0; i < 3; ++i) {
                const Period& t = timers_[i];
                if (t.on && t.due <= target && (next < 0 || t.due < timers_[next].due))
                    next = i;
            }
            if (next < 0)
                break;
            Period& t = timers_[next];
            now_ = t.due;
            t.due = now_ + t.period;
            if (fire)
                fire(static_cast<Timer>(next));
        }
        if (now_ < target)
            now_ = target;
    }

private:
    struct Period {
        std::int64_t period;
        bool on = false;
        std::int64_t due = 0;
    };
    static int index(Timer id) { return static_cast<int>(id); }

    std::int64_t now_ = 0;
    std::array<Period, 3> timers_{{{1000}, {100}, {500}}};
};

// Whole numbers 1..10 from a script; once the script runs out, from a seeded engine when one was
// given, otherwise the test fails.
class ScriptedRandom final : public RandomSource {
public:
    ScriptedRandom() = default;
    explicit ScriptedRandom(std::uint32_t seed) : engine_(seed) {}

    void push(std::initializer_list<int> values) { script_.insert(script_.end(), values); }
    void pushRepeated(int value, int times) { script_.insert(script_.end(), times, value); }
    std::size_t left() const { return script_.size(); }

    void reseed() override { ++reseeds; }
    int draw() override {
        ++draws;
        if (!script_.empty()) {
            const int v = script_.front();
            script_.pop_front();
            return v;
        }
        if (engine_)
            return std::uniform_int_distribution<int>(1, 10)(*engine_);
        ADD_FAILURE() << "the scripted random source ran out";
        return 1;
    }

    int draws = 0;
    int reseeds = 0;

private:
    std::deque<int> script_;
    std::optional<std::mt19937> engine_;
};

// Records everything the core asks of its window; holds the settings in force and a best-results
// list that ranks like the real one (a score must beat an entry to take its place).
class FakeWindow final : public Window, public BestResults {
public:
    FakeWindow() {
        for (int i = 0; i < 10; ++i)
            hitScores[i] = 1000 - 100 * i;
        clock.fire = [this](Timer id) {
            if (!game)
                return;
            switch (id) {
                case Timer::Clock:
                    game->tickClock();
                    break;
                case Timer::Check:
                    game->tickCheck();
                    break;
                case Timer::Blink:
                    game->tickBlink();
                    break;
            }
        };
    }

    void squareChanged(int row, int col) override {
        changed.emplace_back(row, col);
        if (onSquareChanged)
            onSquareChanged(row, col);
    }
    void knightArrived(int row, int col) override { arrivals.emplace_back(row, col); }
    void setScoreText(const std::string& text) override { scoreText = text; }
    void setClockText(const std::string& text) override {
        clockText = text;
        clockTexts.push_back(text);
    }
    void setClockVisible(bool visible) override { clockShown = visible; }
    bool clockVisible() const override { return clockShown; }
    void setPauseLabelVisible(bool visible) override { pauseLabelShown = visible; }
    void setPauseButtonCaption(const std::string& caption) override { pauseCaption = caption; }
    void setPauseChecked(bool checked) override { pauseFlag = checked; }
    bool pauseChecked() const override { return pauseFlag; }
    void setTimerEnabled(Timer timer, bool on) override { clock.setEnabled(timer, on); }
    void playSound(Sound sound) override {
        static constexpr const char* kNames[] = {"Bad", "Step", "Miss", "Over", "Over2"};
        sounds.push_back(sound);
        log.push_back(std::string("sound ") + kNames[static_cast<int>(sound)]);
        gamesOver += sound == Sound::Over;
    }
    std::uint8_t rankOf(std::int32_t score) const override {
        log.push_back("rankOf");
        hitRankAt = clock.now();
        std::uint8_t rank = 11;
        for (int i = 9; i >= 0; --i) {
            if (score > hitScores[i])
                rank = static_cast<std::uint8_t>(i + 1);
        }
        return rank;
    }
    void insert(std::uint8_t place, const std::string& playerName, std::int32_t score,
                std::uint8_t mins, std::uint8_t secs) override {
        log.push_back("insert " + std::to_string(place) + " " + playerName + " " +
                      std::to_string(score) + " " + std::to_string(mins) + ":" +
                      std::to_string(secs));
        for (int i = 9; i >= place; --i)
            hitScores[i] = hitScores[i - 1];
        hitScores[place - 1] = score;
    }
    void showBestResults() override { log.push_back("showBestResults"); }
    void keep() override { ++keeps; }
    void reload() override {
        log.push_back("reload");
        if (failLoad)
            throw data::IoError("Read beyond end of file");
    }

    void setGameOverScore(const std::string& scoreText) override {
        log.push_back("GameOverScore " + scoreText);
    }
    void runGameOverDialog() override {
        log.push_back("runGameOverDialog");
        if (duringDialog)
            duringDialog();
    }
    void fillNameEntry(int imageIndex, const std::string& rankText,
                       const std::string& message) override {
        log.push_back("fillNameEntry " + std::to_string(imageIndex) + " [" + rankText + "] " +
                      message);
    }
    std::optional<std::string> runNameEntry() override {
        log.push_back("runNameEntry");
        if (duringDialog)
            duringDialog();
        return nameTyped;
    }
    void runSettingsDialog() override {
        log.push_back("runSettingsDialog");
        if (duringDialog)
            duringDialog();
    }
    void runAboutDialog() override {
        log.push_back("runAboutDialog");
        if (duringDialog)
            duringDialog();
    }
    void runClearListDialog() override {
        log.push_back("runClearListDialog");
        if (duringDialog)
            duringDialog();
    }

    // What the test sets up.
    data::SettingsInForce live;
    ManualClock clock;
    Game* game = nullptr;
    std::optional<std::string> nameTyped = "Anna";  // nothing: closed otherwise than by OK
    bool failLoad = false;
    std::function<void()> duringDialog;  // runs while a modal dialog is open
    std::function<void(int, int)> onSquareChanged;

    // What the core did.
    std::vector<std::pair<int, int>> changed;
    std::vector<std::pair<int, int>> arrivals;
    std::vector<Sound> sounds;
    mutable std::vector<std::string> log;  // rankOf logs too
    std::vector<std::string> clockTexts;
    std::array<std::int32_t, 10> hitScores{};
    mutable std::int64_t hitRankAt = -1;
    int gamesOver = 0;
    int keeps = 0;  // the list written to its file
    std::string scoreText;
    std::string clockText;
    std::string pauseCaption = "S&zünet";
    bool clockShown = true;
    bool pauseLabelShown = false;
    bool pauseFlag = false;

    int countInLog(const std::string& entry) const {
        int n = 0;
        for (const auto& e : log)
            n += e == entry;
        return n;
    }
};

// A window, a random source and a game wired together.
struct Table {
    FakeWindow window;
    ScriptedRandom random;
    Game game{window, window, window.live, random};

    Table() { window.game = &game; }
    explicit Table(std::uint32_t seed) : random(seed) { window.game = &game; }

    // A game the computer opens with its knight on (row, col).
    void computerOpensAt(int row, int col) {
        window.live.setStartMode(1);
        random.push({row, col});
        game.newGame();
    }
    void playerOpens() {
        window.live.setStartMode(0);
        game.newGame();
    }

    const Square& sq(int row, int col) const { return game.squares().at(row, col); }
    int downCount() const {
        int n = 0;
        for (int r = 1; r <= 10; ++r) {
            for (int c = 1; c <= 10; ++c)
                n += sq(r, c).down;
        }
        return n;
    }
    std::set<std::pair<int, int>> hintSquares() const {
        std::set<std::pair<int, int>> out;
        for (int r = 1; r <= 10; ++r) {
            for (int c = 1; c <= 10; ++c) {
                if (sq(r, c).colour == CaptionColour::White)
                    out.insert({r, c});
            }
        }
        return out;
    }
    // Marks every board square but the listed ones taken, as if visited or removed.
    void takeAllBut(std::initializer_list<std::pair<int, int>> free) {
        for (int r = 1; r <= 10; ++r) {
            for (int c = 1; c <= 10; ++c)
                game.taken(r, c) = 1;
        }
        for (auto [r, c] : free)
            game.taken(r, c) = 0;
    }
};

}  // namespace kerbona::core::testing
