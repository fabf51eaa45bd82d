// A grid with the members the reports drive: a current cell that the cell
// properties act on, texts by row and column, fixed header rows, colours as
// VB colour values, sizes in twips, and rows whose equal neighbouring texts
// merge into one band (shown as spans when redrawing comes back on).
#pragma once

#include <QTableWidget>

#include <cstdint>

class FlexGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent = nullptr);

    int Rows() const { return rowCount(); }
    void setRows(int rows);
    int Cols() const { return columnCount(); }
    void setCols(int cols);
    int FixedRows() const { return fixedRows_; }
    void setFixedRows(int rows);
    int FixedCols() const { return fixedCols_; }
    void setFixedCols(int cols) { fixedCols_ = cols; }

    // The current cell.
    int Row() const { return row_; }
    void setRow(int row) { row_ = row; }
    int Col() const { return col_; }
    void setCol(int col) { col_ = col; }
    int ColSel() const { return colSel_; }
    void setColSel(int col);

    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    QString Text() const { return TextMatrix(row_, col_); }
    void setText(const QString& text) { setTextMatrix(row_, col_, text); }

    uint32_t CellBackColor() const;
    void setCellBackColor(uint32_t vbColour);
    bool CellFontBold() const;
    void setCellFontBold(bool bold);
    // 7: right, vertically centred; 0: left, top; 4: centred.
    void setCellAlignment(int alignment);
    void setColAlignment(int col, int alignment);

    // Merging: 0 never, 2 only along rows marked with MergeRow.
    void setMergeCells(int mode) { mergeMode_ = mode; }
    bool MergeRow(int row) const;
    void setMergeRow(int row, bool merge);

    int RowHeight(int row) const; // twips
    void setRowHeight(int row, int twips);
    int ColWidth(int col) const;
    void setColWidth(int col, int twips);
    int HeightTwips() const;
    int WidthTwips() const;

    int TopRow() const;
    void setTopRow(int row);
    bool RowIsVisible(int row) const;

    bool Redraw() const { return redraw_; }
    void setRedraw(bool on);

private:
    QTableWidgetItem* cell(int row, int col);
    void applyMerges();
    void styleFixedRows();

    int fixedRows_ = 1;
    int fixedCols_ = 0;
    int row_ = 0;
    int col_ = 0;
    int colSel_ = 0;
    int mergeMode_ = 0;
    QVector<bool> mergeRows_;
    bool redraw_ = true;
};
