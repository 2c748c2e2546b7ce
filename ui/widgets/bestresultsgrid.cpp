// The best-results table: its fixed cells, its selection and the hidden headers a screen reader
// reads.
#include "ui/widgets/bestresultsgrid.h"

#include <array>
#include <tuple>

#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>

#include "ui/widgets/fittedtext.h"

namespace kerbona::ui {

namespace {

constexpr int kRows = std::tuple_size_v<data::BestResultTable>;
constexpr int kColumns = std::tuple_size_v<data::BestResultTable::value_type>;
constexpr std::array<int, kColumns> kGridWidths = {20, 121, 42, 35, 37};
constexpr int kGridRowHeight = 18;

// Sets a table's header text where it differs, so that an unchanged list sends no change.
void setHeader(QTableWidget* table, Qt::Orientation orientation, int section, const QString& text) {
    const bool horizontal = orientation == Qt::Horizontal;
    QTableWidgetItem* item =
        horizontal ? table->horizontalHeaderItem(section) : table->verticalHeaderItem(section);
    if (item && item->text() == text)
        return;
    if (horizontal)
        table->setHorizontalHeaderItem(section, new QTableWidgetItem(text));
    else
        table->setVerticalHeaderItem(section, new QTableWidgetItem(text));
}

}  // namespace

BestResultsGrid::BestResultsGrid(QWidget* parent) : QTableWidget(kRows, kColumns, parent) {
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFocusPolicy(Qt::NoFocus);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setShowGrid(true);
    setGridStyle(Qt::SolidLine);
    setCornerButtonEnabled(false);
    setItemDelegate(new FittedTextDelegate(this));
    // A Qt section holds its grid line; these sizes leave each cell the width and height it
    // has on the old grid, whose lines lay between the cells, so the rows fill the table exactly.
    for (int c = 0; c < kColumns; ++c)
        setColumnWidth(c, kGridWidths[c] + 1);
    for (int r = 0; r < kRows; ++r)
        setRowHeight(r, kGridRowHeight + 1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    // The selection is drawn highlighted although the table never has the focus.
    QPalette pal = palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    setPalette(pal);

    // The headings and the places have the face of the window the table stands in.
    const QBrush face = parent ? parent->palette().button() : palette().button();
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            auto* item = new QTableWidgetItem;
            if (r == 0 || c == 0) {
                item->setFlags(Qt::ItemIsEnabled);  // fixed: never selected
                item->setBackground(face);
            } else {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            }
            setItem(r, c, item);
        }
    }
    selectRow(selectedRow_);
    // The table never has the focus, so no cell is current: a current cell would be reported
    // focused beside the square that really is.
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && !reading_)
                    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
            });
    // A click on a fixed cell would clear the selection; the old grid kept the selected row.
    connect(this, &QTableWidget::itemSelectionChanged, this, [this] {
        const auto ranges = selectedRanges();
        if (ranges.isEmpty()) {
            const QSignalBlocker block(this);
            selectRow(selectedRow_);
        } else {
            selectedRow_ = ranges.first().topRow();
        }
    });
}

void BestResultsGrid::enterByKeyboard() {
    reading_ = true;
    setFocus(Qt::ShortcutFocusReason);
    // Then the current cell, the selected row's place, which a screen reader reads with its row.
    selectionModel()->setCurrentIndex(model()->index(selectedRow_, 0),
                                      QItemSelectionModel::NoUpdate);
}

void BestResultsGrid::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        emit left();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void BestResultsGrid::focusOutEvent(QFocusEvent* event) {
    QTableWidget::focusOutEvent(event);
    reading_ = false;
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void BestResultsGrid::showRows(const data::BestResultTable& rows) {
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            if (r == 0 && c == 0)
                continue;  // never written
            item(r, c)->setText(QString::fromStdString(rows[r][c]));
            // A screen reader reads a row's cells one after the other: each with its heading.
            if (r > 0 && c > 0)
                item(r, c)->setData(Qt::AccessibleTextRole,
                                    QCoreApplication::translate("MainWindow", "%1: %2")
                                        .arg(QString::fromStdString(rows[0][c]),
                                             QString::fromStdString(rows[r][c])));
        }
    }
    // The hidden headers carry the headings and the places for a screen reader: the first row
    // and the first column, as a sighted player reads the table.
    for (int c = 0; c < kColumns; ++c)
        setHeader(this, Qt::Horizontal, c, QString::fromStdString(rows[0][c]));
    for (int r = 0; r < kRows; ++r)
        setHeader(this, Qt::Vertical, r, r == 0 ? QString() : QString::fromStdString(rows[r][0]));
}

}  // namespace kerbona::ui
