// The help page the game ships, and the link to it in the folders the game sets up for itself.
#pragma once

#include <QByteArray>
#include <QString>

namespace kerbona::app {

// The name the help command opens in the working folder.
inline constexpr char kHelpPageName[] = "KERBONA.HTM";

// The page of the build this program runs from: the build tree's when it runs from there, the
// installed one (share/kerbona below its prefix) otherwise.
QString shippedHelpPage();

// Whether a link's target names a page the game ships: that is how the game tells its own links
// from those a player made.
bool namesShippedPage(const QByteArray& target);

// In the folder open as folder, puts a link KERBONA.HTM to page, or turns the game's own link of
// that name to it. Anything else of that name (the player's file, a link of his) stays as it is.
// Returns why it could not, or nothing when done or nothing needed doing.
QString linkHelpPage(int folder, const QString& page);

}  // namespace kerbona::app
