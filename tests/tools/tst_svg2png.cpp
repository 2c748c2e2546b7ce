// Tests of the build-time icon renderer, run as the build runs it: a separate process on files.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "ui/base/rawpicture.h"

namespace {

// A red disc that touches the middle of each edge: the corners stay transparent.
const char* const kDisc = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">)"
                          R"(<circle cx="50" cy="50" r="50" fill="#ff0000"/></svg>)";
// A blue band twice as wide as it is high, filling its whole view box.
const char* const kBand = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 100">)"
                          R"(<rect width="200" height="100" fill="#0000ff"/></svg>)";

}  // namespace

// Each test writes an SVG into a scratch folder, runs the renderer on it as a child process with
// the arguments input, output and size, and judges the exit code and the file left behind. Images
// are loaded back from disk and checked at chosen pixels, so the tool's own code is never linked
// in for rendering. A slot whose name ends in _data fills the table that Qt Test feeds, row by
// row, to the slot of the same name.
class TestSvg2Png : public QObject {
    Q_OBJECT

private:
    // Shared by the whole run and removed with the test object. File names are reused between
    // rows, so a later fixture or picture replaces the earlier one.
    QTemporaryDir dir_;

    // Returns the full path, so a call can stand directly in an argument list. A failure aborts
    // through qFatal, because QVERIFY returns without a value and cannot be used in a function
    // that returns one.
    QString write(const QString& name, const QByteArray& content) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
            qFatal("cannot write the fixture %s", qPrintable(path));
        }
        // The file closes as it goes out of scope here, which flushes the content before the
        // caller starts the tool.
        return path;
    }

    // The tool's exit code, or -1 if it did not start, crashed or ran past 60 seconds. Refusals
    // are therefore tested as greater than 0: a crash must not pass for a refusal.
    static int run(const QStringList& args) {
        QProcess tool;
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Overrides whatever platform the caller's environment names, so the tool needs no
        // display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(KERBONA_SVG2PNG), args);
        if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        return tool.exitCode();
    }

private slots:
    // When this fails, Qt Test skips the tests that follow, which could not write their fixtures.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void rendersTheDrawingAtEveryIconSize_data() {
        QTest::addColumn<int>("size");
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            QTest::addRow("%d", size) << size;
        }
    }
    void rendersTheDrawingAtEveryIconSize() {
        QFETCH(int, size);
        const QString out = dir_.filePath(QStringLiteral("disc-%1.png").arg(size));
        QCOMPARE(run({write(QStringLiteral("disc.svg"), kDisc), out, QString::number(size)}), 0);
        const QImage image(out);
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY(image.hasAlphaChannel());
        const QColor middle = image.pixelColor(size / 2, size / 2);
        QCOMPARE(middle.alpha(), 255);
        QCOMPARE(middle.red(), 255);
        QCOMPARE(middle.green(), 0);
        if (size >= 16) {
            // At size 16 the disc has radius 8 around (8, 8), and the corner pixel's nearest
            // point, (1, 1), is about 9.9 away, so not even smoothing may tint it.
            QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
            QCOMPARE(image.pixelColor(size - 1, size - 1).alpha(), 0);
        }
    }

    void keepsTheProportionsOfAWideDrawingAndCentresIt() {
        const QString out = dir_.filePath(QStringLiteral("band.png"));
        QCOMPARE(run({write(QStringLiteral("band.svg"), kBand), out, QStringLiteral("64")}), 0);
        const QImage image(out);
        QCOMPARE(image.size(), QSize(64, 64));
        // 64 wide means 32 high, from row 16 to row 47; a stretched band would fill every row.
        QCOMPARE(image.pixelColor(32, 15).alpha(), 0);
        QCOMPARE(image.pixelColor(32, 16).alpha(), 255);
        QCOMPARE(image.pixelColor(32, 47).alpha(), 255);
        QCOMPARE(image.pixelColor(32, 48).alpha(), 0);
        // The first and last columns are blue, so the full width is used; the comparison covers
        // alpha too.
        QCOMPARE(image.pixelColor(0, 32), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(63, 32), QColor(Qt::blue));
    }

    // The game's pictures: stretched over the size given, and stored as raw pixels that read
    // back as the very image the PNG holds.
    void drawsAStretchedPictureAsRawPixels_data() {
        QTest::addColumn<QByteArray>("drawing");
        QTest::addColumn<bool>("opaque");
        // The flag is what the stretched drawing should give: the band covers every pixel, while
        // the disc leaves the corners clear.
        QTest::newRow("opaque band") << QByteArray(kBand) << true;
        QTest::newRow("disc with transparent corners") << QByteArray(kDisc) << false;
    }
    void drawsAStretchedPictureAsRawPixels() {
        QFETCH(QByteArray, drawing);
        QFETCH(bool, opaque);
        const QString svg = write(QStringLiteral("pic.svg"), drawing);
        const QString png = dir_.filePath(QStringLiteral("pic.png"));
        const QString raw = dir_.filePath(QStringLiteral("pic.pixels"));
        QCOMPARE(run({svg, png, QStringLiteral("50x20")}), 0);
        // Only the output name differs from the run before, so it alone makes the tool write raw
        // pixels instead of a PNG.
        QCOMPARE(run({svg, raw, QStringLiteral("50x20")}), 0);
        QFile file(raw);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QImage read = kerbona::ui::rawPictureImage(bytes.constData(), bytes.size());
        QCOMPARE(read.size(), QSize(50, 20));
        QCOMPARE(read.format(),
                 opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        // A PNG holds straight alpha: compared there, the two drawings agree to the bit.
        const QImage fromPng = QImage(png).convertToFormat(QImage::Format_ARGB32);
        const QImage fromRaw = read.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 50; ++x)
                QCOMPARE(fromRaw.pixel(x, y), fromPng.pixel(x, y));
        // Stretched, not kept in proportion: the drawing reaches out near the left edge, where a
        // drawing kept square in the middle would leave the picture empty.
        QCOMPARE(read.pixelColor(5, 10).alpha(), 255);
        // Only the band is sure to cover the top and bottom rows fully; the disc merely touches
        // those edges, where smoothing may leave a pixel partly transparent.
        if (opaque) {
            QCOMPARE(read.pixelColor(25, 0).alpha(), 255);
            QCOMPARE(read.pixelColor(25, 19).alpha(), 255);
        }
        // A cut or padded file is no picture.
        QVERIFY(kerbona::ui::rawPictureImage(bytes.constData(), bytes.size() - 1).isNull());
        // The temporary with the extra byte lives until the whole expression ends, and the size
        // passed matches it, so nothing is read past its end.
        QVERIFY(kerbona::ui::rawPictureImage((bytes + "x").constData(), bytes.size() + 1).isNull());
    }

    void refusesWhatItCannotTurnIntoAnIcon_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("size");
        // A sound drawing, so the rows that use it can be refused only for their size or output
        // path.
        const QString disc = write(QStringLiteral("good.svg"), kDisc);
        const QString out = dir_.filePath(QStringLiteral("refused.png"));
        QTest::newRow("not SVG") << write(QStringLiteral("broken.svg"), "<svg><circle") << out
                                 << QStringLiteral("32");
        QTest::newRow("empty file")
            << write(QStringLiteral("empty.svg"), "") << out << QStringLiteral("32");
        QTest::newRow("no such input")
            << dir_.filePath(QStringLiteral("absent.svg")) << out << QStringLiteral("32");
        QTest::newRow("size zero") << disc << out << QStringLiteral("0");
        // The number must be the whole text: reading the leading 32 and ignoring the rest would
        // fail this row.
        QTest::newRow("size not a number") << disc << out << QStringLiteral("32px");
        QTest::newRow("size too large") << disc << out << QStringLiteral("5000");
        QTest::newRow("no height") << disc << out << QStringLiteral("32x");
        QTest::newRow("no width") << disc << out << QStringLiteral("x32");
        QTest::newRow("height zero") << disc << out << QStringLiteral("32x0");
        QTest::newRow("width too large") << disc << out << QStringLiteral("5000x32");
        QTest::newRow("three sides") << disc << out << QStringLiteral("8x8x8");
        QTest::newRow("output in a missing directory")
            << disc << dir_.filePath(QStringLiteral("no/such/dir/refused.png"))
            << QStringLiteral("32");
    }
    void refusesWhatItCannotTurnIntoAnIcon() {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(QString, size);
        // Both halves matter: the tool must report the failure, and must not leave a file that a
        // build could take for a finished icon.
        QVERIFY(run({input, output, size}) > 0);
        QVERIFY2(!QFile::exists(output), "a refused render must leave no file behind");
    }

    void refusesAWrongNumberOfArguments() {
        const QString disc = write(QStringLiteral("args.svg"), kDisc);
        QVERIFY(run({}) > 0);
        QVERIFY(run({disc, dir_.filePath(QStringLiteral("a.png"))}) > 0);
        // Two separate sides are not another spelling of 16x16: the tool takes exactly three
        // arguments.
        QVERIFY(run({disc, dir_.filePath(QStringLiteral("b.png")), QStringLiteral("16"),
                     QStringLiteral("16")}) > 0);
    }
};

// A core application is enough here, since QImage and QColor work without a GUI one.
QTEST_GUILESS_MAIN(TestSvg2Png)
#include "tst_svg2png.moc"
