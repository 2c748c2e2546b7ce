// The game-over dialog "Vége a játéknak": the score of a result without a place.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "ui/fixeddialog.h"

namespace kerbona::ui {

class GameOverDialog : public FixedDialog {
    Q_OBJECT
public:
    explicit GameOverDialog(QWidget* parent = nullptr);

    void setScore(const QString& text);  // Label2 and Label3

    QWidget* Bevel1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label2 = nullptr;  // the black shadow
    QLabel* Label3 = nullptr;  // the white figures, 2 px up and left of the shadow
    QPushButton* BitBtn1 = nullptr;

protected:
    void build() override;

private:
    void showScore();

    QString score_;  // null until the game sets one
};

}  // namespace kerbona::ui
