/*
 * Fills one grid in two ways, chosen by the caller's context. With ObiektWywolujacego equal to 1
 * the rows are copies of value objects in a bound list: OnFillDataset writes them, and edits and
 * deletions stay in the objects until a save outside this class. Otherwise the rows come from
 * ZapytanieListy, each keyed by a definition, and a deletion goes to the database at once. The
 * constructor sets up the dataset for one way or the other, and the later methods tell them apart
 * by the bound list and TrybObiektowy. Odswiez passes word of waiting changes on to the caller's
 * viewer.
 */
#include "modules/impdefs/lista_definicja_importu_wartosc_frame.h"

#include "modules/impdefs/edycja_definicja_importu_wartosc_base.h"
#include "modules/impdefs/edycja_definicja_importu_wartosc_form.h"
#include "modules/impdefs/impdefs.h"

#include "funkcje/database.h"
#include "funkcje/messages.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/ostoja/dbengine.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/sysdefinicjaimportu.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/ostoja/syskierowca.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vdx/vdxadodataset.h"
#include "platform/vdx/vdxdatetimepicker.h"
#include "platform/vdx/vdxedits.h"

namespace {

namespace W = SysDefinicjaImportuWartosc;

// Asked when InneWartosci returns 1, that is when deleting the definition would also take values
// other than the one in the row.
const QString PytanieUsuniecia = QStringLiteral(
    "Istnieją kierowcy z przypisanymi wartościami do usuwanej definicji importu. Czy na pewno "
    "chcesz usunąć definicję dla wszystkich kierowców?");
// Shown when InneWartosci returns -1. An unknown answer stops the deletion, since the user could
// not be told what else would be lost.
const QString NieSprawdzono = QStringLiteral(
    "Nie można sprawdzić, czy inni kierowcy mają wartości tej definicji importu. Definicja nie "
    "została usunięta.");

} // namespace

// The CTE names each parameter once, so each needs binding once although both are used further
// down. The driver conditions stand in the ON clause: in WHERE they would drop the definitions
// that have no value. For example, if definition 7 has the value "A" for driver 3, :id_k = 3 gives
// the row 7 with "A", while a number no driver has still gives row 7, with wartosc and id_k null.
QString Tlista_definicja_importu_wartosc_frame::ZapytanieListy()
{
    // Every definition of the company once, keyed by the definition, with the value of driver
    // :id_k when that driver exists.
    return QStringLiteral(
        "WITH zmienne AS (SELECT :id_f AS id_f, :id_k AS id_k)\r\n"
        "SELECT SysDefImp.id_di as id, SysDefImpWart.wartosc,"
        " SysDefImpWart.id_k, SysDefImp.id_f, SysDefImp.id_di,  SysDefImp.nazwa\r\n"
        "FROM definicja_import as SysDefImp CROSS JOIN zmienne\r\n"
        "LEFT JOIN definicja_import_wartosc as SysDefImpWart ON SysDefImp.id_di = "
        "SysDefImpWart.id_di AND SysDefImpWart.id_k = zmienne.id_k"
        " AND SysDefImpWart.id_k IN (SELECT id_k FROM kierowca)\r\n"
        "WHERE SysDefImp.id_f = zmienne.id_f");
}

Tlista_definicja_importu_wartosc_frame::Tlista_definicja_importu_wartosc_frame(KontekstVCL *ctx)
    : Tramka_lista_core_VCL(ctx)
{
    SetName(QStringLiteral("lista_definicja_importu_wartosc_frame"));
    NazwaDll = impdefs::NazwaDll;

    TDBGridColumns *kolumny = ListaGrid->Columns();
    TColumn *nazwa = kolumny->Add();
    nazwa->SetFieldName(QStringLiteral("nazwa"));
    nazwa->SetWidth(250); // the name's 50 characters
    nazwa->Title()->SetCaption(TSysDefinicjaImportuWartosc::Get_NazwaProperta(W::definicja));
    TColumn *wartosc = kolumny->Add();
    wartosc->SetFieldName(QStringLiteral("wartosc"));
    wartosc->Title()->SetCaption(TSysDefinicjaImportuWartosc::Get_NazwaProperta(W::wartosc));
    wartosc->SetWidth(150);

    // The dataset has no query here, so its fields are declared by hand. Their names must stay
    // those OnFillDataset writes and the grid columns read, and the same as the columns of
    // ZapytanieListy, so that both kinds of list can be read alike.
    if (ctx && ctx->ObiektWywolujacego == 1) {
        TFieldDefs *pola = Lista->FieldDefs();
        pola->Add(QStringLiteral("id"), ftInteger);
        pola->Add(QStringLiteral("wartosc"), ftWideString, 50);
        pola->Add(QStringLiteral("id_k"), ftInteger);
        pola->Add(QStringLiteral("id_f"), ftInteger);
        pola->Add(QStringLiteral("id_di"), ftInteger);
        pola->Add(QStringLiteral("nazwa"), ftWideString, 50);
    } else {
        Lista->SetCommandText(ZapytanieListy());
        TParameters *parametry = Lista->Parameters();
        // Each parameter gets the integer 0 as a starting value, so none is left unset. The
        // presence check comes first because the query text decides which parameters exist.
        for (const char *nazwa : { "id_f", "id_k" })
            if (CzyJestParametr(parametry, QString::fromLatin1(nazwa)))
                parametry->ParamByName(QString::fromLatin1(nazwa))->SetValue(0);
    }
    // Has to come after the columns are added, as it looks the value column up by its field name.
    PokazKolumneWartosci();

    // The definitions have no dates: the strip offers only the phrase search.
    for (TControl *c : std::initializer_list<TControl *> {
             zakres_dat, ktora_data, okres_od, okres_do, tbZapiszFiltryListy, tbOkres_zastosuj })
        c->SetVisible(false);
    szukany_tekst->SetLeft(4);
    // Placed from the search box's new left edge, so the box must be moved first: with a width of
    // 120 the button strip starts at 4 + 120 + 2 = 126.
    tbWyszukiwanieFrazy->SetLeft(szukany_tekst->Left() + szukany_tekst->Width() + 2);

    edycja->OnClick = [this](TObject *s) { edycjaClick(s); };
    // The item and its key delete without asking whether the button is enabled.
    pusun->OnClick = [this](TObject *s) { usunClick(s); };
}

void Tlista_definicja_importu_wartosc_frame::AfterConstruction()
{
    // The base finishes its own construction before the translation walks over the frame. Only
    // vcl::Exception is swallowed here; anything else still reaches the creator.
    Tramka_lista_core_VCL::AfterConstruction();
    try {
        TlumaczFormatke(impdefs::NazwaDll, this);
    } catch (const vcl::Exception &) {
        // An untranslated list still works.
    }
}

void Tlista_definicja_importu_wartosc_frame::Konfiguruj()
{
    // Rows of definitions without a value have no id: an edit window is titled by the name.
    SzablonOpisu
        = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Edycja")) + QStringLiteral(" %nazwa");
}

// Gives the list to bind, taken from the caller's context. In a driver's window that context is
// the one of the driver's own value list, so this leads back to the same driver's values. Null
// without a context.
TRozListaObiekt *Tlista_definicja_importu_wartosc_frame::ListaObiektowKontekstu()
{
    // Get_Kontekst hands the context back under another type, so this cast must match the type the
    // context was stored as.
    auto *kontekst = reinterpret_cast<TRozKontekst *>(Get_Kontekst());
    return kontekst ? kontekst->Get_SysListaDefinicjaImportuWartosc() : nullptr;
}

// What `id` means depends on the kind of list: the id of a value in a bound list, the id of a
// definition otherwise. In the second case a new value object is built around the definition, so
// that the edit window has the same type of object to work with either way.
TRozObiekt *Tlista_definicja_importu_wartosc_frame::Obiekt(int id)
{
    if (Get_RozListaObiekt() && TrybObiektowy)
        return (*Get_RozListaObiekt())(RozObiekt::id, Variant(id));
    // Building the value needs the company for its context and the edit base for NowyObiekt;
    // without either the result is null.
    TSysFirma *firma = Get_SysFirma();
    if (!firma || !Get_base())
        return nullptr;
    // Without a driver a row is a definition, by its id: the value made for it belongs to no
    // driver and is never stored.
    auto *wartosc = static_cast<TSysDefinicjaImportuWartosc *>(
        Get_base()->NowyObiekt(firma->Get_Kontekst(), 0));
    TSysListaDefinicjaImportu *definicje = firma->Get_SysListaDefinicjaImportu();
    // The company's own list is searched first, so a definition already loaded is reused and not
    // held twice. With an id of 0 or less nothing is read and the value stays without a
    // definition.
    TSysDefinicjaImportu *definicja = definicje->Get_SysDefinicjaImportu(id);
    if (!definicja && id > 0) {
        // Made by another host since the company's list was read.
        definicja = new TSysDefinicjaImportu(firma->Get_Kontekst(), id, true);
        // Once added to the company's list, the definition is found there by the next call with
        // the same id.
        definicje->PushBack(definicja, false, false, true);
    }
    if (definicja) {
        wartosc->Set_SysDefinicjaImportu(definicja);
        // Attaching the definition is not a user's edit. The change mark is cleared after it, or
        // the value would count as changed before anything was typed.
        wartosc->ZerujZmiane();
    }
    wartosc->Get_RozKontekst()->Get_SysListaDefinicjaImportuWartosc()->PushBack(
        wartosc, true, true, true);
    return wartosc;
}

Tszablon_edycja_base *Tlista_definicja_importu_wartosc_frame::UtworzBazeEdycji(KontekstVCL *kontekst)
{
    // The base is made without an object of its own: Obiekt uses it to create values through
    // NowyObiekt.
    return vcl::Create<Tedycja_definicja_importu_wartosc_base>(nullptr, kontekst);
}

Tszablon_edycja_form *Tlista_definicja_importu_wartosc_frame::UtworzOknoEdycjiObiektu(
    TRozObiekt *obiekt, KontekstVCL *kontekst)
{
    return vcl::Create<Tedycja_definicja_importu_wartosc_form>(obiekt, kontekst);
}

QString Tlista_definicja_importu_wartosc_frame::NazwaWlasciwosci(int propertyId)
{
    return TSysDefinicjaImportuWartosc::Get_NazwaProperta(propertyId);
}

// Copies the bound list into the dataset, one posted row for each object not marked for deletion.
// A list must be bound before the call. For example, value 12 of driver 3 under definition 7
// becomes a row with id 12, id_k 3 and id_di 7. If an object fails, the rows posted before it
// remain and the error is shown.
void Tlista_definicja_importu_wartosc_frame::OnFillDataset()
{
    try {
        for (TRozObiekt *o : *Get_RozListaObiekt()) {
            auto *w = static_cast<TSysDefinicjaImportuWartosc *>(o);
            // A deleted row goes when the list is saved; until then it is not shown.
            if (w->Get_do_usuniecia())
                continue;
            TRozKontekst *kontekst = w->Get_RozKontekst();
            // The driver is not a field of the value: it is the owner of the value's context.
            // Without an owner or a company the row gets 0 for that id.
            TRozObiekt *kierowca = kontekst ? kontekst->Get_Wlasciciel() : nullptr;
            TSysFirma *firma = kontekst ? kontekst->Get_SysFirma() : nullptr;
            const TSysDefinicjaImportu *definicja = w->Get_SysDefinicjaImportu();
            Lista->Append();
            Lista->FieldByName(QStringLiteral("id"))->SetValue(w->Get_id());
            Lista->FieldByName(QStringLiteral("wartosc"))->SetValue(w->Get_wartosc());
            Lista->FieldByName(QStringLiteral("id_k"))->SetValue(kierowca ? kierowca->Get_id() : 0);
            Lista->FieldByName(QStringLiteral("id_f"))->SetValue(firma ? firma->Get_id() : 0);
            Lista->FieldByName(QStringLiteral("id_di"))
                ->SetValue(definicja ? definicja->Get_id() : 0);
            Lista->FieldByName(QStringLiteral("nazwa"))
                ->SetValue(definicja ? definicja->Get_nazwa() : QString());
            // The row's link to its object: UsunZaznaczone looks objects up in the bound list by
            // guid.
            Lista->FieldByName(QStringLiteral("guid"))->SetValue(GUIDToString(w->Get_guid()));
            Lista->Post();
        }
    } catch (vcl::Exception &e) {
        // Controls are switched on again before the message, so the grid does not stay frozen
        // behind it.
        Lista->EnableControls();
        PokazWyjatek(QStringLiteral("Wystąpił błąd w funkcji "
                                    "(Tlista_definicja_importu_wartosc_frame::OnFillDataset):\n"),
                     &e);
    } catch (...) {
        Lista->EnableControls();
        PokazWyjatek(QStringLiteral("Wystąpił błąd w funkcji "
                                    "(Tlista_definicja_importu_wartosc_frame::OnFillDataset)"),
                     nullptr);
    }
}

void Tlista_definicja_importu_wartosc_frame::OdczytajUstawieniaDodatkowe(TDataSet *wiersze)
{
    Tramka_lista_core_VCL::OdczytajUstawieniaDodatkowe(wiersze);
    // The stored settings are read first, as they may bring back another visibility for the
    // column; the rule for this kind of list is then applied over them.
    PokazKolumneWartosci();
}

void Tlista_definicja_importu_wartosc_frame::PokazKolumneWartosci()
{
    if (TColumn *k = ListaGrid->Columns()->ColumnByFieldName(QStringLiteral("wartosc")))
        k->SetVisible(KontekstRamki().ObiektWywolujacego == 1);
}

int Tlista_definicja_importu_wartosc_frame::InneWartosci(TRozObiekt *wzgledem, int idDefinicji,
                                                         int idWartosci)
{
    // `wzgledem` only lends its database connection; the definition and the value are given by
    // their ids. Without a connection the answer is -1, the same as for a failed query.
    TDBEngine *baza = wzgledem && wzgledem->Get_RozKontekst()
        ? wzgledem->Get_RozKontekst()->Get_DBEngine()
        : nullptr;
    if (!baza)
        return -1;
    try {
        // One row is enough to know that others exist. If value 12 is the only one of definition
        // 7, excluding 12 gives no row and the result is 0; a second value 15 makes it 1.
        // UsunDefinicjeWiersza passes 0, having no value of its own to leave out.
        auto q = baza->Otworz(
            QStringLiteral("select top 1 id_diw from definicja_import_wartosc where id_di = ")
            + QString::number(idDefinicji) + QStringLiteral(" and id_diw <> ")
            + QString::number(idWartosci));
        return q->IsEmpty() ? 0 : 1;
    } catch (const vcl::Exception &) {
        return -1;
    }
}

// In a bound list this only marks objects: the first selected row's value and its definition. The
// mark hides the row at the next fill, and the database changes when the list is saved.
void Tlista_definicja_importu_wartosc_frame::UsunZaznaczone(bool)
{
    std::vector<SCheck> wiersze;
    PobierzZaznaczone(&wiersze);
    if (wiersze.empty())
        return;
    if (!Get_RozListaObiekt() || !TrybObiektowy) {
        UsunDefinicjeWiersza();
        return;
    }
    auto *wartosc = static_cast<TSysDefinicjaImportuWartosc *>(
        (*Get_RozListaObiekt())[wiersze.front().guid]);
    if (!wartosc)
        return;
    TSysDefinicjaImportu *definicja = wartosc->Get_SysDefinicjaImportu();
    // A value whose definition was never made has only itself to go.
    if (definicja && definicja->Get_id() > 0) {
        // A definition with an id may have stored values of other drivers. The row's own value is
        // left out of the check, as the user has already chosen to delete it.
        const int inne = InneWartosci(wartosc, definicja->Get_id(), wartosc->Get_id());
        if (inne < 0) {
            PokazKomunikat(NieSprawdzono, MB_OK | MB_ICONWARNING | MB_TOPMOST, nullptr);
            return;
        }
        if (inne > 0
            && PokazKomunikat(PytanieUsuniecia, MB_YESNO | MB_ICONWARNING | MB_TOPMOST, nullptr)
                != IDYES)
            return;
    }
    if (definicja)
        definicja->Set_do_usuniecia(QString(), false);
    // The definition is marked through the pointer read earlier, because from here on the value no
    // longer leads to it.
    wartosc->Set_SysDefinicjaImportu(nullptr);
    wartosc->Set_do_usuniecia(QString(), false);
}

void Tlista_definicja_importu_wartosc_frame::UsunDefinicjeWiersza()
{
    if (KontekstRamki().fl <= 0 || !Lista->Active() || Lista->IsEmpty())
        return;
    // The selected row need not be the dataset's current record, so the cursor is moved to it
    // before id_di is read. Without a selection or a valid bookmark the current record is used.
    PVirtualNode wezel = ListaGrid->GetFirstSelected();
    if (wezel) {
        const TBookmark zakladka = ListaGrid->GetNodeBookmark(wezel);
        if (Lista->BookmarkValid(zakladka))
            Lista->GotoBookmark(zakladka);
    }
    TField *di = Lista->FindField(QStringLiteral("id_di"));
    TSysFirma *firma = Get_SysFirma();
    if (!di || !firma || di->AsInteger() <= 0)
        return;
    TSysDefinicjaImportu definicja(firma->Get_Kontekst(), di->AsInteger(), true);
    // What the row showed is what the user deletes: a definition renamed since stays.
    definicja.TakeReadFromRow(*Lista);
    const int inne = InneWartosci(&definicja, definicja.Get_id(), 0);
    if (inne < 0) {
        PokazKomunikat(NieSprawdzono, MB_OK | MB_ICONWARNING | MB_TOPMOST, nullptr);
        return;
    }
    // No later save comes for this list: the definition goes now, for good, so the user is
    // asked first even when no driver holds a value of it.
    const int odpowiedz = inne > 0
        ? PokazKomunikat(PytanieUsuniecia, MB_YESNO | MB_ICONWARNING | MB_TOPMOST, nullptr)
        : Komunikat(HWND(Handle()), PytanieUsunZaznaczone(), MB_YESNO | MB_ICONQUESTION);
    if (odpowiedz != IDYES)
        return;
    // Zapisz carries out the deletion that the mark asks for, so the mark must be set first. The
    // object is a local one and ends with this method, whatever the result.
    definicja.Set_do_usuniecia(QString(), false);
    if (!definicja.Zapisz()) {
        PokazKomunikat(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Usuniecie_nieudane"))
                           + QStringLiteral("\n") + definicja.Get_blad_zapisu(),
                       MB_OK | MB_ICONEXCLAMATION, nullptr);
        return;
    }
    // Reached only after a successful deletion; the list is read again so that the row disappears.
    odswiezClick(odswiez);
}

int Tlista_definicja_importu_wartosc_frame::Odswiez()
{
    const int wynik = Tramka_lista_core_VCL::Odswiez();
    TRozListaObiekt *lista = Get_RozListaObiekt();
    IClassViewer *widok = KontekstRamki().Viewer;
    // The frame is its own viewer without the caller's: telling itself would only refresh it
    // again, and again while the changes wait for their save.
    if (!lista || !widok || widok == Widok())
        return wynik;
    // The values are checked first and the definitions only if no value has changed, as a
    // definition can wait for a save on its own. The viewer is told at each refresh for as long as
    // changes wait, so its Zmiana must bear repeated calls.
    bool zmiany = lista->CzyJestZmianaNaLiscie();
    if (!zmiany && lista->Get_RozKontekst()) {
        try {
            zmiany = lista->Get_RozKontekst()->Get_SysListaDefinicjaImportu()->CzyJestZmianaNaLiscie();
        } catch (const vcl::Exception &) {
            // Definitions that cannot be read hold no changes of this list.
        }
    }
    if (zmiany)
        widok->Zmiana();
    return wynik;
}

void Tlista_definicja_importu_wartosc_frame::edycjaClick(TObject *)
{
    // The base's double click may come back here through the edit button when the grid cannot
    // edit in place; it then opens the edit window, once.
    if (m_edycjaTrwa)
        return;
    m_edycjaTrwa = true;
    // Clears the flag on every way out, an exception included. Otherwise one failed edit would
    // leave the edit button dead for the rest of the frame's life.
    struct Koniec
    {
        bool &flaga;
        ~Koniec() { flaga = false; }
    } koniec { m_edycjaTrwa };
    TDBGridColumns *kolumny = ListaGrid->Columns();
    for (int i = 0; i < kolumny->Count(); ++i)
        if (kolumny->Items(i)->FieldName() == QLatin1String("wartosc")) {
            // The double click handler acts on the focused column, so the focus moves to the value
            // first, wherever the user was in the row.
            ListaGrid->SetFocusedColumn(i);
            break;
        }
    PodwojneKlikniecie();
}
