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
    std::function<void(TimerId)> fire;

    void setEnabled(TimerId id, bool on) {
        Timer& t = timers_[index(id)];
        if (on && !t.on) {
            t.on = true;
            t.due = now_ + t.period;
        } else if (!on) {
            t.on = false;
        }
    }
    bool isOn(TimerId id) const { return timers_[index(id)].on; }
    std::int64_t now() const { return now_; }

    // Delivers every tick that falls due within ms, in time order; Timer1 before Timer2 before
    // Timer3 when they fall due together. A handler may advance the clock itself (a modal dialog
    // whose loop goes on delivering ticks).
    void advance(std::int64_t ms) {
        const std::int64_t target = now_ + ms;
        for (;;) {
            int next = -1;
            for (int i = 0; i < 3; ++i) {
                const Timer& t = timers_[i];
                if (t.on && t.due <= target && (next < 0 || t.due < timers_[next].due))
                    next = i;
            }
            if (next < 0)
                break;
            Timer& t = timers_[next];
            now_ = t.due;
            t.due = now_ + t.period;
            if (fire)
                fire(static_cast<TimerId>(next));
        }
        if (now_ < target)
            now_ = target;
    }

private:
    struct Timer {
        std::int64_t period;
        bool on = false;
        std::int64_t due = 0;
    };
    static int index(TimerId id) { return static_cast<int>(id); }

    std::int64_t now_ = 0;
    std::array<Timer, 3> timers_{{{1000}, {100}, {500}}};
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
class FakeWindow final : public Window {
public:
    FakeWindow() {
        for (int i = 0; i < 10; ++i)
            hitScores[i] = 1000 - 100 * i;
        clock.fire = [this](TimerId id) {
            if (!game)
                return;
            switch (id) {
                case TimerId::Timer1:
                    game->Timer1Timer();
                    break;
                case TimerId::Timer2:
                    game->CheckGameOVer();
                    break;
                case TimerId::Timer3:
                    game->Timer3Timer();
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
    void setTimerEnabled(TimerId timer, bool on) override { clock.setEnabled(timer, on); }
    void PlayWave(const std::string& name) override {
        waves.push_back(name);
        log.push_back("wave " + name);
        gamesOver += name == "over";
    }
    const data::SettingsInForce& settings() const override { return live; }

    std::uint8_t HitRank(std::int32_t score) override {
        log.push_back("HitRank");
        hitRankAt = clock.now();
        std::uint8_t rank = 11;
        for (int i = 9; i >= 0; --i) {
            if (score > hitScores[i])
                rank = static_cast<std::uint8_t>(i + 1);
        }
        return rank;
    }
    void InsertHit(std::uint8_t place, const std::string& playerName, std::int32_t score,
                   std::uint8_t mins, std::uint8_t secs) override {
        log.push_back("InsertHit " + std::to_string(place) + " " + playerName + " " +
                      std::to_string(score) + " " + std::to_string(mins) + ":" +
                      std::to_string(secs));
        for (int i = 9; i >= place; --i)
            hitScores[i] = hitScores[i - 1];
        hitScores[place - 1] = score;
    }
    void ShowHitList() override { log.push_back("ShowHitList"); }
    void LoadHitList() override {
        log.push_back("LoadHitList");
        if (failLoad)
            throw data::IoError("Read beyond end of file");
    }

    void setGameOverScore(const std::string& scoreText) override {
        log.push_back("GameOverScore " + scoreText);
    }
    void execGameOver() override {
        log.push_back("execGameOver");
        if (duringDialog)
            duringDialog();
    }
    void fillListInput(int imageIndex, const std::string& rankText,
                       const std::string& message) override {
        log.push_back("ListInput " + std::to_string(imageIndex) + " [" + rankText + "] " + message);
    }
    void execListInput(std::string& playerName) override {
        log.push_back("execListInput");
        playerName = nameTyped;
        if (duringDialog)
            duringDialog();
    }
    void execOptions() override {
        log.push_back("execOptions");
        if (duringDialog)
            duringDialog();
    }
    void execAbout() override {
        log.push_back("execAbout");
        if (duringDialog)
            duringDialog();
    }
    void execDelHisco() override {
        log.push_back("execDelHisco");
        if (duringDialog)
            duringDialog();
    }

    // What the test sets up.
    data::SettingsInForce live;
    ManualClock clock;
    Game* game = nullptr;
    std::string nameTyped = "Anna";
    bool failLoad = false;
    std::function<void()> duringDialog;  // runs while a modal dialog is open
    std::function<void(int, int)> onSquareChanged;

    // What the core did.
    std::vector<std::pair<int, int>> changed;
    std::vector<std::pair<int, int>> arrivals;
    std::vector<std::string> waves;
    std::vector<std::string> log;
    std::vector<std::string> clockTexts;
    std::array<std::int32_t, 10> hitScores{};
    std::int64_t hitRankAt = -1;
    int gamesOver = 0;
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
    Game game{window, random};

    Table() { window.game = &game; }
    explicit Table(std::uint32_t seed) : random(seed) { window.game = &game; }

    // A game the computer opens with its knight on (row, col).
    void computerOpensAt(int row, int col) {
        window.live.setStartMode(1);
        random.push({row, col});
        game.InitAndRun();
    }
    void playerOpens() {
        window.live.setStartMode(0);
        game.InitAndRun();
    }

    const Square& sq(int row, int col) const { return game.squares().at(row, col); }
    int downCount() const {
        int n = 0;
        for (int r = 1; r <= 10; ++r) {
            for (int c = 1; c <= 10; ++c)
                n += sq(r, c).Down;
        }
        return n;
    }
    std::set<std::pair<int, int>> hintSquares() const {
        std::set<std::pair<int, int>> out;
        for (int r = 1; r <= 10; ++r) {
            for (int c = 1; c <= 10; ++c) {
                if (sq(r, c).Colour == CaptionColour::White)
                    out.insert({r, c});
            }
        }
        return out;
    }
    // Marks every board square but the listed ones taken, as if visited or removed.
    void takeAllBut(std::initializer_list<std::pair<int, int>> free) {
        for (int r = 1; r <= 10; ++r) {
            for (int c = 1; c <= 10; ++c)
                game.Taken(r, c) = 1;
        }
        for (auto [r, c] : free)
            game.Taken(r, c) = 0;
    }
};

}  // namespace kerbona::core::testing
