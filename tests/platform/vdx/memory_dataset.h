// A dataset whose rows a test writes by hand: id, guid, nazwa, kwota. Opening it queries nothing,
// so a million rows cost a moment.
#pragma once

#include "platform/ado/db.h"
#include "platform/rtl/guid.h"

#include <cstdio>
#include <functional>

class MemoryDataSet : public TDataSet
{
public:
    // Row i gets id = ids(i), nazwa "Pozycja <id>", kwota id / 4, and a GUID made from the id.
    explicit MemoryDataSet(
        int rows, std::function<int(int)> ids = [](int i) { return i + 1; })
        : m_rows(rows)
        , m_ids(std::move(ids))
    {
    }

    static TGUID guidOf(int id)
    {
        TGUID g;
        g.D1 = uint32_t(id);
        g.D2 = 0xABCD;
        return g;
    }

protected:
    void OpenCursor(ado::RowStore &rows) override
    {
        rows.setColumns({{QStringLiteral("id"), QStringLiteral("int")},
                         {QStringLiteral("guid"), QStringLiteral("uniqueidentifier")},
                         {QStringLiteral("nazwa"), QStringLiteral("nvarchar(50)")},
                         {QStringLiteral("kwota"), QStringLiteral("float")}});
        char guid[48];
        for (int i = 0; i < m_rows; ++i) {
            const int id = m_ids(i);
            rows.appendEmptyRow();
            rows.setInteger(0, i, id);
            // GUIDToString's form, written cheaply: a million rows are made in a moment.
            std::snprintf(guid, sizeof guid, "{%08X-ABCD-0000-0000-000000000000}", unsigned(id));
            rows.setText(1, i, QString::fromLatin1(guid));
            rows.setText(2, i, QStringLiteral("Pozycja ") + QString::number(id));
            rows.setReal(3, i, id / 4.0);
        }
    }

private:
    int m_rows;
    std::function<int(int)> m_ids;
};
