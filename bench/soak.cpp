// A soak of the game core: many simulated games through a window that keeps nothing, printing
// the resident memory at the start, the middle and the end, which should stay flat.
//
// Usage: soak [GAMES]   (100000 by default)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "core/bestresults.h"
#include "core/game.h"
#include "core/random.h"
#include "core/window.h"
#include "data/hitlist.h"
#include "data/settingsinforce.h"

namespace {

using kerbona::core::Game;
using kerbona::core::Timer;

// The best results live in memory only; everything else the window would show is dropped.
class SoakWindow final : public kerbona::core::Window, public kerbona::core::BestResults {
public:
    kerbona::data::SettingsInForce live;
    kerbona::data::BestResultList list = kerbona::data::defaultBestResults();
    long gamesOver = 0;
    long placed = 0;
    bool timer1 = false;
    bool timer2 = false;

    void squareChanged(int, int) override {}
    void knightArrived(int, int) override {}
    void setScoreText(const std::string&) override {}
    void setClockText(const std::string&) override {}
    void setClockVisible(bool v) override { clock_ = v; }
    bool clockVisible() const override { return clock_; }
    void setPauseLabelVisible(bool) override {}
    void setPauseButtonCaption(const std::string&) override {}
    void setPauseChecked(bool c) override { paused_ = c; }
    bool pauseChecked() const override { return paused_; }
    void setTimerEnabled(Timer t, bool on) override {
        if (t == Timer::Clock)
            timer1 = on;
        if (t == Timer::Check)
            timer2 = on;
    }
    void playSound(kerbona::core::Sound) override {}
    std::uint8_t rankOf(std::int32_t score) const override {
        return kerbona::data::rankOf(list, score);
    }
    void insert(std::uint8_t place, const std::string& name, std::int32_t score, std::uint8_t mins,
                std::uint8_t secs) override {
        kerbona::data::insertResult(list, place, name, live.removeCount(), live.removeInterval(),
                                    mins, secs, score);
        ++placed;
    }
    void showBestResults() override { rows_ = kerbona::data::bestResultRows(list); }
    void reload() override {}
    void keep() override {}
    void setGameOverScore(const std::string&) override { ++gamesOver; }
    void runGameOverDialog() override {}
    void fillNameEntry(int, const std::string&, const std::string&) override {}
    std::optional<std::string> runNameEntry() override {
        return "Soak player " + std::to_string(gamesOver++);
    }
    void runSettingsDialog() override {}
    void runAboutDialog() override {}
    void runClearListDialog() override {}

private:
    bool clock_ = true;
    bool paused_ = false;
    kerbona::data::BestResultTable rows_;
};

long rssKib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

constexpr int kOffsets[8][2] = {{+1, -2}, {+1, +2}, {+2, -1}, {+2, +1},
                                {-1, -2}, {-1, +2}, {-2, -1}, {-2, +1}};

}  // namespace

int main(int argc, char** argv) {
    const long games = argc > 1 ? std::atol(argv[1]) : 100000;
    SoakWindow window;
    kerbona::core::SystemRandom random;
    Game game(window, window, window.live, random);
    std::mt19937 player(12345);

    game.newGame();
    std::printf("soak.rss.start_kib %ld\n", rssKib());
    long moves = 0;
    for (long n = 0; window.gamesOver < games;) {
        // The player tries a random knight's move (sometimes off the board, or onto a taken
        // square: refused), with a check tick after each click and a clock tick every ten.
        const auto& o = kOffsets[player() % 8];
        const int row = int(game.knightRow()) + o[0];
        const int col = int(game.knightCol()) + o[1];
        game.clickSquare(row, col);
        ++moves;
        if (window.timer2)
            game.tickCheck();
        if (window.timer1 && moves % 10 == 0)
            game.tickClock();
        if (window.gamesOver != n) {
            n = window.gamesOver;
            if (n == games / 2)
                std::printf("soak.rss.middle_kib %ld\n", rssKib());
        }
    }
    std::printf("soak.rss.end_kib %ld\n", rssKib());
    std::printf("soak.games %ld\n", window.gamesOver);
    std::printf("soak.moves %ld\n", moves);
    std::printf("soak.placed %ld\n", window.placed);
    return 0;
}
