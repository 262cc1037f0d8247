/*
 * Draws the report queue as a panel on the host's main form and turns window messages, clicks and
 * timer ticks into calls on the schedule. The schedule's operations answer with a Widok, and Pokaz
 * carries it out: it frees windows, refreshes the list, fits the panel, opens results and gives
 * warnings. The list looks its entries up by node index at the moment of use, so the node count
 * has to follow the schedule's rows. The controls are built first, then the schedule, the host's
 * components and the message hook, and only then are waiting jobs taken up. After Zamknij,
 * messages pass straight to the previous handler.
 */
#include "report/repqueue/repqueue_frame.h"

#include "report/repqueue/crxmlparams.h"
#include "report/repqueue/queue_messages.h"
#include "report/repqueue/queue_schedule.h"
#include "report/repqueue/run_cr_form.h"
#include "report/repqueue/summary_form.h"

#include "contract/exports.h"
#include "funkcje/database.h"
#include "funkcje/desktop_open.h"
#include "funkcje/edition.h"
#include "funkcje/host_modules.h"
#include "funkcje/host_settings.h"
#include "funkcje/logs.h"
#include "funkcje/mail.h"
#include "funkcje/messages.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/virtualtree_views.h"
#include "platform/win/ipc.h"
#include "platform/win/library.h"
#include "platform/win/messages.h"
#include "platform/win/process.h"
#include "report/repengine/mailing.h"
#include "report/repengine/report_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>

using namespace repqueue;

extern "C" {
// The destructor clears this only while it still names the dying frame, so _Execute finds either a
// live frame or null and makes a new one in the second case.
__attribute__((visibility("default"))) Tramka_repqueue *_ramka_repqueue = nullptr;
}

namespace {

// Pixels. Painting, hit testing, the busy mark's place and the panel's height all multiply by it,
// so the list's node height has to be this same value.
constexpr int WysokoscWiersza = 60;
constexpr int KlatekAnimacji = 8;  // frames of one loop of the busy mark
constexpr int CzasKlatki = 100;    // ms per frame

// Finds a component of the host's main form by name. The result is null without an application or
// main form, when the name is unknown, and also when the component is of another class.
template <class T>
T *komponentHosta(const QString &nazwa)
{
    TForm *main = Application ? Application->MainForm() : nullptr;
    return main ? dynamic_cast<T *>(main->FindComponent(nazwa)) : nullptr;
}

// Whether a point of the list lies on the delete mark of the row `node`.
bool NaZnakuUsuwania(const TQueueTree *lista, PVirtualNode node, const TPoint &p)
{
    // The row's top in list coordinates; the scroll offset is negative once the list is scrolled
    // down. Row 2 with an offset of -60 starts at 120 - 60 = 60, so its mark covers y 63 to 75.
    const int gora = WysokoscWiersza * int(node->Index) + lista->Przesuniecie;
    return p.X >= 362 && p.X < 375 && p.Y >= gora + 3 && p.Y < gora + 16;
}

// Null while there is no application or main form. It is asked for at each use rather than kept,
// so a caller gets the handle valid at that moment.
HWND oknoGlowne()
{
    TForm *main = Application ? Application->MainForm() : nullptr;
    return main ? reinterpret_cast<HWND>(main->Handle()) : nullptr;
}

// Index into the host's image list. Opened files win over mail, and mail over a summary. A file
// format outside frPDF to frRTF gives -1, which the painting takes as no icon.
int IndeksIkony(const SElementKolejki &r)
{
    if (r.plikiOtwierane)
        return r.Format >= frPDF && r.Format <= frRTF ? 4 + r.Format : -1;
    if (r.mail)
        return 3;
    if (r.podsumowanie)
        return 26;
    return 1;
}

} // namespace

// Only the name is set here; the controls, the schedule and the search for the host's components
// wait for AfterConstruction.
Tramka_repqueue::Tramka_repqueue(TComponent *owner) : TFrame(owner)
{
    SetName(QStringLiteral("ramka_repqueue"));
}

void Tramka_repqueue::BeforeDestruction()
{
    // Freed by its owner (the host's main form) before the library let go of it.
    if (!m_zamknieta)
        Zamknij();
    // The inherited part comes last, because closing the queue still draws its last state on
    // controls that must exist.
    TFrame::BeforeDestruction();
}

Tramka_repqueue::~Tramka_repqueue()
{
    // Deleted without BeforeDestruction: the schedule stops its workers before its records go.
    m_harmonogram.reset();
    // The library's unload code clears the pointer before it frees the frame; the test keeps a
    // dying frame from wiping a pointer that no longer names it.
    if (_ramka_repqueue == this)
        _ramka_repqueue = nullptr;
}

// Builds the controls by hand, each owned by the frame and so freed with it. The captions given
// here are replaced by TlumaczKontrolki. It runs before the schedule exists, so the handlers are
// only attached here and do their work later.
void Tramka_repqueue::ZbudujKomponenty()
{
    SetWidth(400);

    SetColor(clSkyBlue);
    Font()->SetName(QStringLiteral("Segoe UI"));
    Font()->SetSize(8);
    Font()->SetStyle(TFontStyles{fsBold});
    SetVisible(false);
    OnResize = [this](TObject *s) { FrameResize(s); };

    Raporty = new TLabel(this);
    Raporty->SetName(QStringLiteral("Raporty"));
    Raporty->SetParent(this);
    Raporty->SetAlign(alTop);
    Raporty->SetHeight(35);
    Raporty->SetTransparent(false);
    Raporty->SetColor(clWhite);
    Raporty->SetAlignment(taCenter);
    Raporty->SetLayout(tlCenter);
    Raporty->Font()->SetName(QStringLiteral("Segoe UI"));
    Raporty->Font()->SetSize(10);
    Raporty->Font()->SetStyle(TFontStyles{fsBold});
    Raporty->SetCaption(QStringLiteral("Raporty"));

    vdt = new TQueueTree(this, this);
    vdt->SetName(QStringLiteral("vdt"));
    vdt->SetParent(this);
    vdt->SetAlign(alTop);
    // Controls aligned to the top stack in the order of their Top values: 35 is the label's height
    // and puts the list beneath it, and the 400 given to Panel1 puts that below the list.
    vdt->SetTop(35);
    // Rows are painted whole: the list has no columns and so no header strip.
    vdt->Header()->SetOptions(TVTHeaderOptions { hoColumnResize, hoDrag, hoShowSortGlyphs });
    vdt->Header()->SetMainColumn(NoColumn);

    Panel1 = new TPanel(this);
    Panel1->SetName(QStringLiteral("Panel1"));
    Panel1->SetParent(this);
    Panel1->SetAlign(alTop);
    Panel1->SetTop(400);
    Panel1->SetHeight(41);
    Panel1->SetColor(clWhite);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetCaption(QString());

    btnClearPrinted = new TButton(this);
    btnClearPrinted->SetName(QStringLiteral("btnClearPrinted"));
    btnClearPrinted->SetParent(Panel1);
    btnClearPrinted->SetBounds(24, 3, 173, 25);
    btnClearPrinted->SetCaption(QStringLiteral("Wyczyść wygenerowane"));
    btnClearPrinted->OnClick = [this](TObject *s) { btnClearPrintedClick(s); };
    btnClear = new TButton(this);
    btnClear->SetName(QStringLiteral("btnClear"));
    btnClear->SetParent(Panel1);
    btnClear->SetBounds(203, 3, 173, 25);
    btnClear->SetCaption(QStringLiteral("Wyczyść wszystko"));
    btnClear->OnClick = [this](TObject *s) { btnClearClick(s); };

    gif = new TImage(this);
    gif->SetName(QStringLiteral("gif"));
    // The same column as the delete mark, at x 362. The image becomes a child of the list in
    // AfterConstruction, so its Top is then counted in list coordinates.
    gif->SetBounds(362, 0, 16, 16);
    gif->SetVisible(false);
    iZazn = new TImage(this);
    iZazn->SetName(QStringLiteral("iZazn"));
    iZazn->SetBounds(0, 0, 13, 13);
    iZazn->SetVisible(false);
    iNieZazn = new TImage(this);
    iNieZazn->SetName(QStringLiteral("iNieZazn"));
    iNieZazn->SetBounds(0, 0, 13, 13);
    iNieZazn->SetVisible(false);

    qKolejka = new TADOQuery(this);
    qKolejka->SetName(QStringLiteral("qKolejka"));

    vdtPM = new TPopupMenu(this);
    vdtPM->SetName(QStringLiteral("vdtPM"));
    // Makes one menu item and appends it, so the order of the calls below is the order in the
    // menu.
    auto item = [this](const char *name, const QString &caption, TNotifyEvent onClick) {
        auto *mi = new TMenuItem(this);
        mi->SetName(QString::fromLatin1(name));
        mi->SetCaption(caption);
        mi->OnClick = std::move(onClick);
        vdtPM->Items()->Add(mi);
        return mi;
    };
    // Reads the selection when an item is clicked, not when the menu is built. It may yield null,
    // which the handlers below accept.
    auto pierwszy = [this] { return vdt->GetFirstSelected(); };
    miPokaz = item("miPokaz", QStringLiteral("Pokaz"),
                   [this, pierwszy](TObject *) { PokazIUsun(pierwszy()); });
    miOtworzPlik = item("miOtworzPlik", QStringLiteral("Otwórz lokalizację pliku"),
                        [this, pierwszy](TObject *) { OtworzLokalizacjePliku(pierwszy()); });
    miUsun = item("miUsun", QStringLiteral("Usun"), [this, pierwszy](TObject *) {
        // An entry's id is its position in the run list, which is what UsunElement takes. The row
        // number would be wrong here, as rows can leave the list while ids stay.
        if (const TElementKolejki *e = ElementWiersza(pierwszy()))
            UsunElement(e->id, false);
    });
    miClear = item("miClear", QStringLiteral("Wyczyść listę"),
                   [this](TObject *s) { btnClearClick(s); });
    vdtPM->OnPopup = [this](TObject *s) { vdtPMPopup(s); };
    vdt->SetPopupMenu(vdtPM);
    vdt->OnNodeDblClick = [this](TBaseVirtualTree *, const THitInfo &hit) {
        // Two quick clicks on a delete mark are two clicks on it: the row under the second may
        // be another one that moved up, and it is not shown.
        if (hit.HitNode && NaZnakuUsuwania(vdt, hit.HitNode, hit.HitPoint))
            return;
        PokazIUsun(hit.HitNode);
    };
    vdt->OnMouseMove = [this](TObject *, TShiftState, int x, int y) { vdtMouseMove(x, y); };
    vdt->OnMouseUp = [this](TObject *, TMouseButton button, TShiftState, int x, int y) {
        if (button != mbLeft)
            return;
        const TElementKolejki *e = ElementWiersza(vdt->GetNodeAt(x, y));
        // The click counts only for the entry that the last mouse move marked. When a removed
        // row's neighbour moves up under the pointer, the mouse has to move again before a click
        // can remove that one too.
        if (!NaZnaku(e))
            return;
        // The frame takes no input while the removal runs. The entry may be gone after the call,
        // so its pointer is not used again.
        SetEnabled(false);
        UsunElement(e->id, false);
        SetEnabled(true);
    };

    // The busy mark's animation: its completed loops drive the watchdog.
    tAnimacja = new TTimer(this);
    tAnimacja->SetName(QStringLiteral("tAnimacja"));
    tAnimacja->SetEnabled(false);
    // 100 ms times 8 frames: one tick every 800 ms, which is one full loop of the mark.
    tAnimacja->SetInterval(CzasKlatki * KlatekAnimacji);
    tAnimacja->OnTimer = [this](TObject *) { PetlaAnimacji(); };
}

// The order matters. The controls must exist before the schedule, whose callback draws on them;
// the host's panels must be found before the first fitting; and the message handler must be in
// place before Wczytaj, which may start a job whose messages come back here.
void Tramka_repqueue::AfterConstruction()
{
    TFrame::AfterConstruction();
    ZbudujKomponenty();
    // The owner key is the computer's name, a dot and the user's id, for example PC1.7. The
    // callback holds a bare pointer to this frame, which is why the destructor drops the schedule
    // first.
    m_harmonogram = std::make_unique<Harmonogram>(
        PobierzNazweKomputera() + QLatin1Char('.') + QString::number(PobierzIdu()), PobierzBaze(),
        oknoGlowne(), [this](Widok w) { Pokaz(std::move(w)); });
    Raporty->SetCaption(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Raporty")));
    Raporty->Font()->SetColor(CzyAplikacjaZUVO() ? TColor(2821322) : TColor(15179085));

    imgRepqueue = komponentHosta<TImage>(QStringLiteral("imgRepqueue"));
    lblKolejka = komponentHosta<TToolBar>(QStringLiteral("lblKolejka"));
    panRepqueue = komponentHosta<TPanel>(QStringLiteral("panRepqueue"));
    panKolejka = komponentHosta<TPanel>(QStringLiteral("panKolejka"));
    StatusBar = komponentHosta<TStatusBar>(QStringLiteral("StatusBar"));
    // A component of the right name but the wrong class is reported here as well, since the search
    // returns null for it. Stopping here lets the line below use both panels without a test.
    for (const auto &[c, nazwa] :
         {std::pair<void *, const char *>{imgRepqueue, "imgRepqueue"}, {lblKolejka, "lblKolejka"},
          {panRepqueue, "panRepqueue"}, {panKolejka, "panKolejka"}, {StatusBar, "StatusBar"}})
        if (!c)
            throw vcl::Exception(QStringLiteral("Component '%1' not found")
                                     .arg(QLatin1String(nazwa)));
    panKolejka->SetLeft(panRepqueue->Left() - 40);

    // The previous handler is kept before it is replaced: ObsluzKomunikat hands it each message it
    // does not take itself.
    m_poprzedniaProc = WindowProc;
    WindowProc = [this](TMessage &m) { ObsluzKomunikat(m); };
    // The report processes answer to the host's main window from processes of their own.
    if (HWND main = oknoGlowne())
        win::SetWindowFindable(main, true);
    m_otwartaPrzezKolejke = false;
    UstawPolaczenieADO(this);
    TlumaczKontrolki();
    SetColor(clSkyBlue);
    vdt->SetRootNodeCount(0);
    vdt->SetNodeDataSize(sizeof(void *));
    vdt->SetDefaultNodeHeight(WysokoscWiersza);
    gif->SetParent(vdt);

    m_separator = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_PodgladZ"));

    // No job of any user of this computer: the report copies left in the temporary folder go.
    qKolejka->SQL()->SetText(QStringLiteral(
        "select id_rc, xml from run_crystal where kto like :kto"));
    // The pattern covers each user of this computer: PC1.% matches both PC1.7 and PC1.12. One
    // waiting job of another user is enough to keep the copies.
    qKolejka->Parameters()->ParamByName(QStringLiteral("kto"))
        ->SetValue(Variant(PobierzNazweKomputera() + QStringLiteral(".%")));
    OtworzDataSet(qKolejka, false);
    try {
        // A query that did not open says nothing about waiting jobs, so the copies stay in that
        // case.
        if (qKolejka->Active() && qKolejka->IsEmpty())
            UsunPlikiWgMaski(PobierzKatalogDanych(QStringLiteral("temp")) + QLatin1Char('\\'),
                QStringLiteral("*.rpt"));
    } catch (const repengine::ENotPrivateFolder &) {
        // No folder of this user's holds copies to clear; each job tells why it has none.
    }
    qKolejka->Close();

    // The last step, because the first job may start inside it, and its result is drawn with
    // everything set up above.
    Pokaz(m_harmonogram->Wczytaj());
}

void Tramka_repqueue::TlumaczKontrolki()
{
    btnClearPrinted->SetCaption(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_clear_printed")));
    btnClear->SetCaption(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_clear_all")));
    // Takes the button's caption, so it has to follow the button's translation.
    miClear->SetCaption(btnClear->Caption());
    miUsun->SetCaption(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Szablon_usun")));
    miPokaz->SetCaption(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Pokaz_")));
    miOtworzPlik->SetCaption(
        PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Otworz_lokalizacje_pliku")));
}

// Runs the host's own click handler as if the user had clicked the image. The same click is used
// to open the panel and to put it away, so callers test the state before they call it.
void Tramka_repqueue::KliknijObrazKolejki()
{
    if (imgRepqueue && imgRepqueue->OnClick)
        imgRepqueue->OnClick(imgRepqueue);
}

// Opens the panel only when it is hidden and the host shows its place for it. The flag remembers
// that the queue opened it and not the user, so AutoPokazKomunikat may close it again later.
void Tramka_repqueue::PokazKolejke()
{
    if (!Visible() && panRepqueue && panRepqueue->Visible()) {
        m_otwartaPrzezKolejke = true;
        KliknijObrazKolejki();
    }
}

void Tramka_repqueue::Zamknij()
{
    if (m_zamknieta || !m_harmonogram)
        return;
    // Set before the schedule closes: a warning shown by Pokaz can let further messages in, and
    // these must no longer reach the schedule. It also makes a second call return at once.
    m_zamknieta = true;
    if (tAnimacja)
        tAnimacja->SetEnabled(false);
    Pokaz(m_harmonogram->Zamknij());
}

void Tramka_repqueue::FrameResize(TObject *)
{
    if (vdt)
        DopasujWysokosc();
}

// Null for no node, for no schedule yet, and for a node whose index lies past the rows, which can
// happen between a removal and the renewal of the nodes. The pointer belongs to the schedule and
// must not be kept across a removal.
const TElementKolejki *Tramka_repqueue::ElementWiersza(PVirtualNode node)
{
    if (!node || !m_harmonogram || node->Index >= m_harmonogram->ListaWierszy().size())
        return nullptr;
    return m_harmonogram->ListaWierszy()[node->Index];
}

// Takes the entry's id and not its row. What the schedule left to show is drawn even when it
// refused the removal.
bool Tramka_repqueue::UsunElement(int pozycja, bool pokaz)
{
    Widok w;
    const bool usuniety = m_harmonogram->UsunElement(pozycja, pokaz, w);
    Pokaz(std::move(w));
    return usuniety;
}

// ---- what the schedule shows ---------------------------------------------------------------

void Tramka_repqueue::Pokaz(Widok w)
{
    // Windows are freed first, even when there is no list to draw on yet. A window that something
    // else has already destroyed reads as null here and is skipped.
    for (const auto &okno : w.doZamkniecia)
        if (okno)
            vcl::Free(okno.data());
    if (!vdt)
        return;
    // Renewing the nodes ends with a repaint, so the plain repaint is needed only when no rows
    // came or went.
    if (w.wiersze)
        InicjujWezly();
    else if (w.odswiez)
        vdt->Invalidate();
    // Scrolls by the height of all rows: five rows give -300, which reaches the bottom whatever
    // part of the list is visible. It has to follow the renewal of the nodes, or the new rows
    // would not count.
    if (w.przewin)
        vdt->SetOffsetY(-int(m_harmonogram->ListaWierszy().size()) * WysokoscWiersza);
    // Fitting the panel ends with a refresh of the counter, so the two are alternatives.
    if (w.dopasuj)
        DopasujWysokosc();
    else if (w.licznik)
        OdswiezLicznik();
    if (w.pokazKolejke)
        PokazKolejke();
    // Done on each call: a row that went may have moved the running one, and the mark has to
    // follow it.
    ZsynchronizujAnimacje();
    // The panel opens once the host has placed the queue.
    if (w.przerwane)
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Fitting comes first because it makes the host's panRepqueue visible when there
                // are rows, and PokazKolejke does nothing while that panel is hidden.
                DopasujWysokosc();
                PokazKolejke();
            },
            Qt::QueuedConnection);
    for (const Widok::Wynik &x : w.wyniki) {
        switch (x.jak) {
        case UruchamianieZadan::Pokaz::Nic:
            break;
        case UruchamianieZadan::Pokaz::Mail:
            if (!x.pliki.isEmpty())
                WyslijRaportMailem(x.pliki, x.status2, x.Tytul, 0, 0);
            break;
        case UruchamianieZadan::Pokaz::Pliki:
            OtworzPliki(x.status1);
            break;
        case UruchamianieZadan::Pokaz::Podsumowanie:
            PokazPodsumowanieGeneracji(x.wynikTekst, qKolejka->Connection(), x.tylkoOdczyt);
            break;
        case UruchamianieZadan::Pokaz::Okno: {
            // A window made earlier is used again: a hidden one gets the process's window put into
            // it and is then shown, and a preview already on the screen comes to the front. The
            // break keeps a second window from being made for the same result.
            if (Trun_cr_form *okno = x.okno.data()) {
                if (!okno->Pokazany()) {
                    okno->Osadz(x.oknoProcesu);
                    okno->Pokaz(true);
                } else if (okno->PrintOrExport == rwPodglad) {
                    okno->BringToFront();
                    SendMessage(oknoGlowne(), WM_OKNO_ROZMIAR, 0, 0);
                }
                break;
            }
            // The worker's description is the worker's: the window takes the job's values the
            // queue keeps itself.
            CRXmlParams opis { QString() };
            opis.PrintOrExport = x.PrintOrExport;
            opis.pt_to_list = x.pt_to_list;
            opis.IdProcesu = x.proces.pid;
            opis.Proces = x.proces;
            // The new window goes back to the schedule under the entry's id and the number of the
            // clearing. The id alone would not do, because the queue may have been cleared since
            // the result was recorded.
            m_harmonogram->UstawOknoWyniku(
                x.id, x.pokolenie, UtworzOknoPostepu(opis, x.oknoProcesu, x.autoPokaz, x.sukces));
            break;
        }
        }
    }
    // Opens the panel without setting the flag that PokazKolejke sets, so this opening does not by
    // itself let a later auto-show message close the panel.
    if (w.koniecKolejki && !Visible() && panRepqueue && panRepqueue->Visible())
        KliknijObrazKolejki();
    // Last, because the box waits for the user; by then the list, the panel and the results are up
    // to date.
    if (!w.ostrzezenie.isEmpty())
        PokazKomunikat(w.ostrzezenie, MB_ICONWARNING);
}

// ---- messages ------------------------------------------------------------------------------

void Tramka_repqueue::ObsluzKomunikat(TMessage &m)
{
    // A closed queue runs nothing more, even while it still tells the user of its end.
    if (m_zamknieta) {
        if (m_poprzedniaProc)
            m_poprzedniaProc(m);
        return;
    }
    // A return means the message was taken here; a break lets it go on to the previous handler
    // below.
    switch (m.Msg) {
    case WM_KOLEJKA_NOWY:
        // LParam is the job's id. With another WParam the message is not the queue's and goes on.
        if (m.WParam == 0) {
            Pokaz(m_harmonogram->Nowy(int(m.LParam)));
            return;
        }
        break;
    case WM_RAPORT_KONIEC:
        // WParam tells success and LParam names the job; a job of 0 ends the whole entry.
        Pokaz(m_harmonogram->KoniecRaportu(m.WParam != 0, int(m.LParam)));
        return;
    case WM_RAPORT_ZAMKNIJ:
        m_harmonogram->OknoZamkniete(reinterpret_cast<HWND>(m.LParam));
        return;
    case WM_COPYDATA:
        // For this message WParam carries the kind of data. Only the kinds listed are taken, so
        // copy-data messages meant for the rest of the host still get there.
        switch (m.WParam) {
        case WM_KOLEJKA_NOWY:
        case WM_RAPORT_ZAMKNIJ:
        case WM_RAPORT_START:
        case WM_RAPORT_KONIEC:
        case KOLEJKA_KARTA:
        case KOLEJKA_USTAWIENIE:
            ObsluzDane(m);
            return;
        default:
            break;
        }
        break;
    case WM_KOLEJKA_AUTOPOKAZ:
        AutoPokazKomunikat(int(m.LParam));
        return;
    case WM_KOLEJKA_EDYTUJ:
        EdytujRekord(int(m.WParam));
        return;
    default:
        break;
    }
    if (m_poprzedniaProc)
        m_poprzedniaProc(m);
}

// Card and setting data are texts and are handled here; the other kinds go to the schedule as raw
// blocks. Windows keeps the block valid only while the message is handled, so nothing may hold on
// to its pointer.
void Tramka_repqueue::ObsluzDane(TMessage &m)
{
    const auto *blok = reinterpret_cast<const COPYDATASTRUCT *>(m.LParam);
    if (m.WParam == KOLEJKA_KARTA || m.WParam == KOLEJKA_USTAWIENIE) {
        QString tekst;
        if (!win::CopyDataText(LPARAM(blok), &tekst) || tekst.isEmpty())
            return;
        if (m.WParam == KOLEJKA_KARTA)
            DaneKarty(tekst);
        else
            OdswiezUstawienie(tekst);
        return;
    }
    Pokaz(m_harmonogram->Dane(m.WParam, blok));
}

// 0 and 1 switch auto-show off and on, and 0 also puts away a panel the queue had opened itself. 2
// only forgets that the queue opened it, so a following 0 leaves the panel alone. Other values
// change nothing.
void Tramka_repqueue::AutoPokazKomunikat(int wartosc)
{
    if (wartosc == 0 || wartosc == 1) {
        m_harmonogram->UstawAutoPokaz(wartosc != 0);
        if (m_otwartaPrzezKolejke && wartosc == 0) {
            KliknijObrazKolejki();
            m_otwartaPrzezKolejke = false;
        }
    } else if (wartosc == 2) {
        m_otwartaPrzezKolejke = false;
    }
}

// ---- busy mark and watchdog ----------------------------------------------------------------

void Tramka_repqueue::ZsynchronizujAnimacje()
{
    const bool animacja = m_harmonogram->Animacja();
    if (animacja != tAnimacja->Enabled()) {
        tAnimacja->SetEnabled(animacja);
        gif->SetVisible(animacja);
    }
    const int wiersz = m_harmonogram->WierszUruchomiony();
    // 18 px below the row's top, just under the delete mark: unscrolled row 2 gives 120 + 18 =
    // 138, while its mark ends at 135.
    if (animacja && wiersz >= 0)
        gif->SetTop(vdt->Przesuniecie + WysokoscWiersza * wiersz + 18);
}

// Runs once per loop of the mark. It moves the mark back to its row, as the list may have been
// scrolled since, and asks the schedule whether the job's process still lives.
void Tramka_repqueue::PetlaAnimacji()
{
    const int wiersz = m_harmonogram->WierszUruchomiony();
    if (!tAnimacja->Enabled() || wiersz < 0)
        return;
    gif->SetTop(vdt->Przesuniecie + WysokoscWiersza * wiersz + 18);
    bool zapisane = false;
    // Stands in for the end message the dead process can no longer send. The job id 0 ends the
    // whole entry, with success only when the process had recorded its files.
    if (m_harmonogram->PetlaAnimacji(&zapisane))
        SendMessage(oknoGlowne(), WM_RAPORT_KONIEC, zapisane ? 1 : 0, 0);
}

// ---- list ----------------------------------------------------------------------------------

void Tramka_repqueue::InicjujWezly()
{
    // Existing nodes are kept and only their number changes. Each is then set up anew, because
    // after a removal the same index may stand for another entry.
    vdt->SetRootNodeCount(unsigned(m_harmonogram->ListaWierszy().size()));
    for (PVirtualNode n = vdt->GetFirst(); n; n = vdt->GetNext(n))
        vdt->ReinitNode(n);
    vdt->Invalidate();
}

void Tramka_repqueue::OdswiezLicznik()
{
    // The counter is the caption of the toolbar's first button, so there must be one.
    if (!lblKolejka || lblKolejka->ButtonCount() < 1)
        return;
    const auto &wiersze = m_harmonogram->ListaWierszy();
    const int n = int(wiersze.size());
    const int a = m_harmonogram->WierszUruchomiony();
    // The index of the first row not ended equals the number of ended rows above it. With 5 rows
    // and two done it is 2. When all are done the last index, 4, is raised to 5, unless that last
    // entry was stopped. Without rows, -1 becomes 0.
    int k = a;
    if (a == -1 || (wiersze[size_t(a)]->Zakonczony() && !wiersze[size_t(a)]->stop))
        ++k;
    lblKolejka->Buttons(0)->SetCaption(QString::number(k) + m_separator + QString::number(n)
                                       + QLatin1Char(' '));
}

// Fits the list to the room left in the main form, then the frame to the list. The height set here
// is not among the values it is worked out from, so a further call through FrameResize comes to
// the same result.
void Tramka_repqueue::DopasujWysokosc()
{
    if (!vdt || !Panel1)
        return;
    TForm *main = Application ? Application->MainForm() : nullptr;
    const int dostepne = (main ? main->ClientHeight() : 0) - Top() - Raporty->Height()
        - Panel1->Height() - (StatusBar ? StatusBar->Height() : 0);
    // 500 px of room give 8 whole rows, and with only 3 entries the list takes 3. Room of 0 to 59
    // px still counts as one row, so a small window shows at least the top entry.
    int wiersze = dostepne / WysokoscWiersza;
    if (wiersze == 0)
        wiersze = 1;
    wiersze = std::min<int>(wiersze, int(m_harmonogram->ListaWierszy().size()));
    // A Tag other than 0 keeps the button disabled whatever the list holds.
    btnClear->SetEnabled(wiersze > 0 && btnClear->Tag() == 0);
    vdt->SetHeight(WysokoscWiersza * wiersze);
    // Each step uses the one before: the panel goes under the list's new height, and the frame
    // ends where the panel does.
    Panel1->SetTop(vdt->Top() + vdt->Height());
    SetHeight(Panel1->Top() + Panel1->Height());
    if (panKolejka && panRepqueue) {
        panKolejka->SetVisible(wiersze > 0);
        panRepqueue->SetVisible(wiersze > 0);
        // When the place of panRepqueue has moved to the left of panKolejka, the latter is set 40
        // px before it again, as at the start.
        if (panRepqueue->Left() < panKolejka->Left())
            panKolejka->SetLeft(panRepqueue->Left() - 40);
    }
    // An empty queue hides the frame and forgets who opened it, so the next job begins with a
    // clean state.
    if (wiersze == 0) {
        m_otwartaPrzezKolejke = false;
        if (Visible())
            SetVisible(false);
    }
    OdswiezLicznik();
}

void Tramka_repqueue::PokazIUsun(PVirtualNode node)
{
    const TElementKolejki *e = ElementWiersza(node);
    if (!e || !PokazWynik(node))
        return;
    // The shown entry leaves the list a moment later; nothing else may start meanwhile.
    SetEnabled(false);
    // The id is kept by value, since the entry itself may be gone when the timer fires.
    const int id = e->id;
    auto *timer = new TTimer(this);
    timer->SetInterval(100);
    timer->OnTimer = [frame = QPointer<Tramka_repqueue>(this), id, timer](TObject *) {
        // Stopped first so that it fires once, even if the removal below lets other timer messages
        // through.
        timer->SetEnabled(false);
        if (frame) {
            frame->UsunElement(id, true);
            frame->SetEnabled(true);
        }
        // Not deleted directly: this code runs inside the timer's own handler, which would be
        // destroyed while still running.
        timer->deleteLater();
    };
}

void Tramka_repqueue::vdtMouseMove(int x, int y)
{
    PVirtualNode node = vdt->GetNodeAt(x, y);
    const TElementKolejki *e = ElementWiersza(node);
    if (!e)
        return;
    const bool naZnaku = NaZnakuUsuwania(vdt, node, TPoint { x, y });
    const SElementKolejki &r = e->Biezacy();
    // The hint holds the title, then the name and the log on lines of their own, leaving out those
    // that are empty.
    QString hint = r.Tytul;
    if (!r.Nazwa.isEmpty())
        hint += QLatin1Char('\n') + r.Nazwa;
    if (!r.log.isEmpty())
        hint += QLatin1Char('\n') + r.log;
    vdt->SetHint(hint);
    // The list is repainted only when the mark's state for this row changes, not on each mouse
    // move.
    if (naZnaku == NaZnaku(e))
        return;
    m_naZnaku = naZnaku ? std::pair(e->id, m_harmonogram->Pokolenie()) : std::pair(-1, -1);
    vdt->Invalidate();
}

bool Tramka_repqueue::NaZnaku(const TElementKolejki *e) const
{
    // The clearing's number is compared along with the id, so a mark remembered from before a
    // clearing cannot match a new entry with the same id.
    return e && m_naZnaku == std::pair(e->id, m_harmonogram->Pokolenie());
}

void Tramka_repqueue::vdtPMPopup(TObject *)
{
    if (PVirtualNode node = vdt->GetFirstSelected()) {
        if (const TElementKolejki *e = ElementWiersza(node)) {
            const SElementKolejki &r = e->Biezacy();
            // Showing and opening the folder need a successful report, and the folder item appears
            // only for reports whose files are opened.
            miPokaz->SetEnabled(r.wynik);
            miOtworzPlik->SetEnabled(r.wynik);
            miOtworzPlik->SetVisible(r.plikiOtwierane);
        }
    }
    miUsun->SetEnabled(!m_harmonogram->ListaWierszy().empty());
    miClear->SetEnabled(!m_harmonogram->ListaWierszy().empty());
}

void Tramka_repqueue::btnClearClick(TObject *)
{
    if (PokazKomunikat(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_clear_all_pyt")),
                       MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return;
    SetVisible(false);
    SetCursor(crHourGlass);
    // Both buttons are locked while the clearing runs, so a second click cannot start another one
    // inside it.
    btnClear->SetEnabled(false);
    btnClearPrinted->SetEnabled(false);
    Pokaz(m_harmonogram->WyczyscWszystko());
    btnClear->SetEnabled(true);
    btnClearPrinted->SetEnabled(true);
    SetCursor(crDefault);
}

void Tramka_repqueue::btnClearPrintedClick(TObject *)
{
    if (PokazKomunikat(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_clear_printed_pyt")),
                       MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return;
    SetCursor(crHourGlass);
    btnClear->SetEnabled(false);
    btnClearPrinted->SetEnabled(false);
    // Unlike the full clearing, the frame is not hidden first, since entries still waiting may
    // stay in the list. If none is left, fitting the panel hides it.
    Pokaz(m_harmonogram->UsunZakonczone());
    btnClear->SetEnabled(true);
    btnClearPrinted->SetEnabled(true);
    SetCursor(crDefault);
}

// ---- results -------------------------------------------------------------------------------

bool Tramka_repqueue::PokazWynik(PVirtualNode node)
{
    const TElementKolejki *e = ElementWiersza(node);
    // An entry whose delete mark is under the pointer is not shown, as the click there means
    // removal.
    if (!e || NaZnaku(e))
        return false;
    Widok w;
    // False for an entry that has not ended. PokazIUsun then stops too, so asking for an
    // unfinished report does not remove it from the queue.
    if (!m_harmonogram->PokazWynik(e->id, w))
        return false;
    Pokaz(std::move(w));
    return true;
}

void Tramka_repqueue::OtworzPliki(const QString &lista)
{
    const QStringList czesci = lista.split(ZnakListyPlikow);
    // Every text between two quotes is one item. A file gone, or one nothing on the desktop
    // opens, is said so, with where it lies.
    funkcje::Telling telling;
    telling.owner = this;
    // The list "a.pdf" "b.pdf" splits into an empty text, a.pdf, a space, b.pdf and an empty text.
    // The loop leaves out both ends and the blank between the files. A text without quotes is a
    // single part, and nothing is opened.
    for (int i = 1; i + 1 < czesci.size(); ++i) {
        if (czesci[i].trimmed().isEmpty())
            continue;
        funkcje::OpenOnDesktop(funkcje::Opened::File, czesci[i], telling);
    }
}

void Tramka_repqueue::OtworzLokalizacjePliku(PVirtualNode node)
{
    const TElementKolejki *e = ElementWiersza(node);
    if (!e)
        return;
    const SElementKolejki &r = e->Biezacy();
    // The result window's own file text goes before the one kept by the queue whenever the window
    // still exists.
    const QString plik = r.oknoWyniku ? r.oknoWyniku->PlikTekst : r.status1;
    if (plik.isEmpty())
        return;
    // The file manager selects the first file of a list of quoted ones (it takes one); an
    // unquoted text is one file.
    const QStringList czesci = plik.split(ZnakListyPlikow);
    // More than two parts mean at least one closed pair of quotes, and then part 1 is the first
    // file.
    const QString sciezka = czesci.size() > 2 ? czesci[1] : plik.trimmed();
    funkcje::Telling telling;
    telling.owner = this;
    funkcje::OpenOnDesktop(funkcje::Opened::Location, sciezka, telling);
    m_harmonogram->OznaczPokazany(e->id);
}

void WyslijRaportMailem(const QStringList &pliki, const QString &nazwaRaportu,
                        const QString &tytul, int numer1, int numer2)
{
    // The first file decides: if it is locked or gone, no mail is made at all.
    if (pliki.isEmpty() || CzyPlikZablokowany(pliki.first(), false)
        || !QFileInfo::exists(pliki.first()))
        return;
    dsll zadanie;
    QString tekst = PobierzTekstZasobu(tytul);
    // Line breaks inside the title are taken out, so that each line after it holds one file name.
    tekst.remove(QLatin1Char('\n'));
    for (const QString &plik : pliki)
        tekst += QLatin1Char('\n') + QFileInfo(plik).fileName();
    zadanie.tekst = tekst;
    zadanie.temat = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Raporty")) + QStringLiteral(" - ")
        + PobierzTekstZasobu(tytul);
    // The kind of document is told from the report's file name, which may stand anywhere in the
    // text.
    zadanie.czy_zlecenie = nazwaRaportu.contains(QLatin1String("SP_RZLEC.rpt"))
        || nazwaRaportu.contains(QLatin1String("SP_RCMR"));
    zadanie.czy_faktura = nazwaRaportu.contains(QLatin1String("FK_RFVS.rpt"))
        || nazwaRaportu.contains(QLatin1String("FK_RFVS_KORYG.rpt"));
    zadanie.id_realizacji = numer1;
    zadanie.id_faktury = numer2;
    // The record's last text: where the engine looks for the mailed report's name (the first
    // one holds a list of order ids).
    zadanie.tekst2 = nazwaRaportu;
    // The search for the address is given the whole record, so the kind of document and both
    // numbers must be filled in before it.
    zadanie.adres = PobierzMailKlienta(zadanie);
    // A copy, because the search for related files gets the list to change. The mail's text was
    // written earlier and names just the files passed in.
    QStringList zalaczniki = pliki;
    PobierzPowiazanePliki(zadanie, zalaczniki);
    for (const QString &plik : zalaczniki)
        zadanie.zalaczniki.push_back(plik);
    // Nothing here waits for the mail, and its outcome does not come back to the panel.
    funkcje::startMail(zadanie).detach();
}

void Tramka_repqueue::DaneKarty(const QString &tekst)
{
    try {
        HMODULE lib = LoadLibrary(rtl::HostPath(QStringLiteral("dane\\Discora\\cardview.dll")));
        if (lib) {
            if (auto fn = contract::Resolve(lib, contract::cardviewer::OtworzDaneTarcze))
                fn(Application, tekst);
            FreeLibrary(lib);
        }
        // The schedule is told even when the library or its function is not there, so the job does
        // not depend on the viewer. An exception from the viewer skips this call and ends in the
        // catch, so it does not escape into the message handler.
        m_harmonogram->DaneKarty();
    } catch (...) {
    }
}

void Tramka_repqueue::EdytujRekord(int id)
{
    const int prawa = PobierzFlageUprawnien(QStringLiteral("discedit.dll"));
    HMODULE lib = PobierzUchwytDLL(rtl::HostPath(QStringLiteral("dane\\Discora\\discedit.dll")));
    if (!lib)
        return;
    // The function gets the library's handle along with the record and the user's rights, and the
    // library is not released here.
    if (auto fn = contract::Resolve(lib, contract::recordeditor::EdytujRekordTab)) {
        bool flaga = true;
        fn(id, prawa, lib, &flaga);
    }
}

void Tramka_repqueue::OdswiezUstawienie(const QString &tekst)
{
    const QStringList czesci = tekst.split(SeparatorUstawienia);
    // The four parts are the setting's name, the user, the company and the code. A text with
    // another number of parts is dropped, and a number that cannot be read becomes 0.
    if (czesci.size() != 4)
        return;
    const QString co = czesci[0];
    const int id_u = StrToIntDef(czesci[1], 0);
    const int id_f = StrToIntDef(czesci[2], 0);
    const QString kod = czesci[3];
    if (id_u != PobierzIdu())
        return;
    const int firma = PobierzZmienna(QStringLiteral("aktywna_firma"), QStringLiteral("ALL")).toInt();
    // A company of 0 applies whichever one is active. With company 3 active, messages for 3 and 0
    // go on, and one for 4 is ignored.
    if (firma != id_f && id_f != 0)
        return;
    // The text comes from another process: it is bound, never spliced into the SQL.
    auto zapytanie = std::make_unique<TADOQuery>(nullptr);
    zapytanie->SetConnection(PobierzBaze());
    zapytanie->SetLockType(ltReadOnly);
    QString sql = QStringLiteral("select top 1 wartosc from ustawienia where co = :co and kod = :kod ");
    // Ids below 1 are looked up as null columns, and then the SQL has no such parameter. The two
    // bindings below use the same limits and have to change together with these lines, or they
    // would ask for a parameter that is not there.
    sql += id_u < 1 ? QStringLiteral(" and id_u is null ") : QStringLiteral(" and id_u = :id_u ");
    sql += id_f < 1 ? QStringLiteral(" and id_f is null ") : QStringLiteral(" and id_f = :id_f ");
    zapytanie->SQL()->SetText(sql);
    zapytanie->Parameters()->ParamByName(QStringLiteral("co"))->SetValue(Variant(co));
    zapytanie->Parameters()->ParamByName(QStringLiteral("kod"))->SetValue(Variant(kod));
    if (id_u >= 1)
        zapytanie->Parameters()->ParamByName(QStringLiteral("id_u"))->SetValue(Variant(id_u));
    if (id_f >= 1)
        zapytanie->Parameters()->ParamByName(QStringLiteral("id_f"))->SetValue(Variant(id_f));
    // The new value is read from the database, not from the message. When the query fails or finds
    // no row, the variable keeps what it had.
    if (OtworzDataSet(zapytanie.get(), false) == wobGotowe && !zapytanie->IsEmpty())
        ZapiszZmienna(zapytanie->FieldByName(QStringLiteral("wartosc"))->Value(), co, kod);
}

// ---- painting ------------------------------------------------------------------------------

TQueueTree::TQueueTree(TComponent *owner, Tramka_repqueue *frame)
    : TVirtualStringTree(owner)
    , m_frame(frame)
{
    // Adds up the scroll steps into the list's present offset, from which the hit test and the
    // busy mark get a row's place on the screen.
    OnScroll = [this](TBaseVirtualTree *, int, int dy) { Przesuniecie += dy; };
}

// Paints the whole row over the inherited cell: an icon on the left, up to three texts in the
// middle, and the delete mark on the right. The texts share the row's 60 px according to which of
// them exist and how many lines they need.
void TQueueTree::DoPaintCell(TCanvas *canvas, PVirtualNode node, TColumnIndex column,
                             const TRect &cell)
{
    TVirtualStringTree::DoPaintCell(canvas, node, column, cell);
    const TElementKolejki *e = m_frame->ElementWiersza(node);
    QPainter *p = canvas->ActivePainter();
    if (!e || !p)
        return;
    const SElementKolejki &r = e->Biezacy();
    p->save();
    // From here on the coordinates count from the row's corner, which lets the mark's numbers
    // match those of NaZnakuUsuwania.
    p->translate(cell.Left, cell.Top);
    QFont regular = p->font();
    regular.setBold(false);
    QFont bold = regular;
    bold.setBold(true);
    const int h = QFontMetrics(regular).height();
    // The report's own log comes first, then the text of its result window, and the entry's status
    // only while the report has not ended.
    QString status = r.log;
    if (status.isEmpty() && r.oknoWyniku)
        status = r.oknoWyniku->mLog1Tekst();
    if (status.isEmpty() && !r.zakonczony)
        status = e->status;
    const auto linie = [](const QFont &f, const QString &t) {
        if (t.isEmpty())
            return 0;
        // Counts the lines a text takes when wrapped to 312 px. Empty text gives 0, which the
        // layout below reads as absent; other text gives at least 1.
        const QRect br = QFontMetrics(f).boundingRect(QRect(0, 0, 312, 10000), Qt::TextWordWrap, t);
        return std::max(1, br.height() / QFontMetrics(f).height());
    };
    const int t = linie(bold, r.Tytul), n = linie(regular, r.Nazwa), s = linie(regular, status);
    // A selected row of the focused list stands on the highlight: its texts take the
    // highlight's text colour, as every other list's rows do.
    const bool naPodswietleniu = Selected(node) && View()->hasFocus();
    const QColor tekstKolor = naPodswietleniu ? ColorToQColor(clHighlightText) : QColor(Qt::black);
    const QColor tytulKolor = naPodswietleniu ? tekstKolor
        : CzyAplikacjaZUVO()                  ? QColor(202, 12, 43)
                                              : QColor(23, 130, 210);
    // A set of templates has no result while it runs; once done, a failed one is red too.
    const bool nieudany = !r.wynik && (!r.podsumowanie || r.zakonczony);
    // On the highlight even a failed report takes the highlight's text colour, as red would be
    // hard to read there.
    const QColor statusKolor = nieudany && !naPodswietleniu ? QColor(Qt::red) : tekstKolor;
    const auto rysuj = [p, h](const QFont &f, const QColor &c, int top, int wys, const QString &tx,
                              bool wrap) {
        p->setFont(f);
        p->setPen(c);
        // The text column runs from x 50 to 362, where the delete mark and the busy mark begin.
        const QRect rect(50, top, 312, wys);
        const QFontMetrics fm(f);
        if (!wrap) {
            p->drawText(rect, Qt::AlignLeft | Qt::AlignTop, fm.elidedText(tx, Qt::ElideRight, 312));
            return;
        }
        // Word-wrapped lines that fit; the last one ends with an ellipsis when cut.
        QStringList out;
        QString reszta = tx;
        const int maxLinii = std::max(1, wys / h);
        while (!reszta.isEmpty() && out.size() < maxLinii) {
            int k = reszta.size();
            // Shortens the line to the last space before the limit, or by one character when a
            // single word is too wide. At least one character stays, so each round uses up some
            // text and the loop ends.
            while (k > 1 && fm.horizontalAdvance(reszta.left(k)) > 312) {
                const int spacja = reszta.lastIndexOf(QLatin1Char(' '), k - 1);
                k = spacja > 0 ? spacja : k - 1;
            }
            // On the last line that fits, all the remaining text is given to the eliding, which
            // cuts it and adds the ellipsis.
            if (out.size() + 1 == maxLinii && k < reszta.size()) {
                out << fm.elidedText(reszta, Qt::ElideRight, 312);
                reszta.clear();
                break;
            }
            out << reszta.left(k);
            reszta = reszta.mid(k).trimmed();
        }
        for (int i = 0; i < out.size(); ++i)
            p->drawText(QRect(50, top + i * h, 312, h), Qt::AlignLeft | Qt::AlignTop, out[i]);
    };
    // With a one-line title, a row lacking either the name or the status gives its room to the
    // other. With both, the name gets one line and the status two.
    if (t == 1) {
        rysuj(bold, tytulKolor, 3, h, r.Tytul, false);
        if (s == 0)
            rysuj(regular, tekstKolor, n < 3 ? 22 : 18, (n < 3 ? 2 : 3) * h, r.Nazwa, true);
        else if (n == 0)
            rysuj(regular, statusKolor, 22, 2 * h, status, true);
        else {
            rysuj(regular, tekstKolor, 18, h, r.Nazwa, true);
            rysuj(regular, statusKolor, 18 + h, 2 * h, status, true);
        }
    } else if (s == 0) {
        // A longer title without a status is drawn in full, and the name follows 3 px below it.
        rysuj(bold, tytulKolor, 3, t * h, r.Tytul, true);
        rysuj(regular, tekstKolor, 3 + t * h + 3, n * h, r.Nazwa, true);
    } else if (n == 0) {
        rysuj(bold, tytulKolor, 3, 2 * h, r.Tytul, true);
        rysuj(regular, statusKolor, 3 + 2 * h + 3, s * h, status, true);
    } else {
        // All three texts with a long title: title and name are cut to one line each, so that the
        // status can have two. With lines of 15 px they start at 3, 21 and 39.
        rysuj(bold, tytulKolor, 3, h, r.Tytul, false);
        rysuj(regular, tekstKolor, 6 + h, h, r.Nazwa, false);
        rysuj(regular, statusKolor, 6 + 2 * h + 3, 2 * h, status, true);
    }
    // Ended entries take their icon from one of the host's image lists, the others from a second
    // one. If the host has no such list, the row is drawn without an icon.
    const char *lista = e->Zakonczony() ? "ilToBaRaportyStd" : "ilToBaRaportySzare";
    if (auto *il = komponentHosta<TCustomImageList>(QString::fromLatin1(lista))) {
        const int indeks = IndeksIkony(r);
        // Also turns away the -1 that IndeksIkony gives for a format without an icon.
        if (indeks >= 0 && indeks < il->Count())
            p->drawImage(3, 3, il->Image(indeks));
    }
    p->setPen(QColor(0xA6, 0xCA, 0xF0));
    // The dividing line lies on the row's last pixel line, 59, so the next row does not paint over
    // it.
    p->drawLine(10, WysokoscWiersza - 1, ClientWidth() - 20, WysokoscWiersza - 1);
    // Red while the pointer is on this entry's mark. The cross from 364,5 to 373,14 lies inside
    // the area that NaZnakuUsuwania tests, so moving one means moving the other.
    p->setPen(m_frame->NaZnaku(e) ? Qt::red : Qt::gray);
    p->drawLine(364, 5, 373, 14);
    p->drawLine(373, 5, 364, 14);
    p->restore();
}
