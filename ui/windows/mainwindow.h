// The main window "Kerbona": the board, the clock and score panels, the best results, the
// toolbar, the menus and the three timers around the game.
//
// ui/windows/: the main window, the six dialogs, the message boxes and what every window shares.
// The top of ui/: it may use every other folder.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QToolButton>

#include "core/bestresults.h"
#include "core/game.h"
#include "core/random.h"
#include "core/window.h"
#include "data/hitlist.h"
#include "data/settingsinforce.h"
#include "ui/access/accessiblenames.h"
#include "ui/base/timer.h"
#include "ui/widgets/bestresultsgrid.h"
#include "ui/widgets/boardpanel.h"
#include "ui/widgets/squarebutton.h"

namespace kerbona::ui {

class SettingsDialog;
class NameEntryDialog;
class AboutDialog;
class GameOverDialog;
class ClearListDialog;
class BoardNews;
class AltKeyGuard;

class MainWindow : public QMainWindow, public core::Window {
    Q_OBJECT
public:
    // The game keeps its results in results; the table shows list, which results holds.
    MainWindow(data::SettingsInForce& inForce, core::BestResults& results,
               const data::BestResultList& list, core::RandomSource& random,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // The dialogs the game opens over this window, made after it; one not given is not opened.
    struct Dialogs {
        SettingsDialog* settings = nullptr;
        NameEntryDialog* nameEntry = nullptr;
        AboutDialog* about = nullptr;
        GameOverDialog* gameOver = nullptr;
        ClearListDialog* clearList = nullptr;
    };
    void setDialogs(const Dialogs& dialogs) { dialogs_ = dialogs; }

    void newGame();  // as the game starts: no news for a screen reader
    void setBackgroundPictureVisible(bool visible);  // the board's picture
    core::Game& game() { return game_; }

    // The controls.
    BoardPanel* boardPanel;  // takes the focus for keyboard play
    QLabel* boardPicture;
    core::Board::PerSquare<SquareButton*> squareButtons{};  // [row - 1][col - 1]
    QFrame* clockPanel;
    QLabel* clockPicture;
    QLabel* clockLabel;
    QLabel* hourglassPicture;
    QLabel* pauseLabel;  // "PAUSE"
    QFrame* scorePanel;
    QLabel* scorePicture;
    QLabel* scoreLabel;
    QLabel* tickPicture;
    QLabel* timeCaption;
    QLabel* timeArrow;
    QLabel* scoreArrow;
    QLabel* scoreCaption;
    QFrame* toolbarFrame;
    QToolButton* newGameButton;   // "&Új játék"
    QToolButton* pauseButton;     // "S&zünet" / "&Folytatás"
    QToolButton* settingsButton;  // "&Beállítások"
    QToolButton* quitButton;      // "&Kilépés"
    BestResultsGrid* bestResultsGrid;
    QMenu* bestResultsMenu;           // the table's context menu
    QAction* contextClearListAction;  // "Lista törlése..."

    // The menus and their items, each beside its caption.
    QMenuBar* mainMenu;
    QMenu* gameMenu;            // "Já&ték"
    QAction* newGameAction;     // "&Új játék", F2
    QAction* pauseAction;       // "&Szünet / indítás", F3
    QAction* endGameAction;     // "Játék &vége", F10
    QAction* quitAction;        // "&Kilépés", Ctrl+Q
    QMenu* settingsMenu;        // "B&eállítások"
    QAction* settingsAction;    // "Ált&alános beállítások...", F9
    QAction* clearListAction;   // "Legjobbak listájának &törlése..."
    QMenu* helpMenu;            // "&Súgó"
    QAction* helpTopicsAction;  // "&Témakörök...", F1
    QAction* aboutAction;       // "&Névjegy..."

    GameTimer* clockTimer;  // the clock, 1000 ms
    GameTimer* checkTimer;  // the end-of-game check, 100 ms
    GameTimer* blinkTimer;  // the blink of the paused clock, 500 ms

    // The typed-letter shortcuts of the toolbar, in toolbar order.
    const std::array<QShortcut*, 4>& letterShortcuts() const { return letters_; }

    // core::Window
    void squareChanged(int row, int col) override;
    void knightArrived(int row, int col) override;
    void setScoreText(const std::string& text) override;
    void setClockText(const std::string& text) override;
    void setClockVisible(bool visible) override;
    bool clockVisible() const override;
    void setPauseLabelVisible(bool visible) override;
    void setPauseButtonCaption(const std::string& caption) override;
    void setPauseChecked(bool checked) override;
    bool pauseChecked() const override;
    void setTimerEnabled(core::Timer timer, bool on) override;
    void playSound(core::Sound sound) override;
    void showBestResults() override;
    void setGameOverScore(const std::string& scoreText) override;
    void runGameOverDialog() override;
    void fillNameEntry(int imageIndex, const std::string& rankText,
                       const std::string& message) override;
    std::optional<std::string> runNameEntry() override;
    void runSettingsDialog() override;
    void runAboutDialog() override;
    void runClearListDialog() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void setVisible(bool visible) override;

private:
    void buildBoard();
    void buildSquares();  // the 100 squares, last of all the window's controls
    void buildPanels();
    void buildToolbar();
    void buildHitListGrid();
    void buildMenus();
    QToolButton* makeToolButton(const QString& caption, const QString& glyph, int y);
    void updateLetterShortcut(int index);
    void onTick(void (core::Game::*handler)());
    // Runs one of the game's commands whenever the sender's signal comes, as the player's.
    template <class Sender, class Signal>
    void runsCommand(Sender* sender, Signal signal, void (core::Game::*command)(),
                     News news = News::None);
    // Runs a command or tick on the game, an error shown in a box, and then tells a screen
    // reader what it changed (BoardNews::act).
    void act(const std::function<void()>& command, News news = News::None, bool byPlayer = true);

    data::SettingsInForce& inForce_;
    const data::BestResultList& list_;
    core::Game game_;
    Dialogs dialogs_;
    QWidget* client_;
    std::array<QShortcut*, 4> letters_{};
    std::unique_ptr<BoardNews> news_;  // made once the board and the panels are
    AltKeyGuard* altKeys_ = nullptr;
};

}  // namespace kerbona::ui
