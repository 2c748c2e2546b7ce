// The warning "Hiba" shown at start on a screen smaller than 800 x 600.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QSize>

#include "ui/fixeddialog.h"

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

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* res = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* btnNem = nullptr;  // first in the tab order
    QPushButton* btnIgen = nullptr;

    void btnIgenClick();
    void btnNemClick();

    static bool tooSmall(QSize screenSize);

protected:
    void build() override;
    void showEvent(QShowEvent* event) override;  // FormShow

private:
    QSize screenSize_;
    bool endProgram_ = false;
};

}  // namespace kerbona::ui
