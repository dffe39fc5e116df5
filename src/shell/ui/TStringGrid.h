#pragma once
// A grid of text cells addressed by (column, row) with the rows counted from the top; with
// one fixed row, row 0 is the title row. Row keys shared by the editing windows:
// Insert adds a row at the current row, Ctrl+Delete removes the current row (the only data
// row is emptied instead), Shift+Up / Shift+Down swap the current row with its neighbour,
// and optionally Down on the last row appends a row. New rows take the newRowCells texts.
#include <QStringList>
#include <QTableWidget>

namespace ae::ui {

class TStringGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* parent = nullptr);
    TStringGrid(int colCount, int rowCount, int fixedRows, QWidget* parent = nullptr);

    int fixedRows() const { return fixedRows_; }
    void setFixedRows(int n);  // 0 or 1
    int colCount() const { return columnCount(); }
    void setColCount(int n) { setColumnCount(n); }
    // Rows including the fixed row.
    int gridRowCount() const { return rowCount() + fixedRows_; }
    void setGridRowCount(int n);
    int dataRowCount() const { return rowCount(); }

    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);
    // The current row counted like cell rows (fixed row included); -1 without one.
    int currentGridRow() const;
    void setCurrentGridRow(int row);
    QStringList rowCells(int row) const;

    void setRowKeys(bool on) { rowKeys_ = on; }
    void setAppendOnDown(bool on) { appendOnDown_ = on; }
    // Texts of a new row by column; missing columns stay empty.
    void setNewRowCells(const QStringList& cells) { newRow_ = cells; }

    // The row operations behind the keys, by data row index.
    void insertRowAt(int dataRow);
    void deleteRowAt(int dataRow);
    void swapRows(int a, int b);
    void appendRow();
    // One row left, filled with the new-row texts (or empty).
    void resetRows();

signals:
    void rowsChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillNewRow(int dataRow);

    int fixedRows_ = 1;
    bool rowKeys_ = true;
    bool appendOnDown_ = false;
    QStringList newRow_;
};

}  // namespace ae::ui
