/*
 * Two stored procedures written in C++ that save or delete import definitions and the values
 * drivers have under them, plus their registration with the ADO layer. Each call runs the same
 * ladder: delete, incomplete input, update of an existing row, refusal of a vanished id, refusal
 * during synchronisation, insert. The first rung that applies sets the return value and ends the
 * call, so the order of the checks decides which code a caller sees. Registration runs while the
 * library loads, through a once-only guard that later explicit calls share.
 */
#include "host/db/definicje_importu.h"

#include "host/db/procedure_support.h"
#include "platform/ado/procedures.h"

#include <mutex>

namespace hostdb {

namespace {

using ado::ProcedureCall;
using ado::ProcedureParameter;
using namespace support;

// These numbers go back to callers as the procedure's return value, so changing one changes the
// contract with them.
enum Wynik { Zapisano = 1, Niepelne = 4, Usuniety = 101, Synchronizacja = 102 };

const QString JestDefinicja = QStringLiteral("select 1 from definicja_import where id_di = :id");
const QString JestWartosc
    = QStringLiteral("select 1 from definicja_import_wartosc where id_diw = :id");
const QString JestKierowca = QStringLiteral("select 1 from kierowca where id_k = :id");

// The deletion flag is tested before company and name are read, so a delete needs only the id.
void PZapDefinicjaImportu(ProcedureCall &call)
{
    const int id = IntValue(call.Param(QStringLiteral("@id_di")));
    if (FlagValue(call.Param(QStringLiteral("@do_usuniecia")))) {
        if (RowExists(call, JestDefinicja, id)) {
            // Values go before their definition, so no step leaves a value pointing at a
            // definition already gone; the savepoint spans both deletes.
            Savepoint punkt(call, "procedura_definicji");
            call.Execute(QStringLiteral("delete from definicja_import_wartosc where id_di = :id"),
                         { { QStringLiteral(":id"), id } });
            call.Execute(QStringLiteral("delete from definicja_import where id_di = :id"),
                         { { QStringLiteral(":id"), id } });
            punkt.Commit();
        }
        // An id without a row also ends here with 1, so repeating a delete succeeds.
        call.SetReturnValue(Zapisano);
        return;
    }
    const int idF = IntValue(call.Param(QStringLiteral("@id_f")));
    const QString nazwa = TextValue(call.Param(QStringLiteral("@nazwa"))).trimmed();
    // The name is already trimmed, so one of only spaces counts as missing and gives 4, for
    // updates as well as inserts.
    if (idF <= 0 || nazwa.isEmpty()) {
        call.SetReturnValue(Niepelne);
        return;
    }
    const ado::NamedValues wartosci
        = { { QStringLiteral(":id_f"), idF }, { QStringLiteral(":nazwa"), nazwa } };
    if (RowExists(call, JestDefinicja, id)) {
        UpdateRow(call,
            QStringLiteral("update definicja_import set id_f = :id_f, nazwa = :nazwa"
                           " where id_di = :id"),
            wartosci, id);
        call.SetReturnValue(Zapisano);
        return;
    }
    // With id 7 and no such row, the answer is 101 unless @wymus is set; id 0 means a new record
    // and passes straight on.
    if (id > 0 && !FlagValue(call.Param(QStringLiteral("@wymus")))) {
        call.SetReturnValue(Usuniety);
        return;
    }
    // Only inserts get this far: deletes and updates have returned above and still work during
    // synchronisation.
    if (SyncInProgress(call)) {
        call.SetReturnValue(Synchronizacja);
        return;
    }
    // The insert names no id_di, so a record restored with @wymus gets a new id, handed back
    // through @id_di.
    InsertRow(call,
        QStringLiteral("insert into definicja_import (id_f, nazwa) values (:id_f, :nazwa)"),
        wartosci, "@id_di");
    call.SetReturnValue(Zapisano);
}

void PZapDefinicjaImportuWartosc(ProcedureCall &call)
{
    const int id = IntValue(call.Param(QStringLiteral("@id_diw")));
    if (FlagValue(call.Param(QStringLiteral("@do_usuniecia")))) {
        if (id > 0)
            call.Execute(QStringLiteral("delete from definicja_import_wartosc where id_diw = :id"),
                         { { QStringLiteral(":id"), id } });
        call.SetReturnValue(Zapisano);
        return;
    }
    const int idDi = IntValue(call.Param(QStringLiteral("@id_di")));
    const int idK = IntValue(call.Param(QStringLiteral("@id_k")));
    // A missing driver id gives 4 just as a missing definition id does.
    if (idDi <= 0 || idK <= 0) {
        call.SetReturnValue(Niepelne);
        return;
    }
    // Nothing is stored for a driver another host has deleted.
    if (!RowExists(call, JestKierowca, idK)) {
        call.SetReturnValue(Usuniety);
        return;
    }
    // @wymus excuses only the value's own missing row: id 5 without a row is inserted anew if its
    // definition exists, but a missing definition gives 101 even for a new value.
    const bool jest = RowExists(call, JestWartosc, id);
    // A value outlives neither its own record nor its definition, whoever deleted them.
    if ((id > 0 && !jest && !FlagValue(call.Param(QStringLiteral("@wymus"))))
        || !RowExists(call, JestDefinicja, idDi)) {
        call.SetReturnValue(Usuniety);
        return;
    }
    // Unlike a definition's name, the value's text is neither trimmed nor checked here, so empty
    // text is not refused as incomplete.
    const ado::NamedValues wartosci = {
        { QStringLiteral(":id_di"), idDi },
        { QStringLiteral(":id_k"), idK },
        { QStringLiteral(":wartosc"), TextValue(call.Param(QStringLiteral("@wartosc"))) },
    };
    if (jest) {
        UpdateRow(call,
            QStringLiteral("update definicja_import_wartosc set id_di = :id_di,"
                           " id_k = :id_k, wartosc = :wartosc where id_diw = :id"),
            wartosci, id);
        call.SetReturnValue(Zapisano);
        return;
    }
    if (SyncInProgress(call)) {
        call.SetReturnValue(Synchronizacja);
        return;
    }
    InsertRow(call,
        QStringLiteral("insert into definicja_import_wartosc (id_di, id_k, wartosc)"
                       " values (:id_di, :id_k, :wartosc)"),
        wartosci, "@id_diw");
    call.SetReturnValue(Zapisano);
}

// The parameter names must match the strings the procedures pass to Param, and the ids are InOut
// so that an insert can return the new key.
void RegisterAll()
{
    ado::registerProcedure(QStringLiteral("PZapDefinicjaImportu"),
                           { InOut("@id_di", ftInteger), In("@id_f", ftInteger),
                             In("@nazwa", ftWideString, 50), In("@do_usuniecia", ftBoolean),
                             In("@wymus", ftBoolean) },
                           PZapDefinicjaImportu);
    ado::registerProcedure(QStringLiteral("PZapDefinicjaImportuWartosc"),
                           { InOut("@id_diw", ftInteger), In("@id_di", ftInteger),
                             In("@id_k", ftInteger), In("@wartosc", ftWideString, 50),
                             In("@do_usuniecia", ftBoolean), In("@wymus", ftBoolean) },
                           PZapDefinicjaImportuWartosc);
    ado::markIdentityColumn(QStringLiteral("kierowca"), QStringLiteral("id_k"));
    ado::markIdentityColumn(QStringLiteral("definicja_import"), QStringLiteral("id_di"));
    ado::markIdentityColumn(QStringLiteral("definicja_import_wartosc"), QStringLiteral("id_diw"));
}

// Every process that links the database library has the procedures before its first call.
const bool registeredAtLoad = (RegisterImportDefinitionProcedures(), true);

} // namespace

void RegisterImportDefinitionProcedures()
{
    // Being local, the flag exists whenever the first call comes, even during static
    // initialisation; if RegisterAll throws, the next call tries again.
    static std::once_flag once;
    std::call_once(once, RegisterAll);
}

} // namespace hostdb
