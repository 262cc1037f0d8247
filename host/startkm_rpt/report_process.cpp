#include "host/startkm_rpt/report_process.h"

#include "report/repqueue/crxmlparams.h"
#include "report/repqueue/queue_messages.h"

#include "contract/crystal_param.h"
#include "contract/messages.h"
#include "funkcje/database.h"
#include "funkcje/host_library.h"
#include "funkcje/host_modules.h"
#include "funkcje/logs.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/crpe/crpe.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/window_stacking.h"
#include "platform/win/ipc.h"
#include "platform/win/messages.h"
#include "report/repengine/failure_cause.h"
#include "report/repengine/report_run.h"
#include "report/repengine/report_service.h"
#include "report/repengine/report_utils.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWidget>
#include <QXmlStreamWriter>

#include <algorithm>

#include <cstdlib>
#include <unistd.h>

using namespace repqueue;

namespace {

// A job's statements wait for a lock another program holds as long as the queue waits to claim
// the job's row.
constexpr int CzasBlokady = 5 * 60 * 1000;

// A database error that is a lock held past the wait.
bool BazaZablokowana(const EOleException &e)
{
    return std::any_of(e.Errors.begin(), e.Errors.end(),
        [](const TADOError &b) { return b.NativeError == ado::NativeDeadlock; });
}

// The job's Format for the engine; another value renders as PDF.
int formatEksportu(int format)
{
    return format >= frPDF && format <= frRTF ? format : frPDF;
}

// The engine's report window this process holds, once a preview job left it open.
TForm *oknoPodgladu(TComponent *wlasciciel)
{
    for (int i = 0; wlasciciel && i < wlasciciel->ComponentCount(); ++i) {
        auto *okno = qobject_cast<TForm *>(wlasciciel->Components(i));
        if (okno && okno->ClassName() == QLatin1String("Tcrystal_raport_form"))
            return okno;
    }
    return nullptr;
}

// The produced files as the queue takes them: each between double quotes.
QString listaPlikow(const QStringList &pliki)
{
    QStringList cytowane;
    for (const QString &p : pliki)
        cytowane << ZnakListyPlikow + p + ZnakListyPlikow;
    return cytowane.join(QLatin1Char(' '));
}

// The results of a job, recorded with its row before the queue hears of them: should the queue
// end before it takes them, the next one knows the files were written whole. A null result
// records the file an export is about to write, under a name nothing holds yet: the file takes
// that name only once written whole, so a process killed before its results were recorded left
// it whole if it is there. Why not, when they could not be recorded.
QString zapiszWynik(int id_rc, const QStringList &pliki, const Variant &wynik)
{
    try {
        auto q = std::make_unique<TADOQuery>(nullptr);
        q->SetConnection(PobierzBaze());
        q->SQL()->SetText(
            QStringLiteral("insert or replace into run_crystal_wynik (id_rc, pliki, wynik) "
                           "select id_rc, :pliki, :wynik from run_crystal where id_rc = :id_rc"));
        q->Parameters()
            ->ParamByName(QStringLiteral("pliki"))
            ->SetValue(Variant(listaPlikow(pliki)));
        q->Parameters()->ParamByName(QStringLiteral("wynik"))->SetValue(wynik);
        q->Parameters()->ParamByName(QStringLiteral("id_rc"))->SetValue(Variant(id_rc));
        q->ExecSQL();
    } catch (const std::exception &e) {
        // The queue still hears of the results; only a queue cut short meanwhile will not know.
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// A job that failed leaves no file to list: the file recorded before its render goes. Why not,
// when it could not go.
QString usunZapowiedz(int id_rc)
{
    try {
        auto q = std::make_unique<TADOQuery>(nullptr);
        q->SetConnection(PobierzBaze());
        q->SQL()->SetText(
            QStringLiteral("delete from run_crystal_wynik where id_rc = :id_rc and wynik is null"));
        q->Parameters()->ParamByName(QStringLiteral("id_rc"))->SetValue(Variant(id_rc));
        q->ExecSQL();
    } catch (const std::exception &e) {
        // The file it names is not there: the queue finds nothing whole to list.
        return QString::fromUtf8(e.what());
    }
    return QString();
}

} // namespace

TRaportForm::TRaportForm(TComponent *owner, const QString &tytul)
    : TForm(owner)
    , m_tytul(tytul)
{
    SetName(QStringLiteral("RaportForm"));
}

TRaportForm::~TRaportForm()
{
    Application->OnException = nullptr;
    vcl::stacking::SetAnnouncer({});
    if (m_straznik.joinable()) {
        {
            std::lock_guard lock(m_straznikMutex);
            m_straznikKoniec = true;
        }
        m_straznikCv.notify_all();
        m_straznik.join();
    }
}

void TRaportForm::PilnujKolejki(HWND odpowiedz)
{
    DWORD pid = 0;
    if (!odpowiedz || !GetWindowThreadProcessId(odpowiedz, &pid) || pid == DWORD(getpid())
        || m_straznik.joinable())
        return;
    // A job runs inside its message: while it runs, only another thread can see that the queue's
    // process has gone. Its results would reach nobody, so the process ends at once. The queue
    // has just sent the job: it is first asked after a while, when most jobs are over.
    m_straznik = std::thread([this, odpowiedz] {
        std::unique_lock lock(m_straznikMutex);
        for (;;) {
            m_straznikCv.wait_for(lock, std::chrono::milliseconds(500));
            if (m_straznikKoniec)
                return;
            lock.unlock();
            const bool jest = IsWindow(odpowiedz);
            lock.lock();
            if (!jest && !m_straznikKoniec) {
                Application->RunEndSteps();
                std::_Exit(0);
            }
        }
    });
}

void TRaportForm::AfterConstruction()
{
    TForm::AfterConstruction();
    SetCaption(m_tytul);
    // The engine's staging key in this process ends with the job's id from here.
    SetHint(m_tytul);
    m_uruchamiajacy = getppid();
    SetClientWidth(800);
    SetClientHeight(600);
    m_poprzedniaProc = WindowProc;
    WindowProc = [this](TMessage &m) { ObsluzKomunikat(m); };
    TADOConnection::SetDefaultBusyTimeout(CzasBlokady);
    // The queue that waits for this process may end first: then nobody will ask it to close.
    // A process whose job never comes (its queue gave up on it, or the program that started it
    // ended) does not wait for good either.
    m_straz = new TTimer(this);
    m_straz->SetInterval(TaktStrazyMs);
    m_straz->OnTimer = [this](TObject *) {
        if (m_odpowiedz ? !IsWindow(m_odpowiedz)
                        : ++m_bezZadania >= CzasNaZadanie || getppid() != m_uruchamiajacy)
            Koniec();
    };
    // Nobody sees this process while its job runs: what a handler lets out meanwhile fails the
    // job with its reason. Outside a job it is shown as anywhere else.
    Application->OnException = [this](TObject *, Exception *e) {
        if (!m_wZadaniu) {
            Application->ShowException(e);
            return;
        }
        if (m_bladObslugi.isEmpty())
            m_bladObslugi = e->Message;
    };
    // The queue finds this window by its title, from its own process.
    win::SetWindowFindable(reinterpret_cast<HWND>(Handle()), true);
    // This window shows inside the host's: a window here that waits for the user's answer
    // stands above the host's windows on top, which make way meanwhile.
    vcl::stacking::SetAnnouncer([this](bool czeka) {
        DWORD_PTR naWierzchu = 0;
        if (m_rodzic && IsWindow(m_rodzic))
            SendMessageTimeout(
                m_rodzic, WM_RAPORT_PYTANIE, czeka ? 1 : 0, 0, SMTO_ABORTIFHUNG, 2000, &naWierzchu);
        return naWierzchu != 0;
    });
}

QString TRaportForm::KatalogWynikow()
{
    const QString katalog = PobierzKatalogDanych(QStringLiteral("temp"));
    QDir().mkpath(katalog);
    return katalog;
}

void TRaportForm::Status(const QString &tekst)
{
    if (m_odpowiedz)
        WyslijTekst(m_odpowiedz, WM_KOLEJKA_NOWY, tekst, 1);
}

void TRaportForm::Log(const QString &tekst)
{
    if (m_rodzic)
        WyslijLog(m_rodzic, tekst, 1);
    if (m_odpowiedz)
        WyslijLog(m_odpowiedz, tekst, 1);
}

void TRaportForm::Koniec()
{
    m_koniec = true;
    if (Application)
        Application->Terminate();
}

crystal_param TRaportForm::ZadanieSilnika(const CRXmlParams &z)
{
    crystal_param zadanie;
    zadanie.ReportName
        = funkcje::programFolder() + QStringLiteral("dane\\Raporty\\") + z.ReportName;
    // Every parameter goes to the engine, which sets those the report knows.
    for (const SParametry &p : z.Parametry) {
        parm parametr;
        parametr.name = p.name;
        parametr.value = p.value;
        zadanie.ParamsByName.push_back(parametr);
    }
    return zadanie;
}

QString TRaportForm::PlikWyjsciowy(const CRXmlParams &z)
{
    QString plik = z.NazwaPliku;
    if (plik.isEmpty())
        return plik;
    // The row comes from the database: its name must not steer the file anywhere else, nor
    // split the quoted list of files the queue gets back.
    if (plik.contains(ZnakListyPlikow))
        throw vcl::Exception(TekstZParametrami(
            QStringLiteral("Resstrings_IDS_raport_niedozwolony_znak"), plik, nullptr));
    plik = rtl::NativePath(plik);
    if (QFileInfo(plik).suffix().isEmpty())
        plik += QLatin1Char('.')
            + QLatin1String(PobierzFormatEksportu(unsigned(formatEksportu(z.Format))).rozszerzenie);
    const QString katalog = QDir::cleanPath(KatalogWynikow());
    if (QFileInfo(plik).isRelative())
        plik = katalog + QLatin1Char('/') + plik;
    plik = QDir::cleanPath(plik);
    if (!plik.startsWith(katalog + QLatin1Char('/')))
        throw vcl::Exception(
            TekstZParametrami(QStringLiteral("Resstrings_IDS_raport_plik_poza_katalogiem"),
                z.NazwaPliku, katalog, nullptr));
    return plik;
}

bool TRaportForm::WykonajZadanie(int id_rc, HWND odpowiedz)
{
    m_odpowiedz = odpowiedz;
    PilnujKolejki(odpowiedz);
    m_zadanie = std::make_unique<CRXmlParams>(QString());
    CRXmlParams &z = *m_zadanie;
    bool sukces = false;
    bool wczytane = false;
    QStringList pliki;
    QString wynik;
    // Why the job failed.
    std::optional<PrzyczynaBledu> przyczyna;
    bool zapowiedziany = false;
    // What failed beside the job: recording its files.
    QStringList uwagi;
    m_wZadaniu = true;
    m_bladObslugi.clear();
    try {
        if (!m_bladStartu.isEmpty()) {
            z.Id_rc = id_rc;
            throw vcl::Exception(m_bladStartu);
        }
        if (!z.WczytajZadanie(id_rc, nullptr))
            throw vcl::Exception(z.OstatniBlad().isEmpty()
                    ? QStringLiteral("Brak zadania %1").arg(id_rc)
                    : z.OstatniBlad());
        wczytane = true;
        if (!z.SprawdzParametry())
            throw vcl::Exception(z.OstatniBlad());
        Status(z.Tytul);
        // The engine the host program holds runs the job, as for every other caller: the
        // report's parameters, texts, logo, footer and export all come from it.
        HMODULE silnik
            = PobierzUchwytDLL(funkcje::programFolder() + QStringLiteral("repengine.dll"));
        auto uruchom = contract::Resolve(silnik, contract::repengine::run_crystal_ext_file);
        if (!uruchom)
            throw vcl::Exception(
                PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Brak_modulu_raportow")));
        Log(QStringLiteral("%1: %2").arg(z.ReportName, z.Tytul));

        const bool podglad = z.PrintOrExport == rwPodglad;
        const int format = podglad ? frPDF : formatEksportu(z.Format);
        QString plik = podglad ? QString() : PlikWyjsciowy(z);
        const bool zachowajNazwe = !plik.isEmpty();
        // A summary's file counts only once the summary lists it, after the render.
        if (zachowajNazwe && z.PrintOrExport != rwPodsumowanie) {
            plik = WolnaNazwaPliku(plik);
            uwagi << zapiszWynik(id_rc, { plik }, Variant::NullValue());
            zapowiedziany = true;
        }
        const QString cel = plik;
        int odpowiedzNadpisania = 0;
        QString tekst;
        uruchom(&tekst, z.pt_to_list, Application, 0, ZadanieSilnika(z), 0, true, &plik,
            &odpowiedzNadpisania, false, nullptr, 1, podglad ? twOknoLubDrukarka : twPlik, format,
            zachowajNazwe);
        if (!m_bladObslugi.isEmpty())
            throw vcl::Exception(m_bladObslugi);
        if (!tekst.isEmpty()) {
            przyczyna = PrzyczynaWyniku(tekst);
            // A file not written is named by the file the job meant when the engine names none.
            if (przyczyna->kod == KodPrzyczyny::NieZapisano
                && !przyczyna->wartosci.count(QStringLiteral("plik")))
                przyczyna->wartosci[QStringLiteral("plik")] = rtl::NativePath(cel);
        } else if (podglad) {
            sukces = PokazPodglad();
        } else {
            for (const QString &p : plik.split(SeparatorPlikow, Qt::SkipEmptyParts))
                pliki << rtl::NativePath(p);
            // A quote would split the list the queue gets back.
            if (std::any_of(pliki.begin(), pliki.end(),
                    [](const QString &p) { return p.contains(ZnakListyPlikow); }))
                throw vcl::Exception(TekstZParametrami(
                    QStringLiteral("Resstrings_IDS_raport_niedozwolony_znak"), plik, nullptr));
            // A file the engine names but did not write whole is no result: the engine's
            // writers commit only complete files, so an empty or missing one failed.
            sukces
                = !pliki.isEmpty() && std::all_of(pliki.begin(), pliki.end(), [](const QString &p) {
                      const QFileInfo plik(p);
                      return plik.isFile() && plik.size() > 0;
                  });
            if (!sukces) {
                const QString nazwa = rtl::NativePath(cel.isEmpty() ? plik : cel);
                przyczyna = Przyczyna(KodPrzyczyny::NieZapisano,
                    QStringLiteral("Nie zapisano w całości pliku \"%1\"").arg(nazwa));
                przyczyna->wartosci[QStringLiteral("plik")] = nazwa;
            } else if (z.PrintOrExport == rwPodsumowanie)
                wynik = ZapiszWygenerowany(z, pliki.constFirst());
        }
    } catch (const std::exception &e) {
        // The component's error raised through the engine is told by its cause as a returned one.
        const auto *bazy = dynamic_cast<const EOleException *>(&e);
        if (const auto *skladnika = dynamic_cast<const ECrpeError *>(&e))
            przyczyna = PrzyczynaZBledu(*skladnika);
        else
            przyczyna = Przyczyna(bazy && BazaZablokowana(*bazy) ? KodPrzyczyny::BazaZablokowana
                                                                 : KodPrzyczyny::Wyjatek,
                QString::fromUtf8(e.what()));
        sukces = false;
        pliki.clear();
    }
    if (przyczyna) {
        // A report file that is not there is why, whatever the engine met for want of it.
        if (!z.ReportName.isEmpty() && !FileExists(ZadanieSilnika(z).ReportName)) {
            przyczyna->kod = KodPrzyczyny::BrakRaportu;
            przyczyna->wartosci[QStringLiteral("raport")] = z.ReportName;
        }
        // The engine runs a copy of the definition: the user knows it by the job's name.
        if (przyczyna->kod == KodPrzyczyny::PlikPozaRaportem && !z.ReportName.isEmpty())
            przyczyna->wartosci[QStringLiteral("raport")] = z.ReportName;
        // The queue's row shows the last log line: a person reads it.
        Log(OpisPrzyczyny(*przyczyna));
    }
    m_wZadaniu = false;
    if (sukces && !pliki.isEmpty())
        uwagi << zapiszWynik(id_rc, pliki, Variant(wynik.isEmpty() ? QStringLiteral("OK") : wynik));
    else if (zapowiedziany)
        uwagi << usunZapowiedz(id_rc);
    uwagi.removeAll(QString());
    if (przyczyna) {
        // debug.log keeps the details in the job's one line: the component's own words where
        // the engine gave its error's cause, and what failed beside it (the same lock, mostly).
        uwagi.prepend(SlowaSkladnika(*przyczyna));
        uwagi.removeDuplicates();
        ZapiszDebugLog(QStringLiteral("StartKM_rpt\\report_process"),
            QStringLiteral("TRaportForm::WykonajZadanie"), 0,
            QStringLiteral("%1 (%2): %3")
                .arg(z.ReportName)
                .arg(z.Id_rc)
                .arg(uwagi.join(QStringLiteral("; "))));
    } else {
        for (const QString &uwaga : uwagi)
            ZapiszDebugLog(QStringLiteral("StartKM_rpt\\report_process"),
                QStringLiteral("TRaportForm::WykonajZadanie"), 0,
                QStringLiteral("%1: %2").arg(id_rc).arg(uwaga));
    }
    if (odpowiedz) {
        WyslijTekst(
            odpowiedz, WM_RAPORT_START, listaPlikow(pliki) + QStringLiteral("\r\n") + z.ReportName);
        WyslijTekst(odpowiedz, WM_RAPORT_KONIEC,
            !sukces               ? QString()
                : wynik.isEmpty() ? QStringLiteral("OK")
                                  : wynik);
        SendMessage(odpowiedz, WM_RAPORT_KONIEC, sukces ? 1 : 0, LPARAM(id_rc));
        // The queue has taken an export's results before the send returned; only a preview
        // stays, for the queue's window to hold. A job this process could not even read holds
        // no report either.
        if (z.PrintOrExport != 0 || !wczytane) {
            m_wynikiWyslane = true;
            Koniec();
        }
    }
    return sukces;
}

QString TRaportForm::ZapiszWygenerowany(const CRXmlParams &z, const QString &plik)
{
    // The file waits for the user's approval in the queue's summary.
    auto q = std::make_unique<TADOQuery>(nullptr);
    q->SetConnection(PobierzBaze());
    q->SQL()->SetText(QStringLiteral("insert into szablon_raportow_wygenerowane "
                                     "(sciezka, eksport, data_dodania) values (:s, 1, getdate())"));
    q->Parameters()->ParamByName(QStringLiteral("s"))->SetValue(Variant(plik));
    q->ExecSQL();
    QString dokument;
    QXmlStreamWriter xml(&dokument);
    xml.writeStartElement(QStringLiteral("Szablony"));
    xml.writeStartElement(QStringLiteral("Szablon"));
    xml.writeAttribute(QStringLiteral("nazwa"), z.Tytul);
    xml.writeStartElement(QStringLiteral("Plik"));
    xml.writeAttribute(QStringLiteral("ExportFileName"), plik);
    xml.writeAttribute(QStringLiteral("status_zatwierdzenia"), QStringLiteral("2"));
    xml.writeAttribute(QStringLiteral("nazwa_raportu"), z.Nazwa.isEmpty() ? z.ReportName : z.Nazwa);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    return dokument;
}

bool TRaportForm::PokazPodglad()
{
    // The engine leaves its window hidden in this one; it fills this window, which the queue's
    // preview window holds on the desktop.
    TForm *okno = oknoPodgladu(Application);
    if (!okno)
        return false;
    okno->SetParent(this);
    okno->SetBorderStyle(bsNone);
    okno->SetWindowState(wsNormal);
    okno->SetAlign(alClient);
    okno->SetVisible(true);
    return true;
}

HWND TRaportForm::OknoNadawcy(LPARAM uchwyt)
{
    return win::FindWindowByHandle(win::MessageSenderProcessId(), reinterpret_cast<HWND>(uchwyt));
}

void TRaportForm::ObsluzKomunikat(TMessage &m)
{
    switch (m.Msg) {
    case WM_RAPORT_START:
        // One job per process; the reply window is a handle of the queue's process. A process
        // started before its job was known learns its id only now.
        if (!m_zadanie) {
            SetHint(m_tytul.section(QLatin1Char('_'), 0, 0) + QLatin1Char('_')
                + QString::number(int(m.WParam)));
            WykonajZadanie(int(m.WParam), OknoNadawcy(m.LParam));
        }
        return;
    case WM_RAPORT_ZAMKNIJ:
        Koniec();
        return;
    case WM_RAPORT_PYTANIE:
        vcl::stacking::OnTopElsewhere(m.WParam != 0);
        return;
    case WM_OKNO_ZAMKNIJ:
        // The report's close button or Esc: the queue's preview window holding the report
        // closes, and with it this process; a report nobody holds ends here.
        if (m_rodzic && IsWindow(m_rodzic))
            PostMessage(m_rodzic, WM_OKNO_ZAMKNIJ, 0, 0);
        else
            Koniec();
        return;
    case WM_RAPORT_RODZIC:
        m_rodzic = OknoNadawcy(m.LParam);
        // The embedding window holds this window on the desktop by its native id.
        if (QGuiApplication::platformName() == QLatin1String("xcb") && Widget())
            m.Result = LRESULT(Widget()->winId());
        if (m_rodzic && m_zadanie) {
            WyslijTekst(m_rodzic, WM_RAPORT_TYTUL, m_zadanie->Tytul);
            WyslijTekst(m_rodzic, WM_RAPORT_ROZMIAR, m_zadanie->ReportName);
        }
        return;
    case WM_RAPORT_ROZMIAR:
    case WM_RAPORT_AKTYWUJ:
        if (m.Msg == WM_RAPORT_AKTYWUJ && m.WParam == 1) {
            Show();
            // Shown at its own size: the caption again lets the embedding window fit it.
            if (m_rodzic && m_zadanie)
                WyslijTekst(m_rodzic, WM_RAPORT_TYTUL, m_zadanie->Tytul);
        }
        return;
    case WM_COPYDATA: {
        // The engine's messages to a person become log lines of the job while it is generated:
        // nobody sees this process's windows then. A preview left open is the user's window:
        // the box shows in front of it and its answer goes back.
        QString tekst;
        if (m.WParam != UserMessageText || !win::CopyDataText(m.LParam, &tekst))
            return;
        TForm *podglad = m_wZadaniu ? nullptr : oknoPodgladu(Application);
        if (podglad && podglad->Showing()) {
            const auto *blok = reinterpret_cast<const COPYDATASTRUCT *>(m.LParam);
            m.Result
                = MessageBoxW(podglad->Handle(), tekst, Application->Title(), UINT(blok->dwData));
        } else {
            Log(tekst);
        }
        return;
    }
    default:
        break;
    }
    if (m_poprzedniaProc)
        m_poprzedniaProc(m);
}
