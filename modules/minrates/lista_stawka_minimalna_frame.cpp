#include "modules/minrates/lista_stawka_minimalna_frame.h"

#include "modules/minrates/edycja_stawka_minimalna_base.h"
#include "modules/minrates/edycja_stawka_minimalna_form.h"
#include "modules/minrates/enum_types.h"
#include "modules/minrates/minrates.h"
#include "modules/minrates/rate_list_query.h"

#include "funkcje/host_settings.h"
#include "funkcje/messages.h"
#include "funkcje/translation.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/rozstawkaminimalna.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/ostoja/syspanstwo.h"
#include "platform/ostoja/systools.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxadodataset.h"
#include "platform/vdx/vdxedits.h"

#include <algorithm>
#include <cmath>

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

// The width of a date column: 90, or what the longest month and year of the user's language
// needs in the list's font (the dates show as "MMMM yyyy").
int SzerokoscDaty()
{
    TCanvas plotno;
    UstawCzcionkeListy(plotno.Font());
    plotno.Font()->SetStyle(TFontStyles { fsBold }); // a system rate's row is bold
    int najszersza = 0;
    for (int miesiac = 1; miesiac <= 12; ++miesiac)
        najszersza = std::max(najszersza,
            plotno.TextWidth(
                FormatDateTime(QStringLiteral("MMMM yyyy"), EncodeDate(2000, miesiac, 1))));
    return std::max(90, najszersza + 15);
}

} // namespace

Tlista_stawka_minimalna_frame::Tlista_stawka_minimalna_frame(KontekstVCL *ctx)
    : Tramka_lista_core_VCL(ctx)
{
    SetName(QStringLiteral("lista_stawka_minimalna_frame"));
    NazwaDll = minrates::NazwaDll;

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
    DodajKolumne(kolumny, "data_od", SzerokoscDaty());
    DodajKolumne(kolumny, "data_do", SzerokoscDaty());
    DodajKolumne(kolumny, "kwota", 150);
    DodajKolumne(kolumny, "waluta");
    DodajKolumne(kolumny, "opis", 500);
    DodajKolumne(kolumny, "stawka_sys");

    Lista->BeforeOpen = [this](TDataSet *d) { ListaBeforeOpen(d); };
    Lista->AfterOpen = [this](TDataSet *d) { ListaAfterOpen(d); };
    ListaGrid->OnAddToSelection
        = [this](TBaseVirtualTree *s, PVirtualNode n) { ListaGridAddToSelection(s, n); };
}

void Tlista_stawka_minimalna_frame::AfterConstruction()
{
    Tramka_lista_core_VCL::AfterConstruction();
    KodOdswiezeniaFirm = 39;
    TylkoAktualneCK->SetCaption(
        PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_pokazTylkoAktualnePozycje")));
    try {
        TlumaczFormatke(minrates::NazwaDll, this);
    } catch (const vcl::Exception &) {
        // An untranslated list still works.
    }
}

void Tlista_stawka_minimalna_frame::Konfiguruj()
{
    SzablonOpisu
        = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Edycja")) + QStringLiteral(" %panstwo");
    KolumnaDaty = QStringLiteral("data_do");
    DodajKolumneCheckBox(QStringLiteral("stawka_sys"), false);
    // Over a caller's list the rows come from its objects, with the query's columns.
    if (KontekstRamki().ObiektWywolujacego == 1) {
        TFieldDefs *pola = Lista->FieldDefs();
        pola->Add(QStringLiteral("id"), ftInteger);
        pola->Add(QStringLiteral("id_p"), ftInteger);
        pola->Add(QStringLiteral("data_od"), ftDateTime);
        pola->Add(QStringLiteral("data_do"), ftDateTime);
        pola->Add(QStringLiteral("kwota"), ftCurrency);
        pola->Add(QStringLiteral("waluta"), ftWideString, 5);
        pola->Add(QStringLiteral("tools_kod"), ftInteger);
        pola->Add(QStringLiteral("id_f"), ftInteger);
        pola->Add(QStringLiteral("opis"), ftWideString, 400);
        pola->Add(QStringLiteral("panstwo"), ftWideString, 200);
        pola->Add(QStringLiteral("id_jezyka"), ftInteger);
        pola->Add(QStringLiteral("stawka_sys"), ftInteger);
    }
}

void Tlista_stawka_minimalna_frame::UstawDomyslnyZakresDat()
{
    zakres_dat->SetItemIndex(
        zakres_dat->Items()->IndexOfObject(reinterpret_cast<void *>(intptr_t(kZakresWszystko))));
    zakres_datChange(nullptr);
}

void Tlista_stawka_minimalna_frame::UstawPrzyciski()
{
    // The base fits the column widths once per list and user, walking the rows and leaving the
    // list on its first one; the delete rule is about the row the user is on.
    const bool otwarta = Lista->Active() && !Lista->IsEmpty();
    const TBookmark wiersz = otwarta ? Lista->GetBookmark() : TBookmark();
    Tramka_lista_core_VCL::UstawPrzyciski();
    if (otwarta && Lista->BookmarkValid(wiersz) && !(Lista->GetBookmark() == wiersz))
        Lista->GotoBookmark(wiersz);
    // System rates belong to every company: they are never deleted from here.
    bool firmowa = false;
    if (Lista->Active() && !Lista->IsEmpty())
        if (TField *pole = Lista->FindField(QStringLiteral("stawka_sys")))
            firmowa = !pole->IsNull() && pole->AsInteger() == 0;
    usun->SetEnabled(KontekstRamki().fl >= 1 && firmowa);
    pusun->SetEnabled(usun->Enabled());
}

// A system rate is shared by every company: the grid never changes it in place.
bool Tlista_stawka_minimalna_frame::MoznaZmienicWiersz()
{
    if (!Tramka_lista_core_VCL::MoznaZmienicWiersz())
        return false;
    TField *pole = Lista->FindField(QStringLiteral("stawka_sys"));
    return pole && !pole->IsNull() && pole->AsInteger() == 0;
}

// A double click and Enter open the rate in its window, whatever cell Tab moved to: a rate's
// dates, kind and amounts are checked together there. Typing into a cell still edits it in place.
void Tlista_stawka_minimalna_frame::PodwojneKlikniecie()
{
    Tramka_lista_vtree::PodwojneKlikniecie();
}

int Tlista_stawka_minimalna_frame::SzerokoscKolumny(TColumn *kolumna)
{
    if (kolumna->FieldName() == QLatin1String("data_od")
        || kolumna->FieldName() == QLatin1String("data_do"))
        return SzerokoscDaty();
    return Tramka_lista_core_VCL::SzerokoscKolumny(kolumna);
}

TRozListaObiekt *Tlista_stawka_minimalna_frame::NowaListaObiektow()
{
    TSysFirma *firma = Get_SysFirma();
    return firma ? new TRozListaStawkaMinimalna(firma->Get_Kontekst()) : nullptr;
}

TRozListaObiekt *Tlista_stawka_minimalna_frame::ListaObiektowKontekstu()
{
    auto *kontekst = reinterpret_cast<TRozKontekst *>(Get_Kontekst());
    return kontekst ? kontekst->Get_RozListaStawkaMinimalna() : nullptr;
}

TRozObiekt *Tlista_stawka_minimalna_frame::Obiekt(int id)
{
    if (Get_RozListaObiekt() && TrybObiektowy)
        return (*Get_RozListaObiekt())(RozObiekt::id, Variant(id));
    TSysFirma *firma = Get_SysFirma();
    if (!firma || !Get_base())
        return nullptr;
    TRozObiekt *obiekt = Get_base()->NowyObiekt(firma->Get_Kontekst(), id);
    obiekt->Get_RozKontekst()->Get_RozListaStawkaMinimalna()->PushBack(obiekt, false, false, true);
    return obiekt;
}

Tszablon_edycja_base *Tlista_stawka_minimalna_frame::UtworzBazeEdycji(KontekstVCL *kontekst)
{
    return vcl::Create<Tedycja_stawka_minimalna_base>(nullptr, kontekst);
}

Tszablon_edycja_form *Tlista_stawka_minimalna_frame::UtworzOknoEdycjiObiektu(
    TRozObiekt *obiekt, KontekstVCL *kontekst)
{
    return vcl::Create<Tedycja_stawka_minimalna_form>(
        static_cast<TRozStawkaMinimalna *>(obiekt), kontekst);
}

QString Tlista_stawka_minimalna_frame::NazwaWlasciwosci(int propertyId)
{
    return TRozStawkaMinimalna::Get_NazwaProperta(propertyId);
}

TRozObiekt *Tlista_stawka_minimalna_frame::KopiaObiektu(TRozObiekt *obiekt)
{
    // The copy command in the host's child window edits a new rate with the row's values (and
    // rows); without one it opened nothing. Unsaved, the copy goes when its window closes;
    // saved, it joins the list.
    if (!obiekt)
        return nullptr;
    TRozObiekt *kopia = obiekt->KopiaJakoNowy();
    kopia->ZerujZmiane();
    kopia->Set_nowy_poza_lista(true);
    return kopia;
}

bool Tlista_stawka_minimalna_frame::CzyAktualna(const TRozStawkaMinimalna *stawka)
{
    // Valid through the whole of its last day, as the list's query has it.
    const double teraz = Now().Val;
    const double koniec = stawka->Get_data_do().Val;
    return stawka->Get_data_od().Val <= teraz && (koniec == 0 || teraz < std::floor(koniec) + 1);
}

void Tlista_stawka_minimalna_frame::OnFillDataset()
{
    try {
        const bool tylkoAktualne = TylkoAktualneCK->Checked();
        const int idJezyka = Get_SysFirma() ? Get_SysFirma()->Get_lang_id() : PobierzIdJezyka();
        for (TRozObiekt *o : *Get_RozListaObiekt()) {
            auto *stawka = static_cast<TRozStawkaMinimalna *>(o);
            if (stawka->Get_do_usuniecia() || (tylkoAktualne && !CzyAktualna(stawka)))
                continue;
            const auto ustaw = [this](const char *pole, const Variant &wartosc) {
                Lista->FieldByName(QString::fromLatin1(pole))->SetValue(wartosc);
            };
            const auto liczbaLubNull = [](int n, bool jest) { return jest ? Variant(n) : Null(); };
            Lista->Append();
            ustaw("id", stawka->Get_id());
            ustaw("guid", Variant(stawka->Get_guid()));
            ustaw("id_p", liczbaLubNull(stawka->Get_id_p(), stawka->Get_id_p() != 0));
            ustaw("data_od", Variant(stawka->Get_data_od()));
            ustaw("data_do",
                stawka->Get_data_do().Val == 0 ? Null() : Variant(stawka->Get_data_do()));
            ustaw("kwota", Variant(stawka->Get_kwota()));
            ustaw("waluta", stawka->Get_waluta());
            ustaw(
                "tools_kod", liczbaLubNull(stawka->Get_tools_kod(), stawka->Get_tools_kod() >= 0));
            ustaw("id_f", liczbaLubNull(stawka->Get_id_f(), !stawka->Get_stawka_sys()));
            const TSysToolsWartosc *rodzaj = stawka->Get_rodzaj();
            ustaw("opis", rodzaj ? Variant(rodzaj->Get_identyfikator_str()) : Null());
            const TSysPanstwo *panstwo = stawka->Get_SysPanstwo();
            ustaw("panstwo", panstwo ? Variant(panstwo->Get_nazwa()) : Null());
            ustaw("id_jezyka", idJezyka);
            ustaw("stawka_sys", stawka->Get_stawka_sys() ? 1 : 0);
            Lista->Post();
        }
    } catch (vcl::Exception &e) {
        Lista->EnableControls();
        PokazWyjatek(QStringLiteral("Wystąpił błąd w funkcji "
                                    "(Tlista_stawka_minimalna_frame::OnFillDataset):\n"),
            &e);
    } catch (...) {
        Lista->EnableControls();
        PokazWyjatek(QStringLiteral("Wystąpił błąd w funkcji "
                                    "(Tlista_stawka_minimalna_frame::OnFillDataset)"),
            nullptr);
    }
}

void Tlista_stawka_minimalna_frame::ListaBeforeOpen(TDataSet *DataSet)
{
    const QString sql = minrates::RateListQuery(
        PobierzZmienna(QStringLiteral("aktywna_firma"), QStringLiteral("ALL")).toInt(),
        PobierzIdJezyka(), TylkoAktualneCK->Checked());
    Lista->SetCommandText(sql);
    SzablonZapytania = sql;
    Tramka_lista_core_VCL::ListaBeforeOpen(DataSet);
}

void Tlista_stawka_minimalna_frame::ListaAfterOpen(TDataSet *DataSet)
{
    // Before the base: the date range's pickers follow the chosen date column's format there.
    for (const char *nazwa : { "data_od", "data_do" })
        if (auto *pole
            = qobject_cast<TDateTimeField *>(Lista->FindField(QString::fromLatin1(nazwa))))
            pole->SetDisplayFormat(QStringLiteral("MMMM yyyy"));
    Tramka_lista_core_VCL::ListaAfterOpen(DataSet);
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
