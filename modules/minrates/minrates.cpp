// The module library's exports: how the host opens the rate list and learns the module's codes.
#include "modules/minrates/minrates.h"

#include "modules/minrates/edycja_stawka_minimalna_form.h"
#include "modules/minrates/lista_stawka_minimalna_form.h"

#include "framework/module_exports.h"
#include "funkcje/host_settings.h"
#include "platform/ostoja/rozlistaobiekt.h"
#include "platform/ostoja/rozstawkaminimalna.h"
#include "platform/vcl/forms.h"

// Pointers to these classes are all that the variables below need, so a declaration is enough for
// the classes whose headers are not included.
class Tlista_stawka_minimalna_frame;
class Tedycja_stawka_minimalna_form;
class Tedycja_stawka_minimalna_wartosc_form;
class Tlista_stawka_minimalna_wartosc_frame;
class Tlista_stawka_minimalna_wartosc_form;

using framework::useHostSession;

extern "C" {

// The main list window, or null. The form clears this in BeforeDestruction only if it still points
// to that same form, so closing a modal list does not drop the main window.
Tlista_stawka_minimalna_form *_lista_stawka_minimalna_form = nullptr;

// One per window class of the module, as its other libraries expect them; nothing sets them.
MINRATES_EXPORT Tlista_stawka_minimalna_frame *_lista_stawka_minimalna_frame = nullptr;
MINRATES_EXPORT Tedycja_stawka_minimalna_form *_edycja_stawka_minimalna_form = nullptr;
MINRATES_EXPORT Tedycja_stawka_minimalna_wartosc_form *_edycja_stawka_minimalna_wartosc_form
    = nullptr;
MINRATES_EXPORT Tlista_stawka_minimalna_wartosc_frame *_lista_stawka_minimalna_wartosc_frame
    = nullptr;
MINRATES_EXPORT Tlista_stawka_minimalna_wartosc_form *_lista_stawka_minimalna_wartosc_form
    = nullptr;

// Here the permission level fl comes from the host, while the modal exports below look it up
// themselves by the module's name.
void _Execute(TComponent *owner, int fl)
{
    framework::openListWindow(_lista_stawka_minimalna_form, owner,
        QStringLiteral("lista_stawka_minimalna_form"), fl, false);
}

void _SetDllInstance(intptr_t hInstance)
{
    framework::giveModuleHandle(_lista_stawka_minimalna_form, hInstance);
}

// With a list, ObiektWywolujacego is 1 and the window shows the caller's objects; with null it is
// 0, there is no business context and the rows come from the query. When zapis is false,
// ZapisDoBazy is 0 and the form hands that 0 on to its frame. The context is a local variable,
// which works because the call returns only after the modal window has closed.
void _ShowListFormModal(TRozListaObiekt *lista, bool zapis, TDateTime od, TDateTime do_)
{
    useHostSession();
    KontekstVCL kontekst(Application);
    kontekst.RozKontekst = lista ? lista->Get_RozKontekst() : nullptr;
    kontekst.fl = PobierzFlageUprawnien(minrates::NazwaDll);
    kontekst.Zakres.od = od;
    kontekst.Zakres.do_ = do_;
    kontekst.ZapisDoBazy = zapis ? 1 : 0;
    kontekst.ObiektWywolujacego = lista ? 1 : 0;
    framework::showModalAndFree(vcl::Create<Tlista_stawka_minimalna_form>(&kontekst, true),
        [](TForm *okno) { okno->ShowModal(); });
}

// Edits the caller's own object within that object's context, so ObiektWywolujacego is always 1
// here.
void _ShowStawkaMinimalnaEdycja(TRozStawkaMinimalna *obj, bool zapis, TDateTime od, TDateTime do_)
{
    if (!obj)
        return; // nothing to edit
    useHostSession();
    KontekstVCL kontekst(Application);
    kontekst.RozKontekst = obj->Get_RozKontekst();
    kontekst.fl = PobierzFlageUprawnien(minrates::NazwaDll);
    kontekst.Zakres.od = od;
    kontekst.Zakres.do_ = do_;
    kontekst.ZapisDoBazy = zapis ? 1 : 0;
    kontekst.ObiektWywolujacego = 1;
    auto *okno = vcl::Create<Tedycja_stawka_minimalna_form>(obj, &kontekst);
    okno->SetHeight(700);
    // Only a user who may change the rates gets a window that saves or commits.
    const bool zapisuje = kontekst.fl > 0;
    // The permission level and zapis act separately: with fl 0 and zapis true, ZapisDoBazy is 1
    // but the window is still shown with zapisuje false.
    framework::showModalAndFree(
        okno, [zapisuje](Tedycja_stawka_minimalna_form *o) { o->PokazModalnie(zapisuje); });
}

// The caller supplies the string, which must not be null; its former content is replaced.
void _GetModuleName(QString *wynik)
{
    *wynik = QStringLiteral("ROZ");
}

void _GetDllCode(QString *wynik)
{
    // This assigns and does not append, so the result is ROZ_MINRATES_MOD whatever the string held
    // before.
    _GetModuleName(wynik);
    *wynik += QStringLiteral("_MINRATES_MOD");
}

// Returns a resource key, not translated text. The list form looks up the same key for its
// caption.
void _GetNazwaUpr(QString *wynik)
{
    *wynik = QStringLiteral("Resstrings_IDS_min_stawki_wynagrodzenia_ik");
}

} // extern "C"

// These checks run at compile time: changing an export so that it no longer satisfies its contract
// entry stops the build instead of failing when the host calls it.
static_assert(contract::Defines(contract::module::Execute, &_Execute));
static_assert(contract::Defines(contract::module::SetDllInstance, &_SetDllInstance));
static_assert(contract::Defines(contract::module::GetModuleName, &_GetModuleName));
static_assert(contract::Defines(contract::module::GetDllCode, &_GetDllCode));
static_assert(contract::Defines(contract::module::GetNazwaUpr, &_GetNazwaUpr));
static_assert(contract::Defines(contract::minrates::ShowListFormModal, &_ShowListFormModal));
static_assert(
    contract::Defines(contract::minrates::ShowStawkaMinimalnaEdycja, &_ShowStawkaMinimalnaEdycja));
