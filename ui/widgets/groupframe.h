// A group box drawn the classic way: the frame line through the middle of the caption.
#pragma once

#include <QGroupBox>

namespace kerbona::ui {

// The dialogs place a group's controls by coordinates that count from a frame whose top line
// runs through the middle of the caption, the caption standing on it at the left. Qt's styles
// draw the caption above the frame instead, which pushes the line a text height down onto the
// controls; this box draws the frame where the coordinates expect it, the same in every style.
class GroupFrame : public QGroupBox {
    Q_OBJECT
public:
    GroupFrame(const QString& title, QWidget* parent);

    // The frame's outer rectangle, in the box's coordinates.
    QRect frameRect() const;
    // The caption's rectangle, standing on the top line from x = 8.
    QRect captionRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kerbona::ui
