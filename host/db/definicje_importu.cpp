#include "host/db/definicje_importu.h"

#include "platform/ado/procedures.h"

#include <mutex>

namespace hostdb {

namespace {

using ado::ProcedureCall;
using ado::ProcedureParameter;

enum Wynik { Zapisano = 1, Niepelne = 4, Usuniety = 101, Synchronizacja = 102 };

ProcedureParameter In(const char *name, TFieldType type, int size = 0)
{
    return { QString::fromLatin1(name), type, pdInput, size, type == ftInteger ? 10 : 0 };
}

ProcedureParameter InOut(const char *name, TFieldType type)
{
    return { QString::fromLatin1(name), type, pdInputOutput, 0, 10 };
}

int Liczba(const Variant &v)
{
    return v.IsNull() || v.IsEmpty() ? 0 : v.toInt();
}

bool Flaga(const Variant &v)
{
    return !v.IsNull() && !v.IsEmpty() && v.toBool();
}

QString Tekst(const Variant &v)
{
    return v.IsNull() || v.IsEmpty() ? QString() : v.toString();
}

bool Istnieje(ProcedureCall &call, const QString &sql, int id)
{
    return id > 0 && !call.Scalar(sql, { { QStringLiteral(":id"), id } }).IsNull();
}

bool WTrakcieSynchronizacji(ProcedureCall &call)
{
    const Variant w = call.Scalar(QStringLiteral(
        "select wartosc from ustawienia where co = 'synchronizacja_w_toku' and kod = 'ALL'"
        " and id_f is null and id_u is null"));
    return !w.IsNull() && w.toString().trimmed() == QLatin1String("1");
}

// The statements of one call stand or fall together, also outside a transaction.
class Punkt
{
public:
    explicit Punkt(ProcedureCall &call) : m_call(call)
    {
        m_call.Execute(QStringLiteral("savepoint procedura_definicji"));
    }
    ~Punkt()
    {
        if (!m_otwarty)
            return;
        try {
            m_call.Execute(QStringLiteral("rollback to procedura_definicji"));
            m_call.Execute(QStringLiteral("release procedura_definicji"));
        } catch (const vcl::Exception &) {
            // The caller's transaction is already gone; the error on its way out says why.
        }
    }
    void Zatwierdz()
    {
        m_call.Execute(QStringLiteral("release procedura_definicji"));
        m_otwarty = false;
    }

private:
    ProcedureCall &m_call;
    bool m_otwarty = true;
};

const QString JestDefinicja = QStringLiteral("select 1 from definicja_import where id_di = :id");
const QString JestWartosc
    = QStringLiteral("select 1 from definicja_import_wartosc where id_diw = :id");

void PZapDefinicjaImportu(ProcedureCall &call)
{
    const int id = Liczba(call.Param(QStringLiteral("@id_di")));
    if (Flaga(call.Param(QStringLiteral("@do_usuniecia")))) {
        if (Istnieje(call, JestDefinicja, id)) {
            Punkt punkt(call);
            call.Execute(QStringLiteral("delete from definicja_import_wartosc where id_di = :id"),
                         { { QStringLiteral(":id"), id } });
            call.Execute(QStringLiteral("delete from definicja_import where id_di = :id"),
                         { { QStringLiteral(":id"), id } });
            punkt.Zatwierdz();
        }
        call.SetReturnValue(Zapisano);
        return;
    }
    const int idF = Liczba(call.Param(QStringLiteral("@id_f")));
    const QString nazwa = Tekst(call.Param(QStringLiteral("@nazwa"))).trimmed();
    if (idF <= 0 || nazwa.isEmpty()) {
        call.SetReturnValue(Niepelne);
        return;
    }
    const ado::NamedValues wartosci
        = { { QStringLiteral(":id_f"), idF }, { QStringLiteral(":nazwa"), nazwa } };
    if (Istnieje(call, JestDefinicja, id)) {
        ado::NamedValues z = wartosci;
        z.emplace_back(QStringLiteral(":id"), id);
        call.Execute(QStringLiteral("update definicja_import set id_f = :id_f, nazwa = :nazwa"
                                    " where id_di = :id"),
                     z);
        call.SetReturnValue(Zapisano);
        return;
    }
    if (id > 0 && !Flaga(call.Param(QStringLiteral("@wymus")))) {
        call.SetReturnValue(Usuniety);
        return;
    }
    if (WTrakcieSynchronizacji(call)) {
        call.SetReturnValue(Synchronizacja);
        return;
    }
    call.Execute(QStringLiteral("insert into definicja_import (id_f, nazwa) values (:id_f, :nazwa)"),
                 wartosci);
    call.SetParam(QStringLiteral("@id_di"), call.Scalar(QStringLiteral("select last_insert_rowid()")));
    call.SetReturnValue(Zapisano);
}

void PZapDefinicjaImportuWartosc(ProcedureCall &call)
{
    const int id = Liczba(call.Param(QStringLiteral("@id_diw")));
    if (Flaga(call.Param(QStringLiteral("@do_usuniecia")))) {
        if (id > 0)
            call.Execute(QStringLiteral("delete from definicja_import_wartosc where id_diw = :id"),
                         { { QStringLiteral(":id"), id } });
        call.SetReturnValue(Zapisano);
        return;
    }
    const int idDi = Liczba(call.Param(QStringLiteral("@id_di")));
    if (idDi <= 0) {
        call.SetReturnValue(Niepelne);
        return;
    }
    const bool jest = Istnieje(call, JestWartosc, id);
    // A value outlives neither its own record nor its definition, whoever deleted them.
    if ((id > 0 && !jest && !Flaga(call.Param(QStringLiteral("@wymus"))))
        || !Istnieje(call, JestDefinicja, idDi)) {
        call.SetReturnValue(Usuniety);
        return;
    }
    const ado::NamedValues wartosci = {
        { QStringLiteral(":id_di"), idDi },
        { QStringLiteral(":id_k"), Liczba(call.Param(QStringLiteral("@id_k"))) },
        { QStringLiteral(":wartosc"), Tekst(call.Param(QStringLiteral("@wartosc"))) },
    };
    if (jest) {
        ado::NamedValues z = wartosci;
        z.emplace_back(QStringLiteral(":id"), id);
        call.Execute(QStringLiteral("update definicja_import_wartosc set id_di = :id_di,"
                                    " id_k = :id_k, wartosc = :wartosc where id_diw = :id"),
                     z);
        call.SetReturnValue(Zapisano);
        return;
    }
    if (WTrakcieSynchronizacji(call)) {
        call.SetReturnValue(Synchronizacja);
        return;
    }
    call.Execute(QStringLiteral("insert into definicja_import_wartosc (id_di, id_k, wartosc)"
                                " values (:id_di, :id_k, :wartosc)"),
                 wartosci);
    call.SetParam(QStringLiteral("@id_diw"),
                  call.Scalar(QStringLiteral("select last_insert_rowid()")));
    call.SetReturnValue(Zapisano);
}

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
    static std::once_flag once;
    std::call_once(once, RegisterAll);
}

} // namespace hostdb
