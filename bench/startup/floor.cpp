// The floor for the game's start-up: the main window's content as plain Qt widgets, no more.
//
// The same widgets in the same places and sizes as the game's window, with the same fonts and
// texts: 100 tool buttons for the squares, the two panels with the clock and the score, the
// captions, the four toolbar buttons, the best-results table filled with the default list, and
// the three menus with their items and keys. Left out is all the game adds to that content:
// pictures, icons, files, sound, the dialogs and the game itself. A start-up at or below this
// one costs nothing beyond what the window shows.
#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QToolButton>

#include "data/hitlist.h"

namespace {

// The game's font choice: MS Sans Serif where it is installed, else its metric stand-ins.
QFont gameFont(int pixelSize = 11, bool bold = false) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QLabel* textLabel(QWidget* parent, const QString& text, QRect geometry, const QFont& font,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setGeometry(geometry);
    label->setAlignment(alignment);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A sunken 2-px edge with a raised 1-px bevel inside; returns the inside.
QFrame* edgedPanel(QWidget* parent, QRect geometry) {
    auto* edge = new QFrame(parent);
    edge->setGeometry(geometry);
    edge->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    auto* inside = new QFrame(edge);
    inside->setGeometry(2, 2, geometry.width() - 4, geometry.height() - 4);
    inside->setFrameStyle(QFrame::Panel | QFrame::Raised);
    return inside;
}

void buildBoard(QWidget* client) {
    auto* panel = new QFrame(client);
    panel->setGeometry(8, 7, 402, 401);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    for (int row = 0; row < 10; ++row) {
        for (int col = 0; col < 10; ++col) {
            auto* square = new QToolButton(panel);
            square->setGeometry(col * 40, row * 40, 40, 40);
            square->setFocusPolicy(Qt::NoFocus);
        }
    }
}

void buildPanels(QWidget* client) {
    QFrame* time = edgedPanel(client, {416, 8, 177, 74});
    textLabel(time, QStringLiteral("00:00"), {40, 16, 94, 37}, gameFont(32, true), Qt::AlignCenter);
    textLabel(time, QStringLiteral("PAUSE"), {136, 1, 41, 17}, gameFont())->hide();
    QFrame* score = edgedPanel(client, {416, 128, 177, 57});
    textLabel(score, QStringLiteral("0"), {40, 8, 94, 36}, gameFont(32, true), Qt::AlignCenter);
    textLabel(client, QStringLiteral("Idő"), {474, 85, 19, 13}, gameFont(11, true));
    textLabel(client, QStringLiteral("Pontszám"), {516, 112, 55, 13}, gameFont(11, true));
}

void buildToolbar(QWidget* client) {
    auto* bevel = new QFrame(client);
    bevel->setGeometry(606, 11, 75, 177);
    bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    const QString captions[4] = {QStringLiteral("&Új játék"), QStringLiteral("S&zünet"),
                                 QStringLiteral("&Beállítások"), QStringLiteral("&Kilépés")};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QToolButton(client);
        button->setGeometry(611, 16 + 42 * i, 65, 41);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setText(captions[i]);
        button->setFocusPolicy(Qt::NoFocus);
    }
}

void buildTable(QWidget* client) {
    constexpr int kWidths[5] = {20, 121, 42, 35, 37};
    auto* table = new QTableWidget(11, 5, client);
    table->setGeometry(416, 194, 265, 213);
    table->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setWordWrap(false);
    for (int c = 0; c < 5; ++c)
        table->setColumnWidth(c, kWidths[c] + 1);
    for (int r = 0; r < 11; ++r)
        table->setRowHeight(r, 19);
    // The rows a first start shows: the default list, made in memory, no file read.
    const kerbona::data::BestResultTable rows =
        kerbona::data::bestResultRows(kerbona::data::defaultBestResults());
    const QBrush face = client->palette().button();
    for (int r = 0; r < 11; ++r) {
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(rows[r][c]));
            if (r == 0 || c == 0) {  // the headings and the places, never selected
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(face);
            }
            table->setItem(r, c, item);
        }
    }
    // The first result row drawn highlighted, as the game shows it without the focus.
    QPalette pal = table->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    table->setPalette(pal);
    table->selectRow(1);
}

void buildMenus(QMenuBar* bar) {
    QMenu* game = bar->addMenu(QStringLiteral("Já&ték"));
    game->addAction(QStringLiteral("&Új játék"))->setShortcut(Qt::Key_F2);
    QAction* pause = game->addAction(QStringLiteral("&Szünet / indítás"));
    pause->setShortcut(Qt::Key_F3);
    pause->setCheckable(true);
    game->addAction(QStringLiteral("Játék &vége"))->setShortcut(Qt::Key_F10);
    game->addSeparator();
    game->addAction(QStringLiteral("&Kilépés"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* settings = bar->addMenu(QStringLiteral("B&eállítások"));
    settings->addAction(QStringLiteral("Ált&alános beállítások..."))->setShortcut(Qt::Key_F9);
    settings->addSeparator();
    settings->addAction(QStringLiteral("Legjobbak listájának &törlése..."));

    QMenu* help = bar->addMenu(QStringLiteral("&Súgó"));
    help->addAction(QStringLiteral("&Témakörök..."))->setShortcut(Qt::Key_F1);
    help->addSeparator();
    help->addAction(QStringLiteral("&Névjegy..."));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint);
    window.setFont(gameFont());

    auto* client = new QWidget(&window);
    client->setFixedSize(684, 410);
    window.setCentralWidget(client);
    buildBoard(client);
    buildPanels(client);
    buildToolbar(client);
    buildTable(client);
    buildMenus(window.menuBar());
    // The menu bar's height plus the client area, fixed.
    window.layout()->setSizeConstraint(QLayout::SetFixedSize);

    window.show();
    return app.exec();
}
