// At 200 % scaling every picture of every window is drawn from its SVG at twice the pixels.
#include <memory>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

#include "app/session.h"
#include "core/random.h"
#include "data/settingsinforce.h"
#include "dialogdriver.h"
#include "ui/windows/aboutdialog.h"
#include "ui/windows/clearlistdialog.h"
#include "ui/windows/gameoverdialog.h"
#include "ui/windows/mainwindow.h"
#include "ui/windows/nameentrydialog.h"
#include "ui/windows/screenwarning.h"
#include "ui/windows/settingsdialog.h"

using namespace kerbona;

class HighDpiTest : public QObject {
    Q_OBJECT

private slots:
    void everyPictureIsRenderedAtTheScreensPixelRatio() {
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        test::WorkingDirectory cwd;
        app::Session session;
        data::SettingsInForce& inForce = session.inForce();
        core::SystemRandom random;
        ui::MainWindow form(inForce, session, session.hitList(), random);
        session.reload();
        ui::SettingsDialog options(inForce, {}, &form);
        options.ensureBuilt();
        ui::NameEntryDialog listInput(&form);
        listInput.ensureBuilt();
        listInput.fill(0, QStringLiteral("3."), QString());
        ui::AboutDialog about(&form);
        about.ensureBuilt();
        ui::GameOverDialog gameOver(&form);
        gameOver.ensureBuilt();
        ui::ClearListDialog delHisco({}, &form);
        delHisco.ensureBuilt();
        ui::ScreenWarning screenErr(&form);
        screenErr.ensureBuilt();

        int pictures = 0;
        for (QWidget* window : std::vector<QWidget*>{&form, &options, &listInput, &about, &gameOver,
                                                     &delHisco, &screenErr}) {
            // The dialogs draw their pictures when they first show.
            window->show();
            for (auto* label : window->findChildren<QLabel*>()) {
                const QPixmap pixmap = label->pixmap();
                if (pixmap.isNull())
                    continue;
                ++pictures;
                // A picture drawn at 1x and blown up would have a ratio of 1 and half the pixels.
                QCOMPARE(pixmap.devicePixelRatio(), 2.0);
                QCOMPARE(pixmap.deviceIndependentSize().toSize() * 2, pixmap.size());
            }
        }
        QVERIFY2(pictures >= 14, "the panels' and dialogs' pictures were all seen");

        // The board holds no picture but paints its tiles: as the drawing at twice the pixels.
        QVERIFY(form.boardPicture->pixmap().isNull());
        const QSize boardPixels = form.boardPicture->size() * 2;
        QImage shown(boardPixels, QImage::Format_ARGB32_Premultiplied);
        shown.setDevicePixelRatio(2.0);
        shown.fill(Qt::transparent);
        form.boardPicture->render(&shown);
        shown.setDevicePixelRatio(1.0);
        QImage drawn(QSize(800, 800), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            QPainter painter(&drawn);
            QSvgRenderer(QStringLiteral(":/art/board.svg")).render(&painter);
        }
        QVERIFY(shown == drawn.copy(QRect(QPoint(0, 0), boardPixels)));

        // The toolbar glyphs are drawn at the screen's ratio too.
        const QPixmap glyph = form.newGameButton->icon().pixmap(QSize(16, 16), 2.0);
        QCOMPARE(glyph.size(), QSize(32, 32));
    }
};

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    HighDpiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_highdpi.moc"
