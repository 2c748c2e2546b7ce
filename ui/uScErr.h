// The warning "Hiba" shown at start on a screen smaller than 800 x 600.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QSize>

#include "ui/windowkit.h"

namespace kerbona::ui {

class TScreenErr : public FixedDialog {
    Q_OBJECT
public:
    explicit TScreenErr(QWidget* parent = nullptr);

    void FormCreate();                               // the primary screen in device pixels
    void FormCreate(QSize screenSize);               // the same with a given size
    bool endProgram() const { return endProgram_; }  // "&Nem" was answered

    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* res;
    QLabel* Label4;
    QLabel* Label3;
    QPushButton* btnNem;  // first in the tab order
    QPushButton* btnIgen;

    void btnIgenClick();
    void btnNemClick();

    static bool tooSmall(QSize screenSize);

protected:
    void showEvent(QShowEvent* event) override;  // FormShow

private:
    QSize screenSize_;
    bool endProgram_ = false;
};

}  // namespace kerbona::ui
