#include "report/repengine/export_report.h"

#include "funkcje/control_utils.h"
#include "funkcje/host_modules.h"
#include "funkcje/host_settings.h"
#include "funkcje/translation.h"
#include "platform/crpe/crpe.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/messages.h"
#include "report/repengine/export_config.h"
#include "report/repengine/generated_files_form.h"
#include "report/repengine/preview_window.h"
#include "report/repengine/question_dialog.h"
#include "report/repengine/report_layout.h"
#include "report/repengine/report_texts.h"
#include "report/repengine/report_utils.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QStandardPaths>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace {

const FormatEksportu kFormaty[] = {
    { 0, "pdf", "Resstrings_IDS_plik_pdf", 0 },
    { 1, "xls", "Resstrings_IDS_plik_xls", 5 },
    { 2, "csv", "Resstrings_IDS_plik_csv", 12 },
    { 3, "html", "Resstrings_IDS_plik_htm", 4 },
    { 4, "xml", "Resstrings_IDS_plik_xml", 14 },
    { 5, "rtf", "Resstrings_IDS_plik_rtf", 10 },
};

QString Cudzyslow(const QString &sciezka)
{
    return QLatin1Char('"') + rtl::NativePath(sciezka) + QLatin1Char('"');
}

} // namespace

const FormatEksportu &PobierzFormatEksportu(unsigned format)
{
    return format < std::size(kFormaty) ? kFormaty[format] : kFormaty[0];
}

QString WstawPrzyrostek(const QString &nazwa, const QString &przyrostek)
{
    const qsizetype kropka = nazwa.lastIndexOf(QLatin1Char('.'));
    if (kropka < 0)
        return nazwa + przyrostek;
    const QString rozszerzenie = nazwa.mid(kropka);
    return QString(nazwa).replace(rozszerzenie, przyrostek + rozszerzenie, Qt::CaseSensitive);
}

QString WolnaNazwaPliku(const QString &nazwa)
{
    if (!FileExists(nazwa))
        return nazwa;
    const QString folder = ExtractFilePath(nazwa);
    const QString rozszerzenie = ExtractFileExt(nazwa);
    QString rdzen = ExtractFileName(nazwa);
    if (!rozszerzenie.isEmpty())
        rdzen.remove(rdzen.indexOf(rozszerzenie), rozszerzenie.size());
    for (int n = 1;; ++n) {
        const QString kandydat
            = folder + rdzen + QLatin1Char('_') + QString::number(n) + rozszerzenie;
        if (!FileExists(kandydat))
            return kandydat;
    }
}

QString NazwaCzesci(const QString &nazwa, const QString &czesc)
{
    static const QString kRmkpp = QStringLiteral("ROZ_RMKPP");
    if (nazwa.contains(kRmkpp))
        return QString(nazwa).replace(kRmkpp, kRmkpp + czesc);
    return WstawPrzyrostek(nazwa, czesc);
}

bool PrzepiszCsv(const QString &plik, bool pustePole)
{
    QFile f(rtl::NativePath(plik));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray bajty = f.readAll();
    f.close();
    // The sequences are plain ASCII: the UTF-8 text (with its byte-order mark and line ends)
    // changes nowhere else.
    if (pustePole)
        bajty.replace("\t\" \"\" \"\t", ";");
    bajty.replace('\t', ';');
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bajty) == bajty.size();
}

bool PolaczPdf(const QString &nazwa, const QStringList &czesci, int sekundy)
{
    if (czesci.isEmpty())
        return true;
    const QString narzedzie = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (narzedzie.isEmpty())
        return false;
    const QString tymczasowy = nazwa + QStringLiteral("tmp");
    DeleteFile(tymczasowy);
    QString argumenty = QStringLiteral(" --empty --pages ") + Cudzyslow(nazwa);
    for (const QString &c : czesci)
        argumenty += QLatin1Char(' ') + Cudzyslow(c);
    argumenty += QStringLiteral(" -- ") + Cudzyslow(tymczasowy);
    // qpdf ends with 3 when it wrote the file but had warnings about the input.
    const int kod = UruchomIPoczekaj(narzedzie, argumenty, sekundy, true);
    if ((kod != 0 && kod != 3) || FileSizeOf(tymczasowy) <= 0) {
        DeleteFile(tymczasowy);
        return false;
    }
    // One step: the main file is either as exported or joined, never half-copied.
    if (std::rename(QFile::encodeName(rtl::NativePath(tymczasowy)).constData(),
            QFile::encodeName(rtl::NativePath(nazwa)).constData())
        != 0) {
        DeleteFile(tymczasowy);
        return false;
    }
    return true;
}

QStringList RozdzielPliki(const QString &pliki)
{
    if (pliki.isEmpty())
        return {};
    return pliki.split(SeparatorPlikow);
}

// ---------------------------------------------------------------------------------------------
// On the report window

namespace {

QString T(const char *klucz)
{
    return PobierzTekstZasobu(QString::fromLatin1(klucz));
}

// Which items of one sub-report had their thousands separators switched off for a CSV export.
struct raport_info
{
    int podraport = 0;
    std::vector<int> pola, sumy, parametry, formuly;
};
std::vector<raport_info> g_separatory;

// While an export runs the host's main window takes no input and the cursor is the hourglass;
// both come back on every way out.
class Zajetosc
{
public:
    Zajetosc()
    {
        m_glowne = Application ? Application->MainForm() : nullptr;
        m_wlaczone = m_glowne && m_glowne->Enabled();
        if (m_glowne)
            m_glowne->SetEnabled(false);
        m_kursor = Screen ? Screen->Cursor() : crDefault;
        if (Screen)
            Screen->SetCursor(crHourGlass);
    }
    ~Zajetosc()
    {
        if (m_glowne)
            m_glowne->SetEnabled(m_wlaczone);
        if (Screen)
            Screen->SetCursor(m_kursor);
    }

private:
    TForm *m_glowne;
    bool m_wlaczone;
    TCursor m_kursor;
};

QString FolderRaportow()
{
    return VarToStr(PobierzZmienna(QStringLiteral("sciezka_raporty"), QStringLiteral("ALL")));
}

QString SkrotFirmy(const char *modul)
{
    return TylkoLiteryICyfry(SkrotFirmyDoNazwyPliku(
        PobierzZmienna(QStringLiteral("aktywna_firma"), QString::fromLatin1(modul)).toInt()));
}

QString TytulEksportu(Tcrystal_raport_form *okno)
{
    const QString opis = okno->OpisRaportu();
    if (!opis.isEmpty())
        return opis;
    return okno->Caption() + QLatin1Char('_')
        + FormatDateTime(QStringLiteral("yyymmdd_hhnnsszzz"), rtl::hooks::now());
}

// The path shortened to the label: ellipsis within twice its width, then broken into two lines
// when still wider than the label.
QString DopasujSciezke(const QString &sciezka, TLabel *etykieta)
{
    const QFontMetrics miara(etykieta->Font()->toQFont());
    const int szerokosc = etykieta->Width();
    const QString krotsza = miara.elidedText(sciezka, Qt::ElideMiddle, 2 * szerokosc);
    if (miara.horizontalAdvance(krotsza) <= szerokosc)
        return krotsza;
    int n = krotsza.size();
    while (n > 1 && miara.horizontalAdvance(krotsza.left(n)) > szerokosc)
        --n;
    return krotsza.left(n) + QLatin1Char('\n') + krotsza.mid(n);
}

void UsunZListy(QString &pliki, const QString &nazwa)
{
    QStringList lista = RozdzielPliki(pliki);
    lista.removeAll(nazwa);
    pliki = lista.join(SeparatorPlikow);
}

void DodajDoListy(QString &pliki, const QString &nazwa)
{
    QStringList lista = RozdzielPliki(pliki);
    if (!lista.contains(nazwa))
        lista << nazwa;
    pliki = lista.join(SeparatorPlikow);
}

} // namespace

void Tcrystal_raport_form::budujMenuEksportu()
{
    auto pozycja = [this](TMenuItem **pole, const char *nazwa, const char *tekst, bool widoczna) {
        auto *p = new TMenuItem(this);
        p->SetName(QString::fromLatin1(nazwa));
        p->SetCaption(QString::fromUtf8(tekst));
        p->SetVisible(widoczna);
        ExportPopupMenu->Items()->Add(p);
        *pole = p;
    };
    pozycja(&XLSPopUmMenu, "XLSPopUmMenu", "Excel (XLS)", true);
    pozycja(&CSVPopUmMenu, "CSVPopUmMenu", "Excel (CSV)", true);
    pozycja(&HTMLPopUmMenu, "HTMLPopUmMenu", "HTML", false);
    pozycja(&XMLPopUmMenu, "XMLPopUmMenu", "XML", true);
    pozycja(&RTFPopUmMenu, "RTFPopUmMenu", "RTF", true);
    XLSPopUmMenu->OnClick = [this](TObject *s) { XLSPopUmMenuClick(s); };
    CSVPopUmMenu->OnClick = [this](TObject *s) { CSVPopUmMenuClick(s); };
    HTMLPopUmMenu->OnClick = [this](TObject *s) { HTMLPopUmMenuClick(s); };
    XMLPopUmMenu->OnClick = [this](TObject *s) { XMLPopUmMenuClick(s); };
    RTFPopUmMenu->OnClick = [this](TObject *s) { RTFPopUmMenuClick(s); };
    ExportTB->OnClick = [this](TObject *s) { ExportTBClick(s); };
}

void UstawOpcjeEksportu(Tcrystal_raport_form *okno, const TInfo &info)
{
    okno->XLSPopUmMenu->SetVisible(info.XLS != 0);
    okno->XLSMailPopUmMenu->SetVisible(info.XLS != 0);
    okno->CSVPopUmMenu->SetVisible(info.CSV != 0);
    okno->CSVMailPopUmMenu->SetVisible(info.CSV != 0);
    okno->RTFPopUmMenu->SetVisible(info.RTF != 0);
    okno->RTFMailPopUmMenu->SetVisible(info.RTF != 0);
    okno->HTMLPopUmMenu->SetVisible(info.HTML);
    okno->HTMLMailPopUmMenu->SetVisible(info.HTML);
    okno->XMLPopUmMenu->SetVisible(info.XML);
    okno->XMLMailPopUmMenu->SetVisible(info.XML);
    if (info.XLS == 0 && info.CSV == 0 && info.RTF == 0 && !info.HTML && !info.XML) {
        okno->ExportTB->SetStyle(tbsButton);
        okno->ExportTB->SetDropdownMenu(nullptr);
        okno->ExportMailTB->SetStyle(tbsButton);
    }
    const int naglowki = info.PHPFOncePerReport ? 1 : 2;
    for (TCrpe *raport : { okno->CrystalRaport, okno->cr_ROZ_RWU, okno->cr_ROZ_RON })
        raport->ExportOptions()->SetExcelPageHeaders(naglowki);
}

bool EksportujWgFormatu(Tcrystal_raport_form *okno, unsigned format)
{
    okno->bladEksportu = false;
    if (okno->trybWyjscia < 2) {
        switch (format) {
        case 1:
            okno->XLSPopUmMenuClick(okno->XLSPopUmMenu);
            break;
        case 2:
            okno->CSVPopUmMenuClick(okno->CSVPopUmMenu);
            break;
        case 3:
            okno->HTMLPopUmMenuClick(okno->HTMLPopUmMenu);
            break;
        case 4:
            okno->XMLPopUmMenuClick(okno->XMLPopUmMenu);
            break;
        case 5:
            okno->RTFPopUmMenuClick(okno->RTFPopUmMenu);
            break;
        default:
            okno->ExportTBClick(okno->ExportTB);
            break;
        }
    } else {
        switch (format) {
        case 1:
            okno->XLSMailPopUmMenuClick(okno->XLSMailPopUmMenu);
            break;
        case 2:
            okno->CSVMailPopUmMenuClick(okno->CSVMailPopUmMenu);
            break;
        case 3:
            okno->HTMLMailPopUmMenuClick(okno->HTMLMailPopUmMenu);
            break;
        case 4:
            okno->XMLMailPopUmMenuClick(okno->XMLMailPopUmMenu);
            break;
        case 5:
            okno->RTFMailPopUmMenuClick(okno->RTFMailPopUmMenu);
            break;
        default:
            okno->PDFMailPopUmMenuClick(okno->PDFMailPopUmMenu);
            break;
        }
    }
    return !okno->bladEksportu;
}

void Tcrystal_raport_form::ExportTBClick(TObject *Sender)
{
    XLSPopUmMenuClick(Sender);
}
void Tcrystal_raport_form::CSVPopUmMenuClick(TObject *Sender)
{
    XLSPopUmMenuClick(Sender);
}
void Tcrystal_raport_form::HTMLPopUmMenuClick(TObject *Sender)
{
    XLSPopUmMenuClick(Sender);
}
void Tcrystal_raport_form::XMLPopUmMenuClick(TObject *Sender)
{
    XLSPopUmMenuClick(Sender);
}
void Tcrystal_raport_form::RTFPopUmMenuClick(TObject *Sender)
{
    XLSPopUmMenuClick(Sender);
}

void Tcrystal_raport_form::XLSPopUmMenuClick(TObject *Sender)
{
    unsigned format = 0;
    if (!zachowajNazwe)
        plikiWynikowe.clear();
    if (Sender == XLSPopUmMenu)
        format = 1;
    else if (Sender == CSVPopUmMenu)
        format = 2;
    else if (Sender == HTMLPopUmMenu)
        format = 3;
    else if (Sender == XMLPopUmMenu)
        format = 4;
    else if (Sender == RTFPopUmMenu)
        format = 5;
    const FormatEksportu &f = PobierzFormatEksportu(format);
    const QString rozszerzenie = QString::fromLatin1(f.rozszerzenie);
    const QString filtr = T(f.filtr);
    bladEksportu = false;
    const QString folderRaportow = FolderRaportow();

    if (zachowajNazwe) {
        QString cel = plikiWynikowe;
        if (wProcesieRaportow) {
            cel = WolnaNazwaPliku(cel);
            plikiWynikowe = cel;
        }
        EksportujRaport(cel, format, false);
    } else if (wProcesieRaportow && trybWyjscia != 0 && folderRaportow.isEmpty()) {
        const QString cel = NazwaWRepozytorium(this, rozszerzenie);
        if (EksportujRaport(cel, format, false))
            plikiWynikowe = cel;
    } else if (folderRaportow.isEmpty()) {
        ExportSaveDialog->SetDefaultExt(rozszerzenie);
        ExportSaveDialog->SetFilter(filtr);
        try {
            ExportSaveDialog->SetFileName(
                OczyscNazwePliku(TytulEksportu(this)) + QLatin1Char('.') + rozszerzenie);
        } catch (const vcl::Exception &) {
            // Only a proposal: the user names the file anyway.
        }
        odpowiedzNadpisania = ZapytajONadpisanie(this, true, false);
        if (odpowiedzNadpisania == mrAbort || odpowiedzNadpisania == mrCancel) {
            plikiWynikowe.clear();
            return;
        }
        EksportujRaport(ExportSaveDialog->FileName(), format, false);
    } else {
        const QString firma = SkrotFirmy("All");
        if (!CzyKatalogIstnieje(folderRaportow)) {
            PokazKomunikat(
                TekstZParametrami(QStringLiteral("Resstrings_IDS_NieMoznaZapisacRaportu"),
                    folderRaportow, nullptr),
                0);
            bladEksportu = true;
            return;
        }
        const QString plik
            = OczyscNazwePliku(TytulEksportu(this)) + QLatin1Char('.') + rozszerzenie;
        const QString folder = folderRaportow + QLatin1Char('\\') + firma;
        if (!CzyKatalogIstnieje(folder))
            CreateDir(folder);
        QString cel = folder + QLatin1Char('\\') + plik;
        plikiWynikowe = cel;
        if (wProcesieRaportow) {
            cel = WolnaNazwaPliku(cel);
            plikiWynikowe = cel;
            odpowiedzNadpisania = mrYesToAll;
        } else if (FileExists(cel) && odpowiedzNadpisania != mrYesToAll) {
            ExportSaveDialog->SetDefaultExt(rozszerzenie);
            ExportSaveDialog->SetFilter(filtr);
            ExportSaveDialog->SetFileName(plik);
            ExportSaveDialog->SetInitialDir(folder);
            odpowiedzNadpisania = ZapytajONadpisanie(this, trybWyjscia == 0, true);
            const QString wybrany = ExportSaveDialog->FileName();
            cel = wybrany.contains(QLatin1Char('\\')) || wybrany.contains(QLatin1Char('/'))
                ? wybrany
                : folder + QLatin1Char('\\') + wybrany;
        }
        if (odpowiedzNadpisania == mrAbort || odpowiedzNadpisania == mrCancel) {
            plikiWynikowe.clear();
            return;
        }
        EksportujRaport(cel, format, false);
    }
}

int ZapytajONadpisanie(Tcrystal_raport_form *okno, bool bezTakNaWszystkie, bool pytajOdRazu)
{
    std::unique_ptr<Tpytaj_form, void (*)(Tpytaj_form *)> pytanie(
        vcl::Create<Tpytaj_form>(Application), [](Tpytaj_form *f) { vcl::Free(f); });
    if (bezTakNaWszystkie)
        pytanie->UkryjTakNaWszystkie();
    pytanie->UstawPrzerwij();
    const QString pytanieTekst = T("Resstrings_IDS_plik_istnieje_czy_nadpisac");
    auto ustawTekst = [&](const QString &sciezka) {
        pytanie->Label1->SetCaption(
            DopasujSciezke(sciezka, pytanie->Label1) + QLatin1Char('\n') + pytanieTekst);
    };
    TSaveDialog *dialog = okno->ExportSaveDialog;
    ustawTekst(dialog->InitialDir() + QLatin1Char('\\') + dialog->FileName());

    int odpowiedz = mrNo;
    if (pytajOdRazu)
        odpowiedz = pytanie->ShowModal();
    while (odpowiedz == mrNo) {
        if (!dialog->Execute()) {
            odpowiedz = mrCancel;
            break;
        }
        const QString wybrany = dialog->FileName();
        okno->plikiWynikowe = wybrany;
        if (okno->czyRMKPP) {
            if (okno->stronyRWU != 0)
                okno->plikiWynikowe
                    += SeparatorPlikow + NazwaCzesci(wybrany, QStringLiteral("_RWU"));
            if (okno->stronyRON != 0)
                okno->plikiWynikowe
                    += SeparatorPlikow + NazwaCzesci(wybrany, QStringLiteral("_RON"));
        }
        if (FileExists(wybrany)) {
            ustawTekst(wybrany);
            odpowiedz = pytanie->ShowModal();
        } else {
            odpowiedz = mrYes;
        }
    }
    return odpowiedz;
}

QString NazwaWRepozytorium(Tcrystal_raport_form *okno, const QString &rozszerzenie)
{
    QString baza
        = VarToStr(PobierzZmienna(QStringLiteral("sciezka_dokumenty"), QStringLiteral("ALL")));
    if (!baza.isEmpty() && !baza.endsWith(QLatin1Char('\\')))
        baza += QLatin1Char('\\');
    QString plikRaportu = ExtractFileName(okno->zadanie.ReportName);
    plikRaportu = plikRaportu.left(plikRaportu.size() - ExtractFileExt(plikRaportu).size());
    const QString wzgledna = QStringLiteral("Reports\\") + SkrotFirmy("ALL") + QLatin1Char('\\')
        + FormatDateTime(QStringLiteral("yyyy-mm-dd"), rtl::hooks::now()) + QLatin1Char('\\')
        + plikRaportu;
    QString folder = baza + wzgledna;
    if (!CzyKatalogIstnieje(folder)) {
        ForceDirectories(folder);
        if (!CzyKatalogIstnieje(folder)) {
            folder = PobierzKatalogDanych(QStringLiteral("temp")) + QLatin1Char('\\') + wzgledna;
            if (!CzyKatalogIstnieje(folder))
                ForceDirectories(folder);
        }
    }
    const QString nazwa = OczyscNazwePliku(okno->OpisRaportu());
    return WolnaNazwaPliku(folder + QLatin1Char('\\') + nazwa + QLatin1Char('.') + rozszerzenie);
}

void Tcrystal_raport_form::UstawFormulyXlsCsv(bool eksport)
{
    if (ExtractFileName(zadanie.ReportName) != QLatin1String("DC_RRTIK.rpt"))
        return;
    static const char *const kEksport[] = {
        "{Command_1.ktory_rap} = 0 or not ((Previous({Command_1.ktory_rap}) = 0 and "
        "{Command_1.ktory_rap} = 1) or (Previous({Command_1.ktory_rap}) = 1 and "
        "{Command_1.ktory_rap} = 2))",
        "{Command_1.ktory_rap} = 0 or not (Previous({Command_1.ktory_rap}) = 0 and "
        "{Command_1.ktory_rap} = 1)",
        "not (Previous({Command_1.ktory_rap}) = 1 and {Command_1.ktory_rap} = 2)",
    };
    for (int i = 0; i < 3; ++i)
        CrystalRaport->FormulaByName(QStringLiteral("!xlscsv%1").arg(i + 1))
            ->SetFormula(QStringList {
                eksport ? QString::fromLatin1(kEksport[i]) : QStringLiteral("true") });
}

void Tcrystal_raport_form::WylaczSeparatoryTysiecy()
{
    g_separatory.clear();
    TCrpeSubreports *podraporty = CrystalRaport->Subreports();
    const int liczba = podraporty->Count();
    for (int i = 0; i < liczba; ++i) {
        podraporty->SetIndex(i);
        raport_info wpis;
        wpis.podraport = i;
        auto wylacz = [](auto *lista, std::vector<int> &zapamietane) {
            for (int j = 0; j < lista->Count(); ++j) {
                lista->SetIndex(j);
                auto *pozycja = lista->Item();
                TCrpeNumberFormat *liczby = pozycja->Format()->Number();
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
    podraporty->SetIndex(0);
}

void Tcrystal_raport_form::PrzywrocSeparatoryTysiecy()
{
    auto wlacz = [](auto *lista, const std::vector<int> &zapamietane) {
        for (int j : zapamietane)
            if (j < lista->Count())
                lista->Items(j)->Format()->Number()->SetUseThousandsSeparators(true);
    };
    for (const raport_info &wpis : g_separatory) {
        CrystalRaport->Subreports()->SetIndex(wpis.podraport);
        wlacz(CrystalRaport->DatabaseFields(), wpis.pola);
        wlacz(CrystalRaport->RunningTotals(), wpis.sumy);
        wlacz(CrystalRaport->ParamFields(), wpis.parametry);
        wlacz(CrystalRaport->Formulas(), wpis.formuly);
    }
    CrystalRaport->Subreports()->SetIndex(0);
}

bool Tcrystal_raport_form::EksportujRaport(QString nazwa, unsigned format, bool bezOknaPlikow)
{
    Zajetosc zajetosc;
    CrystalTimer->SetEnabled(true);
    std::vector<TCrpe *> raporty { CrystalRaport };
    if (czyRMKPP) {
        raporty.push_back(cr_ROZ_RWU);
        raporty.push_back(cr_ROZ_RON);
    }
    if (trybWyjscia != 0)
        for (TCrpe *r : raporty)
            r->LoadEngine();

    const FormatEksportu &f = PobierzFormatEksportu(format);
    for (TCrpe *r : raporty) {
        r->ExportOptions()->SetDestination(edToFile);
        r->ExportOptions()->SetFileType(f.typ);
        if (f.typ == etHTML)
            r->ExportOptions()->SetHTMLSeparatePages(false);
    }
    CrystalRaport->ExportOptions()->SetFileName(nazwa);

    // The parts' names are made once and used for the export, the list, the join and the
    // rewrite alike. A part never gets the main file's name.
    QString nazwaRWU, nazwaRON;
    if (czyRMKPP) {
        const QString folder = ExtractFilePath(nazwa), plik = ExtractFileName(nazwa);
        if (plik.contains(QLatin1String("ROZ_RMKPP"))) {
            nazwaRWU = folder + NazwaCzesci(plik, QStringLiteral("_RWU"));
            nazwaRON = folder + NazwaCzesci(plik, QStringLiteral("_RON"));
        } else if (PobierzUstawienieMain(PobierzWskUstawieniaMain(), QStringLiteral("rapToXML"))
                       .toBool()) {
            nazwaRWU = QString(nazwa).replace(
                QStringLiteral("_roz_rmkpp"), QStringLiteral("_roz_rmkpp_rwu"));
            nazwaRON = QString(nazwa).replace(
                QStringLiteral("_roz_rmkpp"), QStringLiteral("_roz_rmkpp_ron"));
        }
        if (nazwaRWU.isEmpty() || nazwaRWU == nazwa)
            nazwaRWU = WstawPrzyrostek(nazwa, QStringLiteral("_RWU"));
        if (nazwaRON.isEmpty() || nazwaRON == nazwa)
            nazwaRON = WstawPrzyrostek(nazwa, QStringLiteral("_RON"));
        cr_ROZ_RWU->ExportOptions()->SetFileName(nazwaRWU);
        cr_ROZ_RON->ExportOptions()->SetFileName(nazwaRON);
    }

    const int strona = CrystalRaport->Pages()->GetDisplayed();
    const bool listaSysR = zadanie.ReportName.contains(QLatin1String("SYS_R.rpt"));

    // What the export changes on the report is put back on every way out, so a preview that
    // stays open shows its report as before.
    struct Przywrocenie
    {
        std::function<void()> krok;
        int wyjatki = std::uncaught_exceptions();
        ~Przywrocenie() noexcept(false)
        {
            if (!krok)
                return;
            if (std::uncaught_exceptions() == wyjatki) {
                krok(); // its own error reaches the caller
                return;
            }
            try {
                krok();
            } catch (const vcl::Exception &) {
                // Already leaving with the export's error: that one is the caller's to see.
            }
        }
    } przywroc;
    if (format == 1 || format == 2) {
        UstawFormulyXlsCsv(true);
        if (format == 2) {
            WylaczSeparatoryTysiecy();
            for (TCrpe *r : raporty)
                r->SetProgressDialog(false);
        }
        przywroc.krok = [this, format, strona] {
            if (format == 2)
                PrzywrocSeparatoryTysiecy();
            UstawFormulyXlsCsv(false);
            if (trybWyjscia == 0) {
                if (strona != 0)
                    CrystalRaport->Pages()->GoToPage(int16_t(strona));
                else
                    CrystalRaport->Pages()->First();
            }
        };
    } else {
        if (format == 0 && listaSysR) {
            UkladRaportuListy(CrystalRaport, brakDrukarki, zadanie, true);
            przywroc.krok = [this] {
                UkladRaportuListy(CrystalRaport, brakDrukarki, zadanie, false);
                CrystalRaport->Refresh();
            };
        }
        for (TCrpe *r : raporty)
            r->SetProgressDialog(postepDialog);
    }

    // A file that was not written is never handed on as written.
    auto nieudany = [this] {
        plikiWynikowe.clear();
        bladEksportu = true;
        return false;
    };
    if (!CzyKatalogIstnieje(ExtractFilePath(nazwa)))
        return nieudany();
    bool wynik = false;
    if (!CzyPlikZablokowany(nazwa, true)) {
        try {
            wynik = CrystalRaport->Export();
        } catch (const ECrpeError &e) {
            if (e.ErrNo == crpeCannotWriteFile)
                PokazKomunikat(T("Resstrings_IDS_nie_mozna_nadpisac"), MB_ICONERROR);
            return nieudany();
        }
    }
    if (!wynik) {
        const int blad = CrystalRaport->LastErrNumber();
        if (blad != 545 && blad != 505 && blad != 524)
            PokazKomunikat(T("Resstrings_IDS_nie_mozna_nadpisac"), MB_ICONERROR);
        return nieudany();
    }

    if (trybWyjscia == 1 && wProcesieRaportow) {
        plikiWynikowe = nazwa;
        if (stronyRWU != 0)
            plikiWynikowe += SeparatorPlikow + nazwaRWU;
        if (stronyRON != 0)
            plikiWynikowe += SeparatorPlikow + nazwaRON;
    }
    // Parts: a failed one leaves the list (whatever order the list has), and after a failed RWU
    // the RON part is not tried. The main file stays written either way.
    auto eksportujCzesc = [](TCrpe *czesc) {
        try {
            return czesc->Export();
        } catch (const ECrpeError &e) {
            PokazKomunikat(e.Message, MB_ICONERROR);
            return false;
        }
    };
    QStringList czesci;
    if (stronyRWU != 0) {
        if (eksportujCzesc(cr_ROZ_RWU)) {
            czesci << nazwaRWU;
        } else {
            wynik = false;
            UsunZListy(plikiWynikowe, nazwaRWU);
            UsunZListy(plikiWynikowe, nazwaRON);
        }
    }
    if (wynik && stronyRON != 0) {
        if (eksportujCzesc(cr_ROZ_RON)) {
            czesci << nazwaRON;
        } else {
            wynik = false;
            UsunZListy(plikiWynikowe, nazwaRON);
        }
    }

    if (format == 0 && !czesci.isEmpty()) {
        if (PolaczPdf(nazwa, czesci)) {
            for (const QString &c : czesci)
                DeleteFile(c);
            const QStringList lista = RozdzielPliki(plikiWynikowe);
            if (lista.size() > 1)
                plikiWynikowe = lista.first();
            czesci.clear();
        } else {
            // The parts stay beside the main file, and the list names every one of them.
            if (plikiWynikowe.isEmpty())
                plikiWynikowe = nazwa;
            for (const QString &c : czesci)
                DodajDoListy(plikiWynikowe, c);
            wynik = false;
            PokazKomunikat(T("Resstrings_IDS_BladLaczeniaPDF"), MB_ICONERROR);
        }
    }

    if (format == 2 && FileExists(nazwa)) {
        PrzepiszCsv(nazwa, true);
        if (stronyRON != 0 && FileExists(nazwaRON))
            PrzepiszCsv(nazwaRON, false);
        if (stronyRWU != 0 && FileExists(nazwaRWU))
            PrzepiszCsv(nazwaRWU, false);
    }

    if (trybWyjscia == 0 && !FolderRaportow().isEmpty() && !bezOknaPlikow) {
        QStringList pliki;
        if (FileExists(nazwa))
            pliki << nazwa;
        for (const QString &c : czesci)
            if (FileExists(c))
                pliki << c;
        if (!pliki.isEmpty()) {
            std::unique_ptr<Tgeneruj_form, void (*)(Tgeneruj_form *)> okno(
                vcl::Create<Tgeneruj_form>(Application), [](Tgeneruj_form *o) { vcl::Free(o); });
            okno->pliki = pliki;
            okno->UstawPliki(int(pliki.size()));
            okno->ShowModal();
        }
    }
    if (!wynik)
        bladEksportu = true;
    return wynik;
}
