// Every key the main window's menus, toolbar and letters answer is in the game's key table, which
// the help page and the README are checked against.
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QShortcut>
#include <QToolButton>
#include <QtTest>

#include "app/session.h"
#include "scriptedrandom.h"
#include "ui/windows/mainwindow.h"

using namespace kerbona;

namespace {

// The Qt column of the key table.
QSet<QString> tableKeys() {
    QFile file(QStringLiteral(KERBONA_KEY_TABLE));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QSet<QString> keys;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).chopped(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList columns = line.split(QLatin1Char('\t'));
        if (columns.size() == 2)
            keys << columns[1];
    }
    return keys;
}

QString named(const QKeySequence& key) {
    return key.toString(QKeySequence::PortableText);
}

// What the window answers as it stands: its menus' shortcuts, the menu bar's and the toolbar's
// access letters with Alt, and the toolbar's letters typed alone.
QSet<QString> boundKeys(ui::MainWindow& form) {
    QSet<QString> keys;
    QList<QMenu*> menus{form.bestResultsMenu};
    for (QAction* top : form.mainMenu->actions()) {
        if (!QKeySequence::mnemonic(top->text()).isEmpty())
            keys << named(QKeySequence::mnemonic(top->text()));
        if (top->menu())
            menus << top->menu();
    }
    for (QMenu* menu : menus) {
        for (QAction* action : menu->actions()) {
            if (!action->shortcut().isEmpty())
                keys << named(action->shortcut());
        }
    }
    for (QToolButton* button : form.findChildren<QToolButton*>()) {
        if (!QKeySequence::mnemonic(button->text()).isEmpty())
            keys << named(QKeySequence::mnemonic(button->text()));
    }
    for (QShortcut* shortcut : form.findChildren<QShortcut*>()) {
        if (shortcut->isEnabled() && !shortcut->key().isEmpty())
            keys << named(shortcut->key());
    }
    return keys;
}

}  // namespace

class HelpKeys : public QObject {
    Q_OBJECT

private slots:
    void everyKeyTheWindowAnswersIsInTheKeyTable() {
        const QSet<QString> table = tableKeys();
        QVERIFY2(table.size() >= 20, KERBONA_KEY_TABLE " holds too few keys");
        app::Session session;
        test::ScriptedRandom random;
        ui::MainWindow form(session.inForce(), session, session.hitList(), random);

        QSet<QString> bound = boundKeys(form);
        // The pause button's caption, and its letter, change while the game is paused.
        form.pauseAction->trigger();
        QVERIFY(form.pauseAction->isChecked());
        bound += boundKeys(form);
        // Those that must be there, so that a way of finding them that finds nothing shows.
        for (const char* key :
             {"F1", "F2", "F3", "F9", "F10", "Ctrl+Q", "Ú", "Z", "F", "B", "K", "Alt+Ú", "Alt+T"})
            QVERIFY2(bound.contains(QString::fromUtf8(key)), key);

        QStringList missing;
        for (const QString& key : bound) {
            if (!table.contains(key))
                missing << key;
        }
        missing.sort();
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QStringLiteral("not in the key table: ") + missing.join(u' ')));
    }
};

QTEST_MAIN(HelpKeys)
#include "tst_helpkeys.moc"
