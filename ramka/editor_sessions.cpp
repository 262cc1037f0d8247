/*
 * Keeps a user's open editors as rows of sesja, with id_ holding the record and 0 standing for the
 * list itself. Reading, marking and deleting share one condition on user and library, so they
 * touch the same set of rows.
 */
#include "ramka/editor_sessions.h"

#include "ramka/ramka_services.h"

namespace ramka {

namespace {

// Starts with a space and " from", so the caller puts only "select ..." or "delete" in front and
// may append further " and" terms. Quotes in the name are doubled: a'b.dll is compared as
// 'a''b.dll'.
QString Warunek(const QString &biblioteka)
{
    return QStringLiteral(" from sesja where id_u = ") + QString::number(PobierzIdu())
        + QStringLiteral(" and nazwa_dll = '")
        + QString(biblioteka).replace(QLatin1Char('\''), QLatin1String("''")) + QStringLiteral("'");
}

bool Ustawienie(const char *nazwa)
{
    return PobierzZmienna(QString::fromLatin1(nazwa), QStringLiteral("ALL")).toBool();
}

} // namespace

std::vector<int> storedEditorIds(const QString &moduleLibrary)
{
    std::vector<int> ids;
    auto q = hostQuery(QStringLiteral("select id_") + Warunek(moduleLibrary));
    OtworzDataSet(q.get(), false);
    // A query that did not open gives an empty list, the same as no stored rows.
    if (q->Active())
        for (q->First(); !q->Eof(); q->Next()) {
            const int id = q->FieldByName(QStringLiteral("id_"))->AsInteger();
            if (id > 0)
                ids.push_back(id);
        }
    return ids;
}

void ensureListMarker(const QString &moduleLibrary)
{
    auto q = hostQuery(QStringLiteral("select top 1 id_sesji") + Warunek(moduleLibrary)
        + QStringLiteral(" and id_ = 0 "));
    OtworzDataSet(q.get(), false);
    const bool jest = q->Active() && !q->IsEmpty();
    q->Close();
    if (jest)
        return;
    // The values go in by position: library, id_ 0, user.
    auto wstaw = hostQuery(QStringLiteral("insert into sesja values ('")
        + QString(moduleLibrary).replace(QLatin1Char('\''), QLatin1String("''"))
        + QStringLiteral("', 0, ") + QString::number(PobierzIdu()) + QStringLiteral(")"));
    WykonajZapytanie(wstaw.get(), false);
}

bool sessionRowsGoOnClose()
{
    // With reopening on, one keep-setting alone still gives true; both give false.
    return Ustawienie("cb_run_session")
        && !(Ustawienie("cb_save_session_closing") && Ustawienie("cb_save_session"));
}

void deleteSessionRows(const QString &moduleLibrary)
{
    QString sql = QStringLiteral("delete") + Warunek(moduleLibrary);
    if (moduleLibrary == QLatin1String("discedit.dll"))
        sql += QStringLiteral(" and id_ = 0");
    auto q = hostQuery(sql);
    WykonajZapytanie(q.get(), false);
}

} // namespace ramka
