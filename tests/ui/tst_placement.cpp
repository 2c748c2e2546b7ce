// Where a window's client area is put for its frame to stand centred on the free part of the
// screen, at 100 %, 150 % and 200 %, with a panel, and for a window larger than the screen.
#include <QTest>

#include "ui/desktop/windowplacement.h"

using namespace kerbona;

class PlacementTest : public QObject {
    Q_OBJECT

private slots:
    void theFrameIsCentredAndOnTheFreeArea_data() {
        QTest::addColumn<QRect>("area");  // device pixels
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QPoint>("expected");  // logical pixels
        // openbox's frame of the main window at 100 %.
        QTest::newRow("100 %") << QRect(0, 0, 1024, 768) << QSize(684, 428) << QMargins(1, 20, 1, 1)
                               << 1.0 << QPoint(170, 179);
        // jwm's panel and frame at 200 %: half a device pixel off the centre, never off the area.
        QTest::newRow("200 % under a panel") << QRect(0, 0, 2048, 1511) << QSize(1368, 856)
                                             << QMargins(4, 27, 4, 4) << 2.0 << QPoint(170, 170);
        QTest::newRow("150 %") << QRect(0, 0, 1536, 1152) << QSize(1026, 642)
                               << QMargins(1, 20, 1, 1) << 1.5 << QPoint(170, 176);
        QTest::newRow("a panel above") << QRect(0, 25, 1024, 743) << QSize(463, 246)
                                       << QMargins(4, 27, 4, 4) << 1.0 << QPoint(280, 285);
        // As wide as the area, with an odd frame at 200 %: rounding must not push it off.
        QTest::newRow("just fits at 200 %") << QRect(0, 0, 1377, 900) << QSize(1368, 856)
                                            << QMargins(4, 27, 4, 4) << 2.0 << QPoint(2, 17);
        // Larger than a 640 x 480 screen: centred all the same, over both sides.
        QTest::newRow("larger than the screen") << QRect(0, 0, 640, 480) << QSize(684, 428)
                                                << QMargins(1, 20, 1, 1) << 1.0 << QPoint(-22, 35);
        QTest::newRow("no manager")
            << QRect(0, 0, 1024, 768) << QSize(400, 145) << QMargins() << 1.0 << QPoint(312, 311);
    }

    void theFrameIsCentredAndOnTheFreeArea() {
        QFETCH(QRect, area);
        QFETCH(QSize, client);
        QFETCH(QMargins, frame);
        QFETCH(qreal, ratio);
        QFETCH(QPoint, expected);
        const QPoint placed = ui::centredClientPosition(area, client, frame, ratio);
        QCOMPARE(placed, expected);
        const QRect outer =
            QRect(QPoint(qRound(placed.x() * ratio), qRound(placed.y() * ratio)), client)
                .marginsAdded(frame);
        if (outer.width() <= area.width() && outer.height() <= area.height()) {
            QVERIFY2(area.contains(outer), "the whole frame is on the free area");
        } else {
            // Centred to within a device pixel.
            QVERIFY(qAbs((outer.center() - area.center()).x()) <= 1);
            QVERIFY(qAbs((outer.center() - area.center()).y()) <= 1);
        }
        QVERIFY(qAbs(2 * outer.x() + outer.width() - 2 * area.x() - area.width()) <= 2 * ratio);
        QVERIFY(qAbs(2 * outer.y() + outer.height() - 2 * area.y() - area.height()) <= 2 * ratio);
    }
};

QTEST_GUILESS_MAIN(PlacementTest)
#include "tst_placement.moc"
