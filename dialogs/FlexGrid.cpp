#include "dialogs/FlexGrid.h"

#include "platform/os/VbUnits.h"

#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr uint32_t kWindowBackground = 0x80000005u;
constexpr uint32_t kButtonFace = 0x8000000Fu;
// The colour value as set, so a system colour reads back as itself.
constexpr int kVbColourRole = Qt::UserRole + 1;

Qt::Alignment vbAlignment(int alignment)
{
    switch (alignment) {
    case 0:
        return Qt::AlignLeft | Qt::AlignTop;
    case 1:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case 4:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case 7:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

FlexGrid::FlexGrid(QWidget* parent) : QTableWidget(parent)
{
    horizontalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setWordWrap(true);
    setRows(2);
    setCols(2);
}

void FlexGrid::setRows(int rows)
{
    rows = std::max(rows, fixedRows_);
    setRowCount(rows);
    mergeRows_.resize(rows);
    row_ = std::min(row_, rows - 1);
    styleFixedRows();
}

void FlexGrid::setCols(int cols)
{
    setColumnCount(std::max(cols, 1));
    col_ = std::min(col_, columnCount() - 1);
    styleFixedRows();
}

void FlexGrid::setFixedRows(int rows)
{
    fixedRows_ = std::clamp(rows, 0, Rows());
    styleFixedRows();
}

void FlexGrid::setColSel(int col)
{
    // Kept as state only: the cells' own colours show which row is current.
    colSel_ = std::clamp(col, 0, Cols() - 1);
}

QTableWidgetItem* FlexGrid::cell(int row, int col)
{
    if (row < 0 || col < 0 || row >= Rows() || col >= Cols())
        return nullptr;
    QTableWidgetItem* it = item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        if (row < fixedRows_)
            it->setBackground(palette().button());
        setItem(row, col, it);
    }
    return it;
}

QString FlexGrid::TextMatrix(int row, int col) const
{
    const QTableWidgetItem* it = item(row, col);
    return it ? it->text() : QString();
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text)
{
    if (QTableWidgetItem* it = cell(row, col))
        it->setText(text);
    if (row == 0 && fixedRows_ == 1 && col < Cols())
        setHorizontalHeaderItem(col, new QTableWidgetItem(text));
    if (redraw_)
        applyMerges();
}

uint32_t FlexGrid::CellBackColor() const
{
    const QTableWidgetItem* it = item(row_, col_);
    if (!it || !it->data(kVbColourRole).isValid())
        return row_ < fixedRows_ ? kButtonFace : kWindowBackground;
    return it->data(kVbColourRole).toUInt();
}

void FlexGrid::setCellBackColor(uint32_t vbColour)
{
    if (QTableWidgetItem* it = cell(row_, col_)) {
        it->setBackground(kzos::vbColorToQColor(vbColour, palette()));
        it->setData(kVbColourRole, vbColour);
    }
}

bool FlexGrid::CellFontBold() const
{
    const QTableWidgetItem* it = item(row_, col_);
    return it && it->font().bold();
}

void FlexGrid::setCellFontBold(bool bold)
{
    if (QTableWidgetItem* it = cell(row_, col_)) {
        QFont f = font();
        f.setBold(bold);
        it->setFont(f);
    }
}

void FlexGrid::setCellAlignment(int alignment)
{
    if (QTableWidgetItem* it = cell(row_, col_))
        it->setTextAlignment(vbAlignment(alignment));
}

void FlexGrid::setColAlignment(int col, int alignment)
{
    for (int r = 0; r < Rows(); ++r) {
        if (QTableWidgetItem* it = cell(r, col))
            it->setTextAlignment(vbAlignment(alignment));
    }
}

bool FlexGrid::MergeRow(int row) const
{
    return row >= 0 && row < mergeRows_.size() && mergeRows_[row];
}

void FlexGrid::setMergeRow(int row, bool merge)
{
    if (row >= 0 && row < mergeRows_.size())
        mergeRows_[row] = merge;
    if (redraw_)
        applyMerges();
}

int FlexGrid::RowHeight(int row) const
{
    return kzos::pixelsToTwips(rowHeight(row));
}

void FlexGrid::setRowHeight(int row, int twips)
{
    QTableWidget::setRowHeight(row, std::max(1, kzos::twipsToPixels(twips)));
}

int FlexGrid::ColWidth(int col) const
{
    return kzos::pixelsToTwips(columnWidth(col));
}

void FlexGrid::setColWidth(int col, int twips)
{
    setColumnWidth(col, std::max(0, kzos::twipsToPixels(twips)));
}

int FlexGrid::HeightTwips() const
{
    return kzos::pixelsToTwips(height());
}
int FlexGrid::WidthTwips() const
{
    return kzos::pixelsToTwips(width());
}

int FlexGrid::TopRow() const
{
    return std::max(0, rowAt(0));
}

void FlexGrid::setTopRow(int row)
{
    row = std::clamp(row, 0, std::max(0, Rows() - 1));
    // The scroll range follows the rows only once the view has laid them out.
    updateGeometries();
    scrollTo(model()->index(row, 0), QAbstractItemView::PositionAtTop);
}

bool FlexGrid::RowIsVisible(int row) const
{
    const int y = rowViewportPosition(row);
    return y >= 0 && y + rowHeight(row) <= viewport()->height();
}

void FlexGrid::setRedraw(bool on)
{
    redraw_ = on;
    setUpdatesEnabled(on);
    if (on)
        applyMerges();
}

void FlexGrid::styleFixedRows()
{
    // One fixed row is the column header, so it stays in view while the rows scroll.
    const bool headerRow = fixedRows_ == 1 && Rows() > 1;
    horizontalHeader()->setVisible(headerRow);
    for (int r = 0; r < Rows(); ++r)
        setRowHidden(r, headerRow && r == 0);
    if (headerRow) {
        for (int c = 0; c < Cols(); ++c)
            setHorizontalHeaderItem(c, new QTableWidgetItem(TextMatrix(0, c)));
    }
    for (int r = 0; r < std::min(fixedRows_, Rows()); ++r) {
        for (int c = 0; c < Cols(); ++c) {
            QTableWidgetItem* it = cell(r, c);
            if (it && it->background().style() == Qt::NoBrush)
                it->setBackground(palette().button());
        }
    }
}

void FlexGrid::applyMerges()
{
    clearSpans();
    if (mergeMode_ == 0)
        return;
    for (int r = 0; r < Rows(); ++r) {
        if (!MergeRow(r))
            continue;
        int start = 0;
        for (int c = 1; c <= Cols(); ++c) {
            if (c == Cols() || TextMatrix(r, c) != TextMatrix(r, start) || TextMatrix(r, start).isEmpty()) {
                if (c - start > 1 && !TextMatrix(r, start).isEmpty())
                    setSpan(r, start, 1, c - start);
                start = c;
            }
        }
    }
}
