// The data folder that --data-folder plays in: made private, the home folder's files of earlier
// starts from the menu copied in once and only when safe, and the real game playing there.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <optional>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "app/datafolder.h"
#include "app/helppage.h"
#include "data/settingsfile.h"

using kerbona::app::dataPlaces;
using kerbona::app::prepareDataFolder;
using kerbona::app::PreparedFolder;

namespace {

// Checks prepareDataFolder() on made-up home folders, and the built game as a child process that
// has such a folder as its HOME. Places builds a home with both files of an earlier start, a test
// changes one circumstance, and then usable, why, copied and notes are compared along with what is
// on disk. Snapshot, taken before and after, shows that the originals were only read. Rows that
// need another user's files run only as root, and the row with an unreadable file only without
// root.
constexpr int kStartTimeoutMs = 20000;  // generous: the sanitizer build starts slowly
const QString kList = QStringLiteral("HISCORE.DAT");
const QString kSettings = QStringLiteral("KERBONA.SET");
// The settings as the game saves its built-in values, from the table of settings.
const QByteArray kSavedSettings = [] {
    using namespace kerbona::data;
    // Computed instead of written out as bytes, so the expected file follows a change to a
    // built-in value or to the layout of the record.
    const SettingsRecordBytes bytes = encode(recordFrom(SettingsRecord{}, SettingsInForce{}));
    // QByteArray copies the bytes, so the local array may end with this function.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}();
// Serves as both user and group of the files that must count as another user's. Giving a file away
// needs root, so the rows that use it are skipped otherwise.
constexpr uid_t kNobody = 65534;

// Expected messages take their reason from strerror() at run time, because its wording depends on
// the C library and the locale.
QString errorOf(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Gives false if opening, writing in full or setting the mode fails. The mode is set by chmod()
// after the file exists, because the umask cuts the mode of a new file but not the one chmod()
// sets: 0640 is 0640 here under any umask.
bool writeFile(const QString& path, const QByteArray& bytes, mode_t mode = 0644) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

QByteArray readFile(const QString& path) {
    // A file that cannot be opened gives a marker text instead of no bytes, so a missing file does
    // not compare equal to an empty one.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// lstat() looks at a link itself and not at its target. The mask drops the file type and keeps the
// permission, setuid, setgid and sticky bits. A path that cannot be examined gives 0.
mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Everything about a file that copying from it must not change.
struct Snapshot {
    QByteArray bytes;
    struct stat st {};
    // For a link, the bytes are those of its target while the stat data are those of the link
    // itself. An absent path gives the marker text and an all-zero stat, so two snapshots of it
    // are equal.
    static Snapshot of(const QString& path) {
        Snapshot s;
        s.bytes = readFile(path);
        ::lstat(QFile::encodeName(path).constData(), &s.st);
        return s;
    }
    // The inode number tells a file that was replaced by one with the same content, the link count
    // an extra hard link, and the nanoseconds a quick rewrite. The access time is left out,
    // because reading the file may change it.
    bool operator==(const Snapshot& o) const {
        return bytes == o.bytes && st.st_ino == o.st.st_ino && st.st_mode == o.st.st_mode &&
               st.st_uid == o.st.st_uid && st.st_size == o.st.st_size &&
               st.st_mtim.tv_sec == o.st.st_mtim.tv_sec &&
               st.st_mtim.tv_nsec == o.st.st_mtim.tv_nsec && st.st_nlink == o.st.st_nlink;
    }
};

// A home folder with the two files of an earlier start from the menu, and a place for the data
// folder whose parents do not exist yet.
struct Places {
    // Declared first because home, base and folder are built from it in the order of declaration.
    // The whole tree goes with this object, whatever a test has put into it.
    QTemporaryDir root;
    QString home = root.filePath(QStringLiteral("home"));
    QString base = root.filePath(QStringLiteral("home/.local/share"));
    QString folder = base + QStringLiteral("/kerbona");
    // 280 bytes is the size wroteItsListIn() waits for. The letter tells this list from the ones
    // that tests fill with O or N.
    QByteArray list = QByteArray(280, 'L');

    Places() {
        QDir().mkpath(home);
        // The two files get different modes, so that a copy which gives every file one fixed mode
        // is noticed.
        writeFile(home + '/' + kList, list, 0640);
        writeFile(home + '/' + kSettings, kSavedSettings, 0600);
        // An old time, so that a copy that does not keep it shows.
        const struct timespec times[2] = {{1000000000, 5}, {1000000000, 5}};
        ::utimensat(AT_FDCWD, QFile::encodeName(home + '/' + kList).constData(), times, 0);
    }
    QString inHome(const QString& name) const { return home + '/' + name; }
    QString inFolder(const QString& name) const { return folder + '/' + name; }
};

// A real copy of the game, ended when this goes.
class Game {
public:
    // The game runs with a changed copy of the environment: an offscreen display, and its runtime
    // and cache folders inside runtime_. Without dataHome the data folder lies below home. A
    // failed start is not reported here; it shows as NotRunning in wroteItsListIn().
    Game(const QString& home, const QString& startIn, const QStringList& arguments,
         const std::optional<QString>& dataHome = std::nullopt) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), runtime_.path());
        env.insert(QStringLiteral("HOME"), home);
        // A value taken over from the session that runs the tests would lead the game to a folder
        // outside the test.
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        if (dataHome)
            env.insert(QStringLiteral("XDG_DATA_HOME"), *dataHome);
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(startIn);
        process_.start(QStringLiteral(KERBONA_EXE), arguments);
        process_.waitForStarted(kStartTimeoutMs);
    }
    // Runs as well when a failed check leaves the test early, so no game stays behind. The wait
    // makes sure it has ended before its folders are removed.
    ~Game() {
        process_.kill();
        process_.waitForFinished(kStartTimeoutMs);
    }
    // The game has set up its first game once its list is written.
    bool wroteItsListIn(const QString& folder) {
        const QString list = folder + '/' + kList;
        // Waits for the full size or for the end of the game, then asks for both again: a game
        // that wrote its list and then ended does not count. qWaitFor() handles events while it
        // waits, which QProcess needs to notice that the game has ended.
        return QTest::qWaitFor(
                   [&] {
                       return QFileInfo(list).size() == 280 ||
                              process_.state() == QProcess::NotRunning;
                   },
                   kStartTimeoutMs) &&
               QFileInfo(list).size() == 280 && process_.state() == QProcess::Running;
    }
    // All the game has printed, once it has printed the awaited words (or stopped, or the wait
    // ran out); then it is stopped. The copied files appear before the game tells of them, so
    // a file of the right size does not mean the words are out yet.
    QString said(const QString& awaited) {
        (void)QTest::qWaitFor(
            [&] {
                // Each read hands out only what came since the last one, so the pieces are
                // gathered: the awaited words may arrive split over two reads.
                said_ += QString::fromUtf8(process_.readAllStandardError());
                return said_.contains(awaited) || process_.state() == QProcess::NotRunning;
            },
            kStartTimeoutMs);
        process_.kill();
        process_.waitForFinished(kStartTimeoutMs);
        // Adds what came between the last look and the end. If the words never came, the caller
        // still gets all the output for its failure message. The game is stopped by now, so
        // wroteItsListIn() has to be called before said().
        return said_ + QString::fromUtf8(process_.readAllStandardError());
    }

private:
    // Declared before process_ and so destroyed after it: the folder is removed only when the game
    // no longer uses it.
    QTemporaryDir runtime_;
    QProcess process_;
    QString said_;
};

}  // namespace

// The tests share no fields. Those that work on files build their own Places, so none of them
// relies on what another has left.
class DataFolderTest : public QObject {
    Q_OBJECT

private slots:
    void theFolderIsFoundByTheXdgRules_data();
    void theFolderIsFoundByTheXdgRules();
    void aNewFolderIsPrivateAndHoldsCopiesOfTheHomeFiles();
    void anExistingFolderIsNeverCopiedInto_data();
    void anExistingFolderIsNeverCopiedInto();
    void theFilesAreCopiedOnce();
    void onlyThePlayersOwnRegularFilesAreCopied_data();
    void onlyThePlayersOwnRegularFilesAreCopied();
    void aFolderThatCannotBeMadeSaysWhy_data();
    void aFolderThatCannotBeMadeSaysWhy();

    void theGameFromTheMenuPlaysInItsDataFolder();
    void withoutTheOptionTheGamePlaysWhereItIsStarted();
    void anUnusableDataFolderLeavesTheGameInTheHomeFolder();
    void aFailedCopyPutsNoFolderInPlace();
    void aFileThatCannotBeCopiedDoesNotStopTheGame();

    void onlyHalfBuiltFoldersWhoseLockIsFreeAreRemoved();
    void theWayToTheFolderIsTrusted_data();
    void theWayToTheFolderIsTrusted();
    void firstStartsKilledAtRandomLeaveNothingHalfBuilt();

    void aNewFolderIsMadeWithItsLinkToTheHelpPage();
    void anExistingFolderKeepsItsLinkOnTheCurrentPage_data();
    void anExistingFolderKeepsItsLinkOnTheCurrentPage();
    void aMissingPageIsSaidAndTheFolderStillServes();
    void aHalfBuiltFolderWithItsLinkIsRemoved();
};

void DataFolderTest::theFolderIsFoundByTheXdgRules_data() {
    // An optional keeps "unset" and "set but empty" apart as two rows, although both must lead to
    // the default place below HOME.
    QTest::addColumn<std::optional<QString>>("dataHome");
    QTest::addColumn<QString>("folder");
    QTest::newRow("unset") << std::optional<QString>() << "/home/p/.local/share/kerbona";
    QTest::newRow("empty") << std::optional<QString>(QString()) << "/home/p/.local/share/kerbona";
    QTest::newRow("relative, which counts as unset")
        << std::optional<QString>("share") << "/home/p/.local/share/kerbona";
    QTest::newRow("absolute") << std::optional<QString>("/data/p") << "/data/p/kerbona";
    QTest::newRow("absolute, with a slash at the end")
        << std::optional<QString>("/data/p/") << "/data/p/kerbona";
}

void DataFolderTest::theFolderIsFoundByTheXdgRules() {
    QFETCH(std::optional<QString>, dataHome);
    const QByteArray oldHome = qgetenv("HOME");
    // Whether the variable was set is remembered along with its value, so that an unset one is
    // unset again afterwards and not set to an empty text.
    const std::optional<QByteArray> oldDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME")
                                                      ? std::optional(qgetenv("XDG_DATA_HOME"))
                                                      : std::nullopt;
    qputenv("HOME", "/home/p");
    if (dataHome)
        qputenv("XDG_DATA_HOME", dataHome->toUtf8());
    else
        qunsetenv("XDG_DATA_HOME");
    const auto places = dataPlaces();
    // Put back before the first check: a failed check returns at once and would leave the tests
    // that follow with /home/p as their HOME.
    qputenv("HOME", oldHome);
    if (oldDataHome)
        qputenv("XDG_DATA_HOME", *oldDataHome);
    else
        qunsetenv("XDG_DATA_HOME");

    QTEST(places.folder, "folder");
    QCOMPARE(places.home, QStringLiteral("/home/p"));
    QCOMPARE(places.why, QString());
}

void DataFolderTest::aNewFolderIsPrivateAndHoldsCopiesOfTheHomeFiles() {
    Places places;
    const Snapshot list = Snapshot::of(places.inHome(kList));
    const Snapshot settings = Snapshot::of(places.inHome(kSettings));

    const PreparedFolder prepared = prepareDataFolder(places.folder, places.home);
    QVERIFY2(prepared.usable, qPrintable(prepared.why));
    QCOMPARE(prepared.copied, (QStringList{kList, kSettings}));
    QCOMPARE(prepared.notes, QStringList());

    // The parents that had to be made on the way are checked as well. The mask takes the folder
    // type off again, which leaves 0700, the form modeOf() returns.
    for (const QString& made : {places.home + "/.local", places.base, places.folder})
        QCOMPARE(modeOf(made), mode_t(S_IFDIR | 0700) & 07777);
    // Hidden entries are listed too, so a folder used for building and left beside the finished
    // one would fail this.
    QCOMPARE(QDir(places.base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"kerbona"});
    QCOMPARE(readFile(places.inFolder(kList)), places.list);
    QCOMPARE(readFile(places.inFolder(kSettings)), kSavedSettings);
    // A copy keeps what the player set: who may read it, and when it was last written.
    QCOMPARE(modeOf(places.inFolder(kList)), mode_t(0640));
    QCOMPARE(modeOf(places.inFolder(kSettings)), mode_t(0600));
    const Snapshot copy = Snapshot::of(places.inFolder(kList));
    // Places gave the list a time of 1000000000 seconds and 5 nanoseconds, long past, so equal
    // times mean that the copy took over the time of the original.
    QCOMPARE(copy.st.st_mtim.tv_sec, list.st.st_mtim.tv_sec);
    QCOMPARE(copy.st.st_mtim.tv_nsec, list.st.st_mtim.tv_nsec);

    QVERIFY2(Snapshot::of(places.inHome(kList)) == list, "the home folder's list is unchanged");
    QVERIFY2(Snapshot::of(places.inHome(kSettings)) == settings,
             "the home folder's settings are unchanged");
}

void DataFolderTest::anExistingFolderIsNeverCopiedInto_data() {
    QTest::addColumn<bool>("withItsOwnList");
    QTest::newRow("empty") << false;
    QTest::newRow("with a list of its own") << true;
}

void DataFolderTest::anExistingFolderIsNeverCopiedInto() {
    QFETCH(bool, withItsOwnList);
    Places places;
    QVERIFY(QDir().mkpath(places.folder));
    // Bytes other than those of the home folder's list, so that overwriting it would show.
    const QByteArray own(280, 'O');
    if (withItsOwnList)
        QVERIFY(writeFile(places.inFolder(kList), own));
    // Whatever mode the umask left to mkpath() is the one that has to stay.
    const mode_t mode = modeOf(places.folder);

    const PreparedFolder prepared = prepareDataFolder(places.folder, places.home);
    QVERIFY2(prepared.usable, qPrintable(prepared.why));
    // That the folder exists decides alone: even an empty one gets nothing from the home folder.
    QCOMPARE(prepared.copied, QStringList());
    QCOMPARE(modeOf(places.folder), mode);  // a folder the player made keeps its mode
    const QStringList held =
        QDir(places.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(held, withItsOwnList ? QStringList{kList} : QStringList());
    if (withItsOwnList)
        QCOMPARE(readFile(places.inFolder(kList)), own);
}

void DataFolderTest::theFilesAreCopiedOnce() {
    Places places;
    QVERIFY(prepareDataFolder(places.folder, places.home).usable);
    // The home folder's list changes later (an older copy of the game, started there).
    QVERIFY(writeFile(places.inHome(kList), QByteArray(280, 'N')));
    // A file missing from the data folder must stay missing: a later start does not fill the gap
    // from the home folder.
    QVERIFY(QFile::remove(places.inFolder(kSettings)));

    const PreparedFolder again = prepareDataFolder(places.folder, places.home);
    QVERIFY(again.usable);
    QCOMPARE(again.copied, QStringList());
    // These are the L bytes of the first copy, not the N bytes that are in the home folder by now.
    QCOMPARE(readFile(places.inFolder(kList)), places.list);
    QVERIFY(!QFileInfo::exists(places.inFolder(kSettings)));
}

void DataFolderTest::onlyThePlayersOwnRegularFilesAreCopied_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QString>("note");
    // An absent file is an ordinary case and gives no note, unlike the dangling link below, which
    // is there but leads nowhere.
    QTest::newRow("absent") << "absent" << false << "";
    QTest::newRow("a folder") << "folder" << false << "it is not a regular file";
    QTest::newRow("a pipe") << "pipe" << false << "it is not a regular file";
    // The test writes 1 << 20 bytes, which is the 1048576 that the note has to quote.
    QTest::newRow("a megabyte") << "large" << false << "at 1048576 bytes it is not the game's";
    QTest::newRow("the player's own link") << "own link" << true << "";
    // One link of the player's is followed, but a link that it leads to is not; the reason given
    // is then ELOOP.
    QTest::newRow("the player's own link to a link") << "link to link" << false << errorOf(ELOOP);
    QTest::newRow("a dangling link") << "dangling link" << false << errorOf(ENOENT);
    QTest::newRow("another user's link")
        << "other's link" << false << "it is another user's symbolic link";
    QTest::newRow("another user's file") << "other's file" << false << "it belongs to another user";
    QTest::newRow("unreadable") << "unreadable" << false << errorOf(EACCES);
}

void DataFolderTest::onlyThePlayersOwnRegularFilesAreCopied() {
    QFETCH(QString, state);
    QFETCH(bool, copied);
    QFETCH(QString, note);
    const bool root = ::geteuid() == 0;
    if ((state == "other's link" || state == "other's file") && !root)
        QSKIP("making a file or a link of another user's needs root");
    if (state == "unreadable" && root)
        QSKIP("root reads a file whatever its mode");

    Places places;
    const QString list = places.inHome(kList);
    const QByteArray listPath = QFile::encodeName(list);
    // What a link points at: a file of the player's that is not the game's.
    const QString target = places.root.filePath(QStringLiteral("secret"));
    const QByteArray secret("the player's own secret");
    QVERIFY(writeFile(target, secret, 0600));
    // Places made a regular list. The entry the row asks for takes its place below; for "absent"
    // nothing does.
    QFile::remove(list);
    if (state == "folder")
        QVERIFY(QDir().mkdir(list));
    else if (state == "pipe")
        QCOMPARE(::mkfifo(listPath.constData(), 0600), 0);
    else if (state == "large")
        QVERIFY(writeFile(list, QByteArray(1 << 20, 'L')));
    else if (state == "own link" || state == "other's link")
        QVERIFY(QFile::link(target, list));
    else if (state == "link to link") {
        // The list leads to HISCORE.DAT.link, and that leads to the target: two links in a row,
        // both the player's own, so only their number can be the reason for refusing them.
        QVERIFY(QFile::link(target, list + ".link"));
        QVERIFY(QFile::link(list + ".link", list));
    } else if (state == "dangling link")
        QVERIFY(QFile::link(target + ".gone", list));
    else if (state == "other's file")
        QVERIFY(writeFile(list, places.list));
    else if (state == "unreadable")
        QVERIFY(writeFile(list, places.list, 0200));
    // lchown() changes the link and not what it leads to. The target stays the player's own, so
    // the owner of the link alone must be enough for the refusal.
    if (state == "other's link" || state == "other's file")
        QCOMPARE(::lchown(listPath.constData(), kNobody, kNobody), 0);
    const Snapshot targetBefore = Snapshot::of(target);

    const PreparedFolder prepared = prepareDataFolder(places.folder, places.home);
    // A file that is refused ends up in the notes and does not make the folder unusable.
    QVERIFY2(prepared.usable, qPrintable(prepared.why));
    // The other file is copied all the same.
    const QStringList expected = copied ? QStringList{kList, kSettings} : QStringList{kSettings};
    QCOMPARE(prepared.copied, expected);
    QCOMPARE(readFile(places.inFolder(kSettings)), kSavedSettings);
    if (copied) {
        // The player's own link is the one row that is copied. The copy is made of what the link
        // leads to: the target's bytes, with the target's mode 0600.
        QCOMPARE(readFile(places.inFolder(kList)), secret);
        QCOMPARE(modeOf(places.inFolder(kList)), mode_t(0600));
    } else {
        QVERIFY(!QFileInfo::exists(places.inFolder(kList)));
    }
    if (note.isEmpty())
        QCOMPARE(prepared.notes, QStringList());
    else
        QCOMPARE(prepared.notes,
                 QStringList{
                     QStringLiteral("%1 is not copied into the data folder: %2").arg(list, note)});
    QVERIFY2(Snapshot::of(target) == targetBefore, "a link's target is only read");
}

void DataFolderTest::aFolderThatCannotBeMadeSaysWhy_data() {
    QTest::addColumn<QString>("place");
    // The %1 in these texts is filled in by the test, because the temporary folder does not exist
    // yet when the rows are made.
    QTest::addColumn<QString>("why");
    QTest::newRow("the data home is a file")
        << "file/kerbona" << QStringLiteral("%1/file/kerbona: ") + errorOf(ENOTDIR);
    QTest::newRow("the data home is below a file")
        << "file/share/kerbona" << QStringLiteral("%1/file/share/kerbona: ") + errorOf(ENOTDIR);
    QTest::newRow("the folder's name is a file") << "home/HISCORE.DAT"
                                                 << "%1/home/HISCORE.DAT is not a folder";
}

void DataFolderTest::aFolderThatCannotBeMadeSaysWhy() {
    QFETCH(QString, place);
    QFETCH(QString, why);
    Places places;
    QVERIFY(writeFile(places.root.filePath("file"), "not a folder"));
    // Compared with the listing after the call, so that a folder made part of the way and left
    // there would show.
    const QStringList before = QDir(places.root.path()).entryList(QDir::AllEntries);

    const PreparedFolder prepared = prepareDataFolder(places.root.filePath(place), places.home);
    QVERIFY(!prepared.usable);
    QCOMPARE(prepared.why, why.arg(places.root.path()));
    QCOMPARE(prepared.copied, QStringList());
    QCOMPARE(QDir(places.root.path()).entryList(QDir::AllEntries), before);
    // Hidden entries count, so not even .local may have been made in the home folder.
    QCOMPARE(QDir(places.home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{kList, kSettings}));
}

void DataFolderTest::theGameFromTheMenuPlaysInItsDataFolder() {
    Places places;
    QTemporaryDir elsewhere;
    // The list of an earlier start from the menu, written by the game itself.
    QVERIFY(QFile::remove(places.inHome(kList)));
    {
        // The end of the block stops this game before the snapshots are taken; otherwise it could
        // still write to the files they record.
        Game earlier(places.home, places.home, {});
        QVERIFY(earlier.wroteItsListIn(places.home));
    }
    const Snapshot list = Snapshot::of(places.inHome(kList));
    const Snapshot settings = Snapshot::of(places.inHome(kSettings));

    // The working folder is neither the home nor the data folder, so the files can only get to the
    // right place by way of the option and HOME.
    Game game(places.home, elsewhere.path(), {QStringLiteral("--data-folder")});
    QVERIFY(game.wroteItsListIn(places.folder));
    const QString words = QStringLiteral(
                              "kerbona: copied HISCORE.DAT and KERBONA.SET from %1 "
                              "into %2")
                              .arg(places.home, places.folder);
    // said() also stops the game, so the files compared below no longer change.
    const QString said = game.said(words);
    QVERIFY2(said.contains(words), qPrintable(said));
    QCOMPARE(modeOf(places.folder), mode_t(0700));
    QCOMPARE(readFile(places.inFolder(kList)), list.bytes);
    QCOMPARE(readFile(places.inFolder(kSettings)), settings.bytes);
    QVERIFY2(Snapshot::of(places.inHome(kList)) == list, "the home folder's list is unchanged");
    QVERIFY2(Snapshot::of(places.inHome(kSettings)) == settings,
             "the home folder's settings are unchanged");
    QVERIFY2(QDir(elsewhere.path()).isEmpty(), "nothing where the menu started it");
}

void DataFolderTest::withoutTheOptionTheGamePlaysWhereItIsStarted() {
    Places places;
    QTemporaryDir start;
    Game game(places.home, start.path(), {});
    QVERIFY(game.wroteItsListIn(start.path()));
    // Even the first parent of the data folder is missing, so the game did not begin to make one.
    QVERIFY(!QFileInfo::exists(places.home + QStringLiteral("/.local")));
}

void DataFolderTest::anUnusableDataFolderLeavesTheGameInTheHomeFolder() {
    Places places;
    QTemporaryDir start;
    // With no list in the home folder at the start, a list found there later must have been
    // written by this game.
    QVERIFY(QFile::remove(places.inHome(kList)));
    const QString notAFolder = places.root.filePath(QStringLiteral("file"));
    QVERIFY(writeFile(notAFolder, "not a folder"));
    // XDG_DATA_HOME names a regular file here, so the path of the data folder leads through
    // something that is no folder and fails with ENOTDIR.
    Game game(places.home, start.path(), {QStringLiteral("--data-folder")}, notAFolder);
    QVERIFY(game.wroteItsListIn(places.home));
    const QString words = QStringLiteral(
                              "kerbona: the data folder cannot be used (%1/kerbona: "
                              "%2); the game keeps its files in the home folder, %3\n")
                              .arg(notAFolder, errorOf(ENOTDIR), places.home);
    const QString said = game.said(words);
    QVERIFY2(said.contains(words), qPrintable(said));
    QCOMPARE(readFile(notAFolder), QByteArray("not a folder"));
    QVERIFY(QDir(start.path()).isEmpty());
}

// A copy that cannot be made whole (here a file-size limit stands in for a full disk) leaves no
// folder in place that would hide the player's list, and the next start copies again.
void DataFolderTest::aFailedCopyPutsNoFolderInPlace() {
    Places places;
    struct rlimit old {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process, and that is the
    // test program itself. With the signal ignored, the write fails with EFBIG instead, the error
    // expected below.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays as it was, so the old soft limit can be
    // set again without special rights.
    struct rlimit small = old;
    small.rlim_cur = 100;  // room for the settings, not for the list
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The only step that runs under the limit. The limit and the signal's handling are put back
    // before the first check, because a failed check returns at once and the later tests would
    // then be held to files of 100 bytes.
    const PreparedFolder failed = prepareDataFolder(places.folder, places.home);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);

    QVERIFY(!failed.usable);
    QCOMPARE(failed.why, QStringLiteral("%1 cannot be copied into it: %2")
                             .arg(places.inHome(kList), errorOf(EFBIG)));
    // Once the folder is given up, no file counts as copied, not even one that would have fitted.
    QCOMPARE(failed.copied, QStringList());
    // The parents may stay, but they hold neither the data folder nor one that was being built.
    QCOMPARE(QDir(places.base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());

    const PreparedFolder again = prepareDataFolder(places.folder, places.home);
    QVERIFY2(again.usable, qPrintable(again.why));
    QCOMPARE(again.copied, (QStringList{kList, kSettings}));
    QCOMPARE(readFile(places.inFolder(kList)), places.list);
    QCOMPARE(readFile(places.inFolder(kSettings)), kSavedSettings);
}

void DataFolderTest::aFileThatCannotBeCopiedDoesNotStopTheGame() {
    Places places;
    QTemporaryDir start;
    QVERIFY(QFile::remove(places.inHome(kList)));
    // A plain open of a pipe for reading waits until somebody writes to it. A game that still gets
    // as far as writing its own list has therefore not been held up by this one.
    QCOMPARE(::mkfifo(QFile::encodeName(places.inHome(kList)).constData(), 0600), 0);
    Game game(places.home, start.path(), {QStringLiteral("--data-folder")});
    QVERIFY(game.wroteItsListIn(places.folder));
    const QString words = QStringLiteral(
                              "kerbona: %1 is not copied into the data folder: it "
                              "is not a regular file\n")
                              .arg(places.inHome(kList));
    const QString said = game.said(words);
    QVERIFY2(said.contains(words), qPrintable(said));
    QCOMPARE(readFile(places.inFolder(kSettings)), kSavedSettings);
    QCOMPARE(modeOf(places.inHome(kList)), mode_t(0600));
    QVERIFY(QDir(start.path()).isEmpty());
}

// What a start killed while building leaves, and what it must not take for that.
void DataFolderTest::onlyHalfBuiltFoldersWhoseLockIsFreeAreRemoved() {
    Places places;
    QVERIFY(QDir().mkpath(places.base));
    // A failed QVERIFY in here returns from the lambda and not from the test, though the test
    // still counts as failed.
    const auto make = [&](const QString& name, const QStringList& files) {
        const QString path = places.base + '/' + name;
        QVERIFY(QDir().mkdir(path));
        for (const QString& file : files)
            QVERIFY(writeFile(path + '/' + file, places.list));
    };
    make(".kerbona-new-Ab12Cd", {kList, kSettings});    // killed while copying
    make(".kerbona-new-Xy34Zw", {});                    // killed before the first copy
    make(".kerbona-new-Held01", {kList});               // its builder is still at work
    make(".kerbona-new-Mine02", {kList, "notes.txt"});  // not what a builder makes
    make(".kerbona-new-long-name", {});                 // not the game's name
    make("kerbona-new-Nodot1", {});
    // The lock is on the folder itself, so a descriptor of the folder is all it takes. A flock()
    // lock belongs to the opened file and not to the process, so this one also stands in the way
    // of a lock that prepareDataFolder() tries from the same process.
    const int held = ::open(QFile::encodeName(places.base + "/.kerbona-new-Held01").constData(),
                            O_RDONLY | O_DIRECTORY);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);

    const PreparedFolder prepared = prepareDataFolder(places.folder, places.home);
    ::close(held);
    QVERIFY2(prepared.usable, qPrintable(prepared.why));
    // Ab12Cd and Xy34Zw are gone and the other four stay, beside the new folder. QDir sorts by
    // name without regard to case, which puts long-name before Mine02.
    QCOMPARE(QDir(places.base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{".kerbona-new-Held01", ".kerbona-new-long-name", ".kerbona-new-Mine02",
                          "kerbona", "kerbona-new-Nodot1"}));
    QCOMPARE(readFile(places.inFolder(kList)), places.list);
    // One file that a builder does not make keeps the folder with all it holds, the list included.
    QCOMPARE(QDir(places.base + "/.kerbona-new-Mine02").entryList(QDir::Files),
             (QStringList{kList, "notes.txt"}));

    // Once its builder is gone, a later start (the folder in place already) clears it away.
    QVERIFY(prepareDataFolder(places.folder, places.home).usable);
    QVERIFY(!QFileInfo::exists(places.base + "/.kerbona-new-Held01"));
}

void DataFolderTest::firstStartsKilledAtRandomLeaveNothingHalfBuilt() {
    Places places;
    QTemporaryDir start;
    const Snapshot list = Snapshot::of(places.inHome(kList));
    const QDir base(places.base);
    const auto halfBuilt = [&] {
        // Hidden is needed here, because the names of these folders begin with a dot.
        return base.entryList({".kerbona-new-*"}, QDir::AllEntries | QDir::Hidden);
    };
    // Kills fall over the time a first start takes to put the folder in place on this machine
    // (at least 60 ms), so that they meet the building however fast or slow the machine is.
    qint64 buildMs = 60;
    {
        QElapsedTimer clock;
        clock.start();
        // A first start that may run to the point where the list is in place. The end of the block
        // stops it before the kills begin.
        Game whole(places.home, start.path(), {QStringLiteral("--data-folder")});
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(places.inFolder(kList)); },
                                kStartTimeoutMs));
        // A start that took 150 ms spreads the kills over 150 ms; one that took 20 ms still leaves
        // the range at 60.
        buildMs = std::max(buildMs, clock.elapsed());
    }
    int leftBehind = 0;
    for (int i = 0; i < 40; ++i) {
        // Each one a first start: a folder that a start put in place goes again.
        QVERIFY(QDir(places.folder).removeRecursively());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QTemporaryDir runtime;
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), runtime.path());
        env.insert(QStringLiteral("HOME"), places.home);
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        QProcess game;
        game.setProcessEnvironment(env);
        game.setWorkingDirectory(start.path());
        game.start(QStringLiteral(KERBONA_EXE), {QStringLiteral("--data-folder")});
        QVERIFY(game.waitForStarted(kStartTimeoutMs));
        // The wait is in microseconds, from 0 up to just below the bound: with 60 ms that is 0 to
        // 59999.
        QThread::usleep(QRandomGenerator::global()->bounded(quint32(buildMs * 1000)));
        game.kill();
        QVERIFY(game.waitForFinished(kStartTimeoutMs));
        leftBehind = std::max(leftBehind, int(halfBuilt().size()));
    }
    // Only told, not checked: chance decides whether a kill falls into the building of the folder
    // at all.
    qInfo("at most %d half-built folders were there between the kills", leftBehind);

    // One more start, left to run, has to clear away what the forty killed ones may have left, and
    // still bring over the whole list.
    Game game(places.home, start.path(), {QStringLiteral("--data-folder")});
    QVERIFY(game.wroteItsListIn(places.folder));
    QCOMPARE(halfBuilt(), QStringList());
    QCOMPARE(readFile(places.inFolder(kList)), list.bytes);
}

void DataFolderTest::theWayToTheFolderIsTrusted_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("why");  // empty where the way is trusted
    QTest::newRow("a folder on it others may write")
        << "open"
        << "%1/home/.local can be written by other users";
    // In a sticky folder only the owner of an entry, the owner of the folder or root may rename or
    // remove the entry. Other users may write there, but they cannot exchange the next step of the
    // way.
    QTest::newRow("a sticky folder on it others may write") << "sticky"
                                                            << "";
    QTest::newRow("the player's own link as the data home") << "own link"
                                                            << "";
    QTest::newRow("the player's own link as the data folder") << "own folder link"
                                                              << "";
    QTest::newRow("another user's link as the data folder")
        << "other's folder link"
        << "%1/home/.local/share/kerbona is another user's symbolic link";
    QTest::newRow("another user's link as the data home")
        << "other's link"
        << "%1/home/.local/share is another user's symbolic link";
    QTest::newRow("another user's folder as the data folder")
        << "other's folder"
        << "%1/home/.local/share/kerbona belongs to another user";
}

// Another user who could change a step of the way could send the game into a folder of his.
void DataFolderTest::theWayToTheFolderIsTrusted() {
    QFETCH(QString, way);
    QFETCH(QString, why);
    const bool other = way.startsWith("other's");
    if (other && ::geteuid() != 0)
        QSKIP("making a link or a folder of another user's needs root");
    Places places;
    const QString local = places.home + "/.local";
    const QString elsewhere = places.root.filePath("elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(QDir().mkpath(local));
    // 01777 is 0777 with the sticky bit added, so the two rows differ in nothing else.
    if (way == "open" || way == "sticky")
        QCOMPARE(::chmod(QFile::encodeName(local).constData(), way == "open" ? 0777 : 01777), 0);
    // Here .local/share itself is the link, and the data folder has yet to be made behind it. In
    // the case below only the last step, kerbona, is the link.
    if (way == "own link" || way == "other's link")
        QVERIFY(QFile::link(elsewhere, places.base));
    if (way == "own folder link" || way == "other's folder link") {
        QVERIFY(QDir().mkpath(places.base));
        QVERIFY(QFile::link(elsewhere, places.folder));
    }
    if (way == "other's folder") {
        QVERIFY(QDir().mkpath(places.folder));
        QCOMPARE(::chown(QFile::encodeName(places.folder).constData(), kNobody, kNobody), 0);
    }
    if (way == "other's link" || way == "other's folder link") {
        // The folder behind the link is given away along with the link. The link needs lchown(),
        // because chown() would follow it and change the folder once more.
        QCOMPARE(::chown(QFile::encodeName(elsewhere).constData(), kNobody, kNobody), 0);
        const QString link = way == "other's link" ? places.base : places.folder;
        QCOMPARE(::lchown(QFile::encodeName(link).constData(), kNobody, kNobody), 0);
    }

    const PreparedFolder prepared = prepareDataFolder(places.folder, places.home);
    if (!why.isEmpty()) {
        QVERIFY(!prepared.usable);
        QCOMPARE(prepared.why, why.arg(places.root.path()));
        QCOMPARE(prepared.copied, QStringList());
        QVERIFY2(QDir(elsewhere).isEmpty(), "nothing is made in another's folder");
        return;
    }
    QVERIFY2(prepared.usable, qPrintable(prepared.why));
    if (way == "own folder link") {  // a folder that exists, reached through it
        // The link leads to a folder that is there already, so it is treated as any existing data
        // folder and gets no copies.
        QCOMPARE(prepared.copied, QStringList());
        return;
    }
    QCOMPARE(prepared.copied, (QStringList{kList, kSettings}));
    // With the link in the place of .local/share, the new folder comes to lie in the folder the
    // link leads to.
    const QString made = way == "own link" ? elsewhere + "/kerbona" : places.folder;
    QCOMPARE(readFile(made + '/' + kList), places.list);
}

// Supplies main() with a QCoreApplication. The tests defined below it run as well, because they
// are declared as slots in the class.
QTEST_GUILESS_MAIN(DataFolderTest)
namespace {

const QString kPage = QStringLiteral("KERBONA.HTM");

// A page as a build ships it, at share/kerbona/KERBONA.HTM below root.
QString shippedPage(const QTemporaryDir& root, const QString& build) {
    // The name of the build is in the path and in the text of the page, so a link to the wrong
    // page shows in its target as well as in what is read through it.
    const QString dir = root.filePath(build + QStringLiteral("/share/kerbona"));
    QDir().mkpath(dir);
    writeFile(dir + '/' + kPage, "<p>" + build.toUtf8() + "</p>");
    return dir + '/' + kPage;
}

QString linkTarget(const QString& path) {
    // Empty for anything that is not a link. A dangling link still gives its target, and the
    // target is always an absolute path, so it can be compared with the path of a page directly.
    return QFileInfo(path).isSymLink() ? QFile::symLinkTarget(path) : QString();
}

}  // namespace

void DataFolderTest::aNewFolderIsMadeWithItsLinkToTheHelpPage() {
    Places places;
    const QString page = shippedPage(places.root, QStringLiteral("build"));

    const PreparedFolder prepared = prepareDataFolder(places.folder, places.home, page);
    QVERIFY2(prepared.usable, qPrintable(prepared.why));
    QCOMPARE(prepared.notes, QStringList());
    // copied names the two files only; the link to the page is not counted as a copy.
    QCOMPARE(prepared.copied, (QStringList{kList, kSettings}));
    QCOMPARE(QDir(places.folder)
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             (QStringList{kList, kPage, kSettings}));
    QCOMPARE(linkTarget(places.inFolder(kPage)), page);
    // Nothing else appeared beside the folder while it was built.
    QCOMPARE(QDir(places.base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"kerbona"});
}

void DataFolderTest::anExistingFolderKeepsItsLinkOnTheCurrentPage_data() {
    QTest::addColumn<QString>("before");  // what KERBONA.HTM is in the folder before the start
    QTest::addColumn<bool>("turned");     // whether it leads to the current page afterwards
    QTest::newRow("none yet, as a folder of an earlier version") << "none" << true;
    QTest::newRow("the game's link to this page") << "this page" << true;
    QTest::newRow("the game's link to another build's page") << "another build" << true;
    // The links that get turned all have a target ending in share/kerbona/KERBONA.HTM. That the
    // target is gone makes no difference, and being dangling is not enough either: the player's
    // dangling link further down stays.
    QTest::newRow("the game's link to a page since removed") << "removed build" << true;
    QTest::newRow("the player's own file") << "file" << false;
    QTest::newRow("the player's own link to his page") << "own link" << false;
    QTest::newRow("the player's dangling link") << "dangling" << false;
    QTest::newRow("a folder of the player's") << "folder" << false;
}

void DataFolderTest::anExistingFolderKeepsItsLinkOnTheCurrentPage() {
    QFETCH(QString, before);
    QFETCH(bool, turned);
    Places places;
    QVERIFY(QDir().mkpath(places.folder));
    const QString page = shippedPage(places.root, QStringLiteral("build"));
    // The first page is handed to prepareDataFolder() and so is the current one; this second one
    // only serves as the target of old links.
    const QString other = shippedPage(places.root, QStringLiteral("other"));
    const QString mine = places.root.filePath(QStringLiteral("notes.html"));
    QVERIFY(writeFile(mine, "<p>mine</p>"));
    const QString link = places.inFolder(kPage);
    // A start killed between making its new link and putting it in place left one.
    const QString leftover = places.inFolder(QStringLiteral(".KERBONA.HTM.kerbona-Ab12Cd"));
    QVERIFY(QFile::link(other, leftover));
    // Not the game's: a name of the player's of that form, and a file.
    const QString notLeftover = places.inFolder(QStringLiteral(".KERBONA.HTM.kerbona-mine"));
    QVERIFY(writeFile(notLeftover, "kept"));
    if (before == "this page")
        QVERIFY(QFile::link(page, link));
    else if (before == "another build")
        QVERIFY(QFile::link(other, link));
    else if (before == "removed build")
        QVERIFY(QFile::link(places.root.filePath("gone/share/kerbona/KERBONA.HTM"), link));
    else if (before == "file")
        QVERIFY(writeFile(link, "<p>mine</p>"));
    else if (before == "own link")
        QVERIFY(QFile::link(mine, link));
    else if (before == "dangling")
        QVERIFY(QFile::link(places.root.filePath("nowhere.html"), link));
    else if (before == "folder")
        QVERIFY(QDir().mkdir(link));
    // Empty for the rows where the entry is missing, a file or a folder. For those the snapshot
    // has to show that nothing changed.
    const QString targetBefore = linkTarget(link);
    const Snapshot was = Snapshot::of(link);

    const PreparedFolder prepared = prepareDataFolder(places.folder, places.home, page);
    QVERIFY2(prepared.usable, qPrintable(prepared.why));
    QCOMPARE(prepared.notes, QStringList());
    QCOMPARE(prepared.copied, QStringList());
    if (turned) {
        QCOMPARE(linkTarget(link), page);
        QCOMPARE(readFile(link), readFile(page));
    } else {
        QCOMPARE(linkTarget(link), targetBefore);
        QVERIFY2(Snapshot::of(link) == was, "the player's KERBONA.HTM is as it was");
    }
    // isSymLink() asks about the link itself, whether or not its target exists.
    QVERIFY(!QFileInfo(leftover).isSymLink());
    QCOMPARE(readFile(notLeftover), QByteArray("kept"));
    // Links are replaced and not written through, so the pages they led to keep their text.
    QCOMPARE(readFile(other), QByteArray("<p>other</p>"));
    QCOMPARE(readFile(mine), QByteArray("<p>mine</p>"));
    // Nothing else of the game's beside it: only the player's name of that form stays.
    QCOMPARE(QDir(places.folder)
                 .entryList({".KERBONA.HTM*"}, QDir::AllEntries | QDir::Hidden | QDir::System),
             QStringList{".KERBONA.HTM.kerbona-mine"});
}

void DataFolderTest::aMissingPageIsSaidAndTheFolderStillServes() {
    Places places;
    // Only the path is made up; no page is put there, which gives the ENOENT in the note.
    const QString page = places.root.filePath(QStringLiteral("usr/share/kerbona/KERBONA.HTM"));
    const PreparedFolder prepared = prepareDataFolder(places.folder, places.home, page);
    QVERIFY2(prepared.usable, qPrintable(prepared.why));
    QCOMPARE(prepared.copied, (QStringList{kList, kSettings}));
    QCOMPARE(prepared.notes,
             QStringList{QStringLiteral("no help page in the data folder: the help page %1: %2")
                             .arg(page, errorOf(ENOENT))});
    // A test with exists() would follow the link and miss a dangling one. This shows that no link
    // to the absent page was made at all.
    QVERIFY(!QFileInfo(places.inFolder(kPage)).isSymLink());
}

void DataFolderTest::aHalfBuiltFolderWithItsLinkIsRemoved() {
    Places places;
    const QString page = shippedPage(places.root, QStringLiteral("build"));
    QVERIFY(QDir().mkpath(places.base + "/.kerbona-new-Ab12Cd"));
    QVERIFY(writeFile(places.base + "/.kerbona-new-Ab12Cd/" + kList, places.list));
    // The half-built folder holds a real link here, and the regular file in the folder below bears
    // the same name. Only the first is something a builder leaves.
    QVERIFY(QFile::link(page, places.base + "/.kerbona-new-Ab12Cd/" + kPage));
    // A file of that name is not what a builder makes.
    QVERIFY(QDir().mkpath(places.base + "/.kerbona-new-Mine02"));
    QVERIFY(writeFile(places.base + "/.kerbona-new-Mine02/" + kPage, "<p>mine</p>"));

    const PreparedFolder prepared = prepareDataFolder(places.folder, places.home, page);
    QVERIFY2(prepared.usable, qPrintable(prepared.why));
    QCOMPARE(QDir(places.base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{".kerbona-new-Mine02", "kerbona"}));
    // Removing the half-built folder must take away the link and leave alone the page it led to.
    QCOMPARE(readFile(page), QByteArray("<p>build</p>"));
    QCOMPARE(linkTarget(places.inFolder(kPage)), page);
}

#include "tst_datafolder.moc"
