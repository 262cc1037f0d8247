/*
 * Runs the edit window of one database record: builds the form and its save bar, fills it, saves
 * through a stored procedure and moves along the owner's list. Pokaz or PokazModalnie sets the
 * mode m_tryb, and FormShow then calls Przygotuj, which fills the window for that mode. The
 * enabled state of the save buttons doubles as the mark of unsaved changes: EditChange sets it, a
 * successful save clears it, and closing, moving on and save-and-close read it. m_id names the
 * record, 0 for a new one, and m_zajety keeps button saves and record moves from overlapping.
 * Derived windows replace steps such as Wypelnij_Pola, ZapiszZmiany and Przywroc, and must keep
 * that button rule.
 */
#include "framework/szablon_edycja_unit.h"

#include "contract/messages.h"
#include "framework/powiaz_pliki_unit.h"
#include "funkcje/control_utils.h"
#include "funkcje/database.h"
#include "funkcje/drawing.h"
#include "funkcje/edition.h"
#include "funkcje/host_modules.h"
#include "funkcje/host_settings.h"
#include "funkcje/logs.h"
#include "funkcje/messages.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/imglist.h"
#include "platform/vdx/vdxdatetimepicker.h"
#include "platform/win/messages.h"
#include "platform/win/virtual_keys.h"
#include "ramka/ramka_lista_fr.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <functional>

namespace {

const QString Zrodlo = QStringLiteral("framework\\szablon_edycja_unit.cpp");


void Log(const char *funkcja, int linia, const QString &tekst)
{
    ZapiszDebugLog(Zrodlo, QLatin1String(funkcja), linia, tekst);
}

// One save at a time: a click while one runs does nothing. A save reports its own failures;
// the buttons stay usable.
void JedenZapis(bool &zajety, const std::function<void()> &zapis)
{
    // The flag passed in is m_zajety, which record moves hold too, so a save button clicked during
    // a move does nothing. Messages are processed inside such steps, which is how a second click
    // can arrive before the first has ended.
    if (zajety)
        return;
    zajety = true;
    // Swallowing the exception makes sure the flag is cleared below; left set, it would block
    // later button saves and moves.
    try {
        zapis();
    } catch (...) { }
    zajety = false;
}

bool Ustawienie(const QString &nazwa)
{
    return PobierzZmienna(nazwa, QStringLiteral("ALL")).toBool();
}

// The first direct child of a control that is an older-generation list frame.
Tramka_lista_frame *RamkaWsrodDzieci(const TWinControl *rodzic)
{
    if (!rodzic)
        return nullptr;
    for (int i = 0; i < rodzic->ControlCount(); ++i)
        if (auto *ramka = qobject_cast<Tramka_lista_frame *>(rodzic->Controls(i)))
            return ramka;
    return nullptr;
}

void UstawPrzycisk(TButton *przycisk, const QString &nazwa, const QString &podpis, int lewa,
                   int szerokosc, const QString &podpowiedz)
{
    // The name is set before the caption, since a VCL control whose caption still equals its name
    // takes the new name as caption too.
    przycisk->SetName(nazwa);
    przycisk->SetCaption(podpis);
    przycisk->SetBounds(lewa, 0, szerokosc, 25);
    przycisk->SetHint(podpowiedz);
}

// Wheel events over the window's controls reach the window first, as its key events do.
class FiltrKolka : public QObject
{
public:
    explicit FiltrKolka(Tszablon_edycja_form *okno) : m_okno(okno) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sits on the whole application, so it first drops other events and then wheel
        // events over widgets outside this window, which go on undisturbed.
        if (event->type() != QEvent::Wheel)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        QWidget *okno = m_okno->Widget();
        if (!w || !okno || !(w == okno || okno->isAncestorOf(w)))
            return false;
        auto *kolko = static_cast<QWheelEvent *>(event);
        TShiftState shift;
        if (kolko->modifiers() & Qt::ControlModifier)
            shift << ssCtrl;
        if (kolko->modifiers() & Qt::ShiftModifier)
            shift << ssShift;
        // Qt gives the wheel step as angleDelta, 120 for a usual notch and positive when turned
        // away from the user, the same sign as the Windows message. The position is passed in
        // screen coordinates.
        const QPoint p = kolko->globalPosition().toPoint();
        bool obsluzone = false;
        m_okno->FormMouseWheel(m_okno, shift, kolko->angleDelta().y(), TPoint(p.x(), p.y()),
                               obsluzone);
        // True stops the event before the control under the pointer sees it; false lets that
        // control handle it as usual.
        return obsluzone;
    }

private:
    Tszablon_edycja_form *m_okno;
};

} // namespace

// ---- construction ----

Tszablon_edycja_form::Tszablon_edycja_form(TComponent *Owner, const QString &nazwaModulu,
    const QString &kluczNowy, const QString &kluczEdycja)
    : TForm(Owner)
    , m_nazwaModulu(nazwaModulu)
{
    // Several edit windows can belong to one owner, and VCL component names must be unique within
    // an owner.
    SetName(UniqueFormName(Owner, QStringLiteral("szablon_edycja_form")));
    SetClientWidth(894);
    SetClientHeight(471);
    SetBorderIcons({biSystemMenu});
    SetBorderStyle(bsSingle);
    // With key preview the form's OnKeyDown gets keys before the focused control, which the
    // shortcuts in FormKeyDown depend on.
    SetKeyPreview(true);
    SetPosition(poMainFormCenter);
    SetShowHint(true);
    Font()->SetName(QStringLiteral("Segoe UI"));
    Font()->SetSize(8);

    szablonEdycjaScrollBox = new TScrollBox(this);
    szablonEdycjaScrollBox->SetName(QStringLiteral("szablonEdycjaScrollBox"));
    szablonEdycjaScrollBox->SetParent(this);
    szablonEdycjaScrollBox->SetAlign(alClient);

    szablonEdycjaPanelInsideScrollBx = new TPanel(this);
    szablonEdycjaPanelInsideScrollBx->SetName(QStringLiteral("szablonEdycjaPanelInsideScrollBx"));
    szablonEdycjaPanelInsideScrollBx->SetParent(szablonEdycjaScrollBox);
    szablonEdycjaPanelInsideScrollBx->SetBevelOuter(bvNone);
    szablonEdycjaPanelInsideScrollBx->SetCaption(QString());
    szablonEdycjaPanelInsideScrollBx->SetAlign(alClient);

    GroupBox1 = new TGroupBox(this);
    GroupBox1->SetName(QStringLiteral("GroupBox1"));
    GroupBox1->SetParent(szablonEdycjaPanelInsideScrollBx);
    GroupBox1->SetCaption(QString());
    GroupBox1->SetAlign(alClient);

    BlueButton_NewToolBarBack = new TPanel(this);
    BlueButton_NewToolBarBack->SetName(QStringLiteral("BlueButton_NewToolBarBack"));
    BlueButton_NewToolBarBack->SetParent(this);
    BlueButton_NewToolBarBack->SetBevelOuter(bvNone);
    BlueButton_NewToolBarBack->SetCaption(QString());
    BlueButton_NewToolBarBack->SetParentBackground(false);
    BlueButton_NewToolBarBack->SetColor(TColor(13679786));
    BlueButton_NewToolBarBack->SetHeight(28);
    BlueButton_NewToolBarBack->SetAlign(alBottom);

    // Tool bars align to the top unless told otherwise: their places are set first.
    NewToolBarFront = new TToolBar(this);
    NewToolBarFront->SetName(QStringLiteral("NewToolBarFront"));
    NewToolBarFront->SetAlign(alRight);
    NewToolBarFront->SetParent(BlueButton_NewToolBarBack);
    NewToolBarFront->SetButtonWidth(76);
    NewToolBarFront->SetButtonHeight(25);
    NewToolBarFront->SetShowCaptions(true);
    NewToolBarFront->SetColor(TColor(16446961));
    // The three buttons and a margin, so the last one does not touch the window's edge.
    NewToolBarFront->SetWidth(112 + 88 + 112 + 8);

    // The bar lays its buttons out by their Left: each takes its place before it joins.
    zapisz_zamknij = new TButton(this);
    UstawPrzycisk(zapisz_zamknij, QStringLiteral("zapisz_zamknij"),
                  QStringLiteral("Zapisz i zamknij"), 0, 112,
                  QStringLiteral("Zapisz zmiany i zamknij formularz | Zapisuje zmiany i zamyka "
                                 "formularz (CTRL+W)"));
    zapisz_zamknij->SetParent(NewToolBarFront);
    zapisz = new TButton(this);
    UstawPrzycisk(zapisz, QStringLiteral("zapisz"), QStringLiteral("Zapisz"), 112, 88,
                  QStringLiteral("Zapisz zmiany | Zapisuje zmiany bez zamykania formularza "
                                 "(CTRL+S)"));
    zapisz->SetParent(NewToolBarFront);
    zapisz_nast = new TButton(this);
    UstawPrzycisk(zapisz_nast, QStringLiteral("zapisz_nast"), QStringLiteral("Zapisz i następny"),
                  200, 112,
                  QStringLiteral("Zapisz zmiany i dodaj następny rekord | Zapisywanie zmian i "
                                 "dodawanie następnego rekordu"));
    zapisz_nast->SetParent(NewToolBarFront);

    NewToolBarFrontAdditional = new TToolBar(this);
    NewToolBarFrontAdditional->SetName(QStringLiteral("NewToolBarFrontAdditional"));
    NewToolBarFrontAdditional->SetAlign(alClient);
    NewToolBarFrontAdditional->SetParent(BlueButton_NewToolBarBack);
    NewToolBarFrontAdditional->SetButtonWidth(30);
    NewToolBarFrontAdditional->SetButtonHeight(29);
    NewToolBarFrontAdditional->SetColor(TColor(16446961));

    // This bar stays hidden, but its two buttons are still in use: Ustaw_Nawigacje sets their
    // enabled state, and FormKeyDown reads it to decide whether Page Up and Page Down may move.
    ToolBarToDeleteInNewVer = new TToolBar(this);
    ToolBarToDeleteInNewVer->SetName(QStringLiteral("ToolBarToDeleteInNewVer"));
    ToolBarToDeleteInNewVer->SetAlign(alNone);
    ToolBarToDeleteInNewVer->SetParent(NewToolBarFrontAdditional);
    ToolBarToDeleteInNewVer->SetVisible(false);
    ToolBarToDeleteInNewVer->SetEnabled(false);

    poprzButton = new TToolButton(this);
    poprzButton->SetName(QStringLiteral("poprzButton"));
    poprzButton->SetParent(ToolBarToDeleteInNewVer);
    poprzButton->SetImageIndex(1);
    poprzButton->SetHint(QStringLiteral("Poprzednia pozycja na wyświetlonej liście (Page Up)"));
    nastButton = new TToolButton(this);
    nastButton->SetName(QStringLiteral("nastButton"));
    nastButton->SetParent(ToolBarToDeleteInNewVer);
    nastButton->SetImageIndex(2);
    nastButton->SetHint(QStringLiteral("Następna pozycja na wyświetlonej liście (Page Down)"));
    nastButton->SetLeft(30);

    bPowiazPliki = new TToolButton(this);
    bPowiazPliki->SetName(QStringLiteral("bPowiazPliki"));
    bPowiazPliki->SetParent(NewToolBarFrontAdditional);
    bPowiazPliki->SetImageIndex(3);
    bPowiazPliki->SetVisible(false);
    bPowiazPliki->SetLeft(8);

    // ZapiszZmiany runs this procedure. It needs a parameter @id, which takes the record in and
    // gives its id back, and reads @RETURN_VALUE when there is one.
    spZapisz = new TADOStoredProc(this);
    spZapisz->SetName(QStringLiteral("spZapisz"));

    OnCreate = [this](TObject *s) { FormCreate(s); };
    OnShow = [this](TObject *s) { FormShow(s); };
    OnCloseQuery = [this](TObject *s, bool &c) { FormCloseQuery(s, c); };
    OnClose = [this](TObject *s, TCloseAction &a) { FormClose(s, a); };
    OnDestroy = [this](TObject *s) { FormDestroy(s); };
    OnKeyDown = [this](TObject *s, uint16_t &k, TShiftState sh) { FormKeyDown(s, k, sh); };
    zapisz_zamknij->OnClick = [this](TObject *s) { zapisz_zamknijClick(s); };
    zapisz->OnClick = [this](TObject *s) { zapiszClick(s); };
    zapisz_nast->OnClick = [this](TObject *s) { zapisz_nastClick(s); };
    poprzButton->OnClick = [this](TObject *s) { poprzButtonClick(s); };
    nastButton->OnClick = [this](TObject *s) { nastButtonClick(s); };
    bPowiazPliki->OnClick = [this](TObject *s) { bPowiazPlikiClick(s); };

    // Qt drops an event filter from the application when the filter object is destroyed, so owning
    // it here is enough to end the filtering with the window.
    m_filtrKolka = std::make_unique<FiltrKolka>(this);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(m_filtrKolka.get());

    TytulNowy = PobierzTekstZasobu(kluczNowy);
    TytulEdycja = PobierzTekstZasobu(kluczEdycja);
}

Tszablon_edycja_form::~Tszablon_edycja_form() = default;

void Tszablon_edycja_form::AfterConstruction()
{
    // Runs after the constructors, so the virtual steps reach the derived window's versions.
    // PoKonstrukcji comes before the inherited call, which raises OnCreate, so FormCreate finds
    // the texts and images in place.
    PoKonstrukcji();
    TForm::AfterConstruction();
}

void Tszablon_edycja_form::PoKonstrukcji()
{
    // A failed translation is logged and the window opens with the texts it already has.
    try {
        TlumaczFormatke(m_nazwaModulu, this);
    } catch (const vcl::Exception &) {
        Log("Tszablon_edycja_form::Tszablon_edycja_form", __LINE__,
            QStringLiteral("Inicjalizacja języka"));
    }
    // The widths are fitted after the translation, because translated captions can be longer than
    // those the buttons were sized for.
    DopasujPrzyciskiZapisu();
    bPowiazPliki->SetHint(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_powiaz_pliki")));
    NewToolBarFrontAdditional->SetImages(
            mainFormImageList(QStringLiteral("ilToBaSzEdycjiNewStd")));
    NewToolBarFrontAdditional->SetDisabledImages(
            mainFormImageList(QStringLiteral("ilToBaSzEdycjiNewSzare")));
    Po_Utworzeniu();
    if (CzyAplikacjaZUVO()) {
        const TColor kolor = TColor(14801369);
        NewToolBarFrontAdditional->SetColor(kolor);
        BlueButton_NewToolBarBack->SetColor(kolor);
        NewToolBarFront->SetColor(kolor);
    }
}

// ---- showing ----

bool Tszablon_edycja_form::RodzicJestForma() const
{
    return qobject_cast<TForm *>(Parent()) != nullptr;
}

bool Tszablon_edycja_form::RodzicJestZakladka() const
{
    return qobject_cast<TTabSheet *>(Parent()) != nullptr;
}

HWND Tszablon_edycja_form::OknoGlowne()
{
    // Null while there is no application object or main form; WyslijTytul and Zamknij test for it
    // before sending.
    TForm *glowne = Application ? Application->MainForm() : nullptr;
    return glowne ? glowne->Handle() : nullptr;
}

void Tszablon_edycja_form::WyslijTytul()
{
    // SendMessage returns after the main window has handled the message, so the caption has to be
    // set before this call. Without a form as parent nothing is sent.
    if (auto *forma = qobject_cast<TForm *>(Parent()))
        if (HWND glowne = OknoGlowne())
            SendMessage(glowne, WM_OKNO_TYTUL, WPARAM(forma->Handle()), 0);
}

int Tszablon_edycja_form::Pokaz(TDataSet *lista, int tryb, bool edytowalne)
{
    // The mode, the list and the record id are stored before showing, because Show and ShowModal
    // lead to FormShow and Przygotuj, which read them.
    m_tryb = tryb;
    m_edytowalne = edytowalne ? 1 : 0;
    m_lista = lista;
    // The record is the owner dataset's row now: the window may show after the list moved on.
    if (m_tryb != trNowy && m_lista && m_lista->Active())
        if (TField *pole = m_lista->FindField(QStringLiteral("id")))
            m_id = pole->AsInteger();
    // A window with neither a form nor a tab as parent runs modally and needs a list; without one
    // it is not shown. An embedded window is shown without waiting, so its mrCancel says nothing
    // about a save.
    if (!RodzicJestForma() && !RodzicJestZakladka()) {
        if (!m_lista)
            return mrCancel;
        return ShowModal();
    }
    // Inside a container the window gives up its own border and position and fills the parent.
    SetPosition(poDesigned);
    SetLeft(0);
    SetTop(0);
    SetBorderStyle(bsNone);
    SetAlign(alClient);
    Show();
    if (auto *forma = qobject_cast<TForm *>(Parent()))
        forma->Realign();
    return mrCancel;
}

int Tszablon_edycja_form::PokazModalnie()
{
    // For adding a record without a list. Przygotuj sets m_id to 0 for a new record and a
    // successful save replaces it, so the result is the new id, or 0 when the window was closed
    // unsaved.
    m_tryb = trNowy;
    m_edytowalne = 1;
    ShowModal();
    return m_id;
}

void Tszablon_edycja_form::FormCreate(TObject *)
{
    FormCreateFunk();
    if (TabelaPowiazanychPlikow.isEmpty())
        bPowiazPliki->SetVisible(false);
}

void Tszablon_edycja_form::FormCreateFunk()
{
    // Clears m_lista, so Pokaz, which sets it, has to come after creation.
    m_zamykanie = false;
    m_lista = nullptr;
    UstawPolaczenieADO(this);
}

void Tszablon_edycja_form::DopasujPrzyciskiZapisu()
{
    // Buttons only grow, and each starts where the one before ends. With widths 112, 88, 112 and a
    // first caption needing 130, the lefts become 0, 130 and 218, and the bar is 330 + 8 = 338
    // wide.
    int lewa = 0;
    for (TButton *przycisk : { zapisz_zamknij, zapisz, zapisz_nast }) {
        const int potrzeba = przycisk->Widget()->sizeHint().width();
        if (przycisk->Width() < potrzeba)
            przycisk->SetWidth(potrzeba);
        przycisk->SetLeft(lewa);
        lewa += przycisk->Width();
    }
    // A margin, so the last button does not touch the window's edge.
    NewToolBarFront->SetWidth(lewa + 8);
}

void Tszablon_edycja_form::FormShow(TObject *)
{
    // Set by FormClose for an embedded window: a show event raised while it is being detached must
    // not fill it again.
    if (m_pominPokaz)
        return;
    m_zamykanie = false;
    Przygotuj();
    if (TabelaPowiazanychPlikow.isEmpty())
        bPowiazPliki->SetVisible(false);
}

void Tszablon_edycja_form::Przygotuj()
{
    try {
        // Clearing and list filling come before the field values, whatever the mode. A new record
        // skips Wypelnij_Pola, so it keeps what the clearing left.
        Wyczysc_Pola();
        Wypelnij_Listy();
        // A copy reads its values from the record named by m_id but is saved as a new one, because
        // zapiszClickFunk passes 0 for a mode other than trEdycja.
        if (m_tryb == trKopia) {
            Wypelnij_Pola();
            Po_Wypelnieniu();
            SetCaption(PobierzTekstZasobu(QStringLiteral(
                               "Resstrings_IDS_miasto__ramka_lista_fr__pKopiowanie"))
                       + QStringLiteral(" - ")
                       + PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Nowy")));
        }
        bPowiazPliki->SetVisible(!TabelaPowiazanychPlikow.isEmpty());
        if (m_tryb == trEdycja) {
            Wypelnij_Pola();
            Po_Wypelnieniu();
            if (bPowiazPliki->Visible())
                bPowiazPliki->SetImageIndex(IkonaPowiazPlikow());
            SetCaption(TytulEdycja);
        } else if (m_tryb == trNowy) {
            Po_Wypelnieniu();
            // Zeroed so that the previous record's id, still here after save-and-next, is not
            // taken for the new record's.
            m_id = 0;
            SetCaption(TytulNowy);
            if (Parent())
                Parent()->SetCaption(Caption());
            // Files are linked by record id, which a new record has yet to get; zapiszClickFunk
            // enables the button after the first save.
            if (bPowiazPliki->Visible()) {
                bPowiazPliki->SetEnabled(false);
                bPowiazPliki->SetImageIndex(3);
            }
        }
        Wypelnij_Inne();
        Wypelnij_Ramki();
        // Saving is disabled after the filling, since setting the controls may have raised
        // EditChange and enabled it. A copy is unsaved from the start, so it gets the buttons
        // back.
        Ustaw_Nawigacje();
        Wylacz_Zapis();
        if (m_tryb == trKopia)
            Wlacz_Zapis();
    } catch (...) {
        // The window shows what was filled so far.
    }
    // When the window and a 20-pixel margin do not fit the screen height, the save bar moves to
    // the top to stay reachable. A window 760 high needs 780, so on a screen of 768 the bar is
    // moved.
    if ((!Parent() || Parent()->ClassName() != QLatin1String("Tpustak_child_form")) && Screen
        && Screen->Height() < Height() + 20)
        BlueButton_NewToolBarBack->SetAlign(alTop);
    WyslijTytul();
}

// ---- filling and saving ----

bool Tszablon_edycja_form::Wypelnij_Pola()
{
    try {
        // Fields belong to derived windows; this base step only notes the record as open in the
        // table sesja, and does so when cb_run_session is on.
        if (!Ustawienie(QStringLiteral("cb_run_session")))
            return true;
        const QString idu = QString::number(PobierzIdu());
        auto q = hostQuery(QStringLiteral("select top 1 id_sesji from sesja where id_u = ") + idu
            + QStringLiteral(" and nazwa_dll = '") + m_nazwaModulu + QStringLiteral("' and id_ = ")
            + QString::number(m_id));
        OtworzDataSet(q.get(), false);
        // The row is looked up first, so filling the window again for the same user, module and
        // record adds no second one. The query is closed before the insert runs.
        const bool jest = q->Active() && !q->IsEmpty();
        q->Close();
        if (!jest) {
            auto wstaw = hostQuery(QStringLiteral("insert into sesja values ('") + m_nazwaModulu
                + QStringLiteral("', ") + QString::number(m_id) + QStringLiteral(", ") + idu
                + QStringLiteral(")"));
            WykonajZapytanie(wstaw.get(), false);
        }
        return true;
    } catch (const vcl::Exception &) {
        Log("Tszablon_edycja_form::Wypelnij_Pola", __LINE__, QStringLiteral("CATCH"));
        return false;
    }
}

bool Tszablon_edycja_form::ZapiszZmiany(int t)
{
    if (!Przed_Zapisem())
        return false;
    TParameter *zwrot = nullptr;
    try {
        TParameters *parametry = spZapisz->Parameters();
        // t is 0 for a record to be added, which sends null as @id, and 1 for an existing one,
        // which sends m_id.
        parametry->ParamByName(QStringLiteral("@id"))->SetValue(t == 0 ? Null() : Variant(m_id));
        // Looked up without requiring it: a procedure lacking the return value is taken as having
        // returned 0, which means saved.
        zwrot = parametry->FindParam(QStringLiteral("@RETURN_VALUE"));
        // Only a completed run has outputs to read. A deadlock or timeout is a failed save,
        // told like the procedure's own failures; other failures the call has shown.
        const int wynik = WykonajProcedure(spZapisz, false);
        if (wynik != wobGotowe) {
            if (wynik == wobZakleszczenie || wynik == wobLimitCzasu)
                PokazBladZapisu(wynik);
            return false;
        }
        // A refused save leaves @id as it was: the record id is taken once the code says
        // saved.
        if (!zwrot || zwrot->Value().toInt() == 0)
            m_id = parametry->ParamByName(QStringLiteral("@id"))->Value().toInt();
    } catch (vcl::Exception &) {
        // The transaction is rolled back before the message is shown, so it does not stay open,
        // holding its locks, while the box waits for the user.
        TADOConnection *polaczenie = spZapisz->Connection();
        if (polaczenie && polaczenie->InTransaction())
            polaczenie->RollbackTrans();
        PokazBladZapisu(zwrot ? zwrot->Value().toInt() : 0);
        Log("Tszablon_edycja_form::ZapiszZmiany", __LINE__, QStringLiteral("Zapis zmian"));
        return false;
    }
    // Zero means saved. Codes 101 and 102 have warnings of their own, and other codes go to
    // PokazBladZapisu. Returning false leaves the save buttons enabled, which callers read as not
    // saved.
    const int kod = zwrot ? zwrot->Value().toInt() : 0;
    if (kod != 0) {
        TADOConnection *polaczenie = spZapisz->Connection();
        if (polaczenie && polaczenie->InTransaction())
            polaczenie->RollbackTrans();
        if (kod == 101)
            Komunikat(Handle(),
                PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Rekord_usuniety")),
                MB_OK | MB_ICONWARNING);
        else if (kod == 102)
            Komunikat(Handle(),
                PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_nie_mozna_zapisac_do_synchr")),
                MB_OK | MB_ICONWARNING);
        else
            PokazBladZapisu(kod);
        return false;
    }
    // The added record exists now, so the next save from this window must update it instead of
    // adding another.
    if (t == 0) {
        m_tryb = trEdycja;
        SetCaption(TytulEdycja);
    }
    Ustaw_Nawigacje();
    // This is what tells the callers of zapiszClickFunk that the save succeeded. An override of
    // ZapiszZmiany has to do the same before returning true.
    Wylacz_Zapis();
    if (KodOdswiezeniaFirm != 0)
        OdswiezListeFirm(KodOdswiezeniaFirm);
    return true;
}

void Tszablon_edycja_form::Wlacz_Zapis()
{
    zapisz_zamknij->SetEnabled(true);
    zapisz->SetEnabled(true);
    zapisz_nast->SetEnabled(true);
}

void Tszablon_edycja_form::Wylacz_Zapis()
{
    zapisz_zamknij->SetEnabled(false);
    zapisz->SetEnabled(false);
    zapisz_nast->SetEnabled(false);
    // The title is set again here because a save may just have given the record its id or changed
    // the values that describe it.
    Ustaw_Tytul();
}

void Tszablon_edycja_form::EditChange(TObject *)
{
    // A change in a window opened as read-only does not make it savable.
    if (m_edytowalne > 0)
        Wlacz_Zapis();
    else
        Wylacz_Zapis();
}

void Tszablon_edycja_form::zapiszClickFunk()
{
    // Returns nothing: callers learn the outcome from zapisz->Enabled(). A failed check or a
    // refused save leaves the button as it was, and success disables it.
    if (m_edytowalne <= 0)
        return;
    try {
        if (!Sprawdz_Pola())
            return;
        // Only trEdycja updates; a new record and a copy both pass 0 and are added.
        if (ZapiszZmiany(m_tryb == trEdycja ? 1 : 0)) {
            OdswiezGlobListe();
            if (bPowiazPliki->Visible()) {
                bPowiazPliki->SetEnabled(m_edytowalne > 0);
                bPowiazPliki->SetImageIndex(IkonaPowiazPlikow());
            }
        }
        Po_Wypelnieniu();
        Ustaw_Tytul();
    } catch (...) {
        // An exception may come after the button was disabled; enabling it again keeps callers
        // from closing or moving on as if the save had gone through.
        zapisz->SetEnabled(true);
        Log("Tszablon_edycja_form::zapiszClickFunk", __LINE__, QStringLiteral("CATCH"));
    }
}

void Tszablon_edycja_form::zapiszClick(TObject *)
{
    if (m_zajety)
        return;
    JedenZapis(m_zajety, [this] { zapiszClickFunk(); });
    Application->ProcessMessages();
}

void Tszablon_edycja_form::zapisz_zamknijClick(TObject *)
{
    JedenZapis(m_zajety, [this] { Zapisz_Zamknij(); });
}

void Tszablon_edycja_form::zapisz_nastClick(TObject *)
{
    JedenZapis(m_zajety, [this] { Zapisz_Nastepny(); });
}

void Tszablon_edycja_form::Zapisz_Zamknij()
{
    zapiszClickFunk();
    // Still enabled means the save did not succeed, so the window stays open with the user's
    // entries.
    if (zapisz->Enabled())
        return;
    Zamknij();
}

void Tszablon_edycja_form::Zapisz_Nastepny()
{
    zapiszClickFunk();
    if (zapisz->Enabled())
        return;
    bool mozna = true;
    Pytaj_O_Zapis(&mozna);
    // The window is reused for the next record: Przygotuj in mode trNowy clears the controls and
    // resets m_id to 0.
    m_tryb = trNowy;
    Przygotuj();
}

void Tszablon_edycja_form::Nastepny_Nowy()
{
    // Starts an empty record without saving, so it refuses while there are unsaved changes.
    if (zapisz->Enabled())
        return;
    bool mozna = true;
    Pytaj_O_Zapis(&mozna);
    m_tryb = trNowy;
    Przygotuj();
}

void Tszablon_edycja_form::OdswiezGlobListe()
{
    if (!m_lista)
        return;
    try {
        // The owner's own refresh is preferred. Without one the dataset is reopened, which loses
        // the current row, so Pokaz_Na_Liscie then looks for the record again.
        if (OdswiezListe) {
            OdswiezListe(this);
        } else {
            m_lista->Close();
            OtworzDataSet(m_lista, false);
        }
        Pokaz_Na_Liscie();
    } catch (const vcl::Exception &) {
        Log("Tszablon_edycja_form::OdswiezGlobListe", __LINE__,
            QStringLiteral("Odświezanie listy"));
    }
}

void Tszablon_edycja_form::Pokaz_Na_Liscie()
{
    if (m_id < 1 || !m_lista || !m_lista->Active())
        return;
    TField *pole = m_lista->FindField(QStringLiteral("id"));
    // Locate moves the shared dataset's cursor, so it is skipped when the list already stands on
    // the record.
    if (pole && pole->AsInteger() != m_id)
        m_lista->Locate(QStringLiteral("id"), Variant(m_id));
}

// ---- navigation ----

void Tszablon_edycja_form::Ustaw_Nawigacje()
{
    // Without an open list there is nowhere to move, and its row numbers must not be read.
    if (!m_lista || !m_lista->Active()) {
        poprzButton->SetEnabled(false);
        nastButton->SetEnabled(false);
        return;
    }
    TField *pole = m_lista->FindField(QStringLiteral("id"));
    const int biezacy = pole ? pole->AsInteger() : 0;
    // Row numbers start at 1. On row 1 of 3 only the next button is enabled, on row 2 both are, on
    // row 3 only the previous one. A new or copied record has no place in the list yet, so both
    // stay disabled outside trEdycja.
    poprzButton->SetEnabled(m_lista->RecNo() >= 2 && m_tryb == trEdycja);
    nastButton->SetEnabled(
        m_lista->RecNo() != m_lista->RecordCount() && biezacy >= 1 && m_tryb == trEdycja);
}

void Tszablon_edycja_form::Nastepny_Rekord()
{
    if (m_zajety)
        return;
    // Cleared however the move ends: an exception must not leave the window refusing every
    // later move and save.
    const QScopedValueRollback zajety(m_zajety, true);
    bool mozna = true;
    // The question comes before the list is touched: after Cancel or a failed save the list must
    // stay on the record that is still shown. The position is read afterwards, since a save
    // refreshes the list and may change it.
    Pytaj_O_Zapis(&mozna);
    if (mozna && m_lista && m_lista->Active() && m_lista->RecNo() < m_lista->RecordCount()) {
        m_lista->Next();
        PokazBiezacyRekord();
    }
}

void Tszablon_edycja_form::Poprzedni_Rekord()
{
    if (m_zajety)
        return;
    const QScopedValueRollback zajety(m_zajety, true); // as in Nastepny_Rekord
    bool mozna = true;
    Pytaj_O_Zapis(&mozna);
    // The first row has number 1, so there is something before it only from row 2 on.
    if (mozna && m_lista && m_lista->Active() && m_lista->RecNo() > 1) {
        m_lista->Prior();
        PokazBiezacyRekord();
    }
}

void Tszablon_edycja_form::poprzButtonClick(TObject *)
{
    Poprzedni_Rekord();
}

void Tszablon_edycja_form::nastButtonClick(TObject *)
{
    Nastepny_Rekord();
}

void Tszablon_edycja_form::PokazBiezacyRekord()
{
    // The id is copied now, so the lambda below uses the row just moved to even if the list moves
    // while messages are processed.
    const int id = m_lista ? m_lista->FieldByName(QStringLiteral("id"))->AsInteger() : 0;
    const auto pokaz = [this, id] {
        m_tryb = trEdycja;
        m_id = id;
        Przygotuj();
    };
    if (auto *zakladka = qobject_cast<TTabSheet *>(Parent())) {
        TPageControl *strony = zakladka->PageControl();
        // The list frame sits on another page of the same page control; the search skips this
        // window's own tab and ends with the first frame found.
        Tramka_lista_frame *ramka = nullptr;
        for (int i = 0; strony && i < strony->PageCount() && !ramka; ++i)
            if (strony->Pages(i) != zakladka)
                ramka = RamkaWsrodDzieci(strony->Pages(i));
        // 0 stands for no other tab with this record. If there is one, it is brought forward and
        // this window keeps its current record, so the same record is not opened twice.
        const int strona = ramka ? ramka->ZnajdzZakladkeEdycji(zakladka, id, 0) : 0;
        if (strona != 0) {
            Application->ProcessMessages();
            strony->SetActivePageIndex(strona);
            strony->SetActivePageIndex(0);
            strony->SetActivePageIndex(strona);
            return;
        }
        if (ramka)
            ramka->UstawTytulZakladki(zakladka);
        pokaz();
    } else {
        // Tag carries a pointer to the container that holds the list frame, so whoever sets it
        // must store such a pointer or 0. With 0 no frame is found and the record is simply shown
        // here.
        auto *kontener = reinterpret_cast<TWinControl *>(Tag());
        if (Tramka_lista_frame *ramka = RamkaWsrodDzieci(kontener)) {
            // A window already open on this record is brought to the front in place of loading the
            // record here as well.
            if (TForm *otwarte = ramka->ZnajdzOknoEdycji(kontener, id, 0)) {
                otwarte->Show();
                otwarte->BringToFront();
            } else {
                pokaz();
                // Set after pokaz, because Przygotuj puts the general edit title there.
                SetCaption(ramka->ZwrocOpis(m_lista));
                if (RodzicJestForma())
                    Parent()->SetCaption(Caption());
            }
        } else {
            pokaz();
        }
    }
    WyslijTytul();
}

// ---- the unsaved-data question and closing ----

void Tszablon_edycja_form::Pytaj_O_Zapis(bool *canClose)
{
    // Lets change events still in the queue reach EditChange first, so the button state read next
    // includes the latest typing.
    Application->ProcessMessages();
    if (!zapisz->Enabled()) {
        *canClose = true;
        return;
    }
    if (Parent()) {
        // The surrounding form may be hidden or behind others; it is brought forward so the user
        // sees which data the question is about.
        if (TForm *kontener = GetParentForm(this); kontener && kontener != this) {
            kontener->Show();
            kontener->BringToFront();
        }
    }
    const int odpowiedz =
            Komunikat(Handle(), PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Dane_nie_zapisane")),
                      MB_YESNOCANCEL | MB_ICONQUESTION);
    if (odpowiedz == IDYES) {
        zapiszClickFunk();
        *canClose = !zapisz->Enabled();
    } else if (odpowiedz == IDNO) {
        // Saving is disabled before Przywroc, so the discarded edit no longer counts as unsaved.
        // Przywroc may set the buttons again from the restored data.
        Wylacz_Zapis();
        Przywroc();
        m_tryb = trEdycja;
        *canClose = true;
    } else {
        *canClose = false;
    }
}

void Tszablon_edycja_form::Zamknij()
{
    // Closing processes messages and may ask a question, during which a second close request could
    // arrive; the flag turns that one away.
    if (m_zamykanie)
        return;
    m_zamykanie = true;
    if (auto *forma = qobject_cast<TForm *>(Parent())) {
        // An embedded window leaves closing to the main window. The message is posted, not sent,
        // so the key or click handler running now can finish before its window goes.
        if (HWND glowne = OknoGlowne())
            PostMessage(glowne, WM_OKNO_ZAMKNIJ, WPARAM(forma->Handle()), 0);
    } else {
        Close();
    }
    m_zamykanie = false;
}

void Tszablon_edycja_form::FormCloseQuery(TObject *, bool &CanClose)
{
    // CanClose gets its value from Pytaj_O_Zapis, so Cancel or a failed save keeps the window
    // open.
    Application->ProcessMessages();
    Pytaj_O_Zapis(&CanClose);
    if (!CanClose)
        m_zamykanie = false;
}

void Tszablon_edycja_form::ZamknijOknaPodrzedne()
{
    // Goes down the ownership tree and closes the innermost edit windows first. Disabling save
    // beforehand lets them close without the unsaved-data question.
    const std::function<void(TComponent *)> zamknij = [&](TComponent *wlasciciel) {
        for (int i = 0; i < wlasciciel->ComponentCount(); ++i) {
            TComponent *c = wlasciciel->Components(i);
            zamknij(c);
            if (auto *okno = qobject_cast<Tszablon_edycja_form *>(c)) {
                okno->Wylacz_Zapis();
                okno->Close();
            }
        }
    };
    zamknij(this);
}

void Tszablon_edycja_form::FormClose(TObject *, TCloseAction &)
{
    Application->ProcessMessages();
    if (auto *zakladka = qobject_cast<TTabSheet *>(Parent())) {
        // Detaching from the tab can raise show events, so filling is blocked first. The page
        // control is read before the tab is taken out of it, because the tab no longer knows it
        // afterwards; the first page then becomes active.
        m_pominPokaz = true;
        OnShow = nullptr;
        SetParent(nullptr);
        TPageControl *strony = zakladka->PageControl();
        zakladka->SetPageControl(nullptr);
        if (strony && strony->PageCount() > 0)
            strony->SetActivePageIndex(0);
    } else if (RodzicJestForma()) {
        m_pominPokaz = true;
        OnShow = nullptr;
        ZamknijOknaPodrzedne();
    }
    try {
        // The session row is removed unless both saving settings are on. With
        // cb_save_session_closing on but cb_save_session off it is still deleted; with both on it
        // stays.
        if (Ustawienie(QStringLiteral("cb_run_session"))
            && !(Ustawienie(QStringLiteral("cb_save_session_closing"))
                 && Ustawienie(QStringLiteral("cb_save_session")))) {
            auto q = hostQuery(QStringLiteral("delete from sesja where id_u = ")
                + QString::number(PobierzIdu()) + QStringLiteral(" and nazwa_dll = '")
                + m_nazwaModulu + QStringLiteral("' and id_ = ") + QString::number(m_id));
            WykonajZapytanie(q.get(), false);
        }
    } catch (const vcl::Exception &) {
        // The bookkeeping of open windows never stops a close.
    }
}

void Tszablon_edycja_form::FormDestroy(TObject *)
{
    // The list belongs to the caller, so the window drops its pointer without closing or deleting
    // it.
    m_lista = nullptr;
    m_zamykanie = false;
}

// ---- captions ----

void Tszablon_edycja_form::Ustaw_Tytul()
{
    // The title of a tab is left to the list frame, as in PokazBiezacyRekord.
    if (RodzicJestZakladka())
        return;
    auto *kontener = reinterpret_cast<TWinControl *>(Tag());
    if (Tramka_lista_frame *ramka = RamkaWsrodDzieci(kontener)) {
        TField *pole = m_lista ? m_lista->FindField(QStringLiteral("id")) : nullptr;
        // The list row describes the record only while the list stands on it. Otherwise a record
        // with no id gets the title for a new one, and an existing one the general edit title if
        // there is one.
        if (m_id > 0 && pole && pole->AsInteger() == m_id)
            SetCaption(ramka->ZwrocOpis(m_lista));
        else if (m_id < 1)
            SetCaption(TytulNowy);
        else if (!TytulEdycja.isEmpty())
            SetCaption(TytulEdycja);
        if (RodzicJestForma())
            Parent()->SetCaption(Caption());
    }
    WyslijTytul();
}

// ---- keys and the wheel ----

bool Tszablon_edycja_form::CzyBlednaData()
{
    // Searches the owned components at any depth for a date editor that has the focus and state 3,
    // an entry it rejects.
    const std::function<bool(TComponent *)> szukaj = [&](TComponent *wlasciciel) {
        for (int i = 0; i < wlasciciel->ComponentCount(); ++i) {
            TComponent *c = wlasciciel->Components(i);
            auto *data = qobject_cast<TVDXDateTimePickerEdit *>(c);
            if (data && data->Focused() && data->Wymagany() == 3)
                return true;
            if (szukaj(c))
                return true;
        }
        return false;
    };
    if (!szukaj(this))
        return false;
    // Moves the focus out of the editor to the window; the true result tells the shortcut to leave
    // out the save.
    SetFocus();
    return true;
}

void Tszablon_edycja_form::FormKeyDown(TObject *, uint16_t &Key, TShiftState Shift)
{
    // Windows reports AltGr as Ctrl+Alt, and on a Polish keyboard AltGr+S and AltGr+N type
    // letters, so Alt must be excluded or typing them would save.
    const bool ctrl = Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
    // The shortcut first moves the focus to the button, as a mouse click would, so the editor
    // being left can finish its entry before the check and the save.
    const auto zFokusem = [](TButton *przycisk) {
        if (przycisk->CanFocus())
            przycisk->SetFocus();
    };
    if (Key == VK_ESCAPE) {
        Zamknij();
    } else if (Key == VK_PRIOR) {
        if (poprzButton->Visible() && poprzButton->Enabled())
            Poprzedni_Rekord();
        // The key is cleared even when no move was possible, so the focused control does not
        // scroll on Page Up or Page Down.
        Key = 0;
    } else if (Key == VK_NEXT) {
        if (nastButton->Visible() && nastButton->Enabled())
            Nastepny_Rekord();
        Key = 0;
    } else if (ctrl && Key == 'W') {
        if (zapisz->Enabled()) {
            zFokusem(zapisz_zamknij);
            if (!CzyBlednaData())
                Zapisz_Zamknij();
        }
    } else if (ctrl && Key == 'S') {
        if (zapisz->Enabled() && zapisz->Visible()) {
            zFokusem(zapisz);
            if (!CzyBlednaData())
                zapiszClickFunk();
        }
    } else if (ctrl && Key == 'N') {
        // With unsaved changes Ctrl+N saves and goes on to a new record; with nothing to save it
        // opens an empty one directly.
        if (zapisz->Enabled() && zapisz_nast->Visible()) {
            zFokusem(zapisz_nast);
            if (!CzyBlednaData())
                Zapisz_Nastepny();
        } else if (nastButton->Visible()) {
            Nastepny_Nowy();
        }
    }
}

bool Tszablon_edycja_form::PrzewinKolkiem(int delta)
{
    TScrollBox *pudelko = nullptr;
    // Climbs from the focused control to the nearest scroll box around it, so an inner box scrolls
    // before the window's main one.
    for (TControl *c = ActiveControl(); c && !pudelko; c = c->Parent())
        pudelko = qobject_cast<TScrollBox *>(c);
    if (!pudelko)
        pudelko = szablonEdycjaScrollBox;
    auto *obszar = qobject_cast<QScrollArea *>(pudelko->Widget());
    if (!obszar)
        return false;
    QScrollBar *pasek = obszar->verticalScrollBar();
    // A positive delta scrolls up by 25 and a negative one down by 25, whatever its size. From
    // position 10, turning up gives max(0, -15) = 0.
    if (delta != 0)
        pasek->setValue(std::max(0, pasek->value() + (delta > 0 ? -25 : 25)));
    // With no visible scroll bar there was nothing to scroll, and false lets the wheel event go on
    // to its usual receiver.
    return pasek->isVisible();
}

void Tszablon_edycja_form::FormMouseWheel(TObject *, TShiftState, int WheelDelta, TPoint,
                                          bool &Handled)
{
    // The window takes the wheel over while a combo box has the focus, since a combo box would
    // otherwise change its selection. Handled is left alone in other cases, so the event passes
    // on.
    if (CzyComboMaFokus(this) && PrzewinKolkiem(WheelDelta))
        Handled = true;
}

void Tszablon_edycja_form::WndProc(TMessage &message)
{
    if (TWinControl *rodzic = Parent(); rodzic && !rodzic->Parent() && !rodzic->Hint().isEmpty())
        rodzic->SetHint(QString());
    if (message.Msg == WM_MOUSEWHEEL) {
        // The high word of WParam is a signed step. For 0xFF880000 the shift gives 0xFF88, which
        // as int16_t is -120, a turn towards the user; without the cast it would read as 65416 and
        // scroll up.
        const int delta = int16_t(uint16_t(message.WParam >> 16));
        if (PrzewinKolkiem(delta))
            return;
    }
    TForm::WndProc(message);
}

// ---- linked files ----

int Tszablon_edycja_form::IkonaPowiazPlikow()
{
    const int tabela = PobierzLiczbeSQL(
            QStringLiteral("select tabela from definicja_tabela where tabela_slownie = '")
                    + TabelaPowiazanychPlikow + QStringLiteral("'"),
            QStringLiteral("tabela"));
    // The table samochod has a fixed condition covering two table numbers; the others use the
    // number looked up by name.
    const QString warunek = TabelaPowiazanychPlikow == QLatin1String("samochod")
            ? QStringLiteral("(tabela=8 or tabela=0)")
            : QStringLiteral("tabela = ") + QString::number(tabela);
    auto q = hostQuery(QStringLiteral("select top 1 * from VListaDokPlik where ") + warunek
        + QStringLiteral(" and id_ = ") + QString::number(m_id));
    // Image 4 says the record has linked files. Image 3 stands for none, and also for a query that
    // did not complete.
    const bool sa = OtworzDataSet(q.get(), false) == wobGotowe && !q->IsEmpty();
    return sa ? 4 : 3;
}

void Tszablon_edycja_form::bPowiazPlikiClick(TObject *)
{
    if (TabelaPowiazanychPlikow.isEmpty()) {
        bPowiazPliki->SetVisible(false);
        return;
    }
    {
        // The block ends the dialog's life before messages are processed and the icon is read
        // again, so the icon shows the links as the dialog left them.
        std::unique_ptr<Tpowiaz_pliki_form, void (*)(Tpowiaz_pliki_form *)> okno(
                vcl::Create<Tpowiaz_pliki_form>(this), [](Tpowiaz_pliki_form *f) { vcl::Free(f); });
        okno->Pokaz(TabelaPowiazanychPlikow, m_id, m_edytowalne > 0);
    }
    Application->ProcessMessages();
    bPowiazPliki->SetImageIndex(IkonaPowiazPlikow());
    Application->ProcessMessages();
}
