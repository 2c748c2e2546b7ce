// No control of a window lies over another, except where the layout means it to: a frame round
// what it frames, a text or a mark on a picture, the squares on the board's picture.
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QtTest>

#include "mainwindowfixture.h"
#include "ui/base/pictures.h"
#include "ui/widgets/boardpanel.h"
#include "ui/windows/aboutdialog.h"
#include "ui/windows/clearlistdialog.h"
#include "ui/windows/gameoverdialog.h"
#include "ui/windows/nameentrydialog.h"
#include "ui/windows/screenwarning.h"
#include "ui/windows/settingsdialog.h"

namespace {

// A control as a reader of the layout finds it: its class, its text, and where it stands in its
// parent ("QLabel 'Pont'@516,112", "QLabel picture@0,0").
QString describe(const QWidget* w) {
    QString s = QString::fromLatin1(w->metaObject()->className()).section(QStringLiteral("::"), -1);
    if (auto* label = qobject_cast<const QLabel*>(w))
        s += label->pixmap().isNull() && !kerbona::ui::showsTiledPicture(label)
                 ? QStringLiteral(" '%1'").arg(label->text())
                 : QStringLiteral(" picture");
    else if (auto* button = qobject_cast<const QAbstractButton*>(w))
        s += QStringLiteral(" '%1'").arg(button->text());
    return s + QStringLiteral("@%1,%2").arg(w->x()).arg(w->y());
}

// A pattern matches a description whole; a '*' in it stands for any text.
bool matches(const QString& pattern, const QString& description) {
    QString expression = QRegularExpression::escape(pattern);
    expression.replace(QStringLiteral("\\*"), QStringLiteral(".*"));
    return QRegularExpression(QRegularExpression::anchoredPattern(expression))
        .match(description)
        .hasMatch();
}

struct MeantOverlap {
    const char* window;
    const char* first;
    const char* second;
    const char* why;
};

// Every overlap the layout means, once.
const MeantOverlap kMeant[] = {
    {"main", "QFrame@606,11", "QToolButton*", "the toolbar's bevel round its four buttons"},
    {"main", "QFrame@416,128", "QLabel picture@496,112",
     "the down arrow's transparent box reaches the score's panel by one pixel"},
    {"main", "QLabel picture@0,1", "SquareButton*", "the squares on the board's picture"},
    // The focused square's frame is a plain widget, the board's only one.
    {"main", "QLabel picture@0,1", "QWidget@*", "the focused square's frame on the board"},
    {"main", "SquareButton*", "QWidget@*", "the focused square's frame round the square"},
    {"main", "QLabel picture@0,0", "QLabel '00:00'@40,16", "the clock on its picture"},
    {"main", "QLabel picture@0,0", "QLabel picture@-8,30", "the hourglass on the clock's picture"},
    {"main", "QLabel picture@0,0", "QLabel 'PAUSE'@136,1", "the pause mark on the clock's picture"},
    {"main", "QLabel picture@0,0", "QLabel '0'@40,8", "the score on its picture"},
    {"main", "QLabel picture@0,0", "QLabel picture@144,24", "the tick on the score's picture"},
    {"clear list", "QLabel 'Biztosan törölni akarja'@56,12", "QLabel 'a legjobbak listáját?'@56,24",
     "the question's two lines share a pixel row of their boxes"},
    {"clear list", "QFrame@168,7", "QLabel picture@169,8", "the bevel round the picture"},
    {"game over", "QFrame@8,8", "QLabel picture@9,9", "the bevel round the picture"},
    {"game over", "QLabel '0'@8,16", "QLabel '0'@6,14", "the score and its shadow"},
    {"name entry", "QFrame@232,8", "QLabel*@233,9", "the bevel round the place's picture"},
    {"name entry", "QFrame@232,8", "QLabel '*'@235,80", "the bevel round the place's picture"},
    {"name entry", "QLabel*@233,9", "QLabel '*'@235,80", "the place on its picture"},
    {"name entry", "QFrame@8,48", "QLineEdit@9,49", "the bevel round the name field"},
    {"settings", "QFrame@304,176", "QLabel picture@305,177", "the bevel round the picture"},
};

bool meant(const QString& window, const QString& a, const QString& b) {
    for (const MeantOverlap& m : kMeant) {
        if (window != QString::fromUtf8(m.window))
            continue;
        const QString first = QString::fromUtf8(m.first), second = QString::fromUtf8(m.second);
        if ((matches(first, a) && matches(second, b)) || (matches(first, b) && matches(second, a)))
            return true;
    }
    return false;
}

// The game's own containers; a Qt control's insides (a table's viewport, a spin box's line
// edit) are its own business.
bool holdsControls(const QWidget* w) {
    return w->isWindow() || qobject_cast<const QGroupBox*>(w) ||
           qobject_cast<const kerbona::ui::BoardPanel*>(w) ||
           QByteArray(w->metaObject()->className()) == "QFrame" ||
           QByteArray(w->metaObject()->className()) == "QWidget";
}

// Every pair of sibling controls that overlap and are not meant to, hidden ones too (the pause
// mark shows later); and the patterns of the table that matched nothing.
QStringList unmeantOverlaps(const QString& window, QWidget* top) {
    QStringList found;
    QList<QWidget*> parents{top};
    for (int i = 0; i < parents.size(); ++i) {
        QList<QWidget*> controls;
        for (QObject* child : parents[i]->children())
            if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) {
                controls << w;
                if (holdsControls(w))
                    parents << w;
            }
        for (int a = 0; a < controls.size(); ++a)
            for (int b = a + 1; b < controls.size(); ++b) {
                if (!controls[a]->geometry().intersects(controls[b]->geometry()))
                    continue;
                const QString first = describe(controls[a]), second = describe(controls[b]);
                if (!meant(window, first, second))
                    found << QStringLiteral("%1 lies over %2 in %3")
                                 .arg(second, first, describe(parents[i]));
            }
    }
    return found;
}

}  // namespace

class Layout : public QObject {
    Q_OBJECT

private:
    static void check(const QString& window, QWidget* top) {
        top->show();
        const QStringList found = unmeantOverlaps(window, top);
        if (!found.isEmpty())
            QFAIL(qPrintable(QStringLiteral("in the %1 window:\n  ").arg(window) +
                             found.join(QStringLiteral("\n  "))));
    }

private slots:
    void noControlLiesOverAnother() {
        kerbona::test::MainWindowFixture game;
        check(QStringLiteral("main"), game.form.get());
        kerbona::ui::SettingsDialog settings(game.inForce);
        settings.ensureBuilt();
        check(QStringLiteral("settings"), &settings);
        kerbona::ui::AboutDialog about;
        about.ensureBuilt();
        check(QStringLiteral("about"), &about);
        kerbona::ui::ClearListDialog clearList;
        clearList.ensureBuilt();
        check(QStringLiteral("clear list"), &clearList);
        kerbona::ui::GameOverDialog gameOver;
        gameOver.ensureBuilt();
        check(QStringLiteral("game over"), &gameOver);
        kerbona::ui::NameEntryDialog nameEntry;
        nameEntry.ensureBuilt();
        check(QStringLiteral("name entry"), &nameEntry);
        kerbona::ui::ScreenWarning warning;
        warning.ensureBuilt();
        check(QStringLiteral("screen warning"), &warning);
    }

    // The checker finds what it is there for: a check box laid 5 px over "&Hang".
    void aControlMovedOverAnotherIsFound() {
        kerbona::data::SettingsInForce inForce;
        kerbona::ui::SettingsDialog settings(inForce);
        settings.ensureBuilt();
        settings.show();
        QVERIFY(unmeantOverlaps(QStringLiteral("settings"), &settings).isEmpty());
        const auto buttons = settings.findChildren<QAbstractButton*>();
        QAbstractButton* hang = nullptr;
        for (QAbstractButton* b : buttons)
            if (b->text() == QStringLiteral("&Hang"))
                hang = b;
        QVERIFY(hang);
        auto* intruder = new QCheckBox(QStringLiteral("&Próba"), hang->parentWidget());
        intruder->setGeometry(hang->x() + hang->width() - 5, hang->y(), 40, hang->height());
        const QStringList found = unmeantOverlaps(QStringLiteral("settings"), &settings);
        QVERIFY2(found.size() == 1, qPrintable(found.join(u'\n')));
        QVERIFY2(found[0].contains(QStringLiteral("'&Próba'")), qPrintable(found[0]));
    }
};

QTEST_MAIN(Layout)
#include "tst_layout.moc"
