// The list frame's layout: stored columns, sort and date range per user; colours, fonts and
// column widths.
#include "ramka/ramka_lista_vt.h"

#include "ramka/column_width_fit.h"

#include "ramka/list_text_rules.h"
#include "ramka/ramka_services.h"

namespace {

const QString kZrodlo = QStringLiteral("ramka\\ramka_lista_vt");
const QString kKolumnaZaznaczenia = QStringLiteral("czy_zaznaczono_ramka");

void UstawParametr(TCustomADODataSet *procedura, const char *nazwa, const Variant &wartosc)
{
    procedura->Parameters()->ParamByName(QString::fromLatin1(nazwa))->SetValue(wartosc);
}

void Filtr(TDataSet *zbior, const QString &tekst)
{
    zbior->SetFiltered(false);
    zbior->SetFilter(tekst);
    zbior->SetFiltered(true);
}

bool Pusty(TField *pole)
{
    return !pole || pole->IsNull();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Reading

void Tramka_lista_vtree::OdczytUstawienListyPoczatek()
{
    const QString ramka = Name();
    if (!NazwaFormy.isEmpty() && UchwytDatalib) {
        TADOStoredProc *procedura = nullptr;
        try {
            HMODULE datalib = HMODULE(UchwytDatalib);
            if (PobierzProcedure(&datalib, QStringLiteral("pob_ust2"), this, &procedura) != 0) {
                PokazKomunikat(PobierzTekstZasobu(QStringLiteral(
                                   "Resstrings_IDS_Nie_udalo_sie_wczytac_ustawien_menu")),
                    MB_ICONERROR, nullptr);
                procedura = nullptr;
            }
            if (procedura) {
                procedura->Close();
                UstawParametr(procedura, "@form", NazwaFormy);
                UstawParametr(procedura, "@kod_dll", ramka::KodModulu());
                UstawParametr(procedura, "@id_u", IdUzytkownika());

                const auto krok = [this](const std::function<void()> &dzialanie) {
                    try {
                        dzialanie();
                    } catch (...) {
                        PokazKomunikat(
                            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Blad_programu")),
                            MB_ICONERROR, HWND(Handle()));
                        ZapiszDebugLog(kZrodlo,
                            QStringLiteral("Tramka_lista_vtree::OdczytUstawienListyPoczatek"),
                            __LINE__, QStringLiteral("CATCH"));
                    }
                };

                krok([&] {
                    Filtr(procedura,
                        QStringLiteral("typ = 'TDBGrid' and nazwa = '") + ramka
                            + QStringLiteral("'"));
                    if (!procedura->Active())
                        OtworzDataSet(procedura, false);
                });

                krok([&] {
                    if (!pPanelFiltry->Visible() || !zakres_dat->Visible())
                        return;
                    Filtr(procedura, QStringLiteral("typ = 'TDateTimePicker' and nazwa = 'okres'"));
                    if (!procedura->Active())
                        OtworzDataSet(procedura, false);
                    if (procedura->IsEmpty())
                        return;
                    TField *kolejnosc = procedura->FieldByName(QStringLiteral("kolejnosc"));
                    if (!Pusty(kolejnosc) && kolejnosc->AsInteger() > 0) {
                        const int kod = kolejnosc->AsInteger();
                        if (kod > 100)
                            UzupelnijZakresyDat(false);
                        zakres_dat->SetItemIndex(zakres_dat->Items()->IndexOfObject(
                            reinterpret_cast<void *>(intptr_t(kod))));
                        zakres_datChange(nullptr);
                    } else {
                        zakres_dat->SetItemIndex(zakres_dat->Items()->IndexOfObject(
                            reinterpret_cast<void *>(intptr_t(ramka::kPresetOwn))));
                        const auto data = [&](const char *nazwa) {
                            TField *p = procedura->FieldByName(QString::fromLatin1(nazwa));
                            if (Pusty(p) || p->AsFloat() <= 1)
                                return TDateTime(0.0);
                            return p->AsDateTime();
                        };
                        okres_od->SetDateTime(data("data_od"));
                        okres_do->SetDateTime(data("data_do"));
                        zakres_datChange(nullptr);
                    }
                    TField *napis = procedura->FieldByName(QStringLiteral("napis"));
                    if (!Pusty(napis) && !napis->AsString().isEmpty())
                        KolumnaDaty = napis->AsString();
                });

                krok([&] {
                    Filtr(procedura,
                        QStringLiteral("typ = 'TColumn' and menu = '") + ramka
                            + QStringLiteral("'"));
                    if (!procedura->IsEmpty())
                        ZastosujUstawieniaKolumn(procedura);
                });

                krok([&] {
                    Filtr(procedura,
                        QStringLiteral("typ = 'TFilterCollector' and nazwa = 'filtr_sortowania' "
                                       "and menu='")
                            + ramka + QStringLiteral("'"));
                    OtworzDataSet(procedura, false);
                    if (procedura->IsEmpty()) {
                        SortowanieDomyslne();
                        return;
                    }
                    TField *napis = procedura->FieldByName(QStringLiteral("napis"));
                    if (!Pusty(napis))
                        Filtry->SetSortText(napis->AsString());
                    TField *filtr = procedura->FieldByName(QStringLiteral("filtr"));
                    if (Pusty(filtr))
                        return;
                    Filtry->SetSortColumn(filtr->AsString());
                    TField *kolejnosc = procedura->FieldByName(QStringLiteral("kolejnosc"));
                    ListaGrid->Header()->SetSortDirection(
                        !Pusty(kolejnosc) && kolejnosc->AsInteger() == 1 ? sdDescending
                                                                         : sdAscending);
                    if (TColumn *k = ListaGrid->Columns()->ColumnByFieldName(filtr->AsString())) {
                        if (ListaGrid->Header()->Columns()->Count() == 0)
                            ListaGrid->RefreshColumns();
                        ListaGrid->Header()->SetSortColumn(k->Index());
                        ListaGrid->SetFocusedColumn(k->Index());
                    }
                });

                procedura->SetFilter(QString());
                procedura->SetFiltered(false);
                try {
                    OdczytajUstawieniaDodatkowe(procedura);
                } catch (...) {
                    // A derived list's own rows are its business.
                }
            }
        } catch (...) {
            ListaGrid->SetEnabled(false);
            UstawPrzyciski();
            PokazKomunikat(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Blad_lsity"))
                    + QString::number(GetLastError()),
                MB_ICONERROR, nullptr);
            ZapiszDebugLog(kZrodlo,
                QStringLiteral("Tramka_lista_vtree::OdczytUstawienListyPoczatek"), __LINE__,
                QStringLiteral("CATCH"));
        }
        vcl::Free(procedura);
    }

    if (!UstawNaglowkiKolumn()) {
        TDBGridColumns *kolumny = ListaGrid->Columns();
        for (int i = 0; i < kolumny->Count(); ++i) {
            TColumn *k = kolumny->Items(i);
            if (k->Title()->Caption().startsWith(QLatin1String("Resstrings_IDS_")))
                k->Title()->SetCaption(PobierzTekstZasobu(k->Title()->Caption()));
        }
    }
}

void Tramka_lista_vtree::ZastosujUstawieniaKolumn(TDataSet *wiersze)
{
    if (!wiersze || wiersze->IsEmpty())
        return;
    const std::vector<TUstKolumna> robocze = migawkaKolumn();
    std::vector<bool> wzieta(robocze.size(), false);

    TDBGridColumns *kolumny = ListaGrid->Columns();
    Lista->DisableControls();
    wiersze->First();
    kolumny->BeginUpdate();
    kolumny->Clear();
    int n = 0;
    for (; !wiersze->Eof(); wiersze->Next()) {
        const QString nazwa = wiersze->FieldByName(QStringLiteral("nazwa"))->AsString();
        size_t j = 0;
        while (j < robocze.size() && (wzieta[j] || robocze[j].pole != nazwa))
            ++j;
        if (j == robocze.size())
            continue; // a stored column the list no longer has
        const auto liczba = [&](const char *pole) {
            TField *p = wiersze->FieldByName(QString::fromLatin1(pole));
            return Pusty(p) ? 0 : p->AsInteger();
        };
        TField *widoczny = wiersze->FieldByName(QStringLiteral("czy_widoczny"));
        kolumny->Add();
        const QString klucz = wiersze->FieldByName(QStringLiteral("napis"))->AsString();
        UstawKolumne(n, nazwa, klucz, liczba("szerokosc") + SzerokoscLejka,
            Pusty(widoczny) ? 0 : int(widoczny->AsBoolean()), liczba("wyrownanie"));
        // A title of plain text has no key to be stored under: the column keeps its own.
        if (klucz.isEmpty())
            kolumny->Items(n)->Title()->SetCaption(robocze[j].napis);
        wzieta[j] = true;
        ++n;
    }
    // Designed columns the stored layout lacks: the check column first, the others at the end.
    for (size_t j = 0; j < robocze.size(); ++j) {
        if (wzieta[j])
            continue;
        const TUstKolumna &k = robocze[j];
        int index = n;
        if (k.pole == kKolumnaZaznaczenia) {
            kolumny->Insert(0);
            index = 0;
        } else {
            kolumny->Add();
        }
        UstawKolumne(
            index, k.pole, k.napis, k.szerokosc + SzerokoscLejka, k.widoczna, k.wyrownanie);
        ++n;
    }
    kolumny->EndUpdate();
    Lista->EnableControls();
}

void Tramka_lista_vtree::UstawKolumne(int index, const QString &pole, const QString &napis,
    int szerokosc, int widoczna, int wyrownanie)
{
    TColumn *k = ListaGrid->Columns()->Items(index);
    k->SetFieldName(pole);
    k->Title()->SetCaption(napis);
    k->SetImeName(napis);
    k->SetAlignment(TAlignment(wyrownanie));
    const int granica = ListaGrid->ClientWidth() - 10;
    k->SetWidth(szerokosc < granica ? szerokosc : granica);
    k->SetVisible(widoczna != 0);
}

// ---------------------------------------------------------------------------------------------
// The snapshot the destructor compares with

std::vector<TUstKolumna> Tramka_lista_vtree::migawkaKolumn() const
{
    std::vector<TUstKolumna> migawka;
    TDBGridColumns *kolumny = ListaGrid->Columns();
    for (int i = 0; i < kolumny->Count(); ++i) {
        TColumn *k = kolumny->Items(i);
        migawka.push_back(TUstKolumna { i, k->FieldName(), k->Title()->Caption(), k->Width(),
            k->Visible(), k->ImeName(), k->Alignment() });
    }
    return migawka;
}

void Tramka_lista_vtree::ZapamietajKolumny()
{
    zapamietaneKolumny_ = migawkaKolumn();
    jestMigawka_ = true;
}

void Tramka_lista_vtree::UsunZapamietaneKolumny()
{
    zapamietaneKolumny_.clear();
    jestMigawka_ = false;
}

int Tramka_lista_vtree::ZnajdzZapamietanaKolumne(const QString &pole) const
{
    for (size_t i = 0; i < zapamietaneKolumny_.size(); ++i)
        if (zapamietaneKolumny_[i].pole == pole)
            return int(i);
    return -1;
}

void Tramka_lista_vtree::UsunZapamietanaKolumne(int index)
{
    if (index < 0 || index >= int(zapamietaneKolumny_.size()))
        return;
    zapamietaneKolumny_.erase(zapamietaneKolumny_.begin() + index);
}

bool Tramka_lista_vtree::CzyZmienionoKolumny() const
{
    if (!jestMigawka_)
        return false;
    TDBGridColumns *kolumny = ListaGrid->Columns();
    for (int i = 0; i < kolumny->Count() && i < int(zapamietaneKolumny_.size()); ++i) {
        const TUstKolumna &z = zapamietaneKolumny_[size_t(i)];
        TColumn *k = kolumny->Items(i);
        if (z.index != i || z.pole != k->FieldName() || z.widoczna != k->Visible()
            || z.szerokosc != k->Width())
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Saving

void Tramka_lista_vtree::ZapisUstawienListy(bool tylkoOkres)
{
    if (!UchwytDatalib || !FunkcjaGetIdu) {
        PokazKomunikat(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Brak_danych")),
            MB_ICONERROR, nullptr);
        return;
    }
    TADOStoredProc *procedura = nullptr;
    HMODULE datalib = HMODULE(UchwytDatalib);
    if (PobierzProcedure(&datalib, QStringLiteral("zap_ust"), this, &procedura) != 0) {
        PokazKomunikat(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Nie_zapisano")),
            MB_ICONERROR, nullptr);
        vcl::Free(procedura);
        return;
    }
    if (!procedura)
        return;
    const QString ramka = Name();
    const int idU = IdUzytkownika();
    const QString kod = ramka::KodModulu();
    try {
        UstawParametr(procedura, "@form", NazwaFormy);
        UstawParametr(procedura, "@id_u", idU);
        UstawParametr(procedura, "@kod_dll", kod);
        ZapiszUstawieniaDodatkowe(procedura);

        const bool kategorie = ramka == QLatin1String("lista_kategorii_frame1");
        if (!tylkoOkres && !Filtry->SortText().isEmpty() && !kategorie) {
            UstawParametr(procedura, "@typ", QStringLiteral("TFilterCollector"));
            UstawParametr(procedura, "@form", NazwaFormy);
            UstawParametr(procedura, "@nazwa", QStringLiteral("filtr_sortowania"));
            UstawParametr(procedura, "@kolejnosc",
                ListaGrid->Header()->SortDirection() == sdDescending ? 1 : 0);
            UstawParametr(procedura, "@id_u", idU);
            UstawParametr(procedura, "@filtr", Filtry->SortColumn());
            UstawParametr(procedura, "@napis", Filtry->SortText());
            UstawParametr(procedura, "@kod_dll", kod);
            UstawParametr(procedura, "@menu", ramka);
            WykonajProcedure(procedura, false);
        }

        const bool zapiszOkres = tylkoOkres
            || PobierzZmienna(
                QStringLiteral("zapisuj_filtry_przy_zamknieciu"), QStringLiteral("ALL"))
                   .toBool();
        if (zapiszOkres && pPanelFiltry->Visible() && zakres_dat->Visible()) {
            UstawParametr(procedura, "@typ", QStringLiteral("TDateTimePicker"));
            UstawParametr(procedura, "@form", NazwaFormy);
            UstawParametr(procedura, "@nazwa", QStringLiteral("okres"));
            UstawParametr(procedura, "@id_u", idU);
            UstawParametr(procedura, "@napis",
                ktora_data->Visible() && !WybranaKolumnaDaty.isEmpty() ? Variant(WybranaKolumnaDaty)
                                                                       : Null());
            UstawParametr(procedura, "@filtr", Null());
            UstawParametr(procedura, "@czy_widoczny", Null());
            UstawParametr(procedura, "@kod_dll", kod);
            UstawParametr(procedura, "@kolejnosc", KodZakresuDat);
            const auto data = [this](TVDXDateTimePickerEdit *p) {
                if (KodZakresuDat > 0 || std::floor(p->DateTime().Val) == 0)
                    return Null();
                return Variant(p->DateTime());
            };
            UstawParametr(procedura, "@data_od", data(okres_od));
            UstawParametr(procedura, "@data_do", data(okres_do));
            WykonajProcedure(procedura, false);
        }

        if (!tylkoOkres && CzyZmienionoKolumny() && !kategorie) {
            TDBGridColumns *kolumny = ListaGrid->Columns();
            for (int i = 0; i < kolumny->Count(); ++i) {
                TColumn *k = kolumny->Items(i);
                if (k->FieldName() == kKolumnaZaznaczenia)
                    continue;
                UstawParametr(procedura, "@typ", QStringLiteral("TColumn"));
                UstawParametr(procedura, "@form", NazwaFormy);
                UstawParametr(procedura, "@menu", ramka);
                UstawParametr(procedura, "@kolejnosc", i);
                UstawParametr(procedura, "@napis", k->ImeName());
                UstawParametr(procedura, "@nazwa", k->FieldName());
                UstawParametr(procedura, "@czy_widoczny", k->Visible());
                UstawParametr(procedura, "@wyrownanie", int(k->Alignment()));
                UstawParametr(procedura, "@szer", k->Width() - SzerokoscLejka);
                UstawParametr(procedura, "@id_u", idU);
                UstawParametr(procedura, "@kod_dll", kod);
                WykonajProcedure(procedura, false);
            }
        }
    } catch (...) {
        PokazKomunikat(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Nie_zapisano")),
            MB_ICONERROR, nullptr);
        ZapiszDebugLog(kZrodlo, QStringLiteral("Tramka_lista_vtree::ZapisUstawienListy"), __LINE__,
            QStringLiteral("CATCH"));
    }
    vcl::Free(procedura);
}

// ---------------------------------------------------------------------------------------------
// Reset

void Tramka_lista_vtree::ResetUstawienListy()
{
    try {
        WykonajSQL(QStringLiteral("delete from ust_form where id_u = ")
                + QString::number(IdUzytkownika())
                + QStringLiteral(" AND typ in ('TColumn', 'TFilterCollector') AND formularz = '")
                + NazwaFormy + QStringLiteral("' AND kod_dll = '") + ramka::KodModulu()
                + QStringLiteral("' and menu = '") + Name() + QStringLiteral("'"),
            PobierzBaze(), false);
    } catch (...) {
        ZapiszDebugLog(kZrodlo, QStringLiteral("Tramka_lista_vtree::ResetUstawienListy"), __LINE__,
            QStringLiteral("CATCH"));
    }
}

void Tramka_lista_vtree::resetClick(TObject *)
{
    reset->SetEnabled(false);
    ResetUstawienListy();

    TDBGridColumns *kolumny = ListaGrid->Columns();
    if (int(UstawieniaKolumn.size()) != kolumny->Count()) {
        std::deque<TUstKolumna> zostaja;
        for (const TUstKolumna &u : UstawieniaKolumn)
            if (kolumny->ColumnByFieldName(u.pole))
                zostaja.push_back(u);
        int i = 0;
        for (TUstKolumna &u : zostaja)
            u.index = i++;
        UstawieniaKolumn = zostaja;
    }
    kolumny->BeginUpdate();
    for (const TUstKolumna &u : UstawieniaKolumn) {
        try {
            TColumn *k = kolumny->Items(u.index);
            k->SetFieldName(u.pole);
            k->Title()->SetCaption(u.napis);
            k->SetImeName(u.klucz);
            k->SetWidth(u.szerokosc);
            k->SetAlignment(u.wyrownanie);
            if (!TrybOsadzony)
                k->SetVisible(u.widoczna);
        } catch (...) {
            // One column that cannot be put back leaves the others to go on.
        }
    }
    if (!UstawNaglowkiKolumn()) {
        const bool naruszenia = Name().contains(QLatin1String("lista_naruszen_frame"));
        for (int i = 0; i < kolumny->Count(); ++i) {
            TColumn *k = kolumny->Items(i);
            if (k->Title()->Caption().startsWith(QLatin1String("Resstrings_IDS_")))
                k->Title()->SetCaption(PobierzTekstZasobu(k->Title()->Caption()));
            if ((naruszenia && k->DropDownRows() == 0) || CzyKolumnaPominieta(i))
                k->SetVisible(false);
        }
    }
    kolumny->EndUpdate();
    ListaGrid->RefreshColumns();
    SortowanieDomyslne();
    usunfiltryClick(usunfiltry);
    UtworzFiltryKolumn();
    ZapamietajKolumny();
    odswiezClick(odswiez);
    reset->SetEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// Colours and fonts

void Tramka_lista_vtree::PobierzKoloryListy(SKoloryListy *k)
{
    if (CzyAplikacjaZUVO()) {
        *k = SKoloryListy { 0x383430, 0xF3F3F3, 0x4123CE, 0xF1F0EE, 0x4123CE, 0x826459, 0xF3F3F3,
            0x3A3A3A, 0xFFFFFF, 0xC3B7B0, 0xFFFFFF, 0xEAE4E1 };
        return;
    }
    const auto u = [](const char *nazwa) {
        const Variant v = PobierzZmienna(QString::fromLatin1(nazwa), QStringLiteral("ALL"));
        bool ok = false;
        const int liczba = v.IsEmpty() || v.IsNull() ? 0 : v.toString().toInt(&ok);
        return ok ? TColor(liczba) : TColor(0);
    };
    k->naglowekCzcionka = u("lista_kolor_naglowek_czcionka");
    k->naglowekCzcionkaZaznaczona = u("lista_kolor_naglowek_czcionka_zaznaczona");
    k->naglowekZaznaczony = u("lista_kolor_naglowek_zaznaczony");
    k->naglowekNiezaznaczony = u("lista_kolor_naglowek_niezaznaczony");
    k->naglowekFiltrAktywny = u("lista_kolor_naglowek_filtr_aktywny");
    k->naglowekFiltrNieaktywny = u("lista_kolor_naglowek_filtr_nieaktywny");
    k->naglowekFiltrNieaktywny2 = k->naglowekFiltrNieaktywny;
    k->czcionka = u("lista_kolor_czcionka");
    k->czcionkaZaznaczona = u("lista_kolor_czcionka_zaznaczona");
    k->zaznaczone = u("lista_kolor_zaznaczone");
    k->niezaznaczonyGl = u("lista_kolor_niezaznaczony_gl");
    k->niezaznaczonyPom = u("lista_kolor_niezaznaczony_pom");
    WczytajKoloryZPliku(k);
}

void Tramka_lista_vtree::WczytajKoloryZPliku(SKoloryListy *k)
{
    const QString plik = ExtractFilePath(Application->ExeName()) + QStringLiteral("kolory.ini");
    if (!FileExists(plik))
        return;
    TMemIniFile ini(plik);
    const QString sekcja = QStringLiteral("Listy");
    const auto r = [&](const char *klucz, TColor &pole) {
        pole = ini.ReadInteger(sekcja, QString::fromLatin1(klucz), pole);
    };
    r("lista_naglowek_czcionka", k->naglowekCzcionka);
    r("lista_naglowek_zaznaczony", k->naglowekZaznaczony);
    r("lista_naglowek_niezaznaczony", k->naglowekNiezaznaczony);
    r("lista_naglowek_filtr_aktywny", k->naglowekFiltrAktywny);
    r("lista_naglowek_filtr_nieaktywny", k->naglowekFiltrNieaktywny);
    k->naglowekFiltrNieaktywny2 = k->naglowekFiltrNieaktywny;
    r("lista_czcionka", k->czcionka);
    r("lista_zaznaczone", k->zaznaczone);
    r("lista_niezaznaczony_gl", k->niezaznaczonyGl);
    r("lista_niezaznaczony_pom", k->niezaznaczonyPom);
}

void Tramka_lista_vtree::UstawKoloryListy()
{
    PobierzKoloryListy(&KoloryListy);
    UstawCzcionkeListy(ListaGrid->Font());
    ListaGrid->TitleFont()->Assign(ListaGrid->Font());
    ListaGrid->TitleFont()->SetSize(ListaGrid->Font()->Size() + 2);
    ListaGrid->TitleFont()->SetColor(KoloryListy.naglowekCzcionka);
    ListaGrid->Font()->SetColor(KoloryListy.czcionka);
    ListaGrid->SetFixedColor(KoloryListy.naglowekNiezaznaczony);
    ListaGrid->SetColor(KoloryListy.niezaznaczonyGl);
    KolorWiersza = KoloryListy.niezaznaczonyGl;
}

// ---------------------------------------------------------------------------------------------
// Column widths

int Tramka_lista_vtree::SzerokoscKolumny(TColumn *)
{
    return 50;
}

void Tramka_lista_vtree::DopasujSzerokosci(const QString &pole)
{
    Zajety = true;
    Lista->DisableControls();
    auto przed = Lista->BeforeScroll;
    auto po = Lista->AfterScroll;
    Lista->BeforeScroll = nullptr;
    Lista->AfterScroll = nullptr;
    TBookmark miejsce;
    bool przeszukano = false;
    try {
        Lista->First();
        std::vector<TColumn *> kolumnyCelu;
        std::vector<ramka::WidthFitColumn> cele;
        TDBGridColumns *kolumny = ListaGrid->Columns();
        // A fitted column shows its whole title as the header draws it: room for the sort arrow
        // before it and for the funnel after it.
        TCanvas naglowek;
        naglowek.SetFont(ListaGrid->TitleFont());
        naglowek.Font()->SetSize(ListaGrid->TitleFont()->Size() - 2);
        naglowek.Font()->SetStyle(TFontStyles { fsBold });
        for (int i = 0; i < kolumny->Count(); ++i) {
            TColumn *k = kolumny->Items(i);
            if (!pole.isEmpty() && k->FieldName() != pole)
                continue;
            TField *p = Lista->FindField(k->FieldName());
            const QString tytul
                = QString(k->Title()->Caption()).replace(QLatin1String("&&"), QLatin1String("&"));
            const int szerokoscTytulu = tytul.isEmpty()
                ? 0
                : naglowek.TextWidth(tytul) + 16 + (FiltryKolumn ? 16 : 1) + 4;
            ramka::WidthFitColumn cel { p, std::max(SzerokoscKolumny(k), szerokoscTytulu), 15 };
            if (p && KolumnyZIkona.IndexOf(p->FieldName()) >= 0)
                cel.extra += 16;
            if (auto *data = qobject_cast<TDateTimeField *>(p))
                cel.wholeDays = !ramka::showsTimeOfDay(data->DisplayFormat());
            kolumnyCelu.push_back(k);
            cele.push_back(cel);
        }
        TCanvas plotno;
        UstawCzcionkeListy(plotno.Font());
        if (JestWierszSystemowy)
            plotno.Font()->SetStyle(TFontStyles { fsBold });
        miejsce = Lista->GetBookmark();
        przeszukano = true;
        ramka::fitColumnWidths(Lista, cele, plotno.Font()->toQFont());
        Lista->GotoBookmark(miejsce);
        Lista->EnableControls();
        for (size_t i = 0; i < cele.size(); ++i)
            kolumnyCelu[i]->SetWidth(cele[i].width);
    } catch (...) {
        // An error in the scan leaves every width as it was.
        if (przeszukano && Lista->BookmarkValid(miejsce))
            Lista->GotoBookmark(miejsce);
    }
    Lista->BeforeScroll = przed;
    Lista->AfterScroll = po;
    while (Lista->ControlsDisabled())
        Lista->EnableControls();
    ListaGrid->RefreshColumns();
    Zajety = false;
}

void Tramka_lista_vtree::DopasujSzerokosciRaz()
{
    if (!dostosuj_szerokosc->Enabled() || !CzyDopasowacSzerokosci())
        return;
    ZapiszFlageSzerokosci();
    dostosuj_szerokoscClick(dostosuj_szerokosc);
}

QString Tramka_lista_vtree::KluczSzerokosci() const
{
    QStringList rodzice;
    int forma = -1;
    for (TWinControl *r = Parent(); r; r = r->Parent()) {
        rodzice << r->Name();
        if (qobject_cast<TForm *>(r)) {
            forma = int(rodzice.size()) - 1;
            break;
        }
    }
    return ramka::widthKey(rodzice, forma, Name());
}

bool Tramka_lista_vtree::CzyDopasowacSzerokosci()
{
    if (!Lista || !Lista->Active() || Lista->IsEmpty())
        return false;
    if (stanDopasowania_ == -1) {
        const QString klucz = KluczSzerokosci();
        if (klucz.isEmpty())
            return false;
        const QString wynik
            = PobierzTekstSQL(QStringLiteral("select wartosc from ustawienia where co='") + klucz
                    + QStringLiteral("' and kod='ramka_lista_fr' and id_u=")
                    + QString::number(PobierzIdu()),
                QStringLiteral("wartosc"), Lista->Connection());
        stanDopasowania_ = Trim(wynik) == QLatin1String("1") ? 0 : 1;
    }
    return stanDopasowania_ > 0;
}

void Tramka_lista_vtree::ZapiszFlageSzerokosci()
{
    const QString klucz = KluczSzerokosci();
    if (!klucz.isEmpty())
        WykonajSQL(QStringLiteral("insert into ustawienia (co, wartosc, kod, id_u, id_f) values('")
                + klucz + QStringLiteral("', '1', 'ramka_lista_fr', ")
                + QString::number(PobierzIdu()) + QStringLiteral(", NULL)"),
            Lista->Connection(), false);
    stanDopasowania_ = 0;
}

void Tramka_lista_vtree::ZamknijFiltryKolumn()
{
    for (TComboFiltr *f : Filtry->Filters())
        if (f && f->Panel() && f->Panel()->Visible() && f->Anuluj())
            SendMessage(HWND(f->Anuluj()->Handle()), WM_LBUTTONUP, 0, 0);
}

void Tramka_lista_vtree::dostosuj_szerokoscClick(TObject *)
{
    ZamknijFiltryKolumn();
    DopasujSzerokosci(QString());
}

void Tramka_lista_vtree::FrameResize(TObject *)
{
    ZamknijFiltryKolumn();
}

void Tramka_lista_vtree::ToolBarResize(TObject *)
{
    ToolBarDodatkowy->SetLeft(ToolBar->Width() + 20);
}

void Tramka_lista_vtree::tbImportZPlikuClick(TObject *) { }
void Tramka_lista_vtree::tbExportDoPlikuClick(TObject *) { }
