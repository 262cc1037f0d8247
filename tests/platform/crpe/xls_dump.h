// A workbook as readable text, for golden outputs: its digest, each record in the order written
// (page settings, column widths, row heights, formats and cell formats decoded), and each cell
// as libfreexl reads it with the format and alignment its XF gives it. So a changed number format
// or width shows in a diff as that change.
#pragma once

#include <QByteArray>
#include <QString>

QByteArray xlsDump(const QString &file);
