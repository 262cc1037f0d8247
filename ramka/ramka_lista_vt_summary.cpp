// The list frame's summary row: one header section per grid column under the grid, holding the
// sums of the columns a derived frame chose, over every loaded row.
#include "ramka/ramka_lista_vt.h"

#include "ramka/ramka_services.h"
#include "ramka/summary_row.h"

#include "platform/vcl/headerctrl.h"

namespace {

const QString kZrodlo = QStringLiteral("ramka\\ramka_lista_vt");

} // namespace

bool Tramka_lista_vtree::CzyPodsumowanie()
{
    // The null test comes first so that Count() is not called on a missing list. A row still
    // marked in PodsumowanieDoPrzeliczenia counts as absent, which also makes PrzeliczPodsumowanie
    // return early until that mark is cleared.
    return KolumnyPodsumowania && KolumnyPodsumowania->Count() > 0 && PodsumowanieHeader->Visible()
            && !PodsumowanieDoPrzeliczenia;
}

int Tramka_lista_vtree::ZnajdzKolumne(const QString &pole, bool wszystkie)
{
    return ramka::columnOfField(ListaGrid->Columns(), pole, wszystkie);
}

int Tramka_lista_vtree::SekcjaPodsumowania(const QString &pole)
{
    return ramka::summarySection(*this, pole);
}

void Tramka_lista_vtree::PrzeliczPodsumowanie()
{
    if (!CzyPodsumowanie())
        return;
    // The destructor lowers Zajety on the normal way out, after the handled exception, and when an
    // exception of another type leaves the method.
    struct Wolny
    {
        bool &zajety;
        ~Wolny() { zajety = false; }
    } wolny{Zajety};
    Zajety = true;
    try {
        ramka::recalculateSummary(*this, ListaGrid->Columns(), cenyFaktury(),
            [this](const QString &tekst, const QString &pole) {
                return TekstPodsumowania(tekst, pole);
            });
    } catch (vcl::Exception &) {
        // A summed name that is no field of the list: the row stays empty.
        ZapiszDebugLog(kZrodlo, QStringLiteral("Tramka_lista_vtree::PrzeliczPodsumowanie"),
                       __LINE__, QStringLiteral("CATCH"));
    }
}

bool Tramka_lista_vtree::cenyFaktury()
{
    // The answer goes to both the recalculation and FormatujPodsumowanie, so a sum and its text
    // follow the same price rule.
    return CzyMaRodzica(this, QStringLiteral("edycja_fvz_form"))
            || CzyMaRodzica(this, QStringLiteral("edycja_fvs_form"));
}

QString Tramka_lista_vtree::FormatujPodsumowanie(const QString &pole, int typ, double suma,
                                                 const QString &poczatek)
{
    return ramka::summaryText(*this, pole, typ, suma, poczatek, cenyFaktury());
}

void Tramka_lista_vtree::DopasujSekcjePodsumowania(int kolumna)
{
    ramka::followMovedColumn(*this, ListaGrid->Columns(), kolumna);
}

void Tramka_lista_vtree::UkryjSekcjeNiewidocznych()
{
    ramka::hideSectionsOfHiddenColumns(*this, ListaGrid->Columns());
}

void Tramka_lista_vtree::UlozPodsumowanie(TColumnIndex kolumna, const TRect &komorka)
{
    // The panel's lower edge ends 2 pixels below grid top plus client height plus header height:
    // with top 10, client 300, header 24 and panel 20, gora is 316 and the edge is at 336.
    const int gora = ListaGrid->Top() + ListaGrid->ClientHeight() + ListaGrid->Header()->Height()
            - pPanelDoRozPodsumowania->Height() + 2;
    if (!CzyPodsumowanie()) {
        if (pPanelDoRozPodsumowania->Visible() && komorka.Left == 0)
            pPanelDoRozPodsumowania->SetBounds(ListaGrid->Left() + 1, gora,
                                               ListaGrid->ClientWidth() + 1,
                                               pPanelDoRozPodsumowania->Height());
        return;
    }
    THeaderSections *sekcje = PodsumowanieHeader->Sections();
    // A cell at Left 0 restarts the layout. If it belongs to column 3, sections 0, 1 and 2 shrink
    // to nothing before column 3 gets its own width.
    if (komorka.Left == 0) {
        pPanelDoRozPodsumowania->SetBounds(ListaGrid->Left() + 1, gora, ListaGrid->ClientWidth(),
                                           pPanelDoRozPodsumowania->Height());
        if (PodsumowanieHeader->Align() != alBottom)
            PodsumowanieHeader->SetAlign(alBottom);
        // Columns scrolled out to the left take no room.
        for (int i = 0; i < kolumna && i < sekcje->Count(); ++i)
            sekcje->Items(i)->SetWidth(0);
        UkryjSekcjeNiewidocznych();
    }
    // A column without a section is skipped. A cell 80 wide gives a section of 81.
    if (kolumna >= 0 && kolumna < sekcje->Count())
        sekcje->Items(kolumna)->SetWidth(komorka.Width() + 1);
    DopasujSekcjePodsumowania(kolumna);
}

void Tramka_lista_vtree::pPanelDoRozPodsumowaniaClick(TObject *)
{
    PodsumowanieHeader->SetVisible(!PodsumowanieHeader->Visible());
    // The sums come after the switch because CzyPodsumowanie tests visibility; in the other order
    // nothing would be computed for a row just being opened.
    if (PodsumowanieHeader->Visible())
        PrzeliczPodsumowanie();
    ListaGrid->Invalidate();
}

void Tramka_lista_vtree::KopiujdoschowkaClick(TObject *)
{
    ramka::copySummarySection(*this);
}
