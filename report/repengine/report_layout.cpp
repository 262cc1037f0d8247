#include "report/repengine/report_layout.h"

#include "funkcje/host_settings.h"
#include "platform/crpe/crpe.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/forms.h"
#include "report/repengine/report_utils.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const QString kAll = QStringLiteral("ALL");

// Margins of ordinary reports: 56 twips per millimetre; the list layout and graph fitting use
// 56.7.
constexpr int kTwipsNaMmMarginesu = 56;
constexpr double kTwipsNaMm = 56.7;
constexpr int kSzerokoscPionowo = 11907;

std::optional<QString> ostatniParametr(const crystal_param &zadanie, const QString &nazwa)
{
    std::optional<QString> wynik;
    for (const parm &p : zadanie.ParamsByName) {
        if (p.name == nazwa)
            wynik = p.value;
    }
    return wynik;
}

std::optional<QString> pierwszyParametr(const crystal_param &zadanie, const QString &nazwa)
{
    for (const parm &p : zadanie.ParamsByName) {
        if (p.name == nazwa)
            return p.value;
    }
    return std::nullopt;
}

int liczbaZmiennej(const QString &nazwa, const QString &modul = kAll)
{
    return PobierzZmienna(nazwa, modul).toInt();
}

QStringList linie(const QString &tekst)
{
    return QString(tekst).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
}

bool zawieraKtorys(const QString &tekst, std::initializer_list<const char *> fragmenty)
{
    for (const char *f : fragmenty) {
        if (tekst.contains(QLatin1String(f)))
            return true;
    }
    return false;
}

// The list report's side margin in twips.
int marginesListy()
{
    const double lewyMm = PobierzZmienna(QStringLiteral("lewy_margines"), kAll).toDouble();
    return Variant(lewyMm * kTwipsNaMm).toInt();
}

bool czyPodsumowanie(const field_info &f)
{
    return f.nazwa == QLatin1String("!podsumowanie");
}

void ustawKolumne(TCrpeObjectItem *obiekt, int lewa, int szerokosc, int wyrownanie)
{
    obiekt->SetLeft(lewa);
    obiekt->SetWidth(szerokosc);
    obiekt->Format()->SetAlignment(WyrownanieKolumny(wyrownanie));
}

void ustawTekstKolumny(TCrpeTextObjectsItem *tekst, const QString &zawartosc, int lewa,
                       int szerokosc, int wyrownanie)
{
    tekst->DeleteText();
    tekst->InsertText(linie(zawartosc), 0);
    ustawKolumne(tekst, lewa, szerokosc, wyrownanie);
}

void dopasujWykresy(TCrpe *raport, int gorny)
{
    TCrpeGraphs *wykresy = raport->Graphs();
    const QStringList zachowane = repengine::graphsKeepingSize(raport->SQL()->Query());

    QStringList sekcjeWykresow;
    for (int i = 0; i < wykresy->Count(); ++i)
        sekcjeWykresow << wykresy->Items(i)->Section();

    TCrpeSectionSize *rozmiary = raport->SectionSize();
    TCrpeSectionFormat *formaty = raport->SectionFormat();
    int stale = 0;
    int szerokosc = 0;
    for (int i = 0; i < rozmiary->Count(); ++i) {
        TCrpeSectionSizeItem *sekcja = rozmiary->Items(i);
        const QString nazwa = sekcja->Section();
        if (!zawieraKtorys(nazwa, { "PH", "PF", "RH", "RF" }) || sekcjeWykresow.contains(nazwa))
            continue;
        bool ukryta = false;
        for (int j = 0; j < formaty->Count(); ++j) {
            if (formaty->Items(j)->Section() == nazwa)
                ukryta = formaty->Items(j)->Suppress();
        }
        if (ukryta)
            continue;
        stale += sekcja->Height();
        szerokosc = sekcja->Width();
    }

    double dostepna = szerokosc > kSzerokoscPionowo ? 11623 : 16726;
    const int a = int(std::trunc(dostepna - gorny * kTwipsNaMm - raport->Margins()->Bottom() - stale));
    if (a > 283) {
        for (int i = 0; i < wykresy->Count(); ++i) {
            TCrpeGraphsItem *wykres = wykresy->Items(i);
            const QString sekcja = wykres->Section();
            if (sekcja.startsWith(QLatin1String("RF")) || zachowane.contains(sekcja)
                || wykres->Height() < a)
                continue;
            const int k = wykres->Height() / (a - 283);
            const int staraSzerokosc = wykres->Width();
            const int nowaSzerokosc = staraSzerokosc / k;
            wykres->SetHeight(a - 283);
            wykres->SetWidth(nowaSzerokosc);
            wykres->SetLeft(wykres->Left() + (staraSzerokosc - nowaSzerokosc) / 2);
            rozmiary->ByName(sekcja)->SetHeight(a);
        }
    }
    wykresy->SetIndex(-1);
}

void ustawStopkeFirmowa(TCrpe *raport, const crystal_param &zadanie, bool stopkaWlaczona)
{
    const QString nazwa = zadanie.ReportName;
    const QString papier = QStringLiteral("@fv_papier_firm");
    bool jestPapier = false, papierJeden = false;
    for (const parm &p : zadanie.ParamsByName) {
        if (p.name == papier) {
            jestPapier = true;
            papierJeden = papierJeden || p.value == QLatin1String("1");
        }
    }
    if (papierJeden || (jestPapier && !stopkaWlaczona)) {
        TCrpeOleObjects *obrazy = raport->OleObjects();
        for (int i = 0; i < obrazy->Count(); ++i) {
            TCrpeOleObjectsItem *obraz = obrazy->Items(i);
            if (!obraz->Section().contains(QLatin1String("PF")))
                continue;
            obraz->SetHeight(0);
            raport->SectionSize()->ByName(obraz->Section())->SetHeight(0);
        }
    }
    if (nazwa.contains(QLatin1String("DC_RSD.rpt"))
        && pierwszyParametr(zadanie, QStringLiteral("@pokaz_tlum")) == QLatin1String("0")) {
        const QString pfa = QStringLiteral("PFa");
        TCrpeSectionSize *rozmiary = raport->SectionSize();
        for (int i = 0; i < rozmiary->Count(); ++i) {
            if (rozmiary->Items(i)->Section() == pfa)
                rozmiary->Items(i)->SetHeight(540);
        }
        TCrpeFormulas *formuly = raport->Formulas();
        for (int i = 0; i < formuly->Count(); ++i) {
            TCrpeFormulasItem *formula = formuly->Items(i);
            if (formula->Placed() && formula->Section() == pfa)
                formula->SetHeight(540);
        }
    }
}

} // namespace

int WyrownanieKolumny(int wyrownanie)
{
    switch (wyrownanie) {
    case 1:
        return haRight;
    case 2:
        return haCenter;
    default:
        return haLeft;
    }
}

StanLogoIStopki UstawLogoIStopke()
{
    // A missing image is left out of this run only; the company's switches are shared by every
    // window and every user's session, so they are never changed to hide it.
    StanLogoIStopki stan;
    stan.logo = PobierzZmienna(QStringLiteral("czy_logo_firmy"), kAll).toBool();
    stan.brakLogo = stan.logo
        && !FileExists(VarToStr(PobierzZmienna(QStringLiteral("sciezka_logo_firmy"), kAll)));
    stan.stopka = PobierzZmienna(QStringLiteral("czy_stopka_wyswietl"), kAll).toBool();
    stan.brakStopki = stan.stopka
        && !FileExists(VarToStr(PobierzZmienna(QStringLiteral("sciezka_stopka_firmy"), kAll)));
    return stan;
}

void UstawUkladRaportu(TCrpe *raport, const crystal_param &zadanie, bool stopkaWlaczona)
{
    const QString sciezka = zadanie.ReportName;
    const QString plik = ExtractFileName(sciezka);
    const bool rmkpp = plik.toUpper().contains(QLatin1String("ROZ_RMKPP"));
    const bool zwykly = !rmkpp
        && !zawieraKtorys(plik, { "ROZ_RWU", "ROZ_RON", "DL_RPW", "KD_KD", "SP_RCMR", "SP_RRS_ADR",
                                  "DC_RSD", "DC_RZDW", "DC_RZDW_NDB", "DC_RZPLDE_DB",
                                  "DC_RZPLDE_NDB", "SYS_R" });
    TCrpeMargins *marginesy = raport->Margins();
    if (zwykly) {
        int lewy = liczbaZmiennej(QStringLiteral("lewy_margines"));
        int gorny = liczbaZmiennej(QStringLiteral("gorny_margines"));
        if (zawieraKtorys(sciezka, { "FK_FV_DOK.rpt", "FK_RFVS.rpt", "FK_RFVS_KORYG.rpt",
                                     "FK_RNOTA.rpt", "SP_RZLEC.rpt" })) {
            const bool zlecenie = sciezka.contains(QLatin1String("SP_RZLEC.rpt"));
            lewy = liczbaZmiennej(zlecenie ? QStringLiteral("lewy_margines_ZLEC")
                                           : QStringLiteral("lewy_margines_FK"));
            gorny = liczbaZmiennej(zlecenie ? QStringLiteral("gorny_margines_ZLEC")
                                            : QStringLiteral("gorny_margines_FK"));
            const auto papier = ostatniParametr(zadanie, QStringLiteral("@fv_papier_firm"));
            if (papier && StrToInt(*papier) != 0) {
                const auto margines = ostatniParametr(zadanie, QStringLiteral("@fv_margin_gorny"));
                gorny = margines ? StrToInt(*margines) : 0;
            }
        }
        marginesy->SetTop(gorny * kTwipsNaMmMarginesu);
        marginesy->SetLeft(lewy * kTwipsNaMmMarginesu);
        marginesy->SetRight((20 - lewy) * kTwipsNaMmMarginesu);
        if (zawieraKtorys(sciezka, { "DC_ZUVO_O_PO.rpt", "DC_ZUVO_O_PR.rpt" })) {
            marginesy->SetTop(0);
            marginesy->SetLeft(0);
            marginesy->SetRight(0);
        }
        if (raport->Graphs()->Count() > 0)
            dopasujWykresy(raport, gorny);
    } else if (rmkpp || zawieraKtorys(plik, { "ROZ_RWU", "ROZ_RON" })) {
        marginesy->SetTop(567);
        marginesy->SetLeft(395);
        marginesy->SetRight(395);
        marginesy->SetBottom(567);
    } else {
        marginesy->SetTop(567);
        marginesy->SetBottom(567);
        if (!sciezka.contains(QLatin1String("SYS_R.rpt"))) {
            marginesy->SetLeft(567);
            marginesy->SetRight(567);
        }
    }

    try {
        ustawStopkeFirmowa(raport, zadanie, stopkaWlaczona);
    } catch (const vcl::Exception &) {
        // The footer furniture is a nicety: a report without it still prints.
    }
}

void UkladRaportuListy(TCrpe *raport, const crystal_param &zadanie, bool przesun)
{
    // The page is as wide as its orientation makes it, a printer or not: pages are laid out
    // here, and a list turned to landscape must use the width it was turned for.
    const int m = marginesListy();
    int szerokosc = kSzerokoscPionowo - 2 * m;
    if (raport->Printer()->Orientation() == crpeLandscape)
        szerokosc = int(std::trunc(16896.6 - 2 * m));
    raport->Margins()->SetLeft(m);
    raport->Margins()->SetRight(m);

    const repengine::ListLayout uklad = repengine::planListLayout(zadanie.Pola, szerokosc, przesun);

    TCrpeOleObjects *obrazy = raport->OleObjects();
    for (int i = 0; i < obrazy->Count(); ++i) {
        if (obrazy->Items(i)->Section() == QLatin1String("PHb")) {
            obrazy->Items(i)->SetLeft(uklad.pictureLeft);
            break;
        }
    }

    TCrpeTextObjects *teksty = raport->TextObjects();
    TCrpeDatabaseFields *pola = raport->DatabaseFields();
    for (size_t i = 0; i < zadanie.Pola.size(); ++i) {
        const field_info &f = zadanie.Pola[i];
        if (czyPodsumowanie(f)) {
            // Laid out again on every orientation switch and export: the summary goes in once.
            TCrpeTextObjectsItem *podsumowanie = teksty->Items(50);
            const QStringList dodane = linie(f.tytul);
            if (podsumowanie->Lines().mid(0, dodane.size()) != dodane)
                podsumowanie->InsertText(dodane, 0);
            continue;
        }
        const int lewa = uklad.lefts[i];
        const int szer = uklad.widths[i];
        ustawKolumne(pola->Items(int(i)), lewa, szer, f.wyrownanie);
        pola->Items(int(i))->SetFieldType(f.numeric ? fvNumber : fvString);
        ustawTekstKolumny(teksty->Items(int(i)), f.tytul, lewa, szer, f.wyrownanie);
        ustawTekstKolumny(teksty->Items(int(i) + 25), f.podsumowanie, lewa, szer, f.wyrownanie);
    }
    pola->SetIndex(-1);
}

bool ListaSzerszaNizPion(const crystal_param &zadanie)
{
    return repengine::listWidth(zadanie.Pola) > kSzerokoscPionowo - 2 * marginesListy();
}

void UstawFormulyStopki(const crystal_param &zadanie, TCrpe *raport, TCrpe *raportRWU,
                        TCrpe *raportRON)
{
    QString tekst = QStringLiteral("{?@nazwa_programu}+'")
        + PobierzWersjePliku(Application ? Application->ExeName() : QString());
    const QString patch = PobierzPatchKlienta();
    if (!patch.isEmpty())
        tekst += QLatin1Char('.') + patch;
    if (zawieraKtorys(zadanie.ReportName, { "DC_RSD.rpt", "DC_RSD_OLD.rpt", "DC_RZPLDE_NDB.rpt" }))
        tekst += QStringLiteral(" Kelvo'");
    else
        tekst += QStringLiteral(" © 2000-'+Cstr(DatePart('yyyy',CurrentDate),\"#\")+' Kelvo'");

    auto ustaw = [&tekst](TCrpe *komponent) {
        TCrpeFormulas *formuly = komponent->Formulas();
        for (int i = 0; i < formuly->Count(); ++i) {
            if (formuly->Items(i)->Name() == QLatin1String("stopka"))
                formuly->Items(i)->SetFormula(tekst);
        }
    };
    ustaw(raport);
    if (raportRWU) {
        ustaw(raportRWU);
        if (raportRON)
            ustaw(raportRON);
    }
}

void PobierzWariantyRMKPP(QString &pierwszy, QString &drugi)
{
    const bool a5 = liczbaZmiennej(QStringLiteral("wydruk_wnioskow_urlop_A5"),
                                   QStringLiteral("ROZ"))
        != 0;
    pierwszy = a5 ? QStringLiteral("ROZ_RWU") : QStringLiteral("ROZ_RWU_A4");
    drugi = a5 ? QStringLiteral("ROZ_RON") : QStringLiteral("ROZ_RON_A4");
}

namespace repengine {

int listWidth(const std::deque<field_info> &pola)
{
    int prawa = 0;
    for (const field_info &f : pola) {
        if (!czyPodsumowanie(f))
            prawa = std::max(prawa, f.lewa + f.szerokosc);
    }
    return prawa;
}

ListLayout planListLayout(const std::deque<field_info> &pola, int szerokoscStrony, bool przesun)
{
    ListLayout uklad;
    uklad.lefts.assign(pola.size(), 0);
    uklad.widths.assign(pola.size(), 0);
    const qsizetype W = szerokoscStrony;

    // A list wider than the page is shrunk to it, every column kept: what lies past the page's
    // edge would never reach the paper. Edges are scaled, so gaps and order stay as listed.
    const int prawa = listWidth(pola);
    std::deque<field_info> kolumny = pola;
    if (W > 0 && prawa > W) {
        const auto skaluj = [&](int x) { return int(int64_t(x) * W / prawa); };
        for (field_info &f : kolumny) {
            if (czyPodsumowanie(f))
                continue;
            const int lewa = skaluj(f.lewa);
            f.szerokosc = skaluj(f.lewa + f.szerokosc) - lewa;
            f.lewa = lewa;
        }
    }

    int s = 0, p = 1;
    for (size_t i = 0; i < kolumny.size(); ++i) {
        const field_info &f = kolumny[i];
        if (czyPodsumowanie(f))
            continue;
        if (p * W < f.lewa + s)
            ++p;
        if (przesun && f.lewa + s < p * W && p * W < f.lewa + f.szerokosc + s)
            s = int(p * W) - f.lewa + 15;
        uklad.lefts[i] = f.lewa + s;
        uklad.widths[i] = f.szerokosc;
        // The picture stands in the header row beside the column titles: right after the last
        // column as it is laid out, so it covers no title, with or without a summary line.
        uklad.pictureLeft = uklad.lefts[i] + uklad.widths[i];
    }
    return uklad;
}

QStringList graphsKeepingSize(const QStringList &sql)
{
    QStringList sekcje;
    qsizetype poczatek = 0;
    while (poczatek < sql.size() && !sql[poczatek].contains(QLatin1String("/*WYKRESY")))
        ++poczatek;
    for (qsizetype i = poczatek + 1; i < sql.size(); ++i) {
        const QString &linia = sql[i];
        if (linia.contains(QLatin1String("*/")))
            break;
        const qsizetype znacznik = linia.indexOf(QLatin1String("noresize"));
        if (znacznik > 0)
            sekcje << linia.left(znacznik - 1);
    }
    return sekcje;
}

} // namespace repengine
