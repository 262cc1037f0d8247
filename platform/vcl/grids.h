// A minimal string grid: cells of text, fixed rows and columns in FixedColor.
#pragma once

#include "platform/vcl/controls.h"

// Declared only, so that users of this header don't pull in the Qt table header.
class QTableWidget;

// Keeps no copy of the cell texts or of the row and column counts; those are read from the table
// each time.
class TStringGrid : public TWinControl
{
    Q_OBJECT
    Q_PROPERTY(int ColCount READ ColCount WRITE SetColCount)
    Q_PROPERTY(int RowCount READ RowCount WRITE SetRowCount)
    Q_PROPERTY(int FixedCols READ FixedCols WRITE SetFixedCols)
    Q_PROPERTY(int FixedRows READ FixedRows WRITE SetFixedRows)
    Q_PROPERTY(int FixedColor READ FixedColor WRITE SetFixedColor)
    Q_PROPERTY(int DefaultColWidth READ DefaultColWidth WRITE SetDefaultColWidth)
    Q_PROPERTY(int DefaultRowHeight READ DefaultRowHeight WRITE SetDefaultRowHeight)
public:
    explicit TStringGrid(TComponent *owner);

    int ColCount() const;
    void SetColCount(int v);
    int RowCount() const;
    void SetRowCount(int v);
    int FixedCols() const { return m_fixedCols; }
    void SetFixedCols(int v);
    int FixedRows() const { return m_fixedRows; }
    void SetFixedRows(int v);
    TColor FixedColor() const { return m_fixedColor; }
    void SetFixedColor(TColor v);
    int DefaultColWidth() const { return m_defaultColWidth; }
    void SetDefaultColWidth(int v);
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int v);
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    QString Cells(int col, int row) const;
    // Raises EInvalidOperation outside the grid, whereas Cells gives empty text there.
    void SetCells(int col, int row, const QString &text);
    int Col() const;
    int Row() const;

protected:
    bool ColorsTextArea() const override { return true; }

private:
    // The cast behind this holds because the constructor hands the base class a QTableWidget.
    QTableWidget *table() const;
    // Reapplies background and flags to the existing items; call it after changing anything that
    // decides which cells are fixed or how they look.
    void restyle();
    // Leading columns shown as fixed; the setter keeps it from 0 to ColCount() - 1.
    int m_fixedCols = 1;
    int m_fixedRows = 1;
    TColor m_fixedColor = clBtnFace;
    int m_defaultColWidth = 64;
    int m_defaultRowHeight = 24;
};
