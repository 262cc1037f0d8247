/*
 * Saves, changes and deletes minimum wage rates and the value rows that hang below them through
 * two stored procedures written in C++. Each call carries a whole record in its parameters, and
 * the result code tells the caller how it ended. Both take the same path: a delete is settled
 * first, then the data are checked, then an existing row is updated, and only then is a new one
 * inserted. A value row needs its rate to be stored before it, and deleting a rate takes its
 * values along. Registration runs while the library loads.
 */
#include "host/db/stawki.h"

#include "host/db/procedure_support.h"
#include "platform/ado/procedures.h"

#include <mutex>

namespace hostdb {

namespace {

using ado::ProcedureCall;
using ado::ProcedureParameter;
using namespace support;

// The codes callers read in @RETURN_VALUE. The numbers are part of the contract with them and must
// not be changed.
enum Wynik { Zapisano = 1, Brak = 3, Niepelne = 4, Usuniety = 101, Synchronizacja = 102 };

// Every path sets one return value and leaves; the checks stand in an order that lets a delete
// need nothing but the id.
void PZapStawkaMinimalna(ProcedureCall &call)
{
    const int id = IntValue(call.Param(QStringLiteral("@id_sm")));
    const QString jest = QStringLiteral("select 1 from RozStawkaMinimalna where id_sm = :id");
    if (FlagValue(call.Param(QStringLiteral("@do_usuniecia")))) {
        // Deleting a rate that was never stored or is already gone counts as done, so repeating a
        // delete gives 1 again.
        if (id <= 0 || !RowExists(call, jest, id)) {
            call.SetReturnValue(Zapisano);
            return;
        }
        // A rate whose id_f is NULL belongs to no single firm and is kept. The row is known to
        // exist here, so a NULL can only come from the column.
        if (call.Scalar(QStringLiteral("select id_f from RozStawkaMinimalna where id_sm = :id"),
                        { { QStringLiteral(":id"), id } })
                .IsNull()) {
            call.SetReturnValue(Brak);
            return;
        }
        // The values go before their rate, so that no value row is left pointing at a missing
        // id_sm. The savepoint holds the two deletes together.
        Savepoint punkt(call, "procedura_stawki");
        call.Execute(QStringLiteral("delete from RozStawkaMinimalnaWartosc where id_sm = :id"),
                     { { QStringLiteral(":id"), id } });
        call.Execute(QStringLiteral("delete from RozStawkaMinimalna where id_sm = :id"),
                     { { QStringLiteral(":id"), id } });
        punkt.Commit();
        call.SetReturnValue(Zapisano);
        return;
    }

    const Variant od = call.Param(QStringLiteral("@data_od"));
    const Variant do_ = call.Param(QStringLiteral("@data_do"));
    const int idP = IntValue(call.Param(QStringLiteral("@id_p")));
    // An empty end date leaves the rate open-ended, and an end equal to the start is accepted.
    // With a start of 45000, an end of 44999 gives 4 while 45000 passes. The country has to exist
    // as well.
    if (od.IsNull() || (!do_.IsNull() && do_.toDouble() < od.toDouble())
        || !RowExists(call, QStringLiteral("select 1 from panstwo where id_p = :id"), idP)) {
        call.SetReturnValue(Niepelne);
        return;
    }
    // The update and the insert share these values, so a new column needs a line here and a place
    // in both statements.
    const ado::NamedValues wartosci = {
        { QStringLiteral(":id_p"), idP },
        { QStringLiteral(":id_f"), call.Param(QStringLiteral("@id_f")) },
        { QStringLiteral(":od"), od },
        { QStringLiteral(":do"), do_ },
        { QStringLiteral(":kwota"), call.Param(QStringLiteral("@kwota")) },
        { QStringLiteral(":waluta"), call.Param(QStringLiteral("@waluta")) },
        { QStringLiteral(":kod"), call.Param(QStringLiteral("@tools_kod")) },
    };
    if (id > 0 && RowExists(call, jest, id)) {
        UpdateRow(call,
            QStringLiteral("update RozStawkaMinimalna set id_p = :id_p, id_f = :id_f,"
                           " data_od = :od, data_do = :do, kwota = :kwota,"
                           " waluta = :waluta, tools_kod = :kod where id_sm = :id"),
            wartosci, id);
        call.SetReturnValue(Zapisano);
        return;
    }
    // An id above 0 that finds no row was deleted since the caller read it. Without @wymus the
    // caller gets 101 and can ask the user; with it the code goes on to the insert and the record
    // gets a new id.
    if (id > 0 && !FlagValue(call.Param(QStringLiteral("@wymus")))) {
        call.SetReturnValue(Usuniety);
        return;
    }
    // Only new rows are held back during a synchronisation; updates and deletes have already
    // returned above.
    if (SyncInProgress(call)) {
        call.SetReturnValue(Synchronizacja);
        return;
    }
    // The id is not among the inserted columns, as id_sm is an identity column. Naming @id_sm, an
    // in-out parameter, is how the new id gets back to the caller.
    InsertRow(call,
        QStringLiteral("insert into RozStawkaMinimalna"
                       " (id_p, id_f, data_od, data_do, kwota, waluta, tools_kod)"
                       " values (:id_p, :id_f, :od, :do, :kwota, :waluta, :kod)"),
        wartosci, "@id_sm");
    call.SetReturnValue(Zapisano);
}

// Saves one value row of a rate, by the same steps as PZapStawkaMinimalna. A delete here touches a
// single row and needs no savepoint.
void PZapStawkaMinimalnaWartosc(ProcedureCall &call)
{
    const int id = IntValue(call.Param(QStringLiteral("@id_smw")));
    const QString jest = QStringLiteral("select 1 from RozStawkaMinimalnaWartosc where id_smw = :id");
    if (FlagValue(call.Param(QStringLiteral("@do_usuniecia")))) {
        if (id > 0)
            call.Execute(QStringLiteral("delete from RozStawkaMinimalnaWartosc where id_smw = :id"),
                         { { QStringLiteral(":id"), id } });
        call.SetReturnValue(Zapisano);
        return;
    }
    const int idSm = IntValue(call.Param(QStringLiteral("@id_sm")));
    // A value cannot be stored without its rate, so a caller saving both has to save the rate
    // first and pass on the id it got back.
    if (!RowExists(
            call, QStringLiteral("select 1 from RozStawkaMinimalna where id_sm = :id"), idSm)) {
        call.SetReturnValue(Niepelne);
        return;
    }
    const ado::NamedValues wartosci = {
        { QStringLiteral(":id_sm"), idSm },
        { QStringLiteral(":typ"), IntValue(call.Param(QStringLiteral("@typ")), 1) },
        { QStringLiteral(":wartosc"), IntValue(call.Param(QStringLiteral("@wartosc"))) },
        { QStringLiteral(":kwota"), call.Param(QStringLiteral("@kwota")) },
        { QStringLiteral(":waluta"), call.Param(QStringLiteral("@waluta")) },
    };
    if (id > 0 && RowExists(call, jest, id)) {
        UpdateRow(call,
            QStringLiteral("update RozStawkaMinimalnaWartosc set id_sm = :id_sm,"
                           " typ = :typ, wartosc = :wartosc, kwota = :kwota,"
                           " waluta = :waluta where id_smw = :id"),
            wartosci, id);
        call.SetReturnValue(Zapisano);
        return;
    }
    // As with the rates: for id 7 with no such row, the result is 101 without @wymus and a fresh
    // row with it. An id of 0 goes straight to the insert.
    if (id > 0 && !FlagValue(call.Param(QStringLiteral("@wymus")))) {
        call.SetReturnValue(Usuniety);
        return;
    }
    InsertRow(call,
        QStringLiteral("insert into RozStawkaMinimalnaWartosc"
                       " (id_sm, typ, wartosc, kwota, waluta)"
                       " values (:id_sm, :typ, :wartosc, :kwota, :waluta)"),
        wartosci, "@id_smw");
    call.SetReturnValue(Zapisano);
}

void RegisterAll()
{
    // The names and types here have to match what the procedures read with Param. The ids are
    // InOut because an insert hands back the new one.
    ado::registerProcedure(QStringLiteral("PZapStawkaMinimalna"),
                           { InOut("@id_sm", ftInteger), In("@id_p", ftInteger),
                             In("@id_f", ftInteger), In("@data_od", ftDateTime),
                             In("@data_do", ftDateTime), In("@kwota", ftBCD),
                             In("@waluta", ftWideString, 5), In("@tools_kod", ftInteger),
                             In("@do_usuniecia", ftBoolean), In("@wymus", ftBoolean) },
                           PZapStawkaMinimalna);
    ado::registerProcedure(QStringLiteral("PZapStawkaMinimalnaWartosc"),
                           { InOut("@id_smw", ftInteger), In("@id_sm", ftInteger),
                             In("@typ", ftSmallint), In("@wartosc", ftInteger),
                             In("@kwota", ftBCD), In("@waluta", ftWideString, 5),
                             In("@do_usuniecia", ftBoolean), In("@wymus", ftBoolean) },
                           PZapStawkaMinimalnaWartosc);
    // The inserts above leave these columns out, so the data layer has to know that the database
    // fills them.
    ado::markIdentityColumn(QStringLiteral("RozStawkaMinimalna"), QStringLiteral("id_sm"));
    ado::markIdentityColumn(QStringLiteral("RozStawkaMinimalnaWartosc"), QStringLiteral("id_smw"));
}

// Every process that links the database library has the procedures before its first call.
const bool registeredAtLoad = (RegisterRateProcedures(), true);

} // namespace

void RegisterRateProcedures()
{
    // The flag is local to the function, so it is usable even when the call comes from the
    // initialiser of registeredAtLoad. Later calls find it set and return.
    static std::once_flag once;
    std::call_once(once, RegisterAll);
}

} // namespace hostdb
