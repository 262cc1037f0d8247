/*
 * Builds the preview window around the PreparedReport it inherits from and steers the report
 * through preparation, display, re-layout and closing. PrzygotujRaport hands the caption and run
 * steps to prepareWindowReport; the run step shows the reports, embeds their views and counts the
 * pages. Panel2 stays disabled until the pages are counted, and FormClose reads that state to
 * decide whether to close the jobs. A timer holds the report buttons back while a job is running.
 * The host's main window learns by message of titles, closing and records to edit.
 */
#include "report/repengine/preview_window.h"

#include "funkcje/database.h"
#include "funkcje/edition.h"
#include "funkcje/host_modules.h"
#include "funkcje/host_settings.h"
#include "funkcje/messages.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/crpe/crpe.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/imglist.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxedits.h"
#include "platform/win/library.h"
#include "platform/win/messages.h"
#include "platform/win/registry.h"
#include "platform/win/virtual_keys.h"
#include "report/repengine/printing.h"
#include "report/repengine/report_layout.h"
#include "report/repengine/report_logon.h"
#include "report/repengine/report_preparation.h"
#include "report/repengine/report_texts.h"
#include "report/repengine/report_utils.h"
#include "report/repengine/viewer_embedding.h"

#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrinterInfo>

namespace {

QString T(const char *klucz)
{
    return PobierzTekstZasobu(QString::fromLatin1(klucz));
}

// Null without an application or a main form, so callers test it before sending and otherwise
// leave the message out.
HWND oknoHosta()
{
    TForm *glowne = Application ? Application->MainForm() : nullptr;
    return glowne ? glowne->Handle() : nullptr;
}

// Lets waiting messages run inside the current call. A click or a close request can be handled
// here, so the window's state has to be consistent before it is called.
void przetworzKomunikaty()
{
    if (Application)
        Application->ProcessMessages();
}

// The tool-bar images: first, previous, next, last, print, the six formats, send, portrait,
// landscape, real size, page width, whole page, close. The icon theme's pictures where it has
// them, as the lists take theirs; the rest drawn here in the same manner.
QStringList nazwyWMotywie(int indeks)
{
    // Row numbers are the image indices of the tool buttons, 0 to 17, and are not checked; a row
    // inserted in the middle would shift every later picture. Rows 12 and 13 have no names, so
    // obrazekPaska draws the two sheets.
    static const char *const nazwy[][3] = {
        { "go-first", nullptr, nullptr },
        { "go-previous", nullptr, nullptr },
        { "go-next", nullptr, nullptr },
        { "go-last", nullptr, nullptr },
        { "document-print", nullptr, nullptr },
        { "document-save-as", nullptr, nullptr },
        { "x-office-spreadsheet", nullptr, nullptr },
        { "text-csv", "x-office-spreadsheet", nullptr },
        { "text-html", nullptr, nullptr },
        { "text-xml", "text-x-generic", nullptr },
        { "application-rtf", "gnome-mime-application-rtf", "x-office-document" },
        { "mail-message-new", "mail-forward", nullptr },
        { nullptr, nullptr, nullptr },
        { nullptr, nullptr, nullptr },
        { "zoom-original", nullptr, nullptr },
        { "zoom-fit-width", nullptr, nullptr },
        { "zoom-fit-best", "view-fullscreen", nullptr },
        { "window-close", nullptr, nullptr },
    };
    QStringList wynik;
    // Rows are padded to three with null pointers, which are skipped. The names keep their order,
    // the preferred one first.
    for (const char *n : nazwy[indeks])
        if (n)
            wynik << QString::fromLatin1(n);
    return wynik;
}

// A sheet of paper, upright or turned, with the lines of its text.
void rysujKartke(QPainter &p, const QRectF &kartka, const QColor &kolor)
{
    p.setPen(QPen(kolor, 1.5));
    p.setBrush(Qt::white);
    p.drawRect(kartka);
    p.setPen(QPen(kolor, 1));
    // Lines start 4 below the top edge and stop 2 above the bottom one. The upright sheet of image
    // 12 runs from 2.5 to 21.5, so its lines fall at 6.5, 9.5, 12.5, 15.5 and 18.5.
    for (qreal y = kartka.top() + 4; y < kartka.bottom() - 2; y += 3)
        p.drawLine(QPointF(kartka.left() + 3, y), QPointF(kartka.right() - 3, y));
}

// A magnifying glass over what the zoom gives: the page at its size, its width, all of it.
void rysujLupe(QPainter &p, int indeks, const QColor &kolor)
{
    // Page width gets a sheet 21 wide and 13 high, which leaves room for the arrows on both sides;
    // the other two zooms share an upright one of 13 by 17.
    rysujKartke(p, indeks == 15 ? QRectF(5.5, 6.5, 21, 13) : QRectF(9.5, 3.5, 13, 17), kolor);
    p.setPen(QPen(kolor, 1.5));
    if (indeks == 15) {
        // Arrows to both edges.
        p.drawLine(QPointF(2, 13), QPointF(30, 13));
        p.drawLine(QPointF(2, 13), QPointF(5, 10));
        p.drawLine(QPointF(2, 13), QPointF(5, 16));
        p.drawLine(QPointF(30, 13), QPointF(27, 10));
        p.drawLine(QPointF(30, 13), QPointF(27, 16));
        return;
    }
    if (indeks == 16) {
        // Corners around the whole sheet.
        for (const QPointF &r :
            { QPointF(7, 1.5), QPointF(25, 1.5), QPointF(7, 22.5), QPointF(25, 22.5) }) {
            // Both strokes point inwards, towards the middle at (16, 12): from (25, 22.5) they end
            // at (22, 22.5) and (25, 19.5).
            const qreal dx = r.x() < 16 ? 3 : -3, dy = r.y() < 12 ? 3 : -3;
            p.drawLine(r, r + QPointF(dx, 0));
            p.drawLine(r, r + QPointF(0, dy));
        }
        return;
    }
    // What is left is index 14. The fill is partly transparent, so the text lines stay visible
    // through the lens; the handle starts at (18.5, 14.5), just outside the circle of radius 6
    // around (14, 10).
    p.setBrush(QColor(255, 255, 255, 160));
    p.drawEllipse(QPointF(14, 10), 6, 6);
    p.setPen(QPen(kolor, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(18.5, 14.5), QPointF(24, 20));
}

QImage obrazekPaska(int indeks, bool szary, bool aktywny)
{
    // The size has to match the 32 by 24 that budujObrazki gives the lists. The fill comes first
    // because a new QImage holds undefined pixels.
    QImage obraz(32, 24, QImage::Format_ARGB32_Premultiplied);
    obraz.fill(Qt::transparent);
    QPainter p(&obraz);
    p.setRenderHint(QPainter::Antialiasing);
    // The 22-pixel theme picture is centred by the offset (5, 1): 5 + 22 + 5 is 32 and 1 + 22 + 1
    // is 24. It takes precedence over drawing and does not depend on aktywny, so the normal and
    // hot lists get the same picture.
    const QImage zMotywu = vcl::ThemeImage(nazwyWMotywie(indeks), 22, szary);
    if (!zMotywu.isNull()) {
        p.drawImage(QPoint(5, 1), zMotywu);
        return obraz;
    }
    // Grey is tested first and wins over the hot colour.
    const QColor kolor
        = szary ? QColor(160, 160, 160) : aktywny ? QColor(206, 35, 65) : QColor(26, 92, 144);
    switch (indeks) {
    case 12:
        rysujKartke(p, QRectF(9.5, 2.5, 13, 19), kolor);
        break;
    case 13:
        rysujKartke(p, QRectF(6.5, 5.5, 19, 13), kolor);
        break;
    case 17:
        p.setPen(QPen(szary ? kolor : QColor(190, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 6), QPointF(22, 18));
        p.drawLine(QPointF(22, 6), QPointF(10, 18));
        break;
    case 14:
    case 15:
    case 16:
        rysujLupe(p, indeks, kolor);
        break;
    default:
        break;
    }
    return obraz;
}

TToolButton *przycisk(
    Tcrystal_raport_form *okno, TToolBar *pasek, const char *nazwa, int obrazek, int lewa)
{
    // The window owns the button, while the bar is its parent. The left edge is set before the
    // parent, so the button has its place when it joins the bar; an obrazek of -1 leaves the image
    // index at its default.
    auto *b = new TToolButton(okno);
    b->SetName(QString::fromLatin1(nazwa));
    b->SetLeft(lewa);
    b->SetParent(pasek);
    if (obrazek >= 0)
        b->SetImageIndex(obrazek);
    return b;
}

TToolButton *separator(Tcrystal_raport_form *okno, TToolBar *pasek, int lewa)
{
    auto *b = new TToolButton(okno);
    b->SetStyle(tbsSeparator);
    b->SetLeft(lewa);
    b->SetWidth(8);
    b->SetParent(pasek);
    return b;
}

TToolBar *pasek(
    Tcrystal_raport_form *okno, TWinControl *rodzic, const char *nazwa, TAlign wyrownanie)
{
    auto *p = new TToolBar(okno);
    p->SetName(QString::fromLatin1(nazwa));
    p->SetAlign(wyrownanie);
    p->SetParent(rodzic);
    p->SetButtonWidth(36);
    p->SetButtonHeight(30);
    // The three lists must exist by now, which is why the constructor calls budujObrazki before
    // budujKontrolki.
    p->SetImages(okno->ilToBaRaportyStd);
    p->SetDisabledImages(okno->ilToBaRaportySzare);
    p->SetHotImages(okno->ilToBaRaportyAktyw);
    return p;
}

TPanel *panel(Tcrystal_raport_form *okno, TWinControl *rodzic, const char *nazwa, TAlign wyrownanie,
    int szerokosc)
{
    auto *p = new TPanel(okno);
    p->SetName(QString::fromLatin1(nazwa));
    p->SetBevelOuter(bvNone);
    // Emptied after SetName, because the VCL carries a new name over into a caption that still
    // equals the old one, and the panel would show it.
    p->SetCaption(QString());
    p->SetAlign(wyrownanie);
    p->SetWidth(szerokosc);
    p->SetParent(rodzic);
    return p;
}

// Orientation has a flag of its own, as a report with the RWU and RON parts keeps that button off
// when the others come on.
void ustawPrzyciskiPaska(Tcrystal_raport_form *okno, bool wlaczone, bool orientacja)
{
    okno->DrukujTB->SetEnabled(wlaczone);
    okno->ExportTB->SetEnabled(wlaczone);
    okno->ExportMailTB->SetEnabled(wlaczone);
    okno->Close_rap->SetEnabled(wlaczone);
    okno->Orientation->SetEnabled(orientacja);
}

bool czyOknoMDI(const Tcrystal_raport_form *okno)
{
    return okno->FormStyle() == fsMDIChild;
}

} // namespace

// A report that is shown: the main report and its parts in their page views, the parts' pages
// counted as shown; paging starts on the first page.
void repengine::showWindowReport(Tcrystal_raport_form *okno)
{
    if (okno->trybWyjscia == twOknoLubDrukarka) {
        okno->CrystalRaport->Show();
        if (okno->czyRMKPP) {
            // The parts are shown so that their views exist and then hidden, which leaves the main
            // report in sight at the start.
            for (TCrpe *czesc : { okno->cr_ROZ_RWU, okno->cr_ROZ_RON }) {
                czesc->Show();
                czesc->HideWindow();
            }
            // A count of 0 is the decision of prepareParts that the part has nothing to print;
            // counting again would bring its pages back into the sequence.
            if (okno->stronyRON != 0)
                okno->stronyRON = okno->cr_ROZ_RON->Pages()->Count();
            if (okno->stronyRWU != 0)
                okno->stronyRWU = okno->cr_ROZ_RWU->Pages()->Count();
        }
    }
    okno->biezacaStrona = 1;
}

// ---- construction ----

Tcrystal_raport_form::Tcrystal_raport_form(TComponent *Owner)
    : TForm(Owner)
    , repengine::PreparedReport(this)
    , m_podglady(std::make_unique<repengine::ViewerHooks>(this))
{
    // The form base is constructed before PreparedReport, so this window can own the three report
    // components, and they exist before this body runs.
    SetName(UniqueFormName(Owner, QStringLiteral("crystal_raport_form")));
    SetClientWidth(900);
    SetClientHeight(600);
    SetShowHint(true);
    Font()->SetName(QStringLiteral("Segoe UI"));
    Font()->SetSize(8);

    budujObrazki();
    budujKontrolki();

    for (TCrpe *raport : { CrystalRaport, cr_ROZ_RWU, cr_ROZ_RON })
        raport->SetWindowParent(this);
    CrystalRaport->wOnStopEvent = [this](TObject *s, bool &c) { CrystalRaportwOnStopEvent(s, c); };
    CrystalRaport->wOnDrillGroup = [this](TObject *s, const QStringList &g, int t, bool &c) {
        CrystalRaportwOnDrillGroup(s, g, t, c);
    };
    CrystalRaport->wOnDrillHyperLink = [this](TObject *s, const QString &l, bool &c) {
        CrystalRaportwOnDrillHyperLink(s, l, c);
    };
    cr_ROZ_RWU->wOnStopEvent = [this](TObject *s, bool &c) { cr_ROZ_RWUwOnStopEvent(s, c); };
    cr_ROZ_RON->wOnStopEvent = [this](TObject *s, bool &c) { cr_ROZ_RONwOnStopEvent(s, c); };

    CrystalTimer = new TTimer(this);
    CrystalTimer->SetName(QStringLiteral("CrystalTimer"));
    // Off until PrzygotujRaport has dealt with a report meant for the window; from then on it asks
    // four times a second until the job is done.
    CrystalTimer->SetEnabled(false);
    CrystalTimer->SetInterval(250);
    CrystalTimer->OnTimer = [this](TObject *s) { CrystalTimerTimer(s); };

    ExportPopupMenu = new TPopupMenu(this);
    ExportPopupMenu->SetName(QStringLiteral("ExportPopupMenu"));
    MailPopupMenu = new TPopupMenu(this);
    MailPopupMenu->SetName(QStringLiteral("MailPopupMenu"));
    ExportTB->SetDropdownMenu(ExportPopupMenu);
    ExportSaveDialog = new TSaveDialog(this);
    ExportSaveDialog->SetName(QStringLiteral("ExportSaveDialog"));
    budujMenuEksportu();
    budujMenuPoczty();

    kasuj = new TADOCommand(this);
    kasuj->SetName(QStringLiteral("kasuj"));
    kasuj->SetCommandText(QStringLiteral("delete from dummy\r\nwhere kto = :kto"));
    // The key is declared as wide text of up to 50 characters instead of being deduced from the
    // value. The connection comes later, in deleteStagedRows.
    if (TParameter *kto = kasuj->Parameters()->FindParam(QStringLiteral("kto"))) {
        kto->SetDataType(ftWideString);
        kto->SetSize(50);
    }
    ADOQuery1 = new TADOQuery(this);
    ADOQuery1->SetName(QStringLiteral("ADOQuery1"));
    ADOQuery2 = new TADOQuery(this);
    ADOQuery2->SetName(QStringLiteral("ADOQuery2"));
    ADOXML = new TADODataSet(this);
    ADOXML->SetName(QStringLiteral("ADOXML"));

    OnClose = [this](TObject *s, TCloseAction &a) { FormClose(s, a); };
    OnDestroy = [this](TObject *s) { FormDestroy(s); };
    OnResize = [this](TObject *s) { FormResize(s); };

    // The edition with its own colours recolours the normal and the hot images.
    if (CzyAplikacjaZUVO()) {
        // The grey list is left out, so disabled buttons keep their grey.
        for (TImageList *lista : { ilToBaRaportyStd, ilToBaRaportyAktyw }) {
            const bool aktywna = lista->Name().contains(QLatin1String("Aktyw"));
            for (int i = lista->Count() - 1; i >= 0; --i) {
                QImage obraz = lista->Image(i);
                // Recolouring touches the local QImage, so the picture has to be put back with
                // Replace.
                PrzekolorujBitmape(obraz, obraz.height(), obraz.width(), aktywna);
                lista->Replace(i, obraz);
            }
        }
    }

    zamykanie = false;
    czyRMKPP = false;
    zachowajNazwe = false;
    stronyRON = stronyRWU = stronyGlowne = 0;
    // True from the start and cleared at the end of prepareWindowReport, so the window counts as
    // being prepared before its first run too.
    przygotowanie = true;

    // The previous procedure is kept for two uses: ProceduraOkna passes on what it does not
    // handle, and FormClose puts it back.
    poprzedniaProceduraOkna = WindowProc;
    WindowProc = [this](TMessage &m) { ProceduraOkna(m); };

    SetCaption(T("Resstrings_IDS_trwa_gen"));
    PierwszaStronaTB->SetHint(T("Resstrings_IDS_pierw_st"));
    PoprzedniaStronaTB->SetHint(T("Resstrings_IDS_pop_st"));
    NastepnaStronaTB->SetHint(T("Resstrings_IDS_next_st"));
    OstatniaStronaTB->SetHint(T("Resstrings_IDS_last_st"));
    MemoStronaZ->SetHint(T("Resstrings_IDS_go_to"));
    DrukujTB->SetHint(T("Resstrings_IDS_Quintor__wizual_unit__drukuj"));
    ExportTB->SetHint(T("Resstrings_IDS_exp_rap"));
    ExportMailTB->SetHint(T("Resstrings_IDS_send_mail"));
    ZoomNormalTB->SetHint(T("Resstrings_IDS_resize"));
    ZoomSzerokoscTB->SetHint(T("Resstrings_IDS_rozciag"));
    ZoomCalaTB->SetHint(T("Resstrings_IDS_cala_str"));
    Close_rap->SetHint(T("Resstrings_IDS_close_rap"));
    // The design's picture is the upright sheet; preparation sets both for the report's paper.
    Orientation->SetHint(T("Resstrings_IDS_ChildCyfra__podglad_unit__pion"));

    // Goes through the OnClick handler, so it has to follow budujKontrolki, where the handler is
    // attached.
    ZoomNormalTB->Click();
    // Items 0 to 18 are percentages; 19 and 20 are the whole page and the page width, whose fixed
    // Polish texts give way to the translated ones. Both numbers depend on the list in
    // budujKontrolki.
    ZoomComboBox->Items()->SetStrings(19, T("Resstrings_IDS_cala_str"));
    ZoomComboBox->Items()->SetStrings(20, T("Resstrings_IDS_szer"));
    // The prompt stands in the field as real text, grey and italic from budujKontrolki. The same
    // words become the hint and replace the fixed one set there.
    szukany_tekst->SetText(T("Resstrings_IDS_epc__eksport_do_kontroli_unit__Label3"));
    szukany_tekst->SetHint(szukany_tekst->Text());
    zamkniecieObsluzone = false;

    wNawigacji = false;
    CrystalRaport->WindowButtonBar()->SetAllowDrillDown(true);
}

void Tcrystal_raport_form::budujObrazki()
{
    struct Lista
    {
        // The address of the member to fill, so that one loop can build all three lists.
        TImageList **pole;
        const char *nazwa;
        bool szara, aktywna;
    };
    for (const Lista &l : { Lista { &ilToBaRaportyStd, "ilToBaRaportyStd", false, false },
             Lista { &ilToBaRaportySzare, "ilToBaRaportySzare", true, false },
             Lista { &ilToBaRaportyAktyw, "ilToBaRaportyAktyw", false, true } }) {
        auto *lista = new TImageList(this);
        lista->SetName(QString::fromLatin1(l.nazwa));
        lista->SetSize(32, 24);
        // The count must match the rows of nazwyWMotywie, and the order of adding is the numbering
        // that SetImageIndex uses.
        for (int i = 0; i < 18; ++i)
            lista->AddImage(obrazekPaska(i, l.szara, l.aktywna));
        *l.pole = lista;
    }
}

void Tcrystal_raport_form::budujKontrolki()
{
    Panel2 = panel(this, this, "Panel2", alTop, 0);
    Panel2->SetHeight(34);
    // Blocks all controls on the bar at once until showWindowPages has a page count.
    Panel2->SetEnabled(false);

    // The bars and panels line up from the left in the order they are placed.
    ToolBar1 = pasek(this, Panel2, "ToolBar1", alLeft);
    ToolBar1->SetWidth(3 * 36);
    AnimacjaTB = przycisk(this, ToolBar1, "AnimacjaTB", -1, 0);
    AnimacjaTB->SetVisible(false);
    AnimacjaTB->SetEnabled(false);
    PierwszaStronaTB = przycisk(this, ToolBar1, "PierwszaStronaTB", 0, 36);
    PoprzedniaStronaTB = przycisk(this, ToolBar1, "PoprzedniaStronaTB", 1, 72);
    // Two visible buttons of 36 and a margin of 4 make 76; the hidden AnimacjaTB is not counted.
    ToolBar1->SetWidth(2 * 36 + 4);

    CrystalStronyPanel = panel(this, Panel2, "CrystalStronyPanel", alLeft, 100);
    // Each new piece starts where the last one ends, because left-aligned siblings line up by
    // their left edges; without this it could land in front of an earlier one.
    CrystalStronyPanel->SetLeft(ToolBar1->Left() + ToolBar1->Width());
    MemoStronaZ = new TEdit(this);
    MemoStronaZ->SetName(QStringLiteral("MemoStronaZ"));
    MemoStronaZ->SetParent(CrystalStronyPanel);
    MemoStronaZ->SetBounds(4, 6, 48, 22);
    MemoStronaZ->SetMaxLength(6);
    MemoStronaZ->SetText(QStringLiteral("0"));
    // The alignment is set on the Qt widget underneath; with another type of widget the text keeps
    // its default alignment.
    if (auto *linia = qobject_cast<QLineEdit *>(MemoStronaZ->Widget()))
        linia->setAlignment(Qt::AlignCenter);
    LabelStronZ = new TLabel(this);
    LabelStronZ->SetName(QStringLiteral("LabelStronZ"));
    LabelStronZ->SetParent(CrystalStronyPanel);
    LabelStronZ->SetAutoSize(false);
    LabelStronZ->SetLayout(tlCenter);
    LabelStronZ->SetBounds(56, 6, 44, 22);
    LabelStronZ->SetCaption(QStringLiteral("z ..."));

    ToolBar2 = pasek(this, Panel2, "ToolBar2", alLeft);
    ToolBar2->SetLeft(CrystalStronyPanel->Left() + CrystalStronyPanel->Width());
    int x = 0;
    // Returns the present offset and then moves it on by the width, so a button can be inserted
    // without renumbering the rest. The first separator lands at 72, the print button at 80, and
    // the row ends at 372, which makes the bar 376 wide.
    auto dalej = [&x](int szerokosc) { return std::exchange(x, x + szerokosc); };
    NastepnaStronaTB = przycisk(this, ToolBar2, "NastepnaStronaTB", 2, dalej(36));
    OstatniaStronaTB = przycisk(this, ToolBar2, "OstatniaStronaTB", 3, dalej(36));
    separator(this, ToolBar2, dalej(8));
    DrukujTB = przycisk(this, ToolBar2, "DrukujTB", 4, dalej(36));
    separator(this, ToolBar2, dalej(8));
    ExportTB = przycisk(this, ToolBar2, "ExportTB", 5, dalej(48));
    ExportTB->SetStyle(tbsDropDown);
    // The mail button opens its menu of formats: it shows the arrow that says so.
    ExportMailTB = przycisk(this, ToolBar2, "ExportMailTB", 11, dalej(48));
    ExportMailTB->SetStyle(tbsDropDown);
    separator(this, ToolBar2, dalej(8));
    Orientation = przycisk(this, ToolBar2, "Orientation", 12, dalej(36));
    // Hidden for now, though its 36 units are part of the sum; the preparation gets this button
    // through przyciskOrientacji.
    Orientation->SetVisible(false);
    ZoomNormalTB = przycisk(this, ToolBar2, "ZoomNormalTB", 14, dalej(36));
    ZoomSzerokoscTB = przycisk(this, ToolBar2, "ZoomSzerokoscTB", 15, dalej(36));
    ZoomCalaTB = przycisk(this, ToolBar2, "ZoomCalaTB", 16, dalej(36));
    ToolBar2->SetWidth(x + 4);

    Panel1 = panel(this, Panel2, "Panel1", alLeft, 120);
    Panel1->SetLeft(ToolBar2->Left() + ToolBar2->Width());
    ZoomComboBox = new TComboBox(this);
    ZoomComboBox->SetName(QStringLiteral("ZoomComboBox"));
    ZoomComboBox->SetParent(Panel1);
    ZoomComboBox->SetStyle(csDropDownList);
    ZoomComboBox->SetBounds(4, 6, 112, 22);
    for (const char *pozycja : { "400%", "350%", "300%", "250%", "200%", "175%", "150%", "125%",
             "100%", "90%", "80%", "70%", "60%", "50%", "45%", "40%", "35%", "30%", "25%",
             "Cała strona", "Szerokość strony" })
        ZoomComboBox->Items()->Add(QString::fromUtf8(pozycja));
    // Counted from 0, item 8 is 100%.
    ZoomComboBox->SetItemIndex(8);

    Panel3 = panel(this, Panel2, "Panel3", alLeft, 150);
    // The panel is hidden, yet its 150 units still count for the position of ToolBar3, which keeps
    // the order right once it is made visible.
    Panel3->SetLeft(Panel1->Left() + Panel1->Width());
    Panel3->SetVisible(false);
    szukany_tekst = new TVDXEdit(this);
    szukany_tekst->SetName(QStringLiteral("szukany_tekst"));
    szukany_tekst->SetParent(Panel3);
    szukany_tekst->SetBounds(4, 6, 142, 22);
    szukany_tekst->SetShowHintInside(false);
    szukany_tekst->Font()->SetColor(clGray);
    szukany_tekst->Font()->SetStyle({ fsItalic });
    szukany_tekst->SetHint(QStringLiteral("Szukaj"));

    ToolBar3 = pasek(this, Panel2, "ToolBar3", alLeft);
    ToolBar3->SetLeft(Panel3->Left() + Panel3->Width());
    Close_rap = przycisk(this, ToolBar3, "Close_rap", 17, 0);
    ToolBar3->SetWidth(40);

    // Attached last, when all controls exist: the texts and the zoom item set above cannot reach a
    // handler that uses a control not yet made.
    PierwszaStronaTB->OnClick = [this](TObject *s) { PierwszaStronaTBClick(s); };
    PoprzedniaStronaTB->OnClick = [this](TObject *s) { PoprzedniaStronaTBClick(s); };
    NastepnaStronaTB->OnClick = [this](TObject *s) { NastepnaStronaTBClick(s); };
    OstatniaStronaTB->OnClick = [this](TObject *s) { OstatniaStronaTBClick(s); };
    MemoStronaZ->OnKeyPress = [this](TObject *s, QChar &k) { MemoStronaZKeyPress(s, k); };
    MemoStronaZ->OnClick = [this](TObject *s) { MemoStronaZClick(s); };
    DrukujTB->OnClick = [this](TObject *s) { DrukujTBClick(s); };
    Orientation->OnClick = [this](TObject *s) { OrientationClick(s); };
    ZoomNormalTB->OnClick = [this](TObject *s) { ZoomNormalTBClick(s); };
    ZoomSzerokoscTB->OnClick = [this](TObject *s) { ZoomSzerokoscTBClick(s); };
    ZoomCalaTB->OnClick = [this](TObject *s) { ZoomCalaTBClick(s); };
    ZoomComboBox->OnChange = [this](TObject *s) { ZoomComboBoxChange(s); };
    szukany_tekst->OnEnter = [this](TObject *s) { szukany_tekstEnter(s); };
    szukany_tekst->OnChange = [this](TObject *s) { szukany_tekstChange(s); };
    szukany_tekst->OnKeyDown
        = [this](TObject *s, uint16_t &k, TShiftState sh) { szukany_tekstKeyDown(s, k, sh); };
    Close_rap->OnClick = [this](TObject *s) { Close_rapClick(s); };
}

Tcrystal_raport_form::~Tcrystal_raport_form()
{
    // The window handle can still be used, as the form base is destroyed after this body. An MDI
    // child first names itself to the host; then the closing message follows with no handle. In
    // the report process neither is sent from here.
    if (!uruchomionyWProcesieRaportow) {
        if (HWND host = oknoHosta()) {
            if (czyOknoMDI(this))
                SendMessage(host, WM_OKNO_USUNIETE, WPARAM(Handle()), 0);
            SendMessage(host, WM_OKNO_ZAMKNIJ, 0, 0);
        }
    }
}

void Tcrystal_raport_form::ProceduraOkna(TMessage &Message)
{
    // The request ends here and is not passed on. Close() leads to FormClose, which puts the
    // previous window procedure back.
    if (Message.Msg == WM_ZAMKNIJ_RAPORT) {
        Close();
        return;
    }
    if (poprzedniaProceduraOkna)
        poprzedniaProceduraOkna(Message);
}

// ---- preparation and the run step ----

int PrzygotujRaport(Tcrystal_raport_form *okno, int tryb)
{
    // Both steps run inside this call, so okno must stay alive throughout. The caption step has no
    // result; the run step returns the main report's pages and gives the error number through its
    // pointer.
    const int wynik = repengine::prepareWindowReport(
        okno, tryb, [okno](TWinControl *) { UstawTytulZakladki(okno); },
        [okno](TWinControl *, int t, int32_t *wynik) {
            return uint32_t(WykonajRaport(okno, t, wynik));
        });
    // For a report in the window the views are fitted to its size and the timer starts, which
    // frees the buttons once the job is done. This does not depend on wynik.
    if (okno->trybWyjscia == twOknoLubDrukarka) {
        okno->FormResize(okno);
        okno->CrystalTimer->SetEnabled(true);
    }
    return wynik;
}

namespace repengine {

// The caption and run steps come from the caller, so different runs can share one preparation; the
// parts step is fixed and uses the window's own queries.
int prepareWindowReport(Tcrystal_raport_form *okno, int tryb,
    std::function<void(TWinControl *)> ustawTytul,
    std::function<uint32_t(TWinControl *, int, int32_t *)> wykonaj)
{
    okno->przygotowanie = true;
    PreparationSteps kroki;
    kroki.okno = okno;
    kroki.przyciskOrientacji = okno->Orientation;
    // PreparationSteps passes no window to its functions, so these wrappers add okno to each call.
    kroki.ustawTytul = [okno, krok = std::move(ustawTytul)] { krok(okno); };
    kroki.przygotujCzesci = [okno] { PrzygotujCzesciRMKPP(okno); };
    kroki.wykonaj
        = [okno, krok = std::move(wykonaj)](int t, int32_t *wynik) { return krok(okno, t, wynik); };
    const int wynik = prepareReport(*okno, tryb, std::move(kroki));
    okno->przygotowanie = false;
    return wynik;
}

void runWindowReport(Tcrystal_raport_form *okno, int tryb)
{
    // Unlike WykonajRaport, nothing is caught here: an error of the component goes to the caller,
    // and the display is then skipped.
    runReport(*okno, tryb);
    repengine::showWindowReport(okno);
}

int showWindowPages(Tcrystal_raport_form *okno)
{
    // Counts the main report again after it was shown. The parts' counts are taken as
    // showWindowReport left them.
    countPages(*okno);
    AktualizujPoleStrony(okno);
    // With 3 pages in the main report, 2 in RWU and 1 in RON the label shows 6, while the return
    // value stays 3, as the preparation expects the main report's count.
    const int razem = okno->czyRMKPP ? okno->stronyGlowne + okno->stronyRON + okno->stronyRWU
                                     : okno->stronyGlowne;
    okno->LabelStronZ->SetCaption(T("Resstrings_IDS_PodgladZ") + QString::number(razem));
    // Enabled after the counts are in place and before messages run, so a click handled in the
    // next call finds the page numbers ready.
    okno->Panel2->SetEnabled(true);
    przetworzKomunikaty();
    return okno->stronyGlowne;
}

} // namespace repengine

int WykonajRaport(Tcrystal_raport_form *okno, int tryb, int32_t *wynik)
{
    // The display goes in as a function because it belongs inside the error handling of
    // runReportStep; called afterwards, its exceptions would go past it.
    repengine::runReportStep(*okno, tryb, wynik, [okno] {
        repengine::showWindowReport(okno);
        if (okno->trybWyjscia == twOknoLubDrukarka && okno->czyRMKPP)
            okno->Orientation->SetEnabled(false);
    });
    // A failed run ends the preparation: showing or counting its pages would run it again.
    if (repengine::runFailed(*wynik))
        return 0;
    // The views can be embedded once showWindowReport has created them. A closed window or a
    // cancelled job is no failure and comes this way as well.
    okno->Podglady()->OsadzWszystkie();
    return repengine::showWindowPages(okno);
}

void UstawTytulZakladki(Tcrystal_raport_form *okno)
{
    // Set before the host hears of it, since the message below carries the window's handle and not
    // the text.
    okno->SetCaption(repengine::captionOf(okno->zadanie, okno->CrystalRaport->GetReportTitle()));
    // Dots stand for the total until showWindowPages puts the number there.
    okno->LabelStronZ->SetCaption(T("Resstrings_IDS_PodgladZ") + QStringLiteral("..."));
    if (czyOknoMDI(okno)) {
        if (HWND host = oknoHosta())
            SendMessage(host, WM_OKNO_TYTUL, WPARAM(okno->Handle()), 0);
    }
    przetworzKomunikaty();
}

void PrzygotujCzesciRMKPP(Tcrystal_raport_form *okno)
{
    repengine::prepareParts(*okno, okno->ADOQuery1, okno->ADOQuery2);
}

// ---- the busy timer, orientation, close and drill-down ----

void Tcrystal_raport_form::CrystalTimerTimer(TObject *)
{
    // While the job runs, each tick switches the buttons off again, which also undoes an enabling
    // made elsewhere. The first tick after it turns them on and stops the timer; PrzygotujRaport
    // starts it anew.
    if (CrystalRaport->Status() == crsJobInProgress) {
        ustawPrzyciskiPaska(this, false, false);
        return;
    }
    ustawPrzyciskiPaska(this, true, !czyRMKPP);
    CrystalTimer->SetEnabled(false);
}

void Tcrystal_raport_form::OrientationClick(TObject *)
{
    // The orientation is set through the report's printer, so without one the click ends in a
    // warning before anything is changed.
    if (brakDrukarki()) {
        PokazKomunikat(repengine::PowodBrakuDrukarki(), MB_ICONWARNING);
        return;
    }
    // Blocks a second click while the report is laid out again; showWindowPages enables the bar.
    Panel2->SetEnabled(false);
    // Picture and hint name what the next click would give, not the present state: after the turn
    // to landscape the button shows the upright sheet, image 12.
    if (CrystalRaport->Printer()->Orientation() == crpePortrait) {
        CrystalRaport->Printer()->SetOrientation(crpeLandscape);
        Orientation->SetImageIndex(12);
        Orientation->SetHint(T("Resstrings_IDS_ChildCyfra__podglad_unit__pion"));
    } else {
        CrystalRaport->Printer()->SetOrientation(crpePortrait);
        Orientation->SetImageIndex(13);
        Orientation->SetHint(T("Resstrings_IDS_ChildCyfra__podglad_unit__poziom"));
    }
    // The 1 asks for a re-layout: runReport closes the shown window first and leaves the formulas
    // from files alone.
    PrzygotujRaport(this, 1);
}

void Tcrystal_raport_form::Close_rapClick(TObject *)
{
    HWND host = oknoHosta();
    // In the report process the host is asked at once and gets the handle of the window to close.
    // The two other ways post their message, so this click handler returns before the closing
    // starts.
    if (uruchomionyWProcesieRaportow) {
        if (host)
            SendMessage(host, WM_OKNO_ZAMKNIJ, WPARAM(Handle()), 0);
    } else if (czyOknoMDI(this)) {
        if (host)
            PostMessage(host, WM_OKNO_ZAMKNIJ, WPARAM(Handle()), 0);
    } else {
        PostMessage(Handle(), WM_CLOSE, 0, 0);
    }
}

bool Tcrystal_raport_form::DialogKey(TWinControl *focused, uint16_t key, TShiftState shift)
{
    // Escape closes with no modifier key held and while the close button is enabled. During a
    // running job the timer keeps that button off, so the key goes to the form's default handling.
    if (key != VK_ESCAPE || !shift.Empty() || !Close_rap->Enabled())
        return TForm::DialogKey(focused, key, shift);
    Close_rapClick(Close_rap);
    return true;
}

void Tcrystal_raport_form::CrystalRaportwOnDrillGroup(
    TObject *, const QStringList &, int, bool &Cancel)
{
    // Refuses the drill-down for whichever group was clicked, although the button bar has drilling
    // switched on.
    Cancel = true;
}

void Tcrystal_raport_form::CrystalRaportwOnDrillHyperLink(
    TObject *, const QString &HyperLinkText, bool &Cancel)
{
    // Set before the checks, so the component does not follow the link itself on whichever path
    // the method ends.
    Cancel = true;
    const int dwukropek = HyperLinkText.indexOf(QLatin1Char(':'));
    if (dwukropek < 0)
        return;
    // Splits at the first colon: "id_t:512" gives the key id_t and the value 512. Another key, or
    // a text with no colon, ends without a message.
    const QString klucz = HyperLinkText.left(dwukropek);
    const QString wartosc = HyperLinkText.mid(dwukropek + 1);
    if (klucz != QLatin1String("id_t"))
        return;
    // A negative flag means no permission and is told to the user; zero and above goes on and is
    // handed to the editor as it is.
    const int uprawnienia = PobierzFlageUprawnien(QStringLiteral("discedit.dll"));
    if (uprawnienia < 0) {
        PokazKomunikat(T("Resstrings_IDS_Brak_Upr"), MB_ICONWARNING);
        return;
    }
    // A value such as "abc" fails the conversion and ends here, so it is not taken for record 0;
    // blanks around the number are allowed.
    bool liczba = false;
    const int idRekordu = wartosc.trimmed().toInt(&liczba);
    if (!liczba)
        return;
    // The report process sends the record number to the host and does not look for the editor
    // library itself.
    if (uruchomionyWProcesieRaportow) {
        if (HWND host = oknoHosta())
            SendMessage(host, WM_KOLEJKA_EDYTUJ, WPARAM(idRekordu), 0);
        return;
    }
    // Only a library the host already holds is used; it is never loaded from here.
    const QString sciezka
        = ExtractFilePath(Application->ExeName()) + QStringLiteral("\\dane\\Discora\\discedit.dll");
    HMODULE modul = PobierzUchwytDLL(sciezka);
    if (!modul)
        return;
    // A library without this function is passed over silently. flaga is a local variable, so its
    // address holds for the length of this call.
    if (auto edytuj = contract::Resolve(modul, contract::recordeditor::EdytujRekordTab)) {
        bool flaga = true;
        edytuj(idRekordu, uprawnienia, modul, &flaga);
    }
}

// ---- names, closing and destruction ----

void ZamknijRaporty(Tcrystal_raport_form *okno)
{
    repengine::closeReports(*okno);
}

void Tcrystal_raport_form::FormClose(TObject *, TCloseAction &Action)
{
    // Tells FormDestroy that the close steps have run, so they are not repeated when the window is
    // freed.
    zamykanie = true;
    kluczStanowiska = PobierzNazweKomputera();
    idUzytkownika = PobierzIdu();
    // The same form as stagingKey(), but made from the two values that the window keeps in its
    // fields.
    const QString kto = kluczStanowiska + QLatin1Char('.') + QString::number(idUzytkownika);
    // Stands outside the one-time block below, so the files and staged rows are dealt with even
    // when the bar is still disabled.
    repengine::removeJobLeftovers(zadanie, kto, czyscDummy, kasuj);

    // From here on WM_ZAMKNIJ_RAPORT is no longer caught, so a late request cannot start another
    // close through ProceduraOkna.
    if (poprzedniaProceduraOkna)
        WindowProc = poprzedniaProceduraOkna;

    // An enabled bar means that the pages were counted and no new layout is being made.
    // zamkniecieObsluzone lets the block run once, even if another close comes in through the
    // message processing at its end.
    if (Panel2->Enabled() && !zamkniecieObsluzone) {
        zamkniecieObsluzone = true;
        // Stopped before the jobs are closed, so no later tick asks a closed report for its
        // status.
        CrystalTimer->SetEnabled(false);
        ZamknijRaporty(this);
        // By default the VCL minimises or keeps an MDI child on closing; caFree has it freed.
        if (czyOknoMDI(this))
            Action = caFree;
        przetworzKomunikaty();
    }
    przygotowanie = true;
}

void Tcrystal_raport_form::FormDestroy(TObject *)
{
    // The close steps run once even for a window freed without being closed.
    if (!zamykanie) {
        // FormClose needs an action to write to; its answer means nothing here, as the window is
        // already being freed.
        TCloseAction nieUzywana = caNone;
        FormClose(this, nieUzywana);
    }
    // The formula lists, the data set and the view hooks are let go while the form's components
    // still exist; the form frees those afterwards.
    formulyZPlikow.clear();
    ADOXML->Close();
    m_podglady->Zwolnij();
}
