// The list frame's layout: stored columns, sort and date range per user; colours, fonts and
// column widths.
#include "ramka/ramka_lista_vt.h"

#include "ramka/column_width_fit.h"
#include "ramka/list_layout.h"
#include "ramka/list_text_rules.h"
#include "ramka/ramka_services.h"

namespace {

// Source name given as the first argument of each debug log call below.
const QString kZrodlo = QStringLiteral("ramka\\ramka_lista_vt");
// Both applyStoredColumns and writeColumnRows get this field name, so reading and saving have to
// agree on it.
const QString kKolumnaZaznaczenia = QStringLiteral("czy_zaznaczono_ramka");

void UstawParametr(TCustomADODataSet *procedura, const char *nazwa, const Variant &wartosc)
{
    procedura->Parameters()->ParamByName(QString::fromLatin1(nazwa))->SetValue(wartosc);
}

// The filter is off while its text changes, so the new condition takes effect as a whole. The
// dataset may still be closed here: callers set the filter first and open afterwards.
void Filtr(TDataSet *zbior, const QString &tekst)
{
    zbior->SetFiltered(false);
    zbior->SetFilter(tekst);
    zbior->SetFiltered(true);
}

// A field that does not exist and a field holding NULL count the same. After a false result the
// pointer can be used without a further check.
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
    // Without a form name or a library handle nothing can be looked up; the method then goes
    // straight to the column titles at the end.
    if (!NazwaFormy.isEmpty() && UchwytDatalib) {
        TADOStoredProc *procedura = nullptr;
        try {
            HMODULE datalib = HMODULE(UchwytDatalib);
            if (PobierzProcedure(&datalib, QStringLiteral("pob_ust2"), this, &procedura) != 0) {
                PokazKomunikat(PobierzTekstZasobu(QStringLiteral(
                                   "Resstrings_IDS_Nie_udalo_sie_wczytac_ustawien_menu")),
                    MB_ICONERROR, nullptr);
                // With the pointer null, the reading block below is skipped and the list keeps the
                // layout it has.
                procedura = nullptr;
            }
            if (procedura) {
                // Closed first, so that the next open runs with the three parameters set here.
                // They choose the rows of one form, module and user; the frame's name is matched
                // later, in the filters.
                procedura->Close();
                UstawParametr(procedura, "@form", NazwaFormy);
                UstawParametr(procedura, "@kod_dll", ramka::KodModulu());
                UstawParametr(procedura, "@id_u", IdUzytkownika());

                // Each step runs under its own catch. A failure in the date range, for example, is
                // reported and logged, and the columns and the sort are still read.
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

                // The row chosen here is not read. The step opens the dataset, and the following
                // steps pick their own rows out of it by changing the filter.
                krok([&] {
                    Filtr(procedura,
                        QStringLiteral("typ = 'TDBGrid' and nazwa = '") + ramka
                            + QStringLiteral("'"));
                    if (!procedura->Active())
                        OtworzDataSet(procedura, false);
                });

                krok([&] { OdczytajZakresDat(procedura); });

                // This step does not open the dataset itself, so it depends on one of the steps
                // above having done so. In column rows the frame's name stands in the field menu,
                // not in nazwa.
                krok([&] {
                    Filtr(procedura,
                        QStringLiteral("typ = 'TColumn' and menu = '") + ramka
                            + QStringLiteral("'"));
                    if (!procedura->IsEmpty())
                        ZastosujUstawieniaKolumn(procedura);
                });

                // The sort comes after the columns because it looks up a column's index, which
                // must be the one in the final layout.
                krok([&] { OdczytajSortowanie(procedura, ramka); });

                // The filter is removed so that OdczytajUstawieniaDodatkowe sees all rows of the
                // result and not just the sort row.
                procedura->SetFilter(QString());
                procedura->SetFiltered(false);
                try {
                    OdczytajUstawieniaDodatkowe(procedura);
                } catch (...) {
                    // A derived list's own rows are its business.
                }
            }
        } catch (...) {
            // Errors from outside the separate steps end here, such as a failure while the
            // parameters are being set. The list is then disabled, not shown with a half-read
            // layout.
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

    // Titles are set even when no settings were read. A true result from UstawNaglowkiKolumn means
    // the frame has supplied its own titles, and the general translation is left out.
    if (!UstawNaglowkiKolumn())
        ramka::translateColumnTitles(ListaGrid->Columns());
}

// The stored date range, or the stored preset.
void Tramka_lista_vtree::OdczytajZakresDat(TADOStoredProc *procedura)
{
    // A frame that does not show the date filter has no range to restore.
    if (!pPanelFiltry->Visible() || !zakres_dat->Visible())
        return;
    Filtr(procedura, QStringLiteral("typ = 'TDateTimePicker' and nazwa = 'okres'"));
    if (!procedura->Active())
        OtworzDataSet(procedura, false);
    if (procedura->IsEmpty())
        return;
    TField *kolejnosc = procedura->FieldByName(QStringLiteral("kolejnosc"));
    // A positive kolejnosc is the code of a preset range. Zero, a negative number or NULL means
    // that the user's own two dates are stored.
    if (!Pusty(kolejnosc) && kolejnosc->AsInteger() > 0) {
        const int kod = kolejnosc->AsInteger();
        // Codes above 100 need the list filled up before the lookup, since IndexOfObject finds
        // only entries that are already there. Code 105 takes this call, code 7 does not.
        if (kod > 100)
            UzupelnijZakresyDat(false);
        // Each entry carries its code as its object pointer, so the stored value does not depend
        // on the order of the entries. A code that is not in the list gives -1, which means no
        // selection.
        zakres_dat->SetItemIndex(
            zakres_dat->Items()->IndexOfObject(reinterpret_cast<void *>(intptr_t(kod))));
        // Setting the index from code does not raise the change event, so the handler is called by
        // hand.
        zakres_datChange(nullptr);
    } else {
        zakres_dat->SetItemIndex(zakres_dat->Items()->IndexOfObject(
            reinterpret_cast<void *>(intptr_t(ramka::kPresetOwn))));
        // A date that is missing, NULL or not above 1 becomes 0, the empty date. A TDateTime
        // counts days, so 0.5 becomes 0 while 45000.25 is kept with its time of day.
        const auto data = [&](const char *nazwa) {
            TField *p = procedura->FieldByName(QString::fromLatin1(nazwa));
            if (Pusty(p) || p->AsFloat() <= 1)
                return TDateTime(0.0);
            return p->AsDateTime();
        };
        // Both pickers are filled before the handler runs, so that it sees the complete range.
        okres_od->SetDateTime(data("data_od"));
        okres_do->SetDateTime(data("data_do"));
        zakres_datChange(nullptr);
    }
    // For this row napis holds the name of the date column. An empty value leaves KolumnaDaty
    // unchanged.
    TField *napis = procedura->FieldByName(QStringLiteral("napis"));
    if (!Pusty(napis) && !napis->AsString().isEmpty())
        KolumnaDaty = napis->AsString();
}

// The stored sort column and direction; none means the list's default order.
void Tramka_lista_vtree::OdczytajSortowanie(TADOStoredProc *procedura, const QString &ramka)
{
    // Here nazwa is a fixed text and menu carries the frame's name, which keeps the sort rows of
    // several frames on one form apart.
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
    // A row with a sort text but no column keeps the text just set and leaves the header alone.
    if (Pusty(filtr))
        return;
    Filtry->SetSortColumn(filtr->AsString());
    TField *kolejnosc = procedura->FieldByName(QStringLiteral("kolejnosc"));
    // Only 1 means descending; NULL and other numbers give ascending. ZapisUstawienListy writes
    // the same 1 and 0.
    ListaGrid->Header()->SetSortDirection(
        !Pusty(kolejnosc) && kolejnosc->AsInteger() == 1 ? sdDescending : sdAscending);
    // The stored column may no longer exist in this list. In that case the header is not touched.
    if (TColumn *k = ListaGrid->Columns()->ColumnByFieldName(filtr->AsString())) {
        // A header that has no columns yet is built first, so that the index set below refers to
        // something.
        if (ListaGrid->Header()->Columns()->Count() == 0)
            ListaGrid->RefreshColumns();
        ListaGrid->Header()->SetSortColumn(k->Index());
        ListaGrid->SetFocusedColumn(k->Index());
    }
}

void Tramka_lista_vtree::ZastosujUstawieniaKolumn(TDataSet *wiersze)
{
    if (!wiersze || wiersze->IsEmpty())
        return;
    // Controls stay disabled while the columns change, so the grid does not follow each single
    // change.
    Lista->DisableControls();
    ramka::applyStoredColumns(wiersze, ListaGrid->Columns(), SzerokoscLejka,
        ListaGrid->ClientWidth() - 10, kKolumnaZaznaczenia, true);
    Lista->EnableControls();
}

// Sets up one column from plain values. The index must be that of an existing column, and
// wyrownanie must be a valid TAlignment number, because it is cast without a check.
void Tramka_lista_vtree::UstawKolumne(int index, const QString &pole, const QString &napis,
    int szerokosc, int widoczna, int wyrownanie)
{
    TColumn *k = ListaGrid->Columns()->Items(index);
    k->SetFieldName(pole);
    k->Title()->SetCaption(napis);
    k->SetImeName(napis);
    k->SetAlignment(TAlignment(wyrownanie));
    // No column may get wider than the visible grid less 10 pixels. With a client width of 800 the
    // limit is 790: a width of 900 becomes 790 and 120 stays 120.
    const int granica = ListaGrid->ClientWidth() - 10;
    k->SetWidth(szerokosc < granica ? szerokosc : granica);
    k->SetVisible(widoczna != 0);
}

// ---------------------------------------------------------------------------------------------
// The snapshot the destructor compares with


void Tramka_lista_vtree::ZapamietajKolumny()
{
    m_zapamietaneKolumny = ramka::columnSnapshot(ListaGrid->Columns());
    // The flag is kept apart from the vector because a snapshot of a grid without columns is empty
    // too, yet still valid for comparing.
    m_jestMigawka = true;
}

// After this call CzyZmienionoKolumny answers false, so a later save writes no column rows.
void Tramka_lista_vtree::UsunZapamietaneKolumny()
{
    m_zapamietaneKolumny.clear();
    m_jestMigawka = false;
}

// Returns the position of the first entry with this field name, or -1, a value that
// UsunZapamietanaKolumne accepts and ignores.
int Tramka_lista_vtree::ZnajdzZapamietanaKolumne(const QString &pole) const
{
    for (size_t i = 0; i < m_zapamietaneKolumny.size(); ++i)
        if (m_zapamietaneKolumny[i].pole == pole)
            return int(i);
    return -1;
}

void Tramka_lista_vtree::UsunZapamietanaKolumne(int index)
{
    if (index < 0 || index >= int(m_zapamietaneKolumny.size()))
        return;
    // Later entries move down by one, so positions found before this call are no longer valid.
    m_zapamietaneKolumny.erase(m_zapamietaneKolumny.begin() + index);
}

// Without a snapshot there is nothing to compare with, and the columns count as unchanged.
bool Tramka_lista_vtree::CzyZmienionoKolumny() const
{
    return m_jestMigawka && ramka::columnsChanged(m_zapamietaneKolumny, ListaGrid->Columns());
}

// ---------------------------------------------------------------------------------------------
// Saving

void Tramka_lista_vtree::ZapisUstawienListy(bool tylkoOkres)
{
    // The library handle supplies the stored procedure and the user function is needed for the
    // key; if either is missing, nothing is saved and the user is told.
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
    // Form, user, module and frame name together identify the stored rows. ResetUstawienListy
    // builds the same key, so it deletes just what is written here.
    const ramka::LayoutKeys klucze { NazwaFormy, IdUzytkownika(), ramka::KodModulu(), Name() };
    try {
        // The keys go in before ZapiszUstawieniaDodatkowe runs, so a derived list writes its rows
        // with them already set.
        ramka::setLayoutKeys(procedura, klucze);
        ZapiszUstawieniaDodatkowe(procedura);

        // The frame with this name stores neither sort nor columns; its date range and additional
        // settings are still written.
        const bool kategorie = klucze.frame == QLatin1String("lista_kategorii_frame1");
        if (!tylkoOkres && !Filtry->SortText().isEmpty() && !kategorie)
            ramka::writeSortRow(procedura, klucze, Filtry->SortText(), Filtry->SortColumn(),
                ListaGrid->Header()->SortDirection() == sdDescending ? 1 : 0);

        // A call for the range alone always asks for it to be written. In a full save the user's
        // setting decides.
        const bool zapiszOkres = tylkoOkres
            || PobierzZmienna(
                QStringLiteral("zapisuj_filtry_przy_zamknieciu"), QStringLiteral("ALL"))
                   .toBool();
        if (zapiszOkres && pPanelFiltry->Visible() && zakres_dat->Visible()) {
            // With a preset in use its code is enough, and both dates are written as NULL. The
            // same happens to a picker without a day: 0.75 has the whole part 0, so it counts as
            // empty.
            const auto data = [this](TVDXDateTimePickerEdit *p) {
                if (KodZakresuDat > 0 || std::floor(p->DateTime().Val) == 0)
                    return Null();
                return Variant(p->DateTime());
            };
            // The date column is stored only when the user can choose one and has done so.
            // Otherwise NULL is written, and OdczytajZakresDat then leaves KolumnaDaty as it is.
            ramka::writeDateRangeRow(procedura, klucze, KodZakresuDat,
                ktora_data->Visible() && !WybranaKolumnaDaty.isEmpty() ? Variant(WybranaKolumnaDaty)
                                                                       : Null(),
                data(okres_od), data(okres_do));
        }

        // Column rows are written only if the layout differs from the snapshot, so closing an
        // untouched list does not store its columns again.
        if (!tylkoOkres && CzyZmienionoKolumny() && !kategorie)
            ramka::writeColumnRows(
                procedura, klucze, ListaGrid->Columns(), SzerokoscLejka, kKolumnaZaznaczenia);
    } catch (...) {
        // The first error ends the saving, and the rows after it in this order are not written.
        // The procedure is still freed below.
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
        // A failure here is logged and goes no further, so resetClick still restores the layout on
        // screen.
        ramka::deleteColumnAndSortRows(
            ramka::LayoutKeys { NazwaFormy, IdUzytkownika(), ramka::KodModulu(), Name() });
    } catch (...) {
        ZapiszDebugLog(kZrodlo, QStringLiteral("Tramka_lista_vtree::ResetUstawienListy"), __LINE__,
            QStringLiteral("CATCH"));
    }
}

void Tramka_lista_vtree::resetClick(TObject *)
{
    // The button stays disabled until the whole reset is done, so a second click cannot start
    // another one in between.
    reset->SetEnabled(false);
    ResetUstawienListy();

    TDBGridColumns *kolumny = ListaGrid->Columns();
    // The layout comes back before the titles, because the titles are set on the restored columns.
    ramka::restoreDesignedLayout(UstawieniaKolumn, kolumny, !TrybOsadzony);
    kolumny->BeginUpdate();
    if (!UstawNaglowkiKolumn()) {
        const bool naruszenia = Name().contains(QLatin1String("lista_naruszen_frame"));
        // The test picks out columns by CzyKolumnaPominieta and, in frames of the
        // lista_naruszen_frame kind, also those whose DropDownRows is 0.
        ramka::translateColumnTitles(kolumny, [&](int i, TColumn *k) {
            return (naruszenia && k->DropDownRows() == 0) || CzyKolumnaPominieta(i);
        });
    }
    kolumny->EndUpdate();
    ListaGrid->RefreshColumns();
    SortowanieDomyslne();
    usunfiltryClick(usunfiltry);
    // The filters are addressed by header column index, so they are created again only after
    // RefreshColumns has rebuilt the header.
    UtworzFiltryKolumn();
    // The restored layout becomes the new basis for comparison. Otherwise the next save would see
    // a change and write back the column rows that were just deleted.
    ZapamietajKolumny();
    odswiezClick(odswiez);
    reset->SetEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// Colours and fonts

void Tramka_lista_vtree::PobierzKoloryListy(SKoloryListy *k)
{
    ramka::readListColours(k);
}

void Tramka_lista_vtree::WczytajKoloryZPliku(SKoloryListy *k)
{
    ramka::readListColoursIni(k);
}

void Tramka_lista_vtree::UstawKoloryListy()
{
    PobierzKoloryListy(&KoloryListy);
    UstawCzcionkeListy(ListaGrid->Font());
    // The title font is a copy of the list font, made before either gets its colour, and 2 points
    // larger. Header drawing and DopasujSzerokosci take the 2 off again: a list font of 9 gives 11
    // here and 9 in bold on screen.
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
    // The least width of a fitted column. DopasujSzerokosci takes the larger of this and the width
    // of the title.
    return 50;
}

// Fits the column of the given field, or every column when the name is empty. It collects titles
// and minimum widths, lets fitColumnWidths scan the rows, and sets the widths last.
void Tramka_lista_vtree::DopasujSzerokosci(const QString &pole)
{
    // While this is set, ListaGridDrawTextNode returns before it paints a cell's text, so the scan
    // is not mixed with drawing.
    Zajety = true;
    Lista->DisableControls();
    auto przed = Lista->BeforeScroll;
    auto po = Lista->AfterScroll;
    // The scan moves through the list, and the scroll handlers must not react to each row. They
    // are put back below on success and on error alike.
    Lista->BeforeScroll = nullptr;
    Lista->AfterScroll = nullptr;
    TBookmark miejsce;
    bool przeszukano = false;
    try {
        Lista->First();
        // The two vectors run in parallel: entry i of cele describes column i of kolumnyCelu.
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
            // A title 60 pixels wide needs 60 + 16 + 16 + 4 = 96 with column filters, and 60 + 16
            // + 1 + 4 = 81 without them.
            const int szerokoscTytulu = tytul.isEmpty()
                ? 0
                : naglowek.TextWidth(tytul) + 16 + (FiltryKolumn ? 16 : 1) + 4;
            ramka::WidthFitColumn cel { p, std::max(SzerokoscKolumny(k), szerokoscTytulu), 15 };
            // Icon columns need 16 pixels more, the width of the picture RysujTekstKomorki draws
            // before the text.
            if (p && KolumnyZIkona.IndexOf(p->FieldName()) >= 0)
                cel.extra += 16;
            // A format without a time of day lets the scan treat the values as whole days. The
            // cast gives null for other field types and for a missing field.
            if (auto *data = qobject_cast<TDateTimeField *>(p))
                cel.wholeDays = !ramka::showsTimeOfDay(data->DisplayFormat());
            kolumnyCelu.push_back(k);
            cele.push_back(cel);
        }
        TCanvas plotno;
        UstawCzcionkeListy(plotno.Font());
        // Bold text is wider. Once a system row has been painted, all texts are measured in bold,
        // so that such rows fit too.
        if (JestWierszSystemowy)
            plotno.Font()->SetStyle(TFontStyles { fsBold });
        miejsce = Lista->GetBookmark();
        // Tells the catch below that a bookmark has been taken; before this point there is no
        // place to return to.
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
    // This releases every outstanding DisableControls, including any that a caller still holds.
    while (Lista->ControlsDisabled())
        Lista->EnableControls();
    ListaGrid->RefreshColumns();
    Zajety = false;
}

void Tramka_lista_vtree::DopasujSzerokosciRaz()
{
    if (!dostosuj_szerokosc->Enabled() || !CzyDopasowacSzerokosci())
        return;
    // The mark is stored before the fitting, so an error during the fit does not make it run again
    // on the next load.
    ZapiszFlageSzerokosci();
    dostosuj_szerokoscClick(dostosuj_szerokosc);
}

QString Tramka_lista_vtree::KluczSzerokosci() const
{
    return ramka::widthFitKey(this);
}

bool Tramka_lista_vtree::CzyDopasowacSzerokosci()
{
    // An empty or closed list gives no answer and leaves the state at -1, so the question is asked
    // again when there are rows.
    if (!Lista || !Lista->Active() || Lista->IsEmpty())
        return false;
    // The state is -1 while nobody has asked, 1 while a fit is pending and 0 when it is done. The
    // stored mark is therefore looked up only once per frame.
    if (m_stanDopasowania == -1) {
        const QString klucz = KluczSzerokosci();
        if (klucz.isEmpty())
            return false;
        m_stanDopasowania = ramka::widthFitPending(klucz, Lista->Connection()) ? 1 : 0;
    }
    return m_stanDopasowania > 0;
}

void Tramka_lista_vtree::ZapiszFlageSzerokosci()
{
    const QString klucz = KluczSzerokosci();
    if (!klucz.isEmpty())
        ramka::storeWidthFitDone(klucz, Lista->Connection());
    // Set even without a key, so that within this frame the fit counts as done.
    m_stanDopasowania = 0;
}

void Tramka_lista_vtree::ZamknijFiltryKolumn()
{
    // Each visible filter panel is closed as if its cancel button had been released. SendMessage
    // returns only after the message is handled, so the caller continues with the panels dealt
    // with.
    for (TComboFiltr *f : Filtry->Filters())
        if (f && f->Panel() && f->Panel()->Visible() && f->Anuluj())
            SendMessage(HWND(f->Anuluj()->Handle()), WM_LBUTTONUP, 0, 0);
}

void Tramka_lista_vtree::dostosuj_szerokoscClick(TObject *)
{
    // Open filter panels are closed before the column widths under them change.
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
