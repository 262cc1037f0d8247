/*
 * Holds one report job in a main component and two part components and takes it through
 * preparation, run, page counting and closing. prepareReport packs the job's flags and the
 * caller's steps into a crpe_display for PrzygotujRaportCrystal; prepareUnseen supplies steps that
 * need no window. Page counts, the description pattern and the cause of an error stay in the
 * PreparedReport, where later steps read them. Formula files have to be loaded before the first
 * run. On closing, the jobs end before the temporary definition is deleted; staged rows and files
 * are removed separately.
 */
#include "report/repengine/prepared_report.h"

#include "contract/messages.h"
#include "funkcje/database.h"
#include "funkcje/host_settings.h"
#include "funkcje/messages.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/crpe/crpe.h"
#include "platform/crpe/print_system.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/controls.h"
#include "platform/win/messages.h"
#include "platform/win/registry.h"
#include "report/repengine/report_layout.h"
#include "report/repengine/report_logon.h"
#include "report/repengine/report_preparation.h"
#include "report/repengine/report_texts.h"
#include "report/repengine/report_utils.h"

#include <vector>

// Relative to HKEY_CURRENT_USER, which czytajDrukarkeDomyslna sets as the root; the value read
// under it is named Device.
const QString KluczDrukarkiDomyslnej
    = QStringLiteral("Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows");

namespace repengine {

namespace {

// The user's default printer as the registry keeps it ("name,driver,port"), else the one the
// print system names, which may be an instance the user made the default ("PDF/duplex").
// Whether the registry key could be opened.
bool czytajDrukarkeDomyslna(QString &urzadzenie, bool &brak)
{
    TRegistry rejestr(KEY_READ);
    rejestr.SetRootKey(HKEY_CURRENT_USER);
    bool kluczOtwarty = false;
    try {
        // urzadzenie is assigned just when the key opens, so the caller has to pass an empty
        // string: a text already there would be taken for the printer found.
        kluczOtwarty = rejestr.OpenKeyReadOnly(KluczDrukarkiDomyslnej);
        if (kluczOtwarty)
            urzadzenie = rejestr.ReadString(QStringLiteral("Device"));
    } catch (const vcl::Exception &) {
        // A value that cannot be read counts as no printer in the registry and sends the search on
        // to the print system; the key may still be reported as opened.
        urzadzenie.clear();
    }
    if (urzadzenie.isEmpty()) {
        // The print system gives a bare name. Two commas bring it to the registry's three-field
        // form, so "PDF" becomes "PDF,," with driver and port empty, and code that splits the text
        // meets one format.
        const QString systemowa = crpe::printerStatus(QString()).name;
        if (!systemowa.isEmpty())
            urzadzenie = systemowa + QStringLiteral(",,");
    }
    // Set after both sources were tried: true when neither named a printer, whether or not the key
    // opened.
    brak = urzadzenie.isEmpty();
    return kluczOtwarty;
}

QString T(const char *klucz)
{
    return PobierzTekstZasobu(QString::fromLatin1(klucz));
}

// Which items of one sub-report had their thousands separators switched off for a CSV export.
struct raport_info
{
    // The index in Subreports(), used again to select the same sub-report on restoring.
    int podraport = 0;
    // Positions in the four collections, not names: they hold as long as no other report is loaded
    // between switching off and restoring.
    std::vector<int> pola, sumy, parametry, formuly;
};
// One list for the whole process, filled by WylaczSeparatoryTysiecy and read by
// PrzywrocSeparatoryTysiecy. The two calls belong together for one report: switching off for
// another in between replaces the positions noted for the first.
std::vector<raport_info> g_separatory;

// The error's cause stays with the report for the run's result. A job the report process
// generates has nobody to read a box: the job fails with the cause, which the process tells in
// the user's words and logs with the component's own.
bool zachowajBlad(PreparedReport &raport, PrzyczynaBledu przyczyna)
{
    // Stored in either case, so that code reading the result finds the cause; the return value,
    // true in the report process, tells the caller to show nothing.
    raport.przyczynaBledu = std::move(przyczyna);
    return raport.wProcesieRaportow;
}

// Anywhere but in a job of the report process the user is told at once.
void pokazBladSilnika(PreparedReport &raport, PrzyczynaBledu przyczyna)
{
    // Copied out first, because the cause is moved into the report next and its number and text
    // are still needed for the box.
    const int numer = przyczyna.numer;
    const QString tekst = przyczyna.tekst;
    if (zachowajBlad(raport, std::move(przyczyna)))
        return;
    PokazKomunikat(T("Resstrings_IDS_import_discora__blad_importu_unit__blad_importu_form")
            + QLatin1Char(' ') + QString::number(numer) + QLatin1Char('\n') + tekst,
        MB_ICONERROR, nullptr);
}

// 542 and 543 (window closed, job cancelled) are the user's doing; a negative number is a run
// without data, which the caller reports itself.
bool czyBladDoPokazania(int numer)
{
    // So 500 gives true, while 0, -1 and 543 give false. runFailed uses the same test, which keeps
    // the errors that are shown and those that stop the page count in step.
    return numer > 0 && numer != crpeWindowClosed && numer != crpeJobCancelled;
}

} // namespace

PreparedReport::PreparedReport(TComponent *wlasciciel)
{
    // The components need an owner to free them. An empty TComponent takes that role when no
    // window is given and, being a member, frees all three together with the report.
    if (!wlasciciel) {
        m_wlasneKomponenty = std::make_unique<TComponent>(nullptr);
        wlasciciel = m_wlasneKomponenty.get();
    }
    CrystalRaport = new TCrpe(wlasciciel);
    CrystalRaport->SetName(QStringLiteral("CrystalRaport"));
    cr_ROZ_RWU = new TCrpe(wlasciciel);
    cr_ROZ_RWU->SetName(QStringLiteral("cr_ROZ_RWU"));
    cr_ROZ_RON = new TCrpe(wlasciciel);
    cr_ROZ_RON->SetName(QStringLiteral("cr_ROZ_RON"));
    for (TCrpe *raport : { CrystalRaport, cr_ROZ_RWU, cr_ROZ_RON }) {
        raport->WindowButtonBar()->SetVisible(false);
        raport->SetWindowEvents(true);
        raport->WindowZoom()->SetPreview(0);
    }
    CrystalRaport->WindowButtonBar()->SetAllowDrillDown(true);
    cr_ROZ_RWU->WindowCursor()->SetOnDemandSubreport(crHandPoint);
    cr_ROZ_RON->WindowCursor()->SetOnDemandSubreport(crHandPoint);
}

PreparedReport::~PreparedReport() = default;

// A printer found, or a setting made by hand, ends the reading. With nothing found each later
// question looks again; ustawDrukarke with an empty string stops that too, since it sets
// m_ustawionaRecznie.
void PreparedReport::czytajDrukarke()
{
    // None found may be a print service that was down: it is asked again.
    if (m_drukarka && (!m_brakDrukarki || m_ustawionaRecznie))
        return;
    QString urzadzenie;
    czytajDrukarkeDomyslna(urzadzenie, m_brakDrukarki);
    m_drukarka = urzadzenie;
}

// The reference is to the cached text itself, so it changes under the holder when ustawDrukarke or
// a repeated reading stores another printer. Copy it to keep a value.
const QString &PreparedReport::drukarkaDomyslna()
{
    czytajDrukarke();
    return *m_drukarka;
}

// Reads first as well, because m_brakDrukarki starts as false and would otherwise deny a lack
// nobody had looked for.
bool PreparedReport::brakDrukarki()
{
    czytajDrukarke();
    return m_brakDrukarki;
}

void PreparedReport::ustawDrukarke(const QString &urzadzenie)
{
    m_drukarka = urzadzenie;
    m_brakDrukarki = urzadzenie.isEmpty();
    m_ustawionaRecznie = true;
}

QString PreparedReport::OpisRaportu()
{
    if (!zapamietanyOpis.isEmpty())
        return zapamietanyOpis.trimmed();
    // Built once and kept: a later change to zadanie or wzorOpisu does not reach the description
    // unless zapamietanyOpis is cleared. prepareReport fills wzorOpisu at its end, so a first call
    // before that works with the pattern as it stood.
    zapamietanyOpis = FormatujOpisRaportu(
        zadanie.NazwaRaportuOpisu.isEmpty() ? zadanie.ReportName : zadanie.NazwaRaportuOpisu,
        wzorOpisu, zadanie, PobierzBaze());
    return zapamietanyOpis;
}

void PreparedReport::UstawFormulyXlsCsv(bool eksport)
{
    if (ExtractFileName(zadanie.ReportName) != QLatin1String("DC_RRTIK.rpt"))
        return;
    // Each condition turns false where ktory_rap steps up. For rows 0, 0, 1, 1, 2 the first is
    // false on the third and fifth row, the second on the third, the third on the fifth.
    static const char *const kEksport[] = {
        "{Command_1.ktory_rap} = 0 or not ((Previous({Command_1.ktory_rap}) = 0 and "
        "{Command_1.ktory_rap} = 1) or (Previous({Command_1.ktory_rap}) = 1 and "
        "{Command_1.ktory_rap} = 2))",
        "{Command_1.ktory_rap} = 0 or not (Previous({Command_1.ktory_rap}) = 0 and "
        "{Command_1.ktory_rap} = 1)",
        "not (Previous({Command_1.ktory_rap}) = 1 and {Command_1.ktory_rap} = 2)",
    };
    // Entry i of the table belongs to the formula numbered i + 1, so the order of the texts
    // matters: entry 0 goes to !xlscsv1.
    for (int i = 0; i < 3; ++i)
        CrystalRaport->FormulaByName(QStringLiteral("!xlscsv%1").arg(i + 1))
            ->SetFormula(QStringList {
                // "true" is the resting state; a call with false after the export puts all three
                // formulas back to it.
                eksport ? QString::fromLatin1(kEksport[i]) : QStringLiteral("true") });
}

void PreparedReport::WylaczSeparatoryTysiecy()
{
    g_separatory.clear();
    TCrpeSubreports *podraporty = CrystalRaport->Subreports();
    const int liczba = podraporty->Count();
    for (int i = 0; i < liczba; ++i) {
        // The selected index decides which sub-report DatabaseFields() and the other collections
        // stand for, so it has to be set before they are asked for.
        podraporty->SetIndex(i);
        raport_info wpis;
        wpis.podraport = i;
        auto wylacz = [](auto *lista, std::vector<int> &zapamietane) {
            for (int j = 0; j < lista->Count(); ++j) {
                lista->SetIndex(j);
                auto *pozycja = lista->Item();
                TCrpeNumberFormat *liczby = pozycja->Format()->Number();
                // Items that are not numeric or have no separator are passed over and not noted,
                // so restoring cannot give a separator to an item that had none.
                if (pozycja->ValueType() == fvNumber && liczby->GetUseThousandsSeparators()) {
                    liczby->SetUseThousandsSeparators(false);
                    zapamietane.push_back(j);
                }
            }
        };
        wylacz(CrystalRaport->DatabaseFields(), wpis.pola);
        wylacz(CrystalRaport->RunningTotals(), wpis.sumy);
        wylacz(CrystalRaport->ParamFields(), wpis.parametry);
        wylacz(CrystalRaport->Formulas(), wpis.formuly);
        g_separatory.push_back(wpis);
    }
    // Leaves the first entry selected; otherwise later look-ups through CrystalRaport would go to
    // the last sub-report.
    podraporty->SetIndex(0);
}

void PreparedReport::PrzywrocSeparatoryTysiecy()
{
    auto wlacz = [](auto *lista, const std::vector<int> &zapamietane) {
        // A position beyond the present count is skipped, so a collection that has shrunk since
        // then causes no access out of range.
        for (int j : zapamietane)
            if (j < lista->Count())
                lista->Items(j)->Format()->Number()->SetUseThousandsSeparators(true);
    };
    // Needs WylaczSeparatoryTysiecy to have run for this report. The list stays filled: a further
    // call sets the same separators once more, and the next switching off empties it.
    for (const raport_info &wpis : g_separatory) {
        CrystalRaport->Subreports()->SetIndex(wpis.podraport);
        wlacz(CrystalRaport->DatabaseFields(), wpis.pola);
        wlacz(CrystalRaport->RunningTotals(), wpis.sumy);
        wlacz(CrystalRaport->ParamFields(), wpis.parametry);
        wlacz(CrystalRaport->Formulas(), wpis.formuly);
    }
    CrystalRaport->Subreports()->SetIndex(0);
}

QString captionOf(const crystal_param &zadanie, const QString &tytulRaportu)
{
    QString prefiks;
    int stan = 0;
    const parm *tytulZakladki = nullptr;
    const parm *nazwaPliku = nullptr;
    // For each of the two names the first match in the list counts. The pointers go into
    // zadanie.ParamsByName, which is constant here and outlives them.
    for (const parm &p : zadanie.ParamsByName) {
        if (!tytulZakladki && p.name == QLatin1String("@chrome_tabs_caption"))
            tytulZakladki = &p;
        if (!nazwaPliku && p.name == QLatin1String("@nazwa_pliku"))
            nazwaPliku = &p;
    }
    if (tytulZakladki) {
        const QString &wartosc = tytulZakladki->value;
        if (wartosc == QLatin1String("PasteNewCaptionPrintPreview")) {
            // This exact marker asks for a preview caption: the file name, then " - " and the
            // lower-cased word, with the report's title left out.
            prefiks = QStringLiteral(" - ")
                + T("Resstrings_IDS_SP_rdsz__drukuj_zlec_unit__GroupBox1").toLower();
            stan = 1;
        } else if (wartosc.contains(QLatin1String("PasteNewCaptionReport - "))) {
            // The marker is 24 characters long and is expected at the start of the value:
            // "PasteNewCaptionReport - Maj" gives "(Maj) " in front of the rest.
            prefiks = QLatin1Char('(') + wartosc.mid(24) + QStringLiteral(") ");
            stan = 2;
        } else if (!wartosc.isEmpty()) {
            // An empty one, as a list's printout sends, puts no blank in front of the caption.
            prefiks = wartosc + QLatin1Char(' ');
        }
    }
    const QString plik = nazwaPliku ? nazwaPliku->value + QLatin1Char(' ') : QString();
    QString tytul = PobierzTekstZasobu(tytulRaportu);
    tytul.remove(QLatin1Char('\n'));
    // The preview's words follow the name with one space.
    if (stan == 1)
        return (nazwaPliku ? nazwaPliku->value : QString()) + prefiks;
    // With the tab caption "Karta", the file name "lista" and the title "Raport" this is "Karta
    // lista Raport"; each front piece brings its own trailing blank.
    return prefiks + plik + tytul;
}

int prepareReport(PreparedReport &raport, int tryb, PreparationSteps kroki)
{
    // Unless the name is to be kept, the result files start empty, so those of an earlier run are
    // not taken for this one's.
    if (!raport.zachowajNazwe)
        raport.plikiWynikowe.clear();
    // The part components exist in every PreparedReport, so null is what tells the preparation
    // that this job has no parts.
    crpe_display dane(raport.CrystalRaport, raport.czyRMKPP ? raport.cr_ROZ_RWU : nullptr,
        raport.czyRMKPP ? raport.cr_ROZ_RON : nullptr, PobierzBaze());
    dane.doPliku = raport.trybWyjscia != twOknoLubDrukarka;
    dane.rodzicDialogow = raport.rodzicDialogow;
    dane.okno = kroki.okno;
    dane.postepDialog = raport.postepDialog;
    dane.zadanie = &raport.zadanie;
    // Handed over as a question, not as an answer, so the printer is looked up just if the
    // preparation asks.
    dane.brakDrukarki = [&raport] { return raport.brakDrukarki(); };
    dane.przyciskOrientacji = kroki.przyciskOrientacji;
    // The callbacks in dane carry a window that these steps do not take, so small wrappers drop
    // it. A step the caller left out stays unset in dane.
    if (kroki.ustawTytul)
        dane.ustawTytul = [krok = std::move(kroki.ustawTytul)](TWinControl *) { krok(); };
    if (kroki.przygotujCzesci)
        dane.przygotujCzesci = [krok = std::move(kroki.przygotujCzesci)](TWinControl *) { krok(); };
    if (kroki.wykonaj)
        dane.wykonaj = [krok = std::move(kroki.wykonaj)](
                           TWinControl *, int t, int32_t *wynik) { return krok(t, wynik); };
    const int wynik = PrzygotujRaportCrystal(&dane, tryb);
    // The preparation's own count replaces what the steps stored. The pattern is picked up at the
    // same point, for OpisRaportu.
    raport.stronyGlowne = int32_t(dane.liczbaStron);
    raport.wzorOpisu = dane.wzorOpisu;
    return wynik;
}

void prepareParts(PreparedReport &raport, TADOQuery *daty, TADOQuery *czesci)
{
    if (!raport.czyRMKPP)
        return;
    QString rwu, ron;
    PobierzWariantyRMKPP(rwu, ron);
    const QString glowny = raport.CrystalRaport->ReportName();
    const auto zamienRaz = [&glowny](const QString &na) {
        QString wynik = glowny;
        // Replaces the 9 characters of ROZ_RMKPP at their first occurrence: with a variant ABC,
        // "ROZ_RMKPP.rpt" gives "ABC.rpt". The rest of the path stays as the main report has it,
        // so the main report's name must be set already.
        const int i = wynik.indexOf(QLatin1String("ROZ_RMKPP"));
        if (i >= 0)
            wynik.replace(i, 9, na);
        return wynik;
    };
    TCrpe *RWU = raport.cr_ROZ_RWU;
    TCrpe *RON = raport.cr_ROZ_RON;
    // The names come before logon and parameters, since both concern the definition loaded under
    // the name.
    RWU->SetReportName(zamienRaz(rwu));
    RON->SetReportName(zamienRaz(ron));
    TADOConnection *baza = PobierzBaze();
    ZalogujRaport(RWU, baza);
    ZalogujRaport(RON, baza);

    RWU->ParamByName(QStringLiteral("@czy_rmkpk"))->SetCurrentValue(QStringLiteral("1"));
    RWU->ParamByName(QStringLiteral("@czy_ZUVO"))->SetCurrentValue(QStringLiteral("1"));
    RON->ParamByName(QStringLiteral("@prac_osobno"))->SetCurrentValue(QStringLiteral("0"));
    RON->ParamByName(QStringLiteral("@bez_wydrukowanych"))->SetCurrentValue(QStringLiteral("0"));
    RON->ParamByName(QStringLiteral("@czy_rmkpk"))->SetCurrentValue(QStringLiteral("1"));

    daty->SetConnection(baza);
    czesci->SetConnection(baza);
    // Gives the job's period, dt1 to dt2 of its staged row in dummy, renamed to pocz and kon for
    // the two reads further down.
    daty->SQL()->SetText(QStringLiteral(
        "select \r\n"
        "  dt1 as pocz,\r\n"
        "  dt2 as kon\r\n"
        "from \r\n"
        "  dummy d left join kalendarz_sum ks on adnotacja is not null and "
        "datalength(adnotacja)<>0 and id_k=int2 and rok = datepart(year,dt1)  and miesiac = "
        "datepart(month,dt1)\r\n"
        "where \r\n"
        "  kto = :kto  and int1=0 and int3=2\r\n"
        "and ((int13 = 2 and int12 = 2 and (adnotacja is not null or mem1 is not null)) or  "
        "(not(int13 = 2 and int12=2) and 1=1))"));
    // One row with two counts, so a part without data shows as 0 and not as an empty result. The
    // same key is bound twice, as kto1 and kto2, once for each sub-select.
    czesci->SQL()->SetText(QStringLiteral(
        "select \r\n"
        "  (select count(*) \r\n"
        "   from nieobecnosc n inner join kierowca k on k.id_k = n.id_k\t\r\n"
        "\tinner join dummy d on d.int1 = n.id_n and d.kto=:kto1 and d.str1='id_n'\r\n"
        "\tleft join dzien dz on dz.id_dnia=n.id_dnia\r\n"
        "   where dz.dzien = 1 and wartosc not in (26, 29)) as czy_wn_urlopowe,\r\n"
        "  (select count(*)\r\n"
        "   from dummy\r\n"
        "   where kto = :kto2 and int2 is null and mem1 is not null --by bylo ok przy "
        "ROZ_RMKPP.rpt\r\n"
        "  ) as czy_zaswiadczenia"));

    // Passes the job's parameters on by name: the key to both queries and both parts, two more to
    // both parts, and two to RON alone. Names not listed here do not reach the parts.
    for (const parm &p : raport.zadanie.ParamsByName) {
        if (p.name == QLatin1String("@kto")) {
            daty->Parameters()->ParamByName(QStringLiteral("kto"))->SetValue(p.value);
            czesci->Parameters()->ParamByName(QStringLiteral("kto1"))->SetValue(p.value);
            czesci->Parameters()->ParamByName(QStringLiteral("kto2"))->SetValue(p.value);
            RWU->ParamByName(QStringLiteral("@kto"))->SetCurrentValue(p.value);
            RON->ParamByName(QStringLiteral("@kto"))->SetCurrentValue(p.value);
        } else if (p.name == QLatin1String("@nazwa_programu")
            || p.name == QLatin1String("@puste_strony")) {
            RWU->ParamByName(p.name)->SetCurrentValue(p.value);
            RON->ParamByName(p.name)->SetCurrentValue(p.value);
        } else if (p.name == QLatin1String("@data_rap")
            || p.name == QLatin1String("@nazwa_pliku")) {
            RON->ParamByName(p.name)->SetCurrentValue(p.value);
        }
    }

    daty->Open();
    // The date parameters are given as text with commas between year, month and day; in this
    // format nn stands for the minutes and MM for the month.
    const QString wzor = QStringLiteral("yyyy,MM,dd hh:nn:ss");
    RON->ParamByName(QStringLiteral("@data_od"))
        ->SetCurrentValue(
            FormatDateTime(wzor, daty->FieldByName(QStringLiteral("pocz"))->AsDateTime()));
    RON->ParamByName(QStringLiteral("@data_do"))
        ->SetCurrentValue(
            FormatDateTime(wzor, daty->FieldByName(QStringLiteral("kon"))->AsDateTime()));
    daty->Close();

    // Counting pages runs the parts, so all their parameters have to be set by now.
    raport.stronyRON = RON->Pages()->Count();
    raport.stronyRWU = RWU->Pages()->Count();

    // A part with nothing to print leaves the page sequence by a count of 0. This has to follow
    // the counting, which would overwrite it. czy_zaswiadczenia decides on RON, czy_wn_urlopowe on
    // RWU.
    czesci->Open();
    if (czesci->FieldByName(QStringLiteral("czy_zaswiadczenia"))->AsInteger() == 0)
        raport.stronyRON = 0;
    if (czesci->FieldByName(QStringLiteral("czy_wn_urlopowe"))->AsInteger() == 0)
        raport.stronyRWU = 0;
    czesci->Close();
}

void runReport(PreparedReport &raport, int tryb)
{
    TCrpe *glowny = raport.CrystalRaport;
    // A non-zero tryb lays out a report again that was already run: its window goes first, and the
    // formulas set on the first run are left as they are.
    if (tryb != 0) {
        glowny->CloseWindow();
    } else {
        for (const auto &[nazwa, linie] : raport.formulyZPlikow)
            glowny->FormulaByName(nazwa)->SetFormula(*linie);
    }
    raport.stronyGlowne = glowny->Pages()->Count();
    glowny->WindowCursor()->SetHyperLink(19);
}

void runReportStep(
    PreparedReport &raport, int tryb, int32_t *wynik, const std::function<void()> &pokaz)
{
    TCrpe *glowny = raport.CrystalRaport;
    try {
        // Counting and showing both come before the error number is read, so a failure in either
        // ends up in *wynik. pokaz is empty for an unseen run.
        runReport(raport, tryb);
        if (pokaz)
            pokaz();
        *wynik = glowny->LastErrNumber();
        if (czyBladDoPokazania(*wynik))
            pokazBladSilnika(raport,
                PrzyczynaZBledu(*wynik, glowny->LastErrString(), glowny->LastErrCause(), false));
    } catch (const vcl::Exception &e) {
        // Lack of memory is recognised by its message and tested before the type, as it may come
        // in an exception other than ECrpeError; then the number is supplied here and the
        // "Error:500 " prefix cut from the text. The result is 500 either way.
        const auto *blad = dynamic_cast<const ECrpeError *>(&e);
        if (e.Message.contains(QLatin1String("Error:500"))) {
            raport.przyczynaBledu = blad
                ? PrzyczynaZBledu(*blad)
                : PrzyczynaZBledu(crpeNotEnoughMemory,
                    QString(e.Message).remove(QStringLiteral("Error:500 ")), {}, false);
            KomunikatBlad(
                T("Resstrings_IDS_NiewystarczajacaIloscPamieci") + QLatin1Char('\n') + e.Message);
            *wynik = 500;
        } else if (blad) {
            // The component raises what it fails at: the run must not pass for a ready report.
            *wynik = blad->ErrNo;
            if (czyBladDoPokazania(*wynik))
                pokazBladSilnika(raport, PrzyczynaZBledu(*blad));
        }
    }
}

void keepReportError(PreparedReport &raport, const ECrpeError &blad)
{
    // The return value is dropped: whether the error is also shown stays with the caller.
    zachowajBlad(raport, PrzyczynaZBledu(blad));
}

bool runFailed(int32_t wynik)
{
    return czyBladDoPokazania(wynik);
}

int countPages(PreparedReport &raport, int32_t wynik)
{
    // After a failed run the count becomes 0 without touching the component. With the default
    // wynik of 0 the component is asked, and an exception there ends in 0 as well.
    if (runFailed(wynik)) {
        raport.stronyGlowne = 0;
        return 0;
    }
    try {
        raport.stronyGlowne = raport.CrystalRaport->Pages()->Count();
    } catch (const vcl::Exception &) {
        // Told by the run step; a report that cannot run has no pages.
        raport.stronyGlowne = 0;
    }
    return raport.stronyGlowne;
}

int prepareUnseen(PreparedReport &raport)
{
    // The parts step holds both queries by reference, so they must live until prepareReport
    // returns.
    TADOQuery daty(nullptr), czesci(nullptr);
    PreparationSteps kroki;
    kroki.ustawTytul = [&raport] {
        raport.setReportCaption(captionOf(raport.zadanie, raport.CrystalRaport->GetReportTitle()));
    };
    kroki.przygotujCzesci = [&] { prepareParts(raport, &daty, &czesci); };
    kroki.wykonaj = [&raport](int tryb, int32_t *wynik) {
        runReportStep(raport, tryb, wynik, {});
        return uint32_t(countPages(raport, *wynik));
    };
    // The 0 marks a first run, which is what puts the loaded formula files into the report.
    return prepareReport(raport, 0, std::move(kroki));
}

void loadFormulaFiles(PreparedReport &raport)
{
    const auto &formuly = raport.zadanie.FormulasByName;
    // Going backwards lets an earlier entry overwrite a later one of the same name in the map.
    for (auto it = formuly.rbegin(); it != formuly.rend(); ++it) {
        // The search for a drive's ":\" comes first, so ordinary formula text is not looked up on
        // the disk. Such values are skipped here and stay in FormulasByName.
        if (!it->value.contains(QLatin1String(":\\")) || !FileExists(it->value))
            continue;
        auto linie = std::make_unique<TStringList>();
        linie->LoadFromFile(it->value);
        raport.formulyZPlikow[it->name] = std::move(linie);
    }
}

void closeJobs(PreparedReport &raport)
{
    // The job ends first, then the name goes: afterwards ReportName() is empty, and a further run
    // needs a name set anew.
    raport.CrystalRaport->CloseJob();
    raport.CrystalRaport->SetReportName(QString());
    if (raport.czyRMKPP) {
        for (TCrpe *czesc : { raport.cr_ROZ_RON, raport.cr_ROZ_RWU }) {
            czesc->CloseJob();
            czesc->SetReportName(QString());
        }
    }
}

void closeReports(PreparedReport &raport)
{
    // Read before closeJobs, which clears the name; the deletion waits until the job no longer
    // holds the file.
    const QString plik = raport.CrystalRaport->ReportName();
    closeJobs(raport);
    // Every report but the generic list runs on a temporary copy the run made; a window the
    // host filled itself runs on the definition, which stays.
    if (!ExtractFileName(raport.zadanie.ReportName).contains(QLatin1String("SYS_R.rpt"))
        && !plik.isEmpty() && plik != raport.zadanie.ReportName)
        DeleteFile(plik);
}

QString stagingKey()
{
    // Computer PC1 and user 17 give "PC1.17". FormClose of the preview window builds the same text
    // from the same two calls, so a change of format has to be made in both.
    return PobierzNazweKomputera() + QLatin1Char('.') + QString::number(PobierzIdu());
}

void removeJobLeftovers(
    const crystal_param &zadanie, const QString &kto, int czyscDummy, TADOCommand *kasuj)
{
    try {
        // The last four characters cut off are the length of ".rpt": for the key PC1.17 and the
        // report A.rpt the mask is "PC1.17_A*.*", which also takes in names that go on after the
        // A.
        const QString nazwa = ExtractFileName(zadanie.ReportName);
        UsunPlikiWgMaski(PobierzKatalogDanych(QStringLiteral("temp")) + QLatin1Char('\\'),
            kto + QLatin1Char('_') + nazwa.left(nazwa.size() - 4) + QStringLiteral("*.*"));
    } catch (const vcl::Exception &) {
        // Left-over files never hold the end of a job up.
    }
    // Outside the try block, so an error of the delete command does reach the caller.
    if (czyscDummy != 0)
        deleteStagedRows(kto, kasuj);
}

void deleteStagedRows(const QString &kto, TADOCommand *kasuj)
{
    TADOConnection *baza = PobierzBaze();
    if (!baza)
        return;
    // A command made here lives until the function returns, after Execute. One passed in has to
    // carry a kto parameter already, as its text is not set here.
    std::unique_ptr<TADOCommand> wlasne;
    if (!kasuj) {
        wlasne = std::make_unique<TADOCommand>(nullptr);
        wlasne->SetCommandText(QStringLiteral("delete from dummy\r\nwhere kto = :kto"));
        kasuj = wlasne.get();
    }
    kasuj->SetConnection(baza);
    kasuj->Parameters()->ParamByName(QStringLiteral("kto"))->SetValue(kto);
    kasuj->Execute();
}

} // namespace repengine
