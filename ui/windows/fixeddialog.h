// The game's dialog: fixed size, no title-bar buttons, Escape as its cancel button, controls made
// when it first shows.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QString>

#include "ui/desktop/windowplacement.h"

namespace kerbona::ui {

// A modal dialog of a fixed client size with no title-bar buttons, in the game's font, centred as
// its window's rules say. Escape presses the cancel button where there is one and otherwise does
// nothing; the pictures made with makePicture() are drawn when the dialog first shows.
//
// Its controls are made by build(), once, when the dialog first shows or ensureBuilt() asks for
// them: all seven windows exist from the start, but most dialogs are never opened in a run, and
// making their controls would hold up the main window's first showing.
class FixedDialog : public QDialog {
    Q_OBJECT
public:
    FixedDialog(const QString& caption, int width, int height, Centring centring,
                QWidget* parent = nullptr);

    void setCancelButton(QPushButton* button) { cancel_ = button; }

    // Makes the controls now, if they are not made yet.
    void ensureBuilt();
    bool isBuilt() const { return built_; }

    void setVisible(bool visible) override;

protected:
    // Makes the dialog's controls; called once.
    virtual void build() {}
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* cancel_ = nullptr;
    bool built_ = false;
};

}  // namespace kerbona::ui
