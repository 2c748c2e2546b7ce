// The help command: the URL it opens names "KERBONA.HTM" in the working directory, byte for byte.
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "app/session.h"
#include "scriptedrandom.h"
#include "ui/windows/mainwindow.h"

using namespace kerbona;

// Takes the place of the desktop's file opener, so the test sees the URL and opens nothing.
class Opener : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

class Help : public QObject {
    Q_OBJECT

private slots:
    void opensTheFileInTheWorkingDirectory_data() {
        QTest::addColumn<QByteArray>("folder");  // the working directory's name, as bytes
        QTest::newRow("plain") << QByteArray("games");
        QTest::newRow("accents in UTF-8") << QByteArray("J\xC3\xA1t\xC3\xA9kok");
        QTest::newRow("Windows-1250 bytes") << QByteArray("J\xE1t\xE9kok");
        QTest::newRow("a byte that is never UTF-8") << QByteArray("x\xFFy");
        QTest::newRow("URL signs") << QByteArray("50% #1 ?a=b");
    }
    void opensTheFileInTheWorkingDirectory() {
        QFETCH(QByteArray, folder);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QByteArray dir = QFile::encodeName(scratch.path()) + '/' + folder;
        if (::mkdir(dir.constData(), 0700) != 0) {
            if (errno == EILSEQ)
                QSKIP("this file system takes only UTF-8 names");
            QFAIL(std::strerror(errno));
        }
        // QTemporaryDir removes only what QString can name, which a folder of non-UTF-8 bytes is
        // not: the folder goes first, by its bytes, after the way back out of it.
        const auto removeFolder = qScopeGuard([&] { ::rmdir(dir.constData()); });
        const QString previous = QDir::currentPath();
        QVERIFY(::chdir(dir.constData()) == 0);
        const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });

        Opener opener;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
        const auto unset =
            qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
        app::Session session;
        test::ScriptedRandom random;
        ui::MainWindow form(session.inForce(), session, session.hitList(), random);
        form.helpTopicsAction->trigger();

        QCOMPARE(opener.opened.size(), 1);
        const QUrl url = opener.opened.first();
        QVERIFY(url.isValid());
        QCOMPARE(url.scheme(), QStringLiteral("file"));
        QVERIFY(url.host().isEmpty());
        QVERIFY(!url.hasQuery() && !url.hasFragment());
        QCOMPARE(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()),
                 dir + "/KERBONA.HTM");

        // Nothing of the test stays behind.
        QVERIFY(QDir::setCurrent(previous));
        QVERIFY2(::rmdir(dir.constData()) == 0, std::strerror(errno));
        QVERIFY(scratch.remove());
        QVERIFY(!QFileInfo::exists(scratch.path()));
    }
};

QTEST_MAIN(Help)
#include "tst_help.moc"
