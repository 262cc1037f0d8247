/*
 * Saves language data one row at a time through four stored procedures, or through direct SQL for
 * languages on the oldest databases. Each save sets the inputs, runs the procedure and reads an id
 * back from an output parameter; saving a position returns nothing. The ids link the calls: the
 * language id goes into texts and positions, the text's id into the element, and the element's id
 * into its position. The procedure objects are built once and reused, so a value stays in a
 * parameter until the next call overwrites it.
 */
#include "upgrade/tlumaczenia_form.h"

#include "upgrade/reguly_krokow.h"
#include "upgrade/ust_aktu_frame.h"

#include "platform/ado/adodb.h"
#include "platform/rtl/sysutils.h"

namespace {

// Takes the connection from the current run when called, so _ust_aktu_frame must exist and have
// its polaczenie assigned before a store is constructed.
std::unique_ptr<TADOStoredProc> procedura(const char *nazwa)
{
    auto p = std::make_unique<TADOStoredProc>();
    p->SetConnection(_ust_aktu_frame->polaczenie);
    p->SetProcedureName(QString::fromLatin1(nazwa));
    return p;
}

void ustaw(TADOStoredProc *p, const char *parametr, const Variant &wartosc)
{
    p->Parameters()->ParamByName(QString::fromLatin1(parametr))->SetValue(wartosc);
}

// Call only after ExecProc: the id comes from an output parameter, not from a result set.
int wynik(TADOStoredProc *p, const char *parametr)
{
    return p->Parameters()->ParamByName(QString::fromLatin1(parametr))->Value().toInt();
}

// A text pasted into the oldest generation's statements, its quotes doubled.
QString literal(const QString &tekst)
{
    return QuotedStr(tekst);
}

// Null means that no row has this code. The query is closed on the way in and on the way out,
// because the same object serves the lookups before and after the write.
Variant idJezykaZKonfiguracji(TADOQuery *q, const QString &kod)
{
    q->Close();
    q->SQL()->Clear();
    q->SQL()->Add(QStringLiteral("select id_jezyka from [KolmarKONFIG]..jezyk where kod_jezyka = ")
        + literal(kod));
    q->Open();
    const Variant id = q->Eof() ? Null() : q->FieldByName(QStringLiteral("id_jezyka"))->Value();
    q->Close();
    return id;
}

} // namespace

Ttlumaczenia_form::Ttlumaczenia_form()
    : PZapJezyk(procedura("PZapJezyk"))
    , PZapTlumaczenie(procedura("PZapTlumaczenie"))
    , PZapElement(procedura("PZapElement"))
    , PZapPozycja(procedura("PZapPozycja"))
    , Zapytanie(std::make_unique<TADOQuery>())
{
    Zapytanie->SetConnection(_ust_aktu_frame->polaczenie);
    // The SQL here is pasted text, so a colon inside a literal must not be parsed as a parameter.
    Zapytanie->SetParamCheck(false);
}

// Defined here because the header only forward-declares the ADO classes, and unique_ptr needs the
// complete types to delete them.
Ttlumaczenia_form::~Ttlumaczenia_form()
{
    PZapJezyk.reset();
    PZapTlumaczenie.reset();
    PZapElement.reset();
    PZapPozycja.reset();
    Zapytanie.reset();
}

// The match is case-sensitive: "120" gives 120, while "NULL" or an empty text reaches StrToInt and
// raises.
Variant WartoscPozycji(const QString &tekst)
{
    if (tekst == QLatin1String("null"))
        return Null();
    return Variant(StrToInt(tekst));
}

int ZapiszJezyk(Ttlumaczenia_form *magazyn, const QString &nazwa, const QString &kod, int &charset,
    int &domyslny, int &aktywny, int &idSystemu)
{
    TADOStoredProc *p = magazyn->PZapJezyk.get();
    // The first test that holds picks the parameter set; only this branch passes idSystemu.
    if (CzyPowyzej_3_3()) {
        ustaw(p, "@jezyk", nazwa);
        ustaw(p, "@kod_jezyka", kod);
        ustaw(p, "@charset", charset);
        ustaw(p, "@czy_aktywny", aktywny);
        ustaw(p, "@system_id", idSystemu);
        ustaw(p, "@czy_domyslny", domyslny);
        p->ExecProc();
        return wynik(p, "@id_jezyka");
    }
    if (CzyKrokPo_2_8_003()) {
        ustaw(p, "@jezyk", nazwa);
        ustaw(p, "@kod_jezyka", kod);
        ustaw(p, "@charset", charset);
        ustaw(p, "@czy_aktywny", aktywny);
        // Before step 3_1_003 the caller's domyslny is ignored and the code decides: "en" gives 1,
        // "pl" gives 0.
        ustaw(p, "@czy_domyslny",
            CzyKrokPo_3_1_003() ? domyslny : (kod == QLatin1String("en") ? 1 : 0));
        p->ExecProc();
        return wynik(p, "@id_jezyka");
    }

    // The oldest generation writes the configuration database's language table directly.
    TADOQuery *q = magazyn->Zapytanie.get();
    // The code is the key: a missing row is inserted, an existing one updated under its id. Here
    // aktywny, domyslny and idSystemu are not used.
    const Variant id = idJezykaZKonfiguracji(q, kod);
    const int domyslnyJezyk = nazwa == QLatin1String("english") ? 1 : 0;
    if (id.IsNull()) {
        _ust_aktu_frame->polaczenie->Execute(
            QStringLiteral("insert into [KolmarKONFIG]..jezyk (jezyk, charset, czy_domyslny, "
                           "kod_jezyka) values (")
            + literal(nazwa) + QStringLiteral(", ") + QString::number(charset)
            + QStringLiteral(", ") + QString::number(domyslnyJezyk) + QStringLiteral(", ")
            + literal(kod) + QStringLiteral(")"));
    } else {
        _ust_aktu_frame->polaczenie->Execute(
            QStringLiteral("update [KolmarKONFIG]..jezyk set jezyk=") + literal(nazwa)
            + QStringLiteral(",     charset=") + QString::number(charset)
            + QStringLiteral(",     czy_domyslny=") + QString::number(domyslnyJezyk)
            + QStringLiteral(",     kod_jezyka=") + literal(kod)
            + QStringLiteral(" where id_jezyka=") + QString::number(id.toInt()));
    }
    // Looked up again because the insert does not hand back the new id.
    return idJezykaZKonfiguracji(q, kod).toInt();
}

int ZapiszTlumaczenie(
    Ttlumaczenia_form *magazyn, const QString &tresc, const QString &identyfikator, int idJezyka)
{
    TADOStoredProc *p = magazyn->PZapTlumaczenie.get();
    ustaw(p, "@tresc", tresc);
    ustaw(p, "@identyfikator", identyfikator);
    ustaw(p, "@id_jezyka", idJezyka);
    p->ExecProc();
    return wynik(p, "@id_ids");
}

int ZapiszElement(Ttlumaczenia_form *magazyn, const QString &nazwaModulu, const QString &formularz,
    const QString &komponent, const QString &wlasciwosc, int idIds)
{
    TADOStoredProc *p = magazyn->PZapElement.get();
    ustaw(p, "@nazwa_dll", nazwaModulu);
    ustaw(p, "@formularz", formularz);
    ustaw(p, "@komponent", komponent);
    ustaw(p, "@wlasciwosc", wlasciwosc);
    ustaw(p, "@id_ids", idIds);
    p->ExecProc();
    return wynik(p, "@id_elem");
}

void ZapiszPozycje(Ttlumaczenia_form *magazyn, const QString &top, const QString &left,
    const QString &height, const QString &width, const QString &visible, int idElem, int idJezyka)
{
    TADOStoredProc *p = magazyn->PZapPozycja.get();
    const bool zWidocznoscia = CzyKrokPo_2_8_002();
    // From this step on, a position with all five values "null" is not written; one real value,
    // such as top "10", is enough to write it, with Null for the others.
    if (CzyKrokPo_3_1_004()) {
        const QLatin1String brak("null");
        if (top == brak && left == brak && height == brak && width == brak && visible == brak)
            return;
    }
    ustaw(p, "@id_elem", idElem);
    ustaw(p, "@id_jezyka", idJezyka);
    // A malformed number raises here, before ExecProc, so nothing is written for that element.
    ustaw(p, "@top_", WartoscPozycji(top));
    ustaw(p, "@left_", WartoscPozycji(left));
    ustaw(p, "@height_", WartoscPozycji(height));
    ustaw(p, "@width_", WartoscPozycji(width));
    if (zWidocznoscia)
        ustaw(p, "@visible_", WartoscPozycji(visible));
    p->ExecProc();
}
