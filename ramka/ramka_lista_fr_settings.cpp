// The grid list frame's settings: the stored layout, sort and date range, the layout reset and
// the once-per-user width fit flag.
#include "ramka/ramka_lista_fr.h"

#include "ramka/list_layout.h"
#include "ramka/list_text_rules.h"
#include "ramka/ramka_services.h"

#include "platform/win/messages.h"

#include <cmath>

namespace {

// Stores and restores a list's sort, date range and column layout, each under the settings key,
// user id, module code and frame name. Reading fetches all the rows at once and narrows them by
// filter for each part, then takes a snapshot of the columns. Saving compares the grid with that
// snapshot and writes columns only if they differ. The reset deletes the stored column and sort
// rows, returns to the designed layout and takes a new snapshot. At the end are the checks that
// let the width fit run once per user.
const QString kZrodlo = QStringLiteral("ramka\\ramka_lista_fr");
const QString kKolumnaZaznaczenia = QStringLiteral("czy_zaznaczono_ramka");
const QString kKategorie = QStringLiteral("lista_kategorii_frame1");

bool Pusty(TField *pole)
{
    // A null field pointer counts as empty too, so callers need one test before reading a value.
    return !pole || pole->IsNull();
}

// Replaces the filter rather than adding to it: each part of the reading sees only its own rows
// and must set its filter before it looks at the set.
void Filtr(TDataSet *zbior, const QString &tekst)
{
    zbior->SetFiltered(false);
    zbior->SetFilter(tekst);
    zbior->SetFiltered(true);
}

// A text inside quotes of a statement.
QString Tekst(const QString &tekst)
{
    // Doubling keeps a quote from ending the literal: a'b becomes a''b.
    return QString(tekst).replace(QLatin1Char('\''), QLatin1String("''"));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Saving and reading

void Tramka_lista_frame::ZapisUstawienListy(bool przycisk)
{
    // Without the data library and the user id function there is neither a procedure to call nor a
    // user to save for.
    if (!bibliotekaDanych || !funkcjaIdu) {
        PokazKomunikat(
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Brak_danych")), MB_ICONERROR);
        return;
    }
    TADOStoredProc *procedura = nullptr;
    // The call takes the handle's address, so it gets a local copy and the member keeps its value.
    HMODULE biblioteka = bibliotekaDanych;
    if (PobierzProcedure(&biblioteka, QStringLiteral("zap_ust"), this, &procedura) != 0) {
        vcl::Free(procedura);
        PokazKomunikat(
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Nie_zapisano")), MB_ICONERROR);
        return;
    }
    if (!procedura)
        return;
    try {
        const ramka::LayoutKeys klucze { kluczUstawien, funkcjaIdu(), ramka::KodModulu(), Name() };
        ramka::setLayoutKeys(procedura, klucze);
        // Runs after the keys are set, on the same procedure.
        ZapiszUstawieniaDodatkowe(procedura);

        // The sort is written only outside the button's save, and not for the category list, whose
        // columns are left out below as well.
        if (!przycisk && !filtry->SortText().isEmpty() && Name() != kKategorie)
            ramka::writeSortRow(
                procedura, klucze, filtry->SortText(), filtry->SortColumn(), sortRosnaco ? 1 : 0);

        // The button always asks for the range; otherwise the user setting decides. In both cases
        // the range controls must be visible.
        const bool okres = przycisk
            || PobierzZmienna(
                QStringLiteral("zapisuj_filtry_przy_zamknieciu"), QStringLiteral("ALL"))
                   .toBool();
        if (okres && pPanelFiltry->Visible() && zakres_dat->Visible()) {
            const auto data = [this](TVDXDateTimePickerEdit *p) {
                // A chosen preset is stored by its code alone, with both dates Null, so it is
                // worked out afresh when read. With wybranyZakres at 0 the dates themselves are
                // stored, and an unset date, whose whole part is 0, becomes Null.
                if (wybranyZakres > 0 || std::floor(p->DateTime().Val) == 0)
                    return Null();
                return Variant(p->DateTime());
            };
            ramka::writeDateRangeRow(procedura, klucze, wybranyZakres,
                ktora_data->Visible() && !poleDatyWybrane.isEmpty() ? Variant(poleDatyWybrane)
                                                                    : Null(),
                data(okres_od), data(okres_do));
        }

        // Without a snapshot there is nothing to compare with, so the stored columns stay as they
        // were.
        if (!przycisk && ukladZapamietany && CzyZmienionoUklad() && Name() != kKategorie)
            ramka::writeColumnRows(
                procedura, klucze, ListaGrid->Columns(), szerokoscLejka, kKolumnaZaznaczenia);
    } catch (const std::exception &) {
        PokazKomunikat(
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Nie_zapisano")), MB_ICONERROR);
        ZapiszDebugLog(kZrodlo, QStringLiteral("Tramka_lista_frame::ZapisUstawienListy"), __LINE__,
            QStringLiteral("CATCH"));
    }
    vcl::Free(procedura);
}

void Tramka_lista_frame::OdczytUstawienListyPoczatek()
{
    // If any of the three is missing the stored part is skipped, but titles, derived settings and
    // the snapshot below are still done.
    if (!kluczUstawien.isEmpty() && bibliotekaDanych && funkcjaIdu) {
        TADOStoredProc *procedura = nullptr;
        HMODULE biblioteka = bibliotekaDanych;
        try {
            if (PobierzProcedure(&biblioteka, QStringLiteral("pob_ust2"), this, &procedura) != 0) {
                vcl::Free(procedura);
                procedura = nullptr;
                PokazKomunikat(PobierzTekstZasobu(QStringLiteral(
                                   "Resstrings_IDS_Nie_udalo_sie_wczytac_ustawien_menu")),
                    MB_ICONERROR);
            }
            if (procedura) {
                procedura->Close();
                procedura->Parameters()
                    ->ParamByName(QStringLiteral("@form"))
                    ->SetValue(kluczUstawien);
                procedura->Parameters()
                    ->ParamByName(QStringLiteral("@kod_dll"))
                    ->SetValue(ramka::KodModulu());
                procedura->Parameters()
                    ->ParamByName(QStringLiteral("@id_u"))
                    ->SetValue(funkcjaIdu());
                OtworzDataSet(procedura, false);
                const QString ramka = Name();

                if (pPanelFiltry->Visible() && zakres_dat->Visible()) {
                    Filtr(procedura, QStringLiteral("typ = 'TDateTimePicker' and nazwa = 'okres'"));
                    if (!procedura->IsEmpty()) {
                        TField *kolejnosc = procedura->FieldByName(QStringLiteral("kolejnosc"));
                        const int kod = Pusty(kolejnosc) ? 0 : kolejnosc->AsInteger();
                        // The refill has to come before the search, which finds a range by the
                        // code kept as the item's object.
                        if (kod > ramka::kPresetMore)
                            WypelnijZakresyDat(false);
                        const int pozycja = zakres_dat->Items()->IndexOfObject(
                            reinterpret_cast<void *>(intptr_t(kod)));
                        // A code not in the list leaves the present choice alone.
                        if (pozycja >= 0) {
                            zakres_dat->SetItemIndex(pozycja);
                            wybranyZakres = kod;
                        }
                        // Only a range without a preset takes its stored dates; a Null one comes
                        // back as 0, the unset date.
                        if (kod <= 0) {
                            const auto data = [&](const char *nazwa) {
                                TField *p = procedura->FieldByName(QString::fromLatin1(nazwa));
                                return Pusty(p) ? TDateTime(0.0) : p->AsDateTime();
                            };
                            okres_od->SetDateTime(data("data_od"));
                            okres_do->SetDateTime(data("data_do"));
                        }
                        // Called by hand once the index and dates are in place, so that the
                        // handler sees the restored range.
                        zakres_datChange(nullptr);
                        TField *napis = procedura->FieldByName(QStringLiteral("napis"));
                        if (!Pusty(napis) && !napis->AsString().isEmpty()) {
                            poleDatyWybrane = napis->AsString();
                            poleDaty = poleDatyWybrane;
                        }
                    }
                }

                Filtr(procedura,
                    QStringLiteral("typ = 'TColumn' and menu = '") + Tekst(ramka)
                        + QStringLiteral("'"));
                // The width passed on is the grid's less 10 pixels but at least 50: 800 gives 790,
                // and 40 gives 50.
                ramka::applyStoredColumns(procedura, ListaGrid->Columns(), szerokoscLejka,
                    std::max(50, ListaGrid->ClientWidth() - 10), kKolumnaZaznaczenia);

                Filtr(procedura,
                    QStringLiteral("typ = 'TFilterCollector' and nazwa = "
                                   "'filtr_sortowania' and menu = '")
                        + Tekst(ramka) + QStringLiteral("'"));
                if (procedura->IsEmpty()) {
                    // No stored sort row means a first use or a reset, so the default sort
                    // applies.
                    UstawSortowanieDomyslne();
                } else {
                    TField *napis = procedura->FieldByName(QStringLiteral("napis"));
                    TField *pole = procedura->FieldByName(QStringLiteral("filtr"));
                    TField *kolejnosc = procedura->FieldByName(QStringLiteral("kolejnosc"));
                    filtry->SetSortText(Pusty(napis) ? QString() : napis->AsString());
                    filtry->SetSortColumn(Pusty(pole) ? QString() : pole->AsString());
                    // The direction is saved as 1 or 0; a Null is read as descending.
                    sortRosnaco = !Pusty(kolejnosc) && kolejnosc->AsInteger() != 0;
                    // The stored column may no longer be in the grid; the column index is then
                    // left unchanged.
                    if (TColumn *k = ListaGrid->Columns()->ColumnByFieldName(filtry->SortColumn()))
                        kolumnaSortowana = k->Index();
                }
                procedura->SetFiltered(false);
                procedura->SetFilter(QString());
            }
        } catch (const std::exception &) {
            PokazKomunikat(
                PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Blad_programu")), MB_ICONERROR);
            ZapiszDebugLog(kZrodlo,
                QStringLiteral("Tramka_lista_frame::OdczytUstawienListyPoczatek"), __LINE__,
                QStringLiteral("CATCH"));
        }
        vcl::Free(procedura);
    }

    // Translation is the fallback for lists that do not set their own titles.
    if (!UstawNaglowkiKolumn())
        ramka::translateColumnTitles(ListaGrid->Columns());
    try {
        OdczytajUstawieniaDodatkowe();
    } catch (const std::exception &) {
        // A derived list's own settings are its business.
    }
    // Taken last, so the restored layout is the baseline; taken earlier, the restoring itself
    // would look like a change by the user.
    ZapamietajUkladKolumn();
}

// ---------------------------------------------------------------------------------------------
// Reset

void Tramka_lista_frame::ResetUstawienListy()
{
    if (!funkcjaIdu)
        return;
    // Only column and sort rows go; the stored date range survives a reset.
    ramka::deleteColumnAndSortRows(
        ramka::LayoutKeys { kluczUstawien, funkcjaIdu(), ramka::KodModulu(), Name() });
}

void Tramka_lista_frame::resetClick(TObject *)
{
    // Disabled for the whole run, so the reset cannot be clicked again before the refresh is over.
    reset->SetEnabled(false);
    ResetUstawienListy();
    TDBGridColumns *kolumny = ListaGrid->Columns();
    ramka::restoreDesignedLayout(ukladDomyslny, kolumny, !trybPomocniczy);
    if (!UstawNaglowkiKolumn()) {
        const bool naruszenia = Name().contains(QLatin1String("lista_naruszen_frame"));
        ramka::translateColumnTitles(kolumny, [&](int i, TColumn *k) {
            return CzyKolumnaPominieta(i) || (naruszenia && k->DropDownRows() == 0);
        });
    }
    UstawSortowanieDomyslne();
    usunfiltryClick(usunfiltry);
    UtworzFiltryKolumn();
    // The designed layout becomes the baseline, so the reset is not written back as a change of
    // columns.
    ZapamietajUkladKolumn();
    odswiezClick(odswiez);
    reset->SetEnabled(true);
}

void Tramka_lista_frame::UstawSortowanieDomyslne()
{
    if (!sortowanieDomyslne)
        return;
    TDBGridColumns *kolumny = ListaGrid->Columns();
    // One flag per column, all cleared, so an earlier sort leaves no column marked.
    zaznaczoneKolumny.assign(size_t(kolumny->Count()), false);
    TColumn *kolumna = nullptr;
    if (!kolumnaSortuDomyslna.isEmpty()) {
        kolumna = kolumny->ColumnByFieldName(kolumnaSortuDomyslna);
    } else {
        // Without a named default the first visible column is taken: with column 0 hidden and 1
        // and 2 visible, the list sorts by column 1.
        for (int i = 0; i < kolumny->Count() && !kolumna; ++i)
            if (kolumny->Items(i)->Visible())
                kolumna = kolumny->Items(i);
    }
    if (!kolumna)
        return;
    sortRosnaco = true;
    filtry->SetSortText(TekstSortowania(kolumna->FieldName()));
    filtry->SetSortColumn(kolumna->FieldName());
    // Text, column, index and flag describe the same sort and have to change together; the titles
    // are then redrawn to show it.
    kolumnaSortowana = kolumna->Index();
    zaznaczoneKolumny[size_t(kolumnaSortowana)] = true;
    ListaGrid->InvalidateTitles();
}

// ---------------------------------------------------------------------------------------------
// The layout snapshot

void Tramka_lista_frame::ZapamietajUkladKolumn()
{
    UsunZapamietanyUklad();
    *ukladZapamietany = ramka::columnSnapshot(ListaGrid->Columns());
}

void Tramka_lista_frame::UsunZapamietanyUklad()
{
    // Creates the vector on first use and afterwards only empties it, so ZapamietajUkladKolumn can
    // assign through the pointer at once.
    if (!ukladZapamietany)
        ukladZapamietany = std::make_unique<std::vector<TUstKolumna>>();
    ukladZapamietany->clear();
}

bool Tramka_lista_frame::CzyZmienionoUklad() const
{
    // A missing snapshot counts as no change.
    return ukladZapamietany && ramka::columnsChanged(*ukladZapamietany, ListaGrid->Columns());
}

// ---------------------------------------------------------------------------------------------
// The once-per-user width fit

QString Tramka_lista_frame::KluczDopasowania() const
{
    return ramka::widthFitKey(this);
}

bool Tramka_lista_frame::CzyDopasowac()
{
    // An empty or unopened list gives no widths to fit, so the answer is no for now; dopasowanie
    // is not touched and the question can be asked again.
    if ((trybAsync && obslugaPobrania) || !Lista->Active() || Lista->RecordCount() == 0)
        return false;
    // -1 means not asked yet, 1 a fit still due, 0 none due. The stored flag is looked up once and
    // the answer kept.
    if (dopasowanie == -1) {
        const QString klucz = KluczDopasowania();
        if (klucz.isEmpty())
            return false;
        dopasowanie = ramka::widthFitPending(klucz, Lista->Connection()) ? 1 : 0;
    }
    return dopasowanie > 0;
}

void Tramka_lista_frame::ZapiszDopasowanie()
{
    const QString klucz = KluczDopasowania();
    if (!klucz.isEmpty())
        ramka::storeWidthFitDone(klucz, Lista->Connection());
    // Set even without a key, so this frame does not fit its widths again.
    dopasowanie = 0;
}
