// The confirmation "Lista törlése" asked before the best-results list is cleared.
#pragma once

#include <QLabel>
#include <QPushButton>

#include "ui/windowkit.h"

namespace kerbona::ui {

class TDelHiscoForm : public FixedDialog {
    Q_OBJECT
public:
    explicit TDelHiscoForm(QWidget* parent = nullptr);

    QLabel* Image2;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* BitBtn2;  // "&Nem", the cancel button, first in the tab order
    QPushButton* BitBtn1;  // "&Igen", the default button
    QWidget* Bevel1;
    QLabel* Image1;

    void BitBtn1Click();
    void BitBtn2Click();
};

}  // namespace kerbona::ui
