// The pictures and icons drawn from the SVG artwork.
#include "ui/base/pictures.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPaintEvent>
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

// The tiles drawn at build time from ":/art/NAME.svg" for this size and ratio
// (":/art/NAME-WxH@Rx.tiles"), or a null picture where there are none.
TiledPicture storedTiles(const QString& resource, QSize logicalSize, int dpr) {
    QString path = resource;
    if (!path.endsWith(QLatin1String(".svg")))
        return {};
    path.chop(4);
    path += QStringLiteral("-%1x%2@%3x.tiles")
                .arg(logicalSize.width())
                .arg(logicalSize.height())
                .arg(dpr);
    const QResource stored(path);
    if (!stored.isValid() || stored.compressionAlgorithm() != QResource::NoCompression)
        return {};
    TiledPicture tiles = tiledPicture(reinterpret_cast<const char*>(stored.data()), stored.size());
    if (tiles.isNull() || QSize(tiles.columns, tiles.rows) * tiles.side != logicalSize * dpr)
        return {};
    return tiles;
}

// Paints the label's picture from its stored tiles, from its first show on; where there are none
// for the screen's ratio it gives the label the picture rendered whole, and goes.
class TiledPictureOnFirstShow : public QObject {
public:
    TiledPictureOnFirstShow(QLabel* label, const QString& resource, QSize size)
        : QObject(label), resource_(resource), size_(size) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* label = static_cast<QLabel*>(watched);
        if (event->type() == QEvent::Show && !shown_) {
            shown_ = true;
            const qreal ratio = screenRatio();
            if ((ratio != 1.0 && ratio != 2.0) || tilesFor(int(ratio)).isNull()) {
                label->removeEventFilter(this);
                label->setPixmap(svgPixmap(resource_, size_));
                deleteLater();
            }
        } else if (event->type() == QEvent::Paint && shown_) {
            paint(label, static_cast<QPaintEvent*>(event)->rect());
            return true;
        }
        return false;
    }

private:
    const TiledPicture& tilesFor(int ratio) {
        TiledPicture& tiles = ratio == 1 ? oneX_ : twoX_;
        if (tiles.isNull())
            tiles = storedTiles(resource_, size_, ratio);
        return tiles;
    }

    // Drawn where the label's own picture would be, at its top left, tile by tile: each one's
    // pixels land one to one on the device's at 1x and 2x.
    void paint(QLabel* label, const QRect& exposed) {
        QPainter painter(label);
        const qreal scale = painter.deviceTransform().m11();
        const int ratio = scale == 2.0 ? 2 : scale == 1.0 ? 1 : int(screenRatio());
        const TiledPicture& tiles = tilesFor(ratio);
        if (tiles.isNull())
            return;
        const int side = tiles.side / ratio;  // in the label's own pixels
        for (int row = 0; row < tiles.rows; ++row) {
            for (int column = 0; column < tiles.columns; ++column) {
                const QRect at(column * side, row * side, side, side);
                if (!at.intersects(exposed))
                    continue;
                const QRect source(tiles.tileAt(column, row) * tiles.side, 0, tiles.side,
                                   tiles.side);
                painter.drawImage(at, tiles.tiles, source);
            }
        }
    }

public:
    bool painting() const { return shown_; }

private:
    QString resource_;
    QSize size_;
    bool shown_ = false;
    TiledPicture oneX_, twoX_;
};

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

void setTiledPictureOnFirstShow(QLabel* label, const QString& resource, QSize pictureSize) {
    label->installEventFilter(new TiledPictureOnFirstShow(label, resource, pictureSize));
}

bool showsTiledPicture(const QLabel* label) {
    // The painter stays the label's child only while it paints; where it gave up it is going.
    for (const QObject* child : label->children()) {
        const auto* tiled = dynamic_cast<const TiledPictureOnFirstShow*>(child);
        if (tiled && tiled->painting() && label->pixmap().isNull())
            return true;
    }
    return false;
}

}  // namespace kerbona::ui
