/*
 * Puts a working list on screen for the tests, over a table filled with predictable items. SetUp
 * makes the table, a fixed clock and the main window; a test then fills the table and calls
 * Otworz, which creates the window and frame, hands the frame its connection, rights and
 * libraries, and opens the list. The frame replaces the record steps with ones that only note
 * their calls. TearDown takes it all down, the list window first.
 */
#include "tests/ramka/lista_pozycji.h"

#include "contract/exports.h"
#include "host/core/session.h"
#include "platform/rtl/sysutils.h"

// The module code of the library these tests stand for.
extern "C" void _GetDllCode(QString *wynik)
{
    *wynik = QStringLiteral("TST_TESTMOD_MOD");
}

namespace km::test {

namespace {

void DodajKolumne(TDBGridColumns *kolumny, const char *pole, const char *napis, int szerokosc,
    TAlignment wyrownanie = taLeftJustify)
{
    TColumn *k = kolumny->Add();
    k->SetFieldName(QString::fromLatin1(pole));
    k->Title()->SetCaption(QString::fromUtf8(napis));
    // The caption is stored here as well, and Otworz copies both into the default layout.
    k->SetImeName(QString::fromUtf8(napis));
    k->SetWidth(szerokosc);
    k->SetAlignment(wyrownanie);
}

// The item number alone sets D1, so items get different guids and a test can work out the one it
// expects.
TGUID GuidPozycji(int i)
{
    TGUID g;
    g.D1 = uint32_t(i);
    g.D2 = 0xABCD;
    return g;
}

} // namespace

RamkaPozycji::RamkaPozycji(TComponent *owner)
    : Tramka_lista_frame(owner)
{
    SetName(QStringLiteral("lista_pozycji_frame"));
    TDBGridColumns *kolumny = ListaGrid->Columns();
    // Drops whatever columns the base frame set up, so that the list holds just those added below.
    kolumny->Clear();
    DodajKolumne(kolumny, "czy_zaznaczono_ramka", "", 24);
    DodajKolumne(kolumny, "nazwa", "Nazwa", 150);
    DodajKolumne(kolumny, "kwota", "Kwota", 90, taRightJustify);
    DodajKolumne(kolumny, "data", "Data", 100);
    DodajKolumne(kolumny, "zaplacone", "Zapłacone", 70, taCenter);
    DodajKolumneCheckBox(QStringLiteral("zaplacone"), false);
    polaKwot.Add(QStringLiteral("kwota"));
    // Records open through the list's own step unless a test opens edit windows.
    edycjaSamodzielna = true;
    // The table has no czy_zaznaczono_ramka; the constant 0 gives the check column a field to
    // read, with each row unchecked at first.
    Lista->SetCommandText(
        QStringLiteral("select p.id, p.guid, p.nazwa, p.kwota, p.data, p.system, p.zaplacone, "
                       "0 as czy_zaznaczono_ramka from pozycja_test p order by p.id"));
}

void RamkaPozycji::OtworzListe()
{
    // Thrown before the base step, so a failed open leaves the query untouched.
    if (rzucajPrzyOtwarciu)
        throw vcl::Exception(QStringLiteral("otwarcie"));
    Tramka_lista_frame::OtworzListe();
}

void RamkaPozycji::PodwojneKlikniecie()
{
    wywolania.push_back(QStringLiteral("PodwojneKlikniecie"));
}

// The base step is not called, so no record is opened; a copy is noted as 1 and a plain edit as 0.
void RamkaPozycji::EdytujRekord(bool kopia)
{
    wywolania.push_back(QStringLiteral("EdytujRekord %1").arg(kopia ? 1 : 0));
}

// ---------------------------------------------------------------------------------------------

void ListaPozycjiFixture::SetUp()
{
    HostFixture::SetUp();
    reportModalFailuresToGTest();
    czas = std::make_unique<rtl::VirtualTime>(EncodeDateTime(2024, 3, 31, 10, 0, 0, 0));
    Baza()->Execute(QStringLiteral(
        "create table pozycja_test (id int primary key, guid uniqueidentifier, "
        "nazwa nvarchar(60), kwota money, data datetime, system nvarchar(1), zaplacone bit)"));

    glowne = vcl::Create<TForm>(Application);
    glowne->SetName(QStringLiteral("glowne_form"));
    glowne->SetFormStyle(fsMDIForm);
    glowne->SetBounds(0, 0, 1100, 800);
    Application->SetMainForm(glowne);
    glowne->Show();
}

void ListaPozycjiFixture::TearDown()
{
    // The list goes before the main window, and messages still waiting are handled while the fixed
    // clock and the host are in place.
    Zamknij();
    vcl::Free(glowne);
    Application->SetMainForm(nullptr);
    Application->ProcessMessages();
    czas.reset();
    vcl::modal::ClearResponders();
    HostFixture::TearDown();
}

void ListaPozycjiFixture::Wypelnij(int n)
{
    // 2024-03-01 is 45352 as a TDateTime and 45350 for the server, so item 1 gets 45349, which is
    // 2024-02-29.
    const double poczatek = EncodeDate(2024, 3, 1).Val - 2; // the server's day numbers
    Baza()->BeginTrans();
    for (int i = 1; i <= n; ++i) {
        // The first arg fills both places marked %1, the id and the name. Item 3 becomes "Pozycja
        // 3", 4.5, unpaid.
        Baza()->Execute(QStringLiteral("insert into pozycja_test values (%1, '%2', 'Pozycja %1', "
                                       "%3, %4, '0', %5)")
                            .arg(i)
                            .arg(GUIDToString(GuidPozycji(i)))
                            .arg(i * 1.5)
                            .arg(poczatek - i)
                            .arg(i % 2 == 0 ? 1 : 0));
    }
    Baza()->CommitTrans();
}

RamkaPozycji *ListaPozycjiFixture::Otworz(int prawa)
{
    okno = vcl::Create<TForm>(Application);
    okno->SetName(QStringLiteral("lista_pozycji_form"));
    okno->SetBounds(0, 0, 1000, 600);
    // Made through the virtual method so that a derived fixture can supply its own frame. The
    // window owns it, so freeing the window frees the frame too.
    ramka = UtworzRamke(okno.data());
    ramka->SetParent(okno);
    ramka->SetAlign(alClient);
    okno->Show();

    // The set-up a module's list does before its first open.
    ramka->Lista->SetConnection(Baza());
    ramka->prawaZapisu = prawa;
    ramka->kluczUstawien = okno->Name();
    ramka->nazwaDll = QStringLiteral("testmod.dll");
    const QString folder = ExtractFilePath(Application->ExeName());
    ramka->bibliotekaDanych = PobierzUchwytDLL(folder + QStringLiteral("datalib.dll"));
    // Without this library funkcjaIdu is left as the frame set it.
    if (HMODULE hub = PobierzUchwytDLL(folder + QStringLiteral("Hubstate.dll")))
        ramka->funkcjaIdu = contract::Resolve(hub, contract::hubstate::GetIdu);
    TDBGridColumns *kolumny = ramka->ListaGrid->Columns();
    // The designed columns are noted before the stored settings are read, so the default layout
    // cannot pick up a user's changes.
    for (int i = 0; i < kolumny->Count(); ++i) {
        TColumn *k = kolumny->Items(i);
        ramka->ukladDomyslny.push_back(TUstKolumna { i, k->FieldName(), k->Title()->Caption(),
            k->Width(), k->Visible(), k->ImeName(), k->Alignment() });
    }
    // The hook comes after the common set-up, so it can override it, and before the settings and
    // the open, so that both see its changes.
    if (przygotuj)
        przygotuj(ramka);
    ramka->OdczytUstawienListyPoczatek();
    ramka->OtworzListe();
    return ramka;
}

RamkaPozycji *ListaPozycjiFixture::UtworzRamke(TComponent *owner)
{
    return vcl::Create<RamkaPozycji>(owner);
}

void ListaPozycjiFixture::Zamknij()
{
    // The QPointer is null if the window was never opened or is already gone, so TearDown can call
    // this after a test has closed the list itself.
    if (okno)
        vcl::Free(okno.data());
    // A plain pointer, which does not clear itself when the window takes the frame with it.
    ramka = nullptr;
}

} // namespace km::test
