// A soak of the game core: many simulated games through a window that keeps nothing, printing
// the resident memory at the start, the middle and the end, which should stay flat.
//
// Usage: soak [GAMES]   (100000 by default)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "core/game.h"
#include "core/random.h"
#include "core/window.h"
#include "data/hitlist.h"
#include "data/settingsinforce.h"

namespace {

using kerbona::core::Game;
using kerbona::core::TimerId;

// The best results live in memory only; everything else the window would show is dropped.
class SoakWindow final : public kerbona::core::Window {
public:
    kerbona::data::SettingsInForce live;
    kerbona::data::THitList list = kerbona::data::DefaultHitList();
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
    void setTimerEnabled(TimerId t, bool on) override {
        if (t == TimerId::Timer1)
            timer1 = on;
        if (t == TimerId::Timer2)
            timer2 = on;
    }
    void PlayWave(const std::string&) override {}
    const kerbona::data::SettingsInForce& settings() const override { return live; }
    std::uint8_t HitRank(std::int32_t score) override {
        return kerbona::data::HitRank(list, score);
    }
    void InsertHit(std::uint8_t place, const std::string& name, std::int32_t score,
                   std::uint8_t mins, std::uint8_t secs) override {
        kerbona::data::InsertHit(list, place, name, live.removeCount(), live.removeInterval(), mins,
                                 secs, score);
        ++placed;
    }
    void ShowHitList() override { rows_ = kerbona::data::HitListRows(list); }
    void LoadHitList() override {}
    void setGameOverScore(const std::string&) override { ++gamesOver; }
    void execGameOver() override {}
    void fillListInput(int, const std::string&, const std::string&) override {}
    void execListInput(std::string& name) override {
        name = "Soak player " + std::to_string(gamesOver);
        ++gamesOver;
    }
    void execOptions() override {}
    void execAbout() override {}
    void execDelHisco() override {}

private:
    bool clock_ = true;
    bool paused_ = false;
    kerbona::data::HitListTable rows_;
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
    Game game(window, random);
    std::mt19937 player(12345);

    game.InitAndRun();
    std::printf("soak.rss.start_kib %ld\n", rssKib());
    long moves = 0;
    for (long n = 0; window.gamesOver < games;) {
        // The player tries a random knight's move (sometimes off the board, or onto a taken
        // square: refused), with a check tick after each click and a clock tick every ten.
        const auto& o = kOffsets[player() % 8];
        const int row = int(game.KnightRow) + o[0];
        const int col = int(game.KnightCol) + o[1];
        game.clickSquare(row, col);
        ++moves;
        if (window.timer2)
            game.CheckGameOVer();
        if (window.timer1 && moves % 10 == 0)
            game.Timer1Timer();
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
