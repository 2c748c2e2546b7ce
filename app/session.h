// One run of the game: the settings in force and their file's record, the best results, the two
// files' names, and the seven windows, made in their fixed order and kept until the run ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/bestresults.h"
#include "core/random.h"
#include "data/hitlist.h"
#include "data/records.h"
#include "data/settingsfile.h"
#include "data/settingsinforce.h"

class QWidget;

namespace kerbona::ui {
class MainWindow;
class SettingsDialog;
class NameEntryDialog;
class AboutDialog;
class GameOverDialog;
class ClearListDialog;
class ScreenWarning;
}  // namespace kerbona::ui

namespace kerbona::app {

// The seven windows of a started run; the dialogs are the main window's children. A window
// whose making failed stays null.
struct Windows {
    ui::MainWindow* main = nullptr;
    ui::SettingsDialog* settings = nullptr;
    ui::NameEntryDialog* nameEntry = nullptr;
    ui::AboutDialog* about = nullptr;
    ui::GameOverDialog* gameOver = nullptr;
    ui::ClearListDialog* clearList = nullptr;
    ui::ScreenWarning* screenWarning = nullptr;
};

class Session : public core::BestResults {
public:
    Session();
    ~Session() override;  // the windows go first, while the settings they show still exist
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Makes the windows and starts the first game; see session.cpp for the order. An error in a
    // step is shown and start-up goes on. The main window is left for the caller to show.
    void start(core::RandomSource& random);
    const Windows& windows() const { return windows_; }
    // The small-screen warning was answered "&Nem": the main window is never shown.
    bool endProgram() const { return endProgram_; }

    data::SettingsInForce& inForce() { return inForce_; }
    // The list as the game last left it; zero bytes until the first load.
    data::BestResultList& hitList() { return hitList_; }
    const std::filesystem::path& hitListFile() const { return hitListFile_; }
    const std::filesystem::path& settingsFile() const { return settingsFile_; }

    // The settings file into force, and the settings in force into it, through its record.
    data::LoadResult loadSettings();
    data::SaveResult saveSettings();
    // The list's file deleted, for the next reload to make anew.
    void deleteHitList();

    // The window over which keep() reports a failed write; start() makes it the main window.
    void reportTo(QWidget* parent) { reportTo_ = parent; }

    // core::BestResults
    std::uint8_t rankOf(std::int32_t score) const override;
    void insert(std::uint8_t place, const std::string& playerName, std::int32_t score,
                std::uint8_t mins, std::uint8_t secs) override;
    void reload() override;
    void keep() override;

private:
    const std::filesystem::path hitListFile_{data::kHitListFileName};
    const std::filesystem::path settingsFile_{data::kSettingsFileName};
    data::SettingsInForce inForce_;
    data::SettingsRecord settingsRecord_{};  // zero bytes until the file is read or saved
    data::BestResultList hitList_{};
    Windows windows_;
    QWidget* reportTo_ = nullptr;
    bool endProgram_ = false;
};

}  // namespace kerbona::app
