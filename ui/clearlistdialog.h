// The confirmation "Lista törlése" asked before the best-results list is cleared.
#pragma once

#include <functional>

#include <QLabel>
#include <QPushButton>

#include "ui/fixeddialog.h"

namespace kerbona::ui {

class ClearListDialog : public FixedDialog {
    Q_OBJECT
public:
    // What "&Igen" does to the list; without it the answer only closes the dialog.
    using DeleteList = std::function<void()>;

    explicit ClearListDialog(DeleteList deleteList = {}, QWidget* parent = nullptr);

    QLabel* Image2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* BitBtn2 = nullptr;  // "&Nem", the cancel button, first in the tab order
    QPushButton* BitBtn1 = nullptr;  // "&Igen", the default button
    QWidget* Bevel1 = nullptr;
    QLabel* Image1 = nullptr;

    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void build() override;

private:
    DeleteList deleteList_;
};

}  // namespace kerbona::ui
