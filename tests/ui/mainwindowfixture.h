// A main window of its own in an empty working directory, first game set up, shown and active;
// the computer opens on (5, 5) unless the player is to open.
#pragma once

#include <memory>

#include <QTest>

#include "app/session.h"
#include "data/settingsinforce.h"
#include "dialogdriver.h"
#include "scriptedrandom.h"
#include "ui/windows/gameoverdialog.h"
#include "ui/windows/mainwindow.h"
#include "ui/windows/nameentrydialog.h"

namespace kerbona::test {

struct MainWindowFixture {
    WorkingDirectory cwd;
    app::Session session;  // the settings in force and the best results, without the windows
    data::SettingsInForce& inForce = session.inForce();
    ScriptedRandom random;
    std::unique_ptr<ui::MainWindow> form;
    // With the end-of-game dialogs in place a game can be played to its end.
    std::unique_ptr<ui::GameOverDialog> gameOver;
    std::unique_ptr<ui::NameEntryDialog> listInput;

    explicit MainWindowFixture(int startMode = 1, bool withEndDialogs = false) {
        inForce.setStartMode(startMode);
        random.script = {5, 5};
        form = std::make_unique<ui::MainWindow>(inForce, session, session.hitList(), random);
        session.reportTo(form.get());
        if (withEndDialogs) {
            gameOver = std::make_unique<ui::GameOverDialog>(form.get());
            gameOver->ensureBuilt();
            listInput = std::make_unique<ui::NameEntryDialog>(form.get());
            listInput->ensureBuilt();
            form->setDialogs({.nameEntry = listInput.get(), .gameOver = gameOver.get()});
        }
        session.reload();
        form->newGame();
        form->show();
        form->activateWindow();
        (void)QTest::qWaitForWindowActive(form.get());
    }
    ~MainWindowFixture() {
        // The dialogs before the window they are made over, the window before the session.
        gameOver.reset();
        listInput.reset();
        form.reset();
    }

    ui::SquareButton* square(int row, int col) const {
        return form->squareButtons[row - 1][col - 1];
    }
};

}  // namespace kerbona::test
