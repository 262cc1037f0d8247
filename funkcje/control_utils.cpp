/*
 * Collects helpers for forms, controls and the desktop: a scoped lock of the main form, temporary
 * rerouting of button clicks, value access for lists and combos, focus tests, text fitting, folder
 * choice and a check of the installed PDF reader. TAutoReleaseLock and sNoFocused change shared
 * state and put it back, the first in its destructor, the second when PrzywrocZdarzenia is called.
 * The list and combo helpers treat the object attached to an item as its value, so they match by
 * pointer and not by text. The PDF check takes the program found by programOpening and passes its
 * version data to isOldAdobeReader.
 */
#include "funkcje/control_utils.h"

#include "funkcje/drawing.h"
#include "funkcje/file_version.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/shared_file.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/typinfo.h"
#include "platform/vdx/vdxcontrols.h"
#include "platform/vdx/vdxedits.h"
#include "platform/win/messages.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace {

// In the VCL these two classes are not windowed controls, so a click on them does not take the
// focus from the editor being typed in.
bool isRoutedButton(const TControl *c)
{
    return qobject_cast<const TSpeedButton *>(c) || qobject_cast<const TToolButton *>(c);
}

} // namespace

TAutoReleaseLock::TAutoReleaseLock()
{
    TForm *main = Application ? Application->MainForm() : nullptr;
    // A main form that is already disabled is left alone. With nested locks only the outermost one
    // changes the form and cursors, and so only that one restores them.
    if (!main || !main->Enabled())
        return;
    m_aktywny = true;
    m_kursorEkranu = Screen->Cursor();
    m_kursorFormy = main->Cursor();
    Screen->SetCursor(crHourGlass);
    main->SetCursor(crHourGlass);
    main->SetEnabled(false);
}

TAutoReleaseLock::~TAutoReleaseLock()
{
    // The main form is looked up again because it may have gone while the lock was held.
    TForm *main = Application ? Application->MainForm() : nullptr;
    if (!main || !m_aktywny)
        return;
    Screen->SetCursor(m_kursorEkranu);
    main->SetCursor(m_kursorFormy);
    main->SetEnabled(true);
}

void sNoFocused::PodmienZdarzenia(TWinControl *rodzic, TNotifyEvent zdarzenie, bool flaga)
{
    for (int i = 0; i < rodzic->ControlCount(); ++i) {
        TControl *c = rodzic->Controls(i);
        // A skipped control takes its whole subtree with it, since this comes before the
        // recursion. Controls already saved are passed over so that a second call cannot store the
        // replacement handler as the original.
        if (m_pominiete.count(c) || m_zapisane.count(c))
            continue;
        if (auto *w = qobject_cast<TWinControl *>(c))
            PodmienZdarzenia(w, zdarzenie, flaga);
        // Buttons without a handler are left as they are, so they do not start reacting to clicks.
        if (isRoutedButton(c) && c->OnClick) {
            m_zapisane[c] = Saved { c, sParams { c->OnClick, flaga } };
            c->OnClick = zdarzenie;
        }
    }
}

void sNoFocused::Pomin(TControl *kontrolka)
{
    // Must be called before PodmienZdarzenia; a button already rerouted stays rerouted.
    m_pominiete[kontrolka] = true;
}

sNoFocused::sParams sNoFocused::ZnajdzZdarzenie(TComponent *przycisk) const
{
    // Lets the replacement handler find a button's original handler and flag. A null or unknown
    // button gives default parameters.
    if (!przycisk)
        return sParams();
    const auto it = m_zapisane.find(przycisk);
    return it == m_zapisane.end() ? sParams() : it->second.params;
}

void sNoFocused::PrzywrocZdarzenia()
{
    for (auto &[key, saved] : m_zapisane) {
        if (saved.przycisk && isRoutedButton(saved.przycisk))
            saved.przycisk->OnClick = saved.params.zdarzenie;
    }
    // The skip marks go as well, so Pomin has to be called again before the next rerouting.
    m_pominiete.clear();
    m_zapisane.clear();
}

void UstawWartoscCheckList(TVDXCheckListBox *lista, TObject *obiekt, bool dodaj)
{
    TStrings *items = lista->Items();
    // An added item gets an empty caption, and an object already listed is not added twice. This
    // overload only sets checks and ignores a null object.
    if (dodaj && obiekt && items->IndexOfObject(obiekt) < 0)
        items->AddObject(QString(), obiekt);
    const int index = obiekt ? items->IndexOfObject(obiekt) : -1;
    if (index >= 0)
        lista->SetChecked(index, true);
}

void UstawWartoscCheckList(TVDXCheckListBox *lista, std::deque<TObject *> obiekty, bool dodaj)
{
    // Old checks are cleared first, so the result is the given set and not a union. With B checked
    // among A, B and C, passing {A, C} leaves A and C checked.
    for (int i = 0; i < lista->Items()->Count(); ++i)
        lista->SetChecked(i, false);
    for (TObject *obiekt : obiekty)
        UstawWartoscCheckList(lista, obiekt, dodaj);
}

std::deque<TObject *> ZwrocWartoscCheckList(TVDXCheckListBox *lista)
{
    // The result follows the order of the list, not the order in which items were checked.
    std::deque<TObject *> wynik;
    for (int i = 0; i < lista->Items()->Count(); ++i) {
        if (lista->Checked(i))
            wynik.push_back(static_cast<TObject *>(lista->Items()->Objects(i)));
    }
    return wynik;
}

void UstawZakresFloatEdit(
    TVDXFloatEdit *edycja, int miejsca, long double minimum, long double maksimum)
{
    // A null edit is ignored, so callers may pass a control that was not created.
    if (!edycja)
        return;
    edycja->SetDecimals(miejsca);
    edycja->SetMinValue(minimum);
    edycja->SetMaxValue(maksimum);
}

void UstawBoundLabel(TVDXBoundLabel *etykieta, const QString &tekst)
{
    etykieta->SetCaption(tekst);
    etykieta->Font()->SetName(QStringLiteral("Segoe UI"));
    etykieta->SetLabelLayout(1);
    etykieta->SetIndent(2);
    etykieta->SetActive(true);
}

void UstawBoundLabelNaglowek(TVDXBoundLabel *etykieta, const QString &tekst, int maksSzerokosc)
{
    etykieta->SetCaption(tekst);
    etykieta->Font()->SetColor(rgb(32, 111, 175));
    etykieta->Font()->SetName(QStringLiteral("Segoe UI"));
    // Bold is added to the current style, so italic or underline set earlier survives.
    etykieta->Font()->SetStyle(etykieta->Font()->Style() + TFontStyles { fsBold });
    etykieta->SetLabelLayout(4);
    etykieta->SetMaxWidth(maksSzerokosc);
    etykieta->SetActive(true);
}

void UstawWartoscComboBox(TVDXComboBoxnew *combo, TObject *obiekt, bool dodaj, const QString &tekst)
{
    TStrings *items = combo->Items();
    if (dodaj && obiekt && items->IndexOfObject(obiekt) < 0)
        items->AddObject(tekst, obiekt);
    // A null object selects the first item that has no object attached, such as an entry meaning
    // no choice. If nothing matches, the index is -1 and the selection is cleared.
    combo->SetItemIndex(items->IndexOfObject(obiekt));
}

TObject *ZwrocWartoscComboBox(TVDXComboBoxnew *combo)
{
    // Null means either that nothing is selected or that the selected item has no object; the
    // caller cannot tell the two apart.
    const int index = combo->ItemIndex();
    return index < 0 ? nullptr : static_cast<TObject *>(combo->Items()->Objects(index));
}

int CzyWymagany(TComponent *kontrolka)
{
    // The property is looked up by name, so this works for any component class. A component that
    // does not publish it counts as 0, which is also the answer for null.
    if (!kontrolka || !IsPublishedProp(kontrolka, QStringLiteral("Wymagany")))
        return 0;
    return GetPropValue(kontrolka, QStringLiteral("Wymagany")).toInt();
}

int ZwrocTag(TObject *obiekt)
{
    // Null and objects that are not controls give 0, the same as a control whose tag is 0.
    auto *control = qobject_cast<TControl *>(obiekt);
    return control ? int(control->Tag()) : 0;
}

int UstawSzerokoscListyCombo(TWinControl *combo, int szerokosc)
{
    // The list is made no narrower than the combo less 23 pixels, then limited by the screen's
    // right edge, and 30 is added when the width is sent. A combo 150 wide near the left edge,
    // asked for 90, gives max(90, 127) = 127 and sends 157.
    int w = std::max(szerokosc, combo->Width() - 23);
    const int x = combo->ClientToScreen(TPoint(0, 0)).X;
    if (x + w > Screen->Width() - 23)
        w = Screen->Width() - x - 23;
    return int(combo->Perform(CB_SETDROPPEDWIDTH, WPARAM(w + 30), 0));
}

void DopasujSzerokoscListyCombo(TVDXComboBox *combo)
{
    TCanvas canvas;
    // The measuring canvas needs the combo's own font, or the widths would not fit what is drawn.
    // An empty list measures 0 and falls back to the width taken from the combo.
    canvas.SetFont(combo->Font());
    int widest = 0;
    for (int i = 0; i < combo->Items()->Count(); ++i)
        widest = std::max(widest, canvas.TextWidth(combo->Items()->Strings(i)));
    UstawSzerokoscListyCombo(combo, widest);
}

bool CzyMoznaUstawicFokus(TControl *kontrolka, bool pomijajWidocznosc)
{
    // Every ancestor is tested too, because a control on a disabled panel or hidden page cannot
    // take the focus even if its own flags are set. A null control skips the loop and gives true,
    // so callers test for null themselves.
    for (TControl *c = kontrolka; c; c = c->Parent()) {
        if (c->ComponentState().Contains(csLoading) || !c->Enabled()
            || (!pomijajWidocznosc && !c->Visible()))
            return false;
    }
    return true;
}

bool CzyComboMaFokus(TComponent *korzen)
{
    // The search follows ownership, not parenthood, and goes down into owned components such as
    // frames. The root itself is not tested.
    for (int i = 0; i < korzen->ComponentCount(); ++i) {
        TComponent *c = korzen->Components(i);
        if (auto *combo = qobject_cast<TVDXComboBox *>(c); combo && combo->Focused())
            return true;
        if (CzyComboMaFokus(c))
            return true;
    }
    return false;
}

void SkrocTekstDoSzerokosci(QString &tekst, int, int maksSzerokosc)
{
    // The width is measured in this fixed font at 96 pixels per inch, so the limit must be meant
    // for text drawn the same way.
    TCanvas canvas;
    canvas.Font()->SetPixelsPerInch(96);
    canvas.Font()->SetName(QStringLiteral("Segoe UI"));
    canvas.Font()->SetSize(7);
    canvas.Font()->SetQuality(fqDefault);
    canvas.Font()->SetPitch(fpDefault);
    QString shown = tekst;
    // Each turn drops one more character and measures again with the dots included: "Warszawa"
    // becomes "Warszaw...", then "Warsza...". The loop stops at the latest when the text is used
    // up, leaving only the dots. Text that already fits is returned unchanged.
    while (canvas.TextWidth(shown) > maksSzerokosc && !tekst.isEmpty()) {
        tekst.chop(1);
        shown = tekst + QStringLiteral("...");
    }
    tekst = shown;
}

bool CzyWindowsXP()
{
    OSVERSIONINFOEX info {};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionEx(&info))
        return false;
    // Version 5.2 is shared by the 64-bit XP and by server systems; the workstation test keeps the
    // servers out.
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 5
        && (info.dwMinorVersion == 1 || info.dwMinorVersion == 2)
        && info.wProductType == VER_NT_WORKSTATION;
}

bool CzyWindowsVista()
{
    OSVERSIONINFO info {};
    info.dwOSVersionInfoSize = sizeof(info);
    // True for every major version from 6 up, so for systems later than Vista as well.
    return GetVersionEx(&info) && info.dwMajorVersion > 5;
}

QString WybierzKatalog(HWND, const QString &tytul, const QString &poczatkowy)
{
    QFileDialog dlg;
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    dlg.setWindowTitle(tytul);
    // A starting folder that does not exist is ignored, and the dialog opens in its default one.
    if (!poczatkowy.isEmpty() && CzyKatalogIstnieje(poczatkowy))
        dlg.setDirectory(rtl::NativePath(poczatkowy));
    dlg.setWindowModality(Qt::ApplicationModal);

    QStringList pliki;
    const int result = vcl::RunFileDialog(
        dlg, QStringLiteral("TBrowseForFolder"), QString(), pliki, dlg.directory().absolutePath());
    // value(0) gives an empty string when the dialog returned no path, and callers get an empty
    // string for every outcome without a usable folder.
    const QString chosen = pliki.value(0);
    // Only a folder of the file system counts as a choice.
    if (result != mrOk || chosen.isEmpty() || !QFileInfo(chosen).isDir())
        return QString();
    return chosen;
}

bool CzyKatalogIstnieje(const QString &sciezka)
{
    // Clears a code left by an earlier call, which the switch below would otherwise take for this
    // path's.
    SetLastError(ERROR_SUCCESS);
    // For "D:\dane" this first asks about a folder directly on drive D. The answer is dropped;
    // what matters is the error code the call may leave behind for the switch.
    if (sciezka.size() >= 2 && sciezka[0].isLetter() && sciezka[1] == QLatin1Char(':'))
        DirectoryExists(sciezka.left(1) + QStringLiteral(":\\sama_literka\\"));
    const bool exists = DirectoryExists(sciezka);
    // The listed codes override the answer of DirectoryExists; with any other code that answer
    // stands.
    switch (GetLastError()) {
    case 67:
    case 53:
    case 161:
    case 21:
    case 15:
        return false;
    default:
        return exists;
    }
}

bool CzyStaryAdobeReader()
{
    try {
        const QString test = rtl::HostPath(QStringLiteral("test.pdf"));
        // Made only where nothing is, not even a link: the folder may be one others write.
        if (const int fd
            = rtl::OpenRegularFile(QFile::encodeName(test), O_WRONLY | O_CREAT | O_EXCL);
            fd >= 0)
            ::close(fd);
        // No registered program and unreadable version data both end in "no", so true needs a
        // reader that was actually identified.
        const QString program = funkcje::programOpening(QStringLiteral("application/pdf"));
        if (program.isEmpty())
            return false;
        TFileInfo info;
        WyczyscInformacjeOPliku(&info);
        if (CzytajInformacjeOPliku(program, &info) == -1)
            return false;
        return funkcje::isOldAdobeReader(info);
    } catch (...) {
        // A question about the desktop: any failure answers "no".
        return false;
    }
}

namespace funkcje {

QString programOpening(const QString &mimeType)
{
    // An empty variable counts as unset, as the XDG base directory rules require. The user's
    // directory comes before the system ones in both lists built below.
    const auto dirsOf = [](const char *variable, const QString &fallback) {
        const QString value = qEnvironmentVariable(variable);
        return (value.isEmpty() ? fallback : value).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    };
    const QString home = QDir::homePath();
    const QStringList configDirs = dirsOf("XDG_CONFIG_HOME", home + QStringLiteral("/.config"))
        + dirsOf("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    const QStringList dataDirs = dirsOf("XDG_DATA_HOME", home + QStringLiteral("/.local/share"))
        + dirsOf("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));

    // The desktop files named for the type, by the precedence the desktop itself uses.
    QStringList candidates;
    // Each call appends to the candidates, so the order of the calls is the precedence. A file
    // that cannot be opened adds nothing.
    const auto read = [&](const QString &file, const QString &section) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return;
        bool inSection = false;
        for (const QByteArray &raw : f.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(QLatin1Char('[')))
                inSection = line == section;
            else if (inSection && line.startsWith(mimeType + QLatin1Char('=')))
                candidates
                    += line.mid(mimeType.size() + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        }
    };
    const QString defaults = QStringLiteral("[Default Applications]");
    for (const QString &d : configDirs)
        read(d + QStringLiteral("/mimeapps.list"), defaults);
    for (const QString &d : dataDirs) {
        read(d + QStringLiteral("/applications/mimeapps.list"), defaults);
        read(d + QStringLiteral("/applications/defaults.list"), defaults);
    }
    // Read last, so a program that merely declares support for the type is used only if no
    // configured default leads to one.
    for (const QString &d : dataDirs)
        read(d + QStringLiteral("/applications/mimeinfo.cache"), QStringLiteral("[MIME Cache]"));

    for (const QString &desktop : candidates) {
        // Directories are tried in order for each candidate, so a desktop file in the user's
        // directory wins over a system one of the same name.
        for (const QString &d : dataDirs) {
            QFile f(d + QStringLiteral("/applications/") + desktop);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &raw : f.readAll().split('\n')) {
                const QString line = QString::fromUtf8(raw).trimmed();
                if (!line.startsWith(QLatin1String("Exec=")))
                    continue;
                // Keeps only the command itself: "Exec=/usr/bin/viewer %U" gives
                // "/usr/bin/viewer".
                QString program = line.mid(5).section(QLatin1Char(' '), 0, 0);
                program.remove(QLatin1Char('"'));
                // A bare name is searched for on the PATH. If it is not found the string becomes
                // empty and the search goes on; an absolute path is returned without checking that
                // the file exists.
                if (!QFileInfo(program).isAbsolute())
                    program = QStandardPaths::findExecutable(program);
                if (!program.isEmpty())
                    return program;
            }
        }
    }
    return QString();
}

bool isOldAdobeReader(const TFileInfo &info)
{
    // The whole product name must match, ignoring case, so a reader with any other name is never
    // reported as old.
    if (info.ProductName.compare(QLatin1String("Adobe Reader"), Qt::CaseInsensitive) != 0)
        return false;
    // A version without a separator gives no major number: that is no old reader either.
    int major = -1, minor = 0;
    short release = 0;
    try {
        RozbijNumerWydania(info.ProductVersion, &major, &minor, &release);
    } catch (const vcl::Exception &) {
        return false;
    }
    // Major versions 0 to 10 count as old: 10.1 gives true and 11.0 gives false. The starting
    // value of -1 marks a version from which no major number was read.
    return major >= 0 && major <= 10;
}

} // namespace funkcje
