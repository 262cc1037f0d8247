/*
 * Stores a small three-property object in the table test_item through registered save procedures,
 * and lets a test make the next save fail. An edit travels from a control through the binder into
 * the object, whose save hands the values to PZapTestItem; reading goes the other way through a
 * plain select. PrepareTestItems has to run first, because it registers the procedures and creates
 * the table. The count of living objects and the two pending failure codes are shared by the whole
 * process.
 */
#include "tests/framework/test_item.h"

#include "platform/ado/adodb.h"
#include "platform/ado/procedures.h"
#include "platform/ostoja/dbengine.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxedits.h"

#include <atomic>
#include <mutex>

namespace {

// Raised in the constructor and lowered in the destructor, so a test can compare the value before
// and after a step to see whether an object was freed.
std::atomic<int> zywe{0};
// Zero means that no failure is pending, so 0 itself cannot be forced as a return code.
std::atomic<int> bladNastepnegoZapisu{0};
std::atomic<int> bladNastepnegoZapisuOkna{0};

// Both reads append their own tail to this text, so each tail starts with a space.
const QString Kolumny = QStringLiteral("select id, nazwa, kwota, aktywny from test_item");

void RegisterProcedure()
{
    // PrepareTestItems may run many times in one process, but the procedures are registered only
    // on the first call.
    static std::once_flag raz;
    std::call_once(raz, [] {
        ado::registerProcedure(
                QStringLiteral("PZapTestItem"),
                {{QStringLiteral("@id"), ftInteger, pdInputOutput, 4},
                 {QStringLiteral("@nazwa"), ftWideString, pdInput, 100},
                 {QStringLiteral("@kwota"), ftInteger, pdInput, 4},
                 {QStringLiteral("@aktywny"), ftBoolean, pdInput, 1},
                 {QStringLiteral("@do_usuniecia"), ftBoolean, pdInput, 1},
                 {QStringLiteral("@wymus"), ftBoolean, pdInput, 1}},
                [](ado::ProcedureCall &call) {
                    // exchange reads the code and clears it in one step, so exactly one save fails
                    // and the next one runs normally. The return comes before any statement, so
                    // the table and @id stay as they were.
                    if (const int kod = bladNastepnegoZapisu.exchange(0)) {
                        call.SetReturnValue(kod);
                        return;
                    }
                    const Variant id = call.Param(QStringLiteral("@id"));
                    const ado::NamedValues wartosci{
                            {QStringLiteral("nazwa"), call.Param(QStringLiteral("@nazwa"))},
                            {QStringLiteral("kwota"), call.Param(QStringLiteral("@kwota"))},
                            {QStringLiteral("aktywny"), call.Param(QStringLiteral("@aktywny"))},
                            {QStringLiteral("id"), id}};
                    int ile = 0;
                    if (call.Param(QStringLiteral("@do_usuniecia")).toBool()) {
                        // Deleting is decided before the id is looked at. A null id matches no
                        // row, so deleting a record never saved ends with 101.
                        ile = call.Execute(QStringLiteral("delete from test_item where id = :id"),
                                           {{QStringLiteral("id"), id}});
                    } else if (id.IsNull()) {
                        // A null @id means a new record; the key the database gave it goes back
                        // through the same parameter.
                        call.Execute(QStringLiteral("insert into test_item (nazwa, kwota, aktywny)"
                                                    " values (:nazwa, :kwota, :aktywny)"),
                                     wartosci);
                        call.SetParam(QStringLiteral("@id"),
                                      call.Scalar(QStringLiteral("select last_insert_rowid()")));
                        ile = 1;
                    } else {
                        // The count of updated rows tells whether the record still exists: 0 means
                        // that no row has this id.
                        ile = call.Execute(QStringLiteral("update test_item set nazwa = :nazwa,"
                                                          " kwota = :kwota, aktywny = :aktywny"
                                                          " where id = :id"),
                                           wartosci);
                        // A forced save stores a record deleted meanwhile again, under a new id.
                        if (ile == 0 && call.Param(QStringLiteral("@wymus")).toBool()) {
                            call.Execute(QStringLiteral("insert into test_item (nazwa, kwota,"
                                                        " aktywny) values (:nazwa, :kwota,"
                                                        " :aktywny)"),
                                         wartosci);
                            // Without this the caller would keep the id of the deleted row, and
                            // its next save would miss the new one.
                            call.SetParam(QStringLiteral("@id"), call.Scalar(QStringLiteral(
                                                                         "select last_insert_rowid()")));
                            ile = 1;
                        }
                    }
                    // For example, updating a missing id 7 leaves ile at 0 and returns 101; with
                    // @wymus set the row is inserted, ile becomes 1 and so does the result.
                    call.SetReturnValue(ile > 0 ? 1 : 101);
                });
        // The edit windows' convention: 0 saved, @id the record.
        ado::registerProcedure(
                QStringLiteral("PZapTestItemOkno"),
                {{QStringLiteral("@id"), ftInteger, pdInputOutput, 4},
                 {QStringLiteral("@nazwa"), ftWideString, pdInput, 100}},
                [](ado::ProcedureCall &call) {
                    // This procedure has its own pending code, so a failure set for the window
                    // save does not hit the save of TTestItem.
                    if (const int kod = bladNastepnegoZapisuOkna.exchange(0)) {
                        call.SetReturnValue(kod);
                        return;
                    }
                    const Variant id = call.Param(QStringLiteral("@id"));
                    const Variant nazwa = call.Param(QStringLiteral("@nazwa"));
                    if (id.IsNull()) {
                        // Only nazwa is given, so kwota and aktywny take the table's defaults of
                        // 0.
                        call.Execute(QStringLiteral("insert into test_item (nazwa) values (:n)"),
                                     {{QStringLiteral("n"), nazwa}});
                        call.SetParam(QStringLiteral("@id"),
                                      call.Scalar(QStringLiteral("select last_insert_rowid()")));
                    } else if (call.Execute(QStringLiteral("update test_item set nazwa = :n "
                                                           "where id = :id"),
                                            {{QStringLiteral("n"), nazwa},
                                             {QStringLiteral("id"), id}})
                               == 0) {
                        // No row had this id. The return is needed, since the line that reports
                        // success would otherwise overwrite the 101.
                        call.SetReturnValue(101);
                        return;
                    }
                    call.SetReturnValue(0);
                });
    });
}

} // namespace

// ---- TTestItem ----

TTestItem::TTestItem(TRozKontekst *kontekst, int id, bool wczytaj) : TRozObiekt(kontekst, id)
{
    // The row is read only on request, for a positive id and with a database present. Otherwise,
    // and also when the row is missing, the object keeps its defaults: an empty nazwa, kwota 0 and
    // aktywny false.
    ++zywe;
    if (wczytaj && id > 0 && Baza())
        WczytajZBazy(*Baza(), false);
}

TTestItem::~TTestItem()
{
    --zywe;
}

int TTestItem::Zywe()
{
    return zywe;
}

TRozObiekt *TTestItem::KopiaW(TRozKontekst *kontekst) const
{
    // wczytaj is false because the values are to come from this object and not from its row, which
    // may lack edits not yet saved.
    auto *kopia = new TTestItem(kontekst, Get_id(), false);
    kopia->Kopiuj(*this);
    return kopia;
}

QString TTestItem::NazwaProperta(int propertyId) const
{
    switch (propertyId) {
    case TestItem::nazwa: return QStringLiteral("Nazwa");
    case TestItem::kwota: return QStringLiteral("Kwota");
    case TestItem::aktywny: return QStringLiteral("Aktywny");
    default: return {};
    }
}

Variant TTestItem::Get_Wlasciwosc(int propertyId) const
{
    switch (propertyId) {
    case TestItem::nazwa: return m_nazwa;
    case TestItem::kwota: return m_kwota;
    case TestItem::aktywny: return m_aktywny;
    default: return TRozObiekt::Get_Wlasciwosc(propertyId);
    }
}

void TTestItem::KopiujWartosci(const TRozObiekt &zrodlo)
{
    // The cast is unchecked, so zrodlo must be a TTestItem. The fields are assigned directly,
    // without going through the setters and their Ustaw.
    const auto &z = static_cast<const TTestItem &>(zrodlo);
    m_nazwa = z.m_nazwa;
    m_kwota = z.m_kwota;
    m_aktywny = z.m_aktywny;
}

void TTestItem::Waliduj(TWynikSprawdzenia &wynik) const
{
    // A name made only of spaces counts as missing.
    if (m_nazwa.trimmed().isEmpty())
        wynik.Blad(TestItem::nazwa, QStringLiteral("Nazwa jest wymagana."));
    // The limit itself passes: 100 gives nothing, 101 gives a warning.
    if (m_kwota > 100)
        wynik.Ostrzezenie(QStringLiteral("Kwota jest większa niż 100."));
}

int TTestItem::ZapiszWBazie(TZapisWBazie &zapis)
{
    // Only the property values are listed here; @do_usuniecia and @wymus, which the procedure also
    // reads, are not set in this method.
    return WywolajZapis(zapis, QStringLiteral("PZapTestItem"), QStringLiteral("@id"),
                        {{QStringLiteral("@nazwa"), m_nazwa},
                         {QStringLiteral("@kwota"), m_kwota},
                         {QStringLiteral("@aktywny"), m_aktywny}});
}

bool TTestItem::WczytajZBazy(TDBEngine &baza, bool)
{
    auto q = baza.Otworz(Kolumny + QStringLiteral(" where id = :id"),
                         {{QStringLiteral("id"), Get_id()}});
    // Leaving before the first assignment keeps the current values when the row is gone.
    if (q->IsEmpty())
        return false;
    m_nazwa = q->FieldByName(QStringLiteral("nazwa"))->AsString();
    m_kwota = q->FieldByName(QStringLiteral("kwota"))->AsInteger();
    m_aktywny = q->FieldByName(QStringLiteral("aktywny"))->AsBoolean();
    return true;
}

TRozListaObiekt *TTestItem::ListaKontekstu() const
{
    return Get_RozKontekst() ? Get_RozKontekst()->Lista<TTestItemList>() : nullptr;
}

void TTestItemList::Wczytaj(TDBEngine &baza, std::vector<std::unique_ptr<TRozObiekt>> &wynik)
{
    auto q = baza.Otworz(Kolumny + QStringLiteral(" order by id"));
    for (; !q->Eof(); q->Next()) {
        // The outer query serves only for the ids and their order. Each object reads its own row
        // in its constructor when Baza() gives a database, so three rows then take four queries.
        auto obiekt = std::make_unique<TTestItem>(
                Get_RozKontekst(), q->FieldByName(QStringLiteral("id"))->AsInteger(), true);
        wynik.push_back(std::move(obiekt));
    }
}

// ---- TTestItemBinder ----

TListaComponent TTestItemBinder::NEW_VCL(int propertyId, TWinControl *rodzic)
{
    TControl *kontrolka = nullptr;
    if (propertyId == TestItem::aktywny) {
        kontrolka = new TCheckBox(rodzic);
    } else {
        // The size is only a starting one; the check box above keeps its own default.
        auto *edycja = new TVDXEdit(rodzic);
        edycja->SetBounds(0, 0, 120, 21);
        kontrolka = edycja;
    }
    kontrolka->SetParent(rodzic);
    return TListaComponent({kontrolka});
}

bool TTestItemBinder::InitVCLOfRozObiekt(int propertyId)
{
    auto *obiekt = static_cast<TTestItem *>(Get_RozObiekt());
    // find leaves the map unchanged for a property without controls, where the index operator
    // would add an empty group.
    auto grupa = MapaKomponentow.find(propertyId);
    if (!obiekt || grupa == MapaKomponentow.end() || grupa->second.Empty())
        return false;
    TControl *kontrolka = grupa->second.Pierwsza();
    switch (propertyId) {
    case TestItem::nazwa: kontrolka->SetText(obiekt->Get_nazwa()); break;
    case TestItem::kwota: kontrolka->SetText(QString::number(obiekt->Get_kwota())); break;
    case TestItem::aktywny:
        static_cast<TCheckBox *>(kontrolka)->SetChecked(obiekt->Get_aktywny());
        break;
    }
    return true;
}

void TTestItemBinder::InitRozObiektOfVCL(TObject *sender)
{
    auto *obiekt = static_cast<TTestItem *>(Get_RozObiekt());
    auto *kontrolka = qobject_cast<TControl *>(sender);
    if (!obiekt || !kontrolka)
        return;
    // The control's tag tells which property it edits; a tag outside the three changes nothing.
    switch (ZwrocTag(kontrolka)) {
    case TestItem::nazwa: obiekt->Set_nazwa(kontrolka->Text()); break;
    // Text that is not a whole number, such as "12a" or an empty field, gives 0.
    case TestItem::kwota: obiekt->Set_kwota(kontrolka->Text().toInt()); break;
    case TestItem::aktywny:
        obiekt->Set_aktywny(static_cast<TCheckBox *>(kontrolka)->Checked());
        break;
    }
}

TRozObiekt *TTestItemBinder::NowyObiekt(TRozKontekst *kontekst, int id)
{
    // Used when only the id is known, so the values are read from the row at once.
    return new TTestItem(kontekst, id, true);
}

TRozObiekt *TTestItemBinder::NowyObiektDla(TSysFirma *firma)
{
    // Id 0 marks a record not yet stored, so there is nothing to read; without a firma the object
    // has no context either.
    return new TTestItem(firma ? firma->Get_Kontekst() : nullptr, 0, false);
}

int TTestItemBinder::PropertyZPola(const QString &nazwaPola)
{
    if (nazwaPola == QLatin1String("nazwa"))
        return TestItem::nazwa;
    if (nazwaPola == QLatin1String("kwota"))
        return TestItem::kwota;
    if (nazwaPola == QLatin1String("aktywny"))
        return TestItem::aktywny;
    // The property numbers start at 1, so 0 can stand for a field that has no property. The
    // comparison is case-sensitive.
    return 0;
}

// ---- the table ----

namespace km::test {

void PrepareTestItems(TADOConnection *polaczenie)
{
    RegisterProcedure();
    polaczenie->Execute(QStringLiteral(
            "create table if not exists test_item (id integer primary key autoincrement,"
            " nazwa nvarchar(100) not null, kwota int not null default 0,"
            " aktywny bit not null default 0)"));
    // The ids are fixed so that tests can name rows by number. The table must not already hold ids
    // 1 to 3, or the insert breaks the primary key.
    polaczenie->Execute(QStringLiteral(
            "insert into test_item (id, nazwa, kwota, aktywny) values (1, 'Pierwszy', 10, 1),"
            " (2, 'Drugi', 20, 0), (3, 'Trzeci', 30, 1)"));
    // A failure set by an earlier test but never used up must not reach the next one.
    bladNastepnegoZapisu = 0;
    bladNastepnegoZapisuOkna = 0;
}

void FailNextTestItemSave(int kod)
{
    bladNastepnegoZapisu = kod;
}

void FailNextWindowSave(int kod)
{
    bladNastepnegoZapisuOkna = kod;
}

Variant StoredTestItem(TADOConnection *polaczenie, int id, const QString &kolumna)
{
    TADOQuery q;
    q.SetConnection(polaczenie);
    // A column name cannot be bound as a parameter, so kolumna goes into the text itself and has
    // to be a plain column name; the id is bound.
    q.SQL()->SetText(QStringLiteral("select ") + kolumna
                     + QStringLiteral(" from test_item where id = :id"));
    q.Parameters()->ParamByName(QStringLiteral("id"))->SetValue(id);
    q.Open();
    return q.IsEmpty() ? Null() : q.Fields()->Fields(0)->Value();
}

} // namespace km::test
