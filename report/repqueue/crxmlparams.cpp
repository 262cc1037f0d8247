#include "report/repqueue/crxmlparams.h"

#include "contract/messages.h"
#include "funkcje/database.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/shared_file.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/textfile.h"
#include "platform/vcl/forms.h"
#include "platform/win/ipc.h"
#include "platform/win/messages.h"
#include "platform/win/process.h"
#include "report/repengine/report_utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

// How long a started report process has to show its window.
constexpr unsigned kCzekanieNaOknoMs = 6000;

QString atrybut(const pugi::xml_node &node, const char *name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

int liczba(const pugi::xml_node &node, const char *name)
{
    return repqueue::LiczbaZTekstu(atrybut(node, name));
}

// The job XML comes from a Unicode column and declares UTF-8: its UTF-8 bytes are exactly what
// the writer stored, Polish letters included.
pugi::xml_parse_result parsuj(pugi::xml_document &doc, const QString &xml)
{
    const QByteArray bytes = xml.toUtf8();
    return doc.load_buffer(
        bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8);
}

} // namespace

namespace repqueue {

int LiczbaZTekstu(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool minus = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        minus = text.at(i++) == QLatin1Char('-');
    int64_t value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9');
         ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
    }
    if (minus)
        value = -value;
    return int(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

AtrybutyZadania CzytajAtrybutyZadania(const QString &xml)
{
    AtrybutyZadania a;
    pugi::xml_document doc;
    parsuj(doc, xml);
    const pugi::xml_node report = doc.child("Report");
    a.Nazwa = atrybut(report, "Nazwa");
    a.Tytul = atrybut(report, "Tytul");
    a.ReportName = atrybut(report, "ReportName");
    a.Format = liczba(report, "Format");
    a.PrintOrExport = liczba(report, "PrintOrExport");
    a.DataGeneracji = atrybut(report, "DataGeneracji");
    a.GroupStart = liczba(report, "GroupStart");
    a.pt_to_list = liczba(report, "pt_to_list");
    return a;
}

QString TytulOknaRaportu(int64_t tick, int id_rc)
{
    return QStringLiteral("RunCrystal.%1_%2").arg(tick).arg(id_rc);
}

QString SciezkaProgramuRaportow()
{
    return win::HostProgramPath(QStringLiteral("StartKM_rpt.exe"));
}

ProcesRaportu UruchomProcesRaportow(const QString &tytul)
{
    // The report process writes its results in this process's temporary folder: one made fresh
    // here reaches it through the environment.
    try {
        PobierzKatalogDanych(QStringLiteral("temp"));
    } catch (const repengine::ENotPrivateFolder &) {
        // The job says why it has none.
    }
    ProcesRaportu proces;
    proces.tytul = tytul;
    QStringList argv { SciezkaProgramuRaportow(), tytul };
    if (QCoreApplication::instance())
        argv += QCoreApplication::arguments().mid(1);
    proces.proces = win::ProcessHandle::Start(argv, true);
    proces.start = GetTickCount64();
    return proces;
}

ProcesRaportu UruchomProcesZapasowy()
{
    if (!QFileInfo::exists(SciezkaProgramuRaportow()))
        return {};
    // No job's id yet: the queue's process and a count keep the title its own.
    static std::atomic<int> licznik { 0 };
    return UruchomProcesRaportow(QStringLiteral("RunCrystal.%1.%2.%3_0")
                                     .arg(GetTickCount())
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(++licznik));
}

void ZamknijProcesZapasowy(const ProcesRaportu &proces)
{
    if (!proces.proces.IsRunning())
        return;
    const HWND okno = win::WaitForWindow(proces.tytul, proces.proces, false, kCzekanieNaOknoMs);
    if (!okno || !PostMessage(okno, WM_RAPORT_ZAMKNIJ, 0, 0))
        proces.proces.Terminate(1);
}

} // namespace repqueue

CRXmlParams::CRXmlParams(const QString &reportName)
{
    Wyczysc();
    ReportName = reportName;
}

CRXmlParams::~CRXmlParams() = default;

void CRXmlParams::Wyczysc()
{
    Parametry.clear();
    Nazwa.clear();
    Tytul.clear();
    ReportName.clear();
    FullReportName.clear();
    str_kto.clear();
    str_kto2.clear();
    NazwaPliku.clear();
    DataGeneracji = FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), rtl::hooks::now());
    Format = PrintOrExport = AktywnaFirma = Id_rc = GroupStart = pt_to_list = AllOutToXML = 0;
    MessageCase = Idu = id_jezyka = -1;
    SrcHandle = nullptr;
    IdProcesu = 0;
    Proces = {};
}

bool CRXmlParams::WczytajZadanie(int id_rc, TADOConnection *polaczenie)
{
    if (id_rc <= 0)
        return false;
    try {
        auto zapytanie = std::make_unique<TADOQuery>(nullptr);
        zapytanie->SetConnection(polaczenie ? polaczenie : PobierzBaze());
        zapytanie->SetLockType(ltReadOnly);
        zapytanie->SQL()->SetText(QStringLiteral("select xml from run_crystal where id_rc = :id_rc"));
        zapytanie->Parameters()->ParamByName(QStringLiteral("id_rc"))->SetValue(Variant(id_rc));
        if (OtworzDataSet(zapytanie.get(), false) != wobGotowe)
            throw std::runtime_error("run_crystal");
        const bool jest = !zapytanie->IsEmpty()
            && !zapytanie->FieldByName(QStringLiteral("xml"))->IsNull();
        const QString xml = jest ? zapytanie->FieldByName(QStringLiteral("xml"))->AsString()
                                 : QString();
        zapytanie->Close();
        if (!jest) {
            // Nothing of the previous job may run under this id.
            Wyczysc();
            Id_rc = id_rc;
            DodajBlad(QStringLiteral("CRXmlParams::Brak zadania [%1] w run_crystal").arg(id_rc));
            return false;
        }
        QString powod;
        const bool czytelne = CzytajXml(xml, &powod);
        Id_rc = id_rc;
        if (!czytelne)
            DodajBlad(QStringLiteral("CRXmlParams::Zadanie [%1]: %2").arg(id_rc).arg(powod));
        return czytelne;
    } catch (...) {
        Wyczysc();
        Id_rc = id_rc;
        DodajBlad(QStringLiteral("CRXmlParams::Nie można odczytać zadania [%1]").arg(id_rc));
        return false;
    }
}

bool CRXmlParams::CzytajXml(const QString &xml, QString *powod)
{
    Parametry.clear();
    pugi::xml_document doc;
    const pugi::xml_parse_result wynik = parsuj(doc, xml);
    const pugi::xml_node report = doc.child("Report");
    // The fields keep their defaults; the reason says why the job cannot run.
    QString blad;
    if (!wynik)
        blad = QStringLiteral("niepoprawny XML: %1 (znak %2)")
                   .arg(QString::fromUtf8(wynik.description()))
                   .arg(wynik.offset);
    else if (!report)
        blad = QStringLiteral("brak elementu [Report]");
    const bool czytelne = blad.isEmpty();
    if (powod)
        *powod = blad;
    ReportName = atrybut(report, "ReportName");
    Nazwa = atrybut(report, "Nazwa");
    MessageCase = liczba(report, "MessageCase");
    SrcHandle = reinterpret_cast<HWND>(intptr_t(liczba(report, "SrcHandle")));
    Idu = liczba(report, "Idu");
    id_jezyka = liczba(report, "id_jezyka");
    str_kto = atrybut(report, "str_kto");
    str_kto2 = atrybut(report, "str_kto2");
    Format = liczba(report, "Format");
    Tytul = atrybut(report, "Tytul");
    PrintOrExport = liczba(report, "PrintOrExport");
    Id_rc = liczba(report, "Id_rc");
    AktywnaFirma = liczba(report, "AktywnaFirma");
    NazwaPliku = atrybut(report, "NazwaPliku");
    DataGeneracji = atrybut(report, "DataGeneracji");
    GroupStart = liczba(report, "GroupStart");
    pt_to_list = liczba(report, "pt_to_list");
    FullReportName = atrybut(report, "FullReportName");
    AllOutToXML = liczba(report, "AllOutToXML");

    for (const pugi::xml_node &p : doc.child("Params").children()) {
        if (p.type() != pugi::node_element)
            continue;
        const QString name = atrybut(p, "name");
        const QString value = atrybut(p, "value");
        const QString pole = atrybut(p, "pole_id");
        const int typ = liczba(p, "FieldType");
        const int dummy = liczba(p, "Dummy");
        const int cp = liczba(p, "crystal_param");
        switch (typ) {
        case 0:
        case 1:
            DodajParametr(name, value, pole, dummy, cp);
            break;
        case 2: {
            int v = 0;
            if (TryStrToInt(value, v))
                DodajParametr(name, v, pole, dummy, cp);
            break;
        }
        case 4:
        case 5: {
            // Full double precision: a date-time keeps its minutes and seconds.
            double v = 0;
            if (TryStrToFloat(value, v)) {
                if (typ == 4)
                    DodajParametr(name, v, pole, dummy, cp);
                else
                    DodajParametrDaty(name, v, pole, dummy, cp);
            }
            break;
        }
        case 6:
            Parametry.push_back({name, value, pole, dummy, cp, 6});
            break;
        default:
            break;
        }
    }
    return czytelne;
}

void CRXmlParams::DodajParametr(const QString &name, const QString &value, const QString &pole_id,
                                int dummy, int crystalParam)
{
    Parametry.push_back({name, value, pole_id, dummy, crystalParam, 1});
}

void CRXmlParams::DodajParametr(const QString &name, int value, const QString &pole_id, int dummy,
                                int crystalParam)
{
    Parametry.push_back({name, QString::number(value), pole_id, dummy, crystalParam, 2});
}

void CRXmlParams::DodajParametr(const QString &name, double value, const QString &pole_id,
                                int dummy, int crystalParam)
{
    Parametry.push_back({name, FloatToStr(value), pole_id, dummy, crystalParam, 4});
}

void CRXmlParams::DodajParametrDaty(const QString &name, double value, const QString &pole_id,
                                    int dummy, int crystalParam)
{
    Parametry.push_back({name, FloatToStr(value), pole_id, dummy, crystalParam, 5});
}

bool CRXmlParams::SprawdzParametry()
{
    const auto blad = [this](const char *pole) {
        DodajBlad(QStringLiteral("CRXmlParams::Parametr [%1] nie został ustawiony")
                      .arg(QLatin1String(pole)));
        return false;
    };
    if (ReportName.isEmpty())
        return blad("ReportName");
    if (AktywnaFirma <= 0)
        return blad("AktywnaFirma");
    if (MessageCase < 0)
        return blad("MessageCase");
    if (Idu <= 0)
        return blad("Idu");
    if (id_jezyka <= 0)
        return blad("id_jezyka");
    if (str_kto.isEmpty())
        return blad("kto");
    if (ReportName == QLatin1String("DC_CARDVIEW.rpt") && str_kto2.isEmpty())
        return blad("kto2");
    return true;
}

void CRXmlParams::DodajBlad(const QString &text)
{
    if (!m_bledy)
        m_bledy = std::make_unique<QStringList>();
    if (!m_bledy->contains(text))
        m_bledy->append(text);
}

void CRXmlParams::ZapiszLog()
{
    if (!m_bledy)
        return;
    TStringList lista;
    for (const QString &linia : *m_bledy)
        lista.Add(linia);
    // The folder may be one others write: a name taken already (by a link, say) is not written
    // through, the next tick's is tried.
    const DWORD tick = GetTickCount();
    for (DWORD i = 0; i < 100; ++i) {
        const QString plik
            = QDir::current().filePath(QStringLiteral("logCRXmlParams%1.log").arg(tick + i));
        if (rtl::WriteNewTextFile(plik, lista.Text(), rtl::TextEncoding::Ansi)
            || (errno != EEXIST && !rtl::IsNotRegular(errno)))
            return;
    }
}

int CRXmlParams::UruchomRaport(HWND *okno, ProcesRaportu *zapas)
{
    *okno = nullptr;
    if (!SprawdzParametry())
        return urBrakParametrow;
    // Without a private runtime folder no report process's window can be found.
    const QString bezFolderu = win::RuntimeFolderRefusal();
    if (!bezFolderu.isEmpty()) {
        DodajBlad(bezFolderu);
        return urBrakOkna;
    }
    if (zapas && zapas->Jest()) {
        const ProcesRaportu proces = std::exchange(*zapas, {});
        IdProcesu = proces.proces.Pid();
        Proces = proces.proces.Name();
        *okno = PrzekazZadanie(proces);
        if (*okno)
            return urUruchomiony;
        // It ended before its job came: the job gets a process of its own.
        if (Przerwij && Przerwij()) {
            IdProcesu = 0;
            Proces = {};
            return urBrakOkna;
        }
    }
    if (!QFileInfo::exists(repqueue::SciezkaProgramuRaportow())) {
        IdProcesu = 0;
        Proces = {};
        DodajBlad(QStringLiteral("Nie znaleziono pliku [StartKM_rpt.exe]"));
        return urBrakProgramu;
    }
    const ProcesRaportu proces
        = repqueue::UruchomProcesRaportow(repqueue::TytulOknaRaportu(GetTickCount(), Id_rc));
    IdProcesu = proces.proces.Pid();
    Proces = proces.proces.Name();
    if (!proces.Jest()) {
        DodajBlad(QStringLiteral("Nie można uruchomić [StartKM_rpt.exe]"));
        return urBladStartu;
    }
    *okno = PrzekazZadanie(proces);
    if (!*okno) {
        DodajBlad(QStringLiteral("Nie można znaleźć okna [StartKM_rpt.exe]"));
        return urBrakOkna;
    }
    return urUruchomiony;
}

HWND CRXmlParams::PrzekazZadanie(const ProcesRaportu &proces)
{
    // The process shows its window once it is ready for the job; the wait wakes as it does, and
    // ends as the process does.
    const HWND znalezione = win::WaitForWindow(proces.tytul, proces.proces, false,
        kCzekanieNaOknoMs, [this] { return Przerwij && Przerwij(); });
    if (znalezione && PostMessage(znalezione, WM_RAPORT_START, WPARAM(Id_rc), LPARAM(SrcHandle)))
        return znalezione;
    // A hidden process whose window never showed would run on unseen.
    proces.proces.Terminate(1);
    return nullptr;
}
