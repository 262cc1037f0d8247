#include "funkcje/messages.h"

#include "contract/messages.h"
#include "funkcje/file_version.h"
#include "funkcje/message_box.h"
#include "funkcje/translation.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/win/ipc.h"
#include "platform/win/messages.h"

#include <optional>

namespace {

const QString kProduct = QStringLiteral("Kolmar");
const QString kReportProcess = QStringLiteral("StartKM_rpt.exe");

// The report process cannot wait for a person while it generates a job: its main window takes
// the text instead. Where it holds a window the user works in (a queued preview), that window
// shows the box itself (the block carries the box's type) and the main window gives back the
// answer. The answer, or nothing when this is not the report process.
std::optional<int> handOffToReportWindow(const QString &tekst, UINT typ)
{
    if (!CzyProgramRaportowy() || !Application || !Application->MainForm())
        return std::nullopt;
    const HWND main = Application->MainForm()->Handle();
    if (!main)
        return std::nullopt;
    const LRESULT odpowiedz = win::SendCopyDataText(main, UserMessageText, tekst, typ);
    return odpowiedz > 0 ? int(odpowiedz) : IDOK;
}

} // namespace

int PokazKomunikat(const QString &tekst, UINT typ, HWND wlasciciel)
{
    QString caption = kProduct;
    HWND owner = nullptr;
    if (Application) {
        owner = Application->Handle();
        caption = Application->Title();
    }
    if (wlasciciel)
        owner = wlasciciel;
    if (const std::optional<int> odpowiedz = handOffToReportWindow(tekst, typ))
        return *odpowiedz;
    return MessageBoxW(owner, tekst, caption, typ);
}

int Komunikat(HWND wlasciciel, const wchar_t *tekst, UINT typ)
{
    return PokazKomunikat(tekst ? QString::fromWCharArray(tekst) : QString(), typ, wlasciciel);
}

int Komunikat(HWND wlasciciel, const QString &tekst, UINT typ)
{
    return PokazKomunikat(tekst, typ, wlasciciel);
}

int KomunikatNaWierzchu(const QString &tekst, UINT typ)
{
    return PokazKomunikat(tekst, typ | MB_TOPMOST, nullptr);
}

int KomunikatBlad(const QString &tekst)
{
    return PokazKomunikat(tekst, MB_TOPMOST | MB_ICONERROR, nullptr);
}

int KomunikatOstrzezenie(const QString &tekst)
{
    return PokazKomunikat(tekst, MB_TOPMOST | MB_ICONWARNING, nullptr);
}

int KomunikatInformacja(HWND wlasciciel, const QString &tekst)
{
    return PokazKomunikat(tekst, MB_TOPMOST | MB_ICONINFORMATION, wlasciciel);
}

bool CzyProgramRaportowy()
{
    if (!Application)
        return false;
    // The running program stays what it is; its version block is read once, not at every
    // report and message of a job.
    static const bool raportowy = PobierzNazweWewnetrzna(Application->ExeName()) == kReportProcess;
    return raportowy;
}

void PokazWyjatek(const QString &prefix, vcl::Exception *e)
{
    if (e) {
        e->Message = prefix + e->Message;
        Application->ShowException(e);
        return;
    }
    vcl::Exception own(prefix);
    Application->ShowException(&own);
}

QString TekstBleduZapisu(int numer)
{
    return PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_ZapisZmianBlad2")) + QLatin1Char(' ')
        + PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_NrBledu")) + QLatin1Char(' ')
        + QString::number(numer);
}

void PokazBladZapisu(int numer)
{
    Komunikat(Application->Handle(), TekstBleduZapisu(numer), MB_ICONEXCLAMATION);
}

int PokazOknoKomunikatu(const QString &tekst, const QString &tytul, int typ, bool autoSzerokosc)
{
    if (typ == 3)
        return -1;
    TMessageBox box(Application, tekst, tytul, typ);
    if (autoSzerokosc)
        box.UstawAutoSzerokosc(true);
    return box.Pokaz();
}
