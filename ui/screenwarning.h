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

    void FormCreate();                               // the primary screen in device pixels
    void FormCreate(QSize screenSize);               // the same with a given size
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
