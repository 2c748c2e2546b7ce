// The game's font, its family looked up once a run.
#include "ui/base/gamefont.h"

#include <QFontDatabase>
#include <QHash>

#include <optional>
#include <utility>

#include "ui/base/applicationcache.h"

namespace kerbona::ui {

namespace {

// The fonts made so far, by pixel size and weight.
using Fonts = QHash<std::pair<int, bool>, QFont>;
// Whether the system lacks MS Sans Serif, so a stand-in answers; known once asked.
using StandIn = std::optional<bool>;

QFont requested(int pixelSize, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

}  // namespace

QFont gameFont(int pixelSize, bool bold) {
    Fonts& fonts = applicationCache<Fonts>();
    const auto key = std::make_pair(pixelSize, bold);
    if (const auto found = fonts.constFind(key); found != fonts.cend())
        return *found;
    QFont font = requested(pixelSize, bold);
    // Asked once a run, of the font list the first match reads anyway: matching the request
    // itself would load each size once as asked and again narrowed, the only form drawn.
    StandIn& standIn = applicationCache<StandIn>();
    if (!standIn)
        standIn = !QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif"));
    // The stand-ins run wider than MS Sans Serif; narrowed, the texts fit the fixed layout.
    if (*standIn)
        font.setStretch(88);
    fonts.insert(key, font);
    return font;
}

}  // namespace kerbona::ui
