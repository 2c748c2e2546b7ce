// The confirmation "Lista törlése" asked before the best-results list is cleared.
#pragma once

#include <functional>

#include <QLabel>
#include <QPushButton>

#include "ui/windows/fixeddialog.h"

namespace kerbona::ui {

class ClearListDialog : public FixedDialog {
    Q_OBJECT
public:
    // What "&Igen" does to the list; without it the answer only closes the dialog.
    using DeleteList = std::function<void()>;

    explicit ClearListDialog(DeleteList deleteList = {}, QWidget* parent = nullptr);

    QLabel* binPicture = nullptr;
    QLabel* questionLabel = nullptr;
    QLabel* questionEndLabel = nullptr;
    QPushButton* noButton = nullptr;   // "&Nem", the cancel button, first in the tab order
    QPushButton* yesButton = nullptr;  // "&Igen", the default button
    QWidget* clipboardFrame = nullptr;
    QLabel* clipboardPicture = nullptr;

    void onYesClicked();
    void onNoClicked();

protected:
    void build() override;

private:
    DeleteList deleteList_;
};

}  // namespace kerbona::ui
