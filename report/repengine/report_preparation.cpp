/*
 * Brings a loaded report into line with the user's language, date format and printer situation,
 * then has it executed. PrzygotujRaportCrystal drives the other functions over one crpe_display,
 * which carries the components and the job in and the page count and result out. Mode 0 goes
 * through every step, while any other mode skips the logon, texts, formats and orientation and
 * only renews dialogs, title and layout. The order matters for lists, whose columns are laid out
 * after the orientation is set.
 */
#include "report/repengine/report_preparation.h"

#include "funkcje/edition.h"
#include "funkcje/translation.h"
#include "platform/crpe/crpe.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/comctrls.h"
#include "report/repengine/report_layout.h"
#include "report/repengine/report_logon.h"
#include "report/repengine/report_texts.h"

namespace {

bool czyDataLubCzas(int typ)
{
    return typ == fvDate || typ == fvDateTime;
}

// Goes through the component's subreports by moving its current index; the field, parameter and
// formula lists are fetched anew after each move, because they are read from the same component
// object. Date values get their format adjusted, and string formulas have the pattern replaced in
// their text.
void formatyDatKomponentu(TCrpe *raport)
{
    TCrpeSubreports *podraporty = raport->Subreports();
    const int ile = podraporty->Count();
    for (int i = 0; i < ile; ++i) {
        podraporty->SetIndex(i);
        TCrpeDatabaseFields *pola = raport->DatabaseFields();
        for (int j = 0; j < pola->Count(); ++j) {
            TCrpeDatabaseFieldsItem *pole = pola->Items(j);
            if (czyDataLubCzas(pole->ValueType()))
                DostosujFormatDaty(pole->Format()->Date(), pole->Format());
        }
        TCrpeParamFields *parametry = raport->ParamFields();
        for (int j = 0; j < parametry->Count(); ++j) {
            TCrpeParamFieldsItem *parametr = parametry->Items(j);
            if (czyDataLubCzas(parametr->ValueType()))
                DostosujFormatDaty(parametr->Format()->Date(), parametr->Format());
        }
        TCrpeFormulas *formuly = raport->Formulas();
        for (int j = 0; j < formuly->Count(); ++j) {
            TCrpeFormulasItem *formula = formuly->Items(j);
            if (czyDataLubCzas(formula->ValueType())) {
                // The null second argument means a formula's date format is judged by its own
                // settings alone, unlike the fields and parameters above.
                DostosujFormatDaty(formula->Format()->Date(), nullptr);
            } else if (formula->ValueType() == fvString) {
                // Dates that a formula turns into text itself have no date format to adjust, so
                // the pattern inside the formula is exchanged. The formula is written back only
                // when it contains the pattern.
                const QString tekst = formula->FormulaText();
                if (tekst.contains(QLatin1String("dd-MM-yyyy")))
                    raport->FormulaByName(formula->Name())
                        ->SetFormula(QString(tekst).replace(QLatin1String("dd-MM-yyyy"),
                                                            FormatSettings.ShortDateFormat));
            }
        }
    }
    // The loop leaves the last subreport selected; later steps work on the same component and need
    // index 0 again.
    podraporty->SetIndex(0);
}

} // namespace

void UstawDialogiRaportu(TCrpe *raport, TCrpe *raportRWU, TCrpe *raportRON,
                         TWinControl *rodzicDialogow, bool postepDialog, TWinControl *okno,
                         bool doPliku)
{
    // The caller's dialog parent counts only for output to a file, and only when there is one; in
    // the other cases the dialogs belong to the window.
    raport->SetDialogParent(doPliku && rodzicDialogow ? rodzicDialogow : okno);
    raport->SetProgressDialog(postepDialog);
    for (TCrpe *czesc : { raportRWU, raportRON }) {
        if (czesc)
            czesc->SetProgressDialog(raport->ProgressDialog());
    }
}

namespace repengine {

// The prefix is matched in any letter case, and the whole title, prefix included, is the key that
// is looked up. Other titles stay as they are.
void translateTitleKey(TCrpe *raport)
{
    const QString tytul = raport->GetReportTitle();
    if (tytul.startsWith(QLatin1String("Resstrings_IDS_"), Qt::CaseInsensitive))
        raport->SetReportTitle(PobierzTekstZasobu(tytul));
}

} // namespace repengine

void UstawTytulRaportu(TCrpe *raport, const crystal_param &zadanie)
{
    // The key is translated first, so that the titles chosen below for particular reports replace
    // it.
    repengine::translateTitleKey(raport);
    const QString nazwa = zadanie.ReportName.toLower();
    if (nazwa.contains(QLatin1String("dc_rcsk.rpt"))) {
        if (CzyAplikacjaQEV())
            raport->SetReportTitle(QStringLiteral("Czynności z kart kierowców"));
    } else if (nazwa.contains(QLatin1String("dc_rzatc.rpt"))) {
        if (CzyAplikacjaQEV())
            raport->SetReportTitle(QStringLiteral("Czynności z tachografów cyfrowych"));
    } else if (nazwa.contains(QLatin1String("dc_rwt.rpt"))) {
        // The choice sits in the 13th parameter, found by position; with fewer than 13 parameters,
        // or a value other than "1", the other title is used.
        const bool siedemTygodni
            = zadanie.ParamsByName.size() >= 13 && zadanie.ParamsByName[12].value == QLatin1String("1");
        raport->SetReportTitle(PobierzTekstZasobu(
            siedemTygodni ? QStringLiteral("Resstrings_IDS_wykres_tygodniowy_7_tygodni")
                          : QStringLiteral("Resstrings_IDS_Quintor__drukuj_wykroczenia_all_unit__wiz")));
    }
}

void UstawPrzyciskOrientacji(const crystal_param &zadanie, TCrpe *raport, bool brakDrukarki,
                             TToolButton *przycisk)
{
    const bool lista = zadanie.ReportName.contains(QLatin1String("SYS_R.rpt"));
    // Visibility is set before the early returns, so the button is also hidden for reports that
    // are not lists.
    if (przycisk)
        przycisk->SetVisible(lista);
    if (!lista)
        return;
    // A list wider than a portrait page goes on a landscape one, also without a printer (pages
    // are laid out here, not by a printer's driver) and where no button offers the switch (a
    // render to a file).
    const bool szeroka = ListaSzerszaNizPion(zadanie);
    // Without a printer, a list that fits a portrait page keeps the orientation it has.
    if (brakDrukarki && !szeroka)
        return;
    TCrpeSectionSize *sekcje = raport->SectionSize();
    sekcje->SetIndex(0);
    // A narrow list also goes landscape if section 0 is wider than 11907; a width of exactly 11907
    // still counts as portrait.
    const bool pozioma = szeroka || sekcje->Item()->Width() > 11907;
    raport->Printer()->SetOrientation(pozioma ? crpeLandscape : crpePortrait);
    // The button offers the orientation the user can switch to: with a printer only.
    if (!przycisk || brakDrukarki)
        return;
    if (pozioma) {
        przycisk->SetImageIndex(12);
        przycisk->SetHint(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_ChildCyfra__podglad_unit__pion")));
    } else {
        przycisk->SetImageIndex(13);
        przycisk->SetHint(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_ChildCyfra__podglad_unit__poziom")));
    }
}

// Blank lines and lines that start with "//" after trimming count as nothing, so an empty list or
// one with only comments gives true. A single other line gives false.
bool CzyFormulaPusta(const QStringList &linie)
{
    for (const QString &linia : linie) {
        const QString tekst = Trim(linia);
        if (!tekst.isEmpty() && !tekst.startsWith(QLatin1String("//")))
            return false;
    }
    return true;
}

void DostosujFormatDaty(TCrpeDateFormat *format, const TCrpeFieldFormat *formatPola)
{
    // Every setting must match the default; one difference marks a format chosen on purpose, and
    // it is left alone.
    const bool domyslny = format->Order() == 1 && format->DateType() == 2
        && format->YearFormat() == 1 && format->MonthFormat() == 1 && format->DayFormat() == 1
        && format->DayOfWeekType() == 2 && format->FirstSeparator() == QLatin1String("-")
        && format->SecondSeparator() == QLatin1String("-") && format->Era() == 2
        && format->CalendarType() == 0 && format->PrefixSeparator().isEmpty()
        && format->SuffixSeparator().isEmpty();
    if (!domyslny)
        return;
    if (formatPola) {
        // One format formula with real content among these codes is enough to leave the field
        // untouched, since the formula would decide the format; 23 and 24 are not looked at.
        for (int kod = 15; kod <= 28; ++kod) {
            if (kod == 23 || kod == 24)
                continue;
            if (!CzyFormulaPusta(formatPola->FormatFormula(kod)))
                return;
        }
    }
    const QString wzor = FormatSettings.ShortDateFormat;
    // Positions as the run-time library counts them: 1-based, 0 when absent.
    const int d = Pos(QStringLiteral("d"), wzor);
    // The search respects case, so the month is the capital M. The first positions decide the
    // order: "dd.MM.yyyy" gives 1, 4, 7 and order 1; "M/d/yyyy" has M at 1, d at 3, y at 5 and
    // gets order 2; "yyyy-MM-dd" has y at 1 and falls to order 0.
    const int m = Pos(QStringLiteral("M"), wzor);
    const int y = Pos(QStringLiteral("y"), wzor);
    if (d < m && m < y)
        format->SetOrder(1);
    else if (m < d && m < y)
        format->SetOrder(2);
    else
        format->SetOrder(0);
    format->SetYearFormat(wzor.contains(QLatin1String("yyyy")) ? 1 : 0);
    format->SetFirstSeparator(QString(FormatSettings.DateSeparator));
    format->SetSecondSeparator(QString(FormatSettings.DateSeparator));
}

void UstawFormatyDat(const crystal_param &zadanie, TCrpe *raport, TCrpe *raportRWU,
                     TCrpe *raportRON)
{
    // A report whose name contains one of these keeps all its formats, and its part reports are
    // skipped too.
    for (const char *wlasneFormaty :
         { "DC_RSD.rpt", "DC_RSD_DB.rpt", "DC_RSD_OLD.rpt", "DC_RSD_A5.rpt" }) {
        if (zadanie.ReportName.contains(QLatin1String(wlasneFormaty)))
            return;
    }
    formatyDatKomponentu(raport);
    if (raportRWU) {
        formatyDatKomponentu(raportRWU);
        if (raportRON)
            formatyDatKomponentu(raportRON);
    }
}

int32_t PrzygotujRaportCrystal(crpe_display *dane, int tryb)
{
    // The job is dereferenced at once, so the caller must have set zadanie before the call.
    crystal_param &zadanie = *dane->zadanie;
    UstawDialogiRaportu(dane->raport, dane->raportRWU, dane->raportRON, dane->rodzicDialogow,
                        dane->postepDialog, dane->okno, dane->doPliku);
    // Images switched on but missing are only left out of this run (the shared switches stay).
    const StanLogoIStopki stan = UstawLogoIStopke();
    UstawTytulRaportu(dane->raport, zadanie);

    if (tryb != 0) {
        if (zadanie.ReportName.contains(QLatin1String("SYS_R.rpt")))
            UkladRaportuListy(dane->raport, zadanie, false);
    } else {
        // The three callbacks ustawTytul, przygotujCzesci and wykonaj are optional; an empty one
        // just drops its step.
        if (dane->ustawTytul)
            dane->ustawTytul(dane->okno);
        ZalogujRaport(dane->raport, dane->polaczenie);
        if (dane->przygotujCzesci)
            dane->przygotujCzesci(dane->okno);
        // This count stands only when there is no run step; otherwise the value returned by
        // wykonaj replaces it below.
        dane->liczbaStron
            = PrzetlumaczRaport(dane->raport, dane->wzorOpisu, zadanie, !dane->wykonaj);
        UstawFormatyDat(zadanie, dane->raport, dane->raportRWU, dane->raportRON);
        UstawFormulyStopki(zadanie, dane->raport, dane->raportRWU, dane->raportRON);
        // Only a list's orientation depends on the printer; other reports never ask for it.
        const bool lista = zadanie.ReportName.contains(QLatin1String("SYS_R.rpt"));
        UstawPrzyciskOrientacji(zadanie, dane->raport,
            lista && dane->brakDrukarki && dane->brakDrukarki(), dane->przyciskOrientacji);
        // The columns follow the orientation just chosen.
        if (zadanie.ReportName.contains(QLatin1String("SYS_R.rpt")))
            UkladRaportuListy(dane->raport, zadanie, false);
    }

    // Runs in both modes, after any list layout, with the footer switch read at the start of this
    // run.
    UstawUkladRaportu(dane->raport, zadanie, stan.stopka);

    // The run step reports its outcome through the pointer to wynik. Without it, wynik is returned
    // as the caller left it, 0 by default.
    if (dane->wykonaj)
        dane->liczbaStron = dane->wykonaj(dane->okno, tryb, &dane->wynik);
    return dane->wynik;
}
