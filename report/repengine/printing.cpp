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
        PokazKomunikat(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Brak_domyslnej_drukarki")),
            MB_ICONWARNING);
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
    std::array<repengine::ZakresCzesci, 3> zakresy {};
    bool zakresUstalony = false;
    int nastepnaCzesc = 0;
    QString blad;
    QString odmowa;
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
                        czesc->Printer()->SetName(r.CrystalRaport->Printer()->Name());
                        czesc->Printer()->SetDriver(r.CrystalRaport->Printer()->Driver());
                        czesc->Printer()->SetPort(r.CrystalRaport->Printer()->Port());
                        czesc->Printer()->SetMode(r.CrystalRaport->Printer()->Mode());
                    }
                    zakresy = repengine::PodzielZakresWydruku(
                        start, stop, r.stronyGlowne, r.stronyRWU, r.stronyRON);
                } else {
                    zakresy = { repengine::ZakresCzesci { start, stop } };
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
                const repengine::ZakresCzesci &z = zakresy[size_t(nastepnaCzesc)];
                if (z.od == 0)
                    continue;
                TCrpe *czesc = czesci[nastepnaCzesc];
                if (r.czyRMKPP) {
                    czesc->PrintOptions()->SetStartPage(uint16_t(z.od));
                    czesc->PrintOptions()->SetStopPage(uint16_t(z.do_));
                }
                if (!czesc->Print() && czesc->PrintOptions()->OutputFileName().isEmpty()) {
                    odmowa = TekstZParametrami(
                        QStringLiteral("Resstrings_IDS_drukowanie_nie_przyjeto"), stan.name,
                        nullptr);
                    break;
                }
            }
            break;
        } catch (const vcl::Exception &e) {
            blad = e.Message;
        }
    }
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
