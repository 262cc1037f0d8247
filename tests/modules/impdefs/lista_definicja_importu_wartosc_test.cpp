// One driver's import definitions in a host window, on the demo drivers: the rows, deleting a
// definition (with the question when other drivers hold values, refused when that cannot be
// known), saving through the package, the edit button, change notices, and two hosts on one
// database.
#include "tests/modules/impdefs/okno_kierowcy_fixture.h"

#include "framework/module_exports.h"
#include "framework/prosty_nowy_unit.h"
#include "framework/szybka_edycja.h"
#include "funkcje/pustak_child_unit.h"
#include "host/db/hostdb.h"
#include "modules/impdefs/edycja_definicja_importu_wartosc_form.h"
#include "platform/ado/faults.h"
#include "platform/ostoja/dbengine.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/sysdefinicjaimportu.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/ostoja/syskierowca.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vdx/vdxadodataset.h"
#include "platform/vdx/vdxdbgrid.h"
#include "platform/vdx/vdxedits.h"
#include "ramka/list_layout.h"

#include <QFontMetrics>
#include <QWidget>

namespace {

// Counts the Zmiana notices it gets and does nothing else, so a test can hand it to the list as
// the caller's viewer and read how often the list spoke to it. The handle is null because no
// window stands behind it.
struct LicznikZmian : IClassViewer
{
    void Zmiana() override { ++zmiany; }
    void Odswiez() override {}
    HWND Get_Handle() override { return nullptr; }
    bool CzyAktywny() override { return true; }
    int zmiany = 0;
};

using ListaKierowcy = km::test::OknoKierowcy;

TEST_F(ListaKierowcy, ShowsTheDriversValuesWithTheirDefinitions)
{
    // A value whose definition is not made yet shows no name.
    Otworz(1);
    EXPECT_EQ(okno->Caption(), "Definicje importu");
    EXPECT_EQ(okno->Kierowca()->Get_nazwisko(), "Nowak");
    // Made with id 0 in the list's own context and given only a value, so no definition stands
    // behind it. The driver and company are not set here, yet the row is expected to show them as
    // 1 and 1: "|X-1|0|1|1".
    auto *bezDefinicji = new TSysDefinicjaImportuWartosc(
        okno->Kierowca()->Get_SysListaDefinicjaImportuWartosc()->Get_RozKontekst(), 0, false);
    bezDefinicji->Set_wartosc(QStringLiteral("X-1"));
    okno->Kierowca()->Get_SysListaDefinicjaImportuWartosc()->PushBack(bezDefinicji, false, false,
                                                                     true);
    // Driver 1 starts with three values, so a count of four means that the list has taken in the
    // pushed one.
    Poczekaj([&] { return lista->RecordCount() == 4; });
    EXPECT_EQ(ImpdefsFixture::Wiersze(lista, { "nazwa", "wartosc", "id_di", "id_k", "id_f" }),
              (QStringList { "Karta paliwowa DKV|7034 5612 0098 1234|1|1|1",
                             "Kod w systemie kadrowym|KAD-0117|4|1|1",
                             "Numer karty kierowcy|PL0000012345678|3|1|1", "|X-1|0|1|1" }));
    const QStringList tytuly = { siatka->Columns()->Items(0)->Title()->Caption(),
                                 siatka->Columns()->Items(1)->Title()->Caption() };
    EXPECT_EQ(tytuly, (QStringList { "Definicja importu", "Wartość" }));
}

// A user whose first opening of the list in this place fitted its widths already gets the
// list's own widths: they show the name and the value whole.
TEST_F(ListaKierowcy, ItsOwnColumnWidthsShowTheTextsWhole)
{
    // The key for the fitted widths is worked out from a control's place, so a temporary panel is
    // put where the list will go. The mark must be stored before Otworz, or the opening would fit
    // the widths itself and the list's own would never be measured. The panel is freed first, so
    // that it is not there beside the list.
    auto *wMiejscu = vcl::Create<TPanel>(kierowcy);
    wMiejscu->SetParent(panel);
    ramka::storeWidthFitDone(ramka::widthFitKey(wMiejscu), Baza());
    vcl::Free(wMiejscu);
    Otworz(1);
    // The texts are measured in the grid's own font. The comparison is strict, so a column exactly
    // as wide as its text fails.
    const QFontMetrics miara(siatka->Widget()->font());
    for (int k = 0; k < 2; ++k) {
        const TColumn *kolumna = siatka->Columns()->Items(k);
        for (const QString &tekst : ImpdefsFixture::Wiersze(lista, { kolumna->FieldName() }))
            EXPECT_GT(kolumna->Width(), miara.horizontalAdvance(tekst)) << tekst.toStdString();
    }
}

TEST_F(ListaKierowcy, DeletingAskedOnlyWhenOtherDriversHoldValues)
{
    // "Identyfikator..." is held by driver 1 alone; DKV also by driver 2.
    Wykonaj(QStringLiteral("insert into definicja_import_wartosc (id_di, id_k, wartosc)"
                           " values (5, 1, 'ŁCR-7')"));
    // The cases run in this order on one database. Nothing is saved between them, so "Karta
    // paliwowa DKV" can be refused in the second case and deleted in the third.
    const struct
    {
        const char *nazwa;
        int odpowiedz; // 0: no question expected
        bool usunieta;
    } przypadki[] = {
        { "Identyfikator w Łódzkim Centrum Rozliczeń", 0, true },
        { "Karta paliwowa DKV", IDNO, false },
        { "Karta paliwowa DKV", IDYES, true },
    };
    for (const auto &p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        // Each case opens a new window and frees it at the end, so deletion marks set by the case
        // before are gone. It starts from four rows again: the driver's three and the one inserted
        // above.
        Otworz(1);
        QStringList pytania;
        km::test::ModalResponder odpowiedz("TMessageForm", [&](vcl::modal::Window &w) {
            pytania << w.Text;
            w.Close(p.odpowiedz);
        });
        TSysDefinicjaImportuWartosc *wartosc = WartoscDefinicji(QString::fromUtf8(p.nazwa));
        // Taken before the click, because a deleted value no longer leads to its definition, as
        // checked below.
        TSysDefinicjaImportu *definicja = wartosc->Get_SysDefinicjaImportu();
        Zaznacz({ QString::fromUtf8(p.nazwa) });
        ramka->usun->Click();
        EXPECT_EQ(pytania.size(), p.odpowiedz ? 1 : 0);
        if (!pytania.isEmpty()) {
            EXPECT_TRUE(pytania[0].startsWith("Istnieją kierowcy z przypisanymi wartościami"));
        }
        // An accepted deletion marks both the value and its definition and parts the two; a
        // refused one leaves all three as they were. With IDNO the list therefore keeps four rows,
        // otherwise three.
        EXPECT_EQ(wartosc->Get_do_usuniecia(), p.usunieta);
        EXPECT_EQ(definicja->Get_do_usuniecia(), p.usunieta);
        EXPECT_EQ(wartosc->Get_SysDefinicjaImportu() == nullptr, p.usunieta);
        // A deleted row leaves the list at once, before any save.
        Poczekaj(
            [&] { return Wiersze().filter(QString::fromUtf8(p.nazwa)).isEmpty() == p.usunieta; });
        EXPECT_EQ(Wiersze().size(), p.usunieta ? 3 : 4);
        vcl::Free(okno);
        // okno is the fixture's member, not a local, so it must not go on pointing at the freed
        // window.
        okno = nullptr;
    }
}

// Follows one deletion from the click through the save to the list read afterwards. Driver 2 is
// never opened here, so the loss of its DKV value shows that the save removes the definition with
// the values of other drivers too.
TEST_F(ListaKierowcy, DeletionIsSavedForEveryDriverAndTheListIsReadAgain)
{
    Otworz(1);
    km::test::ModalResponder tak("TMessageForm", [](vcl::modal::Window &w) { w.Close(IDYES); });
    // Of several selected rows only the first goes.
    Zaznacz({ "Karta paliwowa DKV", "Numer karty kierowcy" });
    ramka->pusun->Click();
    TSysDefinicjaImportuWartosc *numer = WartoscDefinicji("Numer karty kierowcy");
    EXPECT_FALSE(numer->Get_do_usuniecia());
    // The guid tells the object apart, not the row. The card number is listed again after the
    // save, but under a new object, so looking up the old guid must then give null.
    const TGUID przedZapisem = numer->Get_guid();
    // Nothing reaches the database before the save.
    EXPECT_EQ(Liczba("select count(*) from definicja_import where id_di = 1"), 1);

    okno->ZapiszZmiany();
    EXPECT_EQ(Liczba("select count(*) from definicja_import where id_di = 1"), 0);
    EXPECT_EQ(Liczba("select count(*) from definicja_import_wartosc where id_di = 1"), 0);
    // Driver 2 keeps the two values of other definitions; only the one under definition 1 is gone.
    EXPECT_EQ(WartosciWBazie(2), (QStringList { "Karta paliwowa Shell|7002 8811 4410 0021",
                                                "Numer karty kierowcy|PL0000098765432" }));
    // The list shows the values as read again, in objects of their own.
    EXPECT_EQ((*ramka->Get_RozListaObiekt())[przedZapisem], nullptr);
    Poczekaj([&] { return lista->RecordCount() == 2; });
    EXPECT_EQ(Wiersze(), (QStringList { "Kod w systemie kadrowym|KAD-0117",
                                        "Numer karty kierowcy|PL0000012345678" }));
}

TEST_F(ListaKierowcy, NothingIsDeletedWhenTheOtherValuesCannotBeCounted)
{
    Otworz(1);
    QStringList komunikaty;
    km::test::ModalResponder odpowiedz("TMessageForm", [&](vcl::modal::Window &w) {
        komunikaty << w.Text;
        w.Close(IDOK);
    });
    TSysDefinicjaImportuWartosc *dkv = WartoscDefinicji("Karta paliwowa DKV");
    Zaznacz({ "Karta paliwowa DKV" });
    // Armed only after the window is open and the row selected, so the reads of the opening do not
    // use the failure up. It then meets the check for other drivers' values that the click starts.
    // 1205 is SQL Server's number for a deadlock victim.
    ado::faults::failNext(hostdb::FilesIn(host.Path()).main, 1, 1205, QStringLiteral("40001"),
                          QStringLiteral("deadlock victim"));
    ramka->usun->Click();
    // Driver 2 holds a DKV value, so normally the question would come here. The one message must
    // be the failure instead, and neither the value nor its definition may be marked.
    ASSERT_EQ(komunikaty.size(), 1);
    EXPECT_TRUE(komunikaty[0].startsWith("Nie można sprawdzić")) << komunikaty[0].toStdString();
    EXPECT_FALSE(dkv->Get_do_usuniecia());
    EXPECT_FALSE(dkv->Get_SysDefinicjaImportu()->Get_do_usuniecia());
}

TEST_F(ListaKierowcy, EditFocusesTheValueColumnAndEditsInTheGrid)
{
    Otworz(1);
    // The value column moved to the front is still the one edited.
    siatka->Columns()->Items(1)->SetIndex(0);
    // After the move the value column is at position 0 and the name at 1. The focus starts on the
    // name, so the edit has to find the value by its column and not by its first position: a fixed
    // 1 would edit the name.
    siatka->SetFocusedColumn(1);
    Zaznacz({ "Numer karty kierowcy" });
    ramka->edycja->Click();
    EXPECT_EQ(siatka->FocusedColumn(), 0);
    ASSERT_NE(ramka->SzybkaEdycja(), nullptr);
    EXPECT_TRUE(ramka->SzybkaEdycja()->CzyAktywna());
    // Ends the editing in the grid here, so that no editor is open when the window is taken down.
    ramka->SzybkaEdycja()->Zakoncz(false);
}

TEST_F(ListaKierowcy, EditOnAnEmptyListEndsWithoutCallingItselfAgain)
{
    // A new driver with no values gives the empty list; the demo rows of the others stay as they
    // are.
    Wykonaj(QStringLiteral("insert into kierowca (id_k, id_f, nazwisko, imie)"
                           " values (9, 1, 'Zieliński', 'Marek')"));
    Otworz(9);
    EXPECT_TRUE(lista->IsEmpty());
    int okna = 0;
    km::test::ModalResponder edycja("*", [&](vcl::modal::Window &w) {
        ++okna;
        w.Close(mrCancel);
    });
    ramka->edycja->Click();
    // Either no window or one is accepted. What must not happen is the edit starting itself again,
    // which would open a second one or never return from Click.
    EXPECT_LE(okna, 1);
}

// The frame whose own change notices are counted.
class RamkaLiczaca : public Tlista_definicja_importu_wartosc_frame
{
public:
    using Tlista_definicja_importu_wartosc_frame::Tlista_definicja_importu_wartosc_frame;
    // Counts first and then passes the notice on, so the frame behaves just as the class it
    // derives from.
    void Zmiana() override
    {
        ++zmiany;
        Tlista_definicja_importu_wartosc_frame::Zmiana();
    }
    int zmiany = 0;
};

// Builds the frame directly on a context, without the host window, once with a caller's viewer and
// once with none. Both rounds use the same driver's objects, so each has to leave them unchanged
// for the next.
TEST_F(ListaKierowcy, UnsavedChangesAreToldToTheCallersViewerAndDoNotRefreshForEver)
{
    TSysFirma firma(1, nullptr, true, false);
    TSysKierowca *kierowca = firma.Get_SysListaKierowca()->Get_SysKierowca(1, { zroLista, zroBaza },
                                                                          false);
    ASSERT_NE(kierowca, nullptr);
    TSysListaDefinicjaImportuWartosc *wartosci = kierowca->Get_SysListaDefinicjaImportuWartosc();
    LicznikZmian widok;
    for (IClassViewer *v : { static_cast<IClassViewer *>(&widok), static_cast<IClassViewer *>(nullptr) }) {
        KontekstVCL kontekst(kierowcy);
        kontekst.Viewer = v;
        kontekst.fl = 1;
        kontekst.ZapisDoBazy = 0;
        kontekst.ObiektWywolujacego = 1;
        // The frame is given the context of the driver's own values, so the change made below
        // through wartosci is a change in the frame's list too.
        kontekst.RozKontekst = wartosci->Get_RozKontekst();
        auto *r = vcl::Create<RamkaLiczaca>(&kontekst);
        wartosci->Get(0)->Set_wartosc(QStringLiteral("zmieniona"));
        // Noted after the value is changed, and the viewer's count is set to zero as well, so that
        // only the notices sent by Odswiez itself are compared.
        const int przed = r->zmiany;
        widok.zmiany = 0;
        r->Odswiez();
        if (v) {
            EXPECT_EQ(widok.zmiany, 1);
        } else {
            // Its own viewer would only start the next refresh, and so on while unsaved.
            EXPECT_EQ(r->zmiany, przed);
        }
        // Takes the unsaved mark off the value, which the next round uses again; otherwise that
        // round's frame would be created over a change already waiting.
        wartosci->Get(0)->ZerujZmiane();
        vcl::Free(r);
    }
}

TEST_F(ListaKierowcy, AValueDeletedByAnotherHostIsNotSavedAndTheUserIsTold)
{
    Otworz(1);
    // This host changes two values and renames a definition.
    TSysDefinicjaImportuWartosc *dkv = WartoscDefinicji("Karta paliwowa DKV");
    // The three edits differ on purpose: a value whose definition will be deleted, a definition
    // renamed with its value untouched, and a value changed alone. The first must be refused
    // without holding back the other two.
    dkv->Set_wartosc(QStringLiteral("7034 0000 0000 0001"));
    WartoscDefinicji("Numer karty kierowcy")
        ->Get_SysDefinicjaImportu()
        ->Set_nazwa(QStringLiteral("Karta kierowcy"));
    WartoscDefinicji("Kod w systemie kadrowym")->Set_wartosc(QStringLiteral("KAD-0999"));

    // Another host, with a connection of its own, deletes the DKV definition meanwhile.
    {
        // A second company object with its own copies of the data plays the other host. This
        // window's objects learn nothing of the deletion until they are saved.
        TSysFirma inna(1, nullptr, true, false);
        TSysDefinicjaImportu definicja(inna.Get_Kontekst(), 1, true);
        ASSERT_EQ(definicja.Get_nazwa(), "Karta paliwowa DKV");
        definicja.Set_do_usuniecia(QString(), false);
        ASSERT_TRUE(definicja.Zapisz());
    }

    // Stays empty if the save does not throw, so the comparison below fails in that case too.
    QString blad;
    try {
        okno->ZapiszZmiany();
    } catch (const vcl::Exception &e) {
        blad = e.Message;
    }
    // A refused change is told as name, value and reason. Under "Zapisano:" a changed value is
    // told with its name, while a definition that was only renamed gives just its new name.
    EXPECT_EQ(blad,
        "Nie zapisano wszystkich zmian definicji importu:\nKarta paliwowa DKV: 7034 "
        "0000 0000 0001 – Rekord został usunięty przez innego użytkownika.\n"
        "Zapisano:\nKod w systemie kadrowym: KAD-0999\nKarta kierowcy");
    // Nothing of the deleted definition came back; the other changes are stored.
    EXPECT_EQ(Liczba("select count(*) from definicja_import where id_di = 1"), 0);
    EXPECT_EQ(Liczba("select count(*) from definicja_import_wartosc where id_di = 1"), 0);
    EXPECT_EQ(WartosciWBazie(1), (QStringList { "Karta kierowcy|PL0000012345678",
                                                "Kod w systemie kadrowym|KAD-0999" }));
    Poczekaj([&] { return lista->RecordCount() == 2; });
    EXPECT_EQ(Wiersze(), (QStringList { "Karta kierowcy|PL0000012345678",
                                        "Kod w systemie kadrowym|KAD-0999" }));
    // The refused change is not kept for another try, since the row it belonged to is gone. The
    // list has been read again and has nothing left to save.
    EXPECT_FALSE(ramka->Get_RozListaObiekt()->CzyJestZmianaNaLiscie());
}

TEST_F(ListaKierowcy, ARenameIsStoredOnlyWithItsValueAndTheMessageNamesWhatWasSaved)
{
    Otworz(1);
    WartoscDefinicji("Kod w systemie kadrowym")->Set_wartosc(QStringLiteral("KAD-0999"));
    TSysDefinicjaImportuWartosc *numer = WartoscDefinicji("Numer karty kierowcy");
    numer->Set_wartosc(QStringLiteral("PL0000000000009"));
    // The value and the new name of its definition are changed together, so the save has to store
    // both or neither.
    numer->Set_NazwaDefinicji(QStringLiteral("Karta kierowcy"));

    // The save of the renamed definition with its value meets another host's lock.
    const QString plik = hostdb::FilesIn(host.Path()).main;
    TADOConnection *cnt = okno->Firma()->Get_DBEngine()->Get_cnt();
    // The hook below finds the right moment by the last statement in this log, so logging must be
    // on before the save starts.
    cnt->SetStatementLogging(true);
    bool zablokowano = false;
    // Lets the save run until the log ends with the procedure that stores a definition, and arms
    // one deadlock there. The flag keeps it to a single time, and shows afterwards that the moment
    // really came.
    ado::faults::setStatementHook(plik, [&] {
        const QStringList log = cnt->StatementLog();
        if (!zablokowano && !log.isEmpty() && log.last() == "exec PZapDefinicjaImportu") {
            zablokowano = true;
            ado::faults::failNext(
                plik, 1, 1205, QStringLiteral("40001"), QStringLiteral("deadlock victim"));
        }
    });
    QString blad;
    try {
        okno->ZapiszZmiany();
    } catch (const vcl::Exception &e) {
        blad = e.Message;
    }
    // Done whether or not the save threw, and before the second save below, which must meet no
    // lock.
    ado::faults::clearAll();
    EXPECT_TRUE(zablokowano);
    // The failed entry already carries the new name, since that is what the object holds. The name
    // must not also stand under "Zapisano:", because the rename was not stored without its value.
    EXPECT_EQ(blad,
        "Nie zapisano wszystkich zmian definicji importu:\nKarta kierowcy: "
        "PL0000000000009 – Zmian nie zapisano: baza danych jest zajęta przez inny program. "
        "Spróbuj ponownie za chwilę.\nZapisano:\nKod w systemie kadrowym: "
        "KAD-0999");
    // Neither the new name nor the value reached the database; both wait for another try.
    EXPECT_EQ(WartosciWBazie(1),
        (QStringList { "Karta paliwowa DKV|7034 5612 0098 1234", "Kod w systemie kadrowym|KAD-0999",
            "Numer karty kierowcy|PL0000012345678" }));
    // Unlike a value deleted by another host, one stopped by a lock keeps its unsaved mark. The
    // second save therefore stores name and value with no further edit.
    EXPECT_TRUE(numer->Get_zmiana());
    okno->ZapiszZmiany();
    EXPECT_EQ(WartosciWBazie(1),
        (QStringList { "Karta kierowcy|PL0000000000009", "Karta paliwowa DKV|7034 5612 0098 1234",
            "Kod w systemie kadrowym|KAD-0999" }));
}

// Runs its tests once for each login given as the parameter. The login decides the language in
// which the refusal is expected.
class ListaKierowcyUzytkownika : public ListaKierowcy,
                                 public testing::WithParamInterface<const char *>
{
protected:
    QString Login() const override { return QString::fromLatin1(GetParam()); }
    void SetUp() override
    {
        ListaKierowcy::SetUp();
        framework::useHostSession(); // as the module's exports take the user's session
    }
};

// Another host changes this driver's value of a definition after the list showed it; the row
// deleted here and saved is refused with the delete's words in the user's language: the
// definition does not go, nor the other host's value with it, neither now nor at the next save.
TEST_P(ListaKierowcyUzytkownika, ADefinitionWhoseShownValueAnotherHostChangedIsNotDeleted)
{
    const bool poPolsku = QString::fromLatin1(GetParam()) == QLatin1String("admin");
    Otworz(1);
    {
        TSysFirma inna(1, nullptr, true, false);
        TSysKierowca *kierowca
            = inna.Get_SysListaKierowca()->Get_SysKierowca(1, { zroLista, zroBaza }, false);
        ASSERT_NE(kierowca, nullptr);
        // Finds the value in the other host's own copy of the driver. Definition 4 is "Kod w
        // systemie kadrowym", the row deleted in this window further down.
        TSysDefinicjaImportuWartosc *kod = nullptr;
        for (TRozObiekt *o : *kierowca->Get_SysListaDefinicjaImportuWartosc())
            if (static_cast<TSysDefinicjaImportuWartosc *>(o)->Get_id_di() == 4)
                kod = static_cast<TSysDefinicjaImportuWartosc *>(o);
        ASSERT_NE(kod, nullptr);
        // The database now holds KAD-0999 while the open list still shows KAD-0117. That
        // difference is what the delete has to notice.
        kod->Set_wartosc(QStringLiteral("KAD-0999"));
        ASSERT_TRUE(kod->Zapisz()) << kod->Get_blad_zapisu().toStdString();
    }
    // Driver 3 holds a value of it too: the question comes, and Yes.
    km::test::ModalResponder tak("TMessageForm", [](vcl::modal::Window &w) { w.Close(IDYES); });
    Zaznacz({ "Kod w systemie kadrowym" });
    ramka->usun->Click();
    QString blad;
    try {
        okno->ZapiszZmiany();
    } catch (const vcl::Exception &e) {
        blad = e.Message;
    }
    // The message quotes KAD-0117, the value this user saw when deleting, and not the one stored
    // since. Only this part is compared, as it is the part that depends on the language.
    EXPECT_TRUE(blad.contains(poPolsku
            ? "Kod w systemie kadrowym: KAD-0117 – Rekord został zmieniony przez innego "
              "użytkownika. Rekordu nie usunięto."
            : "Kod w systemie kadrowym: KAD-0117 – The record has been changed by another user. "
              "The record was not deleted."))
        << blad.toStdString();
    const QStringList kierowcy1 = { "Karta paliwowa DKV|7034 5612 0098 1234",
        "Kod w systemie kadrowym|KAD-0999", "Numer karty kierowcy|PL0000012345678" };
    EXPECT_EQ(WartosciWBazie(1), kierowcy1);
    // Driver 3 shares the definition, so its value would have gone too had the definition been
    // deleted.
    EXPECT_EQ(WartosciWBazie(3), QStringList { "Kod w systemie kadrowym|KAD-0342" });
    Poczekaj([&] { return Wiersze().contains("Kod w systemie kadrowym|KAD-0999"); });
    EXPECT_EQ(Wiersze(),
        (QStringList { "Karta paliwowa DKV|7034 5612 0098 1234", "Kod w systemie kadrowym|KAD-0999",
            "Numer karty kierowcy|PL0000012345678" }));

    // Nothing catches an exception here, so a save refused again would fail the test. The deletion
    // mark must be gone after the first refusal, or this save, now knowing the new value, could
    // carry the deletion out.
    okno->ZapiszZmiany();
    EXPECT_EQ(WartosciWBazie(1), kierowcy1);
    EXPECT_EQ(WartosciWBazie(3), QStringList { "Kod w systemie kadrowym|KAD-0342" });
}

INSTANTIATE_TEST_SUITE_P(
    PolishAndEnglish, ListaKierowcyUzytkownika, testing::Values("admin", "jkowalski"));

using km::test::Znajdz;

// The list of the company's definitions alone, as the host's menu opens it: no driver.
class ListaDefinicji : public km::test::OknoKierowcy
{
protected:
    // Opens the list with driver id 0 and fills the fixture's okno, ramka, lista and siatka, so
    // that the helpers shared with the driver's list work here as well.
    void OtworzBezKierowcy()
    {
        KontekstVCL kontekst(Application);
        kontekst.fl = 1;
        okno = vcl::Create<Tlista_definicja_importu_wartosc_form>(&kontekst, 0, false);
        ramka = okno->RamkaDefinicji();
        lista = ramka->Lista;
        siatka = ramka->ListaGrid;
        okno->Show();
        // Waits for the first grid node as well as for the dataset, because the tests walk the
        // nodes straight after opening.
        Poczekaj([&] { return lista->Active() && siatka->GetFirst(); });
    }

    void TearDown() override
    {
        // The edit windows sit in child forms owned by Application, so freeing the list does not
        // take them along. The loop runs from the end because each freed form leaves the component
        // list and moves the later ones down.
        for (int i = Application->ComponentCount() - 1; i >= 0; --i)
            if (auto *f = qobject_cast<Tpustak_child_form *>(Application->Components(i)))
                vcl::Free(f);
        OknoKierowcy::TearDown();
    }

    // The edit window the list opened last, in its host child window.
    Tedycja_definicja_importu_wartosc_form *OknoEdycji()
    {
        // Goes through all of them and keeps the last match, so with several edit windows open the
        // one added last is returned.
        Tedycja_definicja_importu_wartosc_form *znalezione = nullptr;
        for (int i = 0; i < Application->ComponentCount(); ++i)
            if (auto *f = qobject_cast<Tpustak_child_form *>(Application->Components(i)))
                for (int j = 0; j < f->ComponentCount(); ++j)
                    if (auto *e
                        = qobject_cast<Tedycja_definicja_importu_wartosc_form *>(f->Components(j)))
                        znalezione = e;
        return znalezione;
    }

    // Reads the definitions straight from the database as "id|name" in order of id, past the list
    // and its objects. With the five demo definitions, id 3 is at index 2.
    QStringList Definicje()
    {
        TADOQuery q;
        q.SetConnection(Baza());
        q.SQL()->SetText(
            QStringLiteral("select id_di || '|' || nazwa from definicja_import order by id_di"));
        q.Open();
        QStringList wynik;
        for (q.First(); !q.Eof(); q.Next())
            wynik << q.Fields()->Fields(0)->AsString();
        return wynik;
    }
};

TEST_F(ListaDefinicji, EditOpensTheSelectedDefinitionAndRenamesItAlone)
{
    OtworzBezKierowcy();
    // Each row is its definition, with no value: no driver holds one here, so no column of
    // values shows.
    for (int i = 0; i < ramka->ListaGrid->Columns()->Count(); ++i)
        EXPECT_EQ(ramka->ListaGrid->Columns()->Items(i)->Visible(),
            ramka->ListaGrid->Columns()->Items(i)->FieldName() != QLatin1String("wartosc"));
    EXPECT_EQ(ImpdefsFixture::Wiersze(lista, { "id", "nazwa", "wartosc" }),
        (QStringList { "1|Karta paliwowa DKV|NULL", "2|Karta paliwowa Shell|NULL",
            "3|Numer karty kierowcy|NULL", "4|Kod w systemie kadrowym|NULL",
            "5|Identyfikator w Łódzkim Centrum Rozliczeń|NULL" }));
    // The state before any edit: at the end the definitions may differ in one name only, and the
    // number of values not at all.
    const QStringList przed = Definicje();
    const int wartosci = Liczba("select count(*) from definicja_import_wartosc");

    // The selected row, neither the grid's first nor the dataset's, whichever way it opens.
    const std::function<void()> otworz[] = {
        [&] { ramka->edycja->Click(); },
        [&] { ramka->ListaGridNodeDblClick(siatka, THitInfo {}); },
        [&] {
            uint16_t enter = 13;
            ramka->ListaGridKeyDown(siatka, enter, {});
        },
    };
    // Taken by reference, so that its address can be compared with the array's last element. The
    // windows of the first two ways are freed with their host form, and the third stays open for
    // the rename below.
    for (const auto &sposob : otworz) {
        siatka->ClearSelection();
        // Selects by id, as a click would: row 3 becomes both the selected and the focused one.
        // Opening the first row instead would show in the title, "Karta paliwowa DKV".
        for (PVirtualNode w = siatka->GetFirst(); w; w = siatka->GetNext(w))
            if (siatka->GetNodeData(w)->id == 3) {
                siatka->AddToSelection(w);
                siatka->SetFocusedNode(w);
            }
        sposob();
        Tedycja_definicja_importu_wartosc_form *edycja = OknoEdycji();
        ASSERT_NE(edycja, nullptr);
        EXPECT_EQ(edycja->Caption(), "Edycja Numer karty kierowcy");
        EXPECT_EQ(edycja->SysDefinicjaImportuE->Text(), "Numer karty kierowcy");
        // No driver: no value to edit, and no field that would look as if it took one.
        EXPECT_FALSE(edycja->wartoscE->Enabled());
        EXPECT_FALSE(edycja->wartoscE->Visible());
        EXPECT_FALSE(edycja->wartoscE->BoundLabel()->Visible());
        if (&sposob != &otworz[std::size(otworz) - 1])
            vcl::Free(edycja->Owner());
    }

    // Typing the name alone enables saving; the title keeps the name after the save.
    Tedycja_definicja_importu_wartosc_form *edycja = OknoEdycji();
    ASSERT_NE(edycja, nullptr);
    edycja->SysDefinicjaImportuE->SetText(QStringLiteral("Numer karty kierowcy (tachograf)"));
    // The button need not react at once to the typed text, so its state is waited for before the
    // click.
    Poczekaj([&] { return edycja->zapisz->Enabled(); });
    ASSERT_TRUE(edycja->zapisz->Enabled());
    edycja->zapisz->Click();
    EXPECT_EQ(edycja->Caption(), "Edycja Numer karty kierowcy (tachograf)");
    QStringList po = przed;
    po[2] = QStringLiteral("3|Numer karty kierowcy (tachograf)");
    EXPECT_EQ(Definicje(), po);
    EXPECT_EQ(Liczba("select count(*) from definicja_import_wartosc"), wartosci);
    // With no driver the id is 0, so a value written by mistake would be stored under driver 0.
    EXPECT_EQ(Liczba("select count(*) from definicja_import_wartosc where id_k = 0"), 0);
}

TEST_F(ListaDefinicji, DeletingADefinitionFromTheDatabaseAsksFirstAndNoKeepsIt)
{
    // Nothing is left to save here: the definition goes at once, so even one no driver uses
    // is deleted only after a question.
    const struct
    {
        int id;
        const char *pytanie;
        int odpowiedz;
        bool usunieta;
    } przypadki[] = {
        { 5, "Czy usunąć zaznaczone pozycje?", IDNO, false },
        { 2, "Istnieją kierowcy z przypisanymi wartościami", IDNO, false },
        { 5, "Czy usunąć zaznaczone pozycje?", IDYES, true },
    };
    // One window serves all the cases, since each deletion reaches the database at once.
    // Definition 5 is refused first and deleted last, so the list holds five rows until the third
    // case and four after it.
    OtworzBezKierowcy();
    for (const auto &p : przypadki) {
        SCOPED_TRACE(p.id);
        // Counted before the click: after No the same number must still be there, which matters
        // for definition 2, whose values belong to drivers.
        const int wartosci = Liczba(
            QStringLiteral("select count(*) from definicja_import_wartosc where id_di = %1")
                .arg(p.id));
        siatka->ClearSelection();
        for (PVirtualNode w = siatka->GetFirst(); w; w = siatka->GetNext(w))
            if (siatka->GetNodeData(w)->id == p.id) {
                siatka->AddToSelection(w);
                siatka->SetFocusedNode(w);
            }
        QStringList pytania;
        km::test::ModalResponder odpowiedz("TMessageForm", [&](vcl::modal::Window &w) {
            pytania << w.Text;
            w.Close(p.odpowiedz);
        });
        ramka->usun->Click();
        ASSERT_EQ(pytania.size(), 1);
        EXPECT_TRUE(pytania[0].startsWith(QString::fromUtf8(p.pytanie)))
            << pytania[0].toStdString();
        const QString jest
            = QStringLiteral("select count(*) from definicja_import where id_di = %1").arg(p.id);
        EXPECT_EQ(Liczba(jest), p.usunieta ? 0 : 1);
        EXPECT_EQ(
            Liczba(QStringLiteral("select count(*) from definicja_import_wartosc where id_di = %1")
                       .arg(p.id)),
            p.usunieta ? 0 : wartosci);
        // After Yes this waits until the fifth row has gone. After No the count is not 4 to begin
        // with, so it passes at once.
        Poczekaj([&] { return (lista->RecordCount() == 4) == p.usunieta; });
        EXPECT_EQ(lista->RecordCount(), p.usunieta ? 4 : 5);
    }
}

// Another host renames a definition after this list showed it: its delete here is refused as
// a stale save is, and the definition keeps its new name and its drivers' values.
TEST_F(ListaDefinicji, ADefinitionAnotherHostRenamedSinceTheListShowedItIsNotDeleted)
{
    // The list must be open before the rename, so that it holds the old name when the delete is
    // asked for.
    OtworzBezKierowcy();
    {
        TSysFirma inna(1, nullptr, true, false);
        TSysDefinicjaImportu definicja(inna.Get_Kontekst(), 5, true);
        definicja.Set_nazwa(QStringLiteral("Identyfikator ŁCR"));
        ASSERT_TRUE(definicja.Zapisz()) << definicja.Get_blad_zapisu().toStdString();
    }
    siatka->ClearSelection();
    for (PVirtualNode w = siatka->GetFirst(); w; w = siatka->GetNext(w))
        if (siatka->GetNodeData(w)->id == 5) {
            siatka->AddToSelection(w);
            siatka->SetFocusedNode(w);
        }
    QStringList komunikaty;
    km::test::ModalResponder odpowiedz("TMessageForm", [&](vcl::modal::Window &w) {
        komunikaty << w.Text;
        w.Close(IDYES);
    });
    ramka->usun->Click();
    // Yes answers both messages: the first is the question before deleting, the second the
    // refusal. The second is read by index, so the test stops here if it did not come.
    ASSERT_EQ(komunikaty.size(), 2);
    EXPECT_TRUE(komunikaty[1].contains("Rekord został zmieniony przez innego użytkownika."))
        << komunikaty[1].toStdString();
    EXPECT_EQ(Liczba("select count(*) from definicja_import where id_di = 5 and nazwa = "
                     "'Identyfikator ŁCR'"),
        1);
}

TEST_F(ListaDefinicji, QuickAddStoresTheDefinitionAndNoValue)
{
    OtworzBezKierowcy();
    const int wartosci = Liczba("select count(*) from definicja_import_wartosc");
    bool wartoscWylaczona = false;
    // The responder does its work while the click on nowy below is still waiting for the quick-add
    // bar to close, so the fields are filled and Enter pressed from in here.
    km::test::ModalResponder pasek("prosty_nowy_form", [&](vcl::modal::Window &w) {
        auto *pas = static_cast<Tprosty_nowy_form *>(w.Form);
        auto *nazwa = qobject_cast<TEdit *>(Znajdz(pas, QStringLiteral("SysDefinicjaImportuE")));
        auto *wartosc = qobject_cast<TEdit *>(Znajdz(pas, QStringLiteral("wartoscE")));
        ASSERT_NE(nazwa, nullptr);
        nazwa->SetText(QStringLiteral("Karta paliwowa Orlen"));
        // If the field is missing, the flag stays false and the check after the click fails, so it
        // must be there and be disabled. A text is set in it all the same, to show that it is not
        // stored: the count of values stays as it was.
        if (wartosc) {
            wartoscWylaczona = !wartosc->Enabled();
            wartosc->SetText(QStringLiteral("7077"));
        }
        uint16_t enter = 13;
        pas->FormKeyDown(pas, enter, {});
    });
    ramka->nowy->Click();
    EXPECT_TRUE(wartoscWylaczona);
    EXPECT_EQ(Liczba("select count(*) from definicja_import where nazwa = 'Karta paliwowa Orlen'"
                     " and id_f = 1"),
        1);
    EXPECT_EQ(Liczba("select count(*) from definicja_import_wartosc"), wartosci);
    // The five demo definitions and the new one make six. Its row shows NULL for the value, like
    // the others without a driver.
    Poczekaj([&] { return lista->RecordCount() == 6; });
    EXPECT_TRUE(ImpdefsFixture::Wiersze(lista, { "nazwa", "wartosc" })
                    .contains(QStringLiteral("Karta paliwowa Orlen|NULL")));
}

} // namespace
