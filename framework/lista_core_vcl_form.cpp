#include "framework/lista_core_vcl_form.h"

#include "framework/ramka_lista_core_vcl.h"

#include "funkcje/translation.h"
#include "ramka/ramka_lista_vt.h"

#include "contract/messages.h"
#include "platform/win/messages.h"

namespace {


// The host's main window, where every message about a list window goes.
HWND oknoGlowne()
{
    TForm *glowne = Application ? Application->MainForm() : nullptr;
    return glowne ? reinterpret_cast<HWND>(glowne->Handle()) : nullptr;
}

} // namespace

Tlista_core_VCL_form::Tlista_core_VCL_form(
    TComponent *Owner, const QString &nazwaDll, intptr_t kontekstObiektowy, bool modalne)
    : TForm(Owner)
    , NazwaDll(nazwaDll)
    , Modalne(modalne)
{
    SetName(UniqueFormName(Owner, QStringLiteral("lista_core_VCL_form")));
    SetClientWidth(635);
    SetClientHeight(300);
    Font()->SetName(QStringLiteral("Tahoma"));
    Font()->SetSize(8);
    OnCreate = [this](TObject *s) { FormCreate(s); };
    OnCloseQuery = [this](TObject *s, bool &c) { FormCloseQuery(s, c); };
    OnClose = [this](TObject *s, TCloseAction &a) { FormClose(s, a); };

    if (!Modalne) {
        SetFormStyle(fsMDIChild);
        SetVisible(true);
        SetWindowState(wsMaximized);
    }
    try {
        TlumaczFormatke(NazwaDll, this);
    } catch (...) {
        // An untranslated window still works.
    }
    if (!Modalne)
        PostMessage(oknoGlowne(), WM_OKNO_NOWE, WPARAM(Handle()), 0);
    KontekstObiektowy = kontekstObiektowy != 0;
}

Tlista_core_VCL_form::Tlista_core_VCL_form(
    TComponent *Owner, const QString &nazwaDll, int, TRozKontekst *kontekst, bool modalne)
    : Tlista_core_VCL_form(Owner, nazwaDll, reinterpret_cast<intptr_t>(kontekst), modalne)
{ }

Tlista_core_VCL_form::~Tlista_core_VCL_form() = default;

void Tlista_core_VCL_form::BeforeDestruction()
{
    TForm::BeforeDestruction();
    if (!Modalne) {
        SendMessage(oknoGlowne(), WM_OKNO_USUNIETE, WPARAM(Handle()), 0);
        PostMessage(oknoGlowne(), WM_MODUL_ZWOLNIJ, WPARAM(UchwytModulu), 0);
    }
    Tramka_lista_vtree *ramka = Ramka;
    Ramka = nullptr;
    vcl::Free(ramka);
}

void Tlista_core_VCL_form::FormCreate(TObject *)
{
    if (Ramka) {
        Ramka->SetParent(this);
        Ramka->SetAlign(alClient);
        Ramka->Modalna = Modalne;
        // The list opened before it had its place, which names its stored widths: the widths
        // are fitted now, once for this user, not later under a user at work.
        Ramka->DopasujSzerokosciRaz();
    }
    if (!KontekstObiektowy)
        UstawPolaczenieADO(this, nullptr);
    if (!Modalne)
        SendMessage(oknoGlowne(), WM_OKNO_TYTUL, WPARAM(Handle()), 0);
}

void Tlista_core_VCL_form::FormCloseQuery(TObject *, bool &CanClose)
{
    if (Ramka)
        Ramka->MozeZamknac(CanClose);
    if (auto *ramka = qobject_cast<Tramka_lista_core_VCL *>(Ramka); ramka && CanClose)
        CanClose = ramka->MoznaZamknacOknaEdycji();
}

void Tlista_core_VCL_form::FormClose(TObject *, TCloseAction &Action)
{
    Action = caFree;
    Application->ProcessMessages();
}
