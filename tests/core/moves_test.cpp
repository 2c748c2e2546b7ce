// Setting up a game, judging clicks, and the points a move earns.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "fakes.h"

namespace kerbona::core::testing {
namespace {

// Copies what a refused click must leave alone: the hundred squares, the taken marks, the score
// and the move number. A test takes one before the click and compares it with a fresh one
// afterwards, so state left out here, such as the timers and sounds, needs its own check.
struct Snapshot {
    std::array<std::array<Square, 10>, 10> squares;
    std::array<std::array<int, 14>, 14> taken;
    std::int32_t score;
    std::uint8_t moveNo;

    explicit Snapshot(const Table& t) : score(t.game.score()), moveNo(t.game.moveNumber()) {
        for (int r = 1; r <= 10; ++r) {
            for (int c = 1; c <= 10; ++c)
                squares[r - 1][c - 1] = t.sq(r, c);
        }
        // The taken marks reach two squares beyond the board on each side, as far as a knight's
        // jump from an edge can land: from (1, 1) one jump goes to (-1, 0). Adding 1 maps -1..12
        // onto the array's 0..13.
        for (int r = -1; r <= 12; ++r) {
            for (int c = -1; c <= 12; ++c)
                taken[r + 1][c + 1] = t.game.taken(r, c);
        }
    }
    bool operator==(const Snapshot& o) const {
        for (int r = 0; r < 10; ++r) {
            for (int c = 0; c < 10; ++c) {
                const Square& a = squares[r][c];
                const Square& b = o.squares[r][c];
                if (a.down != b.down || a.visible != b.visible || a.caption != b.caption ||
                    a.colour != b.colour) {
                    return false;
                }
            }
        }
        return taken == o.taken && score == o.score && moveNo == o.moveNo;
    }
};

// The two scripted numbers become the knight's row and column. This table has no seeded engine, so
// a third draw would fail the test. The clock stays off because it waits for the player's first
// click, while the check already runs.
TEST(NewGame, TheComputerOpensWithOneNumberedSquareAndOnlyTheCheckRunning) {
    Table t;
    t.computerOpensAt(4, 9);
    EXPECT_EQ(t.window.log.front(), "showBestResults");
    EXPECT_EQ(t.random.reseeds, 1);
    EXPECT_EQ(t.game.moveNumber(), 1);
    EXPECT_EQ(t.game.knightRow(), 4);
    EXPECT_EQ(t.game.knightCol(), 9);
    EXPECT_TRUE(t.sq(4, 9).down);
    EXPECT_EQ(t.sq(4, 9).caption, "1");
    EXPECT_EQ(t.game.taken(4, 9), 1);
    EXPECT_EQ(t.downCount(), 1);
    EXPECT_EQ(t.window.scoreText, "0");
    EXPECT_EQ(t.window.clockText, "00:00");
    EXPECT_FALSE(t.window.clock.isOn(Timer::Clock));
    EXPECT_TRUE(t.window.clock.isOn(Timer::Check));
    EXPECT_TRUE(t.game.isSetUp());
}

TEST(NewGame, ThePlayerOpeningLeavesAnEmptyBoardAndTheLastKnightPosition) {
    Table t;
    t.computerOpensAt(5, 5);
    t.game.clickSquare(6, 7);
    // Lets the clock and the check tick, so the next game has an elapsed time and hint numbers to
    // clear, not just an untouched board.
    t.window.clock.advance(3000);
    t.playerOpens();
    EXPECT_EQ(t.game.moveNumber(), 0);
    EXPECT_EQ(t.game.score(), 0);
    EXPECT_EQ(t.game.seconds, 0);
    EXPECT_EQ(t.downCount(), 0);
    for (int r = 1; r <= 10; ++r) {
        for (int c = 1; c <= 10; ++c) {
            EXPECT_TRUE(t.sq(r, c).visible);
            EXPECT_TRUE(t.sq(r, c).caption.empty());
            EXPECT_EQ(t.game.taken(r, c), 0);
        }
    }
    // The position survives from the last game although no square is down; a later refusal can
    // still press that square again.
    EXPECT_EQ(t.game.knightRow(), 6);
    EXPECT_EQ(t.game.knightCol(), 7);
    EXPECT_FALSE(t.window.clock.isOn(Timer::Clock));
    EXPECT_FALSE(t.window.clock.isOn(Timer::Check));
}

// With the defaults a move earns its own number plus 2, so the gains grow by one per move and add
// up to 12. The path must consist of knight's jumps, since a refused click would earn 0.
TEST(MoveScore, DefaultsGiveThreeFourFive) {
    Table t;
    t.playerOpens();
    const std::vector<std::pair<int, int>> path{{1, 1}, {2, 3}, {3, 5}};
    std::vector<int> gains;
    for (auto [r, c] : path) {
        const int before = t.game.score();
        t.game.clickSquare(r, c);
        gains.push_back(t.game.score() - before);
    }
    EXPECT_EQ(gains, (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(t.window.scoreText, "12");
}

TEST(MoveScore, CountsTheSettingsInForceAtEachMove) {
    struct Case {
        const char* count;
        const char* interval;
        // N is the remove count, M the remove interval and 2 the move's number. For N = 5 and M =
        // 1 that is 5 + 2 + 11 - 1 = 17.
        int secondMove;  // N + 2 + 11 - M
    };
    const Case cases[] = {{"1", "10", 4}, {"5", "1", 17}, {"3", "7", 9}, {"", "0", 13}};
    for (const Case& c : cases) {
        Table t;
        t.playerOpens();
        t.game.clickSquare(1, 1);
        ASSERT_EQ(t.game.score(), 3);
        // Changed between two moves of the same game: the 3 points already earned stay, and only
        // the second move is priced by the new values.
        t.window.live.setRemoveCountText(c.count);
        t.window.live.setRemoveIntervalText(c.interval);
        t.game.clickSquare(2, 3);
        EXPECT_EQ(t.game.score() - 3, c.secondMove) << "N=" << c.count << " M=" << c.interval;
    }
}

// The placement uses up number 1 without earning anything, so the player's first move counts as
// move 2 and earns 2 + 2 = 4 points.
TEST(MoveScore, TheComputersPlacementScoresNothingAndItsFirstMoveIsMoveTwo) {
    Table t;
    t.computerOpensAt(5, 5);
    EXPECT_EQ(t.game.score(), 0);
    t.game.clickSquare(7, 6);
    EXPECT_EQ(t.sq(7, 6).caption, "2");
    EXPECT_EQ(t.game.score(), 4);
}

TEST(FirstMove, ThePlayerOpeningMayGoToAnySquare) {
    Table t;
    t.playerOpens();
    t.game.clickSquare(7, 7);
    EXPECT_TRUE(t.sq(7, 7).down);
    EXPECT_EQ(t.sq(7, 7).caption, "1");
    EXPECT_EQ(t.sq(7, 7).colour, CaptionColour::Black);
    EXPECT_EQ(t.game.taken(7, 7), 1);
    EXPECT_EQ(t.game.knightRow(), 7);
    EXPECT_EQ(t.game.knightCol(), 7);
    EXPECT_EQ(t.window.sounds, (std::vector<Sound>{Sound::Step}));
    EXPECT_TRUE(t.window.clock.isOn(Timer::Clock));
    EXPECT_TRUE(t.window.clock.isOn(Timer::Check));
    // The second move must be a knight's move again.
    t.game.clickSquare(9, 9);
    EXPECT_EQ(t.game.moveNumber(), 1);
    EXPECT_EQ(t.window.sounds.back(), Sound::Bad);
}

// Each case starts from a new table, so one refusal cannot influence the next. Because only one
// square can be down at a time, the checks on (6, 7) and the down count show that the knight's
// square ends up pressed whatever was clicked.
TEST(Refusal, RestoresTheBoardAndPlaysBad) {
    struct Case {
        const char* what;
        int row, col;
    };
    // Knight on (6, 7) after moving from (5, 5); hint marks stand around it.
    const Case cases[] = {{"the knight's own square", 6, 7},
                          {"a visited square", 5, 5},
                          {"a free square that is no knight's move", 6, 8},
                          {"a far free square", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t;
        t.computerOpensAt(5, 5);
        t.game.clickSquare(6, 7);
        // One check period puts the hint marks on the board; the refusal has to preserve their
        // captions and colours too.
        t.window.clock.advance(100);
        ASSERT_FALSE(t.hintSquares().empty());
        const Snapshot before(t);
        // Drops the sound of the accepted move to (6, 7), leaving only what the refused click
        // plays.
        t.window.sounds.clear();

        t.game.clickSquare(c.row, c.col);
        EXPECT_TRUE(Snapshot(t) == before);
        EXPECT_TRUE(t.sq(6, 7).down);
        EXPECT_EQ(t.downCount(), 1);
        EXPECT_EQ(t.window.sounds, (std::vector<Sound>{Sound::Bad}));
        EXPECT_TRUE(t.window.clock.isOn(Timer::Clock));
    }
}

TEST(Refusal, TheComputersFirstKnightRefusesAClickThatIsNoKnightsMoveAndStartsTheClock) {
    Table t;
    t.computerOpensAt(5, 5);
    t.game.clickSquare(5, 6);
    EXPECT_EQ(t.window.sounds, (std::vector<Sound>{Sound::Bad}));
    EXPECT_TRUE(t.sq(5, 5).down);
    EXPECT_FALSE(t.sq(5, 6).down);
    // Even a refused click starts the game's clock; the clock test below relies on this.
    EXPECT_TRUE(t.window.clock.isOn(Timer::Clock));
}

TEST(Refusal, WithNoKnightEverPlacedNoSquareIsPressed) {
    // The start mode turns to the computer after a game the player opens, before its first
    // move: clicks are judged against position (0, 0), which names no square.
    Table t;
    t.playerOpens();
    // No new game follows, so this shows that the start mode in force is read when a click is
    // judged. Under mode 0 the click on (5, 5) would have been accepted as a free opening.
    t.window.live.setStartMode(1);
    t.game.clickSquare(5, 5);
    EXPECT_EQ(t.downCount(), 0);
    EXPECT_EQ(t.game.moveNumber(), 0);
    EXPECT_EQ(t.window.sounds, (std::vector<Sound>{Sound::Bad}));
    // (1, 2) is a knight's move from (0, 0) and is taken as one.
    t.game.clickSquare(1, 2);
    EXPECT_EQ(t.game.moveNumber(), 1);
    EXPECT_TRUE(t.sq(1, 2).down);
}

// The counterpart of the case above: here the knight's position is still (5, 5) from the first
// game, so the refusal has a real square to press, although the current game never placed a knight
// there.
TEST(Refusal, AfterAnEarlierGameThePreviousKnightSquareIsPressedAgain) {
    Table t;
    t.computerOpensAt(5, 5);
    t.playerOpens();
    t.window.live.setStartMode(1);
    t.game.clickSquare(9, 9);
    EXPECT_TRUE(t.sq(5, 5).down);
    EXPECT_EQ(t.downCount(), 1);
    EXPECT_EQ(t.window.sounds.back(), Sound::Bad);
}

TEST(Acceptance, AMoveOntoAHintTakesItsNumberInBlackAndClearsEveryOtherHint) {
    Table t;
    t.computerOpensAt(5, 5);
    t.window.clock.advance(100);
    // All eight jumps from (5, 5) stay on the board and none is taken yet. Each hint shows the
    // number the next move would get, here 2.
    ASSERT_EQ(t.hintSquares().size(), 8u);
    ASSERT_EQ(t.sq(7, 6).caption, "2");
    t.game.clickSquare(7, 6);
    EXPECT_EQ(t.sq(7, 6).caption, "2");
    EXPECT_EQ(t.sq(7, 6).colour, CaptionColour::Black);
    EXPECT_TRUE(t.hintSquares().empty());
    // (3, 4) was one of the other hints; its number must go as well as its colour.
    EXPECT_TRUE(t.sq(3, 4).caption.empty());
    EXPECT_EQ(t.sq(5, 5).caption, "1");
    EXPECT_FALSE(t.sq(5, 5).down);
}

// Checks that arrivals are reported per accepted move, including the computer's own placement, and
// not deduced from a caption or position that changed. The landing on (7, 6) keeps the caption its
// hint already showed.
TEST(Arrival, TheWindowHearsWhereTheKnightLandsAndNothingOfARefusal) {
    using Places = std::vector<std::pair<int, int>>;
    Table t;
    t.computerOpensAt(5, 5);
    EXPECT_EQ(t.window.arrivals, (Places{{5, 5}}));
    t.window.clock.advance(100);  // hint marks: the next move lands on a number already shown
    for (auto [row, col] : {std::pair{5, 5}, {5, 6}, {1, 1}})
        t.game.clickSquare(row, col);
    EXPECT_EQ(t.window.arrivals, (Places{{5, 5}}));
    t.game.clickSquare(7, 6);
    EXPECT_EQ(t.window.arrivals, (Places{{5, 5}, {7, 6}}));
    t.game.clickSquare(5, 5);  // visited
    EXPECT_EQ(t.window.arrivals, (Places{{5, 5}, {7, 6}}));

    // A game the player opens places no knight until the first click, which lands anywhere.
    t.playerOpens();
    EXPECT_EQ(t.window.arrivals.size(), 2u);
    // The knight's position does not change with this move, yet the arrival must be reported
    // again.
    t.game.clickSquare(7, 6);  // where the last game's knight stood
    EXPECT_EQ(t.window.arrivals, (Places{{5, 5}, {7, 6}, {7, 6}}));
}

// (7, 6) would be a legal move if it were visible. Sounds go into the log and even a refused click
// starts the clock, so an empty log and a stopped clock show that the click was not judged at all.
TEST(Clicks, AHiddenSquareReceivesNoClick) {
    Table t;
    t.computerOpensAt(5, 5);
    t.game.togglePause();  // a pause hides every square
    t.window.log.clear();
    t.game.clickSquare(7, 6);
    EXPECT_TRUE(t.window.log.empty());
    EXPECT_FALSE(t.window.clock.isOn(Timer::Clock));
    EXPECT_EQ(t.game.moveNumber(), 1);
    EXPECT_TRUE(t.sq(5, 5).down);
}

// The moves fall at 640, 880, 1120 and 1360 ms, closer together than the clock's period. If a
// click restarted the timer, the first tick would slip to 2360 instead of 1400.
TEST(Clock, KeepsItsPeriodHoweverFastThePlayerClicks) {
    Table t;
    t.computerOpensAt(5, 5);
    t.window.clock.advance(400);
    t.game.clickSquare(5, 6);  // refused, starts the clock: first tick at 1400
    const std::vector<std::pair<int, int>> moves{{7, 6}, {9, 7}, {10, 9}, {8, 10}};
    for (auto [r, c] : moves) {
        t.window.clock.advance(240);
        t.game.clickSquare(r, c);
    }
    // Confirms that all four moves were accepted; refusals would make this a weaker test of the
    // clock.
    ASSERT_EQ(t.game.moveNumber(), 5);
    t.window.clock.advance(1399 - t.window.clock.now());
    EXPECT_EQ(t.game.seconds, 0);
    t.window.clock.advance(1);
    EXPECT_EQ(t.game.seconds, 1);
    t.window.clock.advance(1000);
    EXPECT_EQ(t.game.seconds, 2);
}

// The possible moves are the squares the hints mark, with the hints on or off.
TEST(PossibleMoves, AreTheFreeSquaresAKnightsJumpAwayThatTheHintsMark) {
    for (const bool hints : {true, false}) {
        SCOPED_TRACE(hints ? "hints on" : "hints off");
        Table t;
        t.window.live.setHintsOn(hints);
        t.computerOpensAt(5, 5);
        t.game.clickSquare(6, 7);
        t.window.clock.advance(100);
        const auto moves = t.game.possibleMoves();
        const std::set<std::pair<int, int>> got(moves.begin(), moves.end());
        // From (6, 7): (5, 5) is visited, the other seven are free.
        const std::set<std::pair<int, int>> want{{7, 5}, {7, 9}, {8, 6}, {8, 8},
                                                 {5, 9}, {4, 6}, {4, 8}};
        EXPECT_EQ(got, want);
        // The set drops duplicates, so equal sizes prove that no move is listed twice.
        EXPECT_EQ(moves.size(), got.size());
        if (hints)
            EXPECT_EQ(t.hintSquares(), want);
        else
            EXPECT_TRUE(t.hintSquares().empty());
        EXPECT_FALSE(t.game.anySquareMayStart());
    }
}

// The knight's position is still (6, 7) after the new game begins, so the move list must depend on
// whether this game has placed a knight, not on the position alone.
TEST(PossibleMoves, NoneBeforeThePlayersFirstMoveWhichMayGoAnywhere) {
    Table t;
    t.computerOpensAt(5, 5);
    t.game.clickSquare(6, 7);
    t.playerOpens();  // the last game's knight is no knight of this one
    EXPECT_TRUE(t.game.possibleMoves().empty());
    EXPECT_TRUE(t.game.anySquareMayStart());
    t.game.clickSquare(1, 1);
    const auto moves = t.game.possibleMoves();
    const std::set<std::pair<int, int>> got(moves.begin(), moves.end());
    // Of the eight jumps from the corner only these two land on the board.
    const std::set<std::pair<int, int>> want{{2, 3}, {3, 2}};
    EXPECT_EQ(got, want);
    EXPECT_FALSE(t.game.anySquareMayStart());
}

}  // namespace
}  // namespace kerbona::core::testing
