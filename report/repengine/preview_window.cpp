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

const QString KluczDrukarkiDomyslnej
    = QStringLiteral("Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows");

namespace {

QString T(const char *klucz)
{
    return PobierzTekstZasobu(QString::fromLatin1(klucz));
}

HWND oknoHosta()
{
    TForm *glowne = Application ? Application->MainForm() : nullptr;
    return glowne ? glowne->Handle() : nullptr;
}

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
    for (qreal y = kartka.top() + 4; y < kartka.bottom() - 2; y += 3)
        p.drawLine(QPointF(kartka.left() + 3, y), QPointF(kartka.right() - 3, y));
}

// A magnifying glass over what the zoom gives: the page at its size, its width, all of it.
void rysujLupe(QPainter &p, int indeks, const QColor &kolor)
{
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
            const qreal dx = r.x() < 16 ? 3 : -3, dy = r.y() < 12 ? 3 : -3;
            p.drawLine(r, r + QPointF(dx, 0));
            p.drawLine(r, r + QPointF(0, dy));
        }
        return;
    }
    p.setBrush(QColor(255, 255, 255, 160));
    p.drawEllipse(QPointF(14, 10), 6, 6);
    p.setPen(QPen(kolor, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(18.5, 14.5), QPointF(24, 20));
}

QImage obrazekPaska(int indeks, bool szary, bool aktywny)
{
    QImage obraz(32, 24, QImage::Format_ARGB32_Premultiplied);
    obraz.fill(Qt::transparent);
    QPainter p(&obraz);
    p.setRenderHint(QPainter::Antialiasing);
    const QImage zMotywu = vcl::ThemeImage(nazwyWMotywie(indeks), 22, szary);
    if (!zMotywu.isNull()) {
        p.drawImage(QPoint(5, 1), zMotywu);
        return obraz;
    }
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
    p->SetCaption(QString());
    p->SetAlign(wyrownanie);
    p->SetWidth(szerokosc);
    p->SetParent(rodzic);
    return p;
}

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

// The user's default printer as the registry keeps it ("name,driver,port"), else the system's
// default queue; false when the registry key is missing and the system has no printer either.
bool czytajDrukarkeDomyslna(QString &urzadzenie, bool &brak)
{
    TRegistry rejestr(KEY_READ);
    rejestr.SetRootKey(HKEY_CURRENT_USER);
    bool kluczOtwarty = false;
    try {
        kluczOtwarty = rejestr.OpenKeyReadOnly(KluczDrukarkiDomyslnej);
        if (kluczOtwarty)
            urzadzenie = rejestr.ReadString(QStringLiteral("Device"));
    } catch (const vcl::Exception &) {
        urzadzenie.clear();
    }
    if (urzadzenie.isEmpty()) {
        const QString systemowa = QPrinterInfo::defaultPrinterName();
        if (!systemowa.isEmpty())
            urzadzenie = systemowa + QStringLiteral(",,");
    }
    brak = urzadzenie.isEmpty();
    return kluczOtwarty;
}

} // namespace

// ---- construction ----

Tcrystal_raport_form::Tcrystal_raport_form(TComponent *Owner)
    : TForm(Owner)
    , m_podglady(std::make_unique<repengine::ViewerHooks>(this))
{
    SetName(UniqueFormName(Owner, QStringLiteral("crystal_raport_form")));
    SetClientWidth(900);
    SetClientHeight(600);
    SetShowHint(true);
    Font()->SetName(QStringLiteral("Segoe UI"));
    Font()->SetSize(8);

    budujObrazki();
    budujKontrolki();

    CrystalRaport = new TCrpe(this);
    CrystalRaport->SetName(QStringLiteral("CrystalRaport"));
    cr_ROZ_RWU = new TCrpe(this);
    cr_ROZ_RWU->SetName(QStringLiteral("cr_ROZ_RWU"));
    cr_ROZ_RON = new TCrpe(this);
    cr_ROZ_RON->SetName(QStringLiteral("cr_ROZ_RON"));
    for (TCrpe *raport : { CrystalRaport, cr_ROZ_RWU, cr_ROZ_RON }) {
        raport->SetWindowParent(this);
        raport->WindowButtonBar()->SetVisible(false);
        raport->SetWindowEvents(true);
        raport->WindowZoom()->SetPreview(0);
    }
    CrystalRaport->wOnStopEvent = [this](TObject *s, bool &c) { CrystalRaportwOnStopEvent(s, c); };
    CrystalRaport->wOnDrillGroup = [this](TObject *s, const QStringList &g, int t, bool &c) {
        CrystalRaportwOnDrillGroup(s, g, t, c);
    };
    CrystalRaport->wOnDrillHyperLink = [this](TObject *s, const QString &l, bool &c) {
        CrystalRaportwOnDrillHyperLink(s, l, c);
    };
    cr_ROZ_RWU->wOnStopEvent = [this](TObject *s, bool &c) { cr_ROZ_RWUwOnStopEvent(s, c); };
    cr_ROZ_RON->wOnStopEvent = [this](TObject *s, bool &c) { cr_ROZ_RONwOnStopEvent(s, c); };
    cr_ROZ_RWU->WindowCursor()->SetOnDemandSubreport(crHandPoint);
    cr_ROZ_RON->WindowCursor()->SetOnDemandSubreport(crHandPoint);

    CrystalTimer = new TTimer(this);
    CrystalTimer->SetName(QStringLiteral("CrystalTimer"));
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
        for (TImageList *lista : { ilToBaRaportyStd, ilToBaRaportyAktyw }) {
            const bool aktywna = lista->Name().contains(QLatin1String("Aktyw"));
            for (int i = lista->Count() - 1; i >= 0; --i) {
                QImage obraz = lista->Image(i);
                PrzekolorujBitmape(obraz, obraz.height(), obraz.width(), aktywna);
                lista->Replace(i, obraz);
            }
        }
    }

    zamykanie = false;
    czyRMKPP = false;
    zachowajNazwe = false;
    stronyRON = stronyRWU = stronyGlowne = 0;
    przygotowanie = true;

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

    ZoomNormalTB->Click();
    ZoomComboBox->Items()->SetStrings(19, T("Resstrings_IDS_cala_str"));
    ZoomComboBox->Items()->SetStrings(20, T("Resstrings_IDS_szer"));
    szukany_tekst->SetText(T("Resstrings_IDS_epc__eksport_do_kontroli_unit__Label3"));
    szukany_tekst->SetHint(szukany_tekst->Text());
    zamkniecieObsluzone = false;

    czytajDrukarkeDomyslna(drukarkaDomyslna, brakDrukarki);

    wNawigacji = false;
    CrystalRaport->WindowButtonBar()->SetAllowDrillDown(true);
}

void Tcrystal_raport_form::budujObrazki()
{
    struct Lista
    {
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
        for (int i = 0; i < 18; ++i)
            lista->AddImage(obrazekPaska(i, l.szara, l.aktywna));
        *l.pole = lista;
    }
}

void Tcrystal_raport_form::budujKontrolki()
{
    Panel2 = panel(this, this, "Panel2", alTop, 0);
    Panel2->SetHeight(34);
    Panel2->SetEnabled(false);

    // The bars and panels line up from the left in the order they are placed.
    ToolBar1 = pasek(this, Panel2, "ToolBar1", alLeft);
    ToolBar1->SetWidth(3 * 36);
    AnimacjaTB = przycisk(this, ToolBar1, "AnimacjaTB", -1, 0);
    AnimacjaTB->SetVisible(false);
    AnimacjaTB->SetEnabled(false);
    PierwszaStronaTB = przycisk(this, ToolBar1, "PierwszaStronaTB", 0, 36);
    PoprzedniaStronaTB = przycisk(this, ToolBar1, "PoprzedniaStronaTB", 1, 72);
    ToolBar1->SetWidth(2 * 36 + 4);

    CrystalStronyPanel = panel(this, Panel2, "CrystalStronyPanel", alLeft, 100);
    CrystalStronyPanel->SetLeft(ToolBar1->Left() + ToolBar1->Width());
    MemoStronaZ = new TEdit(this);
    MemoStronaZ->SetName(QStringLiteral("MemoStronaZ"));
    MemoStronaZ->SetParent(CrystalStronyPanel);
    MemoStronaZ->SetBounds(4, 6, 48, 22);
    MemoStronaZ->SetMaxLength(6);
    MemoStronaZ->SetText(QStringLiteral("0"));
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
    auto dalej = [&x](int szerokosc) { return std::exchange(x, x + szerokosc); };
    NastepnaStronaTB = przycisk(this, ToolBar2, "NastepnaStronaTB", 2, dalej(36));
    OstatniaStronaTB = przycisk(this, ToolBar2, "OstatniaStronaTB", 3, dalej(36));
    separator(this, ToolBar2, dalej(8));
    DrukujTB = przycisk(this, ToolBar2, "DrukujTB", 4, dalej(36));
    separator(this, ToolBar2, dalej(8));
    ExportTB = przycisk(this, ToolBar2, "ExportTB", 5, dalej(48));
    ExportTB->SetStyle(tbsDropDown);
    ExportMailTB = przycisk(this, ToolBar2, "ExportMailTB", 11, dalej(36));
    separator(this, ToolBar2, dalej(8));
    Orientation = przycisk(this, ToolBar2, "Orientation", 12, dalej(36));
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
    ZoomComboBox->SetItemIndex(8);

    Panel3 = panel(this, Panel2, "Panel3", alLeft, 150);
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
    if (!uruchomionyWProcesieRaportow) {
        if (HWND host = oknoHosta()) {
            if (czyOknoMDI(this))
                SendMessage(host, WM_RAPORT_OKNO_USUNIETE, WPARAM(Handle()), 0);
            SendMessage(host, WM_RAPORT_ZAMKNIJ, 0, 0);
        }
    }
}

void Tcrystal_raport_form::ProceduraOkna(TMessage &Message)
{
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
    const int wynik = repengine::prepareWindowReport(
        okno, tryb, [okno](TWinControl *) { UstawTytulZakladki(okno); },
        [okno](TWinControl *, int t, int32_t *wynik) {
            return uint32_t(WykonajRaport(okno, t, wynik));
        });
    if (okno->trybWyjscia == 0) {
        okno->FormResize(okno);
        okno->CrystalTimer->SetEnabled(true);
    }
    return wynik;
}

namespace repengine {

int prepareWindowReport(Tcrystal_raport_form *okno, int tryb,
    std::function<void(TWinControl *)> ustawTytul,
    std::function<uint32_t(TWinControl *, int, int32_t *)> wykonaj)
{
    okno->przygotowanie = true;
    if (!okno->zachowajNazwe)
        okno->plikiWynikowe.clear();
    crpe_display dane(okno->CrystalRaport, okno->czyRMKPP ? okno->cr_ROZ_RWU : nullptr,
        okno->czyRMKPP ? okno->cr_ROZ_RON : nullptr, PobierzBaze());
    dane.doPliku = okno->trybWyjscia != 0;
    dane.rodzicDialogow = okno->rodzicDialogow;
    dane.okno = okno;
    dane.postepDialog = okno->postepDialog;
    dane.zadanie = &okno->zadanie;
    dane.brakDrukarki = okno->brakDrukarki;
    dane.przyciskOrientacji = okno->Orientation;
    dane.ustawTytul = std::move(ustawTytul);
    dane.przygotujCzesci = [okno](TWinControl *) { PrzygotujCzesciRMKPP(okno); };
    dane.wykonaj = std::move(wykonaj);
    const int wynik = PrzygotujRaportCrystal(&dane, tryb);
    okno->stronyGlowne = int32_t(dane.liczbaStron);
    okno->wzorOpisu = dane.wzorOpisu;
    okno->przygotowanie = false;
    return wynik;
}

void runWindowReport(Tcrystal_raport_form *okno, int tryb)
{
    TCrpe *raport = okno->CrystalRaport;
    if (tryb != 0) {
        raport->CloseWindow();
    } else {
        for (const auto &[nazwa, linie] : okno->formulyZPlikow)
            raport->FormulaByName(nazwa)->SetFormula(*linie);
    }
    okno->stronyGlowne = raport->Pages()->Count();
    raport->WindowCursor()->SetHyperLink(19);
    if (okno->trybWyjscia == 0) {
        raport->Show();
        if (okno->czyRMKPP) {
            for (TCrpe *czesc : { okno->cr_ROZ_RWU, okno->cr_ROZ_RON }) {
                czesc->Show();
                czesc->HideWindow();
            }
            if (okno->stronyRON != 0)
                okno->stronyRON = okno->cr_ROZ_RON->Pages()->Count();
            if (okno->stronyRWU != 0)
                okno->stronyRWU = okno->cr_ROZ_RWU->Pages()->Count();
        }
    }
    okno->biezacaStrona = 1;
}

int showWindowPages(Tcrystal_raport_form *okno)
{
    try {
        okno->stronyGlowne = okno->CrystalRaport->Pages()->Count();
    } catch (const vcl::Exception &) {
        // Told by the run step; a report that cannot run has no pages.
        okno->stronyGlowne = 0;
    }
    AktualizujPoleStrony(okno);
    const int razem = okno->czyRMKPP ? okno->stronyGlowne + okno->stronyRON + okno->stronyRWU
                                     : okno->stronyGlowne;
    okno->LabelStronZ->SetCaption(T("Resstrings_IDS_PodgladZ") + QString::number(razem));
    okno->Panel2->SetEnabled(true);
    przetworzKomunikaty();
    return okno->stronyGlowne;
}

} // namespace repengine

namespace {

void pokazBladSilnika(TCrpe *raport, int numer)
{
    PokazKomunikat(T("Resstrings_IDS_import_discora__blad_importu_unit__blad_importu_form")
            + QLatin1Char(' ') + QString::number(numer) + QLatin1Char('\n')
            + raport->LastErrString(),
        16);
}

// 542 and 543 (window closed, job cancelled) are the user's doing; a negative number is a run
// without data, which the caller reports itself.
bool czyBladDoPokazania(int numer)
{
    return numer > 0 && numer != crpeWindowClosed && numer != crpeJobCancelled;
}

} // namespace

int WykonajRaport(Tcrystal_raport_form *okno, int tryb, int32_t *wynik)
{
    TCrpe *raport = okno->CrystalRaport;
    try {
        repengine::runWindowReport(okno, tryb);
        if (okno->trybWyjscia == 0 && okno->czyRMKPP)
            okno->Orientation->SetEnabled(false);
        *wynik = raport->LastErrNumber();
        if (czyBladDoPokazania(*wynik))
            pokazBladSilnika(raport, *wynik);
    } catch (const vcl::Exception &e) {
        if (e.Message.contains(QLatin1String("Error:500"))) {
            KomunikatBlad(
                T("Resstrings_IDS_NiewystarczajacaIloscPamieci") + QLatin1Char('\n') + e.Message);
            *wynik = 500;
        } else if (const auto *blad = dynamic_cast<const ECrpeError *>(&e)) {
            // The component raises what it fails at: the run must not pass for a shown report.
            *wynik = blad->ErrNo;
            if (czyBladDoPokazania(*wynik))
                pokazBladSilnika(raport, *wynik);
        }
    }

    okno->Podglady()->OsadzWszystkie();
    return repengine::showWindowPages(okno);
}

void UstawTytulZakladki(Tcrystal_raport_form *okno)
{
    QString prefiks;
    int stan = 0;
    const parm *tytulZakladki = nullptr;
    const parm *nazwaPliku = nullptr;
    for (const parm &p : okno->zadanie.ParamsByName) {
        if (!tytulZakladki && p.name == QLatin1String("@chrome_tabs_caption"))
            tytulZakladki = &p;
        if (!nazwaPliku && p.name == QLatin1String("@nazwa_pliku"))
            nazwaPliku = &p;
    }
    if (tytulZakladki) {
        const QString &wartosc = tytulZakladki->value;
        if (wartosc == QLatin1String("PasteNewCaptionPrintPreview")) {
            prefiks = QStringLiteral(" - ")
                + T("Resstrings_IDS_SP_rdsz__drukuj_zlec_unit__GroupBox1").toLower();
            stan = 1;
        } else if (wartosc.contains(QLatin1String("PasteNewCaptionReport - "))) {
            prefiks = QLatin1Char('(') + wartosc.mid(24) + QStringLiteral(") ");
            stan = 2;
        } else {
            prefiks = wartosc + QLatin1Char(' ');
        }
    }
    const QString plik = nazwaPliku ? nazwaPliku->value + QLatin1Char(' ') : QString();
    QString tytul = PobierzTekstZasobu(okno->CrystalRaport->GetReportTitle());
    tytul.remove(QLatin1Char('\n'));
    okno->SetCaption(stan == 1 ? plik + prefiks : prefiks + plik + tytul);
    okno->LabelStronZ->SetCaption(T("Resstrings_IDS_PodgladZ") + QStringLiteral("..."));
    if (czyOknoMDI(okno)) {
        if (HWND host = oknoHosta())
            SendMessage(host, WM_RAPORT_TYTUL, WPARAM(okno->Handle()), 0);
    }
    przetworzKomunikaty();
}

void PrzygotujCzesciRMKPP(Tcrystal_raport_form *okno)
{
    if (!okno->czyRMKPP)
        return;
    QString rwu, ron;
    PobierzWariantyRMKPP(rwu, ron);
    const QString glowny = okno->CrystalRaport->ReportName();
    const auto zamienRaz = [&glowny](const QString &na) {
        QString wynik = glowny;
        const int i = wynik.indexOf(QLatin1String("ROZ_RMKPP"));
        if (i >= 0)
            wynik.replace(i, 9, na);
        return wynik;
    };
    okno->cr_ROZ_RWU->SetReportName(zamienRaz(rwu));
    okno->cr_ROZ_RON->SetReportName(zamienRaz(ron));
    TADOConnection *baza = PobierzBaze();
    ZalogujRaport(okno->cr_ROZ_RWU, baza);
    ZalogujRaport(okno->cr_ROZ_RON, baza);

    TCrpe *RWU = okno->cr_ROZ_RWU;
    TCrpe *RON = okno->cr_ROZ_RON;
    RWU->ParamByName(QStringLiteral("@czy_rmkpk"))->SetCurrentValue(QStringLiteral("1"));
    RWU->ParamByName(QStringLiteral("@czy_ZUVO"))->SetCurrentValue(QStringLiteral("1"));
    RON->ParamByName(QStringLiteral("@prac_osobno"))->SetCurrentValue(QStringLiteral("0"));
    RON->ParamByName(QStringLiteral("@bez_wydrukowanych"))->SetCurrentValue(QStringLiteral("0"));
    RON->ParamByName(QStringLiteral("@czy_rmkpk"))->SetCurrentValue(QStringLiteral("1"));

    okno->ADOQuery1->SetConnection(baza);
    okno->ADOQuery2->SetConnection(baza);
    okno->ADOQuery1->SQL()->SetText(QStringLiteral(
        "select \r\n"
        "  dt1 as pocz,\r\n"
        "  dt2 as kon\r\n"
        "from \r\n"
        "  dummy d left join kalendarz_sum ks on adnotacja is not null and "
        "datalength(adnotacja)<>0 and id_k=int2 and rok = datepart(year,dt1)  and miesiac = "
        "datepart(month,dt1)\r\n"
        "where \r\n"
        "  kto = :kto  and int1=0 and int3=2\r\n"
        "and ((int13 = 2 and int12 = 2 and (adnotacja is not null or mem1 is not null)) or  "
        "(not(int13 = 2 and int12=2) and 1=1))"));
    okno->ADOQuery2->SQL()->SetText(QStringLiteral(
        "select \r\n"
        "  (select count(*) \r\n"
        "   from nieobecnosc n inner join kierowca k on k.id_k = n.id_k\t\r\n"
        "\tinner join dummy d on d.int1 = n.id_n and d.kto=:kto1 and d.str1='id_n'\r\n"
        "\tleft join dzien dz on dz.id_dnia=n.id_dnia\r\n"
        "   where dz.dzien = 1 and wartosc not in (26, 29)) as czy_wn_urlopowe,\r\n"
        "  (select count(*)\r\n"
        "   from dummy\r\n"
        "   where kto = :kto2 and int2 is null and mem1 is not null --by bylo ok przy "
        "ROZ_RMKPP.rpt\r\n"
        "  ) as czy_zaswiadczenia"));

    for (const parm &p : okno->zadanie.ParamsByName) {
        if (p.name == QLatin1String("@kto")) {
            okno->ADOQuery1->Parameters()->ParamByName(QStringLiteral("kto"))->SetValue(p.value);
            okno->ADOQuery2->Parameters()->ParamByName(QStringLiteral("kto1"))->SetValue(p.value);
            okno->ADOQuery2->Parameters()->ParamByName(QStringLiteral("kto2"))->SetValue(p.value);
            RWU->ParamByName(QStringLiteral("@kto"))->SetCurrentValue(p.value);
            RON->ParamByName(QStringLiteral("@kto"))->SetCurrentValue(p.value);
        } else if (p.name == QLatin1String("@nazwa_programu")
            || p.name == QLatin1String("@puste_strony")) {
            RWU->ParamByName(p.name)->SetCurrentValue(p.value);
            RON->ParamByName(p.name)->SetCurrentValue(p.value);
        } else if (p.name == QLatin1String("@data_rap")
            || p.name == QLatin1String("@nazwa_pliku")) {
            RON->ParamByName(p.name)->SetCurrentValue(p.value);
        }
    }

    okno->ADOQuery1->Open();
    const QString wzor = QStringLiteral("yyyy,MM,dd hh:nn:ss");
    RON->ParamByName(QStringLiteral("@data_od"))
        ->SetCurrentValue(FormatDateTime(
            wzor, okno->ADOQuery1->FieldByName(QStringLiteral("pocz"))->AsDateTime()));
    RON->ParamByName(QStringLiteral("@data_do"))
        ->SetCurrentValue(FormatDateTime(
            wzor, okno->ADOQuery1->FieldByName(QStringLiteral("kon"))->AsDateTime()));
    okno->ADOQuery1->Close();

    okno->stronyRON = RON->Pages()->Count();
    okno->stronyRWU = RWU->Pages()->Count();

    okno->ADOQuery2->Open();
    if (okno->ADOQuery2->FieldByName(QStringLiteral("czy_zaswiadczenia"))->AsInteger() == 0)
        okno->stronyRON = 0;
    if (okno->ADOQuery2->FieldByName(QStringLiteral("czy_wn_urlopowe"))->AsInteger() == 0)
        okno->stronyRWU = 0;
    okno->ADOQuery2->Close();
}

// ---- the busy timer, orientation, close and drill-down ----

void Tcrystal_raport_form::CrystalTimerTimer(TObject *)
{
    if (CrystalRaport->Status() == crsJobInProgress) {
        ustawPrzyciskiPaska(this, false, false);
        return;
    }
    ustawPrzyciskiPaska(this, true, !czyRMKPP);
    CrystalTimer->SetEnabled(false);
}

void Tcrystal_raport_form::OrientationClick(TObject *)
{
    if (brakDrukarki) {
        PokazKomunikat(T("Resstrings_IDS_Brak_domyslnej_drukarki"), 0);
        return;
    }
    Panel2->SetEnabled(false);
    if (CrystalRaport->Printer()->Orientation() == crpePortrait) {
        CrystalRaport->Printer()->SetOrientation(crpeLandscape);
        Orientation->SetImageIndex(12);
        Orientation->SetHint(T("Resstrings_IDS_ChildCyfra__podglad_unit__pion"));
    } else {
        CrystalRaport->Printer()->SetOrientation(crpePortrait);
        Orientation->SetImageIndex(13);
        Orientation->SetHint(T("Resstrings_IDS_ChildCyfra__podglad_unit__poziom"));
    }
    PrzygotujRaport(this, 1);
}

void Tcrystal_raport_form::Close_rapClick(TObject *)
{
    HWND host = oknoHosta();
    if (uruchomionyWProcesieRaportow) {
        if (host)
            SendMessage(host, WM_RAPORT_ZAMKNIJ, WPARAM(Handle()), 0);
    } else if (czyOknoMDI(this)) {
        if (host)
            PostMessage(host, WM_RAPORT_ZAMKNIJ, WPARAM(Handle()), 0);
    } else {
        PostMessage(Handle(), WM_CLOSE, 0, 0);
    }
}

void Tcrystal_raport_form::CrystalRaportwOnDrillGroup(
    TObject *, const QStringList &, int, bool &Cancel)
{
    Cancel = true;
}

void Tcrystal_raport_form::CrystalRaportwOnDrillHyperLink(
    TObject *, const QString &HyperLinkText, bool &Cancel)
{
    Cancel = true;
    const int dwukropek = HyperLinkText.indexOf(QLatin1Char(':'));
    if (dwukropek < 0)
        return;
    const QString klucz = HyperLinkText.left(dwukropek);
    const QString wartosc = HyperLinkText.mid(dwukropek + 1);
    if (klucz != QLatin1String("id_t"))
        return;
    const int uprawnienia = PobierzFlageUprawnien(QStringLiteral("discedit.dll"));
    if (uprawnienia < 0) {
        PokazKomunikat(T("Resstrings_IDS_Brak_Upr"), 0);
        return;
    }
    bool liczba = false;
    const int idRekordu = wartosc.trimmed().toInt(&liczba);
    if (!liczba)
        return;
    if (uruchomionyWProcesieRaportow) {
        if (HWND host = oknoHosta())
            SendMessage(host, WM_RAPORT_EDYTUJ_REKORD, WPARAM(idRekordu), 0);
        return;
    }
    // Only a library the host already holds is used; it is never loaded from here.
    const QString sciezka
        = ExtractFilePath(Application->ExeName()) + QStringLiteral("\\dane\\Discora\\discedit.dll");
    HMODULE modul = PobierzUchwytDLL(sciezka);
    if (!modul)
        return;
    if (auto edytuj = contract::Resolve(modul, contract::recordeditor::EdytujRekordTab)) {
        bool flaga = true;
        edytuj(idRekordu, uprawnienia, modul, &flaga);
    }
}

// ---- names, closing and destruction ----

QString Tcrystal_raport_form::OpisRaportu()
{
    if (!zapamietanyOpis.isEmpty())
        return zapamietanyOpis.trimmed();
    zapamietanyOpis = FormatujOpisRaportu(
        zadanie.NazwaRaportuOpisu.isEmpty() ? zadanie.ReportName : zadanie.NazwaRaportuOpisu,
        wzorOpisu, zadanie, PobierzBaze());
    return zapamietanyOpis;
}

void ZamknijRaporty(Tcrystal_raport_form *okno)
{
    const QString plik = okno->CrystalRaport->ReportName();
    okno->CrystalRaport->CloseJob();
    okno->CrystalRaport->SetReportName(QString());
    if (okno->czyRMKPP) {
        for (TCrpe *czesc : { okno->cr_ROZ_RON, okno->cr_ROZ_RWU }) {
            czesc->CloseJob();
            czesc->SetReportName(QString());
        }
    }
    // Every report but the generic list runs on a temporary copy the run made; a window the
    // host filled itself runs on the definition, which stays.
    if (!ExtractFileName(okno->zadanie.ReportName).contains(QLatin1String("SYS_R.rpt"))
        && !plik.isEmpty() && plik != okno->zadanie.ReportName)
        DeleteFile(plik);
}

void Tcrystal_raport_form::FormClose(TObject *, TCloseAction &Action)
{
    zamykanie = true;
    kluczStanowiska = PobierzNazweKomputera();
    idUzytkownika = PobierzIdu();
    const QString kto = kluczStanowiska + QLatin1Char('.') + QString::number(idUzytkownika);

    try {
        const QString nazwa = ExtractFileName(zadanie.ReportName);
        UsunPlikiWgMaski(PobierzKatalogDanych(QStringLiteral("temp")) + QLatin1Char('\\'),
            kto + QLatin1Char('_') + nazwa.left(nazwa.size() - 4) + QStringLiteral("*.*"));
    } catch (const vcl::Exception &) {
        // Left-over files never hold the close up.
    }

    if (czyscDummy != 0) {
        if (TADOConnection *baza = PobierzBaze()) {
            kasuj->SetConnection(baza);
            kasuj->Parameters()->ParamByName(QStringLiteral("kto"))->SetValue(kto);
            kasuj->Execute();
        }
    }

    if (poprzedniaProceduraOkna)
        WindowProc = poprzedniaProceduraOkna;

    if (Panel2->Enabled() && !zamkniecieObsluzone) {
        zamkniecieObsluzone = true;
        CrystalTimer->SetEnabled(false);
        ZamknijRaporty(this);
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
        TCloseAction nieUzywana = caNone;
        FormClose(this, nieUzywana);
    }
    formulyZPlikow.clear();
    ADOXML->Close();
    m_podglady->Zwolnij();
}
