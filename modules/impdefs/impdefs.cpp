// The module library's exports.
#include "modules/impdefs/impdefs.h"

#include "modules/impdefs/lista_definicja_importu_wartosc_form.h"

#include "framework/module_exports.h"
#include "platform/ostoja/rozlistaobiekt.h"
#include "platform/ostoja/sysfirma.h"

class Tlista_definicja_importu_wartosc_frame;
class Tedycja_definicja_importu_wartosc_form;

using framework::useHostSession;

extern "C" {

Tlista_definicja_importu_wartosc_form *_lista_definicja_importu_wartosc_form = nullptr;

// One per window class of the module, as its other libraries expect them; nothing sets them.
IMPDEFS_EXPORT Tlista_definicja_importu_wartosc_frame *_lista_definicja_importu_wartosc_frame
    = nullptr;
IMPDEFS_EXPORT Tedycja_definicja_importu_wartosc_form *_edycja_definicja_importu_wartosc_form
    = nullptr;

void _Execute(TComponent *owner, int fl)
{
    framework::openListWindow(_lista_definicja_importu_wartosc_form, owner,
        QStringLiteral("lista_definicja_importu_wartosc_form"), fl, 0, false);
}

void _SetDllInstance(intptr_t hInstance)
{
    framework::giveModuleHandle(_lista_definicja_importu_wartosc_form, hInstance);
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
    useHostSession();
    KontekstVCL kontekst(Application);
    kontekst.RozKontekst = list ? list->Get_RozKontekst() : nullptr;
    kontekst.fl = 1;
    kontekst.ZapisDoBazy = zapis ? 1 : 0;
    kontekst.ObiektWywolujacego = list ? 1 : 0;
    framework::showModalAndFree(
        vcl::Create<Tlista_definicja_importu_wartosc_form>(&kontekst, id_k, true),
        [](TForm *okno) { okno->ShowModal(); });
}

Tlista_definicja_importu_wartosc_form *_ShowSysListaImpdefsWartosc(
    TWinControl *parent, IClassViewer *viewer, int id_k, bool zapis, int fl)
{
    useHostSession();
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
