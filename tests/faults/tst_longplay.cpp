// Long play through the real windows: many games (new game, a few moves, the end with its
// dialog) leave the heap flat and no file descriptor open.
#include <malloc.h>

#include <QDialog>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/session.h"
#include "core/random.h"
#include "data/settingsinforce.h"
#include "ui/windows/mainwindow.h"

namespace ui = kerbona::ui;

namespace {

constexpr int kOffsets[8][2] = {{+1, -2}, {+1, +2}, {+2, -1}, {+2, +1},
                                {-1, -2}, {-1, +2}, {-2, -1}, {-2, +1}};

// Open descriptors but the event descriptors of Qt's pooled threads, which come and go with
// the threads.
int openDescriptors() {
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
        n += !fd.symLinkTarget().endsWith(QLatin1String("anon_inode:[eventfd]"));
    return n;
}

// Bytes in use on the heap; more telling than the resident size, which moves in pages.
long heapInUse() {
    return long(mallinfo2().uordblks);
}

long residentKib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

}  // namespace

class LongPlay : public QObject {
    Q_OBJECT

private slots:
    void manyGamesLeaveMemoryFlatAndNoDescriptorOpen();
};

void LongPlay::manyGamesLeaveMemoryFlatAndNoDescriptorOpen() {
    const int games = qEnvironmentVariableIntValue("KERBONA_LONGPLAY_GAMES") > 0
                          ? qEnvironmentVariableIntValue("KERBONA_LONGPLAY_GAMES")
                          : 500;
    const int warmUp = std::min(50, games / 4);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());

    kerbona::core::SystemRandom random;
    kerbona::app::Session session;
    session.inForce().setSoundOn(false);  // no audio device here; the sound has its own tests
    session.start(random);
    QVERIFY(session.windows().main);
    ui::MainWindow& form = *session.windows().main;
    form.show();
    // Returns once exposed; the limit is for the sanitizer build on a busy machine.
    QVERIFY(QTest::qWaitForWindowExposed(&form, 60000));

    // Whatever dialog the end of a game opens is answered at once, as a player would.
    int dialogs = 0;
    QTimer answer;
    answer.setInterval(0);
    connect(&answer, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++dialogs;
            d->accept();
        }
    });
    answer.start();

    int fdsWarm = 0;
    long heapWarm = 0, heapMiddle = 0;
    long residentWarm = 0;
    int moves = 0;
    for (int g = 0; g < games; ++g) {
        if (g == warmUp) {
            heapWarm = heapInUse();
            residentWarm = residentKib();
            // The first games open what Qt keeps for good (fonts, the nested loops' wake-ups).
            fdsWarm = openDescriptors();
        }
        if (g == (warmUp + games) / 2)
            heapMiddle = heapInUse();

        form.newGameButton->click();  // the computer opens
        auto& game = form.game();
        // Mostly short games; every tenth a long one, which earns a place in the list.
        const int wanted = g % 10 == 9 ? 40 : 2 + g % 5;
        for (int m = 0; m < wanted; ++m) {
            const int r = int(game.knightRow()), c = int(game.knightCol());
            int to = -1;
            for (int o = 0; o < 8 && to < 0; ++o) {
                const auto& off = kOffsets[(o + g + m) % 8];
                if (game.taken(r + off[0], c + off[1]) == 0)
                    to = o;
            }
            if (to < 0)
                break;
            const auto& off = kOffsets[(to + g + m) % 8];
            form.squareButtons[r + off[0] - 1][c + off[1] - 1]->click();
            ++moves;
            form.checkTimer->fire();  // the check marks the next squares
        }
        form.clockTimer->fire();        // a second of the clock
        form.endGameAction->trigger();  // the end, with its dialog
        QCoreApplication::processEvents();
    }
    answer.stop();
    const long heapEnd = heapInUse();
    qInfo("games %d, moves %d, dialogs %d; heap in use %ld / %ld / %ld bytes; RSS %ld -> %ld KiB",
          games, moves, dialogs, heapWarm, heapMiddle, heapEnd, residentWarm, residentKib());

    QVERIFY(dialogs >= games);  // a knight stuck after a move ends its game by itself too
    QCOMPARE(openDescriptors(), fdsWarm);
    // A leak shows as growth over the second half, after the warm-up.
    const long secondHalf = heapEnd - heapMiddle;
    // Qt's caches fill up for a while (a few hundred KiB at most), a leak goes on growing.
    const long allowed = 256 * 1024 + 32L * (games - (warmUp + games) / 2);
    QVERIFY2(secondHalf <= allowed,
             qPrintable(QStringLiteral("the heap grew by %1 bytes over the last %2 games")
                            .arg(secondHalf)
                            .arg(games - (warmUp + games) / 2)));
    QDir::setCurrent(before);
}

QTEST_MAIN(LongPlay)
#include "tst_longplay.moc"
