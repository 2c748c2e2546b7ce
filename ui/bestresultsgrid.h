// The best-results table of the main window: the headings, the places and the ten results, in
// cells of the old grid's sizes, with one result row always selected.
#pragma once

#include <QTableWidget>
#include <QWidget>

#include "data/hitlist.h"

namespace kerbona::ui {

class BestResultsGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit BestResultsGrid(QWidget* parent = nullptr);

    // Shows the table's cells; an unchanged text, cell or header, sends the screen reader nothing.
    void showRows(const data::HitListTable& rows);

private:
    int selectedRow_ = 1;
};

}  // namespace kerbona::ui
