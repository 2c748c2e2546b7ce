// The run as its owner holds it: a result on the list keeps the difficulty in force when the game
// ended, in the table and in the file, whatever the settings file held at start.
#include <QFile>
#include <QTest>

#include "app/session.h"
#include "core/random.h"
#include "dialogdriver.h"
#include "ui/windows/mainwindow.h"
#include "ui/windows/nameentrydialog.h"

using namespace kerbona;

namespace {

class FixedRandom : public core::RandomSource {
public:
    void reseed() override {}
    int draw() override { return 5; }
};

// The removal count and interval stored with a place's record in HISCORE.DAT.
QPair<int, int> storedDifficulty(int place) {
    QFile f(QStringLiteral("HISCORE.DAT"));
    if (!f.open(QIODevice::ReadOnly))
        return {-1, -1};
    const QByteArray rec = f.readAll().mid((place - 1) * 28, 28);
    return rec.size() == 28 ? qMakePair(int(quint8(rec[21])), int(quint8(rec[22])))
                            : qMakePair(-1, -1);
}

}  // namespace

class SessionTest : public QObject {
    Q_OBJECT

private slots:
    void aResultRecordsTheDifficultyInForceWhenTheGameEnds() {
        test::WorkingDirectory cwd;
        {
            // Stored at start: 3 squares every 7 seconds, no sound.
            app::Session stored;
            stored.inForce().setRemoveCount(3);
            stored.inForce().setRemoveInterval(7);
            stored.inForce().setSoundOn(false);
            QVERIFY(stored.saveSettings() != data::SaveResult::CannotSave);
        }
        FixedRandom random;
        app::Session session;
        session.start(random);
        const app::Windows& w = session.windows();
        QVERIFY(w.main && w.nameEntry);
        QCOMPARE(session.inForce().removeCount(), 3);

        // Ends the game with a score above the whole list, entering a name.
        const auto endWithFirstPlace = [&](const QString& name, int score) {
            w.main->game().setScore(score);
            bool asked = false;
            test::whenShown(*w.nameEntry, [&] {
                asked = true;
                test::typeText(w.nameEntry->nameEdit, name);
                test::typeKey(Qt::Key_Return);
            });
            w.main->endGameAction->trigger();
            return asked;
        };

        QVERIFY(endWithFirstPlace(QStringLiteral("Vili"), 2000));
        QCOMPARE(w.main->bestResultsGrid->item(1, 1)->text(), QStringLiteral("Vili"));
        QCOMPARE(w.main->bestResultsGrid->item(1, 3)->text(), QStringLiteral("3 / 7"));
        QCOMPARE(storedDifficulty(1), qMakePair(3, 7));

        // Changed during the run (as the settings dialog changes them), not saved: the next
        // result records the new values, and the first keeps its own.
        session.inForce().setRemoveCount(5);
        session.inForce().setRemoveInterval(2);
        QVERIFY(endWithFirstPlace(QStringLiteral("Bori"), 3000));
        QCOMPARE(w.main->bestResultsGrid->item(1, 3)->text(), QStringLiteral("5 / 2"));
        QCOMPARE(w.main->bestResultsGrid->item(2, 3)->text(), QStringLiteral("3 / 7"));
        QCOMPARE(storedDifficulty(1), qMakePair(5, 2));
        QCOMPARE(storedDifficulty(2), qMakePair(3, 7));
    }
};

QTEST_MAIN(SessionTest)
#include "tst_session.moc"
