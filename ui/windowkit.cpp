// The windows' shared font, placement, dialog rules, message boxes and pictures.
#include "ui/windowkit.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QResource>
#include <QScreen>
#include <QSvgRenderer>
#include <QWindow>

#include <optional>
#include <utility>

#include "ui/rawpicture.h"
#include "ui/titlebar.h"
#include "ui/windowplacement.h"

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

namespace {

// A message box that is centred once its own show handler has settled its size.
class GameMessageBox : public QMessageBox {
public:
    GameMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                   QWidget* parent)
        : QMessageBox(icon, title, text, QMessageBox::Ok, parent) {
        placeOnScreen(this, Centring::EveryTimeShown);
        placeFromShowHandler(this);
        giveOwnTitleBar(this, TitleButtons::Close);  // on Wayland
    }

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (!event->spontaneous())
            placeNow(this);
    }
};

}  // namespace

FixedDialog::FixedDialog(const QString& caption, int width, int height, Centring centring,
                         QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(gameFont());
    setFixedSize(width, height);
    setModal(true);
    placeOnScreen(this, centring, TitleBar::NoButtons);
    giveOwnTitleBar(this, TitleButtons::None);  // on Wayland
}

void FixedDialog::ensureBuilt() {
    if (built_)
        return;
    built_ = true;
    build();
}

void FixedDialog::setVisible(bool visible) {
    if (visible)
        ensureBuilt();
    QDialog::setVisible(visible);
}

void FixedDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // No cancel button, no answer: the dialog stays as it is.
        event->accept();
        if (cancel_ && cancel_->isVisible() && cancel_->isEnabled())
            cancel_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                 const QString& text) {
    GameMessageBox box(icon, title, text, parent);
    box.setFont(gameFont());
    if (QAbstractButton* ok = box.button(QMessageBox::Ok)) {
        ok->setIcon(glyphIcon(QStringLiteral(":/art/glyph-ok.svg")));
        ok->setIconSize(QSize(16, 16));
    }
    box.exec();
}

QFont gameFont(int pixelSize, bool bold) {
    // Every window asks for the same few fonts at start-up; matching one against the system's
    // fonts is the costly part, so each is matched once.
    QHash<std::pair<int, bool>, QFont>& fonts = made().fonts;
    const auto key = std::make_pair(pixelSize, bold);
    if (const auto found = fonts.constFind(key); found != fonts.cend())
        return *found;
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    // The stand-ins run wider than MS Sans Serif; narrowed, the texts fit the fixed layout.
    if (!QFontInfo(font).family().startsWith(QStringLiteral("MS Sans Serif"))) {
        font.setStretch(88);
    }
    fonts.insert(key, font);
    return font;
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
    QHash<std::pair<QString, QSize>, QIcon>& icons = made().icons;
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

QLabel* makeLabel(QWidget* parent, const QString& text, int x, int y, int pixelSize, bool bold) {
    auto* label = new QLabel(text, parent);
    if (pixelSize != 11 || bold)
        label->setFont(gameFont(pixelSize, bold));
    label->move(x, y);
    label->adjustSize();
    return label;
}

QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& geometry, const QFont& font,
                  Qt::Alignment alignment) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setGeometry(geometry);
    label->setAlignment(alignment);
    label->setTextFormat(Qt::PlainText);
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
