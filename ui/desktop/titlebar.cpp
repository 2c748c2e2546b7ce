// The game's own title bar on Wayland: the caption and only the buttons the window offers.
#include "ui/desktop/titlebar.h"

#include <algorithm>
#include <iterator>

#include <QAbstractButton>
#include <QColor>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QMargins>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <QWindow>

#include "ui/base/gamefont.h"

namespace kerbona::ui {

namespace {

// The colours of the game's title bars: a dark caption while the window has the focus, a grey
// one while it has not, and grey buttons with a raised bevel.
const QColor kActiveCaption(0x00, 0x00, 0x80);
const QColor kInactiveCaption(0x80, 0x80, 0x80);
const QColor kActiveText(0xff, 0xff, 0xff);
const QColor kInactiveText(0xc0, 0xc0, 0xc0);
const QColor kFace(0xc0, 0xc0, 0xc0);
const QColor kShadow(0x80, 0x80, 0x80);
const QColor kLight(0xff, 0xff, 0xff);
const QColor kDark(0x00, 0x00, 0x00);
const QColor kOutline(0x40, 0x40, 0x40);  // around the whole window, over its outermost pixels

constexpr int kButtonWidth = 16;
constexpr int kButtonHeight = 14;
constexpr int kEdge = 2;  // from the bar's right end to the close button, and between buttons

// Marks a window's child that was moved down below the bar.
const char kBelowTitleBar[] = "kerbona-below-title-bar";

class TitleButton : public QAbstractButton {
public:
    enum class Kind { Minimise, Close };

    TitleButton(Kind kind, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(kButtonWidth, kButtonHeight);
        setAccessibleName(kind == Kind::Minimise ? QStringLiteral("Kis méret")
                                                 : QStringLiteral("Bezárás"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int w = width();
        const int h = height();
        const bool down = isDown();
        p.fillRect(rect(), kFace);
        // Raised: light above and on the left, dark below and on the right; pressed, the other
        // way round.
        p.fillRect(0, 0, w, 1, down ? kDark : kLight);
        p.fillRect(0, 0, 1, h, down ? kDark : kLight);
        p.fillRect(0, h - 1, w, 1, down ? kLight : kDark);
        p.fillRect(w - 1, 0, 1, h, down ? kLight : kDark);
        p.fillRect(1, h - 2, w - 2, 1, down ? kFace : kShadow);
        p.fillRect(w - 2, 1, 1, h - 2, down ? kFace : kShadow);
        if (down) {
            p.fillRect(1, 1, w - 2, 1, kShadow);
            p.fillRect(1, 1, 1, h - 2, kShadow);
        }
        const int shift = down ? 1 : 0;
        if (kind_ == Kind::Minimise) {
            p.fillRect(4 + shift, 9 + shift, 6, 2, kDark);
            return;
        }
        // A cross of two-pixel strokes, seven rows high.
        for (int i = 0; i < 7; ++i) {
            p.fillRect(4 + i + shift, 3 + i + shift, 2, 1, kDark);
            p.fillRect(10 - i + shift, 3 + i + shift, 2, 1, kDark);
        }
    }

private:
    Kind kind_;
};

class TitleStrip : public QWidget {
public:
    TitleStrip(QWidget* window, TitleButtons buttons) : QWidget(window), window_(window) {
        setObjectName(QStringLiteral("kerbona-title-bar"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
        if (buttons != TitleButtons::None) {
            close_ = new TitleButton(TitleButton::Kind::Close, this);
            connect(close_, &QAbstractButton::clicked, window, [window] { window->close(); });
        }
        if (buttons == TitleButtons::MinimiseAndClose) {
            minimise_ = new TitleButton(TitleButton::Kind::Minimise, this);
            connect(minimise_, &QAbstractButton::clicked, window,
                    [window] { window->showMinimized(); });
        }
        // The window's outline on the left, on the right and below; the bar draws it above.
        for (QWidget*& edge : edges_) {
            edge = new QWidget(window);
            edge->setAttribute(Qt::WA_TransparentForMouseEvents);
            edge->setAutoFillBackground(true);
            QPalette palette = edge->palette();
            palette.setColor(QPalette::Window, kOutline);
            edge->setPalette(palette);
        }
        placeAlongWindow();
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_)
            return false;
        switch (event->type()) {
            case QEvent::Resize:
                placeAlongWindow();
                break;
            case QEvent::Show:
                moveContentsBelow();
                for (QWidget* edge : edges_)
                    edge->raise();
                raise();
                break;
            case QEvent::WindowTitleChange:
            case QEvent::ActivationChange:
                update();
                break;
            default:
                break;
        }
        return false;
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int top = (kOwnTitleBarHeight - kButtonHeight) / 2;
        int x = width() - kEdge - kButtonWidth;
        if (close_) {
            close_->move(x, top);
            x -= kEdge + kButtonWidth;
        }
        if (minimise_)
            minimise_->move(x, top);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const bool active = window_->isActiveWindow();
        p.fillRect(rect(), active ? kActiveCaption : kInactiveCaption);
        p.fillRect(0, 0, width(), 1, kOutline);
        int textRight = width() - kEdge;
        for (const QWidget* button :
             {static_cast<QWidget*>(close_), static_cast<QWidget*>(minimise_)})
            if (button)
                textRight = std::min(textRight, button->x() - kEdge);
        const QFont font = gameFont(11, true);
        p.setFont(font);
        p.setPen(active ? kActiveText : kInactiveText);
        const QRect textArea(4, 0, std::max(0, textRight - 4), height());
        p.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(font).elidedText(window_->windowTitle(), Qt::ElideRight,
                                                 textArea.width()));
    }

    // The bar is where the player takes the window to move it.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        if (QWindow* handle = window_->windowHandle())
            handle->startSystemMove();
        event->accept();
    }

private:
    void placeAlongWindow() {
        const int w = window_->width();
        const int h = window_->height();
        setGeometry(0, 0, w, kOwnTitleBarHeight);
        edges_[0]->setGeometry(0, 0, 1, h);
        edges_[1]->setGeometry(w - 1, 0, 1, h);
        edges_[2]->setGeometry(0, h - 1, w, 1);
    }

    // A window without a layout has its controls at fixed places: each is moved down once.
    void moveContentsBelow() {
        if (window_->layout())
            return;
        for (QObject* child : window_->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget || widget == this || widget->isWindow() ||
                std::find(std::begin(edges_), std::end(edges_), widget) != std::end(edges_) ||
                widget->property(kBelowTitleBar).toBool())
                continue;
            widget->move(widget->x(), widget->y() + kOwnTitleBarHeight);
            widget->setProperty(kBelowTitleBar, true);
        }
    }

    QWidget* window_;
    QWidget* edges_[3] = {};
    TitleButton* close_ = nullptr;
    TitleButton* minimise_ = nullptr;
};

}  // namespace

bool drawsOwnTitleBars() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void giveOwnTitleBar(QWidget* window, TitleButtons buttons) {
    if (!drawsOwnTitleBars())
        return;
    // Qt drops the frameless hint while a button hint is set: the bar offers the buttons now.
    window->setWindowFlags((window->windowFlags() & Qt::WindowType_Mask) | Qt::FramelessWindowHint);
    if (window->layout()) {
        // The layout keeps the window's size to its contents plus these margins.
        QMargins margins = window->contentsMargins();
        margins.setTop(margins.top() + kOwnTitleBarHeight);
        window->setContentsMargins(margins);
    } else if (window->minimumSize() == window->maximumSize()) {
        window->setFixedSize(window->minimumSize() + QSize(0, kOwnTitleBarHeight));
    }
    new TitleStrip(window, buttons);
}

}  // namespace kerbona::ui
