// Whole games: one played through to its end, and a bot's many random games checked at every step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "data/twodigits.h"
#include "fakes.h"

namespace kerbona::core::testing {
namespace {

int onwardMoves(const Game& g, int r, int c) {
    static constexpr int kOffsets[8][2] = {{1, -2},  {1, 2},  {2, -1},  {2, 1},
                                           {-1, -2}, {-1, 2}, {-2, -1}, {-2, 1}};
    int n = 0;
    for (const auto& o : kOffsets)
        n += g.Taken(r + o[0], c + o[1]) == 0;
    return n;
}

// The hint square with the fewest onward moves, or none.
std::pair<int, int> bestHint(const Table& t) {
    std::pair<int, int> best{0, 0};
    int fewest = 9;
    for (auto [r, c] : t.hintSquares()) {
        const int n = onwardMoves(t.game, r, c);
        if (n < fewest) {
            fewest = n;
            best = {r, c};
        }
    }
    return best;
}

TEST(WholeGame, PlayedFromSetUpToTheEndOfGameCall) {
    Table t(2024);
    t.window.live.setStartMode(0);
    t.window.nameTyped = "Bot";
    t.game.InitAndRun();
    t.game.clickSquare(1, 1);  // the free first move starts the clock
    int moves = 1;
    int gained = 3;
    while (t.window.countInLog("wave over") == 0) {
        t.window.clock.advance(700);
        if (t.window.countInLog("wave over") != 0)
            break;
        const auto [r, c] = bestHint(t);
        if (r == 0)
            continue;
        const int before = t.game.Score;
        t.game.clickSquare(r, c);
        ++moves;
        ASSERT_EQ(t.game.MoveNo, moves);
        gained += moves + 2;
        ASSERT_EQ(t.game.Score - before, moves + 2);
    }
    EXPECT_GT(moves, 20);
    EXPECT_EQ(t.window.countInLog("wave step"), moves);
    EXPECT_EQ(t.window.countInLog("wave bad"), 0);

    // The end came from a check tick; the result was ranked and, with its place, stored with the
    // game time since the first click.
    ASSERT_GE(t.window.hitRankAt, 0);
    const std::int64_t elapsed = t.window.hitRankAt / 1000;
    int inserted = 0;
    for (const auto& e : t.window.log) {
        if (e.rfind("InsertHit ", 0) != 0)
            continue;
        ++inserted;
        std::istringstream in(e.substr(10));
        int place = 0, score = 0;
        std::string name, time;
        in >> place >> name >> score >> time;
        EXPECT_EQ(name, "Bot");
        EXPECT_EQ(time, std::to_string(elapsed / 60) + ":" + std::to_string(elapsed % 60));
        // A point a second and one more at every tenth second; the score never came near 0.
        EXPECT_EQ(gained - score, elapsed + elapsed / 10);
    }
    EXPECT_EQ(inserted, 1) << "a tour of " << moves << " moves earns a place";

    // A new game is on the board at once.
    EXPECT_EQ(t.game.MoveNo, 0);
    EXPECT_EQ(t.downCount(), 0);
    EXPECT_EQ(t.window.clockText, "00:00");
    EXPECT_FALSE(t.window.clock.isOn(TimerId::Timer1));
}

// Everything that must hold between any two events, whatever happened before.
void checkInvariants(const Table& t, std::string& why) {
    const Game& g = t.game;
    why.clear();
    auto fail = [&](const std::string& s) {
        if (why.empty())
            why = s;
    };
    if (g.MoveNo > 100)
        fail("MoveNo above 100");
    if (g.Score < 0)
        fail("negative score");
    if (t.window.scoreText != std::to_string(g.Score))
        fail("score label out of date");
    if (t.window.clockText != data::TwoDigits(g.Mins) + ":" + data::TwoDigits(g.Secs)) {
        fail("clock label out of date");
    }
    for (int i = -1; i <= 12; ++i) {
        for (int k : {-1, 0, 11, 12}) {
            if (g.Taken(i, k) != 1 || g.Taken(k, i) != 1)
                fail("border not taken");
        }
    }
    const int downs = t.downCount();
    if (downs > 1)
        fail("more than one square Down");
    const long kr = std::lround(g.KnightRow);
    const long kc = std::lround(g.KnightCol);
    if (g.MoveNo >= 1) {
        if (kr < 1 || kr > 10 || kc < 1 || kc > 10) {
            why = "knight off the board";
            return;
        }
        if (downs != 1 || !t.sq(kr, kc).Down)
            fail("knight's square not Down");
        if (t.sq(kr, kc).Caption != std::to_string(g.MoveNo))
            fail("knight's square misnumbered");
    }
    int taken = 0;
    for (int r = 1; r <= 10; ++r) {
        for (int c = 1; c <= 10; ++c) {
            const Square& s = t.sq(r, c);
            const bool white = s.Colour == CaptionColour::White;
            taken += g.Taken(r, c);
            if (g.Taken(r, c) == 0) {
                if (!s.Visible && !t.window.pauseFlag)
                    fail("free square hidden");
                if (s.Down && g.MoveNo != 0)
                    fail("free square Down");
                if (!white && !s.Caption.empty())
                    fail("free square numbered");
                if (white) {
                    const long dr = std::labs(r - kr), dc = std::labs(c - kc);
                    if (!((dr == 1 && dc == 2) || (dr == 2 && dc == 1))) {
                        fail("hint out of the knight's reach");
                    }
                    if (s.Caption != std::to_string(g.MoveNo + 1))
                        fail("hint misnumbered");
                }
            } else if (s.Caption.empty()) {
                // Before the first move of a game the player opened, a refusal presses the last
                // game's knight square, free in this game; a removal may hide it pressed.
                const bool formerKnight = g.MoveNo == 0 && r == kr && c == kc;
                if (s.Visible || (s.Down && !formerKnight) || white) {
                    fail("removed square on view, Down or white: " + std::to_string(r) + "," +
                         std::to_string(c) + " v" + std::to_string(s.Visible) + " d" +
                         std::to_string(s.Down) + " w" + std::to_string(white) + " moveNo " +
                         std::to_string(g.MoveNo) + " knight " + std::to_string(kr) + "," +
                         std::to_string(kc) + " paused " + std::to_string(t.window.pauseFlag));
                }
            } else if (white) {
                fail("hint on a taken square");
            }
        }
    }
    if (taken < g.MoveNo)
        fail("fewer taken squares than moves");
}

TEST(Property, RandomPlayKeepsTheBoardConsistent) {
    std::mt19937 rng(20240601);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Table t(99);
    t.window.nameTyped = "Bot";
    t.window.duringDialog = [&] {
        if (pick(0, 3) == 0)
            t.window.clock.advance(pick(1, 1500));
        if (pick(0, 3) == 0)
            t.window.live.setRemoveCount(pick(1, 5));
    };
    t.game.InitAndRun();

    constexpr int kGames = 3000;
    std::string why;
    long steps = 0;
    while (t.window.countInLog("wave over") < kGames) {
        ++steps;
        const int action = pick(0, 99);
        std::string what;
        if (action < 40) {
            auto hints = t.hintSquares();
            if (!hints.empty() && pick(0, 3) != 0) {
                auto it = hints.begin();
                std::advance(it, pick(0, static_cast<int>(hints.size()) - 1));
                what = "hint click";
                t.game.clickSquare(it->first, it->second);
            } else {
                what = "random click";
                t.game.clickSquare(pick(1, 10), pick(1, 10));
            }
        } else if (action < 75) {
            what = "ticks";
            t.window.clock.advance(pick(1, 4000));
        } else if (action < 80) {
            what = "pause toggle";
            t.game.SpeedButton4Click();
        } else if (action < 90) {
            what = "setting";
            switch (pick(0, 3)) {
                case 0:
                    t.window.live.setRemoveCount(pick(1, 5));
                    break;
                case 1:
                    t.window.live.setRemoveIntervalText(std::to_string(pick(0, 11)));
                    break;
                case 2:
                    t.window.live.setHintsOn(pick(0, 1) == 1);
                    break;
                default:
                    t.window.live.setStartMode(pick(0, 1));
                    break;
            }
        } else {
            what = "command";
            switch (pick(0, 9)) {
                case 0:
                    t.game.SpeedButton1Click();
                    break;
                case 1:
                    t.game.jjtk1Click();
                    break;
                case 2:
                    t.game.Jtkvge1Click();
                    break;
                case 3:
                    t.game.Nvjegy1Click();
                    break;
                case 4:
                    t.game.Legjobbaklistjnaktrlse1Click();
                    break;
                case 5:
                    t.game.SpeedButton3Click();
                    break;
                default:
                    t.window.clock.advance(pick(5000, 30000));
                    break;
            }
        }
        checkInvariants(t, why);
        ASSERT_TRUE(why.empty()) << why << " after " << what << " at step " << steps;
        // Keep the logs small; only the count of ended games matters from here.
        if (t.window.log.size() > 4096) {
            const int over = t.window.countInLog("wave over");
            t.window.log.assign(over, "wave over");
            t.window.waves.clear();
            t.window.changed.clear();
            t.window.clockTexts.clear();
        }
    }
}

}  // namespace
}  // namespace kerbona::core::testing
