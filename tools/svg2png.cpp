// Build-time host tool: renders an SVG into a PNG, a raw picture or a tiled one, for the icons and
// the game.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QStringList>
#include <QSvgRenderer>
#include <QTextStream>

#include "ui/base/rawpicture.h"

namespace {

int fail(const QString& message) {
    QTextStream(stderr) << "svg2png: " << message << '\n';
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    // A QGuiApplication, not a bare QCoreApplication, so that text in the drawing finds its fonts.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString output = args.size() > 2 ? args.at(2) : QString();
    const bool tiled = output.endsWith(QLatin1String(".tiles"));
    if (args.size() != (tiled ? 5 : 4)) {
        return fail(
            QStringLiteral("usage: svg2png <input.svg> <output.png|output.pixels> "
                           "<size in pixels | width x height>\n"
                           "       svg2png <input.svg> <output.tiles> <width x height> "
                           "<tile side in pixels>"));
    }
    const QString input = args.at(1);
    // One size: a square that keeps the drawing's proportions (the icons). Width x height: the
    // drawing stretched over the whole picture, as the game draws its pictures.
    const QStringList parts = args.at(3).split(QLatin1Char('x'));
    const bool stretched = parts.size() == 2;
    int width = 0, height = 0;
    bool sizeOk = parts.size() <= 2;
    if (sizeOk) {
        bool wOk = false, hOk = false;
        width = parts.at(0).toInt(&wOk);
        height = stretched ? parts.at(1).toInt(&hOk) : width;
        sizeOk = wOk && (!stretched || hOk);
    }
    for (int side : {width, height})
        sizeOk = sizeOk && side >= 1 && side <= 4096;
    if (!sizeOk) {
        return fail(QStringLiteral("size must be a whole number from 1 to 4096, or two of them "
                                   "as width x height: ") +
                    args.at(3));
    }

    // QSvgRenderer only warns about a broken file and then draws nothing; an empty icon must stop
    // the build instead of being installed.
    QSvgRenderer renderer(input);
    if (!renderer.isValid()) {
        return fail(QStringLiteral("cannot read an SVG drawing from ") + input);
    }
    const QSizeF natural = renderer.viewBoxF().size();
    if (natural.isEmpty()) {
        return fail(QStringLiteral("the drawing has no size: ") + input);
    }

    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        if (stretched) {
            renderer.render(&painter);  // exactly as the game renders it when it has no picture
        } else {
            // A drawing that is not square keeps its proportions and sits in the middle.
            QSizeF fitted = natural;
            fitted.scale(width, height, Qt::KeepAspectRatio);
            const QRectF target((width - fitted.width()) / 2.0, (height - fitted.height()) / 2.0,
                                fitted.width(), fitted.height());
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            renderer.render(&painter, target);
        }
    }

    // Written through a temporary file, so an interrupted build never leaves half an icon that
    // a later build would take as up to date.
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly)) {
        return fail(QStringLiteral("cannot create ") + output + QStringLiteral(": ") +
                    file.errorString());
    }
    // Cut from the picture as drawn whole, so the tiles painted at their places are its pixels.
    QByteArray bytes;
    if (tiled) {
        bytes = kerbona::ui::tiledPictureBytes(image, args.at(4).toInt());
        if (bytes.isEmpty()) {
            return fail(QStringLiteral("the picture is not whole tiles of ") + args.at(4) +
                        QStringLiteral(" pixels, at most 256 distinct: ") + input);
        }
    } else if (output.endsWith(QLatin1String(".pixels"))) {
        bytes = kerbona::ui::rawPictureBytes(image);
    }
    const bool written =
        !bytes.isEmpty() ? file.write(bytes) == bytes.size() : image.save(&file, "PNG");
    if (!written || !file.flush() || !file.commit()) {
        file.cancelWriting();
        return fail(QStringLiteral("cannot write ") + output + QStringLiteral(": ") +
                    file.errorString());
    }
    return 0;
}
