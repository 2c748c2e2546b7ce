// A main window of its own in an empty working directory, first game set up, shown and active;
// the computer opens on (5, 5) unless the player is to open.
#pragma once

#include <memory>

#include <QTest>

#include "data/settingsinforce.h"
#include "dialogdriver.h"
#include "scriptedrandom.h"
#include "ui/gameoverdialog.h"
#include "ui/globals.h"
#include "ui/mainwindow.h"
#include "ui/nameentrydialog.h"

namespace kerbona::test {

struct MainWindowFixture {
    WorkingDirectory cwd;
    data::SettingsInForce inForce;
    ScriptedRandom random;
    std::unique_ptr<ui::MainWindow> form;
    // With the end-of-game dialogs in place a game can be played to its end.
    std::unique_ptr<ui::GameOverDialog> gameOver;
    std::unique_ptr<ui::NameEntryDialog> listInput;

    explicit MainWindowFixture(int startMode = 1, bool withEndDialogs = false) {
        inForce.setStartMode(startMode);
        random.script = {5, 5};
        form = std::make_unique<ui::MainWindow>(inForce, random);
        if (withEndDialogs) {
            gameOver = std::make_unique<ui::GameOverDialog>(form.get());
            gameOver->ensureBuilt();
            listInput = std::make_unique<ui::NameEntryDialog>(form.get());
            listInput->ensureBuilt();
            ui::Form1 = form.get();
            ui::GameOverForm = gameOver.get();
            ui::ListInput = listInput.get();
        }
        form->FormCreate();
        form->newGame();
        form->show();
        form->activateWindow();
        (void)QTest::qWaitForWindowActive(form.get());
    }
    ~MainWindowFixture() {
        if (gameOver) {
            ui::Form1 = nullptr;
            ui::GameOverForm = nullptr;
            ui::ListInput = nullptr;
        }
    }

    ui::SquareButton* square(int row, int col) const {
        return form->SquareButtons[row - 1][col - 1];
    }
};

}  // namespace kerbona::test
