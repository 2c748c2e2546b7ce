// What a screen reader sees of the board: the 100 places in reading order, the focused one, and
// each square's name, state and press action.
#include "ui/access/boardaccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "core/board.h"
#include "ui/widgets/boardpanel.h"
#include "ui/widgets/squarebutton.h"

namespace kerbona::ui {

namespace {

constexpr int kSize = core::Board::kSize;

BoardPanel* boardOf(const QWidget* square) {
    return qobject_cast<BoardPanel*>(square->parentWidget());
}

class SquareAccessible : public QAccessibleWidget {
public:
    explicit SquareAccessible(SquareButton* square)
        : QAccessibleWidget(square, QAccessible::Button) {}

    SquareButton* square() const { return static_cast<SquareButton*>(widget()); }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // A hidden square is still a place on the board that the keyboard can reach; its name
        // says that it has gone or that the board is hidden.
        s.invisible = false;
        s.focusable = true;
        s.pressed = square()->isLatched();
        if (const BoardPanel* board = boardOf(square())) {
            s.focused = board->hasFocus() && board->focusRow() == square()->row() &&
                        board->focusCol() == square()->col();
        }
        return s;
    }

    QStringList actionNames() const override {
        // Only a square on view takes a click, as with the mouse.
        if (square()->isHidden() || !square()->isEnabled())
            return {};
        return {pressAction()};
    }

    void doAction(const QString& actionName) override {
        if (actionName == pressAction() && !square()->isHidden())
            square()->click();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

class BoardAccessible : public QAccessibleWidget {
public:
    explicit BoardAccessible(BoardPanel* board) : QAccessibleWidget(board, QAccessible::Grouping) {}

    BoardPanel* board() const { return static_cast<BoardPanel*>(widget()); }

    // The squares only, row by row from the top left; the background picture and the focus
    // frame are decoration.
    int childCount() const override { return kSize * kSize; }

    // The focus is on a square; the board around it is not a second focused object.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.focused = false;
        return s;
    }

    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= kSize * kSize)
            return nullptr;
        QWidget* square = board()->square(index / kSize + 1, index % kSize + 1);
        return square ? QAccessible::queryAccessibleInterface(square) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        if (auto* square = qobject_cast<SquareButton*>(child->object())) {
            if (board()->square(square->row(), square->col()) == square)
                return (square->row() - 1) * kSize + square->col() - 1;
        }
        return -1;
    }

    QAccessibleInterface* focusChild() const override {
        if (!board()->hasFocus())
            return nullptr;
        return child((board()->focusRow() - 1) * kSize + board()->focusCol() - 1);
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < kSize * kSize; ++i) {
            QAccessibleInterface* square = child(i);
            if (square && square->rect().contains(x, y))
                return square;
        }
        return nullptr;
    }
};

QAccessibleInterface* boardFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("kerbona::ui::SquareButton")) {
        if (auto* square = qobject_cast<SquareButton*>(object))
            return new SquareAccessible(square);
    }
    if (className == QLatin1String("kerbona::ui::BoardPanel")) {
        if (auto* board = qobject_cast<BoardPanel*>(object))
            return new BoardAccessible(board);
    }
    return nullptr;
}

}  // namespace

void installBoardAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(boardFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace kerbona::ui
