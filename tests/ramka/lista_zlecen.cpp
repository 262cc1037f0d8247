/*
 * Builds a list frame over a table of test orders, and the fixture that hosts it. SetUp makes the
 * table, its captions and a main window that records messages; WypelnijZlecenia then adds rows and
 * OtworzRamke puts a RamkaZlecen into a window of its own. The frame's overrides log each new or
 * edit request in wywolania, and some of those handed a container also place an OknoZlecenia in
 * it, working on the frame's own Lista. TearDown closes the list window before it frees the main
 * one.
 */
#include "tests/ramka/lista_zlecen.h"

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
    k->SetWidth(szerokosc);
    k->SetAlignment(wyrownanie);
}

// The id is written before the copy flag, the reverse of the parameters: Opis("EdytujRekord",
// true, 17) gives "EdytujRekord 17 1".
QString Opis(const char *krok, bool kopia, int id)
{
    return QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(krok)).arg(id).arg(kopia ? 1 : 0);
}

} // namespace

RamkaZlecen::RamkaZlecen(TComponent *owner)
    : Tramka_lista_vtree(owner)
{
    SetName(QStringLiteral("lista_zlecen_frame"));
    TDBGridColumns *kolumny = ListaGrid->Columns();
    // The table has no such field; the query below supplies it as the constant 0.
    DodajKolumne(kolumny, "czy_zaznaczono_ramka", "", 24);
    DodajKolumne(kolumny, "numer", "Resstrings_IDS_Numer_zlecenia", 90);
    DodajKolumne(kolumny, "kontrahent", "Resstrings_IDS_Kontrahent", 200);
    DodajKolumne(kolumny, "data_zlec", "Resstrings_IDS_Data_zlecenia", 100);
    DodajKolumne(kolumny, "data_real", "Resstrings_IDS_Data_realizacji", 100);
    DodajKolumne(kolumny, "kwota", "Resstrings_IDS_Kwota", 90, taRightJustify);
    DodajKolumne(kolumny, "zaplacone", "Resstrings_IDS_Zaplacone", 70, taCenter);
    DodajKolumneCheckBox(QStringLiteral("zaplacone"), false);
    KolumnaDaty = QStringLiteral("data_zlec");
    PolaKwotowe.Add(QStringLiteral("kwota"));
    // Each column's field name above must match a name selected here. Both ends of the range
    // count: the generated orders are dated at midnight, so one dated on okres_do itself is still
    // listed.
    Lista->SetCommandText(QStringLiteral(
        "select z.id, z.guid, z.numer, z.kontrahent, z.data_zlec, z.data_real, z.kwota, "
        "z.zaplacone, 0 as czy_zaznaczono_ramka from zlecenie_test z "
        "where z.data_zlec >= :okres_od and z.data_zlec <= :okres_do order by z.id"));
}

// Leaves nothing but the log entry, as NowyRekordWZakladce does; of the new-record steps,
// NowyRekordWOknie is the one that opens a window.
void RamkaZlecen::NowyRekord()
{
    wywolania.push_back(QStringLiteral("NowyRekord"));
}

void RamkaZlecen::NowyRekordWZakladce(TTabSheet *)
{
    wywolania.push_back(QStringLiteral("NowyRekordWZakladce"));
}

void RamkaZlecen::NowyRekordWOknie(TForm *okno)
{
    wywolania.push_back(QStringLiteral("NowyRekordWOknie"));
    // The container owns the edit window, so freeing the container frees the window too.
    auto *edycja = vcl::Create<OknoZlecenia>(okno);
    edycja->SetParent(okno);
    edycja->Pokaz(Lista, Tszablon_edycja_form::trNowy, true);
}

void RamkaZlecen::EdytujRekord(bool kopia, int id, const TGUID &)
{
    // Logged before the throw, so a test can see that the step was reached even when it fails.
    wywolania.push_back(Opis("EdytujRekord", kopia, id));
    if (rzucaj)
        throw vcl::Exception(QStringLiteral("edycja"));
}

// The id goes to the log alone: Pokaz is given Lista instead, and kopia picks the mode. tworzOkno
// has no effect here.
void RamkaZlecen::EdytujRekordWZakladce(TTabSheet *zakladka, bool kopia, int id, const TGUID &)
{
    wywolania.push_back(Opis("EdytujRekordWZakladce", kopia, id));
    if (rzucaj)
        throw vcl::Exception(QStringLiteral("edycja"));
    auto *edycja = vcl::Create<OknoZlecenia>(zakladka);
    edycja->SetParent(zakladka);
    edycja->Pokaz(
        Lista, kopia ? Tszablon_edycja_form::trKopia : Tszablon_edycja_form::trEdycja, true);
}

void RamkaZlecen::EdytujRekordWOknie(TForm *okno, bool kopia, int id, const TGUID &)
{
    wywolania.push_back(Opis("EdytujRekordWOknie", kopia, id));
    if (rzucaj)
        throw vcl::Exception(QStringLiteral("edycja"));
    // The request is already logged, but the container stays empty.
    if (!tworzOkno)
        return;
    auto *edycja = vcl::Create<OknoZlecenia>(okno);
    edycja->SetParent(okno);
    // Set before Pokaz, so the window has its list frame by the time it is shown.
    edycja->RamkaListy = this;
    edycja->Pokaz(
        Lista, kopia ? Tszablon_edycja_form::trKopia : Tszablon_edycja_form::trEdycja, true);
}

OknoZlecenia::OknoZlecenia(TComponent *owner)
    : Tszablon_edycja_form(owner, QStringLiteral("testmod.dll"),
        QStringLiteral("Resstrings_IDS_Nowy"), QStringLiteral("Resstrings_IDS_Edycja"))
{
    SetName(QStringLiteral("edycja_zlecenia_form"));
}

// ---------------------------------------------------------------------------------------------

void ListaZlecenFixture::SetUp()
{
    HostFixture::SetUp();
    reportModalFailuresToGTest();
    czas = std::make_unique<rtl::VirtualTime>(EncodeDateTime(2024, 3, 31, 10, 0, 0, 0));
    Baza()->Execute(QStringLiteral(
        "create table zlecenie_test (id int primary key, guid uniqueidentifier, "
        "numer nvarchar(30), kontrahent nvarchar(100), data_zlec datetime, data_real datetime, "
        "kwota money, zaplacone bit)"));

    // The captions of the test's own columns.
    Baza()->Execute(QStringLiteral(
        "insert into ids (identyfikator) values ('Resstrings_IDS_Numer_zlecenia'), "
        "('Resstrings_IDS_Kontrahent'), ('Resstrings_IDS_Data_zlecenia'), "
        "('Resstrings_IDS_Data_realizacji'), ('Resstrings_IDS_Kwota'), "
        "('Resstrings_IDS_Zaplacone');"
        "insert into tlumaczenie (id_ids, id_jezyka, tresc) select id_ids, 1, "
        "case identyfikator when 'Resstrings_IDS_Numer_zlecenia' then 'Numer' "
        "when 'Resstrings_IDS_Kontrahent' then 'Kontrahent' "
        "when 'Resstrings_IDS_Data_zlecenia' then 'Data zlecenia' "
        "when 'Resstrings_IDS_Data_realizacji' then 'Data realizacji' "
        "when 'Resstrings_IDS_Kwota' then 'Kwota' else 'Zapłacone' end "
        "from ids where identyfikator in ('Resstrings_IDS_Numer_zlecenia', "
        "'Resstrings_IDS_Kontrahent', 'Resstrings_IDS_Data_zlecenia', "
        "'Resstrings_IDS_Data_realizacji', 'Resstrings_IDS_Kwota', 'Resstrings_IDS_Zaplacone')"));
    // Has to follow both inserts, since the session cannot have read captions that were not yet in
    // the tables.
    host::Session::Instance().ReloadTexts();

    glowne = vcl::Create<TForm>(Application);
    glowne->SetName(QStringLiteral("glowne_form"));
    glowne->SetFormStyle(fsMDIForm);
    glowne->SetBounds(0, 0, 1100, 800);
    Application->SetMainForm(glowne);
    // Messages from 0x48D to 0x492, both included, and 0x7EF are kept in order of arrival, as Msg
    // and WParam. Every message, recorded or not, is answered with 0. The handler captures the
    // fixture, so the form must not outlive it.
    glowne->WindowProc = [this](TMessage &m) {
        if ((m.Msg >= 0x48D && m.Msg <= 0x492) || m.Msg == 0x7EF)
            komunikaty.push_back(HostMessage { m.Msg, m.WParam });
        m.Result = 0;
    };
    glowne->Show();
}

void ListaZlecenFixture::TearDown()
{
    ZamknijRamke();
    vcl::Free(glowne);
    Application->SetMainForm(nullptr);
    Application->ProcessMessages();
    czas.reset();
    vcl::modal::ClearResponders();
    HostFixture::TearDown();
}

void ListaZlecenFixture::WypelnijZlecenia(int n)
{
    // TDateTime starts counting two days before the server does, so the start day, 45352 here, is
    // 45350 there. Order 1 gets 45349 and is realised on 45350.
    const double poczatek = EncodeDate(2024, 3, 1).Val - 2; // the server's day numbers
    Baza()->BeginTrans();
    for (int i = 1; i <= n; ++i) {
        TGUID guid;
        CreateGUID(guid);
        // No columns are named, so the values must keep the order of the create table in SetUp.
        // One arg(i) fills both places of %1. Order 8 becomes Z/8 of Kontrahent 1 (8 % 7), amount
        // 108, not paid (8 % 2 is 0).
        Baza()->Execute(QStringLiteral("insert into zlecenie_test values (%1, '%2', 'Z/%1', "
                                       "'Kontrahent %3', %4, %5, %6, %7)")
                            .arg(i)
                            .arg(GUIDToString(guid))
                            .arg(i % 7)
                            .arg(poczatek - i)
                            .arg(poczatek - i + 1)
                            .arg(100.0 + i)
                            .arg(i % 2));
    }
    Baza()->CommitTrans();
}

// Overwrites okno and ramka, so an open frame has to be closed with ZamknijRamke before the next
// call. The window owns the frame.
RamkaZlecen *ListaZlecenFixture::OtworzRamke(int uprawnienia, bool osadzony)
{
    okno = vcl::Create<TForm>(Application);
    okno->SetName(QStringLiteral("lista_zlecen_form"));
    okno->SetBounds(0, 0, 1000, 600);
    ramka = vcl::Create<RamkaZlecen>(okno.data());
    ramka->SetParent(okno);
    ramka->SetAlign(alClient);
    okno->Show();
    ramka->Inicjalizuj(QStringLiteral("testmod.dll"), osadzony, uprawnienia,
        QStringLiteral("Zlecenia"), okno->Name(), false);
    return ramka;
}

void ListaZlecenFixture::ZamknijRamke()
{
    // okno turns null by itself when the window is destroyed elsewhere, so a second call, or
    // TearDown after a test has closed the window, frees nothing twice. ramka is a plain pointer
    // to a frame that goes with its owner, so it is cleared by hand.
    if (okno)
        vcl::Free(okno);
    ramka = nullptr;
}

} // namespace km::test
