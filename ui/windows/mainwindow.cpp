// The main window: its layout, its commands and the window side of the game.
#include "ui/windows/mainwindow.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLayout>
#include <QUrl>
#include <QWindow>

#include "data/hitlist.h"
#include "ui/access/accessiblenames.h"
#include "ui/access/altkeyguard.h"
#include "ui/access/boardaccessible.h"
#include "ui/access/boardnews.h"
#include "ui/access/screenreader.h"
#include "ui/base/gamefont.h"
#include "ui/base/pictures.h"
#include "ui/desktop/titlebar.h"
#include "ui/desktop/windowplacement.h"
#include "ui/sound/sound.h"
#include "ui/widgets/bestresultsgrid.h"
#include "ui/widgets/controls.h"
#include "ui/windows/aboutdialog.h"
#include "ui/windows/clearlistdialog.h"
#include "ui/windows/gameoverdialog.h"
#include "ui/windows/guard.h"
#include "ui/windows/nameentrydialog.h"
#include "ui/windows/settingsdialog.h"

namespace kerbona::ui {

namespace {

// The window's texts, where Qt Linguist finds them under the window's name; what a screen reader
// is told is in accessiblenames.cpp, under the same name. The pause button's other captions come
// from the game, which switches them.
struct Texts {
    QString caption = QCoreApplication::translate("MainWindow", "Kerbona");
    QString pause = QCoreApplication::translate("MainWindow", "PAUSE");
    QString time = QCoreApplication::translate("MainWindow", "Idő");
    QString score = QCoreApplication::translate("MainWindow", "Pontszám");
    QString newGameButton = QCoreApplication::translate("MainWindow", "&Új játék");
    QString pauseButton = QCoreApplication::translate("MainWindow", "S&zünet");
    QString settingsButton = QCoreApplication::translate("MainWindow", "&Beállítások");
    QString quitButton = QCoreApplication::translate("MainWindow", "&Kilépés");
    QString clearList = QCoreApplication::translate("MainWindow", "Lista törlése...");
    QString gameMenu = QCoreApplication::translate("MainWindow", "Já&ték");
    QString newGame = QCoreApplication::translate("MainWindow", "&Új játék");
    QString pauseResume = QCoreApplication::translate("MainWindow", "&Szünet / indítás");
    QString endGame = QCoreApplication::translate("MainWindow", "Játék &vége");
    QString quit = QCoreApplication::translate("MainWindow", "&Kilépés");
    QString settingsMenu = QCoreApplication::translate("MainWindow", "B&eállítások");
    QString settings = QCoreApplication::translate("MainWindow", "Ált&alános beállítások...");
    QString clearBest =
        QCoreApplication::translate("MainWindow", "Legjobbak listájának &törlése...");
    QString helpMenu = QCoreApplication::translate("MainWindow", "&Súgó");
    QString topics = QCoreApplication::translate("MainWindow", "&Témakörök...");
    QString about = QCoreApplication::translate("MainWindow", "&Névjegy...");
};

const Texts& texts() {
    static const Texts t;
    return t;
}

// A panel with a sunken 2-px edge and a raised 1-px bevel inside it; returns the inside, which
// is the parent of the panel's controls.
QFrame* makeEdgedPanel(QWidget* parent, QRect geometry, QFrame** outer) {
    auto* edge = new QFrame(parent);
    edge->setGeometry(geometry);
    edge->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    auto* inside = new QFrame(edge);
    inside->setGeometry(2, 2, geometry.width() - 4, geometry.height() - 4);
    inside->setFrameStyle(QFrame::Panel | QFrame::Raised);
    inside->setLineWidth(1);
    *outer = edge;
    return inside;
}

// The access letter of a caption: the character after its single '&'.
QChar accessLetter(const QString& caption) {
    const int amp = caption.indexOf(QLatin1Char('&'));
    return amp >= 0 && amp + 1 < caption.size() ? caption.at(amp + 1).toUpper() : QChar();
}

// "KERBONA.HTM" in the working directory, as a file URL made from the directory's own bytes: a
// folder name that is not UTF-8 would lose its bytes in a decoding to text. Invalid when the
// working directory is gone.
QUrl helpFileUrl() {
    std::error_code error;
    const std::filesystem::path dir = std::filesystem::current_path(error);
    if (error)
        return {};
    const QByteArray path = QByteArray::fromStdString((dir / "KERBONA.HTM").native());
    return QUrl::fromEncoded("file://" + path.toPercentEncoding("/"), QUrl::StrictMode);
}

}  // namespace

MainWindow::MainWindow(data::SettingsInForce& inForce, core::BestResults& results,
                       const data::BestResultList& list, core::RandomSource& random,
                       QWidget* parent)
    : QMainWindow(parent), inForce_(inForce), list_(list), game_(*this, results, inForce, random) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(texts().caption);
    // The knight icon is the application's (set once in main), which every window inherits.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(gameFont());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    client_ = new QWidget(this);
    client_->setFixedSize(684, 410);
    setCentralWidget(client_);

    buildBoard();
    buildPanels();
    news_ = std::make_unique<BoardNews>(game_, *this, boardPanel, scoreLabel, clockLabel);
    buildToolbar();
    buildHitListGrid();
    buildMenus();

    clockTimer = new GameTimer(
        1000, true, [this] { onTick(&core::Game::tickClock); }, this);
    checkTimer = new GameTimer(
        100, false, [this] { onTick(&core::Game::tickCheck); }, this);
    blinkTimer = new GameTimer(
        500, false, [this] { onTick(&core::Game::tickBlink); }, this);

    // Not resizable: the window keeps the size of the menu bar plus the 684 x 410 client area.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    placeOnScreen(this, Centring::WhenFirstShown);
    giveOwnTitleBar(this, TitleButtons::MinimiseAndClose);  // on Wayland

    inForce_.onBackgroundChange = [this](bool on) { setBackgroundPictureVisible(on); };
    buildSquares();
    // The fixed size first: a manager frames a resizable window otherwise (with a handle, say).
    layout()->activate();
    askFrameAhead(this);
}

MainWindow::~MainWindow() {
    inForce_.onBackgroundChange = nullptr;
}

void MainWindow::buildBoard() {
    boardPanel = new BoardPanel(client_);
    // A screen reader hears the board as places, and the focused square when the board has the
    // focus.
    installBoardAccessibility();
    installScreenReaderEvents();
    boardPanel->setAccessibleName(boardName());
    boardPanel->setGeometry(8, 7, 402, 401);
    boardPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    boardPanel->setLineWidth(1);
    // The plain panel face that a hidden square shows when the background picture is off.
    boardPanel->setAutoFillBackground(true);
    boardPanel->setBackgroundRole(QPalette::Button);
    // The squares keep the classic silver face, on which the white hint numbers stand out.
    QPalette board = boardPanel->palette();
    board.setColor(QPalette::Button, QColor(0xC0, 0xC0, 0xC0));
    board.setColor(QPalette::Light, Qt::white);
    board.setColor(QPalette::Midlight, QColor(0xDF, 0xDF, 0xDF));
    board.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
    board.setColor(QPalette::ButtonText, Qt::black);
    boardPanel->setPalette(board);
    // Drawn at build time as its tiles for the common ratios; rendered from the SVG for the others.
    boardPicture = makePicture(boardPanel, QString(), {400, 400}, {0, 1, 400, 399});
    setTiledPictureOnFirstShow(boardPicture, QStringLiteral(":/art/board.svg"), {400, 400});

    // Space and Enter click the focused square the way the mouse does, and only one on view.
    connect(boardPanel, &BoardPanel::squareActivated, this, [this](int row, int col) {
        SquareButton* square = squareButtons[row - 1][col - 1];
        if (square && !square->isHidden())
            square->click();
    });
}

void MainWindow::buildPanels() {
    QFrame* inside = makeEdgedPanel(client_, {416, 8, 177, 74}, &clockPanel);
    clockPicture =
        makePicture(inside, QStringLiteral(":/art/sphere.svg"), {172, 68}, {0, 0, 172, 69});
    clockLabel = makeLabel(inside, QStringLiteral("00:00"), {40, 16, 94, 37}, gameFont(32, true),
                           Qt::AlignCenter);
    hourglassPicture =
        makePicture(inside, QStringLiteral(":/art/hourglass.svg"), {40, 40}, {-8, 30, 33, 41});
    clockLabel->setAccessibleName(clockName(clockLabel->text()));
    pauseLabel = makeLabel(inside, texts().pause, {136, 1, 41, 17}, gameFont());
    pauseLabel->hide();

    inside = makeEdgedPanel(client_, {416, 128, 177, 57}, &scorePanel);
    scorePicture =
        makePicture(inside, QStringLiteral(":/art/rings.svg"), {173, 53}, {0, 0, 173, 53});
    scoreLabel = makeLabel(inside, QStringLiteral("0"), {40, 8, 94, 36}, gameFont(32, true),
                           Qt::AlignCenter);
    scoreLabel->setAccessibleName(scoreName(scoreLabel->text()));
    tickPicture =
        makePicture(inside, QStringLiteral(":/art/tick.svg"), {25, 25}, {144, 24, 25, 25});

    timeCaption = makeLabel(client_, texts().time, {474, 85, 19, 13}, gameFont(11, true));
    timeArrow =
        makePicture(client_, QStringLiteral(":/art/arrow-up.svg"), {16, 16}, {496, 82, 17, 17});
    scoreArrow =
        makePicture(client_, QStringLiteral(":/art/arrow-down.svg"), {16, 16}, {496, 112, 17, 17});
    scoreCaption = makeLabel(client_, texts().score, {516, 112, 55, 13}, gameFont(11, true));
}

QToolButton* MainWindow::makeToolButton(const QString& caption, const QString& glyph, int y) {
    auto* button = new QToolButton(client_);
    button->setGeometry(611, y, 65, 41);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize({16, 16});
    button->setIcon(glyphIcon(QStringLiteral(":/art/%1.svg").arg(glyph)));
    button->setText(caption);  // also gives Alt with the access letter
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void MainWindow::buildToolbar() {
    toolbarFrame = new QFrame(client_);
    toolbarFrame->setGeometry(606, 11, 75, 177);
    toolbarFrame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    const Texts& t = texts();
    newGameButton = makeToolButton(t.newGameButton, QStringLiteral("glyph-wand"), 16);
    pauseButton = makeToolButton(t.pauseButton, QStringLiteral("glyph-pause"), 58);
    settingsButton = makeToolButton(t.settingsButton, QStringLiteral("glyph-notepad"), 100);
    quitButton = makeToolButton(t.quitButton, QStringLiteral("glyph-moon"), 142);

    runsCommand(newGameButton, &QToolButton::clicked, &core::Game::newGameEndingPause,
                News::NewGame);
    runsCommand(pauseButton, &QToolButton::clicked, &core::Game::togglePause, News::Paused);
    runsCommand(settingsButton, &QToolButton::clicked, &core::Game::openSettings);
    connect(quitButton, &QToolButton::clicked, this,
            [this] { guarded(this, [this] { close(); }); });

    // The access letters work typed alone too: nothing in this window takes typed characters.
    const std::array<QToolButton*, 4> buttons{newGameButton, pauseButton, settingsButton,
                                              quitButton};
    for (int i = 0; i < 4; ++i) {
        letters_[i] = new QShortcut(this);
        letters_[i]->setContext(Qt::WindowShortcut);
        letters_[i]->setAutoRepeat(false);
        QToolButton* button = buttons[i];
        connect(letters_[i], &QShortcut::activated, button, [button] {
            if (button->isEnabled())
                button->click();
        });
        updateLetterShortcut(i);
    }
}

void MainWindow::updateLetterShortcut(int index) {
    const std::array<QToolButton*, 4> buttons{newGameButton, pauseButton, settingsButton,
                                              quitButton};
    const QChar letter = accessLetter(buttons[index]->text());
    letters_[index]->setKey(letter.isNull() ? QKeySequence() : QKeySequence(QString(letter)));
}

void MainWindow::buildHitListGrid() {
    bestResultsGrid = new BestResultsGrid(client_);
    bestResultsGrid->setGeometry(416, 194, 265, 213);
    bestResultsGrid->setAccessibleName(bestResultsName());
    connect(bestResultsGrid, &BestResultsGrid::left, this, [this] { boardPanel->setFocus(); });

    bestResultsMenu = new QMenu(this);
    contextClearListAction = bestResultsMenu->addAction(texts().clearList);
    runsCommand(contextClearListAction, &QAction::triggered, &core::Game::clearBestResults);
    bestResultsGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bestResultsGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        bestResultsMenu->exec(bestResultsGrid->viewport()->mapToGlobal(pos));
    });
}

void MainWindow::buildMenus() {
    mainMenu = menuBar();
    auto add = [](QMenu* menu, const QString& caption, QKeySequence key) {
        QAction* action = menu->addAction(caption);
        action->setShortcut(key);
        // Not taken as a shortcut before the key press is sent: the accessibility bridge passes
        // the press to the screen reader first, and keyPressEvent then runs the command.
        action->setShortcutContext(Qt::WidgetShortcut);
        return action;
    };

    const Texts& t = texts();
    gameMenu = mainMenu->addMenu(t.gameMenu);
    newGameAction = add(gameMenu, t.newGame, Qt::Key_F2);
    runsCommand(newGameAction, &QAction::triggered, &core::Game::newGame, News::NewGame);
    pauseAction = add(gameMenu, t.pauseResume, Qt::Key_F3);
    pauseAction->setCheckable(true);
    // Qt flips a checkable action's mark before it reports the trigger; the mark is the pause
    // flag, and only the pause command may flip it. Connected first, this runs first.
    connect(pauseAction, &QAction::triggered, this, [this] {
        const QSignalBlocker block(pauseAction);
        pauseAction->setChecked(!pauseAction->isChecked());
    });
    runsCommand(pauseAction, &QAction::triggered, &core::Game::togglePause, News::Paused);
    endGameAction = add(gameMenu, t.endGame, Qt::Key_F10);
    runsCommand(endGameAction, &QAction::triggered, &core::Game::endGame);
    gameMenu->addSeparator();
    quitAction = add(gameMenu, t.quit, QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quitAction, &QAction::triggered, this, [this] { guarded(this, [this] { close(); }); });

    settingsMenu = mainMenu->addMenu(t.settingsMenu);
    settingsAction = add(settingsMenu, t.settings, Qt::Key_F9);
    runsCommand(settingsAction, &QAction::triggered, &core::Game::openSettings);
    settingsMenu->addSeparator();
    clearListAction = add(settingsMenu, t.clearBest, QKeySequence());
    runsCommand(clearListAction, &QAction::triggered, &core::Game::clearBestResults);

    helpMenu = mainMenu->addMenu(t.helpMenu);
    helpTopicsAction = add(helpMenu, t.topics, Qt::Key_F1);
    // Opened as a file URL: no shell and no command line; a failure shows nothing.
    connect(helpTopicsAction, &QAction::triggered, this,
            [this] { guarded(this, [] { QDesktopServices::openUrl(helpFileUrl()); }); });
    helpMenu->addSeparator();
    aboutAction = add(helpMenu, t.about, QKeySequence());
    runsCommand(aboutAction, &QAction::triggered, &core::Game::openAbout);

    // A pull-down is a window of its own and takes no font from the window it drops from.
    for (QMenu* menu : {gameMenu, settingsMenu, helpMenu, bestResultsMenu})
        menu->setFont(gameFont());

    // Alt and a letter open a menu at once, while the accessibility bridge still holds the Alt
    // press; the press, delivered late, would close the menu again.
    altKeys_ = new AltKeyGuard(this, boardPanel, {gameMenu, settingsMenu, helpMenu});
}

void MainWindow::buildSquares() {
    for (int i = 1; i <= core::Board::kSize; ++i) {
        for (int j = 1; j <= core::Board::kSize; ++j) {
            auto* square = new SquareButton(i, j, boardPanel);
            square->setGeometry((j - 1) * 40, (i - 1) * 40, 40, 40);
            square->showState(game_.squares().at(i, j));
            connect(square, &SquareButton::clicked, this, [this, i, j] {
                act([this, i, j] {
                    const auto movesBefore = game_.moveNumber();
                    game_.clickSquare(i, j);
                    if (game_.moveNumber() == movesBefore)
                        news_->setNews(News::Refused);
                });
            });
            squareButtons[i - 1][j - 1] = square;
            boardPanel->addSquare(i, j, square);
            news_->describeSquare(i, j);
        }
    }
}

void MainWindow::newGame() {
    act([this] { game_.newGame(); });
}

void MainWindow::setBackgroundPictureVisible(bool visible) {
    boardPicture->setVisible(visible);
}

void MainWindow::onTick(void (core::Game::*handler)()) {
    // Until the first game is set up (an error box at start-up runs its own event loop) there is
    // no game for a tick to act on.
    if (!game_.isSetUp())
        return;
    const auto tick = [this, handler] { (game_.*handler)(); };
    act([this, tick] { news_->runTick(tick); }, News::None, false);
}

template <class Sender, class Signal>
void MainWindow::runsCommand(Sender* sender, Signal signal, void (core::Game::*command)(),
                             News news) {
    connect(sender, signal, this,
            [this, command, news] { act([this, command] { (game_.*command)(); }, news); });
}

// The window side of the game.

void MainWindow::squareChanged(int row, int col) {
    SquareButton* square = squareButtons[row - 1][col - 1];
    if (!square)
        return;
    square->showState(game_.squares().at(row, col));
    news_->squareChanged(row, col);
}

void MainWindow::knightArrived(int row, int col) {
    news_->knightArrived(row, col);
}

void MainWindow::act(const std::function<void()>& command, News news, bool byPlayer) {
    news_->act([this, &command] { guarded(this, command); }, news, byPlayer);
}

void MainWindow::setVisible(bool visible) {
    if (visible && !isVisible())
        awaitFrame(this);  // asked as the window was made
    QMainWindow::setVisible(visible);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    altKeys_->watchWindowHandle();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // The menu's keys: their shortcuts are left to this handler (see buildMenus).
    const QKeySequence pressed(event->keyCombination());
    for (QAction* action : {newGameAction, pauseAction, endGameAction, quitAction, settingsAction,
                            helpTopicsAction}) {
        if (action->shortcut() == pressed) {
            event->accept();
            if (action->isEnabled() && (!event->isAutoRepeat() || action->autoRepeat()))
                action->trigger();
            return;
        }
    }
    // P says the score and the time, which a screen reader cannot reach by the keyboard; L the
    // knight's possible moves, which a sighted player sees at a glance.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == 0 && !event->isAutoRepeat();
    if (plain && (event->key() == Qt::Key_P || event->key() == Qt::Key_L)) {
        event->accept();
        act([] {}, event->key() == Qt::Key_P ? News::ScoreAndTime : News::PossibleMoves);
        return;
    }
    // E reads the best results as a table; Escape comes back to the board.
    if (plain && event->key() == Qt::Key_E) {
        event->accept();
        bestResultsGrid->enterByKeyboard();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::setScoreText(const std::string& text) {
    scoreLabel->setText(QString::fromStdString(text));
    rename(scoreLabel, scoreName(scoreLabel->text()));
}
void MainWindow::setClockText(const std::string& text) {
    clockLabel->setText(QString::fromStdString(text));
    rename(clockLabel, clockName(clockLabel->text()));
}
void MainWindow::setClockVisible(bool visible) {
    clockLabel->setVisible(visible);
}
bool MainWindow::clockVisible() const {
    return !clockLabel->isHidden();
}
void MainWindow::setPauseLabelVisible(bool visible) {
    pauseLabel->setVisible(visible);
}
void MainWindow::setPauseButtonCaption(const std::string& caption) {
    pauseButton->setText(QString::fromStdString(caption));
    updateLetterShortcut(1);
}
void MainWindow::setPauseChecked(bool checked) {
    const QSignalBlocker block(pauseAction);
    pauseAction->setChecked(checked);
    news_->pauseChanged();
}
bool MainWindow::pauseChecked() const {
    return pauseAction->isChecked();
}

void MainWindow::setTimerEnabled(core::Timer timer, bool on) {
    switch (timer) {
        case core::Timer::Clock:
            clockTimer->setEnabled(on);
            break;
        case core::Timer::Check:
            checkTimer->setEnabled(on);
            break;
        case core::Timer::Blink:
            blinkTimer->setEnabled(on);
            break;
    }
}

void MainWindow::playSound(core::Sound sound) {
    ui::PlayWave(clipName(sound), inForce_);
}

void MainWindow::showBestResults() {
    bestResultsGrid->showRows(data::bestResultRows(list_));
}

void MainWindow::setGameOverScore(const std::string& scoreText) {
    if (dialogs_.gameOver)
        dialogs_.gameOver->setScore(QString::fromStdString(scoreText));
}
void MainWindow::runGameOverDialog() {
    if (dialogs_.gameOver)
        dialogs_.gameOver->exec();
}
void MainWindow::fillNameEntry(int imageIndex, const std::string& rankText,
                               const std::string& message) {
    // The rank's text is the place and a full stop ("2."), and empty for the first place.
    news_->setEnteredPlace(
        imageIndex == 1 ? 1 : QString::fromStdString(rankText).remove(QLatin1Char('.')).toInt());
    if (dialogs_.nameEntry)
        dialogs_.nameEntry->fill(imageIndex, QString::fromStdString(rankText),
                                 QString::fromStdString(message));
}
std::optional<std::string> MainWindow::runNameEntry() {
    if (!dialogs_.nameEntry)
        return std::nullopt;
    auto name = dialogs_.nameEntry->ask();
    // The result goes in at that place, whichever way the box closed.
    news_->setNews(News::NewPlace);
    return name;
}
void MainWindow::runSettingsDialog() {
    if (dialogs_.settings)
        dialogs_.settings->exec();
}
void MainWindow::runAboutDialog() {
    if (dialogs_.about)
        dialogs_.about->exec();
}
void MainWindow::runClearListDialog() {
    if (dialogs_.clearList)
        dialogs_.clearList->exec();
}

}  // namespace kerbona::ui
