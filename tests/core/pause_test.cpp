// Pause, the blink, the game commands of the main window, and the end of a game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes.h"

namespace kerbona::core::testing {
namespace {

void expectPaused(const Table& t, bool paused) {
    EXPECT_EQ(t.window.pauseFlag, paused);
    EXPECT_EQ(t.window.pauseLabelShown, paused);
    EXPECT_EQ(t.window.pauseCaption, paused ? "&Folytatás" : "S&zünet");
    EXPECT_EQ(t.window.clock.isOn(TimerId::Timer3), paused);
}

// Knight on (7, 6) after (5, 5); hints around it; (1, 1) and the hint (9, 7) removed.
void midGame(Table& t) {
    t.window.live.setRemoveInterval(1);
    t.computerOpensAt(5, 5);
    t.game.clickSquare(7, 6);
    t.window.clock.advance(100);
    t.random.push({1, 1, 9, 7});
    t.window.clock.advance(1900);
    ASSERT_EQ(t.window.countInLog("wave MISS"), 2);
}

TEST(Pause, HidesEverySquareAndKeepsTheirStateAndTheClock) {
    Table t(1);
    midGame(t);
    const std::uint8_t secs = t.game.Secs;
    t.game.Sznetindts1Click();
    expectPaused(t, true);
    EXPECT_FALSE(t.window.clock.isOn(TimerId::Timer1));
    EXPECT_FALSE(t.window.clock.isOn(TimerId::Timer2));
    for (int r = 1; r <= 10; ++r) {
        for (int c = 1; c <= 10; ++c)
            EXPECT_FALSE(t.sq(r, c).Visible);
    }
    EXPECT_TRUE(t.sq(7, 6).Down);
    EXPECT_EQ(t.sq(7, 6).Caption, "2");
    EXPECT_EQ(t.sq(8, 8).Caption, "3");
    t.window.clock.advance(60'000);
    EXPECT_EQ(t.game.Secs, secs);
}

TEST(Pause, EndsShowingFreeVisitedAndKnightSquaresWhileRemovedOnesStayHidden) {
    Table t(1);
    midGame(t);
    t.game.Sznetindts1Click();
    t.game.Sznetindts1Click();
    expectPaused(t, false);
    for (int r = 1; r <= 10; ++r) {
        for (int c = 1; c <= 10; ++c) {
            const bool removed = (r == 1 && c == 1) || (r == 9 && c == 7);
            EXPECT_EQ(t.sq(r, c).Visible, !removed) << r << "," << c;
        }
    }
    EXPECT_TRUE(t.sq(7, 6).Down);
    EXPECT_EQ(t.sq(5, 5).Caption, "1");
    EXPECT_EQ(t.sq(8, 8).Caption, "3");
    EXPECT_EQ(t.sq(8, 8).Colour, CaptionColour::White);
}

TEST(Pause, TheClockBlinksAndIsOnViewWhenThePauseEnds) {
    Table t(1);
    midGame(t);
    t.game.Sznetindts1Click();
    std::vector<bool> shown;
    for (int i = 0; i < 3; ++i) {
        t.window.clock.advance(500);
        shown.push_back(t.window.clockShown);
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false}));
    t.game.Sznetindts1Click();
    EXPECT_TRUE(t.window.clockShown);
    t.window.clock.advance(2000);
    EXPECT_TRUE(t.window.clockShown);
}

TEST(Pause, EndingItStartsAFullSecondAndTheCheckOnlyWhenAKnightStands) {
    Table knight;
    knight.computerOpensAt(5, 5);
    knight.window.clock.advance(250);
    knight.game.Sznetindts1Click();
    knight.game.Sznetindts1Click();
    EXPECT_TRUE(knight.window.clock.isOn(TimerId::Timer1));
    EXPECT_TRUE(knight.window.clock.isOn(TimerId::Timer2));
    knight.window.clock.advance(999);
    EXPECT_EQ(knight.game.Secs, 0);
    knight.window.clock.advance(1);
    EXPECT_EQ(knight.game.Secs, 1);

    Table none;
    none.playerOpens();
    none.game.Sznetindts1Click();
    none.game.Sznetindts1Click();
    EXPECT_TRUE(none.window.clock.isOn(TimerId::Timer1));
    EXPECT_FALSE(none.window.clock.isOn(TimerId::Timer2));
}

TEST(Pause, ThenAKnightThatRemovalsLeaveWithoutAMoveEndsTheGame) {
    Table t;
    t.window.live.setRemoveInterval(1);
    t.window.live.setRemoveCount(2);
    t.computerOpensAt(1, 1);
    t.game.Sznetindts1Click();
    t.game.Sznetindts1Click();
    t.random.push({2, 3, 3, 2, 5, 5});
    t.window.clock.advance(1100);
    EXPECT_EQ(t.window.countInLog("wave over"), 1);
}

TEST(GameCommands, ToolbarNewGameEndsThePauseFirst) {
    Table t(1);
    midGame(t);
    t.game.SpeedButton4Click();
    t.random.push({2, 2});
    t.game.SpeedButton1Click();
    expectPaused(t, false);
    EXPECT_EQ(t.game.MoveNo, 1);
    EXPECT_TRUE(t.sq(2, 2).Down);
    EXPECT_TRUE(t.sq(5, 5).Visible);
    EXPECT_FALSE(t.window.clock.isOn(TimerId::Timer1));
    EXPECT_TRUE(t.window.clock.isOn(TimerId::Timer2));
}

TEST(GameCommands, MenuNewGameKeepsThePauseIndicatorsWithAPlayableBoard) {
    Table t(1);
    midGame(t);
    t.game.Sznetindts1Click();
    t.random.push({2, 2});
    t.game.jjtk1Click();
    expectPaused(t, true);
    EXPECT_TRUE(t.sq(9, 7).Visible);
    EXPECT_TRUE(t.sq(1, 1).Visible);
    t.game.clickSquare(4, 3);
    EXPECT_EQ(t.game.MoveNo, 2);
    EXPECT_TRUE(t.window.clock.isOn(TimerId::Timer1));
    // The next toggle ends the pause.
    t.game.SpeedButton4Click();
    expectPaused(t, false);
}

TEST(GameCommands, NewGameWhileRunningJustSetsUpAFreshGame) {
    for (bool toolbar : {true, false}) {
        Table t(1);
        midGame(t);
        t.random.push({3, 3});
        toolbar ? t.game.SpeedButton1Click() : t.game.jjtk1Click();
        expectPaused(t, false);
        EXPECT_EQ(t.game.Score, 0);
        EXPECT_EQ(t.game.KnightRow, 3);
        EXPECT_EQ(t.window.clockText, "00:00");
    }
}

TEST(GameCommands, TheDialogCommandsPauseAroundTheirDialogAndLeaveTheGameRunning) {
    struct Case {
        const char* dialog;
        void (Game::*command)();
    };
    const Case cases[] = {{"execAbout", &Game::Nvjegy1Click},
                          {"execDelHisco", &Game::Legjobbaklistjnaktrlse1Click},
                          {"execOptions", &Game::SpeedButton3Click}};
    for (const Case& c : cases) {
        for (bool pausedBefore : {false, true}) {
            SCOPED_TRACE(std::string(c.dialog) + (pausedBefore ? " paused" : " running"));
            Table t;
            t.playerOpens();  // not started: the dialog's end starts the clock
            if (pausedBefore)
                t.game.Sznetindts1Click();
            bool pausedDuring = false;
            std::uint8_t secsDuring = 99;
            t.window.duringDialog = [&] {
                pausedDuring = t.window.pauseFlag;
                t.window.clock.advance(5000);  // only the blink ticks
                secsDuring = t.game.Secs;
            };
            t.window.log.clear();
            (t.game.*c.command)();
            EXPECT_EQ(t.window.countInLog(c.dialog), 1);
            EXPECT_TRUE(pausedDuring);
            EXPECT_EQ(secsDuring, 0);
            expectPaused(t, false);
            EXPECT_TRUE(t.window.clockShown);
            EXPECT_TRUE(t.window.clock.isOn(TimerId::Timer1));
            EXPECT_TRUE(t.sq(5, 5).Visible);
        }
    }
}

TEST(GameCommands, ClearingTheListReloadsAndShowsItAfterTheDialog) {
    Table t;
    t.computerOpensAt(5, 5);
    t.window.log.clear();
    t.game.Legjobbaklistjnaktrlse1Click();
    EXPECT_EQ(t.window.log,
              (std::vector<std::string>{"execDelHisco", "LoadHitList", "ShowHitList"}));
}

TEST(GameCommands, AFailingReloadEndsTheClearCommandWithTheGamePaused) {
    Table t;
    t.computerOpensAt(5, 5);
    t.window.failLoad = true;
    t.window.log.clear();
    EXPECT_THROW(t.game.Legjobbaklistjnaktrlse1Click(), data::IoError);
    EXPECT_EQ(t.window.countInLog("ShowHitList"), 0);
    expectPaused(t, true);
    EXPECT_FALSE(t.sq(5, 5).Visible);
}

TEST(GameOver, WithoutAPlaceShowsTheScoreAfterOverAndOver2ThenANewGame) {
    Table t;
    t.computerOpensAt(5, 5);
    t.game.clickSquare(7, 6);
    ASSERT_EQ(t.game.Score, 4);
    bool timersOffDuring = false;
    t.window.duringDialog = [&] {
        timersOffDuring =
            !t.window.clock.isOn(TimerId::Timer1) && !t.window.clock.isOn(TimerId::Timer2);
    };
    t.window.log.clear();
    t.random.push({8, 8});
    t.game.Jtkvge1Click();
    EXPECT_EQ(t.window.log,
              (std::vector<std::string>{"wave over", "HitRank", "GameOverScore 4", "wave OVER2",
                                        "execGameOver", "ShowHitList"}));
    EXPECT_TRUE(timersOffDuring);
    EXPECT_EQ(t.game.Score, 0);
    EXPECT_TRUE(t.sq(8, 8).Down);
    EXPECT_EQ(t.sq(7, 6).Caption, "");
}

TEST(GameOver, WithAPlaceAsksTheNameThenInsertsAndShowsTheList) {
    struct Case {
        std::int32_t score;
        const char* listInput;
        int place;
    };
    const Case cases[] = {
        {1001, "ListInput 1 [] 1001 ponttal feljutott a legjobbak listájára!", 1},
        {1000, "ListInput 0 [2.] 1000 ponttal feljutott a legjobbak listájára!", 2},
        {101, "ListInput 0 [10.] 101 ponttal feljutott a legjobbak listájára!", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        Table t;
        t.playerOpens();
        t.game.Score = c.score;
        t.game.Mins = 3;
        t.game.Secs = 7;
        t.window.nameTyped = "Éva";
        t.window.log.clear();
        t.game.GameOver();
        EXPECT_EQ(t.window.log,
                  (std::vector<std::string>{"wave over", "HitRank", c.listInput, "execListInput",
                                            "InsertHit " + std::to_string(c.place) + " Éva " +
                                                std::to_string(c.score) + " 3:7",
                                            "ShowHitList", "ShowHitList"}));
        EXPECT_EQ(t.game.PlayerName, "Éva");
        EXPECT_EQ(t.window.hitScores[c.place - 1], c.score);
        EXPECT_EQ(t.game.MoveNo, 0);
        EXPECT_EQ(t.game.Mins, 0);
    }
}

TEST(GameOver, ALowestEqualScoreGetsNoPlace) {
    Table t;
    t.playerOpens();
    t.game.Score = 100;
    t.game.GameOver();
    EXPECT_EQ(t.window.countInLog("GameOverScore 100"), 1);
    EXPECT_EQ(t.window.countInLog("execListInput"), 0);
}

TEST(GameOver, LeavesAStandingPauseAndItsBlinkAsTheyAre) {
    Table t(1);
    midGame(t);
    t.game.Sznetindts1Click();
    t.random.push({4, 4});
    int blinksDuring = 0;
    t.window.duringDialog = [&] {
        const bool before = t.window.clockShown;
        t.window.clock.advance(500);
        blinksDuring += t.window.clockShown != before;
    };
    t.game.Jtkvge1Click();
    EXPECT_EQ(blinksDuring, 1);
    expectPaused(t, true);
    EXPECT_TRUE(t.sq(4, 4).Visible);
    EXPECT_TRUE(t.sq(4, 4).Down);
}

}  // namespace
}  // namespace kerbona::core::testing
