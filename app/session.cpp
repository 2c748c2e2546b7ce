// The run's data and its start: the windows in their fixed order, then the first game.
#include "app/session.h"

#include "ui/windows/aboutdialog.h"
#include "ui/windows/clearlistdialog.h"
#include "ui/windows/gameoverdialog.h"
#include "ui/windows/guard.h"
#include "ui/windows/mainwindow.h"
#include "ui/windows/nameentrydialog.h"
#include "ui/windows/screenwarning.h"
#include "ui/windows/settingsdialog.h"

namespace kerbona::app {

Session::Session() = default;

Session::~Session() {
    // The dialogs are children of the main window and go with it.
    ui::MainWindow* main = windows_.main;
    windows_ = {};
    reportTo_ = nullptr;
    delete main;
}

// Each step's error is shown in a box and the next step follows; a box runs its own event loop,
// in which the main window's timers find no game until the first one is set up.
void Session::start(core::RandomSource& random) {
    using namespace kerbona::ui;
    Windows& w = windows_;

    // The main window with its squares, then the best results from their file: a list that
    // cannot be read whole is reported over the main window and keeps the records read.
    guarded(nullptr, [&] {
        w.main = new MainWindow(inForce_, *this, hitList_, random);
        reportTo_ = w.main;
        guarded(w.main, [&] { reload(); });
    });

    // The settings from their file into force, reported over the settings dialog; a whole record
    // also decides the board's picture. Then the first game, on every path, which follows the
    // settings in force and writes the list back.
    guarded(w.main, [&] {
        w.settings = new SettingsDialog(
            inForce_, [this] { return saveSettings(); }, w.main);
        guarded(w.settings, [&] {
            switch (loadSettings()) {
                case data::LoadResult::Loaded:
                    if (w.main)
                        w.main->setBackgroundPictureVisible(inForce_.backgroundOn());
                    break;
                case data::LoadResult::CannotSaveDefaults:
                    w.settings->tellCannotSave();
                    break;
                case data::LoadResult::NotOpened:
                case data::LoadResult::SavedDefaults:
                    break;
            }
        });
        if (w.main)
            w.main->newGame();
    });

    // The other dialogs, which make their controls only when first shown.
    guarded(w.main, [&] { w.nameEntry = new NameEntryDialog(w.main); });
    guarded(w.main, [&] { w.about = new AboutDialog(w.main); });
    guarded(w.main, [&] { w.gameOver = new GameOverDialog(w.main); });
    guarded(w.main,
            [&] { w.clearList = new ClearListDialog([this] { deleteHitList(); }, w.main); });
    if (w.main)
        w.main->setDialogs({w.settings, w.nameEntry, w.about, w.gameOver, w.clearList});

    // Last, on a screen below 800 x 600, the warning; its "&Nem" closes the main window.
    guarded(w.main, [&] {
        w.screenWarning = new ScreenWarning(w.main);
        w.screenWarning->warnIfTooSmall();
        endProgram_ = w.screenWarning->endProgram();
    });
}

data::LoadResult Session::loadSettings() {
    return data::loadSettings(settingsFile_, settingsRecord_, inForce_);
}

data::SaveResult Session::saveSettings() {
    return data::saveSettings(settingsFile_, settingsRecord_, inForce_);
}

void Session::deleteHitList() {
    data::deleteBestResults(hitListFile_);
}

std::uint8_t Session::rankOf(std::int32_t score) const {
    return data::rankOf(hitList_, score);
}

void Session::insert(std::uint8_t place, const std::string& playerName, std::int32_t score,
                     std::uint8_t mins, std::uint8_t secs) {
    // A result keeps the difficulty it was played at.
    data::insertResult(hitList_, place, playerName, inForce_.removeCount(),
                       inForce_.removeInterval(), mins, secs, score);
}

void Session::reload() {
    data::loadBestResults(hitListFile_, hitList_);
}

void Session::keep() {
    // A failed write is reported here, so that the caller (setting up a new game) goes on.
    ui::guarded(reportTo_, [this] { data::writeBestResults(hitListFile_, hitList_); });
}

}  // namespace kerbona::app
