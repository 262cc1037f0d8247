// The module library's exports.
#include "modules/impdefs/impdefs.h"

#include "modules/impdefs/lista_definicja_importu_wartosc_form.h"

#include "funkcje/host_settings.h"
#include "funkcje/kontekstvcl.h"
#include "platform/ostoja/dbengine.h"
#include "platform/ostoja/rozlistaobiekt.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/rtl/hooks.h"
#include "platform/vcl/forms.h"

class Tlista_definicja_importu_wartosc_frame;
class Tedycja_definicja_importu_wartosc_form;

namespace {

// The business objects speak the language of the user the host logged in.
void UstawSesjeObiektow()
{
    TDBEngine::UstawSesje(PobierzIdu(), PobierzIdJezyka());
}

} // namespace

extern "C" {

Tlista_definicja_importu_wartosc_form *_lista_definicja_importu_wartosc_form = nullptr;

// One per window class of the module, as its other libraries expect them; nothing sets them.
IMPDEFS_EXPORT Tlista_definicja_importu_wartosc_frame *_lista_definicja_importu_wartosc_frame
    = nullptr;
IMPDEFS_EXPORT Tedycja_definicja_importu_wartosc_form *_edycja_definicja_importu_wartosc_form
    = nullptr;

void _Execute(TComponent *owner, int fl)
{
    if (owner && owner->FindComponent(QStringLiteral("lista_definicja_importu_wartosc_form"))) {
        if (_lista_definicja_importu_wartosc_form)
            _lista_definicja_importu_wartosc_form->BringToFront();
        return;
    }
    UstawSesjeObiektow();
    KontekstVCL kontekst(Application);
    kontekst.fl = fl;
    kontekst.ObiektWywolujacego = 0;
    _lista_definicja_importu_wartosc_form
        = vcl::Create<Tlista_definicja_importu_wartosc_form>(&kontekst, 0, false);
}

void _SetDllInstance(intptr_t hInstance)
{
    for (int proba = 0; proba < 3; ++proba) {
        if (_lista_definicja_importu_wartosc_form && hInstance != 0) {
            _lista_definicja_importu_wartosc_form->UchwytModulu = hInstance;
            return;
        }
        rtl::hooks::sleep(500);
    }
}

void _GetModuleName(QString *wynik)
{
    *wynik = QStringLiteral("ROZ");
}

void _GetDllCode(QString *wynik)
{
    _GetModuleName(wynik);
    *wynik += QStringLiteral("_ROZLICZENIA");
}

void _GetNazwaUpr(QString *wynik)
{
    *wynik = QStringLiteral("Resstrings_IDS_");
}

void _ShowListFormModal(TRozListaObiekt *list, int id_k, bool zapis)
{
    UstawSesjeObiektow();
    KontekstVCL kontekst(Application);
    kontekst.RozKontekst = list ? list->Get_RozKontekst() : nullptr;
    kontekst.fl = 1;
    kontekst.ZapisDoBazy = zapis ? 1 : 0;
    kontekst.ObiektWywolujacego = list ? 1 : 0;
    auto *okno = vcl::Create<Tlista_definicja_importu_wartosc_form>(&kontekst, id_k, true);
    try {
        okno->ShowModal();
    } catch (...) {
        vcl::Free(okno);
        throw;
    }
    vcl::Free(okno);
}

Tlista_definicja_importu_wartosc_form *_ShowSysListaImpdefsWartosc(
    TWinControl *parent, IClassViewer *viewer, int id_k, bool zapis, int fl)
{
    UstawSesjeObiektow();
    KontekstVCL kontekst(nullptr);
    kontekst.Rodzic = parent;
    kontekst.Viewer = viewer;
    kontekst.fl = fl;
    kontekst.ZapisDoBazy = zapis ? 1 : 0;
    auto *okno = vcl::Create<Tlista_definicja_importu_wartosc_form>(&kontekst, id_k, true);
    // A driver the company does not have (or none) gives no list.
    if (!okno->Firma() || okno->Firma()->Get_id() == 0 || !okno->Kierowca()) {
        vcl::Free(okno);
        return nullptr;
    }
    return okno;
}

void _ZapiszZmianyNaFormie(TObject *form)
{
    if (auto *okno = qobject_cast<Tlista_definicja_importu_wartosc_form *>(form))
        okno->ZapiszZmiany();
}

} // extern "C"

static_assert(contract::Defines(contract::module::Execute, &_Execute));
static_assert(contract::Defines(contract::module::SetDllInstance, &_SetDllInstance));
static_assert(contract::Defines(contract::module::GetModuleName, &_GetModuleName));
static_assert(contract::Defines(contract::module::GetDllCode, &_GetDllCode));
static_assert(contract::Defines(contract::module::GetNazwaUpr, &_GetNazwaUpr));
static_assert(contract::Defines(contract::impdefs::ShowListFormModal, &_ShowListFormModal));
static_assert(contract::Defines(
    contract::impdefs::ShowSysListaImpdefsWartosc, &_ShowSysListaImpdefsWartosc));
static_assert(contract::Defines(contract::impdefs::ZapiszZmianyNaFormie, &_ZapiszZmianyNaFormie));
