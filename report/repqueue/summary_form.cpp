/*
 * Turns an XML list of generated report files into a window where the user ticks the files to
 * keep. Wypelnij flattens the document into Wiersze, and the tree draws one node per entry, with
 * the node index serving as the vector index for both painting and clicks. Clicks and the popup
 * menu change only the stan of a row in memory. The database and the disk are touched when the
 * window closes: Ok approves the ticked files and deletes the others, while any other way out
 * deletes every listed file after a question. In read-only mode neither path changes anything.
 */
#include "report/repqueue/summary_form.h"

#include "funkcje/database.h"
#include "funkcje/desktop_open.h"
#include "funkcje/messages.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/hostpath.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/messages.h"
#include "platform/win/virtual_keys.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <pugixml.hpp>

#include <memory>

namespace {

// One indent step in pixels. Painting and the hit test in TreeMouseDown both build on it, so the
// tick box stays clickable only while the two use the same arithmetic.
constexpr int WciecieWezla = 18;

// The path is bound: a path with an apostrophe still addresses its own row.
void wykonaj(const QString &sql, const QString &sciezka, TADOConnection *polaczenie)
{
    // The query object lives only for this call. A null connection falls back to the one
    // PobierzBaze() returns.
    auto zapytanie = std::make_unique<TADOQuery>(nullptr);
    zapytanie->SetConnection(polaczenie ? polaczenie : PobierzBaze());
    zapytanie->SQL()->SetText(sql);
    zapytanie->Parameters()->ParamByName(QStringLiteral("sciezka"))->SetValue(Variant(sciezka));
    WykonajZapytanie(zapytanie.get(), false);
}

// A report generated without data: never approved, "mark all" included.
bool bezDanych(const QString &tekst)
{
    // A substring match, so the phrase also counts inside a longer report name. The literals hold
    // Polish letters as UTF-8, hence the explicit conversion.
    for (const char *t : {"Brak zatwierdzonej ewidencji", "Brak zatwierdzonych ewidencji",
                          "Brak zaświadczenia", "Brak samozatrudnienia"})
        if (tekst.contains(QString::fromUtf8(t)))
            return true;
    return false;
}

// Every file element of the document: the children of each template under `Szablony`.
template <class Plik> void dlaPlikow(const pugi::xml_document &doc, Plik plik)
{
    // A document without `Szablony` yields a null node with no children, so the callback never
    // runs and the caller ends up with an empty list.
    for (const pugi::xml_node &szablon : doc.child("Szablony").children()) {
        if (szablon.type() != pugi::node_element)
            continue;
        // The empty second node announces the template itself, before its files. A template with
        // two files gives three calls: (template, null), (template, file 1), (template, file 2).
        // Callers tell the cases apart by testing that node.
        plik(szablon, pugi::xml_node());
        for (const pugi::xml_node &p : szablon.children())
            if (p.type() == pugi::node_element)
                plik(szablon, p);
    }
}

bool wczytaj(pugi::xml_document &doc, const QString &dokument)
{
    const QByteArray bajty = dokument.toUtf8();
    // load_buffer copies the bytes into the document, so the local array may go when this returns.
    return bool(doc.load_buffer(
        bajty.constData(), size_t(bajty.size()), pugi::parse_default, pugi::encoding_utf8));
}

} // namespace

QStringList PlikiPodsumowania(const QString &dokument)
{
    pugi::xml_document doc;
    wczytaj(doc, dokument);
    QStringList pliki;
    // Template calls are passed over. Unlike the read-only window, this list also keeps paths
    // whose file no longer exists on disk.
    dlaPlikow(doc, [&](const pugi::xml_node &, const pugi::xml_node &plik) {
        if (plik)
            pliki << QString::fromUtf8(plik.attribute("ExportFileName").value());
    });
    return pliki;
}

void UsunWygenerowanyPlik(const QString &sciezka, TADOConnection *polaczenie)
{
    // The row goes first, so an exception from the query leaves the file in place together with
    // its row.
    wykonaj(QStringLiteral("delete from szablon_raportow_wygenerowane where sciezka = :sciezka"),
            sciezka, polaczenie);
    QFile::remove(sciezka);
}

void ZatwierdzWygenerowanyPlik(const QString &sciezka, TADOConnection *polaczenie)
{
    // Only the database row changes; the file stays where it is.
    wykonaj(QStringLiteral(
                "update szablon_raportow_wygenerowane set eksport = 0 where sciezka = :sciezka"),
            sciezka, polaczenie);
}

Tpodsumowanie_gen_raport_form::Tpodsumowanie_gen_raport_form(TComponent *owner) : TForm(owner)
{
    SetName(QStringLiteral("podsumowanie_gen_raport_form"));
}

Tpodsumowanie_gen_raport_form::~Tpodsumowanie_gen_raport_form() = default;

void Tpodsumowanie_gen_raport_form::AfterConstruction()
{
    TForm::AfterConstruction();
    SetClientWidth(844);
    SetClientHeight(383);
    SetBorderStyle(bsSingle);
    SetBorderIcons(TBorderIcons{biSystemMenu});
    SetCaption(QStringLiteral("Podsumowanie wygenerowanych plików"));
    SetFormStyle(fsStayOnTop);
    SetPosition(poOwnerFormCenter);

    // The controls are created with the form as owner, which frees them; the member pointers only
    // refer to them.
    Panel1 = new TPanel(this);
    Panel1->SetName(QStringLiteral("Panel1"));
    Panel1->SetParent(this);
    Panel1->SetAlign(alTop);
    Panel1->SetHeight(41);
    Panel1->SetCaption(QString());
    Label1 = new TLabel(this);
    Label1->SetName(QStringLiteral("Label1"));
    Label1->SetParent(Panel1);
    Label1->SetLeft(8);
    Label1->SetTop(14);
    Panel2 = new TPanel(this);
    Panel2->SetName(QStringLiteral("Panel2"));
    Panel2->SetParent(this);
    Panel2->SetAlign(alTop);
    // 41 is the height of Panel1, which puts this panel directly beneath it among the top-aligned
    // ones.
    Panel2->SetTop(41);
    Panel2->SetHeight(256);
    Panel2->SetCaption(QString());
    Tree = new TSummaryTree(this, this);
    Tree->SetName(QStringLiteral("Tree"));
    Tree->SetParent(Panel2);
    Tree->SetAlign(alClient);
    Tree->SetDefaultNodeHeight(18);
    // Takes what the two panels above leave: 383 - 41 - 256 = 86 pixels. The button ends at 43 +
    // 27 = 70, so it fits.
    Panel3 = new TPanel(this);
    Panel3->SetName(QStringLiteral("Panel3"));
    Panel3->SetParent(this);
    Panel3->SetAlign(alClient);
    Panel3->SetCaption(QString());
    Label2 = new TLabel(this);
    Label2->SetName(QStringLiteral("Label2"));
    Label2->SetParent(Panel3);
    Label2->SetLeft(8);
    Label2->SetTop(6);
    Label2->SetCaption(QStringLiteral("Uwaga! Brak zatwierdzenia spowoduje usunięcie pliku raportu"));
    Button1 = new TButton(this);
    Button1->SetName(QStringLiteral("Button1"));
    Button1->SetParent(Panel3);
    Button1->SetBounds(368, 43, 75, 27);
    Button1->SetCaption(QStringLiteral("Ok"));
    // Not the default button: a stray Enter must never delete the files not approved.
    Button1->OnClick = [this](TObject *s) { Button1Click(s); };

    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->SetName(QStringLiteral("PopupMenu1"));
    Zaznaczwszystko1 = new TMenuItem(this);
    Zaznaczwszystko1->SetName(QStringLiteral("Zaznaczwszystko1"));
    Zaznaczwszystko1->SetCaption(QStringLiteral("Zaznacz wszystko"));
    Zaznaczwszystko1->OnClick = [this](TObject *) { Zaznacz(true); };
    PopupMenu1->Items()->Add(Zaznaczwszystko1);
    Odznaczwszystko1 = new TMenuItem(this);
    Odznaczwszystko1->SetName(QStringLiteral("Odznaczwszystko1"));
    Odznaczwszystko1->SetCaption(QStringLiteral("Odznacz wszystko"));
    Odznaczwszystko1->OnClick = [this](TObject *) { Zaznacz(false); };
    PopupMenu1->Items()->Add(Odznaczwszystko1);
    Tree->SetPopupMenu(PopupMenu1);
    Tree->OnMouseDown = [this](TObject *, TMouseButton b, TShiftState s, int x, int y) {
        TreeMouseDown(b, s, x, y);
    };

    // Closing without Ok approves nothing: every listed file goes, once the user agreed. No is
    // the question's default, so that Esc and a stray Enter after it keep the files.
    OnCloseQuery = [this](TObject *, bool &mozna) {
        // Ok has already dealt with each file, and a read-only window deletes nothing, so neither
        // needs the question.
        if (m_zamykanieOk || m_tylkoOdczyt)
            return;
        mozna = PokazKomunikat(
                    PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_podsumowanie_usun_pyt")),
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, reinterpret_cast<HWND>(Handle()))
            == IDYES;
    };
    OnClose = [this](TObject *, TCloseAction &akcja) {
        // The same two conditions as in OnCloseQuery: without them, files just approved by Ok
        // would be deleted here.
        if (!m_zamykanieOk && !m_tylkoOdczyt)
            for (const WierszPodsumowania &w : Wiersze)
                if (w.dane)
                    UsunWygenerowanyPlik(w.dane->sciezka, PobierzBaze());
        // The window is created without an owner and frees itself on closing, so a pointer to it
        // must not be used afterwards.
        akcja = caFree;
    };
    // Called last, when the controls, their names and their captions are in place.
    TlumaczFormatke(QStringLiteral("repqueue.dll"), this);
}

// Needs the controls that AfterConstruction creates. A repeated call replaces the earlier rows.
void Tpodsumowanie_gen_raport_form::Wypelnij(const QString &dokument, bool tylkoOdczyt)
{
    Wiersze.clear();
    pugi::xml_document doc;
    wczytaj(doc, dokument);
    int wszystkie = 0, zatwierdzone = 0;
    dlaPlikow(doc, [&](const pugi::xml_node &szablon, const pugi::xml_node &plik) {
        if (!plik) {
            WierszPodsumowania &t = Wiersze.emplace_back();
            t.tekst = QString::fromUtf8(szablon.attribute("nazwa").value());
            return;
        }
        const QString sciezka = QString::fromUtf8(plik.attribute("ExportFileName").value());
        // A read-only list shows just the files still on disk; a skipped one is left out of both
        // counts as well.
        if (tylkoOdczyt && !QFileInfo::exists(sciezka))
            return;
        WierszPodsumowania &f = Wiersze.emplace_back();
        f.poziom = 1;
        f.tekst = QString::fromUtf8(plik.attribute("nazwa_raportu").value());
        f.dane = std::make_unique<SNazwaId>(SNazwaId { sciezka });
        const int status = plik.attribute("status_zatwierdzenia").as_int();
        // A report without data is shown unticked and greyed whatever its stored status. Neither a
        // click nor "mark all" can tick it, so Ok deletes it.
        if (bezDanych(f.tekst)) {
            f.stan = 2;
            f.wlaczony = false;
        } else {
            f.stan = status;
        }
        ++wszystkie;
        if (status == 3)
            ++zatwierdzone;
    });
    m_tylkoOdczyt = tylkoOdczyt;
    if (tylkoOdczyt) {
        // With -1 no tick box is drawn and Zaznacz passes the row over.
        for (WierszPodsumowania &w : Wiersze)
            w.stan = -1;
        Label2->SetVisible(false);
    }
    Label1->SetCaption(TekstZParametrami(QStringLiteral("Resstrings_IDS_wygenerowano_z_raportow"),
        QString::number(zatwierdzone), QString::number(wszystkie), nullptr));
    // Set after Wiersze is filled, because painting looks up each node's row by its index.
    // Templates and files are all root nodes; the hierarchy is visible only through the indent
    // taken from poziom.
    Tree->SetRootNodeCount(unsigned(Wiersze.size()));
    Tree->Invalidate();
}

void Tpodsumowanie_gen_raport_form::TreeMouseDown(
    TMouseButton przycisk, TShiftState shift, int x, int y)
{
    // Empty space below the rows gives no node, and the index is checked before it is used on the
    // vector.
    PVirtualNode node = Tree->GetNodeAt(x, y);
    if (!node || node->Index >= Wiersze.size())
        return;
    WierszPodsumowania &w = Wiersze[node->Index];
    if (w.poziom == 0 || !w.wlaczony)
        return;
    // Distance from the left edge of the box zone. On a file row (poziom 1) that edge is at 18 +
    // 18 = 36, so x from 37 to 53 hits the zone, which covers the box drawn at 38 to 50.
    const int naObrazku = x - WciecieWezla * w.poziom - WciecieWezla;
    // The second of two quick clicks on the tick box ticks again; only the text opens the file.
    if (naObrazku > 0 && naObrazku < WciecieWezla && !m_tylkoOdczyt) {
        if (w.dane) {
            if (w.stan == 2)
                w.stan = 3;
            else if (w.stan == 3)
                w.stan = 2;
            Tree->Invalidate();
        }
    } else if (shift.Contains(ssDouble) && przycisk == mbLeft) {
        // In a read-only window the box zone counts as text too, so a double click there also
        // opens the file.
        OtworzPlik(w);
    }
}

void Tpodsumowanie_gen_raport_form::OtworzPlik(const WierszPodsumowania &w)
{
    if (!w.dane)
        return;
    // The box belongs to the summary, which stays on top.
    funkcje::Telling telling;
    telling.owner = this;
    if (w.dane->sciezka.contains(QLatin1String(".pdf")))
        telling.nothingOpensIt
            = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_brak_acrobat_reader"));
    funkcje::OpenOnDesktop(funkcje::Opened::File, w.dane->sciezka, telling);
}

QString Tpodsumowanie_gen_raport_form::TekstWiersza(const WierszPodsumowania &w)
{
    // Ok and closing delete files by their paths: the user sees which.
    if (!w.dane)
        return w.tekst;
    // Template rows have no dane and were returned above with their bare name.
    return w.tekst + QStringLiteral(" \u2014 ") + rtl::NativePath(w.dane->sciezka);
}

void Tpodsumowanie_gen_raport_form::Zaznacz(bool zaznacz)
{
    // Changes the ticks in memory only; files and database wait for Ok. Rows without data are left
    // unticked here just as they are by a click.
    for (WierszPodsumowania &w : Wiersze)
        if ((w.stan == 2 || w.stan == 3) && w.dane && !bezDanych(w.tekst))
            w.stan = zaznacz ? 3 : 2;
    Tree->Invalidate();
}

bool Tpodsumowanie_gen_raport_form::DialogKey(TWinControl *focused, uint16_t key, TShiftState shift)
{
    // Only a plain Esc closes; with a modifier held the key goes to the base class.
    if (key != VK_ESCAPE || !shift.Empty())
        return TForm::DialogKey(focused, key, shift);
    Close();
    // The key counts as handled even when the user answers No and the window stays open.
    return true;
}

void Tpodsumowanie_gen_raport_form::Button1Click(TObject *)
{
    if (!m_tylkoOdczyt)
        for (const WierszPodsumowania &w : Wiersze) {
            if (!w.dane)
                continue;
            // Only 3 keeps a file; any other state deletes it.
            if (w.stan == 3)
                ZatwierdzWygenerowanyPlik(w.dane->sciezka, PobierzBaze());
            else
                UsunWygenerowanyPlik(w.dane->sciezka, PobierzBaze());
        }
    // Tells OnCloseQuery and OnClose that the rows are settled. It must be set before Close(),
    // which runs both handlers.
    m_zamykanieOk = true;
    Close();
    m_zamykanieOk = false;
}

TSummaryTree::TSummaryTree(TComponent *owner, Tpodsumowanie_gen_raport_form *form)
    : TVirtualStringTree(owner)
    , m_form(form)
{
}

QString TSummaryTree::DoGetText(PVirtualNode, TColumnIndex)
{
    return QString(); // drawn with its state image by DoPaintCell
}

void TSummaryTree::DoPaintCell(TCanvas *canvas, PVirtualNode node, TColumnIndex column,
                               const TRect &cell)
{
    TVirtualStringTree::DoPaintCell(canvas, node, column, cell);
    QPainter *p = canvas->ActivePainter();
    // Without an active painter, or with an index beyond the rows, only the base class's drawing
    // appears.
    if (!p || !node || node->Index >= m_form->Wiersze.size())
        return;
    const WierszPodsumowania &w = m_form->Wiersze[node->Index];
    const int x = WciecieWezla * w.poziom;
    // Paired with restore() below, so the shifted origin, the bold font and the pen don't carry
    // over to the next cell.
    p->save();
    p->translate(cell.Left, cell.Top);
    int tekstX = x + 4;
    if (w.stan >= 0 && w.poziom > 0) {
        // For a file row the box spans x 38 to 50 and y 2 to 14. The tick runs (41,8) to (44,11)
        // to (48,5), and the text starts at 55.
        const QRect box(x + WciecieWezla + 2, 2, 13, 13);
        p->setPen(w.wlaczony ? Qt::black : Qt::gray);
        p->drawRect(box);
        if (w.stan == 3) {
            p->drawLine(box.left() + 3, box.center().y(), box.center().x(), box.bottom() - 3);
            p->drawLine(box.center().x(), box.bottom() - 3, box.right() - 2, box.top() + 3);
        }
        tekstX = box.right() + 5;
    } else if (w.poziom > 0) {
        // A file row without a box starts its text at 40, still further in than a template's 4.
        tekstX = x + WciecieWezla + 4;
    }
    QFont f = p->font();
    f.setBold(w.poziom == 0);
    p->setFont(f);
    p->setPen(w.wlaczony ? Qt::black : Qt::gray);
    p->drawText(QRect(tekstX, 0, cell.Right - cell.Left - tekstX, cell.Bottom - cell.Top),
        Qt::AlignVCenter | Qt::AlignLeft, Tpodsumowanie_gen_raport_form::TekstWiersza(w));
    p->restore();
}

Tpodsumowanie_gen_raport_form *PokazPodsumowanieGeneracji(const QString &dokument,
                                                         TADOConnection *, bool tylkoOdczyt)
{
    // No owner is given, because the form frees itself when closed. It has to be filled before
    // Show() so that it appears with its rows.
    auto *f = vcl::Create<Tpodsumowanie_gen_raport_form>(nullptr);
    f->Wypelnij(dokument, tylkoOdczyt);
    f->Show();
    return f;
}
