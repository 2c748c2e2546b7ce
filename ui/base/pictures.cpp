// The pictures and icons drawn from the SVG artwork.
#include "ui/base/pictures.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QResource>
#include <QSvgRenderer>

#include <optional>
#include <utility>

#include "ui/base/applicationcache.h"
#include "ui/base/rawpicture.h"

namespace kerbona::ui {

namespace {

// Renders a label's picture once, when the label first shows, then goes. Not at its Polish: the
// main window polishes its child dialogs when it shows, and their pictures would all be drawn
// then, long before any dialog opens.
class PictureOnFirstShow : public QObject {
public:
    PictureOnFirstShow(QLabel* label, const QString& resource, QSize size)
        : QObject(label), resource_(resource), size_(size) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            static_cast<QLabel*>(watched)->setPixmap(svgPixmap(resource_, size_));
            deleteLater();
        }
        return false;
    }

private:
    QString resource_;
    QSize size_;
};

// The glyph icons made so far, by resource and size.
using Icons = QHash<std::pair<QString, QSize>, QIcon>;

QPixmap render(QSvgRenderer& renderer, QSize logicalSize, qreal dpr) {
    QImage image(logicalSize * dpr, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&image);
        renderer.render(&painter);
    }
    image.setDevicePixelRatio(dpr);
    return QPixmap::fromImage(image);
}

qreal screenRatio() {
    return qApp ? qApp->devicePixelRatio() : 1.0;
}

// The picture drawn at build time from ":/art/NAME.svg" for this size and ratio
// (":/art/NAME-WxH@Rx.pixels"), or a null pixmap where there is none.
QPixmap prerendered(const QString& resource, QSize logicalSize, qreal dpr) {
    if (dpr != 1.0 && dpr != 2.0)
        return {};
    QString path = resource;
    if (!path.endsWith(QLatin1String(".svg")))
        return {};
    path.chop(4);
    path += QStringLiteral("-%1x%2@%3x.pixels")
                .arg(logicalSize.width())
                .arg(logicalSize.height())
                .arg(int(dpr));
    const QResource stored(path);
    if (!stored.isValid() || stored.compressionAlgorithm() != QResource::NoCompression)
        return {};
    QImage image = rawPictureImage(reinterpret_cast<const char*>(stored.data()), stored.size());
    if (image.isNull() || image.size() != logicalSize * dpr)
        return {};
    if (dpr != 1.0)
        image.setDevicePixelRatio(dpr);
    return QPixmap::fromImage(image, Qt::NoFormatConversion);
}

}  // namespace

QPixmap svgPixmap(const QString& resource, QSize logicalSize) {
    const qreal dpr = screenRatio();
    if (QPixmap made = prerendered(resource, logicalSize, dpr); !made.isNull())
        return made;
    QSvgRenderer renderer(resource);
    return render(renderer, logicalSize, dpr);
}

QIcon glyphIcon(const QString& resource, QSize logicalSize) {
    // Five dialogs carry the same OK glyph: it is drawn once and the icon shared.
    Icons& icons = applicationCache<Icons>();
    const auto key = std::make_pair(resource, logicalSize);
    if (const auto found = icons.constFind(key); found != icons.cend())
        return *found;
    QIcon icon;
    std::optional<QSvgRenderer> renderer;  // only for what was not drawn at build time
    auto add = [&](qreal dpr) {
        QPixmap made = prerendered(resource, logicalSize, dpr);
        if (made.isNull()) {
            if (!renderer)
                renderer.emplace(resource);
            made = render(*renderer, logicalSize, dpr);
        }
        icon.addPixmap(made);
    };
    for (qreal dpr : {1.0, 2.0})
        add(dpr);
    if (screenRatio() != 1.0 && screenRatio() != 2.0)
        add(screenRatio());
    icons.insert(key, icon);
    return icon;
}

QIcon gameIcon() {
    // The sizes an X11 window manager is given; a scalable icon would be rendered at each.
    QIcon icon;
    for (int size : {16, 32, 64, 128}) {
        const QPixmap made = prerendered(QStringLiteral(":/art/knight.svg"), {size, size}, 1.0);
        if (!made.isNull())
            icon.addPixmap(made);
    }
    return icon.isNull() ? QIcon(QStringLiteral(":/art/knight.svg")) : icon;
}

void setPictureOnFirstShow(QLabel* label, const QString& resource, QSize pictureSize) {
    label->installEventFilter(new PictureOnFirstShow(label, resource, pictureSize));
}

}  // namespace kerbona::ui
