// Costs of the game core's hot paths: a move with its check tick, a removal tick, a whole game.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "core/bestresults.h"
#include "core/game.h"
#include "core/random.h"
#include "core/window.h"

namespace {

using kerbona::core::Game;
using kerbona::core::Timer;

// A window that keeps nothing but the settings, so only the core's own work is measured.
class QuietWindow final : public kerbona::core::Window, public kerbona::core::BestResults {
public:
    void squareChanged(int, int) override { ++changes; }
    void knightArrived(int, int) override {}
    void setScoreText(const std::string&) override {}
    void setClockText(const std::string&) override {}
    void setClockVisible(bool v) override { clockShown_ = v; }
    bool clockVisible() const override { return clockShown_; }
    void setPauseLabelVisible(bool) override {}
    void setPauseButtonCaption(const std::string&) override {}
    void setPauseChecked(bool c) override { paused_ = c; }
    bool pauseChecked() const override { return paused_; }
    void setTimerEnabled(Timer, bool) override {}
    void playSound(kerbona::core::Sound) override {}
    std::uint8_t rankOf(std::int32_t) const override { return 11; }
    void insert(std::uint8_t, const std::string&, std::int32_t, std::uint8_t,
                std::uint8_t) override {}
    void showBestResults() override {}
    void reload() override {}
    void keep() override {}
    void setGameOverScore(const std::string&) override { ++gamesOver; }
    void runGameOverDialog() override {}
    void fillNameEntry(int, const std::string&, const std::string&) override {}
    std::optional<std::string> runNameEntry() override { return std::nullopt; }
    void runSettingsDialog() override {}
    void runAboutDialog() override {}
    void runClearListDialog() override {}

    kerbona::data::SettingsInForce live;
    long changes = 0;
    long gamesOver = 0;

private:
    bool clockShown_ = true;
    bool paused_ = false;
};

class FixedRandom final : public kerbona::core::RandomSource {
public:
    explicit FixedRandom(std::uint32_t seed) : engine_(seed) {}
    void reseed() override {}
    int draw() override { return dist_(engine_); }

private:
    std::mt19937 engine_;
    std::uniform_int_distribution<int> dist_{1, 10};
};

// A knight's move from (5, 5) to (7, 6), judged and scored, then the check tick that marks the
// squares around the new position.
void AcceptedMoveWithCheckTick(benchmark::State& state) {
    QuietWindow window;
    FixedRandom random(1);
    Game game(window, window, window.live, random);
    window.live.setStartMode(0);
    game.newGame();
    game.clickSquare(5, 5);
    for (auto _ : state) {
        state.PauseTiming();
        game.newGame();
        game.clickSquare(5, 5);
        game.tickCheck();
        state.ResumeTiming();
        game.clickSquare(7, 6);
        game.tickCheck();
        benchmark::DoNotOptimize(game.score());
    }
}
BENCHMARK(AcceptedMoveWithCheckTick);

// One clock tick that falls on a removal, on a board with plenty of free squares.
void ClockTickWithRemoval(benchmark::State& state) {
    QuietWindow window;
    FixedRandom random(2);
    Game game(window, window, window.live, random);
    window.live.setRemoveInterval(1);
    window.live.setStartMode(0);
    game.newGame();
    int ticks = 0;
    for (auto _ : state) {
        if (++ticks == 50) {
            state.PauseTiming();
            game.newGame();
            ticks = 0;
            state.ResumeTiming();
        }
        game.tickClock();
        benchmark::DoNotOptimize(game.score());
    }
}
BENCHMARK(ClockTickWithRemoval);

// A whole game: the computer opens, a greedy player moves between clock and check ticks until
// the knight is stuck and the check ends the game.
void WholeSimulatedGame(benchmark::State& state) {
    QuietWindow window;
    FixedRandom random(3);
    Game game(window, window, window.live, random);
    static constexpr int kOffsets[8][2] = {{1, -2},  {1, 2},  {2, -1},  {2, 1},
                                           {-1, -2}, {-1, 2}, {-2, -1}, {-2, 1}};
    long moves = 0;
    for (auto _ : state) {
        const long ended = window.gamesOver;
        game.newGame();
        int tick = 0;
        while (window.gamesOver == ended) {
            // Seven check ticks per move, a clock tick every ten.
            for (int i = 0; i < 7 && window.gamesOver == ended; ++i) {
                game.tickCheck();
                if (++tick % 10 == 0)
                    game.tickClock();
            }
            if (window.gamesOver != ended)
                break;
            const int r = static_cast<int>(game.knightRow());
            const int c = static_cast<int>(game.knightCol());
            int best = -1, fewest = 9;
            for (int k = 0; k < 8; ++k) {
                const int nr = r + kOffsets[k][0], nc = c + kOffsets[k][1];
                if (game.taken(nr, nc) != 0)
                    continue;
                int onward = 0;
                for (const auto& o : kOffsets)
                    onward += game.taken(nr + o[0], nc + o[1]) == 0;
                if (onward < fewest) {
                    fewest = onward;
                    best = k;
                }
            }
            if (best >= 0) {
                game.clickSquare(r + kOffsets[best][0], c + kOffsets[best][1]);
                ++moves;
            }
        }
    }
    state.counters["moves/game"] =
        benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kAvgIterations);
}
BENCHMARK(WholeSimulatedGame);

}  // namespace
