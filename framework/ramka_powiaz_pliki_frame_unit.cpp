/*
 * Shows the files linked to one record, previews the selected one, and lets the user add, scan,
 * delete, open, copy and mail them. Ustaw fixes the table and record, and WczytajPliki fills the
 * list, where an entry's text is a path relative to the base folder and its object slot holds the
 * link's id. The file dialog, dropped files and scans all end in ZapiszPlik, which reads
 * m_biezacaNazwa and m_biezacaSciezka, so both must be set before it is called. lbListaPlikowClick
 * refreshes the preview and buttons, and code that moves the selection calls it afterwards.
 */
#include "framework/ramka_powiaz_pliki_frame_unit.h"

#include "framework/rtf_text.h"

#include "contract/exports.h"

#include "funkcje/control_utils.h"
#include "funkcje/database.h"
#include "funkcje/desktop_open.h"
#include "funkcje/drawing.h"
#include "funkcje/edition.h"
#include "funkcje/host_modules.h"
#include "funkcje/host_settings.h"
#include "funkcje/mail.h"
#include "funkcje/messages.h"
#include "funkcje/text_utils.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/gr32_image.h"
#include "platform/vdx/vdxedits.h"
#include "platform/vdx/vdxlistbox.h"
#include "platform/vdx/vdxpdf.h"
#include "platform/win/files.h"
#include "platform/win/library.h"
#include "ramka/frame_parts.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <cmath>

namespace {

QString tekst(const char *klucz)
{
    return PobierzTekstZasobu(QLatin1String(klucz));
}

const QLatin1String kBrakPodgladu(
    "Resstrings_IDS_dokument__ramka_dokumenty_frame_unit__BrakPodgladu");

constexpr uint16_t kKlawiszDelete = 46;
// Zoom steps in percent, in rising order because the zoom buttons move by index. The leading 1 is
// not a size: it stands for the best-fit entry, shown with an empty caption and treated by
// cbScaleSelect as smOptimal.
constexpr int kWielkosciSkali[] = { 1, 25, 50, 75, 100, 125, 150, 175, 200, 250, 300, 400, 500 };

TToolButton *Przycisk(
    TComponent *wlasciciel, TToolBar *pasek, const char *nazwa, int obraz, int lewy)
{
    auto *b = new TToolButton(wlasciciel);
    b->SetName(QLatin1String(nazwa));
    b->SetParent(pasek);
    b->SetImageIndex(obraz);
    b->SetLeft(lewy);
    return b;
}

bool JestPlikiem(const QString &sciezka)
{
    return FileExists(sciezka);
}

// Copies a file, replacing one already at the target. The copy is the folder's new file, not a
// file of the source's mode: the documents folder's other users may change it.
bool KopiujPlik(const QString &zrodlo, const QString &cel)
{
    // FALSE lets the copy replace an existing target, so DodajPlik and bKopiujDoClick settle name
    // clashes with the user before they call this.
    return CopyFile(zrodlo, cel, FALSE);
}

// One path as the file system sees it, for telling whether two paths are one file.
QString TenSamPlik(const QString &sciezka)
{
    const QString p = rtl::NativePath(sciezka);
    // The canonical path resolves links but is empty for a file that does not exist. The cleaned
    // absolute path then stands in, so a target not yet copied can still be compared.
    const QString kanoniczna = QFileInfo(p).canonicalFilePath();
    return kanoniczna.isEmpty() ? QDir::cleanPath(QFileInfo(p).absoluteFilePath()) : kanoniczna;
}

// Makes an SQL text literal by doubling the quotes inside it: O'Neil.pdf becomes 'O''Neil.pdf'.
// Queries put together from text need this, or a quote in a file name would end the literal early.
QString Cudzyslow(const QString &tekst)
{
    QString t = tekst;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

Tramka_powiaz_pliki_frame::Tramka_powiaz_pliki_frame(TComponent *Owner)
    : TFrame(Owner)
{
    // Must come first: the images, captions, connection and PDF viewer below all work on controls
    // created here.
    budujKontrolki();

    ramka::setBarImages(ToolBar, QStringLiteral("ilToBaGlownyStd"),
        QStringLiteral("ilToBaGlownySzare"), QStringLiteral("ilToBaGlownyAktyw"));
    ramka::setBarImages(ToolBarDodatkowy, QStringLiteral("ilToBaDodatkStd"),
        QStringLiteral("ilToBaDodatkSzare"), QStringLiteral("ilToBaDodatkAktyw"));

    m_prefiksSkanu.clear();
    m_edycjaQEV = CzyAplikacjaQEV();
    Widget()->setAcceptDrops(true);

    // List entries are relative to this folder, so it is the part PelnaSciezka puts in front of
    // them.
    m_katalogBazowy = m_edycjaQEV
        ? PobierzZmienna(QStringLiteral("sciezka_ob"), QStringLiteral("DC")).toString()
        : PobierzZmienna(QStringLiteral("sciezka_dokumenty"), QStringLiteral("ALL")).toString();
    // The active company's short name is the subfolder. With ABC, files go to ABC under the base
    // folder, or to ABC\Documents when m_edycjaQEV is set. The same prefix is stored with each new
    // link.
    m_podkatalogFirmy = TekstLubPusty(SkrotFirmyDoNazwyPliku(
        PobierzZmienna(QStringLiteral("aktywna_firma"), QStringLiteral("All")).toInt()));
    if (m_edycjaQEV)
        m_podkatalogFirmy += QStringLiteral("\\Documents");
    m_katalogFirmy = m_katalogBazowy + QLatin1Char('\\') + m_podkatalogFirmy;
    // Without a documents folder nothing is created at the root of the disk.
    if (!m_katalogBazowy.isEmpty() && !CzyKatalogIstnieje(m_katalogFirmy))
        ForceDirectories(m_katalogFirmy);

    OD1->SetFilter(tekst("Resstrings_IDS_RapWszystkie") + QStringLiteral(" (*.*)|*.*|")
        + tekst("Resstrings_IDS_plik_bmp") + QLatin1Char('|') + tekst("Resstrings_IDS_plik_jpg")
        + QLatin1Char('|') + tekst("Resstrings_IDS_plik_txt") + QLatin1Char('|')
        + tekst("Resstrings_IDS_plik_rtf") + QLatin1Char('|') + tekst("Resstrings_IDS_plik_doc")
        + QLatin1Char('|') + tekst("Resstrings_IDS_plik_odt") + QLatin1Char('|')
        + tekst("Resstrings_IDS_plik_pdf"));

    // The percentage sits in the entry's object slot as a plain number, not a pointer; the zoom
    // code divides it by 100, so 150 gives a scale of 1.5. The caption is only for display.
    cbScale->Items()->Clear();
    for (int procent : kWielkosciSkali)
        cbScale->Items()->AddObject(procent == 1 ? QString() : QString::number(procent) + '%',
            reinterpret_cast<void *>(intptr_t(procent)));

    // From here on the fixed texts given while the controls were built are replaced with those
    // from the translated resources.
    Label1->SetCaption(tekst("Resstrings_IDS_dokument__ramka_dokumenty_frame_unit__GroupBox2"));
    Label18->SetCaption(tekst("Resstrings_IDS_dokument__ramka_dokumenty_frame_unit__Label18"));
    bSkanuj->SetHint(tekst("Resstrings_IDS_Skanuj"));
    bKopiujDo->SetHint(tekst("Resstrings_IDS_kopiuj_plik_do"));
    bNowy->SetHint(tekst("Resstrings_IDS_Nowy"));
    bUsun->SetHint(tekst("Resstrings_IDS_Szablon_usun"));
    bWyslijPlikPrzezMail->SetHint(tekst("Resstrings_IDS_wyslij_plik_przez_mail"));
    bZIn->SetHint(tekst("Resstrings_IDS_Quintor__ChildWin__powieksz"));
    bZOut->SetHint(tekst("Resstrings_IDS_Quintor__ChildWin__pom"));
    Otwrzzapomoc1->SetCaption(tekst("Resstrings_IDS_otworz_za_pomoca_"));
    Otworz1->SetCaption(tekst("Resstrings_IDS_Otworz"));
    Kopiujplikdo1->SetCaption(tekst("Resstrings_IDS_kopiuj_plik_do"));
    WyslijPlikPrzezMail->SetCaption(
        tekst("Resstrings_IDS_wyslij_plik_przez_mail") + QStringLiteral(" ..."));

    // Runs after the query and the procedures exist as components of this frame.
    UstawPolaczenieADO(this);

    // The viewer is optional: m_pdf stays null when it is not available or cannot be created, so
    // it has to be tested before use.
    if (TAcroPDF::Available()) {
        try {
            m_pdf = new TAcroPDF(this);
            m_pdf->SetName(QStringLiteral("PDF"));
            m_pdf->SetParent(ScrollBox1);
            m_pdf->SetAlign(alClient);
            m_pdf->SetVisible(false);
        } catch (const vcl::Exception &) {
            // Without a viewer PDF files show the no-preview text.
            m_pdf = nullptr;
        }
    }

    UstawKolorTlaFormatki(this);
    UstawGlifPrzycisku(bZIn, 6);
    UstawGlifPrzycisku(bZOut, 7);
}

// The viewer and the other controls go with the frame's components.
Tramka_powiaz_pliki_frame::~Tramka_powiaz_pliki_frame() = default;

void Tramka_powiaz_pliki_frame::budujKontrolki()
{
    SetName(QStringLiteral("ramka_powiaz_pliki_frame"));
    SetBounds(0, 0, 606, 613);

    // The order follows the parents: the list's step creates GroupBox1, which holds the zoom strip
    // and the preview, and the menu needs the list to attach to.
    budujPaskiNarzedzi();
    budujNaglowek();
    budujListe();
    budujPasekSkali();
    budujPodglad();
    budujMenuPodreczne();
    budujKomponentyBezOkna();
    polaczZdarzenia();
}

// The strip of the two tool bars.
void Tramka_powiaz_pliki_frame::budujPaskiNarzedzi()
{
    Panel1 = new TPanel(this);
    Panel1->SetName(QStringLiteral("Panel1"));
    Panel1->SetParent(this);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetShowCaption(false);
    Panel1->SetHeight(30);
    Panel1->SetAlign(alTop);
    ControlBar1 = new TControlBar(this);
    ControlBar1->SetName(QStringLiteral("ControlBar1"));
    ControlBar1->SetParent(Panel1);
    ControlBar1->SetAlign(alClient);

    ToolBar = new TToolBar(this);
    ToolBar->SetName(QStringLiteral("ToolBar"));
    ToolBar->SetParent(ControlBar1);
    ToolBar->SetShowHint(true);
    ToolBar->SetBounds(2, 2, 75, 26);
    bNowy = Przycisk(this, ToolBar, "bNowy", 0, 0);
    bNowy->SetHint(QStringLiteral("Nowy"));
    bEdycja = Przycisk(this, ToolBar, "bEdycja", 1, 23);
    bEdycja->SetHint(QStringLiteral("Edycja"));
    // The button stays hidden, but its handler is in use: double-clicking a file and the menu's
    // open item both call bEdycjaClick.
    bEdycja->SetVisible(false);
    bEdycja->SetEnabled(false);
    bUsun = Przycisk(this, ToolBar, "bUsun", 2, 46);
    bUsun->SetHint(QStringLiteral("Usuń"));
    bUsun->SetEnabled(false);

    ToolBarDodatkowy = new TToolBar(this);
    ToolBarDodatkowy->SetName(QStringLiteral("ToolBarDodatkowy"));
    ToolBarDodatkowy->SetParent(ControlBar1);
    ToolBarDodatkowy->SetShowHint(true);
    ToolBarDodatkowy->SetBounds(85, 2, 75, 26);
    bSkanuj = Przycisk(this, ToolBarDodatkowy, "bSkanuj", 66, 0);
    bSkanuj->SetHint(QStringLiteral("Skanuj"));
    bKopiujDo = Przycisk(this, ToolBarDodatkowy, "bKopiujDo", 67, 23);
    bKopiujDo->SetHint(QStringLiteral("Kopiuj do"));
    bKopiujDo->SetEnabled(false);
    bWyslijPlikPrzezMail = Przycisk(this, ToolBarDodatkowy, "bWyslijPlikPrzezMail", 68, 46);
    bWyslijPlikPrzezMail->SetHint(QStringLiteral("Wyślij plik przez e-mail"));
}

// The strip with the list's heading.
void Tramka_powiaz_pliki_frame::budujNaglowek()
{
    Panel2 = new TPanel(this);
    Panel2->SetName(QStringLiteral("Panel2"));
    Panel2->SetParent(this);
    Panel2->SetBevelOuter(bvNone);
    Panel2->SetShowCaption(false);
    // Controls aligned to the top stack by their Top value; 30 puts this strip under Panel1, which
    // is 30 high.
    Panel2->SetTop(30);
    Panel2->SetHeight(22);
    Panel2->SetAlign(alTop);
    Label1 = new TLabel(this);
    Label1->SetName(QStringLiteral("Label1"));
    Label1->SetParent(Panel2);
    Label1->SetLeft(8);
    Label1->SetTop(4);
    Label1->Font()->SetStyle(TFontStyles { fsBold });
    Label1->SetCaption(QStringLiteral("Pliki"));
}

// The box of the files' list and, under it, the preview's heading.
void Tramka_powiaz_pliki_frame::budujListe()
{
    GroupBox1 = new TGroupBox(this);
    GroupBox1->SetName(QStringLiteral("GroupBox1"));
    GroupBox1->SetParent(this);
    GroupBox1->SetAlignWithMargins(true);
    GroupBox1->Margins()->SetBounds(20, 3, 20, 8);
    GroupBox1->SetAlign(alClient);

    lbListaPlikow = new TVDXListBox(this);
    lbListaPlikow->SetName(QStringLiteral("lbListaPlikow"));
    lbListaPlikow->SetParent(GroupBox1);
    // Several rows can be selected, so ItemIndex gives only the focused one. Actions on files
    // therefore walk the list and test Selected for each row.
    lbListaPlikow->SetMultiSelect(true);
    lbListaPlikow->SetHeight(150);
    lbListaPlikow->SetAlign(alTop);
    Label18 = new TLabel(this);
    Label18->SetName(QStringLiteral("Label18"));
    Label18->SetParent(GroupBox1);
    Label18->SetAutoSize(false);
    // Keeps the heading below the list, which is 150 high; the zoom strip at 185 and the preview
    // at 215 follow in the same way.
    Label18->SetTop(160);
    Label18->SetHeight(20);
    Label18->SetLayout(tlCenter);
    Label18->SetAlign(alTop);
    Label18->SetCaption(QStringLiteral("Podgląd pliku"));
}

// The zoom strip above a picture's preview, hidden until a picture shows.
void Tramka_powiaz_pliki_frame::budujPasekSkali()
{
    ZPanel = new TPanel(this);
    ZPanel->SetName(QStringLiteral("ZPanel"));
    ZPanel->SetParent(GroupBox1);
    ZPanel->SetBevelOuter(bvNone);
    ZPanel->SetShowCaption(false);
    ZPanel->SetTop(185);
    ZPanel->SetHeight(27);
    ZPanel->SetAlign(alTop);
    ZPanel->SetVisible(false);
    bZIn = new TSpeedButton(this);
    bZIn->SetName(QStringLiteral("bZIn"));
    bZIn->SetParent(ZPanel);
    bZIn->SetBounds(0, 2, 23, 22);
    bZIn->SetHint(QStringLiteral("Powiększ"));
    bZIn->SetShowHint(true);
    cbScale = new TVDXComboBox(this);
    cbScale->SetName(QStringLiteral("cbScale"));
    cbScale->SetParent(ZPanel);
    // A fixed list: the user can pick a size but not type one, so an entry always has its
    // percentage in the object slot.
    cbScale->SetStyle(csDropDownList);
    cbScale->SetBounds(26, 2, 70, 22);
    bZOut = new TSpeedButton(this);
    bZOut->SetName(QStringLiteral("bZOut"));
    bZOut->SetParent(ZPanel);
    bZOut->SetBounds(99, 2, 23, 22);
    bZOut->SetHint(QStringLiteral("Pomniejsz"));
    bZOut->SetShowHint(true);
}

// The preview: one of the no-preview text, the picture, the text and (added later) the PDF viewer.
void Tramka_powiaz_pliki_frame::budujPodglad()
{
    ScrollBox1 = new TScrollBox(this);
    ScrollBox1->SetName(QStringLiteral("ScrollBox1"));
    ScrollBox1->SetParent(GroupBox1);
    ScrollBox1->SetTop(215);
    ScrollBox1->SetAlign(alClient);
    BrakPodgladu = new TLabel(this);
    BrakPodgladu->SetName(QStringLiteral("BrakPodgladu"));
    BrakPodgladu->SetParent(ScrollBox1);
    BrakPodgladu->SetAutoSize(false);
    BrakPodgladu->SetAlignment(taCenter);
    BrakPodgladu->SetLayout(tlCenter);
    BrakPodgladu->SetAlign(alClient);
    BrakPodgladu->SetCaption(QStringLiteral("Brak podglądu"));
    Image1 = new TImage(this);
    Image1->SetName(QStringLiteral("Image1"));
    Image1->SetParent(ScrollBox1);
    Image1->SetVisible(false);
    RE = new TRichEdit(this);
    RE->SetName(QStringLiteral("RE"));
    RE->SetParent(ScrollBox1);
    RE->SetReadOnly(true);
    RE->SetScrollBars(ssVertical);
    RE->SetAlign(alClient);
    IV32 = new TImgView32(this);
    IV32->SetName(QStringLiteral("IV32"));
    IV32->SetParent(ScrollBox1);
    IV32->SetScaleMode(smScale);
    IV32->SetScale(1);
    IV32->SetAlign(alClient);
}

// The list's pop-up menu.
void Tramka_powiaz_pliki_frame::budujMenuPodreczne()
{
    PoP1 = new TPopupMenu(this);
    PoP1->SetName(QStringLiteral("PoP1"));
    const auto pozycja = [this](const QString &nazwa, const QString &tytul) {
        return ramka::newMenuItem(PoP1, PoP1, nazwa, tytul);
    };
    Otworz1 = pozycja(QStringLiteral("Otworz1"), QStringLiteral("Otwórz"));
    Otwrzzapomoc1
        = pozycja(QStringLiteral("Otwrzzapomoc1"), QStringLiteral("Otwórz za pomocą ..."));
    Kopiujplikdo1 = pozycja(QStringLiteral("Kopiujplikdo1"), QStringLiteral("Kopiuj plik do ..."));
    WyslijPlikPrzezMail = pozycja(
        QStringLiteral("WyslijPlikPrzezMail"), QStringLiteral("Wyślij plik przez e-mail ..."));
    lbListaPlikow->SetPopupMenu(PoP1);
}

// The file dialog, the list's query and the procedures that link and unlink a file.
void Tramka_powiaz_pliki_frame::budujKomponentyBezOkna()
{
    OD1 = new TOpenDialog(this);
    OD1->SetName(QStringLiteral("OD1"));
    // A starting value only; the constructor sets the full list of file types.
    OD1->SetFilter(QStringLiteral("Mapa bitowa (*.bmp)|*.bmp"));
    OD1->SetOptions(TOpenOptions { ofHideReadOnly, ofFileMustExist, ofEnableSizing });

    qPliki = new TADOQuery(this);
    qPliki->SetName(QStringLiteral("qPliki"));
    qPliki->SQL()->Add(QStringLiteral("select * from VListaDokPlik"));
    qPliki->SQL()->Add(QStringLiteral("where tabela = :tabela and id_=:id_"));

    spZapiszPliki = new TADOStoredProc(this);
    spZapiszPliki->SetName(QStringLiteral("spZapiszPliki"));
    spZapiszPliki->SetProcedureName(QStringLiteral("PZapDokPlik;1"));
    {
        TParameters *p = spZapiszPliki->Parameters();
        p->Clear();
        p->CreateParameter(QStringLiteral("@RETURN_VALUE"), ftInteger, pdReturnValue, 0, Variant());
        p->CreateParameter(QStringLiteral("@sciezka"), ftWideString, pdInput, 600, Variant());
        p->CreateParameter(QStringLiteral("@podkatalog"), ftWideString, pdInput, 600, Variant());
        p->CreateParameter(QStringLiteral("@tabela"), ftWideString, pdInput, 30, Variant());
        p->CreateParameter(QStringLiteral("@id_"), ftInteger, pdInput, 0, Variant());
        p->CreateParameter(QStringLiteral("@id_u"), ftInteger, pdInput, 0, Variant());
        // Goes in as null for a new link and comes back holding the id the database gave it.
        p->CreateParameter(QStringLiteral("@id"), ftInteger, pdInputOutput, 0, Variant());
        // Starts at 1 to pass over the return value. The inputs must accept null because
        // ZapiszPlik and UstawParametry send it for @id and @podkatalog.
        for (int i = 1; i < p->Count(); ++i)
            p->Items(i)->SetAttributes(paNullable);
    }
    usun_rekord = new TADOStoredProc(this);
    usun_rekord->SetName(QStringLiteral("usun_rekord"));
    usun_rekord->SetProcedureName(QStringLiteral("PUsunW;1"));
    {
        TParameters *p = usun_rekord->Parameters();
        p->Clear();
        p->CreateParameter(QStringLiteral("@RETURN_VALUE"), ftInteger, pdReturnValue, 0, Variant());
        // The table and its key column are fixed here once, so bUsunClick only has to supply the
        // id of the link to delete.
        p->CreateParameter(
            QStringLiteral("@tabela"), ftString, pdInput, 50, QStringLiteral("dokument_plik"));
        p->CreateParameter(
            QStringLiteral("@nazwa_id"), ftString, pdInput, 20, QStringLiteral("id_dp"));
        p->CreateParameter(QStringLiteral("@id_u"), ftInteger, pdInput, 0, Null());
        p->CreateParameter(QStringLiteral("@czy_wymuszenie"), ftInteger, pdInput, 0, Null());
        p->CreateParameter(QStringLiteral("@id"), ftInteger, pdInput, 0, Variant());
    }
}

// Handlers are set once every control stands, so no event reaches a half-built frame.
void Tramka_powiaz_pliki_frame::polaczZdarzenia()
{
    bNowy->OnClick = [this](TObject *s) { bNowyClick(s); };
    bEdycja->OnClick = [this](TObject *s) { bEdycjaClick(s); };
    bUsun->OnClick = [this](TObject *s) { bUsunClick(s); };
    bSkanuj->OnClick = [this](TObject *s) { bSkanujClick(s); };
    bKopiujDo->OnClick = [this](TObject *s) { bKopiujDoClick(s); };
    bWyslijPlikPrzezMail->OnClick = [this](TObject *s) { bWyslijPlikPrzezMailClick(s); };
    // The menu items share handlers with the buttons and the double click, so a change in one of
    // those handlers reaches every way of starting the action.
    Otworz1->OnClick = [this](TObject *s) { bEdycjaClick(s); };
    Otwrzzapomoc1->OnClick = [this](TObject *s) { Otwrzzapomoc1Click(s); };
    Kopiujplikdo1->OnClick = [this](TObject *s) { bKopiujDoClick(s); };
    WyslijPlikPrzezMail->OnClick = [this](TObject *s) { bWyslijPlikPrzezMailClick(s); };
    lbListaPlikow->OnClick = [this](TObject *s) { lbListaPlikowClick(s); };
    lbListaPlikow->OnDblClick = [this](TObject *s) { bEdycjaClick(s); };
    lbListaPlikow->OnKeyUp
        = [this](TObject *s, uint16_t &k, TShiftState sh) { lbListaPlikowKeyUp(s, k, sh); };
    PoP1->OnPopup = [this](TObject *s) { PoP1Popup(s); };
    qPliki->BeforeOpen = [this](TDataSet *d) { qPlikiBeforeOpen(d); };
    qPliki->AfterOpen = [this](TDataSet *d) { qPlikiAfterOpen(d); };
    bZIn->OnClick = [this](TObject *s) { bZInClick(s); };
    bZOut->OnClick = [this](TObject *s) { bZOutClick(s); };
    cbScale->OnSelect = [this](TObject *s) { cbScaleSelect(s); };
    IV32->OnMouseWheel = [this](TObject *s, TShiftState sh, int d, TPoint p, bool &h) {
        IV32MouseWheel(s, sh, d, p, h);
    };
    IV32->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
        IV32MouseDown(s, b, sh, x, y);
    };
    ToolBar->OnResize = [this](TObject *s) { ToolBarResize(s); };
}

// ---------------------------------------------------------------------------------------------
// The record and its list

void Tramka_powiaz_pliki_frame::Ustaw(const QString &nazwaTabeli, int idRekordu, bool edytowalne)
{
    m_edytowalne = edytowalne;
    // The caller knows the table by name, while the links are stored under its number, so the
    // number is looked up first.
    m_tabela = PobierzLiczbeSQL(
        QStringLiteral("select tabela from definicja_tabela where tabela_slownie = ")
            + Cudzyslow(nazwaTabeli),
        QStringLiteral("tabela"));
    m_idRekordu = idRekordu;
    WczytajPliki();
    // Selecting the first entry in code is followed by an explicit call of the click handler,
    // which brings up its preview and sets the buttons.
    if (lbListaPlikow->Count() > 0) {
        zaznaczTylko(0);
        lbListaPlikowClick(lbListaPlikow);
    }
}

// Both ids must be at least 1. With a record id of 0, for example, no files are loaded and adding
// or scanning is refused with a message.
bool Tramka_powiaz_pliki_frame::mozePowiazac() const
{
    return m_tabela >= 1 && m_idRekordu >= 1;
}

// Returns false only when there is no record to read for. A failure while reading still gives
// true, with the entries read so far left in the list.
bool Tramka_powiaz_pliki_frame::WczytajPliki()
{
    if (!mozePowiazac())
        return false;
    lbListaPlikow->Items()->Clear();
    try {
        qPliki->Close();
        // Any result other than 1 means the query did not open, and the list then stays empty.
        if (OtworzDataSet(qPliki, false) == 1) {
            for (; !qPliki->Eof(); qPliki->Next())
                lbListaPlikow->Items()->AddObject(
                    qPliki->FieldByName(QStringLiteral("sciezka"))->DisplayText(),
                    reinterpret_cast<void *>(
                        intptr_t(qPliki->FieldByName(QStringLiteral("id"))->AsInteger())));
        }
        qPliki->Close();
    } catch (const vcl::Exception &) {
        // The list keeps what was read.
    }
    return true;
}

// Runs on each opening, so the query always gets the current table and record. Both forms of the
// condition use the same two parameter names, which lets the assignments below serve either.
void Tramka_powiaz_pliki_frame::qPlikiBeforeOpen(TDataSet *)
{
    // Vehicles also show the files linked before vehicles had their own table id.
    if (m_tabela == 8)
        qPliki->SQL()->SetStrings(
            1, QStringLiteral("where (tabela = :tabela or tabela = 0) and id_ = :id_"));
    try {
        qPliki->Parameters()->ParamByName(QStringLiteral("tabela"))->SetValue(m_tabela);
        qPliki->Parameters()->ParamByName(QStringLiteral("id_"))->SetValue(m_idRekordu);
    } catch (const vcl::Exception &) {
        Komunikat(Handle(), tekst("Resstrings_IDS_Blad_ust_param"), MB_ICONERROR);
    }
}

void Tramka_powiaz_pliki_frame::qPlikiAfterOpen(TDataSet *)
{
    // The list has just been cleared and not yet filled at this point, so the call hides the
    // previous file's preview and disables the buttons that need a file.
    lbListaPlikowClick(lbListaPlikow);
}

// Returns an empty text for an entry that SciezkaWDokumentach does not accept, and callers must
// allow for that. Otherwise the base folder D:\Dok and the entry ABC\a.pdf give D:\Dok\ABC\a.pdf.
QString Tramka_powiaz_pliki_frame::PelnaSciezka(int indeks) const
{
    const QString wpis = lbListaPlikow->Items()->Strings(indeks);
    if (!SciezkaWDokumentach(wpis))
        return QString();
    return m_katalogBazowy + QLatin1Char('\\') + wpis;
}

// Sets both the focused row and the selection, since in a multi-select list they are separate; the
// buttons look at the first and the file actions at the second.
void Tramka_powiaz_pliki_frame::zaznaczTylko(int indeks)
{
    lbListaPlikow->ClearSelection();
    lbListaPlikow->SetItemIndex(indeks);
    lbListaPlikow->SetSelected(indeks, true);
}

// ---------------------------------------------------------------------------------------------
// Preview

void Tramka_powiaz_pliki_frame::lbListaPlikowClick(TObject *)
{
    // Everything is hidden first and at most one preview is shown again below, so no earlier file
    // stays on view.
    BrakPodgladu->SetVisible(false);
    IV32->SetVisible(false);
    ZPanel->SetVisible(false);
    RE->SetVisible(false);
    if (m_pdf)
        m_pdf->SetVisible(false);
    // An empty caption tells pokazPodglad that no particular text was set and that it should use
    // the general one.
    BrakPodgladu->SetCaption(QString());
    // False means that the no-preview text is due. It starts as true so that a list without a
    // selected file shows neither a preview nor that text.
    bool pokazany = true;

    // With several files selected there is no preview, and the buttons keep the state they had.
    if (lbListaPlikow->SelCount() > 1)
        return;

    const int i = lbListaPlikow->ItemIndex();
    const bool skupiony = i >= 0;
    if (skupiony && lbListaPlikow->Selected(i)) {
        pokazany = false;
        const QString sciezka = PelnaSciezka(i);
        try {
            // A missing file and the empty path of an entry outside the documents folder both fail
            // this test and end with the no-preview text.
            if (JestPlikiem(sciezka)) {
                // Lower case makes SCAN.JPG match .jpg. An extension not listed below, .jpeg
                // included, gets the no-preview text.
                const QString rozszerzenie
                    = ExtractFileExt(lbListaPlikow->Items()->Strings(i)).toLower();
                if (rozszerzenie == QLatin1String(".jpg")
                    || rozszerzenie == QLatin1String(".bmp")) {
                    pokazany = true;
                    IV32->SetVisible(true);
                    ZPanel->SetVisible(true);
                    IV32->SetScale(1);
                    // A picture opens fitted to the view. The combo goes to entry 0 and both zoom
                    // buttons are off, because best fit has no neighbouring step to move to.
                    IV32->SetScaleMode(smOptimal);
                    bZIn->SetEnabled(false);
                    bZOut->SetEnabled(false);
                    cbScale->SetItemIndex(0);
                    IV32->Bitmap()->LoadFromFile(sciezka);
                } else if (rozszerzenie == QLatin1String(".txt")
                    || rozszerzenie == QLatin1String(".rtf")) {
                    pokazany = true;
                    RE->SetVisible(true);
                    RE->Clear();
                    if (rozszerzenie == QLatin1String(".rtf")) {
                        QFile plik(rtl::NativePath(sciezka));
                        if (!plik.open(QIODevice::ReadOnly))
                            throw EFOpenError(sciezka);
                        // Only the text is taken from an RTF file, so the preview shows no
                        // formatting.
                        RE->SetText(framework::textOfRtf(plik.readAll()));
                    } else {
                        TStringList linie;
                        linie.LoadFromFile(sciezka);
                        RE->SetText(linie.Text());
                    }
                } else if (rozszerzenie == QLatin1String(".pdf")) {
                    if (m_pdf) {
                        pokazany = true;
                        m_pdf->SetVisible(true);
                        m_pdf->Setsrc(sciezka);
                    } else {
                        BrakPodgladu->SetCaption(PobierzTekstZasobu(kBrakPodgladu));
                    }
                }
            }
        } catch (const vcl::Exception &) {
            // A file that cannot be read or decoded counts as having no preview, and pokazPodglad
            // then hides the control already switched on for it.
            pokazany = false;
        }
    }

    // Adding needs only the right to edit, and deleting also needs a focused file. Copying and
    // mailing leave the links alone, so they work in a read-only window too.
    bNowy->SetEnabled(m_edytowalne);
    bSkanuj->SetEnabled(m_edytowalne);
    bUsun->SetEnabled(skupiony && m_edytowalne);
    bEdycja->SetEnabled(skupiony && m_edytowalne);
    bKopiujDo->SetEnabled(skupiony);
    bWyslijPlikPrzezMail->SetEnabled(skupiony);

    if (!pokazany)
        pokazPodglad(false);
}

// Does something only when called with false: it replaces any preview with the no-preview text.
void Tramka_powiaz_pliki_frame::pokazPodglad(bool pokazany)
{
    if (pokazany)
        return;
    // A preview that failed half way shows nothing of it.
    IV32->SetVisible(false);
    ZPanel->SetVisible(false);
    RE->SetVisible(false);
    if (m_pdf)
        m_pdf->SetVisible(false);
    Image1->Picture()->SetGraphic(nullptr);
    Image1->SetWidth(100);
    Image1->SetHeight(100);
    // A caption already set by the caller is kept; only an empty one gets the general text.
    if (BrakPodgladu->Caption().isEmpty())
        BrakPodgladu->SetCaption(PobierzTekstZasobu(kBrakPodgladu));
    BrakPodgladu->SetVisible(true);
}

void Tramka_powiaz_pliki_frame::PoP1Popup(TObject *)
{
    // Worked out each time the menu opens. Unlike bEdycja, the items do not depend on
    // m_edytowalne, so files can be opened from a read-only window.
    const bool skupiony = lbListaPlikow->ItemIndex() >= 0;
    Otworz1->SetEnabled(skupiony);
    Otwrzzapomoc1->SetEnabled(skupiony);
    Kopiujplikdo1->SetEnabled(skupiony);
    WyslijPlikPrzezMail->SetEnabled(skupiony);
}

void Tramka_powiaz_pliki_frame::ToolBarResize(TObject *)
{
    // The second bar moves along with the first, 10 pixels to the right of its width.
    ToolBarDodatkowy->SetLeft(ToolBar->Width() + 10);
}

// ---------------------------------------------------------------------------------------------
// Zoom

void Tramka_powiaz_pliki_frame::ustawSkale(double skala)
{
    // The mode is switched first, because a best-fit view chooses its scale by itself.
    IV32->SetScaleMode(smScale);
    IV32->SetScale(skala);
}

void Tramka_powiaz_pliki_frame::bZInClick(TObject *)
{
    const int i = cbScale->ItemIndex();
    const int ostatni = cbScale->Items()->Count() - 1;
    // Nothing happens without a chosen entry or at the last one. With 13 entries the last index is
    // 12, which is 500%.
    if (i < 0 || i >= ostatni)
        return;
    // Arriving at the largest size switches the button off: from index 11 (400%) the step leads to
    // 12 (500%). From index 4 (100%) it leads to 125%, a scale of 1.25, and the button stays on.
    if (i + 1 == ostatni)
        bZIn->SetEnabled(false);
    cbScale->SetItemIndex(i + 1);
    ustawSkale(intptr_t(cbScale->Items()->Objects(i + 1)) / 100.0);
    bZOut->SetEnabled(true);
}

void Tramka_powiaz_pliki_frame::bZOutClick(TObject *)
{
    const int i = cbScale->ItemIndex();
    if (i < 1)
        return;
    // From index 2 (50%) the step leads to index 1 (25%), the smallest real size, so the button
    // goes off. Index 0 below it is best fit and not a zoom step.
    if (i <= 2)
        bZOut->SetEnabled(false);
    cbScale->SetItemIndex(i - 1);
    ustawSkale(intptr_t(cbScale->Items()->Objects(i - 1)) / 100.0);
    bZIn->SetEnabled(true);
}

void Tramka_powiaz_pliki_frame::cbScaleSelect(TObject *)
{
    const int i = cbScale->ItemIndex();
    if (i < 0)
        return;
    const int ostatni = cbScale->Items()->Count() - 1;
    // Entry 0 carries no usable percentage, so it changes the mode instead of setting a scale.
    if (i == 0) {
        IV32->SetScaleMode(smOptimal);
        bZIn->SetEnabled(false);
        bZOut->SetEnabled(false);
    } else {
        ustawSkale(intptr_t(cbScale->Items()->Objects(i)) / 100.0);
    }
    // These two lines settle the buttons for any entry: at 0 both are off, at 1 only zooming in is
    // possible, at 12 only zooming out, and in between both are.
    bZOut->SetEnabled(i > 1);
    bZIn->SetEnabled(i != 0 && i != ostatni);
}

void Tramka_powiaz_pliki_frame::IV32MouseWheel(
    TObject *, TShiftState Shift, int WheelDelta, TPoint MousePos, bool &Handled)
{
    // Set for scrolling as well as zooming, so the wheel's turn is not also handled elsewhere.
    Handled = true;
    // Without Ctrl the wheel scrolls the picture: sideways with Shift, up and down otherwise.
    if (!Shift.Contains(ssCtrl)) {
        if (Shift.Contains(ssShift))
            IV32->Scroll(-WheelDelta, 0);
        else
            IV32->Scroll(0, -WheelDelta);
        return;
    }
    if (WheelDelta == 0)
        return;
    // A fine-grained wheel (or touchpad) turns less than a notch at a time: one notch then.
    int krok = WheelDelta / 12;
    if (krok == 0)
        krok = WheelDelta < 0 ? -10 : 10;
    // From the best-fit view the zoom starts at the scale shown.
    const double s = IV32->ScaleMode() == smScale ? IV32->Scale() : IV32->EffectiveScale();
    // A turn of 120 gives krok 10, so a scale of 1.0 becomes 1.1; a turn of -120 gives -10 and
    // 0.9.
    const double nowa = s + s / krok;
    // Keeps the scale from 0.2 up to just under 5.0: 0.19 gives 1 and 5.0 gives 50, and both are
    // refused without changing the view.
    const int t = int(nowa * 10);
    if (t < 2 || t > 49)
        return;
    // The picture point under the pointer must be read before the scale changes. The offsets then
    // keep it in place: pointer at X 300, point at 200 and a new scale of 1.1 give an offset of
    // 300 - 220 = 80.
    const TPoint b = IV32->ControlToBitmap(MousePos);
    ustawSkale(nowa);
    IV32->SetOffsetHorz(MousePos.X - b.X * nowa);
    IV32->SetOffsetVert(MousePos.Y - b.Y * nowa);
    IV32->Invalidate();
    IV32->Update();
}

void Tramka_powiaz_pliki_frame::IV32MouseDown(
    TObject *, TMouseButton Button, TShiftState Shift, int, int)
{
    // Ctrl with the middle button returns to a scale of 1, which is 100%.
    if (Button == mbMiddle && Shift.Contains(ssCtrl))
        ustawSkale(1);
}

// ---------------------------------------------------------------------------------------------
// Adding and linking

bool Tramka_powiaz_pliki_frame::UstawParametry()
{
    try {
        TParameters *p = spZapiszPliki->Parameters();
        // The stored path is relative, company folder and name, in the form PelnaSciezka expects.
        // The documents folder can therefore move without changing the links.
        p->ParamByName(QStringLiteral("@sciezka"))
            ->SetValue(m_podkatalogFirmy + QLatin1Char('\\') + m_biezacaNazwa);
        p->ParamByName(QStringLiteral("@podkatalog"))->SetValue(Null());
        p->ParamByName(QStringLiteral("@tabela"))->SetValue(QString::number(m_tabela));
        p->ParamByName(QStringLiteral("@id_"))->SetValue(m_idRekordu);
        p->ParamByName(QStringLiteral("@id_u"))->SetValue(PobierzIdu());
        return true;
    } catch (const vcl::Exception &) {
        return false;
    }
}

// Links one file to the record and adds it to the list. It does not touch the file on disk, so a
// caller that made a copy has to deal with it when this returns false.
bool Tramka_powiaz_pliki_frame::ZapiszPlik()
{
    if (!mozePowiazac())
        return false;
    if (!UstawParametry())
        return false;
    TParameters *p = spZapiszPliki->Parameters();
    int wynik = 0;
    try {
        // Null asks for a new link. It also clears the id left by the previous call, since the
        // parameter carries values both ways.
        p->ParamByName(QStringLiteral("@id"))->SetValue(Null());
        p->ParamByName(QStringLiteral("@RETURN_VALUE"))->SetValue(Variant());
        const int proba = WykonajProcedure(spZapiszPliki, false);
        if (proba != wobGotowe) {
            // Server errors were shown by the call itself; a deadlock or timeout was not.
            if (std::abs(proba) == wobZakleszczenie)
                PokazBladZapisu(proba);
            return false;
        }
        const Variant rv = p->ParamByName(QStringLiteral("@RETURN_VALUE"))->Value();
        // A missing return value counts as 0, which means success.
        wynik = rv.IsNull() || rv.IsEmpty() ? 0 : rv.toInt();
        if (wynik == 0) {
            // Only a link the database took is shown.
            const int id = p->ParamByName(QStringLiteral("@id"))->Value().toInt();
            // The text must equal the path sent as @sciezka, because bUsunClick later searches the
            // table for the entry's text to find other links to the same file.
            lbListaPlikow->Items()->AddObject(
                m_podkatalogFirmy + QLatin1Char('\\') + ExtractFileName(m_biezacaSciezka),
                reinterpret_cast<void *>(intptr_t(id)));
            lbListaPlikow->SetItemIndex(lbListaPlikow->Count() - 1);
            lbListaPlikowClick(lbListaPlikow);
            OD1->SetFileName(QString());
            return true;
        }
    } catch (const vcl::Exception &) {
        PokazBladZapisu(wynik);
        return false;
    }
    // Codes 101 and 102 have messages of their own; any other code goes to the general save error.
    if (wynik == 101)
        Komunikat(Handle(), tekst("Resstrings_IDS_Rekord_usuniety"), MB_ICONWARNING);
    else if (wynik == 102)
        Komunikat(Handle(), tekst("Resstrings_IDS_nie_mozna_zapisac_do_synchr"), MB_ICONWARNING);
    else
        PokazBladZapisu(wynik);
    return false;
}

void Tramka_powiaz_pliki_frame::bNowyClick(TObject *)
{
    if (!m_edytowalne || !OD1->Execute())
        return;
    DodajPlik(OD1->FileName());
    OD1->SetFileName(QString());
    if (lbListaPlikow->Count() > 0) {
        // Leaves only the last entry selected, which is the new file if one was added, and drops
        // any selection made before.
        zaznaczTylko(lbListaPlikow->Count() - 1);
        lbListaPlikowClick(lbListaPlikow);
    }
}

// Takes one of two ways. A file already in the company folder is linked where it lies; any other
// is copied there after the user agrees, under a new name if the old one is taken, and then
// linked.
void Tramka_powiaz_pliki_frame::DodajPlik(const QString &sciezka)
{
    // A file that could not be linked stays where it is: nothing is copied for nothing.
    if (!mozePowiazac()) {
        KomunikatNaWierzchu(tekst("Resstrings_IDS_plik_nie_powiazany"), MB_ICONINFORMATION);
        return;
    }
    const QString nazwa = ExtractFileName(sciezka);
    const QString cel = m_katalogFirmy + QLatin1Char('\\') + nazwa;

    // Comparing resolved paths avoids copying a file onto itself, even when it was reached by a
    // different route such as a link.
    if (TenSamPlik(sciezka) == TenSamPlik(cel)) {
        m_biezacaNazwa = nazwa;
        m_biezacaSciezka = cel;
        // A file that is already in the list is not linked a second time, and nothing is said
        // about it.
        for (int i = 0; i < lbListaPlikow->Count(); ++i)
            if (TenSamPlik(PelnaSciezka(i)) == TenSamPlik(cel))
                return;
        ZapiszPlik();
        return;
    }

    if (Komunikat(Handle(),
            TekstZParametrami(QStringLiteral("Resstrings_IDS_Kontynuowanie_spowoduje_skopiowanie"),
                m_katalogFirmy, nullptr),
            MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return;
    m_biezacaSciezka = cel;
    m_biezacaNazwa = nazwa;
    // A new name may be taken as well, so the question repeats until the name is free or comes
    // back empty, which means the user gave up.
    while (JestPlikiem(m_biezacaSciezka)) {
        m_biezacaNazwa = PlikJuzIstnieje(ExtractFileName(m_biezacaSciezka), QString());
        if (m_biezacaNazwa.isEmpty()) {
            KomunikatNaWierzchu(tekst("Resstrings_IDS_anulowano_dod_dok"), MB_ICONINFORMATION);
            OD1->SetFileName(QString());
            return;
        }
        m_biezacaSciezka = m_katalogFirmy + QLatin1Char('\\') + m_biezacaNazwa;
    }
    // Without a base folder the target would begin at the root of the disk, so no copy is
    // attempted and the copy error is shown instead.
    if (m_katalogBazowy.isEmpty() || !KopiujPlik(sciezka, m_biezacaSciezka)) {
        KomunikatNaWierzchu(
            TekstZParametrami(QStringLiteral("Resstrings_IDS_blad_kopiowania_pliku"), sciezka,
                m_biezacaSciezka, nullptr),
            MB_ICONWARNING);
        return;
    }
    // A copy whose link the database refused would lie in the folder unseen.
    if (!ZapiszPlik())
        DeleteFile(m_biezacaSciezka);
}

// Tells the user that the name is taken and asks for another. An empty katalog means the company
// folder. The answer is not checked against the folder here, which is why callers ask in a loop;
// an empty result means no name was given.
QString Tramka_powiaz_pliki_frame::PlikJuzIstnieje(const QString &nazwa, const QString &katalog)
{
    const QString folder = katalog.isEmpty() ? m_katalogFirmy : katalog;
    KomunikatInformacja(Handle(),
        TekstZParametrami(QStringLiteral("Resstrings_IDS_plik_juz_istnieje"),
            ExtractFileName(nazwa), folder, nullptr));
    QString nowa = nazwa;
    if (NowaNazwaPliku(this, QString(), nowa) != mrOk)
        return QString();
    return nowa;
}

void Tramka_powiaz_pliki_frame::UpuszczonePliki(const QStringList &pliki)
{
    // A window that only shows the files takes none.
    if (!m_edytowalne || pliki.isEmpty())
        return;
    // Said once for the lot.
    if (!mozePowiazac()) {
        KomunikatNaWierzchu(tekst("Resstrings_IDS_plik_nie_powiazany"), MB_ICONINFORMATION);
        return;
    }
    // Each file goes through the whole of DodajPlik with its own questions, so declining one does
    // not stop those after it.
    for (const QString &plik : pliki)
        DodajPlik(plik);
}

bool Tramka_powiaz_pliki_frame::WidgetEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // In Qt the enter and move events both derive from QDropEvent, so this one cast serves
        // either.
        auto *de = static_cast<QDropEvent *>(event);
        if (m_edytowalne && de->mimeData()->hasUrls())
            de->acceptProposedAction();
        else
            de->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *de = static_cast<QDropEvent *>(event);
        QStringList pliki;
        // Only files on this machine can be copied or linked, so web addresses among the dropped
        // items are passed over.
        for (const QUrl &url : de->mimeData()->urls())
            if (url.isLocalFile())
                pliki << url.toLocalFile();
        // The drop is answered before the files are handled, because DodajPlik may stop to ask the
        // user questions.
        de->acceptProposedAction();
        UpuszczonePliki(pliki);
        return true;
    }
    default:
        return TFrame::WidgetEvent(event);
    }
}

// ---------------------------------------------------------------------------------------------
// Scanning

namespace framework {

// Proposes a name made of the prefix and the current minute: FV gives FV_ followed by twelve
// digits for year, month, day, hour and minute. In this format nn is minutes, since mm is the
// month. Without a prefix the digits stand alone.
QString scanProposal(const QString &prefiks, TDateTime teraz)
{
    const QString czas = FormatDateTime(QStringLiteral("yyyymmddhhnn"), teraz);
    return prefiks.isEmpty() ? czas : prefiks + QLatin1Char('_') + czas;
}

// Takes the text before the last underscore as the prefix for the next proposal, so A_B_ with a
// time gives A_B. A name without an underscore is kept whole.
QString scanPrefix(const QString &nazwa)
{
    const int podkreslnik = nazwa.lastIndexOf(QLatin1Char('_'));
    return podkreslnik < 0 ? nazwa : nazwa.left(podkreslnik);
}

QString scanFileName(const QString &nazwa)
{
    return ExtractFileExt(nazwa) == QLatin1String(".jpg") ? nazwa : nazwa + QStringLiteral(".jpg");
}

} // namespace framework

void Tramka_powiaz_pliki_frame::bSkanujClick(TObject *)
{
    if (!m_edytowalne)
        return;
    // Stays null when the library is missing, does not load or lacks the function; all three lead
    // to the same message.
    decltype(contract::scanner::SkanujDokumenty)::Type *skanuj = nullptr;
    const QString biblioteka = Trim(rtl::HostPath(QStringLiteral("dane\\Discora\\discscan.dll")));
    if (FileExists(win::HostLibraryPath(biblioteka)))
        if (HMODULE uchwyt = PobierzUchwytDLL(biblioteka))
            skanuj = contract::Resolve(uchwyt, contract::scanner::SkanujDokumenty);
    if (!skanuj) {
        KomunikatNaWierzchu(tekst("Resstrings_IDS_brak_skanera"), MB_ICONINFORMATION);
        return;
    }
    // Wraps the library's function so that Skanuj depends only on a callable that takes the
    // proposed path, fills in the result and returns a count.
    Skanuj([skanuj](const QString &proponowana, QString &wynik) {
        return skanuj(reinterpret_cast<const char16_t *>(proponowana.utf16()), &wynik);
    });
}

void Tramka_powiaz_pliki_frame::Skanuj(const Skaner &skaner)
{
    // Scans that cannot be linked are not made.
    if (!mozePowiazac()) {
        KomunikatNaWierzchu(tekst("Resstrings_IDS_plik_nie_powiazany"), MB_ICONINFORMATION);
        return;
    }
    try {
        // Cleared first, so that an empty name after the dialog means the user cancelled or
        // entered nothing.
        m_biezacaNazwa.clear();
        QString nazwa = framework::scanProposal(m_prefiksSkanu, rtl::hooks::now());
        if (NowaNazwaPliku(this, QString(), nazwa) == mrOk) {
            m_biezacaNazwa = nazwa;
            if (!nazwa.isEmpty())
                m_prefiksSkanu = framework::scanPrefix(nazwa);
        }
        if (m_biezacaNazwa.isEmpty()) {
            KomunikatNaWierzchu(tekst("Resstrings_IDS_anulowano_dod_dok"), MB_ICONINFORMATION);
            return;
        }
        m_biezacaNazwa = framework::scanFileName(m_biezacaNazwa);
        QString wynik;
        // The proposed full path goes in; the number of files made comes back, with their paths in
        // wynik.
        const int n = skaner(m_katalogFirmy + QLatin1Char('\\') + m_biezacaNazwa, wynik);
        podlaczSkany(n, wynik);
    } catch (const vcl::Exception &) {
        // The scanner's own failures end the scan quietly.
    }
}

void Tramka_powiaz_pliki_frame::podlaczSkany(int n, const QString &wynik)
{
    if (n <= 0)
        return;
    // A single path is used whole, so a semicolon in its name does no harm. Only a larger count is
    // split at semicolons.
    if (n == 1) {
        m_biezacaSciezka = wynik;
        m_biezacaNazwa = ExtractFileName(wynik);
        ZapiszPlik();
        return;
    }
    TStringList linie;
    // Works on a copy because replace changes the text in place. With line breaks for semicolons,
    // a.jpg;b.jpg becomes two lines, one for each file.
    linie.SetText(QString(wynik).replace(QLatin1Char(';'), QStringLiteral("\r\n")));
    // Bounded by both numbers, so a count higher than the paths actually returned does not read
    // past the end.
    for (int j = 0; j < n && j < linie.Count(); ++j) {
        m_biezacaSciezka = linie.Strings(j);
        m_biezacaNazwa = ExtractFileName(m_biezacaSciezka);
        ZapiszPlik();
    }
}

// ---------------------------------------------------------------------------------------------
// Deleting

void Tramka_powiaz_pliki_frame::bUsunClick(TObject *)
{
    // Checked again here because the Delete key calls this method as well as the button.
    if (!m_edytowalne || lbListaPlikow->ItemIndex() < 0)
        return;
    if (Komunikat(
            Handle(), tekst("Resstrings_IDS_Czy_usunac_wpis_z_plikiem"), MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return;
    QStringList nieusuniete;
    std::vector<int> usunieteWpisy;
    try {
        // The list itself is not changed inside this loop, so the indexes stay valid throughout;
        // entries are removed only afterwards.
        for (int i = 0; i < lbListaPlikow->Count(); ++i) {
            if (!lbListaPlikow->Selected(i))
                continue;
            const QString wpis = lbListaPlikow->Items()->Strings(i);
            const int id = int(intptr_t(lbListaPlikow->Items()->Objects(i)));
            // The link goes first: a file is never removed from under a link that stays.
            TParameters *p = usun_rekord->Parameters();
            p->ParamByName(QStringLiteral("@id"))->SetValue(id);
            // Emptied so that a code left by the previous row cannot be taken for this one's
            // result.
            p->ParamByName(QStringLiteral("@RETURN_VALUE"))->SetValue(Variant());
            const int proba = WykonajProcedure(usun_rekord, false);
            const Variant rv = p->ParamByName(QStringLiteral("@RETURN_VALUE"))->Value();
            const int wynik = rv.IsNull() || rv.IsEmpty() ? 0 : rv.toInt();
            // 101: the link was already gone.
            if (proba != wobGotowe || (wynik != 0 && wynik != 101)) {
                nieusuniete << wpis;
                continue;
            }
            usunieteWpisy.push_back(i);
            // Another record may link the same file; it stays for that one.
            const int inne = PobierzLiczbeSQL(
                QStringLiteral("select count(*) as n from dokument_plik where sciezka = ")
                    + Cudzyslow(wpis),
                QStringLiteral("n"));
            // The count above was made after this link was deleted, so it covers only other links;
            // the file may go when it is 0.
            const QString sciezka = PelnaSciezka(i);
            if (sciezka.isEmpty())
                nieusuniete << wpis; // the link goes, a file outside the folder stays
            else if (inne == 0 && JestPlikiem(sciezka) && !DeleteFile(sciezka))
                nieusuniete << wpis;
        }
    } catch (const vcl::Exception &) {
        // What was not deleted shows after the reload.
    }
    if (mozePowiazac()) {
        WczytajPliki();
    } else {
        // Goes from the last index to the first: with rows 1 and 3 deleted, removing 1 first would
        // move row 3 to place 2.
        for (auto it = usunieteWpisy.rbegin(); it != usunieteWpisy.rend(); ++it)
            lbListaPlikow->Items()->Delete(*it);
    }
    if (lbListaPlikow->Count() > 0)
        zaznaczTylko(0);
    // Also needed when the list is now empty: it clears the old preview and switches off the
    // buttons that need a file.
    lbListaPlikowClick(lbListaPlikow);
    if (!nieusuniete.isEmpty())
        KomunikatNaWierzchu(tekst("Resstrings_IDS_Usuniecie_nieudane") + QLatin1Char('\n')
                + nieusuniete.join(QLatin1Char('\n')),
            MB_ICONWARNING);
}

void Tramka_powiaz_pliki_frame::lbListaPlikowKeyUp(TObject *, uint16_t &Key, TShiftState)
{
    if (Key == kKlawiszDelete && m_edytowalne)
        bUsunClick(lbListaPlikow);
}

// ---------------------------------------------------------------------------------------------
// Opening, copying, mailing

void Tramka_powiaz_pliki_frame::bEdycjaClick(TObject *)
{
    funkcje::Telling onTop;
    onTop.boxFlags = MB_TOPMOST;
    // Opens every selected file, leaving out entries for which PelnaSciezka gives no path.
    for (int i = 0; i < lbListaPlikow->Count(); ++i) {
        if (lbListaPlikow->Selected(i) && !PelnaSciezka(i).isEmpty())
            funkcje::OpenOnDesktop(funkcje::Opened::File, rtl::NativePath(PelnaSciezka(i)), onTop);
    }
}

void Tramka_powiaz_pliki_frame::Otwrzzapomoc1Click(TObject *)
{
    QStringList pliki;
    for (int i = 0; i < lbListaPlikow->Count(); ++i)
        if (lbListaPlikow->Selected(i) && !PelnaSciezka(i).isEmpty())
            pliki << rtl::NativePath(PelnaSciezka(i));
    // The files are gathered first, so the user is not asked for a program when there is nothing
    // to open.
    if (pliki.isEmpty())
        return;
    // The desktop has no common "open with" chooser: the user picks the program.
    TOpenDialog wybor(nullptr);
    wybor.SetName(QStringLiteral("OtworzZaPomoca"));
    wybor.SetTitle(tekst("Resstrings_IDS_otworz_za_pomoca_"));
    wybor.SetInitialDir(QStringLiteral("/usr/bin"));
    wybor.SetOptions(TOpenOptions { ofFileMustExist, ofEnableSizing });
    if (!wybor.Execute())
        return;
    funkcje::Telling onTop;
    onTop.boxFlags = MB_TOPMOST;
    for (const QString &plik : pliki)
        funkcje::OpenWithProgram(wybor.FileName(), plik, onTop);
}

void Tramka_powiaz_pliki_frame::bKopiujDoClick(TObject *)
{
    const QString cel = WybierzKatalog(
        Handle(), tekst("Resstrings_IDS_Quintor__wyb_sciezke_unit__wyb_sciezke_form"), QString());
    if (cel.isEmpty())
        return;
    const int zaznaczone = lbListaPlikow->SelCount();
    int skopiowane = 0;
    QString zrodlo;
    QString docelowa;
    for (int i = 0; i < lbListaPlikow->Count(); ++i) {
        if (!lbListaPlikow->Selected(i))
            continue;
        QString nazwa = ExtractFileName(lbListaPlikow->Items()->Strings(i));
        // Repeats until the name is free in the chosen folder or the user cancels. Cancelling
        // leaves the name empty, and that file is then not copied while the others go on.
        while (!nazwa.isEmpty() && JestPlikiem(cel + QLatin1Char('\\') + nazwa))
            nazwa = PlikJuzIstnieje(nazwa, cel);
        zrodlo = PelnaSciezka(i);
        docelowa = cel + QLatin1Char('\\') + nazwa;
        if (zrodlo.isEmpty()) {
            // Nothing is copied for such an entry; its listed text is kept so that the failure
            // message below can name it.
            zrodlo = lbListaPlikow->Items()->Strings(i);
            continue;
        }
        if (!nazwa.isEmpty() && KopiujPlik(zrodlo, docelowa))
            ++skopiowane;
    }
    // A count is shown when something was copied or several files were selected: 3 selected and 1
    // cancelled gives 2 of 3. One file that was not copied is reported with its source and target
    // instead.
    if (skopiowane > 0 || zaznaczone > 1) {
        QString t = tekst("Resstrings_IDS_copy_x_of_y_files");
        t.replace(QStringLiteral("%1"), QString::number(skopiowane));
        t.replace(QStringLiteral("%2"), QString::number(zaznaczone));
        PokazKomunikat(t, MB_ICONINFORMATION);
    } else {
        PokazKomunikat(TekstZParametrami(QStringLiteral("Resstrings_IDS_blad_kopiowania_pliku"),
                           rtl::NativePath(zrodlo), rtl::NativePath(docelowa), nullptr),
            MB_ICONINFORMATION);
    }
}

void Tramka_powiaz_pliki_frame::bWyslijPlikPrzezMailClick(TObject *)
{
    dsll zadanie;
    zadanie.adres = tekst("Resstrings_IDS_adres");
    for (int i = 0; i < lbListaPlikow->Count(); ++i)
        if (lbListaPlikow->Selected(i) && JestPlikiem(PelnaSciezka(i)))
            zadanie.zalaczniki.push_back(rtl::NativePath(PelnaSciezka(i)));
    if (lbListaPlikow->SelCount() > 0) {
        // The thread works on its own copy of the job; nobody waits for it.
        funkcje::startMail(zadanie).detach();
    }
}

// ---------------------------------------------------------------------------------------------
// The file-name dialog

int NowaNazwaPliku(Tramka_powiaz_pliki_frame *, const QString &etykieta, QString &nazwa,
    const QString &tytul, const QString &tekstOk, const QString &tekstAnuluj,
    const QString &podpowiedz)
{
    // The pointer owns the form and frees it on every way out; the label, edit and buttons belong
    // to the form and go with it.
    std::unique_ptr<TForm, void (*)(TForm *)> okno(
        new TForm(Application), [](TForm *f) { vcl::Free(f); });
    okno->SetName(QStringLiteral("nowa_nazwa_pliku_form"));
    okno->SetPosition(poMainFormCenter);
    okno->SetBorderStyle(bsSingle);
    okno->SetBorderIcons(TBorderIcons { biSystemMenu });
    okno->SetCaption(tytul.isEmpty()
            ? tekst("Resstrings_IDS_dokument__nowa_nazwa_pliku_unit__nowa_nazwa_pliku_form")
            : tytul);
    okno->SetClientWidth(301 - 6);
    okno->SetClientHeight(128 - 29);

    auto *lNazwa = new TLabel(okno.get());
    lNazwa->SetName(QStringLiteral("lNazwa"));
    lNazwa->SetParent(okno.get());
    lNazwa->SetLeft(8);
    lNazwa->SetTop(8);
    lNazwa->SetCaption(etykieta.isEmpty() ? tekst("Resstrings_IDS_Nazwa") : etykieta);
    auto *eNazwa = new TVDXEdit(okno.get());
    eNazwa->SetName(QStringLiteral("eNazwa"));
    eNazwa->SetParent(okno.get());
    eNazwa->SetBounds(8, 24, 277, 21);
    eNazwa->SetHint(podpowiedz);
    eNazwa->SetText(UsunZnakiNiedozwolone(nazwa));
    // Typed or pasted, a name keeps none of the characters that would make it a path.
    eNazwa->OnChange = [eNazwa](TObject *) {
        const QString t = eNazwa->Text();
        const QString czysty = UsunZnakiNiedozwolone(t);
        // Setting the text below fires this handler again; the second time the text is already
        // clean, so it ends here.
        if (czysty == t)
            return;
        const int kursor = eNazwa->SelStart();
        // Counts the characters removed before the caret so that it stays at the same place in the
        // text. If the slash is dropped from a/bc with the caret at 3, one character is gone
        // before it and it moves to 2.
        const int usunietePrzed = kursor - UsunZnakiNiedozwolone(t.left(kursor)).size();
        eNazwa->SetText(czysty);
        eNazwa->SetSelStart(kursor - usunietePrzed);
    };
    auto *bOK = new TButton(okno.get());
    bOK->SetName(QStringLiteral("bOK"));
    bOK->SetParent(okno.get());
    bOK->SetBounds(48, 58, 75, 25);
    bOK->SetModalResult(mrOk);
    bOK->SetCaption(tekstOk.isEmpty()
            ? tekst("Resstrings_IDS_t_ust_skan__t_ust_dom_unit__FlatButton1")
            : tekstOk);
    auto *bAnuluj = new TButton(okno.get());
    bAnuluj->SetName(QStringLiteral("bAnuluj"));
    bAnuluj->SetParent(okno.get());
    bAnuluj->SetBounds(168, 58, 75, 25);
    bAnuluj->SetModalResult(mrCancel);
    bAnuluj->SetCaption(tekstAnuluj.isEmpty() ? tekst("Resstrings_IDS_anuluj") : tekstAnuluj);

    const int wynik = okno->ShowModal();
    // Written back whichever button closed the dialog, so callers must look at the result before
    // they use the name.
    nazwa = UsunZnakiNiedozwolone(eNazwa->Text());
    // "." and ".." name the folder itself or the one above it.
    if (nazwa.trimmed() == QLatin1String(".") || nazwa.trimmed() == QLatin1String(".."))
        nazwa.clear();
    return wynik;
}
