/*
 * Lists the value rows of one rate, filled from business objects and not by a query. When the
 * owner is the rate's edit window, Set_Kontekst swaps the context it is given for the rate's
 * context of rows; ListaObiektowKontekstu then takes the list from that context and OnFillDataset
 * copies its rows into the fields that Konfiguruj defines. To open a row, Obiekt finds its object
 * by id and UtworzOknoEdycjiObiektu puts it in an edit window. Odswiez refills the list and passes
 * any change on to the viewer.
 */
#include "modules/minrates/lista_stawka_minimalna_wartosc_frame.h"

#include "modules/minrates/edycja_stawka_minimalna_form.h"
#include "modules/minrates/edycja_stawka_minimalna_wartosc_base.h"
#include "modules/minrates/edycja_stawka_minimalna_wartosc_form.h"
#include "modules/minrates/enum_types.h"
#include "modules/minrates/minrates.h"

#include "funkcje/messages.h"
#include "funkcje/translation.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/rozstawkaminimalna.h"
#include "platform/ostoja/rozstawkaminimalnawartosc.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vdx/vdxadodataset.h"

Tlista_stawka_minimalna_wartosc_frame::Tlista_stawka_minimalna_wartosc_frame(KontekstVCL *ctx)
    : Tramka_lista_core_VCL(ctx)
{
    SetName(QStringLiteral("lista_stawka_minimalna_wartosc_frame"));
    NazwaDll = minrates::NazwaDll;
    ListaGrid->SetPopupMenu(nullptr);
    // opis as wide as its 40 characters of display width.
    TDBGridColumns *kolumny = ListaGrid->Columns();
    // The field name gives the property id, and the id gives the column title. The lookup is
    // case-sensitive and yields 0 for an unknown name. A width of 0 means none is set, so kwota
    // keeps the column's default.
    for (const auto &[pole, szerokosc] :
        { std::pair { "opis", 240 }, std::pair { "kwota", 0 }, std::pair { "waluta", 64 } }) {
        TColumn *k = kolumny->Add();
        k->SetFieldName(QString::fromLatin1(pole));
        k->Title()->SetCaption(TRozStawkaMinimalnaWartosc::Get_NazwaProperta(
            Enum_types::PropertyZPolaWartosci(QString::fromLatin1(pole))));
        if (szerokosc)
            k->SetWidth(szerokosc);
    }
    // As designed; never run, since the rows always come from the rate.
    Lista->SetCommandText(QStringLiteral("SELECT id_smw as id\r\n      ,id_sm\r\n      ,typ\r\n"
                                         "      ,wartosc\r\n      ,kwota\r\n      ,waluta\r\n"
                                         "      ,CAST (' ' AS NVARCHAR(40)) as opis\r\n"
                                         "  FROM RozStawkaMinimalnaWartosc"));
}

void Tlista_stawka_minimalna_wartosc_frame::AfterConstruction()
{
    Tramka_lista_core_VCL::AfterConstruction();
    try {
        TlumaczFormatke(minrates::NazwaDll, this);
    } catch (const vcl::Exception &) {
        // An untranslated list still works.
    }
    // These two settings are applied even when translation failed, because the handler above
    // swallows the VCL exception.
    StatusBar->SetVisible(false);
    FiltryKolumn = false;
}

void Tlista_stawka_minimalna_wartosc_frame::Konfiguruj()
{
    pPanelGlowny->SetVisible(false);
    nowy->SetVisible(false);
    usun->SetVisible(false);
    DodajSortowanieZastepcze(QStringLiteral("opis"), QStringLiteral("wartosc"));
    DomyslneSortowanie = QStringLiteral("opis");
    // OnFillDataset writes to these fields by name, and FieldByName raises an exception for a name
    // the dataset lacks. Renaming or dropping a field here therefore needs the same change there.
    TFieldDefs *pola = Lista->FieldDefs();
    pola->Add(QStringLiteral("id"), ftAutoInc);
    pola->Add(QStringLiteral("id_sm"), ftInteger);
    pola->Add(QStringLiteral("typ"), ftWord);
    pola->Add(QStringLiteral("wartosc"), ftInteger);
    pola->Add(QStringLiteral("kwota"), ftBCD, 4);
    pola->Add(QStringLiteral("waluta"), ftWideString, 5);
    pola->Add(QStringLiteral("opis"), ftWideString, 200);
}

// Widens opis to fill the grid but never narrows it. With a client width of 700, kwota at 100 and
// waluta at 64, inne is 164 and wolne is 536, so an opis of 240 grows to 536. If wolne were 200,
// opis would stay at 240. Hidden columns do not count, and a hidden or removed opis ends the
// method early.
void Tlista_stawka_minimalna_wartosc_frame::UstawPrzyciski()
{
    Tramka_lista_core_VCL::UstawPrzyciski();
    TDBGridColumns *kolumny = ListaGrid->Columns();
    TColumn *opis = kolumny->ColumnByFieldName(QStringLiteral("opis"));
    if (!opis || !opis->Visible())
        return;
    int inne = 0;
    for (int i = 0; i < kolumny->Count(); ++i)
        if (kolumny->Items(i) != opis && kolumny->Items(i)->Visible())
            inne += kolumny->Items(i)->Width();
    const int wolne = ListaGrid->ClientWidth() - inne;
    if (wolne > opis->Width()) {
        opis->SetWidth(wolne);
        ListaGrid->RefreshColumns();
    }
}

// Only the local parameter is replaced, so the base stores the rate's context of rows as if the
// caller had passed it. With another kind of owner, or with no rate being edited, the caller's
// value goes through unchanged.
bool Tlista_stawka_minimalna_wartosc_frame::Set_Kontekst(intptr_t kontekst)
{
    // The edit core hands its lists the edited object's own business context; the rows of a
    // rate live in the rate's context of rows.
    if (auto *okno = qobject_cast<Tedycja_stawka_minimalna_form *>(Owner()))
        if (TRozStawkaMinimalna *stawka = okno->EdytowanaStawka())
            kontekst = reinterpret_cast<intptr_t>(
                stawka->Get_RozListaStawkaMinimalnaWartosc()->Get_RozKontekst());
    return Tramka_lista_core_VCL::Set_Kontekst(kontekst);
}

// Turns the integer kept by the base back into a pointer, so whatever is passed to Set_Kontekst
// must be the address of a TRozKontekst. Zero means no context and gives a null list.
TRozListaObiekt *Tlista_stawka_minimalna_wartosc_frame::ListaObiektowKontekstu()
{
    auto *kontekst = reinterpret_cast<TRozKontekst *>(Get_Kontekst());
    return kontekst ? kontekst->Get_RozListaStawkaMinimalnaWartosc() : nullptr;
}

TRozObiekt *Tlista_stawka_minimalna_wartosc_frame::Obiekt(int id)
{
    // In object mode the row comes from the list already held, so the edit window works on the
    // rate's own row and not on a second object with the same id.
    if (Get_RozListaObiekt() && TrybObiektowy)
        return (*Get_RozListaObiekt())(RozObiekt::id, Variant(id));
    TSysFirma *firma = Get_SysFirma();
    if (!firma || !Get_base())
        return nullptr;
    // Outside object mode the edit base makes the object for this id in the company's context. It
    // is then put on the row list of its own context, where ListaObiektowKontekstu would look for
    // it. Without a company or an edit base the result is null.
    TRozObiekt *obiekt = Get_base()->NowyObiekt(firma->Get_Kontekst(), id);
    obiekt->Get_RozKontekst()->Get_RozListaStawkaMinimalnaWartosc()->PushBack(
        obiekt, false, false, true);
    return obiekt;
}

Tszablon_edycja_base *Tlista_stawka_minimalna_wartosc_frame::UtworzBazeEdycji(KontekstVCL *kontekst)
{
    return vcl::Create<Tedycja_stawka_minimalna_wartosc_base>(nullptr, kontekst);
}

Tszablon_edycja_form *Tlista_stawka_minimalna_wartosc_frame::UtworzOknoEdycjiObiektu(
    TRozObiekt *obiekt, KontekstVCL *kontekst)
{
    // The cast is unchecked: obiekt must be a value row, as the objects in this frame's lists are.
    return vcl::Create<Tedycja_stawka_minimalna_wartosc_form>(
        static_cast<TRozStawkaMinimalnaWartosc *>(obiekt), kontekst);
}

QString Tlista_stawka_minimalna_wartosc_frame::NazwaWlasciwosci(int propertyId)
{
    return TRozStawkaMinimalnaWartosc::Get_NazwaProperta(propertyId);
}

// Adds one record per object, with Append and Post around the field writes. Rows marked for
// deletion are skipped before Append, so they leave no empty record behind.
void Tlista_stawka_minimalna_wartosc_frame::OnFillDataset()
{
    try {
        for (TRozObiekt *o : *Get_RozListaObiekt()) {
            auto *wiersz = static_cast<TRozStawkaMinimalnaWartosc *>(o);
            // A row the rate gave up (its kind changed) goes when the rate is saved.
            if (wiersz->Get_do_usuniecia())
                continue;
            // The id of the rate the row belongs to: the owner its business context holds.
            TRozObiekt *wlasciciel
                = wiersz->Get_RozKontekst() ? wiersz->Get_RozKontekst()->Get_Wlasciciel() : nullptr;
            Lista->Append();
            Lista->FieldByName(QStringLiteral("id"))->SetValue(wiersz->Get_id());
            // A row with no context, or whose context has no owner, gets 0 here.
            Lista->FieldByName(QStringLiteral("id_sm"))
                ->SetValue(wlasciciel ? wlasciciel->Get_id() : 0);
            Lista->FieldByName(QStringLiteral("typ"))->SetValue(wiersz->Get_typ());
            Lista->FieldByName(QStringLiteral("wartosc"))->SetValue(wiersz->Get_wartosc());
            Lista->FieldByName(QStringLiteral("kwota"))->SetValue(Variant(wiersz->Get_kwota()));
            Lista->FieldByName(QStringLiteral("waluta"))->SetValue(wiersz->Get_waluta());
            Lista->FieldByName(QStringLiteral("opis"))->SetValue(wiersz->Get_opis());
            Lista->FieldByName(QStringLiteral("guid"))
                ->SetValue(Variant(GUIDToString(wiersz->Get_guid())));
            Lista->Post();
        }
    } catch (vcl::Exception &e) {
        // A failure part-way leaves the rows posted so far in the dataset. The controls are
        // enabled again before the message is shown, and the exception is not passed on.
        Lista->EnableControls();
        PokazWyjatek(QStringLiteral("Wystąpił błąd w funkcji "
                                    "(Tlista_stawka_minimalna_wartosc_frame::OnFillDataset):\n"),
            &e);
    } catch (...) {
        Lista->EnableControls();
        PokazWyjatek(QStringLiteral("Wystąpił błąd w funkcji "
                                    "(Tlista_stawka_minimalna_wartosc_frame::OnFillDataset)"),
            nullptr);
    }
}

int Tlista_stawka_minimalna_wartosc_frame::Odswiez()
{
    const int wynik = Tramka_lista_core_VCL::Odswiez();
    // Checked after the base has refreshed, so the list is the one now shown. The viewer is
    // optional and is told only when the list reports a change; the base's result is returned
    // either way.
    if (Get_RozListaObiekt() && Get_RozListaObiekt()->CzyJestZmianaNaLiscie())
        if (IClassViewer *widok = KontekstRamki().Viewer)
            widok->Zmiana();
    return wynik;
}
