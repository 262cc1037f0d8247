/*
 * Fills a window with one linked-files frame and runs it modally. The constructor builds the frame
 * once, and Pokaz points it at a record before each showing.
 */
#include "framework/powiaz_pliki_unit.h"

#include "framework/ramka_powiaz_pliki_frame_unit.h"
#include "framework/szablon_edycja_unit.h"
#include "funkcje/translation.h"

Tpowiaz_pliki_form::Tpowiaz_pliki_form(Tszablon_edycja_form *Owner)
    : TForm(Owner)
{
    SetName(QStringLiteral("powiaz_pliki_form"));
    SetBorderIcons(TBorderIcons { biSystemMenu });
    SetPosition(poDesigned);
    Font()->SetName(QStringLiteral("Segoe UI"));
    SetClientWidth(997);
    SetClientHeight(766);
    // Owned by the form, so it goes when the form goes.
    ramka_powiaz_pliki_frame1 = new Tramka_powiaz_pliki_frame(this);
    ramka_powiaz_pliki_frame1->SetName(QStringLiteral("ramka_powiaz_pliki_frame1"));
    ramka_powiaz_pliki_frame1->SetParent(this);
    ramka_powiaz_pliki_frame1->SetAlign(alClient);
    SetCaption(PobierzTekstZasobu(
        QStringLiteral("Resstrings_IDS_dokument__ramka_dokumenty_frame_unit__tsPliki")));
    UstawKolorTlaFormatki(this);
}

void Tpowiaz_pliki_form::Pokaz(const QString &nazwaTabeli, int idRekordu, bool edytowalne)
{
    // The record is set first, because ShowModal returns only after the window has closed.
    ramka_powiaz_pliki_frame1->Ustaw(nazwaTabeli, idRekordu, edytowalne);
    ShowModal();
}
