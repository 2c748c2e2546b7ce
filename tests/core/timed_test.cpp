// The clock, the score decay, the timed removals, the hint marks and the end-of-game check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes.h"

namespace kerbona::core::testing {
namespace {

// The clock runs without a knight (and so without the check): the player opens and a pause ends.
void runClockWithoutKnight(Table& t) {
    // No knight stands after this, and ending the pause starts the Clock without one. Since the
    // check tick is what ends a game, the clock can then run for as long as a test needs.
    t.playerOpens();
    t.game.togglePause();
    t.game.togglePause();
    ASSERT_TRUE(t.window.clock.isOn(Timer::Clock));
    ASSERT_FALSE(t.window.clock.isOn(Timer::Check));
}

// Plays the given number of seconds one at a time and notes the clock text whenever a second
// brought a new sound. Nothing is clicked and no knight stands, so the sounds come from removals.
std::vector<std::string> removalTimes(const std::string& interval, int seconds) {
    Table t(7);
    t.window.live.setRemoveIntervalText(interval);
    runClockWithoutKnight(t);
    std::vector<std::string> at;
    for (int s = 0; s < seconds; ++s) {
        const std::size_t before = t.window.sounds.size();
        t.window.clock.advance(1000);
        if (t.window.sounds.size() > before)
            at.push_back(t.window.clockText);
    }
    return at;
}

TEST(Removals, FallEveryMSecondsWithinEachMinuteOfGameTime) {
    EXPECT_EQ(removalTimes("10", 75), (std::vector<std::string>{"00:10", "00:20", "00:30", "00:40",
                                                                "00:50", "01:00", "01:10"}));
    // The interval is measured on the seconds shown, not on the total. With 7, the removal at
    // 00:56 is followed by one at 01:00, just four seconds later, because second 0 counts in every
    // minute.
    EXPECT_EQ(removalTimes("7", 75),
              (std::vector<std::string>{"00:07", "00:14", "00:21", "00:28", "00:35", "00:42",
                                        "00:49", "00:56", "01:00", "01:07", "01:14"}));
    EXPECT_EQ(removalTimes("1", 4), (std::vector<std::string>{"00:01", "00:02", "00:03", "00:04"}));
}

TEST(Removals, WithOneSecondBetweenThemTheScoreFallsByTwoEverySecond) {
    Table t;
    t.window.live.setRemoveInterval(1);
    t.playerOpens();
    t.game.clickSquare(1, 1);
    // The same first click earns 3 in the whole-game test, where the interval is left at its
    // default. The shorter interval makes the move worth more.
    ASSERT_EQ(t.game.score(), 12);
    // Five pairs, one for each tick, from (10, 10) to (10, 6). They lie out of the knight's reach
    // from (1, 1), so the game goes on.
    t.random.push({10, 10, 10, 9, 10, 8, 10, 7, 10, 6});
    std::vector<int> scores;
    for (int s = 0; s < 5; ++s) {
        t.window.clock.advance(1000);
        scores.push_back(t.game.score());
    }
    // A tick costs one point for the second and one for its removal: 12 becomes 10, then 8, down
    // to 2.
    EXPECT_EQ(scores, (std::vector<int>{10, 8, 6, 4, 2}));
    EXPECT_EQ(t.window.scoreText, "2");
    for (int c = 6; c <= 10; ++c)
        EXPECT_FALSE(t.sq(10, c).visible);
}

TEST(Removals, TakeOnlyFreeSquaresAndLeaveThemHiddenEmptyAndTaken) {
    Table t;
    t.computerOpensAt(5, 5);
    t.window.live.setRemoveInterval(1);
    t.game.clickSquare(7, 6);
    t.window.clock.advance(100);
    ASSERT_EQ(t.sq(9, 7).caption, "3");  // a hint
    // Draws: the knight's square, the visited one, then the hint-marked (9, 7).
    t.random.push({7, 6, 5, 5, 9, 7});
    t.window.clock.advance(900);
    // All six numbers are used up, so the two taken squares were drawn and refused before (9, 7)
    // was accepted within the same tick.
    EXPECT_EQ(t.random.left(), 0u);
    EXPECT_TRUE(t.sq(7, 6).visible);
    EXPECT_TRUE(t.sq(5, 5).visible);
    // Removing a hint must also wipe its number and white colour; otherwise a taken square would
    // still look like a move on offer.
    const Square& removed = t.sq(9, 7);
    EXPECT_FALSE(removed.visible);
    EXPECT_FALSE(removed.down);
    EXPECT_TRUE(removed.caption.empty());
    EXPECT_EQ(removed.colour, CaptionColour::Black);
    EXPECT_EQ(t.game.taken(9, 7), 1);
    // The check no longer marks it, and a pause does not bring it back.
    t.window.clock.advance(100);
    // The knight on (7, 6) still reaches this square, so the check tick has to pass it over
    // because it is taken.
    EXPECT_TRUE(t.sq(9, 7).caption.empty());
    t.game.togglePause();
    t.game.togglePause();
    EXPECT_FALSE(t.sq(9, 7).visible);
}

TEST(Removals, ReadNAgainAfterEachSquare) {
    Table t(3);
    t.window.live.setRemoveInterval(1);
    runClockWithoutKnight(t);
    bool raised = false;
    // Raises N to 2 when the first square disappears, in the middle of the removal. The flag keeps
    // this to one change.
    t.window.onSquareChanged = [&](int r, int c) {
        if (!raised && !t.sq(r, c).visible) {
            raised = true;
            t.window.live.setRemoveCount(2);
        }
    };
    t.window.clock.advance(1000);
    int hidden = 0;
    for (int r = 1; r <= 10; ++r) {
        for (int c = 1; c <= 10; ++c)
            hidden += !t.sq(r, c).visible;
    }
    // N was 1 when the tick began. A loop that had read it once would have hidden a single square.
    EXPECT_EQ(hidden, 2);
}

TEST(Removals, ASquareThatCannotBeFoundCostsAHundredDrawsAndStillTheMissAndThePoint) {
    struct Case {
        int count;  // N
        bool oneFree;
        // A try draws a row and a column, so 100 failed tries cost 200 numbers. In the second case
        // (1, 1) fails and (5, 5) is found, which costs 4, and the two squares still wanted cost
        // 200 each: 404.
        int draws;
        int hidden;
    };
    // With one free square left it is found at the second try; each further square costs
    // 100 tries of a row and a column.
    const Case cases[] = {{1, false, 200, 0}, {3, true, 4 + 400, 1}, {5, false, 1000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Table t;
        t.window.live.setRemoveCount(c.count);
        t.window.live.setRemoveInterval(1);
        t.playerOpens();
        if (c.oneFree) {
            t.takeAllBut({{5, 5}});
            t.random.push({1, 1, 5, 5});
        } else {
            t.takeAllBut({});
        }
        // Fills the queue up to the expected count with ones, so the remaining tries draw the
        // taken (1, 1) again and again. In the second case that is 404 - 4 = 400 numbers.
        t.random.pushRepeated(1, c.draws - static_cast<int>(t.random.left()));
        t.game.setScore(10);
        t.window.changed.clear();
        t.window.sounds.clear();

        // Called directly, without advancing the fake clock, so the draws, sounds and score belong
        // to exactly one tick.
        t.game.tickClock();
        EXPECT_EQ(t.random.draws, c.draws);
        EXPECT_EQ(t.random.left(), 0u);
        // The sound and the extra point belong to the removal as a whole, not to its squares: one
        // Miss and 10 - 2 = 8 points, whether N is 1, 3 or 5 and whether or not a square was
        // found.
        EXPECT_EQ(t.window.sounds, (std::vector<Sound>{Sound::Miss}));
        EXPECT_EQ(t.game.score(), 8);
        EXPECT_EQ(t.sq(5, 5).visible, !c.oneFree);
        EXPECT_EQ(t.window.changed.empty(), !c.oneFree);
    }
}

TEST(ScoreDecay, NeverTakesTheScoreBelowZero) {
    struct Case {
        int before;
        bool removal;
        int after;
    };
    const Case cases[] = {{0, false, 0}, {1, false, 0}, {5, false, 4}, {0, true, 0},
                          {1, true, 0},  {2, true, 0},  {3, true, 1}};
    for (const Case& c : cases) {
        Table t(11);
        t.playerOpens();
        // The tick raises the seconds first: 9 becomes 10, a removal under the default interval,
        // while 3 becomes 4 and costs just the second's point. From 1 with a removal, both points
        // would give -1, so the score stops at 0.
        t.game.seconds = c.removal ? 9 : 3;
        t.game.setScore(c.before);
        t.game.tickClock();
        EXPECT_EQ(t.game.score(), c.after) << c.before << (c.removal ? " with" : " without");
        EXPECT_EQ(t.window.scoreText, std::to_string(c.after));
    }
}

TEST(ClockText, CountsSecondsAndMinutes) {
    Table t(5);
    runClockWithoutKnight(t);
    t.window.clock.advance(1000);
    EXPECT_EQ(t.window.clockText, "00:01");
    t.window.clock.advance(58'000);
    EXPECT_EQ(t.window.clockText, "00:59");
    t.window.clock.advance(1000);
    EXPECT_EQ(t.window.clockText, "01:00");
    EXPECT_EQ(t.game.minutes, 1);
    EXPECT_EQ(t.game.seconds, 0);
}

TEST(ClockText, ShowsThreeDigitMinutesAndWrapsAfter255) {
    struct Case {
        std::uint8_t mins, secs;
        const char* next;
    };
    // Minutes are eight bits wide, so after 255:59 they wrap to 0. Two digits are a minimum, and a
    // three-digit minute is shown whole.
    const Case cases[] = {
        {99, 59, "100:00"}, {100, 4, "100:05"}, {255, 58, "255:59"}, {255, 59, "00:00"}};
    for (const Case& c : cases) {
        Table t(5);
        t.playerOpens();
        t.game.minutes = c.mins;
        t.game.seconds = c.secs;
        t.game.tickClock();
        EXPECT_EQ(t.window.clockText, c.next);
    }
}

TEST(HintMarks, MarkEveryFreeSquareInReachWithTheNextNumberInTheCheckOrder) {
    Table t;
    t.computerOpensAt(5, 5);
    t.window.changed.clear();
    t.window.clock.advance(100);
    const std::vector<std::pair<int, int>> order{{6, 3}, {6, 7}, {7, 4}, {7, 6},
                                                 {4, 3}, {4, 7}, {3, 4}, {3, 6}};
    std::vector<std::pair<int, int>> marked;
    // A newly marked square reports twice in a row, so eight hints leave sixteen entries and every
    // second one gives the order.
    for (std::size_t i = 0; i < t.window.changed.size(); i += 2) {
        marked.push_back(t.window.changed[i]);
        EXPECT_EQ(t.window.changed[i], t.window.changed[i + 1]);  // caption, then colour
    }
    EXPECT_EQ(marked, order);
    for (auto [r, c] : order) {
        EXPECT_EQ(t.sq(r, c).caption, "2");
        EXPECT_EQ(t.sq(r, c).colour, CaptionColour::White);
    }
    // Marking them again is no change, so nothing is repainted.
    t.window.changed.clear();
    // Five check ticks pass. Writing an equal caption or colour must not report a change, or the
    // hints would be repainted ten times a second.
    t.window.clock.advance(500);
    EXPECT_TRUE(t.window.changed.empty());
}

TEST(HintMarks, OffTheBoardNothingIsMarked) {
    Table t;
    t.computerOpensAt(1, 10);
    t.window.clock.advance(100);
    // Six of the eight jumps from this corner leave the board, and the two that stay on it are
    // marked.
    EXPECT_EQ(t.hintSquares(), (std::set<std::pair<int, int>>{{2, 8}, {3, 9}}));
}

TEST(HintMarks, WithHintsOffNoneAppear) {
    Table t;
    t.window.live.setHintsOn(false);
    t.computerOpensAt(5, 5);
    t.window.clock.advance(1000);
    EXPECT_TRUE(t.hintSquares().empty());
    // Switched on mid-game, they appear at the next check tick.
    t.window.live.setHintsOn(true);
    t.window.clock.advance(100);
    EXPECT_EQ(t.hintSquares().size(), 8u);
}

TEST(EndOfGame, AKnightLeftWithoutAMoveEndsTheGameAtTheNextCheckTick) {
    // Looking for a remaining move must not depend on marking hints, so both settings have to end
    // the game alike.
    for (bool hints : {true, false}) {
        SCOPED_TRACE(hints ? "hints on" : "hints off");
        Table t;
        t.window.live.setHintsOn(hints);
        t.window.live.setRemoveInterval(1);
        t.window.live.setRemoveCount(2);
        t.computerOpensAt(1, 1);
        t.game.clickSquare(1, 1);  // refused, but the clock starts
        // The only two jumps from (1, 1), removed in one tick because N is 2.
        t.random.push({2, 3, 3, 2});
        t.random.push({6, 6});  // the next game's opening
        t.window.clock.advance(999);
        ASSERT_EQ(t.window.countInLog("sound Over"), 0);
        // The removal at 1000 ms takes the last two squares in reach; one check tick later at
        // the most, the game is over.
        t.window.clock.advance(101);
        EXPECT_EQ(t.window.countInLog("sound Over"), 1);
        // The next game is already set up with its knight on the drawn (6, 6). Its opening counts
        // as move 1, and it has moves left, so no second Over is heard.
        EXPECT_EQ(t.game.knightRow(), 6);
        EXPECT_EQ(t.game.moveNumber(), 1);
    }
}

TEST(EndOfGame, TheCheckRunsWhateverTheHintsAndDoesNotEndAGameWithAMoveLeft) {
    Table t(1);
    t.window.live.setHintsOn(false);
    t.computerOpensAt(1, 1);
    // No click has been made, so a hundred check ticks run without the clock. The click on (2, 3)
    // then starts it, and the second stretch adds the removal at the tenth second.
    t.window.clock.advance(10'000);
    EXPECT_EQ(t.window.countInLog("sound Over"), 0);
    t.game.clickSquare(2, 3);
    t.window.clock.advance(10'000);
    EXPECT_EQ(t.window.countInLog("sound Over"), 0);
}

TEST(TimerHandlers, DoNothingBeforeTheFirstGameIsSetUp) {
    Table t;
    // The handlers are called before newGame, so each must leave without a sound, a repaint or a
    // change of state. The clock staying on view shows that the blink did not flip it.
    t.game.tickClock();
    t.game.tickCheck();
    t.game.tickBlink();
    EXPECT_TRUE(t.window.log.empty());
    EXPECT_TRUE(t.window.changed.empty());
    EXPECT_TRUE(t.window.clockTexts.empty());
    EXPECT_TRUE(t.window.clockShown);
    EXPECT_EQ(t.game.seconds, 0);
}

}  // namespace
}  // namespace kerbona::core::testing
