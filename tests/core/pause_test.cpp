// Pause, the blink, the game commands of the main window, and the end of a game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes.h"

namespace kerbona::core::testing {
namespace {

// Checks the pause's four signs together: the flag, the label, the button caption and the Blink
// timer. The caption names the next action, so it reads "&Folytatás" during a pause. Whether
// squares are on view is left to the callers, because a menu new game can show the board while
// these signs stay on.
void expectPaused(const Table& t, bool paused) {
    EXPECT_EQ(t.window.pauseFlag, paused);
    EXPECT_EQ(t.window.pauseLabelShown, paused);
    EXPECT_EQ(t.window.pauseCaption, paused ? "&Folytatás" : "S&zünet");
    EXPECT_EQ(t.window.clock.isOn(Timer::Blink), paused);
}

// Knight on (7, 6) after (5, 5); hints around it; (1, 1) and the hint (9, 7) removed.
void midGame(Table& t) {
    // With one second between removals, the two clock ticks below take one square each. The value
    // stays in force for the rest of the calling test.
    t.window.live.setRemoveInterval(1);
    t.computerOpensAt(5, 5);
    t.game.clickSquare(7, 6);
    // The clock starts with the click on (7, 6). These 100 ms let a check tick mark the hints, so
    // (9, 7) already carries a "3" when it is removed.
    t.window.clock.advance(100);
    t.random.push({1, 1, 9, 7});
    // Completes 2000 ms since the click. The tick at 1000 ms uses the draws (1, 1) and the tick at
    // 2000 ms uses (9, 7).
    t.window.clock.advance(1900);
    // ASSERT needs a function returning void, and a failure here leaves this helper but not the
    // test that called it.
    ASSERT_EQ(t.window.countInLog("sound Miss"), 2);
}

TEST(Pause, HidesEverySquareAndKeepsTheirStateAndTheClock) {
    Table t(1);
    midGame(t);
    // The value is 2 after midGame. It is read before the pause so that the last check compares
    // like with like.
    const std::uint8_t secs = t.game.seconds;
    t.game.togglePause();
    expectPaused(t, true);
    EXPECT_FALSE(t.window.clock.isOn(Timer::Clock));
    EXPECT_FALSE(t.window.clock.isOn(Timer::Check));
    for (int r = 1; r <= 10; ++r) {
        for (int c = 1; c <= 10; ++c)
            EXPECT_FALSE(t.sq(r, c).visible);
    }
    // Hiding a square must not touch its pressed state, caption or hint number, because the end of
    // the pause restores the view from what the squares still hold.
    EXPECT_TRUE(t.sq(7, 6).down);
    EXPECT_EQ(t.sq(7, 6).caption, "2");
    EXPECT_EQ(t.sq(8, 8).caption, "3");
    // A whole minute passes with Clock and Check off, so a tick that got through would show up as
    // changed seconds.
    t.window.clock.advance(60'000);
    EXPECT_EQ(t.game.seconds, secs);
}

TEST(Pause, EndsShowingFreeVisitedAndKnightSquaresWhileRemovedOnesStayHidden) {
    Table t(1);
    midGame(t);
    t.game.togglePause();
    t.game.togglePause();
    expectPaused(t, false);
    for (int r = 1; r <= 10; ++r) {
        for (int c = 1; c <= 10; ++c) {
            // These are the two squares midGame removed. Ending a pause has to tell them from
            // visited squares, which are taken as well but come back on view.
            const bool removed = (r == 1 && c == 1) || (r == 9 && c == 7);
            EXPECT_EQ(t.sq(r, c).visible, !removed) << r << "," << c;
        }
    }
    EXPECT_TRUE(t.sq(7, 6).down);
    EXPECT_EQ(t.sq(5, 5).caption, "1");
    EXPECT_EQ(t.sq(8, 8).caption, "3");
    EXPECT_EQ(t.sq(8, 8).colour, CaptionColour::White);
}

TEST(Pause, TheClockBlinksAndIsOnViewWhenThePauseEnds) {
    Table t(1);
    midGame(t);
    t.game.togglePause();
    std::vector<bool> shown;
    // Blink ticks every 500 ms and the clock starts on view. Three ticks, an odd number, leave it
    // hidden, so the toggle below has something to restore.
    for (int i = 0; i < 3; ++i) {
        t.window.clock.advance(500);
        shown.push_back(t.window.clockShown);
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false}));
    t.game.togglePause();
    EXPECT_TRUE(t.window.clockShown);
    t.window.clock.advance(2000);
    EXPECT_TRUE(t.window.clockShown);
}

TEST(Pause, EndingItStartsAFullSecondAndTheCheckOnlyWhenAKnightStands) {
    Table knight;
    knight.computerOpensAt(5, 5);
    knight.window.clock.advance(250);
    knight.game.togglePause();
    // Ending the pause starts the Clock although no square has been clicked yet. Its first second
    // counts from this moment: 999 ms leave the seconds at 0 and one more makes them 1.
    knight.game.togglePause();
    EXPECT_TRUE(knight.window.clock.isOn(Timer::Clock));
    EXPECT_TRUE(knight.window.clock.isOn(Timer::Check));
    knight.window.clock.advance(999);
    EXPECT_EQ(knight.game.seconds, 0);
    knight.window.clock.advance(1);
    EXPECT_EQ(knight.game.seconds, 1);

    // With the player to open, no knight stands on the board, so there are no moves to look for
    // and Check stays off.
    Table none;
    none.playerOpens();
    none.game.togglePause();
    none.game.togglePause();
    EXPECT_TRUE(none.window.clock.isOn(Timer::Clock));
    EXPECT_FALSE(none.window.clock.isOn(Timer::Check));
}

TEST(Pause, ThenAKnightThatRemovalsLeaveWithoutAMoveEndsTheGame) {
    Table t;
    t.window.live.setRemoveInterval(1);
    t.window.live.setRemoveCount(2);
    t.computerOpensAt(1, 1);
    t.game.togglePause();
    t.game.togglePause();
    // From the corner (1, 1) a knight reaches just (2, 3) and (3, 2). The first two pairs remove
    // both at the tick at 1000 ms, a check tick within the next 100 ms ends the game, and (5, 5)
    // opens the next one.
    t.random.push({2, 3, 3, 2, 5, 5});
    t.window.clock.advance(1100);
    EXPECT_EQ(t.window.countInLog("sound Over"), 1);
}

TEST(GameCommands, ToolbarNewGameEndsThePauseFirst) {
    Table t(1);
    midGame(t);
    t.game.togglePause();
    t.random.push({2, 2});
    t.game.newGameEndingPause();
    expectPaused(t, false);
    EXPECT_EQ(t.game.moveNumber(), 1);
    EXPECT_TRUE(t.sq(2, 2).down);
    // The pause had hidden this square, so the new game has to bring it back on view itself.
    EXPECT_TRUE(t.sq(5, 5).visible);
    // The computer's opening counts as move 1 and puts a knight down, which turns Check on. The
    // Clock waits for the player's first click.
    EXPECT_FALSE(t.window.clock.isOn(Timer::Clock));
    EXPECT_TRUE(t.window.clock.isOn(Timer::Check));
}

TEST(GameCommands, MenuNewGameKeepsThePauseIndicatorsWithAPlayableBoard) {
    Table t(1);
    midGame(t);
    t.game.togglePause();
    t.random.push({2, 2});
    t.game.newGame();
    expectPaused(t, true);
    // Both squares were removed in the last game and the pause had hidden the whole board, yet the
    // set-up shows them again.
    EXPECT_TRUE(t.sq(9, 7).visible);
    EXPECT_TRUE(t.sq(1, 1).visible);
    // (4, 3) is a knight's jump from (2, 2). The move is accepted and starts the Clock even though
    // the pause flag is still set.
    t.game.clickSquare(4, 3);
    EXPECT_EQ(t.game.moveNumber(), 2);
    EXPECT_TRUE(t.window.clock.isOn(Timer::Clock));
    // The next toggle ends the pause.
    t.game.togglePause();
    expectPaused(t, false);
}

TEST(GameCommands, NewGameWhileRunningJustSetsUpAFreshGame) {
    for (bool toolbar : {true, false}) {
        Table t(1);
        midGame(t);
        t.random.push({3, 3});
        // With no pause standing, both commands must come to the same result, so the checks below
        // don't depend on which one ran.
        toolbar ? t.game.newGameEndingPause() : t.game.newGame();
        expectPaused(t, false);
        EXPECT_EQ(t.game.score(), 0);
        EXPECT_EQ(t.game.knightRow(), 3);
        EXPECT_EQ(t.window.clockText, "00:00");
    }
}

TEST(GameCommands, TheDialogCommandsPauseAroundTheirDialogAndLeaveTheGameRunning) {
    struct Case {
        const char* dialog;
        void (Game::*command)();
    };
    const Case cases[] = {{"runAboutDialog", &Game::openAbout},
                          {"runClearListDialog", &Game::clearBestResults},
                          {"runSettingsDialog", &Game::openSettings}};
    for (const Case& c : cases) {
        for (bool pausedBefore : {false, true}) {
            SCOPED_TRACE(std::string(c.dialog) + (pausedBefore ? " paused" : " running"));
            Table t;
            t.playerOpens();  // not started: the dialog's end starts the clock
            // A game that is already paused must stay paused under the dialog, so the commands
            // can't simply toggle on the way in.
            if (pausedBefore)
                t.game.togglePause();
            bool pausedDuring = false;
            // 99 is no possible result here, so the later comparison with 0 fails if the dialog
            // hook never ran.
            std::uint8_t secsDuring = 99;
            t.window.duringDialog = [&] {
                pausedDuring = t.window.pauseFlag;
                t.window.clock.advance(5000);  // only the blink ticks
                secsDuring = t.game.seconds;
            };
            t.window.log.clear();
            (t.game.*c.command)();
            EXPECT_EQ(t.window.countInLog(c.dialog), 1);
            EXPECT_TRUE(pausedDuring);
            EXPECT_EQ(secsDuring, 0);
            expectPaused(t, false);
            EXPECT_TRUE(t.window.clockShown);
            EXPECT_TRUE(t.window.clock.isOn(Timer::Clock));
            EXPECT_TRUE(t.sq(5, 5).visible);
        }
    }
}

TEST(GameCommands, ClearingTheListReloadsAndShowsItAfterTheDialog) {
    Table t;
    t.computerOpensAt(5, 5);
    t.window.log.clear();
    t.game.clearBestResults();
    EXPECT_EQ(t.window.log,
              (std::vector<std::string>{"runClearListDialog", "reload", "showBestResults"}));
}

TEST(GameCommands, AFailingReloadEndsTheClearCommandWithTheGamePaused) {
    Table t;
    t.computerOpensAt(5, 5);
    t.window.failLoad = true;
    t.window.log.clear();
    // The exception passes through the command before the list is shown and before the pause ends,
    // so the board stays hidden until a later toggle.
    EXPECT_THROW(t.game.clearBestResults(), data::IoError);
    EXPECT_EQ(t.window.countInLog("showBestResults"), 0);
    expectPaused(t, true);
    EXPECT_FALSE(t.sq(5, 5).visible);
}

TEST(EndOfGame, WithoutAPlaceShowsTheScoreAfterOverAndOver2ThenANewGame) {
    Table t;
    t.computerOpensAt(5, 5);
    t.game.clickSquare(7, 6);
    // The computer's opening earns nothing; the player's move number 2 earns 2 + 2 points.
    ASSERT_EQ(t.game.score(), 4);
    bool timersOffDuring = false;
    t.window.duringDialog = [&] {
        timersOffDuring = !t.window.clock.isOn(Timer::Clock) && !t.window.clock.isOn(Timer::Check);
    };
    t.window.log.clear();
    t.random.push({8, 8});
    t.game.endGame();
    // The exact log fixes the order: the score is ranked before the dialog's text is filled in,
    // and the list is shown after the dialog closes.
    EXPECT_EQ(t.window.log,
              (std::vector<std::string>{"sound Over", "rankOf", "GameOverScore 4", "sound Over2",
                                        "runGameOverDialog", "showBestResults"}));
    EXPECT_TRUE(timersOffDuring);
    EXPECT_EQ(t.game.score(), 0);
    EXPECT_TRUE(t.sq(8, 8).down);
    // (7, 6) is in reach of the new knight on (8, 8), but no check tick has run yet, so it has
    // neither its old "2" nor a hint number.
    EXPECT_EQ(t.sq(7, 6).caption, "");
}

TEST(EndOfGame, WithAPlaceAsksTheNameThenInsertsAndShowsTheList) {
    struct Case {
        std::int32_t score;
        const char* listInput;
        int place;
    };
    // An equal score ranks below the one already listed: 1001 takes place 1, while 1000 takes
    // place 2. For first place the fake logs a 1 and an empty place text.
    const Case cases[] = {
        {1001, "fillNameEntry 1 [] 1001 ponttal feljutott a legjobbak listájára!", 1},
        {1000, "fillNameEntry 0 [2.] 1000 ponttal feljutott a legjobbak listájára!", 2},
        {101, "fillNameEntry 0 [10.] 101 ponttal feljutott a legjobbak listájára!", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        Table t;
        t.playerOpens();
        t.game.setScore(c.score);
        t.game.minutes = 3;
        t.game.seconds = 7;
        t.window.nameTyped = "Éva";
        t.window.log.clear();
        t.game.endGame();
        // The time is stored without padding, so 3 minutes 7 seconds reads "3:7". A score without
        // a place shows the list once at the end; a place shows it twice.
        EXPECT_EQ(t.window.log,
                  (std::vector<std::string>{"sound Over", "rankOf", c.listInput, "runNameEntry",
                                            "insert " + std::to_string(c.place) + " Éva " +
                                                std::to_string(c.score) + " 3:7",
                                            "showBestResults", "showBestResults"}));
        EXPECT_EQ(t.game.playerName, "Éva");
        EXPECT_EQ(t.window.hitScores[c.place - 1], c.score);
        EXPECT_EQ(t.game.moveNumber(), 0);
        EXPECT_EQ(t.game.minutes, 0);
    }
}

TEST(EndOfGame, AnEmptyNameIsTheDefaultNameAndAnUnansweredEntryKeepsTheLastName) {
    struct Case {
        std::optional<std::string> typed;
        const char* defaultName;
        const char* name;
    };
    const Case cases[] = {
        {"", "Vendég", "Vendég"},  // the built-in default
        {"", "Ödön", "Ödön"},      // the default in force
        {"   ", "Vendég", "   "},  // spaces are a name
        {"Éva", "Vendég", "Éva"},
        {std::nullopt, "Vendég", "previous"},  // closed by the window system
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table t;
        t.playerOpens();
        t.window.live.setDefaultName(c.defaultName);
        t.game.playerName = "previous";
        t.game.setScore(500);
        t.window.nameTyped = c.typed;
        t.game.endGame();
        EXPECT_EQ(t.game.playerName, c.name);
        // The log ends with the insert and two showBestResults, so the insert is third from the
        // end.
        const std::string& inserted = t.window.log.at(t.window.log.size() - 3);
        ASSERT_EQ(inserted.rfind("insert ", 0), 0u) << inserted;
        // "insert " is 7 characters long, so the search finds the space after the place number.
        // Cutting there keeps a name made of spaces whole, which splitting into words would lose.
        EXPECT_EQ(inserted.substr(inserted.find(" ", 7) + 1), std::string(c.name) + " 500 0:0");
    }
}

TEST(EndOfGame, ALowestEqualScoreGetsNoPlace) {
    Table t;
    t.playerOpens();
    // 100 equals the lowest listed score and gets no place, whereas 101 takes place 10 in the test
    // above.
    t.game.setScore(100);
    t.game.endGame();
    EXPECT_EQ(t.window.countInLog("GameOverScore 100"), 1);
    EXPECT_EQ(t.window.countInLog("runNameEntry"), 0);
}

TEST(EndOfGame, LeavesAStandingPauseAndItsBlinkAsTheyAre) {
    Table t(1);
    midGame(t);
    t.game.togglePause();
    t.random.push({4, 4});
    int blinksDuring = 0;
    t.window.duringDialog = [&] {
        const bool before = t.window.clockShown;
        t.window.clock.advance(500);
        // Adds 1 if the clock's visibility flipped during the 500 ms, which shows that Blink keeps
        // running under the game-over dialog.
        blinksDuring += t.window.clockShown != before;
    };
    t.game.endGame();
    EXPECT_EQ(blinksDuring, 1);
    expectPaused(t, true);
    // The new game's board is on view although the pause signs remain, as after a menu new game.
    EXPECT_TRUE(t.sq(4, 4).visible);
    EXPECT_TRUE(t.sq(4, 4).down);
}

}  // namespace
}  // namespace kerbona::core::testing
