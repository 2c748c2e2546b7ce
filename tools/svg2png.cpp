// Build-time host tool: renders an SVG into a square PNG of a given size, for the desktop icons.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QStringList>
#include <QSvgRenderer>
#include <QTextStream>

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
    if (args.size() != 4) {
        return fail(QStringLiteral("usage: svg2png <input.svg> <output.png> <size in pixels>"));
    }
    const QString input = args.at(1);
    const QString output = args.at(2);
    bool sizeOk = false;
    const int size = args.at(3).toInt(&sizeOk);
    if (!sizeOk || size < 1 || size > 4096) {
        return fail(QStringLiteral("size must be a whole number from 1 to 4096: ") + args.at(3));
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

    // A drawing that is not square keeps its proportions and sits in the middle of the icon.
    QSizeF fitted = natural;
    fitted.scale(size, size, Qt::KeepAspectRatio);
    const QRectF target((size - fitted.width()) / 2.0, (size - fitted.height()) / 2.0,
                        fitted.width(), fitted.height());

    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, target);
    }

    // Written through a temporary file, so an interrupted build never leaves half an icon that
    // a later build would take as up to date.
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly)) {
        return fail(QStringLiteral("cannot create ") + output + QStringLiteral(": ") +
                    file.errorString());
    }
    if (!image.save(&file, "PNG") || !file.flush() || !file.commit()) {
        file.cancelWriting();
        return fail(QStringLiteral("cannot write ") + output + QStringLiteral(": ") +
                    file.errorString());
    }
    return 0;
}
