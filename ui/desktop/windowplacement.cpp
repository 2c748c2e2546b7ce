// Placing the game's windows before they map, and their rules towards the window manager.
#include "ui/desktop/windowplacement.h"

#include <cmath>
#include <optional>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "ui/desktop/x11hints.h"
#include "ui/desktop/x11window.h"

namespace kerbona::ui {

namespace {

bool onWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// The frame around a window as the window manager drew it, in device pixels; none before the
// window is mapped.
QMargins drawnFrame(const QWidget* window) {
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    const qreal ratio = window->devicePixelRatioF();
    return {qRound((inner.left() - outer.left()) * ratio),
            qRound((inner.top() - outer.top()) * ratio),
            qRound((outer.right() - inner.right()) * ratio),
            qRound((outer.bottom() - inner.bottom()) * ratio)};
}

// The last frame a manager drew around one of the game's windows: the best guess for another
// where the manager cannot say beforehand.
QMargins& lastDrawnFrame() {
    static QMargins frame;
    return frame;
}

// A manager that announces the frame question and leaves it unanswered this long never answers
// it (one does): it is not asked again in this run. Long enough for one on a busy processor;
// the event loop runs meanwhile, so the game goes on.
constexpr int kFrameAnswerMs = 500;
bool& managerLeavesFrameUnanswered() {
    static bool silent = false;
    return silent;
}

QRect devicePixels(QRect logical, qreal ratio) {
    return {qRound(logical.x() * ratio), qRound(logical.y() * ratio),
            qRound(logical.width() * ratio), qRound(logical.height() * ratio)};
}

// The game's dialogs are children of the main window; the main window has no parent.
QWidget* mainWindowOf(QWidget* window) {
    QWidget* top = window->window();
    while (top->parentWidget())
        top = top->parentWidget()->window();
    return top;
}

// Gives the keyboard to the window that should have it after a game window went, where no
// manager does: the open dialog on top, else the main window.
void giveFocusBack(QPointer<QWidget> mainWindow) {
    QWidget* next = QApplication::activeModalWidget();
    if (!next && mainWindow && mainWindow->isVisible())
        next = mainWindow;
    if (next && next->isVisible())
        next->activateWindow();
}

void askFramesAhead(QWidget* mainWindow);

class Placer : public QObject, public QAbstractNativeEventFilter {
public:
    Placer(QWidget* window, Centring when, TitleBar titleBar)
        : QObject(window), window_(window), when_(when), titleBar_(titleBar) {
        setObjectName(QStringLiteral("kerbona-placer"));
        window->installEventFilter(this);
        // The manager's writing of the frame, seen as it comes.
        if (x11::active())
            qApp->installNativeEventFilter(this);
    }

    void deferToShowHandler() { deferred_ = true; }

    // Before a showing that places the window: where the manager was asked and has not yet
    // answered, the event loop runs until it has, or until it has had its time.
    void awaitFrame() {
        if ((when_ == Centring::WhenFirstShown && placed_) || !x11::active() ||
            !x11::managerRuns() || managerLeavesFrameUnanswered())
            return;
        askFrameAhead();
        if (!frameAsked_ || x11::knownFrame(window_))
            return;
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (x11::knownFrame(window_) || askedAt_.elapsed() > kFrameAnswerMs)
                loop.quit();
        });
        poll.start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!x11::knownFrame(window_))
            managerLeavesFrameUnanswered() = true;
    }

    void place() {
        watchHandle();
        if (when_ == Centring::WhenFirstShown && placed_)
            return;
        // A Wayland client cannot place its windows: the compositor chooses.
        if (onWayland())
            return;
        const QScreen* screen = gameScreen(window_);
        if (!screen)
            return;
        placed_ = true;
        std::optional<QMargins> frame = QMargins();  // no manager draws a frame here
        if (x11::active() && x11::managerRuns()) {
            // Nothing waits for the manager here: its answer to the question asked ahead, or
            // the frame it drew at an earlier showing, is on the window, or the window goes
            // where the last frame drawn says and is put right once it is drawn.
            frame = x11::knownFrame(window_);
            if (!frame && frameAsked_ && askedAt_.elapsed() > kFrameAnswerMs)
                managerLeavesFrameUnanswered() = true;
        }
        moveFrameTo(frame.value_or(lastDrawnFrame()));
        correctionPending_ = !frame.has_value();
    }

    // Asks the manager ahead of the first showing for the frame it will draw, so the answer is
    // there when the window shows.
    void askFrameAhead() {
        if (frameAsked_ || placed_ || !x11::active() || !x11::managerRuns() ||
            managerLeavesFrameUnanswered())
            return;
        // The manager frames a window by its hints.
        if (titleBar_ == TitleBar::NoButtons)
            writeNoTitleBarButtonHints(window_);
        if (x11::requestFrame(window_)) {
            frameAsked_ = true;
            askedAt_.start();
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_)
            onWindowEvent(event);
        else if (watched == handle_)
            onHandleEvent(event);
        return false;
    }

private:
    void onWindowEvent(QEvent* event) {
        switch (event->type()) {
            case QEvent::Show:
                if (event->spontaneous())
                    break;
                inputSeen_ = false;
                exposurePending_ = true;
                awaitingFramedPlace_ = false;
                // Before the frame is asked for: the manager frames a window by its hints.
                if (titleBar_ == TitleBar::NoButtons)
                    writeNoTitleBarButtonHints(window_);
                if (!deferred_)
                    place();
                // Held only until Qt has mapped the window, that is until the event loop runs.
                if (x11::active() && x11::managerRuns() && x11::holdForResizeStep(window_))
                    QTimer::singleShot(0, this, [this] { x11::mappedWithoutResizeStep(window_); });
                break;
            case QEvent::Hide:
                awaitingFrame_ = false;
                awaitingFramedPlace_ = false;
                if (!event->spontaneous() && x11::active() && !x11::managerRuns())
                    QTimer::singleShot(0, qApp, [main = QPointer<QWidget>(mainWindowOf(window_))] {
                        giveFocusBack(main);
                    });
                break;
            case QEvent::WindowStateChange:
                if (titleBar_ == TitleBar::NoButtons && window_->isMinimized())
                    QTimer::singleShot(0, this, [this] { restore(); });
                break;
            default:
                break;
        }
    }

    void onHandleEvent(QEvent* event) {
        switch (event->type()) {
            case QEvent::Expose:
                if (exposurePending_ && handle_->isExposed()) {
                    exposurePending_ = false;
                    onFirstExposure();
                }
                break;
            case QEvent::MouseButtonPress:
            case QEvent::NonClientAreaMouseButtonPress:
            case QEvent::KeyPress:
            case QEvent::TouchBegin:
            case QEvent::Wheel:
                inputSeen_ = true;
                break;
            default:
                break;
        }
    }

    // The frame is drawn now. Where the manager could not tell it beforehand, the window is put
    // right once, and only while it stands exactly where the game put it and nothing has
    // reached it: a window anywhere else has been moved by the manager or by the player, and
    // stays there.
    void onFirstExposure() {
        if (x11::active() && !x11::managerRuns()) {
            window_->activateWindow();
            return;
        }
        // Once the main window is on view, the dialogs are asked for their frames, off the
        // path to its first frame.
        if (!window_->parentWidget())
            QTimer::singleShot(0, window_, [main = window_] { askFramesAhead(main); });
        std::optional<QMargins> known = x11::active() ? x11::knownFrame(window_) : std::nullopt;
        if (known || !x11::active() || !x11::managerWritesFrames()) {
            settleFrame(known);
            return;
        }
        // A manager that tells the frame may write it only after the window is on view (one
        // does): the window is put right when it does, nothing waiting for it meanwhile (Qt's
        // own reckoning, which may miss part of the frame, would put it wrong).
        awaitingFrame_ = true;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != QByteArrayLiteral("xcb_generic_event_t"))
            return false;
        if (awaitingFrame_ && x11::isFrameWritten(message, window_)) {
            awaitingFrame_ = false;
            settleFrame(x11::knownFrame(window_));
        } else if (awaitingFramedPlace_ && x11::isConfigured(message, window_)) {
            awaitingFramedPlace_ = false;
            settleFrame(x11::knownFrame(window_));
        }
        return false;
    }

    // With the manager's word on the frame, else Qt's reckoning (a negative frame is one not
    // known).
    void settleFrame(std::optional<QMargins> known) {
        const QMargins reckoned = drawnFrame(window_);
        if (!known && reckoned.left() >= 0 && reckoned.top() >= 0 && reckoned.right() >= 0 &&
            reckoned.bottom() >= 0)
            known = reckoned;
        if (!known)
            return;
        const QMargins drawn = *known;
        if (!drawn.isNull())
            lastDrawnFrame() = drawn;
        if (!correctionPending_ || inputSeen_ || !window_->isVisible())
            return;
        // Where the server has it, not where Qt last heard it was: while the manager fits the
        // window into its frame it may stand a moment a little off (one puts it a pixel higher
        // first, on a busy machine even as it comes on view), moved by no one; asked again when
        // it next moves.
        QPoint at = window_->geometry().topLeft();
        if (x11::active()) {
            const std::optional<QPoint> inFrame = x11::positionInFrame(window_, drawn);
            if (!inFrame) {
                awaitingFramedPlace_ = true;
                return;
            }
            const qreal ratio = window_->devicePixelRatioF();
            at = QPoint(qRound(inFrame->x() / ratio), qRound(inFrame->y() / ratio));
        }
        if (at != asked_)
            return;
        correctionPending_ = false;
        if (drawn != guessed_)
            moveFrameTo(drawn);
    }

    void moveFrameTo(const QMargins& frame) {
        const QScreen* screen = gameScreen(window_);
        const qreal ratio = screen->devicePixelRatio();
        const QRect area = devicePixels(screen->availableGeometry(), ratio);
        const QSize client = devicePixels(QRect(QPoint(), window_->size()), ratio).size();
        asked_ = centredClientPosition(area, client, frame, ratio);
        guessed_ = frame;
        window_->setGeometry(QRect(asked_, window_->size()));
    }

    // A dialog with no minimising: back on view at once, and the main window a manager may
    // have minimised with it.
    void restore() {
        QWidget* main = mainWindowOf(window_);
        if (main != window_ && main->isMinimized())
            unminimise(main);
        if (window_->isVisible() && window_->isMinimized()) {
            unminimise(window_);
            window_->raise();
            window_->activateWindow();
        }
    }

    static void unminimise(QWidget* window) {
        // Qt asks for a change only from the state it set itself, never from one the manager
        // chose: on X11 the window is mapped again, which is how a client leaves the icon.
        if (x11::active())
            x11::mapAgain(window);
        else
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }

    void watchHandle() {
        if (QWindow* handle = window_->windowHandle(); handle && handle != handle_) {
            if (handle_)
                handle_->removeEventFilter(this);
            handle->installEventFilter(this);
            handle_ = handle;
        }
    }

    QWidget* window_;
    Centring when_;
    TitleBar titleBar_;
    QPointer<QWindow> handle_;
    QPoint asked_;
    QMargins guessed_;
    QElapsedTimer askedAt_;
    bool awaitingFrame_ = false;
    bool awaitingFramedPlace_ = false;
    bool frameAsked_ = false;
    bool placed_ = false;
    bool deferred_ = false;
    bool exposurePending_ = false;
    bool correctionPending_ = false;
    bool inputSeen_ = false;
};

Placer* placerOf(QWidget* window) {
    return window->findChild<Placer*>(QStringLiteral("kerbona-placer"), Qt::FindDirectChildrenOnly);
}

void askFramesAhead(QWidget* mainWindow) {
    for (QWidget* child : mainWindow->findChildren<QWidget*>()) {
        if (child->isWindow() && !child->isVisible())
            if (Placer* placer = placerOf(child))
                placer->askFrameAhead();
    }
}

}  // namespace

// Where the client area goes, in logical pixels, for the outer frame to stand centred on the
// area (both in device pixels): inside the area when it fits, as near the centre as the
// logical grid allows.
QPoint centredClientPosition(QRect area, QSize client, QMargins frame, qreal ratio) {
    auto axis = [ratio](int start, int length, int outer, int before) {
        const int frameStart = start + (length - outer) / 2;
        int logical = qRound((frameStart + before) / ratio);
        if (outer <= length) {
            // Rounding to the logical grid must not push the frame over an edge.
            if (qRound(logical * ratio) - before < start)
                logical = int(std::ceil((start + before) / ratio));
            if (qRound(logical * ratio) - before + outer > start + length)
                logical = int(std::floor((start + length - outer + before) / ratio));
        }
        return logical;
    };
    const int outerWidth = client.width() + frame.left() + frame.right();
    const int outerHeight = client.height() + frame.top() + frame.bottom();
    return {axis(area.x(), area.width(), outerWidth, frame.left()),
            axis(area.y(), area.height(), outerHeight, frame.top())};
}

QScreen* gameScreen(QWidget* window) {
    const QWidget* main = mainWindowOf(window);
    if (main->isVisible() && main->screen())
        return main->screen();
    return QGuiApplication::primaryScreen();
}

void placeOnScreen(QWidget* window, Centring when, TitleBar titleBar) {
    new Placer(window, when, titleBar);
}

void askFrameAhead(QWidget* window) {
    if (Placer* placer = placerOf(window))
        placer->askFrameAhead();
}

void awaitFrame(QWidget* window) {
    if (Placer* placer = placerOf(window))
        placer->awaitFrame();
}

void placeFromShowHandler(QWidget* window) {
    if (Placer* placer = placerOf(window))
        placer->deferToShowHandler();
}

void placeNow(QWidget* window) {
    if (Placer* placer = placerOf(window))
        placer->place();
}

}  // namespace kerbona::ui
