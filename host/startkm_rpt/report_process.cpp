#include "host/startkm_rpt/report_process.h"

#include "report/repqueue/crxmlparams.h"
#include "report/repqueue/queue_messages.h"

#include "funkcje/database.h"
#include "platform/ado/adodb.h"
#include "platform/crpe/crpe.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/extctrls.h"
#include "platform/win/ipc.h"
#include "platform/win/messages.h"
#include "report/repengine/report_logon.h"
#include "report/repengine/report_utils.h"

#include <QDir>
#include <QFileInfo>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QXmlStreamWriter>

#include <cstdlib>
#include <unistd.h>

using namespace repqueue;

namespace {

// Keeps its parent widget the size of the widget it watches.
class WypelnienieOkna : public QObject
{
public:
    explicit WypelnienieOkna(QWidget *wypelniajacy) : QObject(wypelniajacy) {}

protected:
    bool eventFilter(QObject *obserwowany, QEvent *zdarzenie) override
    {
        if (zdarzenie->type() == QEvent::Resize)
            if (auto *w = qobject_cast<QWidget *>(parent()))
                w->setGeometry(QRect(QPoint(0, 0), static_cast<QWidget *>(obserwowany)->size()));
        return false;
    }
};

// The job's Format as the component's export type, and the file extension.
struct Eksport { int typ; const char *rozszerzenie; };
Eksport eksportFormatu(int format)
{
    switch (format) {
    case 1: return {etExcel, "xls"};
    case 2: return {etSeparatedValues, "csv"};
    case 3: return {etHTML, "html"};
    case 4: return {etXML, "xml"};
    case 5: return {etRTF, "rtf"};
    default: return {etPDF, "pdf"};
    }
}

} // namespace

TRaportForm::TRaportForm(TComponent *owner, const QString &tytul) : TForm(owner), m_tytul(tytul)
{
    SetName(QStringLiteral("RaportForm"));
}

TRaportForm::~TRaportForm()
{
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
    // process has gone. Its results would reach nobody, so the process ends at once.
    m_straznik = std::thread([this, odpowiedz] {
        std::unique_lock lock(m_straznikMutex);
        while (!m_straznikKoniec) {
            lock.unlock();
            const bool jest = IsWindow(odpowiedz);
            lock.lock();
            if (!jest && !m_straznikKoniec)
                std::_Exit(0);
            m_straznikCv.wait_for(lock, std::chrono::milliseconds(500));
        }
    });
}

void TRaportForm::AfterConstruction()
{
    TForm::AfterConstruction();
    SetCaption(m_tytul);
    SetClientWidth(800);
    SetClientHeight(600);
    m_poprzedniaProc = WindowProc;
    WindowProc = [this](TMessage &m) { ObsluzKomunikat(m); };
    m_raport = new TCrpe(this);
    // The queue that waits for this process may end first: then nobody will ask it to close.
    // A process whose job never comes (its queue gave up on it) does not wait for good either.
    m_straz = new TTimer(this);
    m_straz->SetInterval(1000);
    m_straz->OnTimer = [this](TObject *) {
        if (m_odpowiedz ? !IsWindow(m_odpowiedz) : ++m_bezZadania >= CzasNaZadanie)
            Koniec();
    };
    // The queue finds this window by its title, from its own process.
    win::SetWindowFindable(reinterpret_cast<HWND>(Handle()), true);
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

bool TRaportForm::WykonajZadanie(int id_rc, HWND odpowiedz)
{
    m_odpowiedz = odpowiedz;
    PilnujKolejki(odpowiedz);
    m_zadanie = std::make_unique<CRXmlParams>(QString());
    CRXmlParams &z = *m_zadanie;
    bool sukces = false;
    QString pliki;
    QString wynik;
    try {
        if (!z.WczytajZadanie(id_rc, nullptr))
            throw vcl::Exception(QStringLiteral("Brak zadania %1").arg(id_rc));
        Status(z.Tytul);
        m_raport->SetReportName(rtl::HostPath(QStringLiteral("dane\\Raporty\\") + z.ReportName));
        ZalogujRaport(m_raport, PobierzBaze());
        for (const SParametry &p : z.Parametry) {
            // Parameters the report does not know are the writer's business, not an error.
            if (m_raport->ParamFields()->IndexOf(p.name) >= 0)
                m_raport->ParamByName(p.name)->SetCurrentValue(p.value);
            else if (m_raport->Formulas()->IndexOf(p.name) >= 0)
                m_raport->FormulaByName(p.name)->SetFormula(QStringLiteral("\"%1\"").arg(p.value));
        }
        Log(QStringLiteral("%1: %2").arg(z.ReportName, z.Tytul));
        if (z.PrintOrExport == 0) {
            // The title stays: the queue holds this window by it.
            m_raport->SetWindowParent(this);
            sukces = m_raport->Show();
            UlozPodglad();
        } else {
            const Eksport e = eksportFormatu(z.Format);
            QString plik = z.NazwaPliku;
            if (plik.isEmpty())
                plik = QFileInfo(z.ReportName).completeBaseName() + QLatin1Char('_')
                    + QString::number(id_rc);
            if (QFileInfo(plik).suffix().isEmpty())
                plik += QLatin1Char('.') + QLatin1String(e.rozszerzenie);
            if (QFileInfo(plik).isRelative())
                plik = QDir(KatalogWynikow()).filePath(plik);
            m_raport->ExportOptions()->SetFileType(e.typ);
            m_raport->ExportOptions()->SetFileName(plik);
            sukces = m_raport->Export();
            pliki = QLatin1Char('"') + plik + QLatin1Char('"');
            if (sukces && z.PrintOrExport == 3)
                wynik = ZapiszWygenerowany(z, plik);
        }
        if (m_raport->LastErrNumber() == crpeNoData) {
            Log(QStringLiteral("NO_DATA"));
            sukces = false;
        }
    } catch (const std::exception &e) {
        Log(QString::fromUtf8(e.what()));
        sukces = false;
    }
    if (odpowiedz) {
        WyslijTekst(odpowiedz, WM_RAPORT_START,
                    pliki + QStringLiteral("\r\n") + z.ReportName);
        WyslijTekst(odpowiedz, WM_RAPORT_KONIEC,
                    !sukces ? QString() : wynik.isEmpty() ? QStringLiteral("OK") : wynik);
        SendMessage(odpowiedz, WM_RAPORT_KONIEC, sukces ? 1 : 0, LPARAM(id_rc));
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

void TRaportForm::UlozPodglad()
{
    // The preview fills the window, whatever size its embedding window gives it.
    QWidget *podglad = m_raport ? m_raport->ReportWindow() : nullptr;
    if (!podglad)
        return;
    podglad->setGeometry(QRect(QPoint(0, 0), ClientWidget()->size()));
    if (!podglad->property("wypelnia").toBool()) {
        podglad->setProperty("wypelnia", true);
        ClientWidget()->installEventFilter(new WypelnienieOkna(podglad));
    }
}

HWND TRaportForm::OknoNadawcy(LPARAM uchwyt)
{
    return win::FindWindowByHandle(win::MessageSenderProcessId(), reinterpret_cast<HWND>(uchwyt));
}

void TRaportForm::ObsluzKomunikat(TMessage &m)
{
    switch (m.Msg) {
    case WM_RAPORT_START:
        // One job per process; the reply window is a handle of the queue's process.
        if (!m_zadanie)
            WykonajZadanie(int(m.WParam), OknoNadawcy(m.LParam));
        return;
    case WM_RAPORT_ZAMKNIJ:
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
    case WM_COPYDATA:
        // The queue sends this window no blocks.
        return;
    default:
        break;
    }
    if (m_poprzedniaProc)
        m_poprzedniaProc(m);
}
