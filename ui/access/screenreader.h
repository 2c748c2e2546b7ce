// What the screen reader hears beyond the accessible tree: the name and description changes in
// the form it understands, and the game's news spoken on the focused object.
//
// ui/access/: what a screen reader hears of the board and the windows, and the events Orca needs in
// its own form. Uses the folders below it.
#pragma once

#include <QString>
#include <QWidget>

namespace kerbona::ui {

// Qt 6.4's AT-SPI bridge sends a name or description change with the changed object where the
// new text belongs, and Orca then says nothing. Installed once: from then on the game sends those
// changes itself, with the new text, and a focus report for the board goes to its focused square.
void installScreenReaderEvents();

// A label inside a titled group box counts as labelled by the group, and a screen reader then
// leaves it out when it reads the dialog's text; a label marked here is read with that text.
void readWithDialogText(QWidget* label);

// A control whose changes are said as news (its value alone would mean little): the screen
// reader is not sent its value changes, which it would say beside the news.
void sayValueAsNews(QWidget* control);

// Says a short piece of news through the focused object: its description carries the text for
// one event and is back as it was at once, so reading the object later finds nothing stale.
void announce(QWidget* focused, const QString& text);

// Sets a name that differs from the one there: Qt tells the screen reader of every name set,
// changed or not; a square is described after every change of the board, and a repeated name is
// only noise on the bus.
void rename(QWidget* widget, const QString& name);

// Renames the focused object without telling the screen reader, which would say the new name:
// the news said next carries it. The name is told once the focus is on another object.
void renameUntold(QWidget* widget, const QString& name);

}  // namespace kerbona::ui
