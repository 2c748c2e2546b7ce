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
    void showRows(const data::BestResultTable& rows);

    // Takes the keyboard's focus, on the selected row, for a screen reader to read the table;
    // the table is no stop of the Tab order. Escape gives the focus back.
    void enterByKeyboard();

signals:
    void left();  // Escape while reading

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int selectedRow_ = 1;
    bool reading_ = false;
};

}  // namespace kerbona::ui
