#include "report/repengine/printing.h"

#include "funkcje/logs.h"
#include "funkcje/messages.h"
#include "funkcje/translation.h"
#include "platform/crpe/crpe.h"
#include "platform/crpe/print_system.h"
#include "platform/win/messages.h"
#include "report/repengine/preview_window.h"
#include "report/repengine/report_layout.h"
#include "report/repengine/report_utils.h"

#include <algorithm>
#include <vector>

namespace repengine {

std::array<ZakresCzesci, 3> PodzielZakresWydruku(int start, int stop, int S, int W, int N)
{
    std::array<ZakresCzesci, 3> wynik {};
    const int strony[3] = { S, W, N };
    for (int i = 0; i < 3; ++i) {
        const int n = strony[i];
        if (n <= 0)
            continue;
        if (n >= start && (i == 0 || stop > 0))
            wynik[size_t(i)] = { start, std::min(n, stop) };
        start = std::max(start - n, 0);
        stop = std::max(stop - n, 0);
        if (stop > 0 && start == 0)
            start = 1;
    }
    return wynik;
}

Drukarka RozbierzDrukarke(const QString &urzadzenie)
{
    Drukarka d;
    const int pierwszy = urzadzenie.indexOf(QLatin1Char(','));
    const int drugi = pierwszy < 0 ? -1 : urzadzenie.indexOf(QLatin1Char(','), pierwszy + 1);
    if (drugi >= 0) {
        d.nazwa = urzadzenie.left(pierwszy);
        d.sterownik = urzadzenie.mid(pierwszy + 1, drugi - pierwszy - 1);
        d.port = urzadzenie.mid(drugi + 1);
    } else if (pierwszy >= 0) {
        d.nazwa = urzadzenie.left(pierwszy);
        d.port = urzadzenie.mid(pierwszy + 1);
    } else {
        d.port = urzadzenie;
    }
    return d;
}

bool WybierzStronyCzesci(
    const TCrpePrintOptions &calosc, TCrpePrintOptions &czesc, int przed, int strony)
{
    TCrpePrintOptions::PageSet zestaw = calosc.GetPageSet();
    if (przed % 2 != 0 && zestaw != TCrpePrintOptions::AllPages)
        zestaw = zestaw == TCrpePrintOptions::OddPages ? TCrpePrintOptions::EvenPages
                                                       : TCrpePrintOptions::OddPages;
    czesc.SetPageSet(zestaw);
    std::vector<std::pair<int, int>> zakresy;
    for (const auto &[od, do_] : calosc.GetPageRanges())
        if (std::max(od - przed, 1) <= std::min(do_ - przed, strony))
            zakresy.emplace_back(std::max(od - przed, 1), std::min(do_ - przed, strony));
    const bool cokolwiek = calosc.GetPageRanges().empty() || !zakresy.empty();
    czesc.SetPageRanges(std::move(zakresy));
    return cokolwiek;
}

QString PowodBrakuDrukarki()
{
    if (crpe::printerStatus(QString()).state == crpe::PrinterStatus::NoService)
        return PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_drukowanie_usluga_nie_dziala"));
    return PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Brak_domyslnej_drukarki"));
}

} // namespace repengine

namespace {

constexpr int ProbyWydruku = 3;

// Why the print system will not take a print now, in the user's words; empty when it will.
QString powodOdmowy(const crpe::PrinterStatus &stan)
{
    switch (stan.state) {
    case crpe::PrinterStatus::Ready:
        return QString();
    case crpe::PrinterStatus::NoService:
        return TekstZParametrami(
            QStringLiteral("Resstrings_IDS_drukowanie_brak_uslugi"), stan.name, nullptr);
    case crpe::PrinterStatus::NoSuchPrinter:
        return TekstZParametrami(
            QStringLiteral("Resstrings_IDS_drukowanie_brak_drukarki"), stan.name, nullptr);
    case crpe::PrinterStatus::NotAccepting:
        return TekstZParametrami(
            QStringLiteral("Resstrings_IDS_drukowanie_drukarka_odrzuca"), stan.name, nullptr);
    }
    return QString();
}

void ukladListy(repengine::PreparedReport &r, bool naPapier)
{
    if (r.zadanie.ReportName.contains(QLatin1String("SYS_R.rpt")))
        UkladRaportuListy(r.CrystalRaport, r.zadanie, naPapier);
}

} // namespace

void repengine::printReport(PreparedReport &r, bool zDialogiem)
{
    if (r.brakDrukarki()) {
        PokazKomunikat(repengine::PowodBrakuDrukarki(), MB_ICONWARNING);
        return;
    }
    ukladListy(r, true);

    std::vector<TCrpe *> raporty { r.CrystalRaport };
    if (r.czyRMKPP) {
        raporty.push_back(r.cr_ROZ_RON);
        raporty.push_back(r.cr_ROZ_RWU);
    }
    // The stored entry stays as read, so every print of this report uses the same printer.
    const repengine::Drukarka drukarka = repengine::RozbierzDrukarke(r.drukarkaDomyslna());
    for (TCrpe *raport : raporty) {
        raport->Printer()->SetPrinterOptions(popPrinter | popMode);
        raport->Printer()->SetName(drukarka.nazwa);
        raport->Printer()->SetDriver(drukarka.sterownik);
        raport->Printer()->SetPort(drukarka.port);
        raport->PrintOptions()->Clear();
    }

    // A failed print is tried again from the part that failed, so that nothing already printed
    // comes out twice; after the last try the user is told why.
    TCrpe *czesci[3] = { r.CrystalRaport, r.cr_ROZ_RWU, r.cr_ROZ_RON };
    const int stronyCzesci[3] = { r.stronyGlowne, r.stronyRWU, r.stronyRON };
    std::array<repengine::ZakresCzesci, 3> zakresy {};
    std::array<int, 3> kolejnosc { 0, 1, 2 };
    bool zakresUstalony = false;
    int nastepnaCzesc = 0;
    QString blad;
    QString odmowa;
    bool wyslano = false;
    crpe::PrinterStatus stan;
    stan.name = drukarka.nazwa;
    int proba = 0;
    for (; proba < ProbyWydruku; ++proba) {
        try {
            if (!zakresUstalony) {
                if (zDialogiem && !r.CrystalRaport->Printer()->Prompt())
                    break;
                const int razem = r.stronyGlowne + r.stronyRON + r.stronyRWU;
                TCrpePrintOptions *opcje = r.CrystalRaport->PrintOptions();
                const int start = opcje->GetStartPage();
                const int stop = opcje->GetStopPage();
                if (start < 1 || start > razem || stop == 0 || stop < start)
                    break;
                if (r.czyRMKPP) {
                    for (TCrpe *czesc : { r.cr_ROZ_RWU, r.cr_ROZ_RON }) {
                        czesc->PrintOptions()->SetCopies(opcje->GetCopies());
                        czesc->PrintOptions()->SetCollation(opcje->GetCollation());
                        czesc->PrintOptions()->SetOutputFileName(opcje->OutputFileName());
                        czesc->PrintOptions()->SetReverseOrder(opcje->GetReverseOrder());
                        czesc->Printer()->SetName(r.CrystalRaport->Printer()->Name());
                        czesc->Printer()->SetDriver(r.CrystalRaport->Printer()->Driver());
                        czesc->Printer()->SetPort(r.CrystalRaport->Printer()->Port());
                        czesc->Printer()->SetMode(r.CrystalRaport->Printer()->Mode());
                    }
                    zakresy = repengine::PodzielZakresWydruku(
                        start, stop, r.stronyGlowne, r.stronyRWU, r.stronyRON);
                    int pierwsza = r.stronyGlowne;
                    for (int i = 1; i < 3; ++i) {
                        if (!repengine::WybierzStronyCzesci(
                                *opcje, *czesci[i]->PrintOptions(), pierwsza, stronyCzesci[i]))
                            zakresy[size_t(i)] = {};
                        pierwsza += stronyCzesci[i];
                    }
                    // The last page first: the parts too come out from the last.
                    if (opcje->GetReverseOrder())
                        kolejnosc = { 2, 1, 0 };
                } else {
                    zakresy = { repengine::ZakresCzesci { start, stop } };
                }
                // The odd or even pages of a range, or a list, may leave a part nothing.
                for (int i = 0; i < 3; ++i) {
                    repengine::ZakresCzesci &z = zakresy[size_t(i)];
                    if (z.od == 0)
                        continue;
                    TCrpePrintOptions *czesc = czesci[i]->PrintOptions();
                    if (r.czyRMKPP) {
                        czesc->SetStartPage(uint16_t(z.od));
                        czesc->SetStopPage(uint16_t(z.do_));
                    }
                    if (czesc->ChosenPages(r.czyRMKPP ? stronyCzesci[i] : razem).empty())
                        z = {};
                }
                if (std::all_of(zakresy.begin(), zakresy.end(),
                        [](const repengine::ZakresCzesci &z) { return z.od == 0; })) {
                    odmowa = PobierzTekstZasobu(
                        QStringLiteral("Resstrings_IDS_drukowanie_brak_stron"));
                    break;
                }
                zakresUstalony = true;
            }
            // A queue that cannot take the job now will not take it on a second try either.
            if (r.CrystalRaport->PrintOptions()->OutputFileName().isEmpty()) {
                stan = crpe::printerStatus(r.CrystalRaport->Printer()->Name());
                if (stan.name.isEmpty())
                    stan.name = drukarka.nazwa;
                odmowa = powodOdmowy(stan);
                if (!odmowa.isEmpty())
                    break;
            }
            for (; nastepnaCzesc < 3; ++nastepnaCzesc) {
                const int i = kolejnosc[size_t(nastepnaCzesc)];
                const repengine::ZakresCzesci &z = zakresy[size_t(i)];
                if (z.od == 0)
                    continue;
                TCrpe *czesc = czesci[i];
                if (r.czyRMKPP) {
                    czesc->PrintOptions()->SetStartPage(uint16_t(z.od));
                    czesc->PrintOptions()->SetStopPage(uint16_t(z.do_));
                }
                const bool doPliku = !czesc->PrintOptions()->OutputFileName().isEmpty();
                if (!czesc->Print() && !doPliku) {
                    odmowa = TekstZParametrami(
                        QStringLiteral("Resstrings_IDS_drukowanie_nie_przyjeto"), stan.name,
                        nullptr);
                    break;
                }
                wyslano = wyslano || !doPliku;
            }
            break;
        } catch (const vcl::Exception &e) {
            blad = e.Message;
        }
    }
    // A paused printer keeps the job until it is resumed: the user should not think it printed,
    // nor that it is lost.
    if (odmowa.isEmpty() && wyslano && stan.paused)
        odmowa = TekstZParametrami(
            QStringLiteral("Resstrings_IDS_drukowanie_wstrzymana"), stan.name, nullptr);
    if (!odmowa.isEmpty()) {
        PokazKomunikat(odmowa, MB_ICONWARNING);
    } else if (proba == ProbyWydruku) {
        // The component's own words go to the log; the user reads which printer failed.
        ZapiszDebugLog(
            QStringLiteral("repengine\\printing"), QStringLiteral("printReport"), __LINE__, blad);
        KomunikatBlad(TekstZParametrami(
            QStringLiteral("Resstrings_IDS_drukowanie_blad"), stan.name, nullptr));
    }

    if (r.czyRMKPP) {
        for (TCrpe *czesc : { r.cr_ROZ_RON, r.cr_ROZ_RWU }) {
            czesc->Printer()->SetPrinterOptions(0);
            czesc->Printer()->SetOrientation(crpePortrait);
        }
    }
    r.CrystalRaport->Printer()->SetPrinterOptions(0);
    ukladListy(r, false);
}

void Tcrystal_raport_form::DrukujTBClick(TObject *)
{
    repengine::printReport(*this, podglad);
}
