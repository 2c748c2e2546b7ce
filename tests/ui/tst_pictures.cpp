// The main window's pictures come drawn from the build, and match the SVG they were drawn from.
// The board comes as its distinct tiles, painted at their places, at 1x and 2x.
#include <QPainter>
#include <QResource>
#include <QSvgRenderer>
#include <QTest>

#include "mainwindowfixture.h"
#include "ui/base/pictures.h"
#include "ui/base/rawpicture.h"

using namespace kerbona;

namespace {

// The drawing rendered now, as the game renders a picture it has not been given.
QImage renderedNow(const QString& svg, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and what the drawing leaves unpainted would keep them, so
    // the compare could fail by chance.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    {
        // The block ends the painter before the image is returned, so the painting is complete.
        QPainter painter(&image);
        renderer.render(&painter);
    }
    return image;
}

// The picture the build drew for this size at 1x; null where it drew none.
QImage drawnAtBuild(const QString& name, QSize size) {
    const QResource stored(
        QStringLiteral(":/art/%1-%2x%3@1x.pixels").arg(name).arg(size.width()).arg(size.height()));
    if (!stored.isValid())
        return {};
    return ui::rawPictureImage(reinterpret_cast<const char*>(stored.data()), stored.size());
}

// The board's tiles as the build stored them for this ratio; null where it stored none.
ui::TiledPicture boardTiles(int ratio) {
    const QResource stored(QStringLiteral(":/art/board-400x400@%1x.tiles").arg(ratio));
    if (!stored.isValid())
        return {};
    return ui::tiledPicture(reinterpret_cast<const char*>(stored.data()), stored.size());
}

// The label as it paints itself onto a device of this pixel ratio.
QImage painted(QWidget* widget, int ratio) {
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget->render(&image);
    image.setDevicePixelRatio(1);
    return image;
}

}  // namespace

class Pictures : public QObject {
    Q_OBJECT

private slots:
    void theMainWindowShowsTheBuildsPictures() {
        if (qApp->devicePixelRatio() != 1.0)
            QSKIP("the build draws 1x and 2x; this run is at another ratio");
        test::MainWindowFixture f;
        const struct {
            QLabel* label;
            const char* name;
            QSize size;
        } pictures[] = {
            {f.form->clockPicture, "sphere", {172, 68}},
            {f.form->hourglassPicture, "hourglass", {40, 40}},
            {f.form->scorePicture, "rings", {173, 53}},
            {f.form->tickPicture, "tick", {25, 25}},
            {f.form->timeArrow, "arrow-up", {16, 16}},
            {f.form->scoreArrow, "arrow-down", {16, 16}},
        };
        for (const auto& p : pictures) {
            const QString name = QString::fromLatin1(p.name);
            const QImage built = drawnAtBuild(name, p.size);
            QVERIFY2(!built.isNull(), p.name);
            const QImage shown =
                p.label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QVERIFY2(shown == built.convertToFormat(QImage::Format_ARGB32_Premultiplied), p.name);
            const QImage now = renderedNow(QStringLiteral(":/art/%1.svg").arg(name), p.size);
            QVERIFY2(shown == now, p.name);
        }
    }

    void theBoardIsPaintedFromTheBuildsTilesAtOneAndTwoTimes() {
        if (qApp->devicePixelRatio() != 1.0)
            QSKIP("the build draws 1x and 2x; this run is at another ratio");
        test::MainWindowFixture f;
        QLabel* board = f.form->boardPicture;
        QVERIFY(board->pixmap().isNull());  // no whole picture held
        QVERIFY(ui::showsTiledPicture(board));
        for (int ratio : {1, 2}) {
            const ui::TiledPicture tiles = boardTiles(ratio);
            QVERIFY(!tiles.isNull());
            QCOMPARE(QSize(tiles.columns, tiles.rows) * tiles.side, QSize(400, 400) * ratio);
            // Really tiles repeated: far fewer of them than places.
            QVERIFY(tiles.tiles.width() / tiles.side <= 8);

            const QImage now =
                renderedNow(QStringLiteral(":/art/board.svg"), QSize(400, 400) * ratio);
            // The stored tiles at their places make up the whole drawing, pixel for pixel.
            QImage assembled(now.size(), QImage::Format_ARGB32_Premultiplied);
            {
                QPainter painter(&assembled);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                for (int row = 0; row < tiles.rows; ++row) {
                    for (int column = 0; column < tiles.columns; ++column) {
                        painter.drawImage(QPoint(column, row) * tiles.side, tiles.tiles,
                                          QRect(tiles.tileAt(column, row) * tiles.side, 0,
                                                tiles.side, tiles.side));
                    }
                }
            }
            QVERIFY2(assembled == now, qPrintable(QStringLiteral("at %1x").arg(ratio)));
            // And the label shows exactly that, as far as it reaches (its last row is cut off).
            const QImage shown = painted(board, ratio);
            QCOMPARE(shown.size(), board->size() * ratio);
            QVERIFY2(shown == now.copy(QRect(QPoint(0, 0), shown.size())),
                     qPrintable(QStringLiteral("at %1x").arg(ratio)));
        }
    }

    void theToolbarGlyphsAndTheIconAreDrawnAtBuildToo() {
        for (const char* glyph :
             {"glyph-wand", "glyph-pause", "glyph-notepad", "glyph-moon", "glyph-ok", "glyph-no"}) {
            const QString name = QString::fromLatin1(glyph);
            const QImage built = drawnAtBuild(name, {16, 16});
            // Only the presence of the stored glyph is checked here; the pixels compared below are
            // those the icon gives.
            QVERIFY2(!built.isNull(), glyph);
            // The ratio is given as 1.0, so the result is 16 x 16 pixels whatever the screen's own
            // ratio.
            const QImage icon = ui::glyphIcon(QStringLiteral(":/art/%1.svg").arg(name))
                                    .pixmap(QSize(16, 16), 1.0)
                                    .toImage()
                                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QVERIFY2(icon == renderedNow(QStringLiteral(":/art/%1.svg").arg(name), {16, 16}),
                     glyph);
        }
        const QIcon icon = ui::gameIcon();
        // A size missing from the icon would be scaled from another one, so the list must match
        // exactly before the pixels are compared.
        QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {64, 64}, {128, 128}}));
        for (int size : {16, 32, 64, 128}) {
            const QImage shown = icon.pixmap(QSize(size, size), 1.0)
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QVERIFY(shown == renderedNow(QStringLiteral(":/art/knight.svg"), {size, size}));
        }
    }
};

// Makes a main() with an application object, which the pixmaps and widgets need.
QTEST_MAIN(Pictures)
#include "tst_pictures.moc"
