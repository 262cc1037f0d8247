/*
 * Shows the drivers of the active firm in a combo box and, below it, the import definitions of the
 * chosen one. That list is a form made by a separately loaded library, which this window creates,
 * saves and frees through the library's functions. The list reports edits through Zmiana, which
 * marks the title and enables the save button. Before the driver changes or the window closes,
 * MoznaOpuscic asks about unsaved edits. The library has to stay loaded for as long as its list
 * exists.
 */
#include "host/startkm/kierowca_form.h"

#include "contract/exports.h"
#include "host/core/libraries.h"
#include "host/core/session.h"
#include "host/startkm/main_form.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/language_names.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/library.h"

namespace host {

namespace {

const QString BibliotekaDefinicji = QStringLiteral("impdefs.dll");

// The window's own words in the user's language.
QString Slowa(const char *polski, const char *angielski)
{
    return PolishOrEnglish(Session::Instance().LanguageKey(), polski, angielski);
}

// Reads the logged-in user's flag for one library from the database on each call. No row gives -1,
// the same as no rights; 0 allows reading and above 0 writing.
int FlagaUprawnien(const QString &biblioteka)
{
    TADOQuery q;
    q.SetConnection(Session::Instance().Connection());
    q.SQL()->SetText(
        QStringLiteral("select fl from VUprawnienia where id_u = :u and nazwa_dll = :d"));
    q.Parameters()->ParamByName(QStringLiteral("u"))->SetValue(Session::Instance().UserId());
    q.Parameters()->ParamByName(QStringLiteral("d"))->SetValue(biblioteka);
    q.Open();
    return q.IsEmpty() ? -1 : q.FieldByName(QStringLiteral("fl"))->AsInteger();
}

} // namespace

TKierowcaForm::TKierowcaForm(TComponent *owner) : TForm(owner)
{
    SetName(UniqueFormName(owner, QStringLiteral("kierowca_form")));
    SetClientWidth(700);
    SetClientHeight(460);

    auto *gora = new TPanel(this);
    gora->SetName(QStringLiteral("GoraP"));
    gora->SetParent(this);
    gora->SetAlign(alTop);
    gora->SetHeight(36);
    gora->SetBevelOuter(bvNone);
    gora->SetCaption(QString());
    auto *etykieta = new TLabel(this);
    etykieta->SetParent(gora);
    etykieta->SetBounds(8, 11, 60, 13);
    etykieta->SetCaption(Slowa("Kierowca:", "Driver:"));
    KierowcaCB = new TComboBox(this);
    KierowcaCB->SetName(QStringLiteral("KierowcaCB"));
    KierowcaCB->SetParent(gora);
    KierowcaCB->SetBounds(72, 7, 260, 21);
    KierowcaCB->SetStyle(csDropDownList);
    // Each entry carries its driver's id in the object pointer, so nothing has to be freed with
    // the items. No selection, index -1, becomes driver 0.
    KierowcaCB->OnSelect = [this](TObject *) {
        const int i = KierowcaCB->ItemIndex();
        PokazKierowce(i < 0 ? 0 : int(reinterpret_cast<intptr_t>(KierowcaCB->Items()->Objects(i))));
    };
    ZapiszBTN = new TButton(this);
    ZapiszBTN->SetName(QStringLiteral("ZapiszBTN"));
    ZapiszBTN->SetParent(gora);
    ZapiszBTN->SetBounds(344, 6, 90, 23);
    ZapiszBTN->SetCaption(Slowa("Zapisz", "Save"));
    ZapiszBTN->SetEnabled(false);
    ZapiszBTN->OnClick = [this](TObject *) { Zapisz(); };

    DefinicjeP = new TPanel(this);
    DefinicjeP->SetName(QStringLiteral("DefinicjeP"));
    DefinicjeP->SetParent(this);
    DefinicjeP->SetAlign(alClient);
    DefinicjeP->SetBevelOuter(bvNone);
    DefinicjeP->SetCaption(QString());
    BrakL = new TLabel(this);
    BrakL->SetName(QStringLiteral("BrakL"));
    BrakL->SetParent(DefinicjeP);
    BrakL->SetBounds(8, 8, 600, 13);
    BrakL->SetCaption(Slowa("Wybierz kierowcę.", "Choose a driver."));

    // Closing goes through the same question as changing the driver. Once allowed, the window is
    // freed and not just hidden.
    OnCloseQuery = [this](TObject *, bool &mozna) { mozna = MoznaOpuscic(); };
    OnClose = [](TObject *, TCloseAction &akcja) { akcja = caFree; };

    // A library that fails to load does not stop the window from opening; PokazKierowce tells the
    // user once a driver is chosen.
    m_modul = LoadHostLibrary(BibliotekaDefinicji);
    WczytajKierowcow();
    UstawTytul();
    SetFormStyle(fsMDIChild);
}

TKierowcaForm::~TKierowcaForm() = default;

// Runs before the destructor, while the form is still whole.
void TKierowcaForm::BeforeDestruction()
{
    // The list's code lives in the library, so the list has to be gone before the library is
    // released; the other way round its destructor would no longer be in memory.
    ZwolnijListe();
    if (m_modul)
        FreeHostLibrary(m_modul);
    m_modul = nullptr;
    TForm::BeforeDestruction();
}

// Called once, from the constructor. It appends to the combo without clearing it, so a second call
// would list each driver twice.
void TKierowcaForm::WczytajKierowcow()
{
    TADOQuery q;
    q.SetConnection(Session::Instance().Connection());
    q.SQL()->SetText(QStringLiteral("select id_k, nazwisko, imie from kierowca where id_f = :f"
                                    " order by nazwisko, imie"));
    q.Parameters()
        ->ParamByName(QStringLiteral("f"))
        ->SetValue(Session::Instance().Variable(QStringLiteral("aktywna_firma"),
                                                QStringLiteral("ALL")));
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        KierowcaCB->Items()->AddObject(
            q.FieldByName(QStringLiteral("nazwisko"))->AsString() + QLatin1Char(' ')
                + q.FieldByName(QStringLiteral("imie"))->AsString(),
            reinterpret_cast<void *>(intptr_t(q.FieldByName(QStringLiteral("id_k"))->AsInteger())));
}

// A star after the title marks unsaved changes, as in "Drivers *".
void TKierowcaForm::UstawTytul()
{
    const QString tytul
        = Slowa("Kierowcy", "Drivers") + (m_zmiany ? QStringLiteral(" *") : QString());
    // Without a difference no message is sent, so repeated edits do not make the main window
    // refresh its list each time.
    if (tytul == Caption())
        return;
    SetCaption(tytul);
    // "Okna" names the window as its title does, as the modules' windows tell it.
    if (TForm *glowne = Application->MainForm())
        SendMessage(HWND(glowne->Handle()), WM_OKNO_TYTUL, WPARAM(Handle()), 0);
}

// Works without a list too, and drops the change mark along with it.
void TKierowcaForm::ZwolnijListe()
{
    // The member is emptied first, so code that runs while the list is being freed no longer finds
    // it. The mark is cleared last, so a change reported during that time does not remain.
    TForm *lista = m_lista;
    m_lista = nullptr;
    vcl::Free(lista);
    m_zmiany = false;
}

// Replaces the list shown by that of the driver idK, after asking about unsaved changes.
void TKierowcaForm::PokazKierowce(int idK)
{
    // Choosing the same driver again keeps the list and its edits. If no list could be shown, the
    // choice is tried afresh.
    if (idK == m_idK && m_lista)
        return;
    if (!MoznaOpuscic()) {
        // The combo goes back to the driver still shown.
        for (int i = 0; i < KierowcaCB->Items()->Count(); ++i)
            if (int(reinterpret_cast<intptr_t>(KierowcaCB->Items()->Objects(i))) == m_idK)
                KierowcaCB->SetItemIndex(i);
        return;
    }
    // Reached when the changes are saved or given up. The old list goes before the new one is made
    // in the same panel.
    ZwolnijListe();
    m_idK = idK;
    // The function and the rights are looked up on every choice, so rights changed meanwhile take
    // effect with the next driver.
    const auto pokaz = contract::Resolve(m_modul, contract::impdefs::ShowSysListaImpdefsWartosc);
    const int fl = FlagaUprawnien(BibliotekaDefinicji);
    // A missing module is told before missing rights. A flag of 0 is let through and handed to the
    // list, which learns from it that it is read only.
    if (!pokaz || fl < 0) {
        BrakL->SetCaption(!pokaz ? Slowa("Brak modułu definicji importu.",
                              "The import definitions module is missing.")
                                 : Slowa("Brak uprawnień do definicji importu.",
                                     "You have no rights to the import definitions."));
        BrakL->Show();
        UstawTytul();
        return;
    }
    // The module's list is a form by single inheritance, so its address is the form's.
    m_lista = reinterpret_cast<TForm *>(pokaz(DefinicjeP, this, idK, false, fl));
    // The label and the list share the panel, so the label shows only when the module returned no
    // list.
    BrakL->SetVisible(!m_lista);
    if (!m_lista)
        BrakL->SetCaption(Slowa("Nie znaleziono kierowcy.", "The driver was not found."));
    ZapiszBTN->SetEnabled(false);
    UstawTytul();
}

// Called when the list has been edited, and also during a save that leaves something unsaved.
void TKierowcaForm::Zmiana()
{
    m_zmiany = true;
    ZapiszBTN->SetEnabled(true);
    UstawTytul();
}

// Returns true when nothing stands in the way of leaving, which includes having no list to save.
bool TKierowcaForm::Zapisz()
{
    if (!m_lista || !m_modul)
        return true;
    const auto zapisz = contract::Resolve(m_modul, contract::impdefs::ZapiszZmianyNaFormie);
    // Edits that cannot be handed to the module are not lost: false keeps the window and the
    // driver as they are.
    if (!zapisz)
        return false;
    // What a refused save leaves unsaved, the list tells again when it shows it (Zmiana): a
    // change someone else's deletion took away is not left marked.
    m_zmiany = false;
    bool zapisano = true;
    // The mark was cleared before this call, so afterwards it holds just what the list reported
    // during it. If a refused save makes the list call Zmiana, the star and the button stay; if
    // not, both go, though the result is still false.
    try {
        zapisz(m_lista);
    } catch (const vcl::Exception &e) {
        zapisano = false;
        Application->MessageBox(e.Message, Caption(), MB_ICONEXCLAMATION);
    }
    ZapiszBTN->SetEnabled(m_zmiany);
    UstawTytul();
    return zapisano;
}

// Asks only when there is a list with changes. A save that fails counts as staying.
bool TKierowcaForm::MoznaOpuscic()
{
    if (!m_zmiany || !m_lista)
        return true;
    switch (Application->MessageBox(Slowa("Zapisać zmiany definicji importu kierowcy?",
                                        "Save the changes to the driver's import definitions?"),
        Caption(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return Zapisz();
    // The changes are not undone here; they go when the caller frees the list or the window.
    case IDNO: return true;
    // Cancel, or closing the box, keeps everything as it is.
    default: return false;
    }
}

} // namespace host
