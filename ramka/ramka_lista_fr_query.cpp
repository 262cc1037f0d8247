// The grid list's SQL around each open: the filters and checked rows are prepared, the date
// condition is pointed at the chosen date column and the date markers become literal bounds;
// after the close the text the derived list wrote comes back. Also the lookups of a row by key
// and of a named control among the frame's parents.
#include "ramka/ramka_lista_fr.h"

#include "ramka/date_presets.h"
#include "ramka/list_date_range.h"
#include "ramka/ramka_services.h"
#include "ramka/sql_date_markers.h"

#include <cmath>

void Tramka_lista_frame::ListaBeforeOpen(TDataSet *)
{
    for (TComboFiltr *f : filtry->Filters()) {
        if (!f)
            continue;
        f->ZapamietajZaznaczenie();
        f->Pokaz(false);
        f->UstawStan(f->Aktywny() ? 3 : 1);
    }
    wczytano = false;
    zaznaczone.wczytano = false;
    if (trybAsync) {
        UruchomAnimacje();
        PokazLiczbeRekordow();
    }
    idDoPrzywrocenia = 0;
    UzupelnijRodzajeDat();

    if (Lista->CommandType() == cmdText) {
        // An open that failed left its literal dates in the text (no close put the markers
        // back): the text with the markers is the one to start from, or the range is lost.
        if (!m_tekstZDatami.isEmpty() && Lista->CommandText() == m_tekstZDatami)
            Lista->SetCommandText(oryginalneZapytanie);
        oryginalneZapytanie = Lista->CommandText();
        m_tekstZDatami.clear();
        if (pPanelFiltry->Visible()) {
            const double koniec = okres_do->DateTime().Val;
            if (okres_do->Visible() && koniec == std::floor(koniec) && std::floor(koniec) != 0)
                okres_do->SetDateTime(ramka::rangeEndMoment(koniec, false));
            const int rodzaj = ktora_data->ItemIndex();
            if (ktora_data->Visible()
                && CzyJestParametr(Lista->Parameters(), QStringLiteral("okres_od")) && rodzaj >= 0
                && rodzaj < polaDat.Count())
                UstawKolumneDaty(polaDat[rodzaj]);
            ramka::applyDateMarkers(Lista, okres_od->Date(),
                ramka::rangeEndMoment(okres_do->DateTime(), okres_do->View() == dvMonth));
            m_tekstZDatami = Lista->CommandText();
        }
    }
    zaznaczone.Wyczysc();
    Screen->SetCursor(crHourGlass);
    liczbaPobranych = 0;
    postepPobierania = false;
}

void Tramka_lista_frame::ListaAfterClose(TDataSet *)
{
    if (!oryginalneZapytanie.isEmpty())
        Lista->SetCommandText(oryginalneZapytanie);
    m_tekstZDatami.clear();
}

void Tramka_lista_frame::UstawKolumneDaty(const QString &pole)
{
    const QString tekst = Lista->CommandText();
    const QString nowy = ramka::exchangeDateColumn(tekst, pole);
    if (nowy != tekst)
        Lista->SetCommandText(nowy);
}

int Tramka_lista_frame::UstawRekordWgId(int id, const QString &pole)
{
    return ::UstawRekordWgId(Lista, id, pole) ? 1 : 0;
}

int Tramka_lista_frame::UstawRekordWgIdLubGuid(int id, const TGUID &guid, const QString &pole)
{
    return ::UstawRekordWgIdLubGuid(Lista, id, guid, pole) ? 1 : 0;
}

bool Tramka_lista_frame::CzyWKontrolce(const QString &nazwa) const
{
    for (TWinControl *k = Parent(); k; k = k->Parent())
        if (k->Name() == nazwa)
            return true;
    return false;
}
