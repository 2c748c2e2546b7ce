// The About window "Kerbona névjegye", with its hidden credit message.
#pragma once

#include <QLabel>
#include <QPushButton>

#include "ui/fixeddialog.h"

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

class AboutDialog : public FixedDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    QLabel* Image2 = nullptr;
    WordMark* Image1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QWidget* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* BitBtn1 = nullptr;

    void Image1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

protected:
    void build() override;  // the controls, then FormCreate

private:
    void FormCreate();
};

}  // namespace kerbona::ui
