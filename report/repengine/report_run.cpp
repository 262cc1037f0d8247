#include "report/repengine/report_run.h"

#include "contract/messages.h"
#include "funkcje/control_utils.h"
#include "funkcje/database.h"
#include "funkcje/host_modules.h"
#include "funkcje/host_settings.h"
#include "funkcje/messages.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/crpe/crpe.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/forms.h"
#include "platform/win/files.h"
#include "platform/win/messages.h"
#include "report/repengine/batch_handoff.h"
#include "report/repengine/export_config.h"
#include "report/repengine/export_report.h"
#include "report/repengine/prepared_report.h"
#include "report/repengine/preview_window.h"
#include "report/repengine/printing.h"
#include "report/repengine/report_layout.h"
#include "report/repengine/report_service.h"
#include "report/repengine/report_utils.h"

#include <QFile>
#include <QPointer>

#include <functional>
#include <optional>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

const QString WynikBrakDanych = QStringLiteral("NO_DATA");
const QString WynikBrakPamieci
    = QStringLiteral("Error:500 Not enough memory for operation.\nExecute <PEStartPrintJob>");
const QString WynikBladEksportu = QStringLiteral("Nie zapisano raportu do pliku");
const QString WynikCzasZapytania
    = QStringLiteral("Nie zapisano raportu do pliku: przekroczono limit czasu zapytania");

namespace {

QString tekstGlowny(UstawieniaMain *mapa, const char *nazwa)
{
    return mapa ? PobierzUstawienieMainTekst(mapa, QString::fromLatin1(nazwa)) : QString();
}

int liczbaGlowna(UstawieniaMain *mapa, const char *nazwa)
{
    return mapa ? PobierzUstawienieMain(mapa, QString::fromLatin1(nazwa)).toInt() : 0;
}

// The host may send every output into the document repository as XML.
void przekierujDoRepozytorium(UstawieniaMain *mapa, QString &plikWyjsciowy, int &format,
    int &trybWyjscia, bool &zachowajNazwe)
{
    const int idU = liczbaGlowna(mapa, "id_u");
    const int idF = liczbaGlowna(mapa, "id_f");
    const int deleg = liczbaGlowna(mapa, "deleg");
    const QString uzytkownik
        = tekstGlowny(mapa, "user_name").replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString kto = KtoDlaRepozytorium(tekstGlowny(mapa, "kto"), deleg);
    const bool szablon = liczbaGlowna(mapa, "szabRap") != 0;
    const QString repozytorium
        = VarToStr(PobierzZmienna(QStringLiteral("repozytorium"), QStringLiteral("ALL")));
    QString katalog;
    if (!repozytorium.isEmpty()) {
        katalog = repozytorium
            + (repozytorium.endsWith(QLatin1Char('\\')) ? QStringLiteral("Reports")
                                                        : QStringLiteral("\\Reports"))
            + QLatin1Char('\\') + QString::number(idU) + QLatin1Char('_') + uzytkownik
            + QLatin1Char('_') + kto + QLatin1Char('_') + QString::number(idF)
            + (szablon ? QStringLiteral("_szablon") : QString());
        if (!CzyKatalogIstnieje(katalog))
            ForceDirectories(katalog);
    }
    if (plikWyjsciowy.isEmpty() && deleg == 1)
        plikWyjsciowy = tekstGlowny(mapa, "rapNazwa");
    plikWyjsciowy = katalog + QLatin1Char('\\')
        + ExtractFileName(plikWyjsciowy).replace(QStringLiteral(".pdf"), QStringLiteral(".xml"));
    format = 4;
    trybWyjscia = 1;
    zachowajNazwe = true;
    plikWyjsciowy.replace(QStringLiteral("_ROZ_ROZ_"), QStringLiteral("_ROZ_"));
}

// "y,M,d h:m:s": the date part, 0 when the text is no such date.
TDateTime dataParametru(const QString &wartosc)
{
    int r = 0, m = 0, d = 0, g = 0, n = 0, s = 0;
    if (std::sscanf(wartosc.toLatin1().constData(), "%d,%d,%d %d:%d:%d", &r, &m, &d, &g, &n, &s)
        < 3)
        return TDateTime(0);
    TDateTime data(0);
    return TryEncodeDate(r, m, d, data) ? data : TDateTime(0);
}

void pobierzKursyDlaRaportu(const crystal_param &zadanie)
{
    TDateTime od(0), do_(0);
    bool czyRoz = true;
    for (const parm &p : zadanie.ParamsByName) {
        if (p.name == QLatin1String("@data_od"))
            od = dataParametru(p.value);
        else if (p.name == QLatin1String("@data_do"))
            do_ = dataParametru(p.value);
        else if (p.name == QLatin1String("@czy_roz"))
            czyRoz = p.value.trimmed().toInt() != 0;
    }
    if (!czyRoz)
        PobierzKursyWalut(od, do_, false, true, true);
}

// Trip reports of one currency have their own layout.
void wybierzWariantDelegacji(crystal_param &zadanie)
{
    QString kto;
    for (const parm &p : zadanie.ParamsByName) {
        if (p.name == QLatin1String("@kto")) {
            kto = p.value;
            break;
        }
    }
    auto zapytanie = std::make_unique<TADOQuery>(nullptr);
    zapytanie->SetConnection(PobierzBaze());
    // The staging key comes from the caller: bound, never part of the SQL text.
    zapytanie->SQL()->SetText(QStringLiteral(
        "select max(isnull(cast(wiele_walut as int),0)) as wiele_walut from delegacja del "
        "inner join dummy  d on d.kto = :kto and d.str1= 'id_d' and d.int1 = del.id_d"));
    zapytanie->Parameters()->ParamByName(QStringLiteral("kto"))->SetValue(kto);
    zapytanie->Open();
    const int wieleWalut = zapytanie->IsEmpty()
        ? 0
        : zapytanie->FieldByName(QStringLiteral("wiele_walut"))->AsInteger();
    zapytanie->Close();
    if (wieleWalut == 0)
        zadanie.ReportName.replace(
            QStringLiteral("DL_RRSPS_ZUVO.rpt"), QStringLiteral("DL_RRSPS.rpt"));
}

// The copies are this run's own, in the temporary folder: nothing needs them after a crash, so
// they are written straight, without the flush to the disk of QFile::copy's atomic save. Why the
// copy could not be written, in the system's words; empty when it was.
QString zapiszKopie(const QByteArray &tresc, const QString &na)
{
    QFile cel(rtl::NativePath(na));
    cel.remove();
    if (!cel.open(QIODevice::WriteOnly))
        return cel.errorString();
    // A copy cut short is no copy.
    if (cel.write(tresc) != tresc.size() || !cel.flush()) {
        const QString powod = cel.errorString();
        cel.remove();
        return powod;
    }
    return QString();
}

void kopiujNadpisujac(const QString &z, const QString &na)
{
    CopyFile(z, na, FALSE);
}

// Why the folder is not there: the system's answer to making it again.
QString powodBrakuKatalogu(const QString &katalog)
{
    if (::mkdir(QFile::encodeName(rtl::NativePath(katalog)).constData(), 0777) == 0
        || errno == EEXIST)
        return QString();
    return qt_error_string(errno);
}

// The run works on a copy of the definition in the temporary folder; its name. A definition that
// cannot be read runs as it is, so that the component names the report asked for. A copy the
// temporary folder does not take fails the run: `blad` names the folder and the system's reason.
QString kopiaTymczasowa(const QString &raport, std::optional<PrzyczynaBledu> &blad)
{
    QFile definicja(rtl::NativePath(raport));
    if (!definicja.open(QIODevice::ReadOnly))
        return raport;
    const QString plik = ExtractFileName(raport);
    const QString katalogRaportu = ExtractFilePath(raport);
    QString folder;
    try {
        folder = PobierzKatalogDanych(QStringLiteral("temp"));
    } catch (const repengine::ENotPrivateFolder &e) {
        const QString nazwa = rtl::NativePath(e.Folder.refused);
        blad = Przyczyna(KodPrzyczyny::KatalogTymczasowy,
            QStringLiteral("Nie zapisano kopii raportu \"%1\" w folderze \"%2\": %3")
                .arg(rtl::NativePath(raport), nazwa, e.Folder.reason));
        blad->wartosci[QStringLiteral("katalog")] = nazwa;
        blad->wartosci[QStringLiteral("powod")] = e.Folder.reason;
        return raport;
    }
    const QString katalog = folder + QLatin1Char('\\');
    const QString rdzen = plik.left(plik.lastIndexOf(QLatin1Char('.')));
    int licznik = 0;
    while (FileExists(katalog + rdzen + QString::number(licznik) + QStringLiteral(".rpt")))
        ++licznik;
    const QString kopia = katalog + rdzen + QString::number(licznik) + QStringLiteral(".rpt");
    QString powod = DirectoryExists(folder) ? QString() : powodBrakuKatalogu(folder);
    if (powod.isEmpty())
        powod = zapiszKopie(definicja.readAll(), kopia);
    if (!powod.isEmpty()) {
        const QString nazwa = rtl::NativePath(folder);
        blad = Przyczyna(KodPrzyczyny::KatalogTymczasowy,
            QStringLiteral("Nie zapisano kopii raportu \"%1\" w folderze \"%2\": %3")
                .arg(rtl::NativePath(kopia), nazwa, powod));
        blad->wartosci[QStringLiteral("katalog")] = nazwa;
        blad->wartosci[QStringLiteral("powod")] = powod;
        return kopia;
    }
    if (plik.contains(QLatin1String("DC_ZUVO_O_PO"))
        || plik.contains(QLatin1String("DC_ZUVO_O_PR"))) {
        for (const char *obraz : { "papier_firmowy-up.bmp", "papier_firmowy-down.bmp" })
            kopiujNadpisujac(
                katalogRaportu + QString::fromLatin1(obraz), katalog + QString::fromLatin1(obraz));
    }
    if (plik == QLatin1String("ROZ_RMKPP.rpt")) {
        QString rwu, ron;
        PobierzWariantyRMKPP(rwu, ron);
        const QString wzor
            = QStringLiteral("ROZ_RMKPP") + QString::number(licznik) + QStringLiteral(".rpt");
        for (const QString &czesc : { rwu, ron }) {
            QString zrodlo = raport;
            zrodlo.replace(
                zrodlo.indexOf(QLatin1String("ROZ_RMKPP.rpt")), 13, czesc + QStringLiteral(".rpt"));
            QString cel = kopia;
            cel.replace(cel.indexOf(wzor), wzor.size(),
                czesc + QString::number(licznik) + QStringLiteral(".rpt"));
            kopiujNadpisujac(zrodlo, cel);
        }
    }
    return kopia;
}

// A window the run does not leave open goes with its job copy, its formula lists and its
// temporary copy of the definition, whatever step it was stopped at.
void zwolnij(Tcrystal_raport_form *okno)
{
    if (!okno->CrystalRaport->ReportName().isEmpty())
        ZamknijRaporty(okno);
    vcl::Free(okno);
}

void ustawOkno(Tcrystal_raport_form *okno, TApplication *aplikacja, intptr_t tag, int modalny,
    int format, bool &oknoPostepu)
{
    if (modalny) {
        okno->SetFormStyle(fsNormal);
        TForm *glowne = aplikacja ? aplikacja->MainForm() : nullptr;
        if (glowne && glowne->WindowState() == wsMaximized) {
            okno->SetWindowState(wsMaximized);
        } else if (glowne) {
            okno->SetWidth(glowne->Width());
            okno->SetHeight(glowne->Height());
            okno->SetLeft(glowne->Left());
            okno->SetTop(glowne->Top());
            okno->SetWindowState(wsNormal);
            okno->SetPosition(poMainFormCenter);
        }
        return;
    }
    if (format < 0)
        return;
    if (okno->wProcesieRaportow) {
        okno->SetWindowState(wsMinimized);
        okno->SetVisible(false);
        okno->CrystalRaport->SetProgressDialog(false);
        oknoPostepu = false;
        return;
    }
    okno->SetFormStyle(fsMDIChild);
    okno->SetWindowState(wsMaximized);
    okno->SetVisible(true);
    okno->SetTag(tag);
    if (TForm *glowne = Application->MainForm()) {
        const bool lista = okno->zadanie.ReportName.contains(QLatin1String("SYS_R.rpt"));
        PostMessage(glowne->Handle(), WM_OKNO_NOWE, WPARAM(okno->Handle()), lista ? 0 : 1);
    }
}

// Sets the job's parameters the report knows. A text when the run ends with it (the caller
// frees what it made).
std::optional<QString> ustawParametry(repengine::PreparedReport &r)
{
    TCrpe *raport = r.CrystalRaport;
    for (const parm &p : r.zadanie.ParamsByName) {
        if (raport->ParamFields()->IndexOf(p.name) < 0)
            continue;
        TCrpeParamFieldsItem *parametr = raport->ParamByName(p.name);
        try {
            parametr->SetCurrentValue(WartoscParametru(p.value, parametr->PassValueUnchanged()));
        } catch (const ECrpeError &blad) {
            const int numer = raport->LastErrNumber();
            if (numer != 500 && numer != 544) {
                KomunikatBlad(blad.Message);
                continue;
            }
            const QString brakPamieci
                = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_NiewystarczajacaIloscPamieci"));
            KomunikatBlad(
                numer == 500 ? brakPamieci + QLatin1Char('\n') + blad.Message : brakPamieci);
            // A job of the report process fails with the error's cause, as from its run.
            return r.wProcesieRaportow ? ZapiszPrzyczyne(PrzyczynaZBledu(blad)) : blad.Message;
        } catch (const std::exception &) {
            PokazKomunikat(QStringLiteral("Błąd parametru: ") + p.name, MB_ICONERROR);
        }
    }
    return std::nullopt;
}

void wyposrodkujLogo(TCrpe *raport)
{
    if (raport->OleObjects()->Count() == 0)
        return;
    const double szerokosc
        = PobierzZmienna(QStringLiteral("logo_szerokosc"), QStringLiteral("ALL")).toDouble();
    const double wysokosc
        = PobierzZmienna(QStringLiteral("logo_wysokosc"), QStringLiteral("ALL")).toDouble();
    TCrpeOleObjectsItem *logo = raport->OleObjects()->Items(0);
    logo->SetLeft(int(std::lround(10772 * (1 - szerokosc / 693) / 2)));
    logo->SetTop(int(std::lround(1321 * (1 - wysokosc / 88) / 2)));
}

// What the run gives every report before its preparation, the window's or one without a window:
// the definition, the run's flags, the parameters, the formula files, the list's layout and the
// logo. A text when the run ends here.
std::optional<QString> zaladujZadanie(repengine::PreparedReport &r, const QString &raport,
    bool oknoPostepu, TWinControl *rodzicDialogow, int trybWyjscia,
    const std::function<void()> &opcjeEksportu)
{
    r.CrystalRaport->SetReportName(raport);
    r.postepDialog = oknoPostepu;
    r.rodzicDialogow = rodzicDialogow;
    r.trybWyjscia = trybWyjscia;
    opcjeEksportu();
    Application->ProcessMessages();

    if (auto koniec = ustawParametry(r))
        return koniec;

    repengine::loadFormulaFiles(r);

    const QString plik = ExtractFileName(r.zadanie.ReportName);
    if (plik == QLatin1String("SYS_R.rpt"))
        UkladRaportuListy(r.CrystalRaport, r.zadanie, false);
    if (r.zadanie.rozciagaj_logo == 1)
        wyposrodkujLogo(r.CrystalRaport);
    r.czyRMKPP = plik.contains(QLatin1String("ROZ_RMKPP.rpt"));
    return std::nullopt;
}

// What a finished job without a window leaves behind goes as a window's close takes it: its
// jobs and temporary copy, the files left under its staging key, and its staged rows when the
// caller asks.
void sprzatnijBezOkna(repengine::PreparedReport &r, int czyscDummy)
{
    if (!r.CrystalRaport->ReportName().isEmpty())
        repengine::closeReports(r);
    repengine::removeJobLeftovers(r.zadanie, repengine::stagingKey(), czyscDummy, nullptr);
}

// The result of a run the component stopped. A job of the report process says why: the
// component's error goes with it as its cause; elsewhere the user has been told already.
QString wynikBledu(const repengine::PreparedReport &r, int wynik)
{
    const std::optional<PrzyczynaBledu> &przyczyna = r.przyczynaBledu;
    const bool czas = przyczyna && przyczyna->kod == KodPrzyczyny::CzasZapytania;
    if (r.wProcesieRaportow) {
        if (wynik == -1 && !czas)
            return ZapiszPrzyczyne(Przyczyna(KodPrzyczyny::BrakDanych, WynikBrakDanych));
        if (przyczyna)
            return ZapiszPrzyczyne(*przyczyna);
        if (wynik == crpeNotEnoughMemory)
            return ZapiszPrzyczyne(Przyczyna(KodPrzyczyny::BrakPamieci, WynikBrakPamieci));
    }
    if (czas)
        return WynikCzasZapytania;
    return WynikPrzygotowania(wynik);
}

// A job that shows nothing runs with no window: prepared unseen, then exported (or mailed)
// through the service or printed; a prepare-only run ends after the preparation.
QString uruchomPrzygotowany(repengine::PreparedReport &r, TrasaRaportu trasa, const QString &raport,
    QString *plikWyjsciowy, int *odpowiedz, bool oknoPostepu, TWinControl *rodzicDialogow,
    int trybWyjscia, int format, bool zachowajNazwe)
{
    if (auto koniec
        = zaladujZadanie(r, raport, oknoPostepu, rodzicDialogow, trybWyjscia, [&r, &raport] {
              repengine::applyExportOptions(r, PobierzOpcjeEksportu(ExtractFileName(raport)));
          }))
        return *koniec;
    r.zachowajNazwe = zachowajNazwe;
    if (zachowajNazwe)
        r.plikiWynikowe = *plikWyjsciowy;
    r.odpowiedzNadpisania = odpowiedz ? *odpowiedz : 0;
    const QString cel = *plikWyjsciowy;

    const int wynik = repengine::prepareUnseen(r);
    if (wynik != 0)
        return wynikBledu(r, wynik);
    if (trasa == TrasaRaportu::TylkoPrzygotuj)
        return QString();
    if (trasa == TrasaRaportu::Wydruk) {
        repengine::printReport(r, false);
        return QString();
    }
    const auto uzytkownik = repengine::makeDialogUser();
    const bool zapisany = repengine::exportInFormat(r, unsigned(format), *uzytkownik);
    *plikWyjsciowy = r.plikiWynikowe;
    if (odpowiedz)
        *odpowiedz = r.odpowiedzNadpisania;
    if (zapisany)
        return QString();
    // A file the component could not write is the file's failure, but in a job of the report
    // process, whose cause tells it with the component's words; any other error is the report's.
    const std::optional<PrzyczynaBledu> &przyczyna = r.przyczynaBledu;
    if (przyczyna
        && (r.wProcesieRaportow || przyczyna->kod == KodPrzyczyny::CzasZapytania
            || przyczyna->numer != crpeCannotWriteFile))
        return wynikBledu(r, przyczyna->numer);
    if (r.wProcesieRaportow) {
        PrzyczynaBledu nieZapisany = Przyczyna(KodPrzyczyny::NieZapisano,
            QStringLiteral("Nie zapisano raportu do pliku \"%1\"").arg(rtl::NativePath(cel)));
        nieZapisany.wartosci[QStringLiteral("plik")] = rtl::NativePath(cel);
        return ZapiszPrzyczyne(nieZapisany);
    }
    return WynikBladEksportu;
}

// The job with no window, cleaned up after on every way out; an error of the clean-up reaches
// the caller unless the run is already leaving with its own.
QString uruchomBezOkna(TrasaRaportu trasa, const crystal_param &zadanie, const QString &raport,
    bool wProcesie, QString *plikWyjsciowy, int *odpowiedz, bool oknoPostepu,
    TWinControl *rodzicDialogow, int czyscDummy, int trybWyjscia, int format, bool zachowajNazwe)
{
    repengine::PreparedReport r;
    r.wProcesieRaportow = wProcesie;
    r.zadanie = zadanie;
    QString wynik;
    try {
        wynik = uruchomPrzygotowany(r, trasa, raport, plikWyjsciowy, odpowiedz, oknoPostepu,
            rodzicDialogow, trybWyjscia, format, zachowajNazwe);
    } catch (...) {
        try {
            sprzatnijBezOkna(r, czyscDummy);
        } catch (const vcl::Exception &) {
            // The run's own error is the one the caller sees.
        }
        throw;
    }
    sprzatnijBezOkna(r, czyscDummy);
    return wynik;
}

// The run in its window: loaded, prepared and shown. Whether the window stays open for the user;
// the caller frees every other.
bool uruchomWOknie(QString &wynikRuchu, Tcrystal_raport_form *okno, TrasaRaportu trasa,
    const crystal_param &zadanie, const QString &raport, const QString &plik, intptr_t tag,
    TApplication *aplikacja, int modalny, bool podglad, QString *plikWyjsciowy, int *odpowiedz,
    bool oknoPostepu, TWinControl *rodzicDialogow, int czyscDummy, int trybWyjscia, int format,
    bool zachowajNazwe, bool wProcesieRaportow)
{
    okno->wProcesieRaportow = okno->uruchomionyWProcesieRaportow = wProcesieRaportow;
    if ((okno->wProcesieRaportow || !podglad) && Application->MainForm())
        okno->SetParent(Application->MainForm());
    okno->zadanie = zadanie;
    if (trybWyjscia == twOknoLubDrukarka && podglad)
        ustawOkno(okno, aplikacja, tag, modalny, format, oknoPostepu);

    okno->CrystalRaport->SetWindowParent(okno);
    okno->czyscDummy = czyscDummy;
    if (auto koniec = zaladujZadanie(*okno, raport, oknoPostepu, rodzicDialogow, trybWyjscia,
            [okno, &plik] { UstawOpcjeEksportu(okno, PobierzOpcjeEksportu(plik)); })) {
        wynikRuchu = *koniec;
        return false;
    }

    okno->podglad = podglad;
    okno->zachowajNazwe = zachowajNazwe;
    if (zachowajNazwe)
        okno->plikiWynikowe = *plikWyjsciowy;
    okno->odpowiedzNadpisania = odpowiedz ? *odpowiedz : 0;

    const int wynik = PrzygotujRaport(okno, 0);
    if (wynik != 0) {
        // A preview without data stays open for the user like any other.
        wynikRuchu = okno->wProcesieRaportow ? wynikBledu(*okno, wynik) : WynikPrzygotowania(wynik);
        return wynik == -1 && trasa == TrasaRaportu::Podglad && okno->Visible()
            && !okno->wProcesieRaportow;
    }

    switch (trasa) {
    case TrasaRaportu::PodgladModalny:
        okno->wProcesieRaportow = false;
        okno->ShowModal();
        return false;
    case TrasaRaportu::Podglad:
    case TrasaRaportu::Repbatch:
    case TrasaRaportu::Eksport:
    case TrasaRaportu::TylkoPrzygotuj:
    case TrasaRaportu::Wydruk:
        okno->wProcesieRaportow = false;
        return true;
    }
    return true;
}

} // namespace

QString KtoDlaRepozytorium(const QString &kto, int deleg)
{
    const qsizetype kropka = kto.indexOf(QLatin1Char('.'));
    if (!kto.isEmpty() && deleg == 0)
        return kropka >= 4 ? kto.mid(3, kropka - 3) : QString();
    if (deleg == 1)
        return kropka >= 0 ? kto.left(kropka) : QString();
    return kto;
}

QString WartoscParametru(const QString &wartosc, bool bezZmian)
{
    if (bezZmian || wartosc.count(QLatin1Char(',')) >= 2)
        return wartosc;
    QString wynik = wartosc;
    const qsizetype i = wynik.indexOf(FormatSettings.DecimalSeparator);
    if (i >= 0)
        wynik[i] = TFormatSettings::Polish().DecimalSeparator;
    return wynik;
}

QString WynikPrzygotowania(int wynik)
{
    if (wynik == 500)
        return WynikBrakPamieci;
    if (wynik == -1)
        return WynikBrakDanych;
    return QString();
}

TrasaRaportu WybierzTrase(int format, int trybWyjscia, bool podglad, int modalny,
    const QString &plikWyjsciowy, bool wProcesieRaportow)
{
    if ((format == frPDF || format == frXML) && !plikWyjsciowy.isEmpty() && !wProcesieRaportow)
        return TrasaRaportu::Repbatch;
    if (format == frTylkoPrzygotuj)
        return TrasaRaportu::TylkoPrzygotuj;
    if (trybWyjscia != twOknoLubDrukarka)
        return TrasaRaportu::Eksport;
    if (!podglad)
        return TrasaRaportu::Wydruk;
    return modalny ? TrasaRaportu::PodgladModalny : TrasaRaportu::Podglad;
}

QString UruchomRaportDoPliku(intptr_t tag, TApplication *aplikacja, int, crystal_param zadanie,
    int modalny, bool podglad, QString *plikWyjsciowy, int *odpowiedz, bool oknoPostepu,
    TWinControl *rodzicDialogow, int czyscDummy, int trybWyjscia, int format, bool zachowajNazwe)
{
    // Without the host's shared-data library there is no settings map: no redirection then.
    UstawieniaMain *mapa = PobierzWskUstawieniaMain();
    if (mapa && PobierzUstawienieMain(mapa, QStringLiteral("rapToXML")).toBool())
        przekierujDoRepozytorium(mapa, *plikWyjsciowy, format, trybWyjscia, zachowajNazwe);

    const QString plik = ExtractFileName(zadanie.ReportName);
    if (plik == QLatin1String("ROZ_RRCPZ.rpt") || plik == QLatin1String("ROZ_RZRCPZ.rpt"))
        pobierzKursyDlaRaportu(zadanie);

    const bool wProcesieRaportow = CzyProgramRaportowy();
    const TrasaRaportu trasa
        = WybierzTrase(format, trybWyjscia, podglad, modalny, *plikWyjsciowy, wProcesieRaportow);
    if (trasa == TrasaRaportu::Repbatch)
        return PrzekazDoRepbatch(zadanie, *plikWyjsciowy, format);

    if (plik == QLatin1String("DL_RRSPS_ZUVO.rpt"))
        wybierzWariantDelegacji(zadanie);

    if (!SprawdzLimitZakladek(0, true))
        return PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_limit_zakladek"));

    std::optional<PrzyczynaBledu> bladKopii;
    const QString raport = plik.contains(QLatin1String("SYS_R."))
        ? zadanie.ReportName
        : kopiaTymczasowa(zadanie.ReportName, bladKopii);
    if (bladKopii) {
        // The job of the report process fails with its cause; elsewhere the user is told.
        if (wProcesieRaportow)
            return ZapiszPrzyczyne(*bladKopii);
        const QString opis = OpisPrzyczyny(*bladKopii);
        KomunikatBlad(opis);
        return opis;
    }

    if (trasa == TrasaRaportu::Eksport || trasa == TrasaRaportu::TylkoPrzygotuj
        || trasa == TrasaRaportu::Wydruk)
        return uruchomBezOkna(trasa, zadanie, raport, wProcesieRaportow, plikWyjsciowy, odpowiedz,
            oknoPostepu, rodzicDialogow, czyscDummy, trybWyjscia, format, zachowajNazwe);

    Tcrystal_raport_form *okno = vcl::Create<Tcrystal_raport_form>(Application);
    // A window the user closed while it was being prepared has freed itself.
    const QPointer<Tcrystal_raport_form> otwarte(okno);
    QString wynik;
    bool zostaje = false;
    try {
        zostaje = uruchomWOknie(wynik, okno, trasa, zadanie, raport, plik, tag, aplikacja, modalny,
            podglad, plikWyjsciowy, odpowiedz, oknoPostepu, rodzicDialogow, czyscDummy, trybWyjscia,
            format, zachowajNazwe, wProcesieRaportow);
    } catch (...) {
        // The window the run opened goes with its failure, and its temporary copy with it.
        try {
            if (otwarte)
                zwolnij(okno);
        } catch (const vcl::Exception &) {
            // The run's own error is the one the caller sees.
        }
        throw;
    }
    // Every window that did not run, or was shown modally, is freed here, as nobody else would.
    if (!zostaje && otwarte)
        zwolnij(okno);
    return wynik;
}
