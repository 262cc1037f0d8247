/*
 * Joins the report window's export menu to the export functions of repengine and gives them a user
 * to ask. A click becomes a format number and goes, together with a DialogUser, to the export,
 * which can ask that object for a file name or attachments, have it list the written files and
 * tell it that the work starts. The file name comes from a loop between the save dialog and the
 * overwrite question. The window itself is passed as the report, so the choices made there are
 * kept in its own fields.
 */
#include "report/repengine/export_report.h"

#include "funkcje/translation.h"
#include "platform/crpe/crpe.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/messages.h"
#include "report/repengine/attachment_form.h"
#include "report/repengine/export_config.h"
#include "report/repengine/generated_files_form.h"
#include "report/repengine/preview_window.h"
#include "report/repengine/question_dialog.h"

#include <QFontMetrics>

#include <memory>

namespace {

QString T(const char *klucz)
{
    return PobierzTekstZasobu(QString::fromLatin1(klucz));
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
    // The longest beginning that fits becomes the first line, and at least one character stays, so
    // the loop ends for a very narrow label too. With a label 100 wide and a path 180 wide, a
    // break at 97 leaves about 83 for the second line.
    while (n > 1 && miara.horizontalAdvance(krotsza.left(n)) > szerokosc)
        --n;
    return krotsza.left(n) + QLatin1Char('\n') + krotsza.mid(n);
}

} // namespace

void Tcrystal_raport_form::budujMenuEksportu()
{
    // The form owns each item. The handlers are set only after all five fields are filled, since a
    // click compares its sender with them.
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
    // Stays hidden until UstawOpcjeEksportu finds HTML switched on for the report.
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
    // The file item and the mail item of a format are switched together, so both menus offer the
    // same formats. For the numeric options anything but 0 shows the item, -1 included.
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
    // With no format left to choose, the buttons become plain ones, and a click on ExportTB goes
    // through ExportTBClick as format 0.
    if (info.XLS == 0 && info.CSV == 0 && info.RTF == 0 && !info.HTML && !info.XML) {
        okno->ExportTB->SetStyle(tbsButton);
        okno->ExportTB->SetDropdownMenu(nullptr);
        okno->ExportMailTB->SetStyle(tbsButton);
    }
    repengine::applyExportOptions(*okno, info);
}

// The window must not be null here, though makeDialogUser accepts null: it is dereferenced as the
// report to export.
bool EksportujWgFormatu(Tcrystal_raport_form *okno, unsigned format)
{
    const auto uzytkownik = repengine::makeDialogUser(okno);
    return repengine::exportInFormat(*okno, format, *uzytkownik);
}

// This handler and the four after it pass Sender on unchanged, because XLSPopUmMenuClick tells the
// format from it; replacing it with another object would change the format exported.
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
    // Stays 0 when the sender is none of the five items, as with the export button itself. The
    // numbers are the ones DrukujCMR takes, where 0 is PDF.
    unsigned format = 0;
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
    const auto uzytkownik = repengine::makeDialogUser(this);
    repengine::exportToFile(*this, format, *uzytkownik);
}

bool Tcrystal_raport_form::EksportujRaport(QString nazwa, unsigned format, bool bezOknaPlikow)
{
    const auto uzytkownik = repengine::makeDialogUser(this);
    return repengine::exportReport(*this, nazwa, format, *uzytkownik, bezOknaPlikow);
}

namespace {

// Returns the user's decision, never mrNo: that answer means another name is wanted and opens the
// save dialog again. The loop ends with mrCancel when the save dialog is given up, with mrYes when
// the chosen file does not exist yet, or with whatever else the overwrite question answers.
int ZapytajONadpisanie(repengine::PreparedReport &raport, TSaveDialog *dialog,
    bool bezTakNaWszystkie, bool pytajOdRazu)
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
    // The first question is about the proposed file, so its path is put together from the dialog's
    // folder and name before anything is chosen.
    ustawTekst(dialog->InitialDir() + QLatin1Char('\\') + dialog->FileName());

    // Starting from mrNo sends a run without an immediate question straight to the save dialog.
    int odpowiedz = mrNo;
    if (pytajOdRazu)
        odpowiedz = pytanie->ShowModal();
    while (odpowiedz == mrNo) {
        if (!dialog->Execute()) {
            odpowiedz = mrCancel;
            break;
        }
        const QString wybrany = dialog->FileName();
        // Set anew in each round, so a name the user turned down leaves nothing behind. For an
        // RMKPP report every part that has pages adds its own name: with stronyRWU 2 and stronyRON
        // 0 the list holds the chosen file and its _RWU file.
        raport.plikiWynikowe = wybrany;
        if (raport.czyRMKPP) {
            if (raport.stronyRWU != 0)
                raport.plikiWynikowe
                    += SeparatorPlikow + NazwaCzesci(wybrany, QStringLiteral("_RWU"));
            if (raport.stronyRON != 0)
                raport.plikiWynikowe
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

// Answers the export's questions with dialogs. The window may be null and is not owned, so when
// given it must outlive this object.
class DialogUser : public repengine::ReportUser
{
public:
    explicit DialogUser(Tcrystal_raport_form *okno)
        : m_okno(okno)
    { }

    int chooseFile(repengine::PreparedReport &raport, const repengine::FileChoice &wybor,
        QString &plik) override
    {
        TSaveDialog *dialog = zapis();
        dialog->SetDefaultExt(wybor.rozszerzenie);
        dialog->SetFilter(wybor.filtr);
        // The dialog is used again for later questions; an empty proposal or folder leaves what it
        // held before.
        if (!wybor.propozycja.isEmpty())
            dialog->SetFileName(wybor.propozycja);
        if (!wybor.folder.isEmpty())
            dialog->SetInitialDir(wybor.folder);
        const int odpowiedz
            = ZapytajONadpisanie(raport, dialog, wybor.bezTakNaWszystkie, wybor.pytajOdRazu);
        // Read after the question, since the user may have picked another name in the loop. It is
        // filled even when the user cancelled, so the caller has to look at the answer first.
        plik = dialog->FileName();
        return odpowiedz;
    }

    bool chooseAttachments(QStringList &pliki) override { return WybierzZalaczniki(pliki); }

    void showWrittenFiles(const QStringList &pliki) override
    {
        std::unique_ptr<Tgeneruj_form, void (*)(Tgeneruj_form *)> okno(
            vcl::Create<Tgeneruj_form>(Application), [](Tgeneruj_form *o) { vcl::Free(o); });
        // The list must be in place before UstawPliki is given its length and before the modal
        // window opens.
        okno->pliki = pliki;
        okno->UstawPliki(int(pliki.size()));
        okno->ShowModal();
    }

    void exportStarting() override
    {
        // The busy timer belongs to the window, so a run without one starts none.
        if (m_okno)
            m_okno->CrystalTimer->SetEnabled(true);
    }

private:
    TSaveDialog *zapis()
    {
        if (m_okno)
            return m_okno->ExportSaveDialog;
        // Made at the first question and kept, so the folder and name of one question are still
        // there at the next.
        if (!m_zapis) {
            m_zapis = std::make_unique<TSaveDialog>(nullptr);
            m_zapis->SetName(QStringLiteral("ExportSaveDialog"));
        }
        return m_zapis.get();
    }

    Tcrystal_raport_form *m_okno;
    std::unique_ptr<TSaveDialog> m_zapis;
};

} // namespace

int ZapytajONadpisanie(Tcrystal_raport_form *okno, bool bezTakNaWszystkie, bool pytajOdRazu)
{
    // The window serves twice: as the report whose file list is updated and as the owner of the
    // save dialog.
    return ZapytajONadpisanie(*okno, okno->ExportSaveDialog, bezTakNaWszystkie, pytajOdRazu);
}

QString NazwaWRepozytorium(repengine::PreparedReport *raport, const QString &rozszerzenie)
{
    return repengine::repositoryFileName(*raport, rozszerzenie);
}

std::unique_ptr<repengine::ReportUser> repengine::makeDialogUser(Tcrystal_raport_form *okno)
{
    return std::make_unique<DialogUser>(okno);
}
