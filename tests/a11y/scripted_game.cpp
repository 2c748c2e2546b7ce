// The game's windows as the program starts them, with chance taken from a script: the knight's
// squares and the removals fall where the screen-reader test expects them. KERBONA_DRAWS holds
// the draws, whole numbers 1 to 10 separated by spaces; after them the draws go 1, 2, ..., 10.
#include <QApplication>
#include <QByteArray>

#include "app/startup.h"
#include "data/settingsinforce.h"
#include "scriptedrandom.h"
#include "ui/globals.h"
#include "ui/mainwindow.h"
#include "ui/pictures.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kerbona"));
    QApplication::setWindowIcon(kerbona::ui::gameIcon());

    kerbona::test::ScriptedRandom random;
    for (const QByteArray& draw : qgetenv("KERBONA_DRAWS").simplified().split(' ')) {
        bool ok = false;
        const int n = draw.toInt(&ok);
        if (ok && n >= 1 && n <= 10)
            random.script.push_back(n);
    }
    kerbona::data::SettingsInForce inForce;
    kerbona::app::Windows windows(inForce, random);
    if (windows.endProgram() || !kerbona::ui::Form1)
        return 0;
    kerbona::ui::Form1->show();
    return app.exec();
}
