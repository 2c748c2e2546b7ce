// One copy at a time, with real copies of the game: the second one raises the first and ends; a
// lock that no copy holds, or a folder where none can be made, never keeps the game from starting;
// a first copy that does not answer keeps every later one out.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "app/folderlock.h"
#include "app/singleinstance.h"

using kerbona::app::SingleInstance;
using Role = SingleInstance::Role;

namespace {

constexpr int kStartTimeoutMs = 20000;  // generous: the sanitizer build starts slowly
// Mode 0700. The lock folder needs it: the data row with a folder open to other users expects the
// game to go to the cache folder instead.
constexpr auto kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// What the game says when it runs without the one-copy check.
const QString kAlone = QStringLiteral("kerbona: starting without the one-copy check: ");

// A short write counts as a failure. The file is closed on return, so a game started afterwards
// finds the bytes in place.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened gives "?", which differs both from an empty file and from the texts
// the tests write.
QString readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("?");
}

// A private runtime directory, cache directory and working directory, and the copies of the game
// started in them.
class Copies {
public:
    // The XDG standard asks for mode 0700 on the runtime directory, so the mode is set here and
    // not left to the way the directory was made.
    Copies() {
        QFile::setPermissions(runtime_.path(), kOwnerOnly);
        QFile::setPermissions(cache_.path(), kOwnerOnly);
    }
    // The body runs before the members are destroyed, so the copies have ended before their
    // directories are removed. Waiting after kill() matters: a copy still running could write into
    // a directory while it is being deleted.
    ~Copies() {
        for (auto& p : processes_) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(kStartTimeoutMs);
            }
        }
    }

    QString runtime() const { return runtime_.path(); }
    QString cache() const { return cache_.path(); }
    // The copies' environment: this runtime directory and this cache directory.
    QProcessEnvironment environment() const {
        // The rest of the environment is inherited. Replacing both XDG folders keeps the copies
        // away from a game the user may be running, and the offscreen platform lets them start
        // without a display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cache_.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
    // Where the game keeps its lock and its socket: in the runtime directory, else in the cache.
    QString instanceDir() const { return QDir(runtime()).filePath(QStringLiteral("kerbona")); }
    // The second choice for the lock, used when the runtime directory is not set or its folder
    // cannot serve.
    QString cacheInstanceDir() const {
        return QDir(cache_.path()).filePath(QStringLiteral("kerbona"));
    }
    QString workDir() const { return work_.path(); }

    QProcess* start() { return start(environment()); }
    // All copies of one fixture share the working directory and so the same list file. The fixture
    // keeps ownership of the process; the returned pointer stays valid as the vector grows,
    // because the vector holds pointers and not the processes themselves.
    QProcess* start(const QProcessEnvironment& env) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(work_.path());
        p->setProgram(QStringLiteral(KERBONA_EXE));
        p->start();
        // Started means no more than that the program is running. A test that needs the lock taken
        // or the windows made waits for firstCopyAnswers() or reachedTheWindows().
        p->waitForStarted(kStartTimeoutMs);
        processes_.push_back(std::move(p));
        return processes_.back().get();
    }

    // True once a running first copy with its lock in dir answers a raise request.
    static bool answersIn(const QString& dir, int timeoutMs = kStartTimeoutMs) {
        // The folder is a parameter because the lock may be in the runtime folder, in the cache
        // folder or under another home. Requests are repeated until one is answered or the time is
        // up, so it may be called before the socket exists.
        const QString socket = QDir(dir).filePath(QStringLiteral("kerbona.socket"));
        return QTest::qWaitFor([&] { return kerbona::app::askToRaise(socket, {}, 2000); },
                               timeoutMs);
    }
    bool firstCopyAnswers(int timeoutMs = kStartTimeoutMs) const {
        return answersIn(instanceDir(), timeoutMs);
    }

    // The first game is set up (its best list written) once the windows exist.
    bool reachedTheWindows(int timeoutMs = kStartTimeoutMs) const {
        // 280 bytes is the whole list, ten records of 28. A missing file has size 0, so polling
        // can begin before the game has written anything, and a new QFileInfo each time avoids a
        // remembered size.
        const QString list = QDir(work_.path()).filePath(QStringLiteral("HISCORE.DAT"));
        return QTest::qWaitFor([&] { return QFileInfo(list).size() == 280; }, timeoutMs);
    }

private:
    QTemporaryDir runtime_;
    QTemporaryDir cache_;
    QTemporaryDir work_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

// The PID of a process that has ended.
qint64 deadPid() {
    // The shell prints its own PID and ends. Waiting for it before reading collects both the
    // output and the exit, so the process is gone when the number is returned.
    QProcess sh;
    sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    sh.waitForFinished();
    return sh.readAllStandardOutput().trimmed().toLongLong();
}

// Leaves a Unix socket file at path with nothing listening, as a killed server does.
bool leaveSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // The structure starts as zeros and the copy below stops one byte short of the field, so the
    // path is always terminated.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::strncpy(addr.sun_path, name.constData(), sizeof addr.sun_path - 1);
    // Binding creates the file in the folder, and closing the descriptor does not remove it. What
    // remains is a socket file on which a connection is refused.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return bound;
}

}  // namespace

// Most tests run the real executable as separate processes, kept apart from the user's own game by
// a Copies fixture. Where a test must see the raise signal or withhold the answer, a
// SingleInstance in the test process plays the first copy. The order of waits matters there, since
// that copy can answer only while this process serves events.
class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void withoutADisplayTheGameSaysHowToRunIt();
    void withoutADisplayAnInstalledCopyLeavesOutTheSourceFolder();
    void aSecondCopyRaisesTheFirstAndEndsWithZero();
    void aSecondCopyLeavesARealFirstCopyRunning();
    void aCopyKilledOutrightDoesNotBlockTheNextStart();
    void copiesStartedAtOnceLeaveExactlyOne();
    void aLockThatNoCopyHoldsNeverStopsTheGame_data();
    void aLockThatNoCopyHoldsNeverStopsTheGame();
    void aCopyThatHoldsTheLockButNeverAnswersKeepsTheNextOut();
    void theLockFileStaysAndHoldsNothing();
    void aCopyOfAnotherEnvironmentNeverPlaysTheSameList_data();
    void aCopyOfAnotherEnvironmentNeverPlaysTheSameList();
    void theFolderLockIsTheKernels();
    void theUsersOwnLockFileIsTakenTooWhileItExists();
    void withoutARuntimeFolderTheLockIsInTheCacheFolderAndQtSaysNothing_data();
    void withoutARuntimeFolderTheLockIsInTheCacheFolderAndQtSaysNothing();
    void theFirstCopyNamesASocketPathItCannotUse_data();
    void theFirstCopyNamesASocketPathItCannotUse();
    void theFirstCopyClearsTheSocketFoldersOfKilledCopies();
    void raisingLeavesAMinimisedWindowMinimised();
    void theFirstCopyRemovesLeftoversOfAnInterruptedRewrite();
};

namespace {

// What the executable at `exe` says on its standard error, started with no display in `dir`,
// where it must leave nothing; it must stop with status 2.
QString saidWithoutADisplay(const QString& exe, const QString& dir) {
    // A wrong outcome is returned as a text in brackets, so the caller's comparison fails and
    // prints what happened.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The platform setting is removed as well: an "offscreen" inherited from the test run would
    // let the game start without a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir);
    p.start(exe, {});
    if (!p.waitForFinished(kStartTimeoutMs))
        return QStringLiteral("(still running)");
    // A crash is reported here too, even if its code happened to be 2.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 2)
        return QStringLiteral("(status %1)").arg(p.exitCode());
    if (!QDir(dir).isEmpty())
        return QStringLiteral("(it left files in %1)").arg(dir);
    return QString::fromUtf8(p.readAllStandardError());
}

// Ends without a line break, because what follows depends on where the executable stands: a hint
// about the source folder, or nothing.
const QString kNoDisplay = QStringLiteral(
    "kerbona: the game needs a graphical display, and neither DISPLAY nor WAYLAND_DISPLAY is "
    "set. Run it inside a virtual X server: as root, apt-get install xvfb xauth, then xvfb-run -a "
    "kerbona");

}  // namespace

void SingleInstanceTest::withoutADisplayTheGameSaysHowToRunIt() {
    // Used for its empty working directory alone; no copy is started through it.
    Copies copies;
    QCOMPARE(saidWithoutADisplay(QStringLiteral(KERBONA_EXE), copies.workDir()),
             kNoDisplay + QStringLiteral(
                              " (from the source folder, scripts/run.sh --headless does both)\n"));
}

void SingleInstanceTest::withoutADisplayAnInstalledCopyLeavesOutTheSourceFolder() {
    Copies copies;
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString installed = bin.filePath(QStringLiteral("kerbona"));
    // The copy stands in a temporary folder away from the source tree. QFile::copy keeps the
    // permissions, so it can be executed.
    QVERIFY(QFile::copy(QStringLiteral(KERBONA_EXE), installed));
    QCOMPARE(saidWithoutADisplay(installed, copies.workDir()), kNoDisplay + QStringLiteral("\n"));
}

void SingleInstanceTest::aSecondCopyRaisesTheFirstAndEndsWithZero() {
    Copies copies;
    // This test is the first copy.
    SingleInstance first(QStringList{copies.runtime()});
    QCOMPARE(first.acquire(), Role::First);
    QCOMPARE(first.folder(), copies.instanceDir());
    // The spy is connected before the second copy starts, so the signal cannot be missed.
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    QProcess* second = copies.start();
    // This wait runs the event loop, in which the first copy receives the request. It must come
    // before waitForFinished(), which serves no events of this process and would leave the second
    // copy without an answer.
    QVERIFY(raised.wait(kStartTimeoutMs));
    QVERIFY(second->waitForFinished(kStartTimeoutMs));
    // The exit code means something only after a normal exit, so the status is checked first.
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(raised.count(), 1);
    QVERIFY2(QDir(copies.workDir()).isEmpty(), "the second copy reads and writes no file");
}

void SingleInstanceTest::aSecondCopyLeavesARealFirstCopyRunning() {
    Copies copies;
    QProcess* first = copies.start();
    // Without this wait the two starts would race, and the copy called second could become the
    // first.
    QVERIFY(copies.firstCopyAnswers());

    QProcess* second = copies.start();
    QVERIFY(second->waitForFinished(kStartTimeoutMs));
    QCOMPARE(second->exitCode(), 0);
    // Asked again after the second copy has ended: the first must go on listening and not just be
    // alive.
    QVERIFY(copies.firstCopyAnswers());
    QCOMPARE(first->state(), QProcess::Running);
}

void SingleInstanceTest::aCopyKilledOutrightDoesNotBlockTheNextStart() {
    Copies copies;
    QProcess* crashed = copies.start();
    QVERIFY(copies.firstCopyAnswers());
    crashed->kill();  // SIGKILL: the lock file and the socket stay behind
    QVERIFY(crashed->waitForFinished(kStartTimeoutMs));
    // Confirms that the lock file is really left over; otherwise the next start would prove
    // nothing.
    QVERIFY(QFile::exists(QDir(copies.instanceDir()).filePath(QStringLiteral("kerbona.lock"))));

    QProcess* next = copies.start();
    // The killed copy has already been waited for, so an answer can come only from the new one.
    QVERIFY2(copies.firstCopyAnswers(), "the next copy takes over the stale lock and listens");
    QCOMPARE(next->state(), QProcess::Running);
}
void SingleInstanceTest::copiesStartedAtOnceLeaveExactlyOne() {
    Copies copies;
    constexpr int kCopies = 8;
    std::vector<QProcess*> started;
    // No copy is given time to take the lock before the next starts, so all eight compete for it.
    for (int i = 0; i < kCopies; ++i)
        started.push_back(copies.start());

    QVERIFY(copies.firstCopyAnswers());
    // Counts the copies that have ended; each comparison adds 0 or 1.
    const auto finished = [&] {
        int n = 0;
        for (QProcess* p : started)
            n += p->state() == QProcess::NotRunning;
        return n;
    };
    // The copies that lose need time to reach the winner and end, so the count is waited for.
    // qWaitFor also runs the event loop, through which QProcess learns of an exit.
    QVERIFY(QTest::qWaitFor([&] { return finished() == kCopies - 1; }, kStartTimeoutMs));
    for (QProcess* p : started) {
        if (p->state() == QProcess::NotRunning) {
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
    }
    QVERIFY2(copies.firstCopyAnswers(), "the one left is the first copy, still running");
    // Counted again after the answer: had the last copy ended as well, this would be 8 and not 7.
    QCOMPARE(finished(), kCopies - 1);
}

// The state picks what is put in the game's way. The second column says where the lock must then
// be found, and so which folder the test asks for an answer.
void SingleInstanceTest::aLockThatNoCopyHoldsNeverStopsTheGame_data() {
    QTest::addColumn<QString>("state");
    // Where the game then holds its lock: in the runtime directory, in the cache, or nowhere.
    QTest::addColumn<QString>("where");
    const QString runtime = QStringLiteral("runtime");
    const QString cache = QStringLiteral("cache");
    // The first five rows leave an ordinary file. Whatever its text says, nobody has it locked, so
    // the game takes it over and stays in the runtime folder.
    QTest::newRow("an empty lock file (a kill while it was made)") << "empty" << runtime;
    QTest::newRow("a garbled lock file") << "garbled" << runtime;
    QTest::newRow("the lock of a copy that is gone") << "dead" << runtime;
    QTest::newRow("the lock of a copy on another host") << "elsewhere" << runtime;
    QTest::newRow("a lock naming a live process that holds nothing") << "live" << runtime;
    // From this row on, the lock's place or its folder is unusable as it stands, and the game has
    // to move to the cache folder without clearing the obstacle away.
    QTest::newRow("an empty folder in the lock file's place") << "empty folder" << cache;
    QTest::newRow("a folder with a file in the lock file's place") << "full folder" << cache;
    QTest::newRow("a named pipe in the lock file's place") << "pipe" << cache;
    QTest::newRow("a file in the lock folder's place") << "file" << cache;
    QTest::newRow("the lock folder open to other users") << "open" << cache;
    // Root writes into any folder; an ordinary user cannot (another user's case for root is in
    // the fault tests).
    QTest::newRow("a lock folder without write permission")
        << "unwritable" << (::geteuid() == 0 ? runtime : cache);
    // Both candidates are blocked here, and the game must still start, with no lock at all.
    QTest::newRow("no folder for a lock anywhere") << "nowhere" << QStringLiteral("none");
}

void SingleInstanceTest::aLockThatNoCopyHoldsNeverStopsTheGame() {
    QFETCH(QString, state);
    QFETCH(QString, where);
    Copies copies;
    const QString dir = copies.instanceDir();
    const QString lock = QDir(dir).filePath(QStringLiteral("kerbona.lock"));
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    QVERIFY(QDir().mkdir(dir));
    // Set explicitly, so that the folder itself is acceptable and each state below spoils just the
    // one thing it is about.
    QVERIFY(QFile::setPermissions(dir, kOwnerOnly));
    if (state == "empty") {
        QVERIFY(writeFile(lock, {}));
    } else if (state == "garbled") {
        QVERIFY(writeFile(lock, "\x7f\x01 not a lock\n"));
    } else if (state == "dead") {
        // The imitated lock file has three lines: the PID, the program's name and the host's name.
        QVERIFY(writeFile(lock, QByteArray::number(deadPid()) + "\nkerbona\n" + host + "\n"));
    } else if (state == "elsewhere") {
        // Differs from the state before in the host name alone. A PID from another host could not
        // be looked up here.
        QVERIFY(writeFile(lock, QByteArray::number(deadPid()) + "\nkerbona\nanother-host\n"));
    } else if (state == "live") {
        // This test's own process, by its own name: alive, but holding no lock.
        const QByteArray me =
            QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();
        // Looking up the PID would find a running process with the matching name. The game must go
        // by whether the file is locked and not by what it says.
        QVERIFY(writeFile(lock, QByteArray::number(QCoreApplication::applicationPid()) + "\n" + me +
                                    "\n" + host + "\n"));
    } else if (state == "empty folder") {
        QVERIFY(QDir().mkdir(lock));
    } else if (state == "full folder") {
        QVERIFY(QDir().mkdir(lock));
        // A folder with something in it cannot be removed by a plain rmdir, and the note shows
        // afterwards whether its contents were touched.
        QVERIFY(writeFile(QDir(lock).filePath(QStringLiteral("note")), "mine"));
    } else if (state == "pipe") {
        // Opening a named pipe for reading normally blocks until a writer appears, so a careless
        // open of the lock file would hang the start.
        QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
    } else if (state == "file") {
        QVERIFY(QDir().rmdir(dir));
        QVERIFY(writeFile(dir, "mine"));
    } else if (state == "open") {
        // Other users may now list and enter the folder: mode 0705.
        QVERIFY(QFile::setPermissions(dir, kOwnerOnly | QFile::ReadOther | QFile::ExeOther));
    } else if (state == "unwritable") {
        // Mode 0500: the folder can be read and entered, but an ordinary user can create no lock
        // file in it.
        QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
    } else if (state == "nowhere") {
        QVERIFY(QDir().rmdir(dir));
        QVERIFY(writeFile(dir, "mine"));
        // The cache folder's place is taken by a file as well, which leaves no candidate.
        QVERIFY(writeFile(copies.cacheInstanceDir(), "mine"));
    }
    // Taken after the set-up, so the comparison at the end shows whether the game changed the mode
    // of what it found.
    const auto modeBefore = QFileInfo(dir).permissions();

    QProcess* game = copies.start();
    if (where == "none") {
        // With no lock there is no socket to ask, so the finished list file is the sign that the
        // game is up.
        QVERIFY2(copies.reachedTheWindows(), "the game starts without a lock");
        QCOMPARE(game->state(), QProcess::Running);
        const QString said = QString::fromUtf8(game->readAllStandardError());
        // The message gives the reason for each folder in the order tried, runtime before cache,
        // joined by a semicolon.
        QVERIFY2(said.contains(kAlone + dir + QStringLiteral(" is not a folder; ") +
                               copies.cacheInstanceDir() + QStringLiteral(" is not a folder\n")),
                 qPrintable(said));
    } else {
        const QString held = where == "runtime" ? dir : copies.cacheInstanceDir();
        QVERIFY2(Copies::answersIn(held), "the game takes the lock over and listens");
        QVERIFY(copies.reachedTheWindows());
        // It really holds the lock: a second copy finds it and ends.
        QProcess* second = copies.start();
        QVERIFY(second->waitForFinished(kStartTimeoutMs));
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(game->state(), QProcess::Running);
        // Having found a place for its lock, the game must not also say that it runs without the
        // check.
        QVERIFY(!QString::fromUtf8(game->readAllStandardError()).contains(kAlone));
    }
    // What the game found in its way and could not use stays as it was.
    if (state == "empty folder")
        QVERIFY(QFileInfo(lock).isDir());
    if (state == "full folder")
        QCOMPARE(readFile(QDir(lock).filePath(QStringLiteral("note"))), QStringLiteral("mine"));
    // The pipe must not have been replaced by a regular file or a link.
    if (state == "pipe")
        QVERIFY(QFileInfo(lock).symLinkTarget().isEmpty() && !QFileInfo(lock).isFile());
    if (state == "file" || state == "nowhere")
        QCOMPARE(readFile(dir), QStringLiteral("mine"));
    QCOMPARE(QFileInfo(dir).permissions(), modeBefore);
    QFile::setPermissions(dir, kOwnerOnly);  // so the fixture can remove it
}

void SingleInstanceTest::aCopyThatHoldsTheLockButNeverAnswersKeepsTheNextOut() {
    Copies copies;
    // This test holds the lock and listens, but serves no events, so it never answers.
    SingleInstance silent(QStringList{copies.runtime()});
    QCOMPARE(silent.acquire(), Role::First);
    QProcess* next = copies.start();
    // Built as bytes, with the path in the file system's encoding, because it is compared with the
    // raw error output.
    const QByteArray said = "kerbona: the running copy (lock " +
                            QFile::encodeName(silent.lockPath()) + ") does not answer\n";
    QByteArray output;
    QElapsedTimer waited;
    waited.start();
    // The text may arrive in pieces, so it is collected. waitForReadyRead() blocks without running
    // this process's event loop, which keeps the first copy silent; a qWaitFor() here would let it
    // answer.
    while (!output.contains(said) && waited.elapsed() < kStartTimeoutMs) {
        next->waitForReadyRead(100);
        output += next->readAllStandardError();
    }
    QVERIFY2(output.contains(said), output.constData());
    // Its message box is open now (the fault tests look at it under X): it never went on to
    // the windows and the files.
    QVERIFY(!QTest::qWaitFor([&] { return !QDir(copies.workDir()).isEmpty(); }, 1000));
    QCOMPARE(next->state(), QProcess::Running);
}

void SingleInstanceTest::theLockFileStaysAndHoldsNothing() {
    Copies copies;
    const QString lock = QDir(copies.instanceDir()).filePath(QStringLiteral("kerbona.lock"));
    // The same inode after each run means that the file stayed. If it were removed and made again,
    // two copies could each hold a lock on a different file of the same name.
    QList<qulonglong> inodes;
    for (int run = 0; run < 3; ++run) {
        QProcess* game = copies.start();
        QVERIFY(copies.firstCopyAnswers());
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(lock).constData(), &st), 0);
        inodes << st.st_ino;
        QCOMPARE(st.st_size, 0);
        // The mask drops the file type and leaves the permission and special bits: read and write
        // for the owner alone.
        QCOMPARE(st.st_mode & 07777, 0600u);
        // The first run is ended by SIGTERM, the other two by SIGKILL. The file must outlast both
        // kinds of end.
        if (run == 0)
            game->terminate();
        else
            game->kill();
        QVERIFY(game->waitForFinished(kStartTimeoutMs));
    }
    // The expected list is the first inode three times, once for each run.
    QCOMPARE(inodes, QList<qulonglong>(3, inodes.first()));
}

void SingleInstanceTest::withoutARuntimeFolderTheLockIsInTheCacheFolderAndQtSaysNothing_data() {
    // Says whether XDG_CACHE_HOME is set. Without it the standard place is .cache in the home
    // folder.
    QTest::addColumn<bool>("cacheHome");
    QTest::newRow("~/.cache") << false;
    QTest::newRow("XDG_CACHE_HOME") << true;
}

void SingleInstanceTest::withoutARuntimeFolderTheLockIsInTheCacheFolderAndQtSaysNothing() {
    QFETCH(bool, cacheHome);
    // As from su, ssh or cron: no runtime directory. Qt's own fallback would be in TMPDIR.
    Copies copies;
    // Home and TMPDIR are new empty folders, so whatever turns up in them comes from the two
    // copies. The game also has to create .cache by itself.
    QTemporaryDir home;
    QTemporaryDir tmp;
    QProcessEnvironment env = copies.environment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    QString lockDir = home.filePath(QStringLiteral(".cache/kerbona"));
    if (cacheHome)
        lockDir = copies.cacheInstanceDir();
    else
        env.remove(QStringLiteral("XDG_CACHE_HOME"));

    QProcess* first = copies.start(env);
    QVERIFY2(Copies::answersIn(lockDir), "the lock and the socket are in the cache folder");
    QVERIFY(copies.reachedTheWindows());
    // The second copy has the same environment and so must arrive at the same fallback folder,
    // meet the lock and end.
    QProcess* second = copies.start(env);
    QVERIFY(second->waitForFinished(kStartTimeoutMs));
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
    // The first copy is ended before its output is read, so that messages written while it closes
    // are included.
    first->terminate();
    QVERIFY(first->waitForFinished(kStartTimeoutMs));
    for (QProcess* p : {first, second}) {
        const QString said = QString::fromUtf8(p->readAllStandardError());
        // Qt's warning about a missing runtime directory names both QStandardPaths and the
        // variable. Either word in the output would mean that the game had let Qt choose the
        // folder.
        QVERIFY2(!said.contains(QStringLiteral("QStandardPaths")), qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("XDG_RUNTIME_DIR")), qPrintable(said));
        QVERIFY2(!said.contains(kAlone), qPrintable(said));
    }
    // QDir::System is needed to list sockets and pipes, which Qt leaves out otherwise.
    // Subdirectories are searched as well.
    QDirIterator inTmp(tmp.path(), QStringList{QStringLiteral("kerbona*")},
                       QDir::AllEntries | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    QVERIFY2(!inTmp.hasNext(), qPrintable(inTmp.hasNext() ? inTmp.next() : QString()));
}

void SingleInstanceTest::aCopyOfAnotherEnvironmentNeverPlaysTheSameList_data() {
    // True gives the second copy a runtime folder of its own, false gives it none.
    QTest::addColumn<bool>("runtimeFolder");
    QTest::newRow("another runtime folder") << true;
    QTest::newRow("no runtime folder") << false;
}

void SingleInstanceTest::aCopyOfAnotherEnvironmentNeverPlaysTheSameList() {
    QFETCH(bool, runtimeFolder);
    Copies copies;
    QProcess* first = copies.start();
    QVERIFY(copies.firstCopyAnswers());
    // The list must be complete before its state is recorded; otherwise the first copy's own
    // writing would look like a change made by the second.
    QVERIFY(copies.reachedTheWindows());
    const QString list = QDir(copies.workDir()).filePath(QStringLiteral("HISCORE.DAT"));
    // The inode shows a file replaced by renaming, the modification time a file written in place.
    // The bytes alone would miss a rewrite with equal contents.
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(list).constData(), &before), 0);
    const QString bytes = readFile(list);
    const QStringList files = QDir(copies.workDir()).entryList(QDir::AllEntries | QDir::Hidden);

    // The same player in the same folder, as from su, ssh, cron or a second desktop session.
    QTemporaryDir otherRuntime;
    QTemporaryDir home;
    QVERIFY(QFile::setPermissions(otherRuntime.path(), kOwnerOnly));
    QProcessEnvironment env = copies.environment();
    env.insert(QStringLiteral("HOME"), home.path());
    // Runtime folder, home and cache folder all differ from the first copy's, so the second finds
    // no lock in its own folders. Just the folder being played in is shared, and the refusal has
    // to come from there.
    env.remove(QStringLiteral("XDG_CACHE_HOME"));
    if (runtimeFolder)
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), otherRuntime.path());
    else
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    QProcess* second = copies.start(env);
    // The message identifies the holder by process, user and folder, so the expected text uses the
    // first copy's PID.
    const QByteArray said = "kerbona: process " + QByteArray::number(first->processId()) +
                            " of user " + QByteArray::number(::geteuid()) + " plays in " +
                            QFile::encodeName(copies.workDir()) + "\n";
    QByteArray output;
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Each read empties the buffer, so the output is appended. The wait also stops when
            // the process ends, which reports a wrong exit at once and not after the whole
            // timeout.
            output += second->readAllStandardError();
            return output.contains(said) || second->state() == QProcess::NotRunning;
        },
        kStartTimeoutMs));
    QVERIFY2(output.contains(said), output.constData());
    // Its message box is open now (the fault tests answer it under X); it wrote nothing.
    QVERIFY(!QTest::qWaitFor([&] { return readFile(list) != bytes; }, 1000));
    QCOMPARE(second->state(), QProcess::Running);
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(list).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    // The time is kept in two fields, seconds and nanoseconds, and both must be unchanged.
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    QCOMPARE(QDir(copies.workDir()).entryList(QDir::AllEntries | QDir::Hidden), files);
    // The first copy has to be undisturbed by the refused one.
    QVERIFY(copies.firstCopyAnswers());
}

void SingleInstanceTest::theFolderLockIsTheKernels() {
    QTemporaryDir folder;
    {
        kerbona::app::FolderLock lock;
        QCOMPARE(lock.take(folder.path()), kerbona::app::FolderLock::State::Held);
        // Another copy of this user's meets it, as an open file of its own.
        kerbona::app::FolderLock second;
        // Both locks belong to this one process, yet the second is refused: the lock goes with the
        // open file and not with the process.
        QCOMPARE(second.take(folder.path()), kerbona::app::FolderLock::State::Taken);
        QVERIFY2(second.why().contains(
                     QStringLiteral(" of user %1 plays in %2").arg(::geteuid()).arg(folder.path())),
                 qPrintable(second.why()));
    }
    // Dropped with its holder.
    kerbona::app::FolderLock next;
    // Both earlier locks were destroyed at the end of the block, so the folder is free again with
    // no explicit release.
    QCOMPARE(next.take(folder.path()), kerbona::app::FolderLock::State::Held);
}

void SingleInstanceTest::theUsersOwnLockFileIsTakenTooWhileItExists() {
    using State = kerbona::app::FolderLock::State;
    QTemporaryDir folder;
    const QDir dir(folder.path());
    // The name carries the effective user id, so each user has a lock file of their own in a
    // shared folder.
    const QString name = QStringLiteral(".kerbona-%1.lock").arg(::geteuid());
    const QByteArray path = QFile::encodeName(dir.filePath(name));
    {
        // None is made where no other user holds the folder's lock.
        kerbona::app::FolderLock lock;
        QCOMPARE(lock.take(folder.path()), State::Held);
        // An empty listing, hidden files included, shows that the lock on the folder needs no
        // file.
        QCOMPARE(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }
    // A copy that plays behind another user's lock holds it, and keeps this one out.
    const int own = ::open(path.constData(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    QVERIFY(own >= 0);
    // An exclusive lock, requested without waiting. It is held through this descriptor, apart from
    // any file that FolderLock opens, and lasts until the descriptor is closed at the end of the
    // test.
    QCOMPARE(::flock(own, LOCK_EX | LOCK_NB), 0);
    {
        kerbona::app::FolderLock lock;
        QCOMPARE(lock.take(folder.path()), State::Taken);
        // The PID expected is the test's own, since the test is the one holding the file.
        QVERIFY2(lock.why() == QStringLiteral("process %1 of user %2 plays in %3")
                                   .arg(::getpid())
                                   .arg(::geteuid())
                                   .arg(folder.path()),
                 qPrintable(lock.why()));
    }
    // One that others could have opened, and locked for good, is made anew for this user alone.
    QCOMPARE(::fchmod(own, 0644), 0);
    struct stat before {};
    QCOMPARE(::fstat(own, &before), 0);
    {
        kerbona::app::FolderLock lock;
        // The old file is still locked through own, so Held is possible because the path now leads
        // to another file.
        QCOMPARE(lock.take(folder.path()), State::Held);
        struct stat after {};
        QCOMPARE(::stat(path.constData(), &after), 0);
        // The descriptor keeps the old file in existence, so its inode number cannot have been
        // given to the new one and the comparison is reliable.
        QVERIFY(after.st_ino != before.st_ino);
        QCOMPARE(after.st_mode & 07777, mode_t(0600));
        // The new file stays after the old one is replaced, and no temporary file is left beside
        // it.
        QCOMPARE(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{name});
    }
    ::close(own);
}

void SingleInstanceTest::theFirstCopyNamesASocketPathItCannotUse_data() {
    QTest::addColumn<QString>("state");
    // The text that must follow the socket's path in the game's message.
    QTest::addColumn<QString>("cause");
    QTest::newRow("a folder") << "folder"
                              << " is a folder";
    QTest::newRow("a folder with a file in it") << "full folder"
                                                << " is a folder";
    QTest::newRow("a file") << "file"
                            << " is not a socket";
}

void SingleInstanceTest::theFirstCopyNamesASocketPathItCannotUse() {
    QFETCH(QString, state);
    QFETCH(QString, cause);
    Copies copies;
    const QDir dir(copies.instanceDir());
    QVERIFY(QDir().mkdir(dir.path()));
    QVERIFY(QFile::setPermissions(dir.path(), kOwnerOnly));
    const QString socket = dir.filePath(QStringLiteral("kerbona.socket"));
    // The other two states both put a folder in the socket's place; the full one also gets a note
    // inside.
    if (state == "file") {
        QVERIFY(writeFile(socket, "mine"));
    } else {
        QVERIFY(QDir().mkdir(socket));
        if (state == "full folder")
            QVERIFY(writeFile(QDir(socket).filePath(QStringLiteral("note")), "mine"));
    }

    QProcess* game = copies.start();
    // The answer to a raise request cannot be the sign of life here, because the socket is what is
    // blocked. The list file is used instead.
    QVERIFY2(copies.reachedTheWindows(), "the game runs, only later copies cannot raise it");
    QCOMPARE(game->state(), QProcess::Running);
    const QString said = QString::fromUtf8(game->readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("kerbona: later copies cannot reach this one: ") +
                           socket + cause + QStringLiteral("\n")),
             qPrintable(said));
    // An unusable socket does not cost the game its lock, so the message about running without the
    // check must be absent.
    QVERIFY(!said.contains(kAlone));
    // What is there stays.
    if (state == "file")
        QCOMPARE(readFile(socket), QStringLiteral("mine"));
    else
        QVERIFY(QFileInfo(socket).isDir());
    if (state == "full folder")
        QCOMPARE(readFile(QDir(socket).filePath(QStringLiteral("note"))), QStringLiteral("mine"));
}

void SingleInstanceTest::theFirstCopyClearsTheSocketFoldersOfKilledCopies() {
    Copies copies;
    const QDir dir(copies.instanceDir());
    QVERIFY(QDir().mkdir(dir.path()));
    QVERIFY(QFile::setPermissions(dir.path(), kOwnerOnly));
    // What a copy killed while it began to listen leaves: Qt's folder, with or without its socket.
    const QStringList leftovers{QStringLiteral(".AbCdEf"), QStringLiteral(".GhIjKl")};
    for (const QString& name : leftovers)
        QVERIFY(dir.mkdir(name));
    QVERIFY(leaveSocket(dir.filePath(QStringLiteral(".GhIjKl/s"))));
    // Look-alikes and folders holding more than Qt's socket are not Qt's, and stay.
    const QStringList kept{QStringLiteral(".AbCdE1"), QStringLiteral(".AbCdEfg"),
                           QStringLiteral(".AbCde"), QStringLiteral("AbCdEf"),
                           QStringLiteral(".MnOpQr")};
    for (const QString& name : kept)
        QVERIFY(dir.mkdir(name));
    QVERIFY(writeFile(dir.filePath(QStringLiteral(".MnOpQr/note")), "mine"));
    // The name fits, but this is a file and not a folder.
    QVERIFY(writeFile(dir.filePath(QStringLiteral(".StUvWx")), "mine"));
    // The name fits here too, but this is a link. Following it while clearing would reach the
    // copies' working directory, which is checked at the end.
    QVERIFY(QFile::link(copies.workDir(), dir.filePath(QStringLiteral(".QrStUv"))));

    copies.start();
    // The clearing must be done by the time the copy answers, so the checks below follow without
    // another wait.
    QVERIFY(copies.firstCopyAnswers());
    for (const QString& name : leftovers)
        QVERIFY2(!QFileInfo::exists(dir.filePath(name)), qPrintable(name));
    for (const QString& name : kept)
        QVERIFY2(QFileInfo(dir.filePath(name)).isDir(), qPrintable(name));
    QCOMPARE(readFile(dir.filePath(QStringLiteral(".MnOpQr/note"))), QStringLiteral("mine"));
    QCOMPARE(readFile(dir.filePath(QStringLiteral(".StUvWx"))), QStringLiteral("mine"));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral(".QrStUv"))).isSymLink());
    QVERIFY(QFileInfo(copies.workDir()).isDir());
}

void SingleInstanceTest::raisingLeavesAMinimisedWindowMinimised() {
    QWidget window;
    window.showMinimized();
    // The window system may apply the state later, so it is waited for and not assumed.
    QVERIFY(QTest::qWaitFor([&] { return window.isMinimized(); }));
    // A request to raise must not open a window that the player has minimised.
    kerbona::app::raiseWithoutRestoring(&window);
    QVERIFY(window.isMinimized());

    QWidget other;
    window.showNormal();
    other.show();
    other.activateWindow();
    // The other window has to be the active one first; otherwise the window could be active
    // already and raising it would show nothing.
    QVERIFY(QTest::qWaitForWindowActive(&other));
    kerbona::app::raiseWithoutRestoring(&window);
    // A window that is not minimised does come to the front and becomes active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(!window.isMinimized());

    kerbona::app::raiseWithoutRestoring(nullptr);  // no window yet: nothing to do
}

void SingleInstanceTest::theFirstCopyRemovesLeftoversOfAnInterruptedRewrite() {
    Copies copies;
    const QDir work(copies.workDir());
    // The pattern is a dot, the name of the list or settings file, ".kerbona-" and six letters or
    // digits.
    const QStringList leftovers{QStringLiteral(".HISCORE.DAT.kerbona-a1B2c3"),
                                QStringLiteral(".KERBONA.SET.kerbona-Zz09xY")};
    const QString unrelated = QStringLiteral("HISCORE.DAT.bak");
    // The unrelated file is made the same way and with the same contents, so its name alone sets
    // it apart.
    for (const QString& name : leftovers + QStringList{unrelated}) {
        QFile f(work.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 280 bytes is the size of a complete list, so even a leftover that looks whole must go.
        f.write(QByteArray(280, '\0'));
    }

    copies.start();
    QVERIFY(copies.firstCopyAnswers());
    for (const QString& name : leftovers)
        QVERIFY2(!work.exists(name), qPrintable(name));
    QVERIFY(work.exists(unrelated));
    // The leftovers were not taken for the list: the game wrote its own at full length.
    QCOMPARE(QFileInfo(work.filePath(QStringLiteral("HISCORE.DAT"))).size(), 280);
}

// Makes the application object that the window test and the waits on events need.
QTEST_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
