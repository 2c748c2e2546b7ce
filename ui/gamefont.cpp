// The game's font, matched once a size.
#include "ui/gamefont.h"

#include <QFontInfo>
#include <QHash>

#include <utility>

#include "ui/applicationcache.h"

namespace kerbona::ui {

namespace {

// The fonts matched so far, by pixel size and weight.
using Fonts = QHash<std::pair<int, bool>, QFont>;

}  // namespace

QFont gameFont(int pixelSize, bool bold) {
    // Every window asks for the same few fonts at start-up; matching one against the system's
    // fonts is the costly part, so each is matched once.
    Fonts& fonts = applicationCache<Fonts>();
    const auto key = std::make_pair(pixelSize, bold);
    if (const auto found = fonts.constFind(key); found != fonts.cend())
        return *found;
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    // The stand-ins run wider than MS Sans Serif; narrowed, the texts fit the fixed layout.
    if (!QFontInfo(font).family().startsWith(QStringLiteral("MS Sans Serif"))) {
        font.setStretch(88);
    }
    fonts.insert(key, font);
    return font;
}

}  // namespace kerbona::ui
