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

#include "ui/globals.h"
#include "ui/rawpicture.h"
#include "ui/uKerbona.h"
#include "ui/x11hints.h"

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

// The frame around a window as the window manager drew it; none before the window is mapped.
QMargins frameOf(const QWidget* window) {
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// Puts a window in the middle of the game's screen when it shows, and once the window manager
// has framed it (its first exposure comes after the frame) checks the place again with the frame
// it really got: the frame of a window not yet mapped is only known from a window already framed.
class Centrer : public QObject {
public:
    Centrer(QWidget* window, Centring when) : QObject(window), window_(window), when_(when) {
        window->installEventFilter(this);
    }

    void place() {
        if (when_ == Centring::WhenFirstShown && placed_)
            return;
        placed_ = true;
        QMargins frame = frame_;
        if (frame.isNull() && Form1 && Form1 != window_ && Form1->isVisible())
            frame = frameOf(Form1);  // the same manager frames the game's windows alike
        moveFrameTo(frame);
        awaitingFrame_ = true;
        if (QWindow* handle = window_->windowHandle(); handle && handle != watched_) {
            handle->installEventFilter(this);
            watched_ = handle;
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show && !event->spontaneous() &&
            !deferred_) {
            place();
        } else if (watched == watched_ && event->type() == QEvent::Expose && awaitingFrame_ &&
                   watched_->isExposed()) {
            awaitingFrame_ = false;
            frame_ = frameOf(window_);
            moveFrameTo(frame_);
            // Only an X11 window manager places a window behind the program's back.
            corrections_ =
                QGuiApplication::platformName() == QLatin1String("xcb") ? kCorrections : 0;
        } else if (watched == window_ && event->type() == QEvent::Move && event->spontaneous() &&
                   corrections_ > 0) {
            // A window manager may place a new window itself after its first exposure (openbox
            // does with a box over a dialog), or tell its frame only then: until the window is
            // reported where it was asked to be, a move the manager makes is undone. Once it is
            // there, moves are the player's and stay.
            frame_ = frameOf(window_);
            corrections_ = moveFrameTo(frame_) ? corrections_ - 1 : 0;
        }
        return false;
    }

    // For a window that settles its size in its own show handler: it calls place() after that.
    void placeFromShowHandler() { deferred_ = true; }

private:
    // The window's client area is placed, so that the outer frame of the given size is centred:
    // before mapping, the window manager puts the client where it is asked to.
    // False when the window already stands there (or cannot be placed at all).
    bool moveFrameTo(const QMargins& frame) {
        // A Wayland client cannot place its windows: the compositor chooses, and a move would
        // only be ignored.
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            return false;
        const QScreen* screen = gameScreen();
        if (!screen)
            return false;
        const QRect area = screen->availableGeometry();
        const QSize outer = window_->size().grownBy(frame);
        const QPoint frameTopLeft(area.x() + (area.width() - outer.width()) / 2,
                                  area.y() + (area.height() - outer.height()) / 2);
        const QPoint clientTopLeft = frameTopLeft + QPoint(frame.left(), frame.top());
        if (window_->geometry().topLeft() == clientTopLeft)
            return false;
        window_->setGeometry(QRect(clientTopLeft, window_->size()));
        return true;
    }

    // A manager that keeps placing the window its own way is let be after this many tries.
    static constexpr int kCorrections = 3;

    QWidget* window_;
    Centring when_;
    int corrections_ = 0;
    QWindow* watched_ = nullptr;
    QMargins frame_;
    bool placed_ = false;
    bool awaitingFrame_ = false;
    bool deferred_ = false;
};

// A message box that is centred once its own show handler has settled its size.
class GameMessageBox : public QMessageBox {
public:
    GameMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                   QWidget* parent)
        : QMessageBox(icon, title, text, QMessageBox::Ok, parent),
          centrer_(new Centrer(this, Centring::EveryTimeShown)) {
        centrer_->placeFromShowHandler();
    }

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (!event->spontaneous())
            centrer_->place();
    }

private:
    Centrer* centrer_;
};

}  // namespace

QScreen* gameScreen() {
    if (Form1 && Form1->isVisible() && Form1->screen())
        return Form1->screen();
    return QGuiApplication::primaryScreen();
}

void centreOnScreen(QWidget* window, Centring when) {
    new Centrer(window, when);
}

FixedDialog::FixedDialog(const QString& caption, int width, int height, Centring centring,
                         QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(gameFont());
    setFixedSize(width, height);
    setModal(true);
    centreOnScreen(this, centring);
    askForNoTitleBarButtons(this);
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
