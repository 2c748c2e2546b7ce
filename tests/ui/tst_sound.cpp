// The embedded clips, checked byte by byte, and PlayWave's choice of clip.
#include <QFile>
#include <QtEndian>
#include <QtTest>

#include "data/settingsinforce.h"
#include "soundlog.h"
#include "ui/sound/sound.h"

using kerbona::test::soundLog;
using kerbona::ui::PlayWave;

// Checks the embedded clips' headers and samples, then watches PlayWave through the counters in
// soundLog(). Those counters last for the whole process, so most checks compare with a value taken
// just before. The exception is outputsOpened, expected to be 0 and then 1 in the test of clip
// names: that test must run before any other that plays a sound. Qt Test runs the slots in the
// order they are declared, which keeps this true.
class SoundEffects : public QObject {
    Q_OBJECT

private slots:
    void everyClipIsACompleteCanonicalWaveOfItsSize_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("clipSize");
        QTest::addColumn<int>("dataSize");
        // The two sizes differ by the 44 bytes of header: 36206 - 36162 = 44.
        QTest::newRow("BAD") << "BAD" << 36206 << 36162;
        QTest::newRow("MISS") << "MISS" << 11510 << 11466;
        QTest::newRow("OVER") << "OVER" << 69722 << 69678;
        QTest::newRow("OVER2") << "OVER2" << 62666 << 62622;
        QTest::newRow("STEP") << "STEP" << 11510 << 11466;
    }
    void everyClipIsACompleteCanonicalWaveOfItsSize() {
        QFETCH(QString, name);
        QFETCH(int, clipSize);
        QFETCH(int, dataSize);
        QFile clip(QStringLiteral(":/sounds/%1.wav").arg(name));
        QVERIFY(clip.open(QIODevice::ReadOnly));
        const QByteArray b = clip.readAll();
        // Checked before any field is read, so that the fixed offsets below lie inside the data.
        QCOMPARE(b.size(), clipSize);
        auto u32 = [&](int at) { return qFromLittleEndian<quint32>(b.constData() + at); };
        auto u16 = [&](int at) { return qFromLittleEndian<quint16>(b.constData() + at); };
        QCOMPARE(b.mid(0, 4), QByteArray("RIFF"));
        // The RIFF size leaves out its own tag and size field, 8 bytes: 36198 for BAD.
        QCOMPARE(u32(4), quint32(clipSize - 8));
        QCOMPARE(b.mid(8, 8), QByteArray("WAVEfmt "));
        // The length of a plain PCM format chunk; it starts at 20, so the data chunk follows at 20
        // + 16 = 36.
        QCOMPARE(u32(16), 16u);
        QCOMPARE(u16(20), quint16(1));  // PCM
        QCOMPARE(u16(22), quint16(1));  // mono
        QCOMPARE(u32(24), 22050u);
        // Bytes per second: 22050 frames of 2 bytes each.
        QCOMPARE(u32(28), 44100u);
        // Bytes per frame, one 16-bit sample as the clip is mono.
        QCOMPARE(u16(32), quint16(2));
        QCOMPARE(u16(34), quint16(16));
        QCOMPARE(b.mid(36, 4), QByteArray("data"));
        QCOMPARE(u32(40), quint32(dataSize));

        // A sound, not silence; no sample at full scale; quiet at both ends.
        const auto* samples = reinterpret_cast<const uchar*>(b.constData() + 44);
        // Two bytes to a frame, so BAD has 36162 / 2 = 18081.
        const int frames = dataSize / 2;
        int peak = 0;
        for (int i = 0; i < frames; ++i) {
            // Widened to int before abs(), so a sample of -32768 counts as 32768 and fails the
            // full-scale check.
            peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(samples + 2 * i))));
        }
        QVERIFY2(peak > 8000, qPrintable(QString::number(peak)));
        QVERIFY2(peak < 32767, qPrintable(QString::number(peak)));
        for (int i : {0, frames - 1}) {
            // A clip that began or ended far from zero would be heard as a click.
            QVERIFY(std::abs(int(qFromLittleEndian<qint16>(samples + 2 * i))) < 200);
        }
    }

    // Both clips have the same size, so the size table could not tell one stored under both names.
    void stepAndMissAreDifferentSounds() {
        QFile step(":/sounds/STEP.wav"), miss(":/sounds/MISS.wav");
        QVERIFY(step.open(QIODevice::ReadOnly) && miss.open(QIODevice::ReadOnly));
        QVERIFY(step.readAll() != miss.readAll());
    }

    void playWaveFindsTheClipWithoutCaseOrBlanks() {
        kerbona::data::SettingsInForce settings;
        // The output is not opened before the first sound: it is not on the start path.
        QCOMPARE(soundLog().outputsOpened, 0);

        struct Case {
            std::string name;
            QString started;  // empty: nothing starts
        };
        // Blanks and control characters are dropped at the ends only: "OVER 2" keeps its inner
        // blank and matches no clip. "over" must give OVER, not the longer OVER2.
        const Case cases[] = {
            {"step", "STEP"}, {" OVER2 ", "OVER2"}, {"\t\nbad\x01", "BAD"}, {"nothing", ""},
            {"", ""},         {"  ", ""},           {"OVER 2", ""},         {"Miss", "MISS"},
            {"over", "OVER"},
        };
        for (const Case& c : cases) {
            const int before = soundLog().started;
            const int lookups = soundLog().lookups;
            PlayWave(c.name, settings);
            // A lookup is counted for each call, even for an empty or unknown name.
            QCOMPARE(soundLog().lookups, lookups + 1);
            if (c.started.isEmpty()) {
                QCOMPARE(soundLog().started, before);
            } else {
                QCOMPARE(soundLog().started, before + 1);
                QCOMPARE(soundLog().lastStarted, c.started);
            }
        }
        QCOMPARE(soundLog().outputsOpened, 1);  // once, at the first clip, whatever came of it
    }

    void withSoundOffNothingIsLookedUpOrPlayed() {
        kerbona::data::SettingsInForce settings;
        settings.setSoundOn(false);
        // A copy, not a reference, so later calls cannot change the values compared with.
        const kerbona::test::SoundLog before = soundLog();
        for (const char* name : {"step", "bad", "MISS", "over", "OVER2"})
            PlayWave(name, settings);
        // No lookup either: the setting is tested before the name is.
        QCOMPARE(soundLog().lookups, before.lookups);
        QCOMPARE(soundLog().started, before.started);
        QCOMPARE(soundLog().outputsOpened, before.outputsOpened);
    }

    void aNewClipStartsAtOnceWhileAnotherStillPlays() {
        kerbona::data::SettingsInForce settings;
        // Each call returns at once, whether or not a sound server answers: nothing waits on it.
        const int before = soundLog().started;
        for (int i = 0; i < 20; ++i)
            PlayWave(i % 2 ? "step" : "bad", settings);
        // All 20 calls come back to back with no event loop between them, and none may be dropped
        // because an earlier clip still plays.
        QCOMPARE(soundLog().started, before + 20);
        // The last i is 19, which is odd, so "step" comes last.
        QCOMPARE(soundLog().lastStarted, QStringLiteral("STEP"));
    }
};

QTEST_MAIN(SoundEffects)
#include "tst_sound.moc"
