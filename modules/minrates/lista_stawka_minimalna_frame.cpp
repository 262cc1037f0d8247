#include "modules/minrates/lista_stawka_minimalna_frame.h"

#include "modules/minrates/enum_types.h"
#include "modules/minrates/minrates.h"
#include "modules/minrates/rate_list_query.h"

#include "funkcje/host_settings.h"
#include "funkcje/translation.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxadodataset.h"
#include "platform/vdx/vdxedits.h"

namespace {

constexpr int kZakresWszystko = 90; // the date-range preset with no limit

// A designed column, titled with the rate's name of the property it shows.
void DodajKolumne(TDBGridColumns *kolumny, const char *pole, int szerokosc = 0)
{
    TColumn *k = kolumny->Add();
    k->SetFieldName(QString::fromLatin1(pole));
    k->Title()->SetCaption(TRozStawkaMinimalna::Get_NazwaProperta(
        Enum_types::PropertyZPolaStawki(QString::fromLatin1(pole))));
    if (szerokosc > 0)
        k->SetWidth(szerokosc);
}

} // namespace

Tlista_stawka_minimalna_frame::Tlista_stawka_minimalna_frame(KontekstVCL *ctx)
    : Tramka_lista_vtree(ctx->Wlasciciel)
    , kontekst_(*ctx)
{
    SetName(QStringLiteral("lista_stawka_minimalna_frame"));

    pGora = new TPanel(this);
    pGora->SetName(QStringLiteral("pGora"));
    pGora->SetParent(this);
    pGora->SetAlign(alTop);
    pGora->SetTop(pPanelFiltry->Top() + pPanelFiltry->Height());
    pGora->SetHeight(23);
    pGora->SetBevelOuter(bvNone);
    pGora->SetCaption(QString());
    TylkoAktualneCK = new TCheckBox(this);
    TylkoAktualneCK->SetName(QStringLiteral("TylkoAktualneCK"));
    TylkoAktualneCK->SetParent(pGora);
    TylkoAktualneCK->SetAlign(alRight);
    TylkoAktualneCK->SetWidth(260);
    TylkoAktualneCK->SetCaption(QStringLiteral("Pokaż tylko aktualne pozycje"));
    TylkoAktualneCK->SetChecked(true);
    TylkoAktualneCK->OnClick = [this](TObject *s) { TylkoAktualneCKClick(s); };

    TDBGridColumns *kolumny = ListaGrid->Columns();
    DodajKolumne(kolumny, "panstwo", 100);
    DodajKolumne(kolumny, "data_od", 90);
    DodajKolumne(kolumny, "data_do", 90);
    DodajKolumne(kolumny, "kwota", 150);
    DodajKolumne(kolumny, "waluta");
    DodajKolumne(kolumny, "opis", 500);
    DodajKolumne(kolumny, "stawka_sys");

    Lista->BeforeOpen = [this](TDataSet *d) { ListaBeforeOpen(d); };
    Lista->AfterOpen = [this](TDataSet *d) { ListaAfterOpen(d); };
    ListaGrid->OnAddToSelection
        = [this](TBaseVirtualTree *s, PVirtualNode n) { ListaGridAddToSelection(s, n); };

    Konfiguruj();
    if (auto *rodzic = qobject_cast<TWinControl *>(kontekst_.Wlasciciel)) {
        SetParent(rodzic);
        SetAlign(alClient);
    }
    Inicjalizuj(minrates::NazwaDll, kontekst_.Rodzic != nullptr, kontekst_.fl,
        PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_min_stawki_wynagrodzenia_ik")),
        kontekst_.Wlasciciel ? kontekst_.Wlasciciel->Name() : QString(), false);

    KodOdswiezeniaHosta = 39;
    TylkoAktualneCK->SetCaption(
        PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_pokazTylkoAktualnePozycje")));
    try {
        TlumaczFormatke(minrates::NazwaDll, this);
    } catch (const std::exception &) {
        // An untranslated list still works.
    }
}

void Tlista_stawka_minimalna_frame::Konfiguruj()
{
    SzablonOpisu
        = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Edycja")) + QStringLiteral(" %panstwo");
    KolumnaDaty = QStringLiteral("data_do");
    DodajKolumneCheckBox(QStringLiteral("stawka_sys"), false);
}

void Tlista_stawka_minimalna_frame::UstawDomyslnyZakresDat()
{
    zakres_dat->SetItemIndex(
        zakres_dat->Items()->IndexOfObject(reinterpret_cast<void *>(intptr_t(kZakresWszystko))));
    zakres_datChange(nullptr);
}

void Tlista_stawka_minimalna_frame::UstawPrzyciski()
{
    Tramka_lista_vtree::UstawPrzyciski();
    // System rates belong to every company: they are never deleted from here.
    bool firmowa = false;
    if (Lista->Active() && !Lista->IsEmpty())
        if (TField *pole = Lista->FindField(QStringLiteral("stawka_sys")))
            firmowa = !pole->IsNull() && pole->AsInteger() == 0;
    usun->SetEnabled(kontekst_.fl >= 1 && firmowa);
    pusun->SetEnabled(usun->Enabled());
}

int Tlista_stawka_minimalna_frame::SzerokoscKolumny(TColumn *kolumna)
{
    if (kolumna->FieldName() == QLatin1String("data_od")
        || kolumna->FieldName() == QLatin1String("data_do"))
        return 90;
    return Tramka_lista_vtree::SzerokoscKolumny(kolumna);
}

void Tlista_stawka_minimalna_frame::ListaBeforeOpen(TDataSet *DataSet)
{
    const QString sql = minrates::RateListQuery(
        PobierzZmienna(QStringLiteral("aktywna_firma"), QStringLiteral("ALL")).toInt(),
        PobierzIdJezyka(), TylkoAktualneCK->Checked());
    Lista->SetCommandText(sql);
    SzablonZapytania = sql;
    Tramka_lista_vtree::ListaBeforeOpen(DataSet);
}

void Tlista_stawka_minimalna_frame::ListaAfterOpen(TDataSet *DataSet)
{
    Tramka_lista_vtree::ListaAfterOpen(DataSet);
    for (const char *nazwa : { "data_od", "data_do" })
        if (auto *pole
            = qobject_cast<TDateTimeField *>(Lista->FindField(QString::fromLatin1(nazwa))))
            pole->SetDisplayFormat(QStringLiteral("MMMM yyyy"));
}

void Tlista_stawka_minimalna_frame::TylkoAktualneCKClick(TObject *Sender)
{
    if (Lista->Active())
        odswiezClick(Sender);
}

void Tlista_stawka_minimalna_frame::ListaGridAddToSelection(TBaseVirtualTree *, PVirtualNode Node)
{
    OdswiezSiatke();
    const TBookmark zakladka = ListaGrid->GetNodeBookmark(Node);
    if (Lista->BookmarkValid(zakladka))
        Lista->GotoBookmark(zakladka);
    UstawPrzyciski();
}
