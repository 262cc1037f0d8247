/*
 * Wraps a Qt table as a grid of text cells whose leading rows and columns can be marked fixed. The
 * table holds the sizes and texts, while this class keeps the fixed counts and their colour. Look
 * and behaviour are stored per table item, so setters that change the counts or the fixed colour
 * end in restyle(), which brings the existing items up to date. An item comes into being when
 * SetCells first writes a cell.
 */
#include "platform/vcl/grids.h"

#include "platform/rtl/exceptions.h"

#include <QHeaderView>
#include <QTableWidget>

TStringGrid::TStringGrid(TComponent *owner)
    : TWinControl(owner, std::make_unique<QTableWidget>(5, 5))
{
    table()->horizontalHeader()->hide();
    table()->verticalHeader()->hide();
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 320, 120);
    restyle();
}

QTableWidget *TStringGrid::table() const
{
    return static_cast<QTableWidget *>(Widget());
}

int TStringGrid::ColCount() const
{
    return table()->columnCount();
}

void TStringGrid::SetColCount(int v)
{
    // At least one column stays, so the upper bound ColCount() - 1 in SetFixedCols never drops
    // below its lower bound 0.
    table()->setColumnCount(std::max(1, v));
    restyle();
}

int TStringGrid::RowCount() const
{
    return table()->rowCount();
}

void TStringGrid::SetRowCount(int v)
{
    table()->setRowCount(std::max(1, v));
    restyle();
}

void TStringGrid::SetFixedCols(int v)
{
    // At least one column stays scrollable: with 5 columns, a request for 7 gives 4.
    m_fixedCols = std::clamp(v, 0, ColCount() - 1);
    restyle();
}

void TStringGrid::SetFixedRows(int v)
{
    m_fixedRows = std::clamp(v, 0, RowCount() - 1);
    restyle();
}

void TStringGrid::SetFixedColor(TColor v)
{
    m_fixedColor = v;
    restyle();
}

void TStringGrid::SetDefaultColWidth(int v)
{
    m_defaultColWidth = v;
    table()->horizontalHeader()->setDefaultSectionSize(v);
}

void TStringGrid::SetDefaultRowHeight(int v)
{
    m_defaultRowHeight = v;
    table()->verticalHeader()->setDefaultSectionSize(v);
}

int TStringGrid::ColWidths(int col) const
{
    return table()->columnWidth(col);
}

void TStringGrid::SetColWidths(int col, int width)
{
    table()->setColumnWidth(col, width);
}

QString TStringGrid::Cells(int col, int row) const
{
    // The grid addresses cells column first, the table row first. A cell never written has no item
    // and reads as empty text.
    const QTableWidgetItem *item = table()->item(row, col);
    return item ? item->text() : QString();
}

void TStringGrid::SetCells(int col, int row, const QString &text)
{
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
        throw EInvalidOperation(QStringLiteral("Grid index out of range"));
    QTableWidgetItem *item = table()->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        // The table takes ownership of the item here.
        table()->setItem(row, col, item);
        // A new item starts with Qt's default flags, which allow editing; restyling replaces them
        // and colours it if it is fixed.
        restyle();
    }
    item->setText(text);
}

int TStringGrid::Col() const
{
    return table()->currentColumn();
}

int TStringGrid::Row() const
{
    return table()->currentRow();
}

void TStringGrid::restyle()
{
    QTableWidget *t = table();
    const QBrush fixed(ColorToQColor(m_fixedColor));
    for (int r = 0; r < t->rowCount(); ++r)
        for (int c = 0; c < t->columnCount(); ++c)
            if (QTableWidgetItem *item = t->item(r, c)) {
                // With both counts at 1, the whole first row and the whole first column are fixed.
                const bool isFixed = r < m_fixedRows || c < m_fixedCols;
                item->setBackground(isFixed ? fixed : QBrush());
                item->setFlags(isFixed ? Qt::ItemIsEnabled
                                       : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            }
}
