// The list frame's summary row: one header section per grid column under the grid, holding the
// sums of the columns a derived frame chose, over every loaded row.
#include "ramka/ramka_lista_vt.h"

#include "ramka/list_summary.h"
#include "ramka/ramka_services.h"

#include "platform/vcl/clipbrd.h"
#include "platform/vcl/headerctrl.h"

namespace {

const QString kZrodlo = QStringLiteral("ramka\\ramka_lista_vt");

} // namespace

bool Tramka_lista_vtree::CzyPodsumowanie()
{
    return KolumnyPodsumowania && KolumnyPodsumowania->Count() > 0 && PodsumowanieHeader->Visible()
            && !PodsumowanieDoPrzeliczenia;
}

int Tramka_lista_vtree::ZnajdzKolumne(const QString &pole, bool wszystkie)
{
    TDBGridColumns *kolumny = ListaGrid->Columns();
    for (int i = 0; i < kolumny->Count(); ++i) {
        TColumn *k = kolumny->Items(i);
        if (k->FieldName() == pole && (wszystkie || k->Visible()))
            return i;
    }
    return -1;
}

int Tramka_lista_vtree::SekcjaPodsumowania(const QString &pole)
{
    if (!KolumnyPodsumowania)
        return -1;
    const int i = KolumnyPodsumowania->IndexOf(pole);
    return i < 0 ? -1 : int(reinterpret_cast<intptr_t>(KolumnyPodsumowania->Objects(i)));
}

void Tramka_lista_vtree::PrzeliczPodsumowanie()
{
    if (!CzyPodsumowanie())
        return;
    THeaderSections *sekcje = PodsumowanieHeader->Sections();
    for (int i = 0; i < ListaGrid->Columns()->Count() && i < sekcje->Count(); ++i)
        sekcje->Items(i)->SetText(QString());

    // The frame is busy and the dataset quiet while every row is read; both come back however
    // the pass ends.
    struct Przywroc
    {
        Tramka_lista_vtree *r;
        TBookmark zakladka;
        ~Przywroc()
        {
            r->Zajety = false;
            r->Lista->EnableControls();
            if (r->Lista->BookmarkValid(zakladka))
                r->Lista->GotoBookmark(zakladka);
        }
    } przywroc{this, Lista->GetBookmark()};
    Lista->DisableControls();
    Zajety = true;
    try {
        const std::vector<ramka::SummaryTotal> sumy =
                ramka::sumColumns(Lista, KolumnyPodsumowania->ToStringList());
        for (const ramka::SummaryTotal &s : sumy) {
            const int sekcja = ZnajdzKolumne(s.field, false);
            if (sekcja < 0 || sekcja >= sekcje->Count())
                continue;
            sekcje->Items(sekcja)->SetText(
                    TekstPodsumowania(FormatujPodsumowanie(s.field, s.type, s.sum, QStringLiteral("0")),
                                      s.field));
            KolumnyPodsumowania->SetObjects(KolumnyPodsumowania->IndexOf(s.field),
                                            reinterpret_cast<void *>(intptr_t(sekcja)));
        }
    } catch (vcl::Exception &) {
        // A summed name that is no field of the list: the row stays empty.
        ZapiszDebugLog(kZrodlo, QStringLiteral("Tramka_lista_vtree::PrzeliczPodsumowanie"),
                       __LINE__, QStringLiteral("CATCH"));
    }
}

QString Tramka_lista_vtree::FormatujPodsumowanie(const QString &pole, int typ, double suma,
                                                 const QString &poczatek)
{
    QString format = QStringLiteral("0.00");
    if (auto *liczba = qobject_cast<TNumericField *>(Lista->FindField(pole));
        liczba && !liczba->DisplayFormat().isEmpty())
        format = liczba->DisplayFormat();
    if (pole == QLatin1String("cena")
        && (CzyMaRodzica(this, QStringLiteral("edycja_fvz_form"))
            || CzyMaRodzica(this, QStringLiteral("edycja_fvs_form")))) {
        // An invoice's prices show as many decimals as its precision field says.
        TField *pp = Lista->FindField(QStringLiteral("pp"));
        const int miejsca = pp ? pp->AsInteger() : 2;
        format = miejsca == 4 ? QStringLiteral("0.0000")
                : miejsca == 3 ? QStringLiteral("0.000")
                               : QStringLiteral("0.00");
    }
    return ramka::formatSummary(pole, typ, suma, poczatek, format,
                                {PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Dni")),
                                 PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Dzien"))});
}

void Tramka_lista_vtree::DopasujSekcjePodsumowania(int kolumna)
{
    if (!KolumnyPodsumowania || kolumna < 0 || kolumna >= ListaGrid->Columns()->Count())
        return;
    const int s = SekcjaPodsumowania(ListaGrid->Columns()->Items(kolumna)->FieldName());
    THeaderSections *sekcje = PodsumowanieHeader->Sections();
    if (s < 0 || s == kolumna || s >= sekcje->Count() || kolumna >= sekcje->Count())
        return;
    // A column moved: its sum goes with it.
    for (int i = 0; i < KolumnyPodsumowania->Count(); ++i) {
        const int przy = int(reinterpret_cast<intptr_t>(KolumnyPodsumowania->Objects(i)));
        if (przy == s)
            KolumnyPodsumowania->SetObjects(i, reinterpret_cast<void *>(intptr_t(kolumna)));
        else if (przy == kolumna)
            KolumnyPodsumowania->SetObjects(i, reinterpret_cast<void *>(intptr_t(s)));
    }
    const QString tekst = sekcje->Items(s)->Text();
    sekcje->Items(s)->SetText(sekcje->Items(kolumna)->Text());
    sekcje->Items(kolumna)->SetText(tekst);
}

void Tramka_lista_vtree::UkryjSekcjeNiewidocznych()
{
    THeaderSections *sekcje = PodsumowanieHeader->Sections();
    TDBGridColumns *kolumny = ListaGrid->Columns();
    for (int i = 0; i < kolumny->Count() && i < sekcje->Count(); ++i)
        if (!kolumny->Items(i)->Visible())
            sekcje->Items(i)->SetWidth(0);
}

void Tramka_lista_vtree::UlozPodsumowanie(TColumnIndex kolumna, const TRect &komorka)
{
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
    if (kolumna >= 0 && kolumna < sekcje->Count())
        sekcje->Items(kolumna)->SetWidth(komorka.Width() + 1);
    DopasujSekcjePodsumowania(kolumna);
}

void Tramka_lista_vtree::pPanelDoRozPodsumowaniaClick(TObject *)
{
    PodsumowanieHeader->SetVisible(!PodsumowanieHeader->Visible());
    if (PodsumowanieHeader->Visible())
        PrzeliczPodsumowanie();
    ListaGrid->Invalidate();
}

void Tramka_lista_vtree::KopiujdoschowkaClick(TObject *)
{
    const int x = pmPodsumowanie->PopupPoint().X;
    const int lewa = PodsumowanieHeader->ClientToScreen(TPoint(0, 0)).X;
    THeaderSection *wybrana = nullptr;
    THeaderSections *sekcje = PodsumowanieHeader->Sections();
    for (int i = 0; i < sekcje->Count(); ++i) {
        THeaderSection *s = sekcje->Items(i);
        const int od = lewa + s->Left();
        // Both ends count: on a boundary the section to the right wins.
        if (od <= x && x <= od + s->Width())
            wybrana = s;
    }
    if (wybrana)
        Clipboard()->SetAsText(wybrana->Text());
}
