/*
 * Presents a QTableWidget as a grid whose title row is counted as row 0, although the table keeps
 * that row in its horizontal header. With one fixed row, grid row 3 is table row 2. Cell access
 * and the current grid row use grid rows, while inserting, deleting and swapping use data rows, so
 * fixedRows_ is added or subtracted wherever the two meet. The key handler calls the row
 * operations, which emit rowsChanged when done.
 */
#include "shell/ui/TStringGrid.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace ae::ui {

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(parent) {
    verticalHeader()->hide();
    setFixedRows(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

TStringGrid::TStringGrid(int colCount, int rowCount, int fixedRows, QWidget* parent) : TStringGrid(parent) {
    setColumnCount(colCount);
    // Must come before the row count, which subtracts the fixed row: five rows with one fixed
    // leave four data rows.
    setFixedRows(fixedRows);
    setGridRowCount(rowCount);
}

void TStringGrid::setFixedRows(int n) {
    fixedRows_ = n > 0 ? 1 : 0;
    horizontalHeader()->setVisible(fixedRows_ == 1);
}

void TStringGrid::setGridRowCount(int n) {
    const int rows = n - fixedRows_;
    setRowCount(rows < 0 ? 0 : rows);
}

QString TStringGrid::cell(int col, int row) const {
    if (col < 0 || col >= columnCount()) return {};
    if (row < fixedRows_) {
        const QTableWidgetItem* h = horizontalHeaderItem(col);
        return h ? h->text() : QString();
    }
    const QTableWidgetItem* it = item(row - fixedRows_, col);
    return it ? it->text() : QString();
}

void TStringGrid::setCell(int col, int row, const QString& text) {
    if (col < 0 || col >= columnCount() || row < 0 || row >= gridRowCount()) return;
    if (row < fixedRows_) {
        setHorizontalHeaderItem(col, new QTableWidgetItem(text));
        return;
    }
    // Items are created when a cell first gets a text, and the table owns them; a cell without an
    // item reads as empty.
    if (QTableWidgetItem* it = item(row - fixedRows_, col)) {
        it->setText(text);
    } else {
        setItem(row - fixedRows_, col, new QTableWidgetItem(text));
    }
}

int TStringGrid::currentGridRow() const {
    const int r = currentRow();
    return r < 0 ? -1 : r + fixedRows_;
}

void TStringGrid::setCurrentGridRow(int row) {
    const int col = currentColumn() < 0 ? 0 : currentColumn();
    setCurrentCell(row - fixedRows_, col);
}

QStringList TStringGrid::rowCells(int row) const {
    QStringList cells;
    for (int c = 0; c < columnCount(); ++c) cells << cell(c, row);
    return cells;
}

void TStringGrid::fillNewRow(int dataRow) {
    for (int c = 0; c < columnCount(); ++c)
        setCell(c, dataRow + fixedRows_, c < newRow_.size() ? newRow_[c] : QString());
}

void TStringGrid::insertRowAt(int dataRow) {
    // An index out of range means append.
    if (dataRow < 0 || dataRow > rowCount()) dataRow = rowCount();
    insertRow(dataRow);
    fillNewRow(dataRow);
    emit rowsChanged();
}

void TStringGrid::deleteRowAt(int dataRow) {
    if (dataRow < 0 || dataRow >= rowCount()) return;
    // The last data row is emptied in place, without the new-row texts, so the grid keeps a row to
    // type in.
    if (rowCount() == 1) {
        for (int c = 0; c < columnCount(); ++c) setCell(c, fixedRows_, QString());
    } else {
        removeRow(dataRow);
    }
    emit rowsChanged();
}

// Exchanges the texts only; the current cell stays where it is, and the key handler moves it
// afterwards.
void TStringGrid::swapRows(int a, int b) {
    if (a < 0 || b < 0 || a >= rowCount() || b >= rowCount() || a == b) return;
    for (int c = 0; c < columnCount(); ++c) {
        const QString ta = cell(c, a + fixedRows_);
        setCell(c, a + fixedRows_, cell(c, b + fixedRows_));
        setCell(c, b + fixedRows_, ta);
    }
    emit rowsChanged();
}

void TStringGrid::appendRow() { insertRowAt(rowCount()); }

void TStringGrid::resetRows() {
    setRowCount(0);
    setRowCount(1);
    fillNewRow(0);
    emit rowsChanged();
}

void TStringGrid::keyPressEvent(QKeyEvent* event) {
    // Other modifier bits, such as the keypad's, are masked out so that they don't defeat the
    // comparisons below.
    const auto mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int row = currentRow();
    const int col = currentColumn() < 0 ? 0 : currentColumn();
    if (rowKeys_) {
        if (event->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
            insertRowAt(row < 0 ? 0 : row);
            setCurrentCell(row < 0 ? 0 : row, col);
            return;
        }
        if (event->key() == Qt::Key_Delete && mods == Qt::ControlModifier) {
            deleteRowAt(row);
            // Needed after deleting the bottom row: with four rows and row 3 removed, the current
            // row becomes 2.
            if (row >= rowCount()) setCurrentCell(rowCount() - 1, col);
            return;
        }
        if (event->key() == Qt::Key_Up && mods == Qt::ShiftModifier) {
            if (row > 0) {
                swapRows(row, row - 1);
                setCurrentCell(row - 1, col);
            }
            // The key is consumed on the top row too, so the base class doesn't handle it.
            return;
        }
        if (event->key() == Qt::Key_Down && mods == Qt::ShiftModifier) {
            if (row >= 0 && row + 1 < rowCount()) {
                swapRows(row, row + 1);
                setCurrentCell(row + 1, col);
            }
            return;
        }
    }
    // In an empty grid both sides are -1, so Down creates the first row.
    if (appendOnDown_ && event->key() == Qt::Key_Down && mods == Qt::NoModifier && row == rowCount() - 1) {
        appendRow();
        setCurrentCell(rowCount() - 1, col);
        return;
    }
    QTableWidget::keyPressEvent(event);
}

}  // namespace ae::ui
