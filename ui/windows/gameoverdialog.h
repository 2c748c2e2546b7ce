// The game-over dialog "Vége a játéknak": the score of a result without a place.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "ui/windows/fixeddialog.h"

namespace kerbona::ui {

class GameOverDialog : public FixedDialog {
    Q_OBJECT
public:
    explicit GameOverDialog(QWidget* parent = nullptr);

    void setScore(const QString& text);  // scoreShadowLabel and scoreLabel

    QWidget* stampFrame = nullptr;
    QLabel* stampPicture = nullptr;
    QLabel* noMovesLabel = nullptr;
    QGroupBox* scoreGroup = nullptr;
    QLabel* scoreShadowLabel = nullptr;  // the black shadow
    QLabel* scoreLabel = nullptr;        // the white figures, 2 px up and left of the shadow
    QPushButton* okButton = nullptr;

protected:
    void build() override;

private:
    void showScore();

    QString score_;  // null until the game sets one
};

}  // namespace kerbona::ui
