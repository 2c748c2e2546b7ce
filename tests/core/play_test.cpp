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

// Counts the free squares one jump away. It needs no bounds test because taken() answers 1 for the
// two rows and columns around the board, the farthest a jump from a board square can land.
int onwardMoves(const Game& g, int r, int c) {
    static constexpr int kOffsets[8][2] = {{1, -2},  {1, 2},  {2, -1},  {2, 1},
                                           {-1, -2}, {-1, 2}, {-2, -1}, {-2, 1}};
    int n = 0;
    for (const auto& o : kOffsets)
        n += g.taken(r + o[0], c + o[1]) == 0;
    return n;
}

// The hint square with the fewest onward moves, or none.
std::pair<int, int> bestHint(const Table& t) {
    // Row 0 is no board row, so {0, 0} tells the caller that no hint is marked.
    std::pair<int, int> best{0, 0};
    // A knight has at most 8 jumps, so 9 lets the first hint win whatever its count.
    int fewest = 9;
    for (auto [r, c] : t.hintSquares()) {
        const int n = onwardMoves(t.game, r, c);
        // The strict comparison keeps the earlier square on a tie, which makes the bot's choice
        // repeatable. Going where the fewest exits remain is Warnsdorff's rule, and it tends to
        // give long tours.
        if (n < fewest) {
            fewest = n;
            best = {r, c};
        }
    }
    return best;
}

TEST(WholeGame, PlayedFromSetUpToTheEndOfGameCall) {
    Table t(2024);
    // Start mode 0 leaves the opening to the player, so the board starts without a knight and the
    // bot chooses (1, 1) itself.
    t.window.live.setStartMode(0);
    t.window.nameTyped = "Bot";
    t.game.newGame();
    t.game.clickSquare(1, 1);  // the free first move starts the clock
    int moves = 1;
    // Sums the points awarded, leaving out the decay. Move 1 earns 1 + 2 = 3, move 2 earns 4, and
    // so on; the difference from the final score is then what the clock took.
    int gained = 3;
    while (t.window.countInLog("sound Over") == 0) {
        // Long enough for several check ticks, so the hints around the knight's new square are
        // marked before the bot looks for one.
        t.window.clock.advance(700);
        // The game may have ended during the advance. The board then belongs to the next game, and
        // a click would open that one.
        if (t.window.countInLog("sound Over") != 0)
            break;
        const auto [r, c] = bestHint(t);
        // Without a hint on the board the bot lets time pass until a check tick marks one or ends
        // the game.
        if (r == 0)
            continue;
        // Read after the advance, so that the difference holds this move's points and none of the
        // decay.
        const int before = t.game.score();
        t.game.clickSquare(r, c);
        ++moves;
        ASSERT_EQ(t.game.moveNumber(), moves);
        gained += moves + 2;
        ASSERT_EQ(t.game.score() - before, moves + 2);
    }
    EXPECT_GT(moves, 20);
    EXPECT_EQ(t.window.countInLog("sound Step"), moves);
    EXPECT_EQ(t.window.countInLog("sound Bad"), 0);

    // The end came from a check tick; the result was ranked and, with its place, stored with the
    // game time since the first click.
    ASSERT_GE(t.window.hitRankAt, 0);
    // No time passes before the first click, so the fake clock's milliseconds at the ranking are
    // the game's time. The division drops the unfinished second, which the game hasn't counted
    // either.
    const std::int64_t elapsed = t.window.hitRankAt / 1000;
    int inserted = 0;
    for (const auto& e : t.window.log) {
        if (e.rfind("insert ", 0) != 0)
            continue;
        ++inserted;
        // Skips the 7 characters of "insert " and reads the rest word by word, which works because
        // the name "Bot" has no space.
        std::istringstream in(e.substr(7));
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
    EXPECT_EQ(t.game.moveNumber(), 0);
    // The player opens the next game too, so no square is pressed yet.
    EXPECT_EQ(t.downCount(), 0);
    EXPECT_EQ(t.window.clockText, "00:00");
    EXPECT_FALSE(t.window.clock.isOn(Timer::Clock));
}

// Everything that must hold between any two events, whatever happened before. Returns what
// failed, or nothing.
std::string checkInvariants(const Table& t) {
    const Game& g = t.game;
    const Board& board = g.squares();
    const bool paused = t.window.pauseFlag;
    if (g.moveNumber() > 100)
        return "MoveNo above 100";
    if (g.score() < 0)
        return "negative score";
    // The labels are compared after every step, so an event that changes the score or time without
    // repainting is caught at once.
    if (t.window.scoreText != std::to_string(g.score()))
        return "score label out of date";
    if (t.window.clockText != data::TwoDigits(g.minutes) + ":" + data::TwoDigits(g.seconds)) {
        return "clock label out of date";
    }
    // The border is two deep because a jump from row 1 reaches row -1 and one from row 10 reaches
    // row 12. Each pair is tried both as row and column and as column and row.
    for (int i = -1; i <= 12; ++i) {
        for (int k : {-1, 0, 11, 12}) {
            if (g.taken(i, k) != 1 || g.taken(k, i) != 1)
                return "border not taken";
        }
    }
    const long kr = std::lround(g.knightRow());
    const long kc = std::lround(g.knightCol());
    const bool knightOnBoard = kr >= 1 && kr <= 10 && kc >= 1 && kc <= 10;
    // Before move 1 of a game the player opens, no knight need be on the board, so its position
    // isn't judged then.
    if (g.moveNumber() >= 1 && !knightOnBoard)
        return "knight off the board";
    const std::string hintNumber = std::to_string(g.moveNumber() + 1);
    int downs = 0;
    int taken = 0;
    for (int r = 1; r <= 10; ++r) {
        for (int c = 1; c <= 10; ++c) {
            const Square& s = board.at(r, c);
            const bool white = s.colour == CaptionColour::White;
            const bool isTaken = g.taken(r, c) != 0;
            const bool knightHere = r == kr && c == kc;
            downs += s.down;
            taken += isTaken;
            auto at = [r, c] { return " at " + std::to_string(r) + "," + std::to_string(c); };
            if (g.moveNumber() >= 1 && s.down && !knightHere)
                return "a square Down off the knight" + at();
            if (!isTaken) {
                // A pause is the one state in which a free square may be hidden. The reverse isn't
                // demanded, since a menu new game shows the board with the pause flag still set.
                if (!s.visible && !paused)
                    return "free square hidden" + at();
                if (s.down && g.moveNumber() != 0)
                    return "free square Down" + at();
                // On a free square a caption and the white colour go together: white with the next
                // number is a hint, and anything else must be blank.
                if (!white && !s.caption.empty())
                    return "free square numbered" + at();
                if (white) {
                    const long dr = std::labs(r - kr), dc = std::labs(c - kc);
                    // A jump is one step one way and two the other. This also catches hints left
                    // behind around the knight's previous square.
                    if (!((dr == 1 && dc == 2) || (dr == 2 && dc == 1))) {
                        return "hint out of the knight's reach" + at();
                    }
                    if (s.caption != hintNumber)
                        return "hint misnumbered" + at();
                }
            } else if (s.caption.empty()) {
                // Before the first move of a game the player opened, a refusal presses the last
                // game's knight square, free in this game; a removal may hide it pressed.
                const bool formerKnight = g.moveNumber() == 0 && knightHere;
                // A taken square without a caption was removed by the clock; visited squares keep
                // their move number. It stays hidden whether or not the game is paused.
                if (s.visible)
                    return "removed square on view" + at();
                if (white)
                    return "removed square white" + at();
                if (s.down && !formerKnight)
                    return "removed square Down" + at();
            } else if (white) {
                // A visited square keeps its number but loses the hint's white, so landing on a
                // hint has to reset the colour.
                return "hint on a taken square" + at();
            }
        }
    }
    if (downs > 1)
        return "more than one square Down";
    if (g.moveNumber() >= 1) {
        const Square& knight = board.at(static_cast<int>(kr), static_cast<int>(kc));
        if (!knight.down)
            return "knight's square not Down";
        if (knight.caption != std::to_string(g.moveNumber()))
            return "knight's square misnumbered";
    }
    // Each move takes a square and removals take more, so the count may exceed the move number but
    // never fall below it.
    if (taken < g.moveNumber())
        return "fewer taken squares than moves";
    return {};
}

TEST(Property, RandomPlayKeepsTheBoardConsistent) {
    // The bot's choices have their own fixed seed, apart from the table's 99, so a reported step
    // can be reached again. The standard leaves uniform_int_distribution's sequence to the
    // library, so another standard library may play other games.
    std::mt19937 rng(20240601);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Table t(99);
    t.window.nameTyped = "Bot";
    // Time may pass and a setting may change while a dialog is open, each about one time in four,
    // so the commands are also tested with events arriving inside them.
    t.window.duringDialog = [&] {
        if (pick(0, 3) == 0)
            t.window.clock.advance(pick(1, 1500));
        if (pick(0, 3) == 0)
            t.window.live.setRemoveCount(pick(1, 5));
    };
    t.game.newGame();

    constexpr int kGames = 3000;
    long steps = 0;
    // Every set-up reseeds once, so the reseeds count the games, however each one ended.
    while (t.random.reseeds < kGames) {
        ++steps;
        // Out of 100 draws about 40 click, 35 let time pass, 5 toggle the pause, 10 change a
        // setting and 10 run a command.
        const int action = pick(0, 99);
        std::string what;
        if (action < 40) {
            auto hints = t.hintSquares();
            // When hints exist, three clicks in four follow one, so that games get somewhere. The
            // rest hit random squares, which also exercises refusals.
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
            t.window.clock.advance(pick(1, 1500));
        } else if (action < 80) {
            what = "pause toggle";
            t.game.togglePause();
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
                    t.game.newGameEndingPause();
                    break;
                case 1:
                    t.game.newGame();
                    break;
                case 2:
                    t.game.endGame();
                    break;
                case 3:
                    t.game.openAbout();
                    break;
                case 4:
                    t.game.clearBestResults();
                    break;
                case 5:
                    t.game.openSettings();
                    break;
                // Four of the ten draws land here. Letting seconds pass brings removals and check
                // ticks, which gives games a chance to end by themselves.
                default:
                    t.window.clock.advance(pick(2000, 8000));
                    break;
            }
        }
        const std::string why = checkInvariants(t);
        // Stops at the first broken rule, since later failures would merely follow from it. The
        // action and step number lead back to the event.
        ASSERT_TRUE(why.empty()) << why << " after " << what << " at step " << steps;
        // Keep the records small; nothing here reads them.
        if (t.window.log.size() > 4096) {
            t.window.log.clear();
            t.window.sounds.clear();
            t.window.changed.clear();
            t.window.clockTexts.clear();
        }
    }
    // A fair share of them ran to the end-of-game call rather than being replaced.
    EXPECT_GT(t.window.gamesOver, kGames / 5);
}

}  // namespace
}  // namespace kerbona::core::testing
