// The game on a real Wayland compositor (a headless Weston started here): its window as the
// compositor sees it, the small-screen warning, a second copy, and play with the same files as
// on X11.
//
// Headless Weston has no seat, so no input reaches a client from outside. The steps therefore
// run inside a game process that is a real Wayland client (the start-up of the game itself, on
// Qt's wayland platform): keys enter Qt through the window-system interface, where the Wayland
// platform's keyboard delivers them, and the compositor's log shows every window they open and
// close. The same steps run on X11 for the files to compare.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "app/endprocess.h"
#include "app/session.h"
#include "app/singleinstance.h"
#include "core/board.h"
#include "data/settingstable.h"
#include "displays.h"
#include "scriptedrandom.h"
#include "ui/desktop/titlebar.h"
#include "ui/windows/aboutdialog.h"
#include "ui/windows/clearlistdialog.h"
#include "ui/windows/gameoverdialog.h"
#include "ui/windows/mainwindow.h"
#include "ui/windows/messagebox.h"
#include "ui/windows/nameentrydialog.h"
#include "ui/windows/screenwarning.h"
#include "ui/windows/settingsdialog.h"

using namespace kerbona;

namespace {

constexpr int kWaitMs = 20000;  // generous: the sanitizer build starts slowly
// A run of in-game steps takes seconds; past this it is hung, and is killed.
constexpr int kInGameMs = 120000;
const char kClientRole[] = "--in-game";
// The steps of a game played on either platform; the title bars are looked at on their own.
const QStringList kPlaySteps{QStringLiteral("startsOnTheCompositorsOutput"),
                             QStringLiteral("theMenuKeysTheLettersAndEveryDialogWork"),
                             QStringLiteral("theFirstCopyIsAskedWithTheSecondCopysToken"),
                             QStringLiteral("ctrlQAndKEndTheGame")};
const QString kToken = QStringLiteral("kerbona-test-token_42");

QSize sizeFrom(const QString& text) {
    const QStringList wh = text.split(QLatin1Char('x'));
    return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
}

// A best-results list of ten empty places, so that any score ranks and the name is asked for.
QByteArray emptyList() {
    QByteArray record("\x05- - -", 6);
    record.append(15, '\0');
    record.append("\x01\x0a\x00\x00\x00\x00\x00", 7);
    return record.repeated(10);
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ---- what the compositor shows: its output and where each window is on it

// Where the compositor shows the topmost window of this title, from its scene graph (which
// Weston gives any client when it runs with --debug).
std::optional<QRect> placeOnOutput(const QString& title) {
    QProcess debug;
    debug.start(QStringLiteral("weston-debug"), {QStringLiteral("scene-graph")});
    if (!debug.waitForFinished(kWaitMs)) {
        debug.kill();
        debug.waitForFinished();
        return std::nullopt;
    }
    static const QRegularExpression view(QStringLiteral(
        R"(top-level window '(.*)' of [^\n]*\n\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\))"));
    const QString graph = QString::fromUtf8(debug.readAllStandardOutput());
    for (auto it = view.globalMatch(graph); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1) == title) {
            return QRect(QPoint(m.captured(2).toInt(), m.captured(3).toInt()),
                         QPoint(m.captured(4).toInt() - 1, m.captured(5).toInt() - 1));
        }
    }
    return std::nullopt;
}

// The compositor's output as it shows it now, by Weston's own screenshot client.
QImage screenshot() {
    QTemporaryDir dir;
    QProcess shooter;
    shooter.setWorkingDirectory(dir.path());
    shooter.setProcessChannelMode(QProcess::MergedChannels);
    shooter.start(QStringLiteral("weston-screenshooter"), QStringList{});
    if (!shooter.waitForFinished(kWaitMs)) {
        shooter.kill();
        shooter.waitForFinished(kWaitMs);
        return {};
    }
    if (shooter.exitCode() != 0)
        return {};
    const QStringList shots = QDir(dir.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
    return shots.size() == 1 ? QImage(QDir(dir.path()).filePath(shots.first())) : QImage();
}

enum class Glyph { Minimise, Close, Other };

// What a picture of a window shows at its top: a bar of one colour, how tall, whether a caption
// is written at its left, and the marks at its right end, where title-bar buttons go, from left
// to right.
struct TitleBarReading {
    QRgb colour = 0;
    int height = 0;
    bool caption = false;
    QList<Glyph> buttons;
    QList<QRect> places;  // of the buttons, in the picture
};

char describe(Glyph g) {
    return g == Glyph::Minimise ? 'm' : g == Glyph::Close ? 'x' : '?';
}

QString describe(const TitleBarReading& r) {
    QString buttons;
    for (Glyph g : r.buttons)
        buttons += QLatin1Char(describe(g));
    return QStringLiteral("bar %1 px, caption %2, buttons [%3]")
        .arg(r.height)
        .arg(r.caption ? QStringLiteral("yes") : QStringLiteral("no"), buttons);
}

// A mark is told by its dark pixels inside its outline: a low flat bar is a minimise button,
// a cross (its centre and its four corners dark) a close button, anything else another button.
Glyph glyphOf(const QImage& picture, const QRect& mark) {
    const QRect inside = mark.adjusted(2, 2, -2, -2);
    QRect dark;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(picture.pixel(x, y)) < 80)
                dark |= QRect(x, y, 1, 1);
    if (dark.isEmpty())
        return Glyph::Other;
    if (dark.height() <= 3 && dark.top() > mark.center().y())
        return Glyph::Minimise;
    auto isDark = [&picture](int x, int y) { return qGray(picture.pixel(x, y)) < 80; };
    if (dark.width() >= 5 && dark.height() >= 5 && isDark(dark.left(), dark.top()) &&
        isDark(dark.right(), dark.top()) && isDark(dark.left(), dark.bottom()) &&
        isDark(dark.right(), dark.bottom()) && isDark(dark.center().x(), dark.center().y()) &&
        !isDark(dark.center().x(), dark.top()) && !isDark(dark.left(), dark.center().y()))
        return Glyph::Close;
    return Glyph::Other;
}

// A title bar of a plausible height with its caption, and these buttons at its right end.
bool showsOnly(const TitleBarReading& reading, const QList<Glyph>& buttons) {
    return reading.height >= 14 && reading.caption && reading.buttons == buttons;
}

TitleBarReading readTitleBar(const QImage& picture) {
    TitleBarReading r;
    const int w = picture.width();
    if (w < 100 || picture.height() < 40)
        return r;
    // The bar's colour at its right end, and its height: the rows that colour goes down.
    // Taken a little inside the corner, which a decoration may round off.
    const QRgb bar = picture.pixel(w - 2, 2);
    r.colour = bar;
    // A title bar is never taller than 30 px: a bar that runs on into the side of a frame is
    // read no further.
    r.height = 1;
    while (r.height < std::min(30, picture.height()) && picture.pixel(w - 2, r.height) == bar)
        ++r.height;
    auto marked = [&](int x) {
        for (int y = 1; y < r.height - 1; ++y)
            if (picture.pixel(x, y) != bar)
                return true;
        return false;
    };
    // The caption: marks from the left end up to the first gap wider than a space between words.
    int captionEnd = 2;
    for (int gap = 0; captionEnd < w && gap < 6; ++captionEnd) {
        const bool m = marked(captionEnd);
        r.caption = r.caption || m;
        gap = m ? 0 : r.caption ? gap + 1 : 0;
    }
    // Each run of marked columns in the right end is one mark.
    for (int x = std::max(w - 80, captionEnd); x < w - 2; ++x) {
        if (!marked(x))
            continue;
        QRect mark;
        for (; x < w - 2 && marked(x); ++x)
            for (int y = 1; y < r.height - 1; ++y)
                if (picture.pixel(x, y) != bar)
                    mark |= QRect(x, y, 1, 1);
        r.buttons << glyphOf(picture, mark);
        r.places << mark;
    }
    return r;
}

// ---- inside the game: the steps, on whatever platform the process runs

// Answers each modal dialog as it opens, noting its caption.
class DialogAnswerer {
public:
    std::function<void(QDialog*)> answer;
    QStringList seen;

    void arm() {
        QTimer::singleShot(0, &context_, [this] { poll(); });
    }

private:
    void poll() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible() && dialog != last_) {
            seen << dialog->windowTitle();
            (void)QTest::qWaitForWindowExposed(dialog);
            answer(dialog);
            // One left open is not answered again; a closed one may come back.
            last_ = dialog->isVisible() ? dialog : nullptr;
        } else if (!dialog) {
            last_ = nullptr;
        }
        QTimer::singleShot(5, &context_, [this] { poll(); });
    }

    QObject context_;
    QDialog* last_ = nullptr;
};

class InGame : public QObject {
    Q_OBJECT

private slots:
    void startsOnTheCompositorsOutput();
    void theMenuKeysTheLettersAndEveryDialogWork();
    void theFirstCopyIsAskedWithTheSecondCopysToken();
    void ctrlQAndKEndTheGame();
    void eachTitleBarOffersOnlyItsWindowsButtons();
    void cleanupTestCase();

private:
    bool onWayland() const { return QGuiApplication::platformName() == QLatin1String("wayland"); }
    // Headless Weston has no seat and so no keyboard focus to give: say which window has it, as
    // a seat's keyboard would. On X11 the window asks for the focus the usual way.
    bool focus(QWidget* window) {
        if (onWayland()) {
            QApplication::setActiveWindow(window);
            return QApplication::activeWindow() == window;
        }
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }
    // A key as the platform delivers it: through the window, not straight to a widget.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::activeWindow()->windowHandle(), k, mods);
    }
    void letter(char c) {
        QTest::keyClick(QApplication::activeWindow()->windowHandle(), Qt::Key(c), Qt::NoModifier);
    }
    // The square of the first move number marked in reach of the knight.
    std::pair<int, int> firstHint() const {
        for (int r = 1; r <= core::Board::kSize; ++r)
            for (int c = 1; c <= core::Board::kSize; ++c)
                if (windows().main->squareButtons[r - 1][c - 1]->captionColour() == Qt::white &&
                    !windows().main->squareButtons[r - 1][c - 1]->text().isEmpty())
                    return {r, c};
        return {0, 0};
    }
    // Steers the board's focus to a place with the arrows and presses Space there.
    void moveTo(std::pair<int, int> place) {
        ui::BoardPanel* board = windows().main->boardPanel;
        while (board->focusRow() != place.first)
            key(board->focusRow() < place.first ? Qt::Key_Down : Qt::Key_Up);
        while (board->focusCol() != place.second)
            key(board->focusCol() < place.second ? Qt::Key_Right : Qt::Key_Left);
        key(Qt::Key_Space);
    }

    // The game's windows once started.
    const app::Windows& windows() const { return session_->windows(); }

    // The window as the compositor shows it, once it shows it at the window's own size, and
    // what its title bar reads; kept as a picture where KERBONA_SHOT_DIR names a folder.
    QString lookAt(QWidget* window, TitleBarReading* reading) {
        const QString title = window->windowTitle();
        std::optional<QRect> place;
        const bool shown = QTest::qWaitFor(
            [&] {
                place = placeOnOutput(title);
                return place && place->size() == window->size();
            },
            kWaitMs);
        if (!shown) {
            return QStringLiteral("%1: shown at %2 x %3, the window is %4 x %5")
                .arg(title)
                .arg(place ? place->width() : 0)
                .arg(place ? place->height() : 0)
                .arg(window->width())
                .arg(window->height());
        }
        const QImage output = screenshot();
        if (output.isNull())
            return title + QStringLiteral(": no screenshot");
        const QImage picture = output.copy(*place);
        if (const QString dir = qEnvironmentVariable("KERBONA_SHOT_DIR"); !dir.isEmpty())
            picture.save(QDir(dir).filePath(window->objectName() + title + QStringLiteral(".png")));
        *reading = readTitleBar(picture);
        return {};
    }

    test::ScriptedRandom random_;
    std::unique_ptr<app::Session> session_;
};

void InGame::startsOnTheCompositorsOutput() {
    QCOMPARE(QGuiApplication::platformName(), qEnvironmentVariable("KERBONA_EXPECT_PLATFORM"));
    const QSize output = sizeFrom(qEnvironmentVariable("KERBONA_EXPECT_OUTPUT"));
    QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    QCOMPARE(screen->size() * screen->devicePixelRatio(), output);

    DialogAnswerer warning;
    QString shownSize;
    warning.answer = [this, &shownSize](QDialog* dialog) {
        ui::ScreenWarning* screenWarning = session_ ? windows().screenWarning : nullptr;
        if (!screenWarning || dialog != screenWarning)
            return;
        shownSize = screenWarning->resolutionLabel->text();
        screenWarning->yesButton->click();
    };
    warning.arm();
    random_.script = {5, 5};
    session_ = std::make_unique<app::Session>();
    session_->start(random_);
    QVERIFY(!session_->endProgram());
    QVERIFY(windows().main);
    const bool small = output.width() < 800 || output.height() < 600;
    QCOMPARE(warning.seen, small ? QStringList{QStringLiteral("Hiba")} : QStringList{});
    if (small)
        QCOMPARE(shownSize, QStringLiteral("%1 x %2").arg(output.width()).arg(output.height()));

    ui::MainWindow* form = windows().main;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->centralWidget()->size(), QSize(684, 410));
    QCOMPARE(form->minimumSize(), form->maximumSize());
    QCOMPARE(form->windowHandle()->minimumSize(), form->windowHandle()->maximumSize());
    QCOMPARE(form->windowHandle()->minimumSize(), form->size());
}

void InGame::theMenuKeysTheLettersAndEveryDialogWork() {
    if (!session_)
        QSKIP("the game did not start");
    ui::MainWindow* form = windows().main;
    QVERIFY(focus(form));

    // The toolbar letters: Z pauses, F resumes.
    letter('Z');
    QVERIFY(form->pauseChecked());
    letter('F');
    QVERIFY(!form->pauseChecked());

    // A move, then F2: a new game on the knight's scripted place.
    form->checkTimer->fire();
    moveTo(firstHint());
    QCOMPARE(int(form->game().moveNumber()), 2);
    random_.script = {5, 5};
    key(Qt::Key_F2);
    QCOMPARE(int(form->game().moveNumber()), 1);

    // B and F9 open the settings, closed with OK (which writes the settings file); the list's
    // clearing is answered "&Nem"; the About window is closed with its OK button.
    DialogAnswerer answerer;
    const app::Windows& w = windows();
    answerer.answer = [&w](QDialog* dialog) {
        if (dialog == w.settings)
            w.settings->okButton->click();
        else if (dialog == w.clearList)
            w.clearList->noButton->click();
        else if (dialog == w.about)
            w.about->okButton->click();
        else if (dialog == w.nameEntry)
            w.nameEntry->okButton->click();
        else if (dialog == w.gameOver)
            w.gameOver->okButton->click();
    };
    answerer.arm();
    letter('B');
    QVERIFY(focus(form));
    key(Qt::Key_F9);
    QVERIFY(focus(form));
    form->aboutAction->trigger();
    QVERIFY(focus(form));
    form->clearListAction->trigger();
    QVERIFY(focus(form));
    QVERIFY(!form->pauseChecked());

    // One move and F10: the score ranks first on the empty list and the name is asked for (the
    // clock is held, so both platforms store the same result). F10 at once in the next game:
    // no score, no place, and the game says it is over.
    form->checkTimer->fire();
    moveTo(firstHint());
    form->clockTimer->setEnabled(false);
    random_.script = {5, 5};
    key(Qt::Key_F10);
    QVERIFY(focus(form));
    key(Qt::Key_F10);
    QVERIFY(focus(form));
    QVERIFY2(answerer.seen.size() == 6, qPrintable(answerer.seen.join(QStringLiteral(", "))));
    QCOMPARE(QSet<QString>(answerer.seen.begin(), answerer.seen.end()),
             (QSet<QString>{QStringLiteral("Beállítások"), QStringLiteral("Kerbona névjegye"),
                            QStringLiteral("Lista törlése"), QStringLiteral("Gratula!"),
                            QStringLiteral("Vége a játéknak")}));
    for (QWidget* dialog :
         std::initializer_list<QWidget*>{w.settings, w.about, w.clearList, w.nameEntry, w.gameOver})
        QVERIFY(dialog->isHidden());
    QCOMPARE(form->bestResultsGrid->item(1, 1)->text(), w.settings->defaultNameEdit->text());
}

void InGame::theFirstCopyIsAskedWithTheSecondCopysToken() {
    if (!session_)
        QSKIP("the game did not start");
    // This process holds the lock where the real game looks for it, as a first copy does.
    app::SingleInstance first;
    QCOMPARE(first.acquire(), app::SingleInstance::Role::First);
    QSignalSpy asked(&first, &app::SingleInstance::raiseRequested);
    QObject::connect(&first, &app::SingleInstance::raiseRequested, [this](const QString& token) {
        app::raiseWithoutRestoring(windows().main, token);
    });

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), kToken);
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(QDir::tempPath());
    second.start(QStringLiteral(KERBONA_EXE), QStringList{});
    QVERIFY(second.waitForStarted(kWaitMs));
    QVERIFY(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, kWaitMs));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).at(0).toString(), kToken);
    // Handed to Qt's activation request and never left for a program started later.
    QVERIFY(!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
    QVERIFY(windows().main->isVisible());
    QVERIFY(!windows().main->isMinimized());
}

void InGame::ctrlQAndKEndTheGame() {
    if (!session_)
        QSKIP("the game did not start");
    ui::MainWindow* form = windows().main;
    QVERIFY(focus(form));
    key(Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!form->isVisible());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QVERIFY(focus(form));
    letter('K');
    QVERIFY(!form->isVisible());
}

void InGame::eachTitleBarOffersOnlyItsWindowsButtons() {
    if (!session_)
        QSKIP("the game did not start");
    QVERIFY(ui::drawsOwnTitleBars());
    const QList<Glyph> none;
    const QList<Glyph> minimiseAndClose{Glyph::Minimise, Glyph::Close};

    QVERIFY(windows().main->isVisible());
    QApplication::setActiveWindow(nullptr);
    TitleBarReading reading;
    QString problem = lookAt(windows().main, &reading);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY2(showsOnly(reading, minimiseAndClose), qPrintable(describe(reading)));
    // With the keyboard (given here as a seat would give it), the same bar in a darker colour.
    const QRgb withoutFocus = reading.colour;
    QApplication::setActiveWindow(windows().main);
    QVERIFY(QTest::qWaitFor(
        [&] {
            reading = {};
            problem = lookAt(windows().main, &reading);
            return !problem.isEmpty() || reading.colour != withoutFocus;
        },
        kWaitMs));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY2(showsOnly(reading, minimiseAndClose), qPrintable(describe(reading)));
    QVERIFY(qGray(reading.colour) < qGray(withoutFocus));
    // The main window's client area lies below the bar.
    QCOMPARE(windows().main->centralWidget()->size(), QSize(684, 410));

    for (QDialog* dialog : std::initializer_list<QDialog*>{
             windows().screenWarning, windows().settings, windows().about, windows().clearList,
             windows().nameEntry, windows().gameOver}) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        reading = {};
        problem = lookAt(dialog, &reading);
        dialog->hide();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY2(showsOnly(reading, none),
                 qPrintable(dialog->windowTitle() + QStringLiteral(": ") + describe(reading)));
        QVERIFY(QTest::qWaitFor([&] { return !placeOnOutput(dialog->windowTitle()); }, kWaitMs));
    }

    // The plain message box: its close box alone, which answers it as its OK button does.
    bool looked = false;
    bool closed = false;
    QTimer::singleShot(0, [&] {
        (void)QTest::qWaitFor(
            [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }, kWaitMs);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        (void)QTest::qWaitForWindowExposed(box);
        reading = {};
        problem = lookAt(box, &reading);
        looked = true;
        // A click where the picture shows the close box, as the pointer would give it.
        if (reading.buttons == QList<Glyph>{Glyph::Close}) {
            QTest::mouseClick(box->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              reading.places.first().center());
            closed = !box->isVisible();
        }
        if (box->isVisible())
            box->done(0);
    });
    ui::showMessage(windows().main, QMessageBox::NoIcon, QStringLiteral("Kerbona"),
                    QStringLiteral("Kerbona"));
    QVERIFY(looked);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY2(showsOnly(reading, {Glyph::Close}), qPrintable(describe(reading)));
    QVERIFY(closed);
}

void InGame::cleanupTestCase() {
    session_.reset();
}

// ---- outside: the compositor, the real game, and the comparison with X11

class OnWayland : public QObject {
    Q_OBJECT

private slots:
    void theCompositorSeesOneFixedWindowNamedForItsMenuEntry();
    void theScreenWarningFollowsTheOutputSize_data();
    void theScreenWarningFollowsTheOutputSize();
    void aSecondCopyEndsWithoutAWindow();
    void playOpensAndClosesEveryDialogAndWritesWhatX11Writes();
    void eachWindowShowsOnlyTheButtonsItOffers();

private:
    // Runs this executable's in-game steps (all, or the ones named) in a working directory.
    bool runInGame(const QProcessEnvironment& env, const QString& dir, QSize output,
                   const QStringList& functions, QString* output_) {
        QProcess p;
        QProcessEnvironment e = env;
        e.insert(QStringLiteral("KERBONA_EXPECT_PLATFORM"),
                 e.value(QStringLiteral("QT_QPA_PLATFORM")));
        e.insert(QStringLiteral("KERBONA_EXPECT_OUTPUT"),
                 QStringLiteral("%1x%2").arg(output.width()).arg(output.height()));
        p.setProcessEnvironment(e);
        p.setWorkingDirectory(dir);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(), QStringList{kClientRole} + functions);
        if (!p.waitForFinished(kInGameMs)) {
            // Killed, and what it printed kept: a process is never left running behind.
            p.kill();
            p.waitForFinished(kWaitMs);
            *output_ = QStringLiteral(
                           "the in-game steps (%1) had not ended after %2 s and were "
                           "killed; they printed:\n")
                           .arg(functions.join(QStringLiteral(", ")))
                           .arg(kInGameMs / 1000) +
                       QString::fromLocal8Bit(p.readAll());
            return false;
        }
        *output_ = QString::fromLocal8Bit(p.readAll());
        if (p.exitStatus() != QProcess::NormalExit)
            *output_ += QStringLiteral("\nthe in-game steps crashed");
        else if (p.exitCode() != 0)
            *output_ +=
                QStringLiteral("\nthe in-game steps ended with status %1").arg(p.exitCode());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // A copy of the game, stopped when it goes, also when a check fails before its end.
    struct Stopped {
        void operator()(QProcess* p) const {
            stop(*p);
            delete p;
        }
    };
    using Game = std::unique_ptr<QProcess, Stopped>;

    // The real game in a working directory, under the given environment.
    Game startGame(const QProcessEnvironment& env, const QString& dir) {
        Game p(new QProcess);
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(dir);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QStringLiteral(KERBONA_EXE), QStringList{});
        p->waitForStarted(kWaitMs);
        return p;
    }
    static void stop(QProcess& p) {
        if (p.state() == QProcess::NotRunning)
            return;
        p.terminate();
        if (!p.waitForFinished(kWaitMs))
            p.kill();
        p.waitForFinished(kWaitMs);
    }
    static bool waitForFile(const QString& path) {
        return QTest::qWaitFor([&] { return QFileInfo(path).size() > 0; }, kWaitMs);
    }
};

void OnWayland::theCompositorSeesOneFixedWindowNamedForItsMenuEntry() {
    test::Weston weston({1024, 768});
    QVERIFY2(weston.ok(), qPrintable(weston.error()));
    QTemporaryDir dir;
    auto game = startGame(weston.clientEnvironment(), dir.path());
    const bool mapped = weston.waitForToplevel(
        [](const test::Toplevel& t) { return !t.appId.isEmpty() && t.maxSize.isValid(); });
    QVERIFY2(mapped, qPrintable(QString::fromLocal8Bit(game->readAll())));
    const QList<test::Toplevel> toplevels = weston.toplevels();
    QCOMPARE(toplevels.size(), 1);
    const test::Toplevel& main = toplevels.first();
    QCOMPARE(main.title, QStringLiteral("Kerbona"));
    QCOMPARE(main.appId, QStringLiteral("org.kerbona.Kerbona"));
    // Not resizable: the smallest and the largest size the compositor may give are one, the
    // client area's width and its height with the menu bar.
    QCOMPARE(main.minSize, main.maxSize);
    QCOMPARE(main.minSize.width(), 684);
    QVERIFY2(main.minSize.height() > 410 && main.minSize.height() < 460,
             qPrintable(QStringLiteral("height %1").arg(main.minSize.height())));
    QCOMPARE(game->state(), QProcess::Running);
    stop(*game);
}

void OnWayland::theScreenWarningFollowsTheOutputSize_data() {
    QTest::addColumn<QSize>("output");
    QTest::addColumn<QString>("firstWindow");
    QTest::newRow("640 x 480") << QSize(640, 480) << QStringLiteral("Hiba");
    QTest::newRow("799 x 600") << QSize(799, 600) << QStringLiteral("Hiba");
    QTest::newRow("800 x 599") << QSize(800, 599) << QStringLiteral("Hiba");
    QTest::newRow("800 x 600") << QSize(800, 600) << QStringLiteral("Kerbona");
}

void OnWayland::theScreenWarningFollowsTheOutputSize() {
    QFETCH(QSize, output);
    QFETCH(QString, firstWindow);
    test::Weston weston(output);
    QVERIFY2(weston.ok(), qPrintable(weston.error()));
    // The real game: the first window the compositor gets is the warning or the main window.
    {
        QTemporaryDir dir;
        auto game = startGame(weston.clientEnvironment(), dir.path());
        QVERIFY(weston.waitForToplevel([](const test::Toplevel& t) { return !t.title.isEmpty(); }));
        QCOMPARE(weston.toplevels().first().title, firstWindow);
        stop(*game);
    }
    // The warning's size, and "&Igen" leading on to the main window, from inside the game.
    if (firstWindow == QLatin1String("Hiba")) {
        QTemporaryDir dir;
        QString log;
        QVERIFY2(runInGame(weston.clientEnvironment(), dir.path(), output,
                           {QStringLiteral("startsOnTheCompositorsOutput")}, &log),
                 qPrintable(log));
    }
}

void OnWayland::aSecondCopyEndsWithoutAWindow() {
    test::Weston weston({1024, 768});
    QVERIFY2(weston.ok(), qPrintable(weston.error()));
    QTemporaryDir dir;
    auto first = startGame(weston.clientEnvironment(), dir.path());
    QVERIFY(weston.waitForToplevel([](const test::Toplevel& t) { return t.maxSize.isValid(); }));

    QProcessEnvironment env = weston.clientEnvironment();
    env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), kToken);
    auto second = startGame(env, dir.path());
    QVERIFY(second->waitForFinished(kWaitMs));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(weston.toplevels().size(), 1);  // the first copy's window alone
    QCOMPARE(first->state(), QProcess::Running);
    stop(*first);
}

void OnWayland::playOpensAndClosesEveryDialogAndWritesWhatX11Writes() {
    QTemporaryDir onWayland;
    QTemporaryDir onX11;
    for (const QTemporaryDir* dir : {&onWayland, &onX11})
        QVERIFY(writeFile(QDir(dir->path()).filePath(QStringLiteral("HISCORE.DAT")), emptyList()));

    test::Weston weston({1024, 768});
    QVERIFY2(weston.ok(), qPrintable(weston.error()));
    QString log;
    QVERIFY2(runInGame(weston.clientEnvironment(), onWayland.path(), {1024, 768}, kPlaySteps, &log),
             qPrintable(log));
    // Every dialog was a window of its own on the compositor, and was taken down again.
    const QList<test::Toplevel> toplevels = weston.toplevels();
    for (const QString& title : {QStringLiteral("Beállítások"), QStringLiteral("Kerbona névjegye"),
                                 QStringLiteral("Lista törlése"), QStringLiteral("Gratula!"),
                                 QStringLiteral("Vége a játéknak")}) {
        int opened = 0;
        for (const test::Toplevel& t : toplevels) {
            if (t.title == title) {
                ++opened;
                QVERIFY2(t.destroyed, qPrintable(title + QStringLiteral(" stayed open")));
                QCOMPARE(t.appId, QStringLiteral("org.kerbona.Kerbona"));
            }
        }
        QVERIFY2(opened >= 1, qPrintable(title + QStringLiteral(" never opened")));
    }

    test::Xvfb xvfb;
    QVERIFY(xvfb.ok());
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY2(runInGame(xvfb.clientEnvironment(runtime.path()), onX11.path(), {1024, 768},
                       kPlaySteps, &log),
             qPrintable(log));

    for (const QString& name : {QStringLiteral("HISCORE.DAT"), QStringLiteral("KERBONA.SET")}) {
        const QByteArray wayland = readFile(QDir(onWayland.path()).filePath(name));
        QCOMPARE(wayland.size(),
                 qsizetype(name == QLatin1String("HISCORE.DAT") ? 280
                                                                : kerbona::data::kSettingsRecSize));
        QCOMPARE(wayland.toHex(), readFile(QDir(onX11.path()).filePath(name)).toHex());
    }
    // The result really was stored: the first place is no longer empty.
    QVERIFY(readFile(QDir(onWayland.path()).filePath(QStringLiteral("HISCORE.DAT"))).left(28) !=
            emptyList().left(28));
}

void OnWayland::eachWindowShowsOnlyTheButtonsItOffers() {
    test::Weston weston({1024, 768}, test::Rendering::Pixman);
    QVERIFY2(weston.ok(), qPrintable(weston.error()));
    QTemporaryDir dir;
    QProcessEnvironment env = weston.clientEnvironment();
    env.insert(QStringLiteral("KERBONA_SHOT_DIR"), qEnvironmentVariable("KERBONA_SHOT_DIR"));
    QString log;
    QVERIFY2(runInGame(env, dir.path(), {1024, 768},
                       {QStringLiteral("startsOnTheCompositorsOutput"),
                        QStringLiteral("eachTitleBarOffersOnlyItsWindowsButtons")},
                       &log),
             qPrintable(log));
    // The main window, six dialogs and the message box; each window's geometry, the part of
    // its surface the compositor treats as the window, is the one size it may have.
    const QList<test::Toplevel> toplevels = weston.toplevels();
    QCOMPARE(toplevels.size(), 8);
    for (const test::Toplevel& t : toplevels) {
        const QString what = QStringLiteral("%1: geometry %2 x %3, fixed at %4 x %5")
                                 .arg(t.title)
                                 .arg(t.windowGeometry.width())
                                 .arg(t.windowGeometry.height())
                                 .arg(t.minSize.width())
                                 .arg(t.minSize.height());
        QVERIFY2(t.minSize.isValid() && t.minSize == t.maxSize, qPrintable(what));
        QVERIFY2(t.windowGeometry == t.minSize, qPrintable(what));
    }
    QCOMPARE(toplevels.first().minSize.width(), 684);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], kClientRole) == 0) {
        QApplication app(argc, argv);
        // As the game's entry point names itself.
        QApplication::setApplicationName(QStringLiteral("Kerbona"));
        QGuiApplication::setDesktopFileName(QStringLiteral("org.kerbona.Kerbona"));
        InGame steps;
        QStringList args = app.arguments();
        args.removeAt(1);
        // Ended as the game ends, without Qt's teardown, which can hang on Wayland.
        kerbona::app::endProcess(QTest::qExec(&steps, args));
    }
    const QString missing = test::waylandMissing();
    if (!missing.isEmpty()) {
        std::printf("SKIPPED: %s\n", qPrintable(missing));
        return 77;
    }
    {
        // A compositor that cannot start here (no headless back end, a locked-down sandbox) is
        // a reason to skip, not a failure of the game.
        QCoreApplication probeApp(argc, argv);
        test::Weston probe({1024, 768});
        if (!probe.ok()) {
            std::printf("SKIPPED: %s\n", qPrintable(probe.error().left(600)));
            return 77;
        }
    }
    QCoreApplication app(argc, argv);
    OnWayland tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_wayland.moc"
