// How the windows are drawn and placed: group frames, hint numbers, full names in the table,
// one font across boxes and menus, centring on the screen.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "data/settingsinforce.h"
#include "dialogdriver.h"
#include "mainwindowfixture.h"
#include "ui/base/gamefont.h"
#include "ui/base/pictures.h"
#include "ui/widgets/groupframe.h"
#include "ui/windows/aboutdialog.h"
#include "ui/windows/gameoverdialog.h"
#include "ui/windows/messagebox.h"
#include "ui/windows/settingsdialog.h"

using namespace kerbona;
using namespace kerbona::test;

namespace {

// Draws the game's windows and checks the result by pixels, geometry and fonts rather than by
// stored pictures. The pixel tests grab a widget into an image and pass it through the helpers
// here, which turn colours into brightness and brightness into rows of lines or heights of ink.
// The other tests read geometry and fonts from the built widgets directly. Tests of modal boxes
// collect their findings while the box is open. The tests share only the application style, set
// before the first of them; the windows are built afresh in each.
double luminance(QRgb c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        // The sRGB curve is undone before the channels are weighted, so the result is linear
        // light: black gives 0, white gives 1. The thresholds used further down are on this scale,
        // not on the 0 to 255 one.
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The rows of the image (within the columns given) where most pixels are darker than the face.
QList<int> darkRows(const QImage& image, int fromX, int toX) {
    // Columns run from fromX up to but not including toX. An empty range would make every row
    // count as dark, since 0 >= 0 holds, so callers must pass a real width.
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        int dark = 0;
        for (int x = fromX; x < toX; ++x)
            dark += luminance(image.pixel(x, y)) < 0.45 ? 1 : 0;
        // Eight tenths in whole numbers: of 100 columns at least 80 must be dark. A frame line
        // passes even with a few light pixels at its ends, while text does not fill a row that
        // densely.
        if (dark * 10 >= (toX - fromX) * 8)
            rows.append(y);
    }
    return rows;
}

// How far up and down the ink of the rightmost few columns reaches: a letter's stroke spans
// most of a capital's height, the dots of an ellipsis one or two pixels.
int inkHeightAtRightEnd(const QImage& cell) {
    // Scans from the right edge inwards. The break leaves only the inner loop; the outer one stops
    // because right is no longer negative.
    int right = -1;
    for (int x = cell.width() - 1; x >= 0 && right < 0; --x)
        for (int y = 0; y < cell.height(); ++y)
            if (luminance(cell.pixel(x, y)) < 0.3) {
                right = x;
                break;
            }
    // A cell without any ink has height 0, which fails a caller's minimum.
    if (right < 0)
        return 0;
    int top = cell.height();
    int bottom = -1;
    // The last inked column and up to two before it, cut off at the image's left edge. One column
    // alone could catch just the tip of a slanted stroke, such as that of a W.
    for (int x = std::max(0, right - 2); x <= right; ++x)
        for (int y = 0; y < cell.height(); ++y)
            if (luminance(cell.pixel(x, y)) < 0.3) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Both ends are inclusive: ink from row 4 to row 11 is 8 pixels high.
    return bottom - top + 1;
}

}  // namespace

class LookTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. A fixed style keeps frames and margins the same whatever the
    // desktop's default is; the application takes ownership of the style object.
    void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

    void groupFramesRunThroughTheirCaptions() {
        WorkingDirectory cwd;
        data::SettingsInForce inForce;
        ui::SettingsDialog options(inForce);
        // The groups are child widgets, so they have to be built before findChildren() can collect
        // them.
        options.ensureBuilt();
        ui::GameOverDialog gameOver;
        gameOver.ensureBuilt();
        options.show();
        gameOver.show();
        const QList<QGroupBox*> groups =
            options.findChildren<QGroupBox*>() + gameOver.findChildren<QGroupBox*>();
        // Guards the loop below: a group that went missing would otherwise simply not be checked.
        QCOMPARE(groups.size(), 5);
        for (QGroupBox* group : groups) {
            const QString name = group->title();
            const QImage image = group->grab().toImage();
            const int textHeight = group->fontMetrics().height();
            // The top line, drawn right of the caption, runs through the caption's middle.
            const int captionEnd = 8 + group->fontMetrics().horizontalAdvance(group->title());
            // Starts right of the caption and stops short of the right border, so neither letters
            // nor the corner blur the search for the line.
            const QList<int> rows = darkRows(image, captionEnd + 4, group->width() - 4);
            QVERIFY2(!rows.isEmpty(), qPrintable(name));
            const int line = rows.first();
            // With a text height of 14 the line may lie on rows 5 to 8. The slack takes up
            // rounding in the font's metrics.
            QVERIFY2(line >= textHeight / 2 - 2 && line <= textHeight / 2 + 1,
                     qPrintable(QStringLiteral("%1: top line at %2").arg(name).arg(line)));
            // Every control of the group lies inside its frame, clear of the lines.
            const QRect inside = group->rect().adjusted(2, line + 2, -2, -2);
            // Direct children only: geometry() is relative to the parent, so deeper widgets would
            // be measured in another coordinate system.
            for (QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                QVERIFY2(
                    inside.contains(child->geometry()),
                    qPrintable(name + QStringLiteral(": ") + child->metaObject()->className()));
            }
        }
    }

    void radioItemsShareTheirGroupsHeight() {
        WorkingDirectory cwd;
        data::SettingsInForce inForce;
        ui::SettingsDialog options(inForce);
        options.ensureBuilt();
        const QRect player = options.playerFirstRadio->geometry();
        const QRect computer = options.computerFirstRadio->geometry();
        QCOMPARE(player.height(), computer.height());
        // QRect::bottom() is the last row inside the rectangle, so the next row down is where the
        // second item must start: no gap and no overlap.
        QCOMPARE(computer.top(), player.bottom() + 1);
        // The two rows fill the box below the caption, evenly above and below.
        const int below = options.firstMoveGroup->height() - computer.bottom();
        // As bottom() is inclusive, a box 50 high with the item ending on row 45 gives 5, which is
        // 4 free rows.
        QVERIFY2(below >= 3 && below <= 8, qPrintable(QString::number(below)));
        QVERIFY(player.center().y() > options.firstMoveGroup->height() / 4);
        QVERIFY(computer.center().y() > options.firstMoveGroup->height() / 2);
    }

    void whiteHintNumbersStandOutFromTheSilverFace() {
        MainWindowFixture f;  // the computer opens on (5, 5) and marks the squares it reaches
        ui::SquareButton* hint = f.square(3, 4);
        // Hints come with a check tick some time after the opening, hence the wait. (3, 4) is a
        // knight's move from (5, 5): two rows and one column.
        QTRY_COMPARE(hint->captionColour(), QColor(Qt::white));
        QVERIFY(!hint->text().isEmpty());
        const QImage image = hint->grab().toImage();
        // Inside the bevel: the near-white pixels are the figures; the pixels that touch them
        // and are not figures are their edge, which must be dark enough to read against.
        const QRect inner = image.rect().adjusted(3, 3, -3, -3);
        auto isFigure = [&](int x, int y) { return luminance(image.pixel(x, y)) >= 0.8; };
        double edgeSum = 0;
        int edges = 0;
        int figures = 0;
        for (int y = inner.top(); y <= inner.bottom(); ++y) {
            for (int x = inner.left(); x <= inner.right(); ++x) {
                if (!isFigure(x, y))
                    continue;
                ++figures;
                // The four direct neighbours. The first pair names the type, which the bare braces
                // after it rely on. An edge pixel that touches two figure pixels is counted twice
                // and so weighs more in the average.
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    if (!isFigure(x + dx, y + dy)) {
                        edgeSum += luminance(image.pixel(x + dx, y + dy));
                        ++edges;
                    }
                }
            }
        }
        // Has to come before the division: without figures there are no edges, and the average
        // would be 0 / 0.
        QVERIFY2(figures >= 5, "the white figures were found");
        // The usual contrast ratio, (lighter + 0.05) / (darker + 0.05), with pure white taken as
        // the lighter side. To reach 4.5 the edge may average at most about 0.18.
        const double contrast = (1.0 + 0.05) / (edgeSum / edges + 0.05);
        QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("contrast %1 : 1").arg(contrast)));
    }

    void fullLengthNamesFitTheNameColumn_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("Hungarian capitals") << QStringLiteral("ŐŰÁÉÚŐŰÁÉÚŐŰÁÉÚŐŰÁÉ");
        QTest::newRow("widest letter") << QStringLiteral("WWWWWWWWWWWWWWWWWWWW");
        QTest::newRow("mixed") << QStringLiteral("Árvíztűrő Tükörfúrógé");
    }
    void fullLengthNamesFitTheNameColumn() {
        QFETCH(QString, name);
        // Cuts the samples to 20 characters; the mixed one has 21 and loses its last.
        name.truncate(20);
        MainWindowFixture f;
        QTableWidget* grid = f.form->bestResultsGrid;
        // Row 0 holds the headings and column 1 the names. Row 1 is selected after start-up, so
        // row 2 is used, where the text has its ordinary colours.
        grid->item(2, 1)->setText(name);
        const QRect cell = grid->visualItemRect(grid->item(2, 1));
        QCOMPARE(cell.width(), 121);
        // The last letter is drawn whole at the cell's right end, not an ellipsis.
        const QImage image = grid->viewport()->grab(cell).toImage();
        QVERIFY2(inkHeightAtRightEnd(image) >= 6, "the name ends in a letter, not in \"…\"");
        // In the table's own family and size.
        QCOMPARE(QFontInfo(grid->font()).family(), QFontInfo(ui::gameFont()).family());
        QCOMPARE(grid->font().pixelSize(), 11);
    }

    void messageBoxesUseTheGameFontAndOkGlyph() {
        QWidget owner;
        QString family;
        int pixelSize = 0;
        bool glyph = false;
        QString title;
        QString text;
        bool centred = false;
        // Queued before the box opens, because showMessage() does not return until it is closed.
        // The lambda only records: a failed check in there would leave the lambda, not the test.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;  // the checks below then fail
            title = box->windowTitle();
            text = box->text();
            const QLabel* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            // Without the label the family stays empty and the comparison below fails.
            if (label) {
                family = QFontInfo(label->font()).family();
                pixelSize = label->font().pixelSize();
            }
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            const QImage shown = ok->icon().pixmap(16, 16).toImage();
            const QImage ours =
                ui::glyphIcon(QStringLiteral(":/art/glyph-ok.svg")).pixmap(16, 16).toImage();
            // Two null images compare equal, so a missing icon has to be ruled out separately.
            glyph = !shown.isNull() && shown == ours;
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            // Two pixels of slack for halving odd sizes: a centre off by (1, 1) still passes.
            centred = (box->frameGeometry().center() - screen.center()).manhattanLength() <= 2;
            // Ends the modal loop, so that showMessage() returns and the checks can run.
            box->done(QMessageBox::Ok);
        });
        ui::showMessage(&owner, QMessageBox::Critical, QStringLiteral("Kerbona"),
                        QStringLiteral("Nem sikerült."));
        QCOMPARE(title, QStringLiteral("Kerbona"));
        QCOMPARE(text, QStringLiteral("Nem sikerült."));
        QCOMPARE(family, QFontInfo(ui::gameFont()).family());
        QCOMPARE(pixelSize, 11);
        QVERIFY2(glyph, "the OK button carries the game's own glyph");
        QVERIFY2(centred, "centred on the screen, not over its owner");
    }

    void menusAndTableUseTheWindowsFont() {
        MainWindowFixture f;
        const QFont font = ui::gameFont();
        for (QMenu* menu :
             {f.form->gameMenu, f.form->settingsMenu, f.form->helpMenu, f.form->bestResultsMenu}) {
            QCOMPARE(menu->font().pixelSize(), 11);
            QCOMPARE(QFontInfo(menu->font()).family(), QFontInfo(font).family());
            // The stretch is compared on its own, as two fonts can agree in family and size and
            // still differ in width.
            QCOMPARE(menu->font().stretch(), font.stretch());
        }
        QCOMPARE(f.form->bestResultsGrid->font().stretch(), font.stretch());
    }

    void settingsAreCentredEveryTimeTheOthersOnlyTheFirstTime() {
        WorkingDirectory cwd;
        data::SettingsInForce inForce;
        ui::SettingsDialog options(inForce);
        options.ensureBuilt();
        ui::AboutDialog about;
        about.ensureBuilt();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The list type is spelled out because the two pointers have different types, which could
        // not be deduced to one.
        for (QDialog* dialog : std::initializer_list<QDialog*>{&options, &about}) {
            execWith(*dialog, [&] {
                QVERIFY((dialog->frameGeometry().center() - screen.center()).manhattanLength() <=
                        2);
                // Moves the open dialog away by 40 + 30 = 70 in manhattan length, far beyond the
                // slack of 2, so that the second opening can tell a new centring from a kept
                // place.
                dialog->windowHandle()->setPosition(dialog->windowHandle()->position() +
                                                    QPoint(40, 30));
                // The window system may carry out the move later; closing before it has would lose
                // the new place.
                QTRY_VERIFY(dialog->frameGeometry().center() != screen.center());
            });
        }
        QPoint optionsAgain;
        QPoint aboutAgain;
        execWith(options, [&] { optionsAgain = options.frameGeometry().center(); });
        execWith(about, [&] { aboutAgain = about.frameGeometry().center(); });
        QVERIFY((optionsAgain - screen.center()).manhattanLength() <= 2);
        // The place it was dragged to is kept: about 70 from the centre, give or take the slack.
        QVERIFY((aboutAgain - screen.center()).manhattanLength() > 40);
    }

    void dialogsFollowTheMainWindowsScreenNotItsPlace() {
        MainWindowFixture f;
        // In the corner the main window's own centre is clearly not the screen's, so a dialog
        // centred over its parent would fail below.
        f.form->move(0, 0);
        ui::AboutDialog about(f.form.get());
        about.ensureBuilt();
        const QRect screen = f.form->screen()->availableGeometry();
        QPoint centre;
        execWith(about, [&] { centre = about.frameGeometry().center(); });
        QVERIFY((centre - screen.center()).manhattanLength() <= 2);
    }
};

// The class is declared in a .cpp file, so the code moc generates for it has to be included after
// it; without that the program does not link.
QTEST_MAIN(LookTest)
#include "tst_look.moc"
