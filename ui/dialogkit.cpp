// The dialogs' shared font, frame and pictures.
#include "ui/dialogkit.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFrame>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <utility>

namespace kerbona::ui {

namespace {

// Qt centres a dialog at every showing unless it counts as moved; marking it moved when it
// hides keeps the place where the user left it for the next showing.
class KeepPlaceOnHide : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            if (auto* w = qobject_cast<QWidget*>(watched))
                w->setAttribute(Qt::WA_Moved, true);
        }
        return false;
    }
};

// Renders a label's picture once, at the first Polish or Show, then goes.
class PictureOnFirstShow : public QObject {
public:
    PictureOnFirstShow(QLabel* label, const QString& resource, QSize size)
        : QObject(label), resource_(resource), size_(size) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish || event->type() == QEvent::Show) {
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

// The fonts and icons made so far. Emptied when the application goes: neither may outlive it.
struct Made {
    QHash<std::pair<int, bool>, QFont> fonts;
    QHash<std::pair<QString, QSize>, QIcon> icons;
};

Made& made() {
    static Made theMade;
    static bool registered = false;
    if (!registered && QCoreApplication::instance()) {
        registered = true;
        qAddPostRoutine([] {
            made() = Made();
            registered = false;
        });
    }
    return theMade;
}

}  // namespace

QFont gameFont(int pixelSize, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont dialogFont(int pixelSize, bool bold) {
    // Every dialog asks for the same few fonts at start-up; matching one against the system's
    // fonts is the costly part, so each is matched once.
    QHash<std::pair<int, bool>, QFont>& fonts = made().fonts;
    const auto key = std::make_pair(pixelSize, bold);
    if (const auto found = fonts.constFind(key); found != fonts.cend())
        return *found;
    QFont font = gameFont(pixelSize, bold);
    // The stand-ins run wider than MS Sans Serif; narrowed, the texts fit the fixed layout.
    if (!QFontInfo(font).family().startsWith(QStringLiteral("MS Sans Serif"))) {
        font.setStretch(88);
    }
    fonts.insert(key, font);
    return font;
}

void makeFixedDialog(QDialog* dialog, const QString& caption, int width, int height) {
    dialog->setWindowTitle(caption);
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setFont(dialogFont());
    dialog->setFixedSize(width, height);
    dialog->setModal(true);
    dialog->installEventFilter(new KeepPlaceOnHide(dialog));
}

namespace {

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

}  // namespace

QPixmap svgPixmap(const QString& resource, QSize logicalSize) {
    QSvgRenderer renderer(resource);
    return render(renderer, logicalSize, screenRatio());
}

QIcon glyphIcon(const QString& resource, QSize logicalSize) {
    // Five dialogs carry the same OK glyph: it is drawn once and the icon shared.
    QHash<std::pair<QString, QSize>, QIcon>& icons = made().icons;
    const auto key = std::make_pair(resource, logicalSize);
    if (const auto found = icons.constFind(key); found != icons.cend())
        return *found;
    QSvgRenderer renderer(resource);
    QIcon icon;
    for (qreal dpr : {1.0, 2.0})
        icon.addPixmap(render(renderer, logicalSize, dpr));
    if (screenRatio() != 1.0 && screenRatio() != 2.0)
        icon.addPixmap(render(renderer, logicalSize, screenRatio()));
    icons.insert(key, icon);
    return icon;
}

QLabel* makeLabel(QWidget* parent, const QString& text, int x, int y, int pixelSize, bool bold) {
    auto* label = new QLabel(text, parent);
    if (pixelSize != 11 || bold)
        label->setFont(dialogFont(pixelSize, bold));
    label->move(x, y);
    label->adjustSize();
    return label;
}

QPushButton* makeGlyphButton(QWidget* parent, const QString& caption, const QString& glyph,
                             const QRect& geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setIcon(glyphIcon(glyph));
    button->setIconSize(QSize(16, 16));
    button->setGeometry(geometry);
    return button;
}

QLabel* makePicture(QWidget* parent, const QString& resource, QSize pictureSize,
                    const QRect& geometry) {
    auto* picture = new QLabel(parent);
    picture->setGeometry(geometry);
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (!resource.isEmpty())
        setPictureOnFirstShow(picture, resource, pictureSize);
    return picture;
}

void setPictureOnFirstShow(QLabel* label, const QString& resource, QSize pictureSize) {
    label->installEventFilter(new PictureOnFirstShow(label, resource, pictureSize));
}

QWidget* makeSunkenFrame(QWidget* parent, const QRect& geometry) {
    auto* frame = new QFrame(parent);
    // A two-pixel-high frame is a rule, anything taller a lowered box.
    frame->setFrameStyle((geometry.height() <= 2 ? QFrame::HLine : QFrame::Panel) | QFrame::Sunken);
    frame->setLineWidth(1);
    frame->setGeometry(geometry);
    return frame;
}

}  // namespace kerbona::ui
