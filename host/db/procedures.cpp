// The database's stored procedures, as native bodies in the data layer's registry. Every
// statement a body runs goes through the calling connection (and its transaction).
#include "host/db/procedures.h"

#include "host/db/procedure_support.h"

#include "platform/ado/procedures.h"
#include "platform/rtl/hooks.h"

#include <QStringList>
#include <mutex>
#include <sqlite3.h>

namespace hostdb {

namespace {

using ado::NamedValues;
using ado::ProcedureCall;
using ado::ProcedureParameter;
using namespace support;

// Table and column names cannot be bound as values, so they are quoted into the text. A double
// quote inside the name is doubled, which keeps the whole name one identifier: a"b becomes "a""b".
QString Quoted(const QString &name)
{
    // replace() changes the string it is called on, hence the copy of the const argument.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\""))
        + QLatin1Char('"');
}

// The rows of a query run by a procedure body on the calling connection.
std::vector<std::vector<Variant>> Query(
    ProcedureCall &call, const QString &sql, const NamedValues &parameters)
{
    // RunSql fills the store, and the rows are turned into Variants only after it has returned.
    ado::RowStore store;
    call.Connection().RunSql(
        sql,
        [&](sqlite3_stmt *statement) {
            // The loop follows the placeholders of the statement, numbered from 1, and not the
            // given list. An entry the statement does not mention is therefore passed over.
            for (int i = 1; i <= sqlite3_bind_parameter_count(statement); ++i) {
                // Both names are compared without their colon and without regard to case, so ":T"
                // in the statement takes the value given as ":t" or "t".
                const QString name
                    = QString::fromUtf8(sqlite3_bind_parameter_name(statement, i)).mid(1);
                // The search does not stop at a match: if the list holds a name twice, the later
                // value is bound last and counts.
                for (const auto &[given, value] : parameters)
                    if (QString(given).remove(QLatin1Char(':')).compare(name, Qt::CaseInsensitive)
                        == 0)
                        ado::bindValue(statement, i, value);
            }
        },
        &store, call.Connection().CommandTimeout());
    // The result is indexed [row][column], with the columns in select-list order. Callers read
    // cells by position, so reordering a select list means changing its reader as well.
    std::vector<std::vector<Variant>> rows(size_t(store.rowCount()));
    for (int r = 0; r < store.rowCount(); ++r)
        for (int c = 0; c < store.columnCount(); ++c)
            rows[size_t(r)].push_back(ado::cellValue(store, c, r, ftUnknown));
    return rows;
}

// The stored name of a table of the main database, or "" when there is none. Names that
// come from a caller are checked here before they are put into a statement.
QString TableName(ProcedureCall &call, const QString &name)
{
    // Only tables match, not views. The answer is the spelling held in the schema and not the
    // caller's text, so callers should go on with the returned name.
    const Variant found
        = call.Scalar(QStringLiteral("select name from main.sqlite_master where type = 'table'"
                                     " and name = :n collate nocase"),
            { { QStringLiteral(":n"), name } });
    return found.IsNull() ? QString() : found.toString();
}

QString ColumnName(ProcedureCall &call, const QString &table, const QString &column)
{
    const Variant found = call.Scalar(QStringLiteral("select name from pragma_table_info(:t)"
                                                     " where name = :c collate nocase"),
        { { QStringLiteral(":t"), table }, { QStringLiteral(":c"), column } });
    return found.IsNull() ? QString() : found.toString();
}

// A text parameter, "" when Null.
QString TextParam(const ProcedureCall &call, const char *name)
{
    const Variant value = call.Param(QString::fromLatin1(name));
    return value.IsNull() ? QString() : value.toString();
}

// Only the value 1 forces; Null, 0 or 2 do not. PCanDel and PUsunW both ask here, so they agree on
// what a forced call is.
bool Forced(const ProcedureCall &call)
{
    const Variant value = call.Param(QStringLiteral("@czy_wymuszenie"));
    return !value.IsNull() && value.toInt() == 1;
}

// Error 208 with state 42S02 is how SQL Server reports a missing table, so callers can handle it
// the same way. PUsunW relies on this not returning: it goes straight on to use the table name.
[[noreturn]] void InvalidObject(const QString &name)
{
    ado::raiseError(
        QStringLiteral("Invalid object name '%1'.").arg(name), 208, QStringLiteral("42S02"));
}

// The same for a missing column, with SQL Server's 207 and 42S22.
[[noreturn]] void InvalidColumn(const QString &name)
{
    ado::raiseError(
        QStringLiteral("Invalid column name '%1'.").arg(name), 207, QStringLiteral("42S22"));
}

// The text of a message key in a language: that language, else Polish, else the key.
QString Translation(ProcedureCall &call, const QString &key, const Variant &language)
{
    // At most the asked language and language 1 come into play, and the sort puts the asked one
    // first. For language 2 with both texts present, its row sorts as 0 and the row of language 1
    // as 1, so limit 1 keeps language 2. With a Null language the comparison is never true, and
    // the text of language 1 is what remains.
    const Variant text = call.Scalar(
        QStringLiteral("select t.tresc from ids i join tlumaczenie t on t.id_ids = i.id_ids"
                       " where i.identyfikator = :k and t.id_jezyka in (:j, 1)"
                       " order by case when t.id_jezyka = :j then 0 else 1 end limit 1"),
        { { QStringLiteral(":k"), key }, { QStringLiteral(":j"), language } });
    // An empty text counts as no text, so the reader sees the key and not a blank line.
    return text.IsNull() || text.toString().isEmpty() ? key : text.toString();
}

// One relation of a table that holds rows for a record.
struct RelatedRows
{
    // Table and column hold the schema's spelling, as TableName and ColumnName returned it, and go
    // into statements through Quoted.
    QString table;
    QString column;
    QString description; // message key
    int kind; // 0 warns, 1 blocks unless forced, 2 always blocks
    // Above 0 in what Relations returns, since relations without rows are dropped there.
    int count;
};

// Reads the relations defined for the table and counts the rows each one holds for the record. The
// id_pow order is kept in the result, so it is also the order of the lines in PCanDel and of the
// deletes in PUsunW.
std::vector<RelatedRows> Relations(ProcedureCall &call, const QString &table, const Variant &id)
{
    const auto defs = Query(call,
        QStringLiteral("select tabela_powiazana, kolumna, opis, rodzaj"
                       " from definicja_powiazania where tabela = :t order by id_pow"),
        { { QStringLiteral(":t"), table } });
    std::vector<RelatedRows> result;
    for (const auto &row : defs) {
        // The definitions are plain data and may name a table that this database does not have.
        // Such a relation is passed over, here and for the column below, and so neither warns nor
        // blocks.
        const QString related = TableName(call, row[0].toString());
        if (related.isEmpty())
            continue;
        const QString column = ColumnName(call, related, row[1].toString());
        if (column.isEmpty())
            continue;
        // The two-argument arg() fills both places in one pass, so a percent sign with a digit
        // inside a table name is not taken for a place to fill. The names are quoted into the
        // text, while the id is bound.
        const int count = call.Scalar(QStringLiteral("select count(*) from %1 where %2 = :id")
                                          .arg(Quoted(related), Quoted(column)),
                                  { { QStringLiteral(":id"), id } })
                              .toInt();
        if (count > 0)
            result.push_back({ related, column, row[2].toString(), row[3].toInt(), count });
    }
    return result;
}

// zap_ust: writes one list-layout row, replacing the row of the same key. Which parameters a
// row kind takes (the others are ignored) follows what the list frame writes for it.
void ZapUst(ProcedureCall &call)
{
    // Used only to choose the columns below. A Null type reads as "" here and so takes all the
    // columns, while the row itself gets the parameter as it was passed.
    const QString typ = TextParam(call, "@typ");
    struct Column
    {
        const char *column;
        const char *parameter;
    };
    // Pairs each column with the parameter that fills it; the names differ for szerokosc, which
    // comes from @szer. The column names also serve as placeholder names in the insert, so a
    // rename has to be made in both places.
    static const Column all[] = {
        { "menu", "@menu" },
        { "kolejnosc", "@kolejnosc" },
        { "napis", "@napis" },
        { "filtr", "@filtr" },
        { "czy_widoczny", "@czy_widoczny" },
        { "szerokosc", "@szer" },
        { "wyrownanie", "@wyrownanie" },
        { "data_od", "@data_od" },
        { "data_do", "@data_do" },
    };
    // Names the columns a row kind keeps. For TColumn, for example, filtr, data_od and data_do are
    // stored as Null even when the caller passes values for them.
    QStringList taken;
    if (typ.compare(QLatin1String("TColumn"), Qt::CaseInsensitive) == 0)
        taken = { "menu", "kolejnosc", "napis", "czy_widoczny", "szerokosc", "wyrownanie" };
    else if (typ.compare(QLatin1String("TFilterCollector"), Qt::CaseInsensitive) == 0)
        taken = { "menu", "kolejnosc", "napis", "filtr" };
    else if (typ.compare(QLatin1String("TDateTimePicker"), Qt::CaseInsensitive) == 0)
        taken = { "kolejnosc", "napis", "filtr", "czy_widoczny", "data_od", "data_do" };
    else
        for (const Column &c : all)
            taken << QString::fromLatin1(c.column);

    // Five of the six key columns. The sixth, menu, is added by the loop below, because whether it
    // is taken depends on the row kind.
    NamedValues values = {
        { QStringLiteral(":formularz"), call.Param(QStringLiteral("@form")) },
        { QStringLiteral(":id_u"), call.Param(QStringLiteral("@id_u")) },
        { QStringLiteral(":kod_dll"), call.Param(QStringLiteral("@kod_dll")) },
        { QStringLiteral(":typ"), call.Param(QStringLiteral("@typ")) },
        { QStringLiteral(":nazwa"), call.Param(QStringLiteral("@nazwa")) },
    };
    // Each column gets an entry, Null when it is not taken, so the insert has a value for every
    // placeholder. This also shapes the key: a TDateTimePicker row is deleted and inserted with a
    // Null menu, whatever @menu held.
    for (const Column &c : all) {
        const QString column = QString::fromLatin1(c.column);
        values.emplace_back(QLatin1Char(':') + column,
            taken.contains(column) ? call.Param(QString::fromLatin1(c.parameter)) : Null());
    }
    // Opened before the delete, so that an exception from either statement brings the old row back
    // when this object is destroyed.
    Savepoint replace(call, "zap_ust");
    // "is" treats two Nulls as equal, where "=" would never match them. Without it, saving a
    // layout with a Null id_u or menu would leave the old row in place and add another beside it.
    call.Execute(
        QStringLiteral("delete from ust_form where formularz is :formularz and id_u is :id_u"
                       " and kod_dll is :kod_dll and typ is :typ and nazwa is :nazwa"
                       " and menu is :menu"),
        values);
    call.Execute(
        QStringLiteral("insert into ust_form (formularz, id_u, kod_dll, typ, nazwa, menu,"
                       " kolejnosc, napis, filtr, czy_widoczny, szerokosc, wyrownanie,"
                       " data_od, data_do) values (:formularz, :id_u, :kod_dll, :typ, :nazwa,"
                       " :menu, :kolejnosc, :napis, :filtr, :czy_widoczny, :szerokosc,"
                       " :wyrownanie, :data_od, :data_do)"),
        values);
    // Has to come after both statements: until the savepoint is released, leaving the function
    // undoes them.
    replace.Commit();
}

// pob_ust2: every layout row of one list window, module and user; columns in their order.
void PobUst2(ProcedureCall &call)
{
    // The keys are compared with "is", so a Null @id_u finds the rows stored with a Null user and
    // not those of every user. Within one typ the rows come by kolejnosc, and rows with an equal
    // kolejnosc by id_uf.
    call.SetResultSet(
        QStringLiteral("select typ, nazwa, menu, kolejnosc, napis, filtr, czy_widoczny,"
                       " szerokosc, wyrownanie, data_od, data_do from ust_form"
                       " where formularz is :form and kod_dll is :kod and id_u is :idu"
                       " order by typ, kolejnosc, id_uf"),
        { { QStringLiteral(":form"), call.Param(QStringLiteral("@form")) },
            { QStringLiteral(":kod"), call.Param(QStringLiteral("@kod_dll")) },
            { QStringLiteral(":idu"), call.Param(QStringLiteral("@id_u")) } });
}

// PZapUst: writes one stored setting, replacing the row of the same key.
void PZapUst(ProcedureCall &call)
{
    // One list serves both statements: the delete uses the four key parts, the insert also the
    // value :w.
    const NamedValues key = { { QStringLiteral(":co"), call.Param(QStringLiteral("@co")) },
        { QStringLiteral(":kod"), call.Param(QStringLiteral("@kod")) },
        { QStringLiteral(":id_f"), call.Param(QStringLiteral("@id_f")) },
        { QStringLiteral(":id_u"), call.Param(QStringLiteral("@id_u")) },
        { QStringLiteral(":w"), call.Param(QStringLiteral("@wartosc")) } };
    // co is compared with "=" below, which is never true for Null: the delete would remove nothing
    // and the insert would add one more row on each call. The check stands before the savepoint,
    // so a refused call has not touched the table.
    if (call.Param(QStringLiteral("@co")).IsNull())
        ado::raiseError(QStringLiteral("PZapUst: @co is required"), 50000);
    Savepoint replace(call, "pzapust");
    // Null in kod, id_f or id_u is a key value of its own. Saving with both ids Null replaces only
    // that general row and leaves a row with id_u 5 alone. SyncInProgress reads a row of this
    // general kind, with kod 'ALL'.
    call.Execute(
        QStringLiteral("delete from ustawienia where co = :co and kod is :kod and id_f is :id_f"
                       " and id_u is :id_u"),
        key);
    call.Execute(QStringLiteral("insert into ustawienia (co, kod, id_f, id_u, wartosc)"
                                " values (:co, :kod, :id_f, :id_u, :w)"),
        key);
    replace.Commit();
}

// PPobTlumacz: the translated properties (and positions) of a library's windows in a language.
void PPobTlumacz(ProcedureCall &call)
{
    // The two joins differ on purpose of the result: an element without a text in the language is
    // left out, while one without a position still comes, with Null in the position columns. The
    // library name is matched with "like", so it may hold % and _ as wildcards, and ASCII case
    // does not matter.
    call.SetResultSet(
        QStringLiteral("select e.formularz, e.komponent, e.wlasciwosc, t.tresc,"
                       " p.left_, p.top_, p.height_, p.width_, p.visible_"
                       " from element e"
                       " join tlumaczenie t on t.id_ids = e.id_ids and t.id_jezyka = :j"
                       " left join element_pozycja p on p.id_elem = e.id_elem"
                       " and p.id_jezyka = :j"
                       " where e.nazwa_dll like :dll order by e.formularz, e.id_elem"),
        { { QStringLiteral(":j"), call.Param(QStringLiteral("@id_jezyka")) },
            { QStringLiteral(":dll"), call.Param(QStringLiteral("@nazwa_dll")) } });
}

// PPobTlumaczAll: every key with its text in a language. @czy_testy is accepted and unused:
// the database holds no test texts.
void PPobTlumaczAll(ProcedureCall &call)
{
    // A key without a text in this language is missing from the result. There is no fall back to
    // language 1 here, unlike in Translation.
    call.SetResultSet(
        QStringLiteral("select i.identyfikator, t.tresc from ids i"
                       " join tlumaczenie t on t.id_ids = i.id_ids and t.id_jezyka = :j"
                       " order by i.identyfikator"),
        { { QStringLiteral(":j"), call.Param(QStringLiteral("@id_jezyka")) } });
}

// PCanDel: the relations that stand in the way of deleting a record, as
// "blocking lines^warning lines" (lines separated by ';'), or "" when there are none.
void PCanDel(ProcedureCall &call)
{
    const QString table = TextParam(call, "@tabela");
    const bool forced = Forced(call);
    const Variant language = call.Param(QStringLiteral("@id_jezyka"));
    QStringList blocking, warning;
    // Nothing is changed here. The lines come from the same Relations call and the same test of
    // kind and force that PUsunW applies before it deletes.
    for (const RelatedRows &r : Relations(call, table, call.Param(QStringLiteral("@id")))) {
        const QString line = QStringLiteral("%1 (%2)")
                                 .arg(Translation(call, r.description, language))
                                 .arg(r.count);
        // A relation of kind 1 with three rows blocks in a plain call, and turns into a warning
        // once @czy_wymuszenie is 1. Kind 2 blocks either way, and kind 0 only warns.
        if (r.kind >= 2 || (r.kind == 1 && !forced))
            blocking << line;
        else
            warning << line;
    }
    // The caret is present as soon as either side has a line, so the two sides can be told apart:
    // a lone warning gives "^text (2)", a lone blocking line "text (2)^".
    call.SetParam(QStringLiteral("@odp"),
        blocking.isEmpty() && warning.isEmpty()
            ? QString()
            : blocking.join(QLatin1Char(';')) + QLatin1Char('^') + warning.join(QLatin1Char(';')));
}

// PUsunW: deletes the record of @tabela whose key column @nazwa_id equals @id, with the rows
// of its relations that may go with it. 0 deleted, 101 no such record, 103 refused because
// a relation blocks (always, or unless @czy_wymuszenie is 1).
void PUsunW(ProcedureCall &call)
{
    // Both names arrive from the caller and are replaced by their schema spelling before any
    // statement is built. An unknown name raises an error, whereas a missing record or a blocking
    // relation is reported through the return value.
    const QString given = TextParam(call, "@tabela");
    const QString table = TableName(call, given);
    if (table.isEmpty())
        InvalidObject(given);
    const QString givenKey = TextParam(call, "@nazwa_id");
    const QString key = ColumnName(call, table, givenKey);
    if (key.isEmpty())
        InvalidColumn(givenKey);
    const Variant id = call.Param(QStringLiteral("@id"));
    const NamedValues idValue = { { QStringLiteral(":id"), id } };
    // Asked before the relations, so a record that is already gone gives 101 even where leftover
    // rows would block. A Null @id equals nothing, counts 0 and ends here too.
    if (call.Scalar(QStringLiteral("select count(*) from %1 where %2 = :id")
                        .arg(Quoted(table), Quoted(key)),
                idValue)
            .toInt()
        == 0) {
        call.SetReturnValue(101);
        return;
    }
    const bool forced = Forced(call);
    const std::vector<RelatedRows> relations = Relations(call, table, id);
    // All the relations are tested before the first delete, so a refused call leaves every row as
    // it was. Past this loop only relations of kind 0 remain, and those of kind 1 when forced.
    for (const RelatedRows &r : relations) {
        if (r.kind >= 2 || (r.kind == 1 && !forced)) {
            call.SetReturnValue(103);
            return;
        }
    }
    // Covers the related rows and the record together: if a later delete fails, the rows already
    // removed come back.
    Savepoint removal(call, "pusunw");
    // The related rows go before the record, so that where a foreign key is enforced nothing still
    // points at it. Only direct relations are cleared; relations of the related tables are not
    // looked up.
    for (const RelatedRows &r : relations)
        call.Execute(
            QStringLiteral("delete from %1 where %2 = :id").arg(Quoted(r.table), Quoted(r.column)),
            idValue);
    call.Execute(
        QStringLiteral("delete from %1 where %2 = :id").arg(Quoted(table), Quoted(key)), idValue);
    removal.Commit();
}

// PZapDokPlik: links a file to a record (@id Null) or changes the link @id; @id gives the
// link back. 0 saved, 101 the record (or the link) no longer exists.
void PZapDokPlik(ProcedureCall &call)
{
    // The parameter is declared as text but has to hold a table number. " 12 " gives 12, while
    // Null, "" and "abc" leave numeric false and end in the error below.
    const Variant tableText = call.Param(QStringLiteral("@tabela"));
    bool numeric = false;
    const int tableId = tableText.IsNull() ? 0 : tableText.toString().trimmed().toInt(&numeric);
    // Number, state and wording follow SQL Server's own conversion error, raised before any
    // statement has run.
    if (!numeric)
        ado::raiseError(QStringLiteral("Error converting data type nvarchar to int."), 8114,
            QStringLiteral("22018"));
    const Variant recordId = call.Param(QStringLiteral("@id_"));

    // Where the table of the record is known, the record must still be there.
    const auto def = Query(call,
        QStringLiteral("select nazwa_tabeli, nazwa_id from definicja_tabela where tabela = :t"),
        { { QStringLiteral(":t"), tableId } });
    // The existence check needs a definition with both names filled in, and a table and key column
    // that are found in the main database. If one of these is lacking, the link is saved without
    // the check.
    if (!def.empty() && !def[0][0].IsNull() && !def[0][1].IsNull()) {
        const QString table = TableName(call, def[0][0].toString());
        // The column is looked up only in a table that was found; an empty key then skips the
        // count below.
        const QString key
            = table.isEmpty() ? QString() : ColumnName(call, table, def[0][1].toString());
        if (!key.isEmpty()
            && call.Scalar(QStringLiteral("select count(*) from %1 where %2 = :id")
                               .arg(Quoted(table), Quoted(key)),
                       { { QStringLiteral(":id"), recordId } })
                    .toInt()
                == 0) {
            call.SetReturnValue(101);
            return;
        }
    }

    // Shared by the insert and the update. :teraz is used by the insert alone, so changing a link
    // keeps its original data_dodania; :id is used by the update alone.
    const NamedValues values
        = { { QStringLiteral(":tabela"), tableId }, { QStringLiteral(":id_"), recordId },
              { QStringLiteral(":sciezka"), call.Param(QStringLiteral("@sciezka")) },
              { QStringLiteral(":podkatalog"), call.Param(QStringLiteral("@podkatalog")) },
              { QStringLiteral(":id_u"), call.Param(QStringLiteral("@id_u")) },
              { QStringLiteral(":teraz"), rtl::hooks::now() },
              { QStringLiteral(":id"), call.Param(QStringLiteral("@id")) } };
    // A Null @id asks for a new link, any other value for a change to that one.
    if (call.Param(QStringLiteral("@id")).IsNull()) {
        call.Execute(
            QStringLiteral(
                "insert into dokument_plik (tabela, id_, sciezka, podkatalog, id_u, data_dodania)"
                " values (:tabela, :id_, :sciezka, :podkatalog, :id_u, :teraz)"),
            values);
        // last_insert_rowid() belongs to the connection and gives its latest insert, so it has to
        // be read before another insert runs on it.
        call.SetParam(QStringLiteral("@id"),
            call.Scalar(QStringLiteral("select last_insert_rowid()")).toInt());
    } else if (call.Execute(
                   QStringLiteral(
                       "update dokument_plik set tabela = :tabela, id_ = :id_, sciezka = :sciezka,"
                       " podkatalog = :podkatalog, id_u = :id_u where id_dp = :id"),
                   values)
        == 0) {
        // The update matched no row, so the link to be changed is gone. @id keeps the value the
        // caller passed.
        call.SetReturnValue(101);
    }
}

// PJestTabela: @jest 1 when a table of that name exists (in either database), else 0.
void PJestTabela(ProcedureCall &call)
{
    const Variant name = call.Param(QStringLiteral("@tabela"));
    // The sum is 0, 1, or 2 when both databases have the table. The second database must be
    // attached to the connection under the schema name used here, or the statement cannot be
    // prepared. A Null name matches nothing and gives 0.
    const int count
        = call.Scalar(QStringLiteral("select (select count(*) from main.sqlite_master where type = "
                                     "'table' and name = :n collate nocase)"
                                     " + (select count(*) from KolmarKONFIG.sqlite_master where "
                                     "type = 'table' and name = :n collate nocase)"),
                  { { QStringLiteral(":n"), name } })
              .toInt();
    // Brings a count of 2 down to 1, so callers can compare @jest with 1.
    call.SetParam(QStringLiteral("@jest"), count > 0 ? 1 : 0);
}

// The translation store of the upgrade: languages by code, texts by key and language,
// form elements by (library, form, component, property), positions by element and language.
void PZapJezyk(ProcedureCall &call)
{
    const NamedValues v = { { QStringLiteral(":kod"), call.Param(QStringLiteral("@kod_jezyka")) },
        { QStringLiteral(":jezyk"), call.Param(QStringLiteral("@jezyk")) },
        { QStringLiteral(":charset"), call.Param(QStringLiteral("@charset")) },
        { QStringLiteral(":aktywny"), call.Param(QStringLiteral("@czy_aktywny")) },
        { QStringLiteral(":system"), call.Param(QStringLiteral("@system_id")) },
        { QStringLiteral(":domyslny"), call.Param(QStringLiteral("@czy_domyslny")) } };
    // Checked before the write, since a Null code would match no row in the lookup at the end, and
    // a unique index does not see two Nulls as a conflict.
    if (call.Param(QStringLiteral("@kod_jezyka")).IsNull()
        || call.Param(QStringLiteral("@jezyk")).IsNull())
        ado::raiseError(QStringLiteral("PZapJezyk: @jezyk and @kod_jezyka are required"), 50000);
    // For a new language a Null @czy_aktywny becomes 1 and a Null @czy_domyslny 0. "excluded"
    // holds the values after these defaults, so the same Nulls also set 1 and 0 on an existing
    // language; only system_id keeps its stored value when Null is passed. The conflict clause
    // needs a unique index on kod_jezyka.
    call.Execute(
        QStringLiteral(
            "insert into jezyk (kod_jezyka, jezyk, charset, czy_aktywny, system_id, czy_domyslny)"
            " values (:kod, :jezyk, :charset, coalesce(:aktywny, 1), :system, coalesce(:domyslny, "
            "0))"
            " on conflict (kod_jezyka) do update set jezyk = excluded.jezyk,"
            " charset = excluded.charset, czy_aktywny = excluded.czy_aktywny,"
            " system_id = coalesce(excluded.system_id, system_id),"
            " czy_domyslny = excluded.czy_domyslny"),
        v);
    // Read back by code, because last_insert_rowid() does not change when the upsert ends in an
    // update.
    call.SetParam(QStringLiteral("@id_jezyka"),
        call.Scalar(QStringLiteral("select id_jezyka from jezyk where kod_jezyka = :kod"), v)
            .toInt());
}

// Stores one text in two steps: the key gets its row in ids, then the text is written under that
// row's id and the language. The @id_ids handed back is what PZapElement takes to tie a form
// element to the text, so this call comes first for a new key.
void PZapTlumaczenie(ProcedureCall &call)
{
    const NamedValues v
        = { { QStringLiteral(":klucz"), call.Param(QStringLiteral("@identyfikator")) },
              { QStringLiteral(":tresc"), call.Param(QStringLiteral("@tresc")) },
              { QStringLiteral(":j"), call.Param(QStringLiteral("@id_jezyka")) } };
    if (call.Param(QStringLiteral("@identyfikator")).IsNull()
        || call.Param(QStringLiteral("@id_jezyka")).IsNull())
        ado::raiseError(
            QStringLiteral("PZapTlumaczenie: @identyfikator and @id_jezyka are required"), 50000);
    // A key that is already there stays as it is and keeps its id, so texts in further languages
    // join the same row.
    call.Execute(QStringLiteral("insert or ignore into ids (identyfikator) values (:klucz)"), v);
    // Looked up by key, since an ignored insert yields no new row id.
    const Variant idIds
        = call.Scalar(QStringLiteral("select id_ids from ids where identyfikator = :klucz"), v);
    NamedValues withId = v;
    withId.emplace_back(QStringLiteral(":id"), idIds);
    // One text per key and language: a second call with the same pair replaces the text.
    call.Execute(
        QStringLiteral("insert into tlumaczenie (id_ids, id_jezyka, tresc) values (:id, :j, :tresc)"
                       " on conflict (id_ids, id_jezyka) do update set tresc = excluded.tresc"),
        withId);
    call.SetParam(QStringLiteral("@id_ids"), idIds.toInt());
}

// Ties one property of a form component to a message key. @id_ids is not among the required
// parameters; an element with a Null there has no text to join and does not appear in PPobTlumacz.
void PZapElement(ProcedureCall &call)
{
    const NamedValues v = { { QStringLiteral(":dll"), call.Param(QStringLiteral("@nazwa_dll")) },
        { QStringLiteral(":form"), call.Param(QStringLiteral("@formularz")) },
        { QStringLiteral(":komp"), call.Param(QStringLiteral("@komponent")) },
        { QStringLiteral(":wl"), call.Param(QStringLiteral("@wlasciwosc")) },
        { QStringLiteral(":ids"), call.Param(QStringLiteral("@id_ids")) } };
    // These four make up the element's key. A Null in one of them would never count as a conflict,
    // and the lookup by "=" at the end would not find the row.
    for (const char *required : { "@nazwa_dll", "@formularz", "@komponent", "@wlasciwosc" })
        if (call.Param(QString::fromLatin1(required)).IsNull())
            ado::raiseError(
                QStringLiteral("PZapElement: %1 is required").arg(QLatin1String(required)), 50000);
    call.Execute(
        QStringLiteral("insert into element (nazwa_dll, formularz, komponent, wlasciwosc, id_ids)"
                       " values (:dll, :form, :komp, :wl, :ids)"
                       " on conflict (nazwa_dll, formularz, komponent, wlasciwosc)"
                       " do update set id_ids = excluded.id_ids"),
        v);
    // The id is found through the full key, which works for a new and for an updated element
    // alike. PZapPozycja takes it as its @id_elem.
    call.SetParam(QStringLiteral("@id_elem"),
        call.Scalar(QStringLiteral(
                        "select id_elem from element where nazwa_dll = :dll and formularz = :form"
                        " and komponent = :komp and wlasciwosc = :wl"),
                v)
            .toInt());
}

// Stores the position of an element for one language, after PZapElement has given the element its
// id. The whole position is replaced: a Null @top_ on a second call overwrites the stored top_ and
// does not keep it.
void PZapPozycja(ProcedureCall &call)
{
    if (call.Param(QStringLiteral("@id_elem")).IsNull()
        || call.Param(QStringLiteral("@id_jezyka")).IsNull())
        ado::raiseError(QStringLiteral("PZapPozycja: @id_elem and @id_jezyka are required"), 50000);
    call.Execute(
        QStringLiteral(
            "insert into element_pozycja (id_elem, id_jezyka, top_, left_, height_, width_, "
            "visible_)"
            " values (:e, :j, :t, :l, :h, :w, :v) on conflict (id_elem, id_jezyka) do update set"
            " top_ = excluded.top_, left_ = excluded.left_, height_ = excluded.height_,"
            " width_ = excluded.width_, visible_ = excluded.visible_"),
        { { QStringLiteral(":e"), call.Param(QStringLiteral("@id_elem")) },
            { QStringLiteral(":j"), call.Param(QStringLiteral("@id_jezyka")) },
            { QStringLiteral(":t"), call.Param(QStringLiteral("@top_")) },
            { QStringLiteral(":l"), call.Param(QStringLiteral("@left_")) },
            { QStringLiteral(":h"), call.Param(QStringLiteral("@height_")) },
            { QStringLiteral(":w"), call.Param(QStringLiteral("@width_")) },
            { QStringLiteral(":v"), call.Param(QStringLiteral("@visible_")) } });
}

// Ties each procedure name to its parameter list and body. The bodies ask for parameters by name,
// so a name changed here has to change in the body too, and a parameter that a body fills with
// SetParam is declared InOut.
void RegisterAll()
{
    using ado::registerProcedure;
    registerProcedure(QStringLiteral("zap_ust"),
        { In("@form", ftWideString, 100), In("@id_u", ftInteger), In("@kod_dll", ftWideString, 100),
            In("@typ", ftWideString, 50), In("@nazwa", ftWideString, 100),
            In("@kolejnosc", ftInteger), In("@filtr", ftWideString, 4000),
            In("@napis", ftWideString, 4000), In("@menu", ftWideString, 100),
            In("@czy_widoczny", ftBoolean), In("@data_od", ftDateTime), In("@data_do", ftDateTime),
            In("@wyrownanie", ftInteger), In("@szer", ftInteger) },
        ZapUst);
    registerProcedure(QStringLiteral("pob_ust2"),
        { In("@form", ftWideString, 100), In("@kod_dll", ftWideString, 100),
            In("@id_u", ftInteger) },
        PobUst2);
    registerProcedure(QStringLiteral("PZapUst"),
        { In("@co", ftWideString, 100), In("@kod", ftWideString, 50), In("@id_f", ftInteger),
            In("@id_u", ftInteger), In("@wartosc", ftWideString, 4000) },
        PZapUst);
    registerProcedure(QStringLiteral("PPobTlumacz"),
        { In("@id_jezyka", ftInteger), In("@nazwa_dll", ftWideString, 50) }, PPobTlumacz);
    registerProcedure(QStringLiteral("PPobTlumaczAll"),
        { In("@id_jezyka", ftInteger), In("@czy_testy", ftInteger) }, PPobTlumaczAll);
    registerProcedure(QStringLiteral("PCanDel"),
        { In("@id", ftInteger), In("@tabela", ftWideString, 50), In("@id_jezyka", ftInteger),
            In("@czy_wymuszenie", ftInteger), InOut("@odp", ftWideString, 4000) },
        PCanDel);
    registerProcedure(QStringLiteral("PUsunW"),
        { In("@tabela", ftWideString, 50), In("@nazwa_id", ftWideString, 20),
            In("@id_u", ftInteger), In("@czy_wymuszenie", ftInteger), In("@id", ftInteger) },
        PUsunW);
    // @tabela is text although it carries a number; the body converts it itself and raises the
    // conversion error. @id is InOut because Null going in asks for a new link, whose key comes
    // back in it.
    registerProcedure(QStringLiteral("PZapDokPlik"),
        { In("@sciezka", ftWideString, 600), In("@podkatalog", ftWideString, 600),
            In("@tabela", ftWideString, 30), In("@id_", ftInteger), In("@id_u", ftInteger),
            InOut("@id", ftInteger) },
        PZapDokPlik);
    registerProcedure(QStringLiteral("PJestTabela"),
        { In("@tabela", ftWideString, 128), InOut("@jest", ftInteger) }, PJestTabela);
    registerProcedure(QStringLiteral("PZapJezyk"),
        { In("@jezyk", ftWideString, 50), In("@kod_jezyka", ftWideString, 10),
            In("@charset", ftInteger), In("@czy_aktywny", ftInteger), In("@system_id", ftInteger),
            In("@czy_domyslny", ftInteger), InOut("@id_jezyka", ftInteger) },
        PZapJezyk);
    registerProcedure(QStringLiteral("PZapTlumaczenie"),
        { In("@tresc", ftWideString, 4000), In("@identyfikator", ftWideString, 200),
            In("@id_jezyka", ftInteger), InOut("@id_ids", ftInteger) },
        PZapTlumaczenie);
    registerProcedure(QStringLiteral("PZapElement"),
        { In("@nazwa_dll", ftWideString, 100), In("@formularz", ftWideString, 100),
            In("@komponent", ftWideString, 100), In("@wlasciwosc", ftWideString, 100),
            In("@id_ids", ftInteger), InOut("@id_elem", ftInteger) },
        PZapElement);
    registerProcedure(QStringLiteral("PZapPozycja"),
        { In("@id_elem", ftInteger), In("@id_jezyka", ftInteger), In("@top_", ftInteger),
            In("@left_", ftInteger), In("@height_", ftInteger), In("@width_", ftInteger),
            In("@visible_", ftInteger) },
        PZapPozycja);

    // Positional inserts ("insert into sesja values (...)") skip the identity column.
    for (const auto &[table, column] :
        { std::pair { "ustawienia", "id_ust" }, { "ust_form", "id_uf" }, { "sesja", "id_sesji" },
            { "dummy", "id_dummy" }, { "dokument_plik", "id_dp" }, { "kontrola", "id_kontroli" },
            { "flota_leasing", "id_leasing" } })
        ado::markIdentityColumn(QString::fromLatin1(table), QString::fromLatin1(column));
}

// Every process that links the database library has the procedures before its first call.
const bool registeredAtLoad = (RegisterProcedures(), true);

} // namespace

// May be called repeatedly and from several threads: the first call registers and the later ones
// do nothing. The initialiser of registeredAtLoad already calls it during static initialisation.
// Should RegisterAll throw, the flag stays unset and the next call tries again.
void RegisterProcedures()
{
    // once_flag has a constexpr constructor, so the flag is ready even for the call made while the
    // statics of other sources are still being set up.
    static std::once_flag once;
    std::call_once(once, RegisterAll);
}

} // namespace hostdb
