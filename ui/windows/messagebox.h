// The game's message box.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QWidget>

namespace kerbona::ui {

// A message box titled `title` in the game's font, with the game's OK glyph on its one button,
// centred on the game's screen; returns when it is closed.
void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                 const QString& text);

}  // namespace kerbona::ui
