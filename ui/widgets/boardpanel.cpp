// Keyboard play on the board: the focused place, its frame and the keys that move and press it.
#include "ui/widgets/boardpanel.h"

#include <algorithm>

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace kerbona::ui {

namespace {

constexpr int kSize = core::Board::kSize;
constexpr int kSquareSize = 40;

// The frame over the focused place. It lets every mouse event through to what lies below, and
// is drawn over the squares, or over the background where a square is hidden.
class FocusFrame : public QWidget {
public:
    explicit FocusFrame(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Black with a white line inside: it stands out on the grey face and on the grass.
        const QRect outer = rect().adjusted(2, 2, -2, -2);
        p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawRect(QRectF(outer).adjusted(1, 1, -1, -1));
        p.setPen(QPen(Qt::white, 1));
        p.drawRect(QRectF(outer).adjusted(2.5, 2.5, -2.5, -2.5));
    }
};

bool isActivationKey(int key) {
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

BoardPanel::BoardPanel(QWidget* parent) : QFrame(parent), frame_(new FocusFrame(this)) {
    setFocusPolicy(Qt::StrongFocus);
}

void BoardPanel::addSquare(int row, int col, QWidget* square) {
    squares_[row - 1][col - 1] = square;
    square->installEventFilter(this);
}

QWidget* BoardPanel::square(int row, int col) const {
    if (row < 1 || row > kSize || col < 1 || col > kSize)
        return nullptr;
    return squares_[row - 1][col - 1];
}

void BoardPanel::setFocusCell(int row, int col) {
    row = std::clamp(row, 1, kSize);
    col = std::clamp(col, 1, kSize);
    if (row == row_ && col == col_)
        return;
    clearNews();
    row_ = row;
    col_ = col;
    updateFrame();
    announceFocus();
}

bool BoardPanel::focusFrameShown() const {
    return !frame_->isHidden();
}

bool BoardPanel::event(QEvent* event) {
    // Tab on the board's own focus (it is the window's only stop) moves nothing, but it is the
    // keyboard asking where the focus is.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            setCuesShown(true);
    }
    return QFrame::event(event);
}

bool BoardPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress)
        setCuesShown(false);
    return QFrame::eventFilter(watched, event);
}

void BoardPanel::keyPressEvent(QKeyEvent* event) {
    // With Ctrl, Alt or Meta the key belongs to someone else; Shift and the keypad are fine.
    const Qt::KeyboardModifiers others =
        event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (others != Qt::NoModifier) {
        QFrame::keyPressEvent(event);
        return;
    }
    int dRow = 0;
    int dCol = 0;
    switch (event->key()) {
        case Qt::Key_Left:
            dCol = -1;
            break;
        case Qt::Key_Right:
            dCol = 1;
            break;
        case Qt::Key_Up:
            dRow = -1;
            break;
        case Qt::Key_Down:
            dRow = 1;
            break;
        default:
            if (isActivationKey(event->key())) {
                event->accept();
                setCuesShown(true);
                // A held key is one press: a mouse cannot click faster than it is released.
                if (!event->isAutoRepeat())
                    emit squareActivated(row_, col_);
                return;
            }
            QFrame::keyPressEvent(event);
            return;
    }
    event->accept();
    setCuesShown(true);
    setFocusCell(row_ + dRow, col_ + dCol);
}

void BoardPanel::focusInEvent(QFocusEvent* event) {
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        setCuesShown(true);
    updateFrame();
    QFrame::focusInEvent(event);
    // Qt announces the board itself; a screen reader should also hear the place it is on.
    announceFocus();
}

void BoardPanel::focusOutEvent(QFocusEvent* event) {
    updateFrame();
    QFrame::focusOutEvent(event);
}

void BoardPanel::mousePressEvent(QMouseEvent* event) {
    setCuesShown(false);
    QFrame::mousePressEvent(event);
}

void BoardPanel::setCuesShown(bool shown) {
    if (cues_ == shown)
        return;
    cues_ = shown;
    updateFrame();
}

void BoardPanel::updateFrame() {
    const bool show = cues_ && hasFocus();
    frame_->setGeometry((col_ - 1) * kSquareSize, (row_ - 1) * kSquareSize, kSquareSize,
                        kSquareSize);
    if (show) {
        frame_->raise();  // the squares are made after the frame
        frame_->show();
        frame_->update();
    } else {
        frame_->hide();
    }
}

void BoardPanel::clearNews() {
    QWidget* focused = square(row_, col_);
    if (focused && !focused->accessibleDescription().isEmpty())
        focused->setAccessibleDescription(QString());
}

void BoardPanel::holdAnnouncements(bool hold) {
    held_ = hold;
    if (!held_ && focusPending_) {
        focusPending_ = false;
        announceFocus();
    }
}

void BoardPanel::announceFocus() {
    if (!hasFocus())
        return;
    if (held_) {
        focusPending_ = true;
        return;
    }
    if (QWidget* focused = square(row_, col_)) {
        QAccessibleEvent event(focused, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace kerbona::ui
