// The end of a game through the real main window and dialogs: the announcement, the sounds,
// the name of a new best result in the table, and the next game at once.
#include <QtTest>

#include "app/session.h"
#include "core/random.h"
#include "data/settingsinforce.h"
#include "dialogdriver.h"
#include "soundlog.h"
#include "ui/sound/sound.h"
#include "ui/windows/gameoverdialog.h"
#include "ui/windows/mainwindow.h"
#include "ui/windows/nameentrydialog.h"

namespace ui = kerbona::ui;

namespace {

// Always the same square: the game needs chance only to open.
class FixedRandom final : public kerbona::core::RandomSource {
public:
    void reseed() override {}
    int draw() override { return 5; }
};

}  // namespace

class GameEnd : public QObject {
    Q_OBJECT

private:
    struct Run {
        kerbona::test::WorkingDirectory cwd;
        kerbona::app::Session session;
        kerbona::data::SettingsInForce& inForce = session.inForce();
        FixedRandom random;
        ui::MainWindow form{inForce, session, session.hitList(), random};
        ui::GameOverDialog gameOver{&form};
        ui::NameEntryDialog listInput{&form};

        Run() {
            gameOver.ensureBuilt();
            listInput.ensureBuilt();
            form.setDialogs({.nameEntry = &listInput, .gameOver = &gameOver});
            session.reportTo(&form);
            session.reload();
            form.newGame();
        }

        // The table row that holds a name, or -1.
        int rowOf(const QString& name) const {
            for (int r = 1; r < form.bestResultsGrid->rowCount(); ++r) {
                for (int c = 0; c < form.bestResultsGrid->columnCount(); ++c) {
                    if (form.bestResultsGrid->item(r, c)->text() == name)
                        return r;
                }
            }
            return -1;
        }
    };

private slots:
    void aResultWithoutAPlaceShowsTheScoreAndPlaysOverThenOver2() {
        Run run;
        auto& game = run.form.game();
        game.setScore(42);  // the tenth place needs more than 100
        const int historyBefore = int(kerbona::test::soundLog().history.size());
        bool shown = false;
        QString score;
        kerbona::test::whenShown(run.gameOver, [&] {
            shown = true;
            score = run.gameOver.scoreLabel->text();
            kerbona::test::typeKey(Qt::Key_Return);
        });
        game.endGame();
        QVERIFY(shown);
        QCOMPARE(score, QStringLiteral("42"));
        QCOMPARE(run.gameOver.scoreShadowLabel->text(), QStringLiteral("42"));
        QCOMPARE(kerbona::test::soundLog().history.mid(historyBefore),
                 (QStringList{"OVER", "OVER2"}));
        QVERIFY(!run.listInput.isVisible());
        // The next game is on the board at once: the computer has opened it.
        QCOMPARE(int(game.moveNumber()), 1);
        QCOMPARE(game.score(), 0);
    }

    void aResultWithAPlaceAsksForTheNameAndShowsItInTheTable() {
        Run run;
        auto& game = run.form.game();
        game.setScore(1500);  // above the first place of the default list
        const int historyBefore = int(kerbona::test::soundLog().history.size());
        QString rank;
        int image = -1;
        kerbona::test::whenShown(run.listInput, [&] {
            rank = run.listInput.placeLabel->text();
            image = run.listInput.imageIndex();
            kerbona::test::typeText(run.listInput.nameEdit, "Gergő");
            kerbona::test::typeKey(Qt::Key_Return);
        });
        game.endGame();
        QCOMPARE(rank, QString());
        QCOMPARE(image, 1);
        QCOMPARE(run.listInput.messageLabel->text(),
                 QStringLiteral("1500 ponttal feljutott a legjobbak listájára!"));
        QCOMPARE(kerbona::test::soundLog().history.mid(historyBefore), QStringList{"OVER"});
        QCOMPARE(run.rowOf("Gergő"), 1);
        QCOMPARE(QString::fromStdString(kerbona::data::readName(run.session.hitList()[0].name)),
                 QStringLiteral("Gergő"));
        QCOMPARE(int(game.moveNumber()), 1);

        // Tenth place with an empty box: the default name, under the okay sign with "10.".
        game.setScore(250);  // the tenth place now holds 200
        kerbona::test::whenShown(run.listInput, [&] {
            rank = run.listInput.placeLabel->text();
            image = run.listInput.imageIndex();
            run.listInput.nameEdit->clear();
            kerbona::test::typeKey(Qt::Key_Return);
        });
        game.endGame();
        QCOMPARE(rank, QStringLiteral("10."));
        QCOMPARE(image, 0);
        QCOMPARE(run.rowOf("Vendég"), 10);
    }
};

QTEST_MAIN(GameEnd)
#include "tst_gameend.moc"
