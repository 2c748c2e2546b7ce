// The game's windows as the program starts them, with chance taken from a script: the knight's
// squares and the removals fall where the screen-reader test expects them. KERBONA_DRAWS holds
// the draws, whole numbers 1 to 10 separated by spaces; after them the draws go 1, 2, ..., 10.
#include <QApplication>
#include <QByteArray>

#include "app/session.h"
#include "scriptedrandom.h"
#include "ui/base/pictures.h"
#include "ui/windows/mainwindow.h"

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
    kerbona::app::Session session;
    session.start(random);
    kerbona::ui::MainWindow* window = session.windows().main;
    if (session.endProgram() || !window)
        return 0;
    window->show();
    return app.exec();
}
