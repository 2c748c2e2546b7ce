// The warning "Hiba" shown at start on a screen smaller than 800 x 600.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QSize>

#include "ui/windows/fixeddialog.h"

namespace kerbona::ui {

class ScreenWarning : public FixedDialog {
    Q_OBJECT
public:
    explicit ScreenWarning(QWidget* parent = nullptr);

    // Shown, modally, when the screen is too small: the primary screen in the windows' own
    // units (device pixels divided by the scale), or a given size. "&Nem" closes the window the
    // warning was made over and ends the program.
    void warnIfTooSmall();
    void warnIfTooSmall(QSize screenSize);
    bool endProgram() const { return endProgram_; }  // "&Nem" was answered

    QLabel* monitorPicture = nullptr;
    QLabel* needsLabel = nullptr;
    QLabel* currentLabel = nullptr;
    QLabel* resolutionLabel = nullptr;
    QLabel* warningLabel = nullptr;
    QLabel* questionLabel = nullptr;
    QPushButton* noButton = nullptr;  // first in the tab order
    QPushButton* yesButton = nullptr;

    void onYesClicked();
    void onNoClicked();

    static bool tooSmall(QSize screenSize);

protected:
    void build() override;
    void showEvent(QShowEvent* event) override;

private:
    QSize screenSize_;
    bool endProgram_ = false;
};

}  // namespace kerbona::ui
