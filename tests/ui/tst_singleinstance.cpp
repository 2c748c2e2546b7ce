// One copy at a time, with real copies of the game: the second one raises the first and ends.
#include <memory>
#include <vector>

#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "app/singleinstance.h"

using kerbona::app::SingleInstance;

namespace {

// Runs the built executable as child processes and checks what a second, a killed or several
// simultaneous copies do. Copies hands its children one runtime directory, where the lock and the
// socket bring them together, and one working directory, where written files show. A started
// process need not be listening yet, so the tests wait on firstCopyAnswers before they judge a
// first copy. The minimised-window test starts no process and calls the raising function on its
// own widgets.
constexpr int kStartTimeoutMs = 20000;  // generous: the sanitizer build starts slowly

// A private runtime directory and working directory, and the copies of the game started in them.
class Copies {
public:
    Copies() {
        // The XDG rules want a runtime directory that its owner alone can read, write and enter.
        QFile::setPermissions(runtime_.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~Copies() {
        for (auto& p : processes_) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                // kill() only sends the signal; the wait sees the child gone before the
                // directories it works in are removed.
                p->waitForFinished(kStartTimeoutMs);
            }
        }
    }

    // Where the game keeps its lock and its socket under this runtime directory.
    QString instanceDir() const {
        return QDir(runtime_.path()).filePath(QStringLiteral("kerbona"));
    }
    QString workDir() const { return work_.path(); }

    // Returns when the process has started or the wait is over, which does not yet mean that it
    // holds the lock or listens. Copies keeps ownership. The returned pointer stays valid as the
    // vector grows, because only the unique_ptr moves, not the QProcess.
    QProcess* start() {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        // The offscreen platform lets the copies create their windows on a machine without a
        // display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(work_.path());
        p->setProgram(QStringLiteral(KERBONA_EXE));
        p->start();
        p->waitForStarted(kStartTimeoutMs);
        processes_.push_back(std::move(p));
        return processes_.back().get();
    }

    // True once a running first copy answers a raise request.
    bool firstCopyAnswers(int timeoutMs = kStartTimeoutMs) const {
        // Each try uses a new probe that asks without calling acquire(). A successful answer is
        // therefore a real raise request to the running copy.
        return QTest::qWaitFor(
            [this] {
                SingleInstance probe(instanceDir());
                return probe.askFirstToRaise(200);
            },
            timeoutMs);
    }

private:
    // Members are destroyed in reverse order, so the processes go before both directories.
    QTemporaryDir runtime_;
    QTemporaryDir work_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void withoutADisplayTheGameSaysHowToRunIt();
    void aSecondCopyRaisesTheFirstAndEndsWithZero();
    void aSecondCopyLeavesARealFirstCopyRunning();
    void aCopyKilledOutrightDoesNotBlockTheNextStart();
    void copiesStartedAtOnceLeaveExactlyOne();
    void raisingLeavesAMinimisedWindowMinimised();
    void theFirstCopyRemovesLeftoversOfAnInterruptedRewrite();
};

void SingleInstanceTest::withoutADisplayTheGameSaysHowToRunIt() {
    Copies copies;
    // Started by hand, because Copies::start() would set the offscreen platform; Copies only lends
    // its empty working directory here.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: an inherited "offscreen" would let the game start without a
    // display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(copies.workDir());
    p.start(QStringLiteral(KERBONA_EXE), {});
    QVERIFY(p.waitForFinished(kStartTimeoutMs));

    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 2);
    const QString said = QString::fromUtf8(p.readAllStandardError());
    // One line feed means the whole message is a single line.
    QCOMPARE(said.count(QLatin1Char('\n')), 1);
    QVERIFY2(said.contains(QLatin1String("display")) && said.contains(QLatin1String("xvfb-run")),
             qPrintable(said));
    QVERIFY(QDir(copies.workDir()).isEmpty());
}

void SingleInstanceTest::aSecondCopyRaisesTheFirstAndEndsWithZero() {
    Copies copies;
    // This test is the first copy.
    SingleInstance first(copies.instanceDir());
    // No game has run here yet, so the directory for the lock and the socket has to be made first.
    QDir().mkpath(copies.instanceDir());
    QVERIFY(first.acquire());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    QProcess* second = copies.start();
    // Waiting on the spy runs this thread's event loop, which the first copy needs to receive the
    // request. QProcess::waitForFinished() does not run it, so it comes second.
    QVERIFY(raised.wait(kStartTimeoutMs));
    QVERIFY(second->waitForFinished(kStartTimeoutMs));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(raised.count(), 1);
    QVERIFY2(QDir(copies.workDir()).isEmpty(), "the second copy reads and writes no file");
}

void SingleInstanceTest::aSecondCopyLeavesARealFirstCopyRunning() {
    Copies copies;
    QProcess* first = copies.start();
    QVERIFY(copies.firstCopyAnswers());

    QProcess* second = copies.start();
    QVERIFY(second->waitForFinished(kStartTimeoutMs));
    QCOMPARE(second->exitCode(), 0);
    // Asked again after the second copy has ended, as a process can still run and no longer
    // listen.
    QVERIFY(copies.firstCopyAnswers());
    QCOMPARE(first->state(), QProcess::Running);
}

void SingleInstanceTest::aCopyKilledOutrightDoesNotBlockTheNextStart() {
    Copies copies;
    QProcess* crashed = copies.start();
    QVERIFY(copies.firstCopyAnswers());
    crashed->kill();  // SIGKILL: the lock file and the socket stay behind
    QVERIFY(crashed->waitForFinished(kStartTimeoutMs));
    // Makes sure the kill really left a lock behind; otherwise the next start would prove nothing
    // about stale ones.
    QVERIFY(QFile::exists(QDir(copies.instanceDir()).filePath(QStringLiteral("kerbona.lock"))));

    QProcess* next = copies.start();
    QVERIFY2(copies.firstCopyAnswers(), "the next copy takes over the stale lock and listens");
    // An answer shows only that some copy listens; the running state ties it to this one.
    QCOMPARE(next->state(), QProcess::Running);
}

void SingleInstanceTest::copiesStartedAtOnceLeaveExactlyOne() {
    Copies copies;
    constexpr int kCopies = 8;
    std::vector<QProcess*> started;
    for (int i = 0; i < kCopies; ++i)
        started.push_back(copies.start());

    QVERIFY(copies.firstCopyAnswers());
    // state() changes as Qt handles the children's events, which qWaitFor() below lets happen
    // between its calls.
    const auto finished = [&] {
        int n = 0;
        for (QProcess* p : started)
            n += p->state() == QProcess::NotRunning;
        return n;
    };
    // With 8 copies, waits until 7 have ended.
    QVERIFY(QTest::qWaitFor([&] { return finished() == kCopies - 1; }, kStartTimeoutMs));
    for (QProcess* p : started) {
        if (p->state() == QProcess::NotRunning) {
            // Losing the race is no error: each copy that ended must have done so normally, with
            // code 0.
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
    }
    QVERIFY2(copies.firstCopyAnswers(), "the one left is the first copy, still running");
    // Counted once more after the probe, in case the last copy ended while answering.
    QCOMPARE(finished(), kCopies - 1);
}

void SingleInstanceTest::raisingLeavesAMinimisedWindowMinimised() {
    QWidget window;
    window.showMinimized();
    QVERIFY(QTest::qWaitFor([&] { return window.isMinimized(); }));
    kerbona::app::raiseWithoutRestoring(&window);
    QVERIFY(window.isMinimized());

    // Another window takes the activation first, so that raising has something to change; the
    // normal window must then become the active one.
    QWidget other;
    window.showNormal();
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    kerbona::app::raiseWithoutRestoring(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(!window.isMinimized());

    kerbona::app::raiseWithoutRestoring(nullptr);  // no window yet: nothing to do
}

void SingleInstanceTest::theFirstCopyRemovesLeftoversOfAnInterruptedRewrite() {
    Copies copies;
    const QDir work(copies.workDir());
    // A leftover is a dot, the data file's name, ".kerbona-" and six letters or digits.
    const QStringList leftovers{QStringLiteral(".HISCORE.DAT.kerbona-a1B2c3"),
                                QStringLiteral(".KERBONA.SET.kerbona-Zz09xY")};
    // This name lacks the dot and the marker, so it must survive the removal.
    const QString unrelated = QStringLiteral("HISCORE.DAT.bak");
    for (const QString& name : leftovers + QStringList{unrelated}) {
        QFile f(work.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(280, '\0'));
    }

    copies.start();
    QVERIFY(copies.firstCopyAnswers());
    // Checked without a further wait: the removal has to be over by the time the copy answers.
    for (const QString& name : leftovers)
        QVERIFY2(!work.exists(name), qPrintable(name));
    QVERIFY(work.exists(unrelated));
    // The test never made this file, so the game must have written it before answering.
    QCOMPARE(QFileInfo(work.filePath(QStringLiteral("HISCORE.DAT"))).size(), 280);
}

QTEST_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
