// The About window "Kerbona névjegye", with its hidden credit message.
#pragma once

#include <QLabel>
#include <QPushButton>

#include "ui/windowkit.h"

namespace kerbona::ui {

// The word-mark: reports every mouse press (the press, not the click).
class WordMark : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void pressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class TAboutWindow : public FixedDialog {
    Q_OBJECT
public:
    explicit TAboutWindow(QWidget* parent = nullptr);

    QLabel* Image2;
    WordMark* Image1;
    QLabel* Label3;
    QLabel* Label4;
    QWidget* Bevel1;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* BitBtn1;

    void Image1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

private:
    void FormCreate();
};

}  // namespace kerbona::ui
