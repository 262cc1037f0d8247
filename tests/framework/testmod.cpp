// A small module library for the list-window tests: one list window over the orders of the
// test's table, opened by the host through the plug-in exports or shown modally.
#include "contract/exports.h"
#include "framework/lista_core_vcl_form.h"
#include "ramka/ramka_lista_vt.h"

#include "platform/rtl/hooks.h"
#include "platform/vdx/vdxadodataset.h"

#include <QPointer>

namespace {

const QString kNazwaDll = QStringLiteral("testmod.dll");

class Tlista_zlecen_frame : public Tramka_lista_vtree
{
public:
    explicit Tlista_zlecen_frame(TComponent *owner)
        : Tramka_lista_vtree(owner)
    {
        SetName(QStringLiteral("lista_zlecen_frame"));
        // Adds one column at the end, so the order of the calls below is the order of the columns
        // in the grid.
        const auto kolumna
            = [this](const char *pole, const char *napis, int szerokosc, TAlignment wyrownanie) {
                  TColumn *k = ListaGrid->Columns()->Add();
                  k->SetFieldName(QString::fromLatin1(pole));
                  k->Title()->SetCaption(QString::fromLatin1(napis));
                  k->SetWidth(szerokosc);
                  k->SetAlignment(wyrownanie);
              };
        // This field is not stored: the select supplies it as a constant 0, so every row arrives
        // with the value 0.
        kolumna("czy_zaznaczono_ramka", "", 24, taLeftJustify);
        kolumna("numer", "Resstrings_IDS_Numer_zlecenia", 90, taLeftJustify);
        kolumna("kontrahent", "Resstrings_IDS_Kontrahent", 200, taLeftJustify);
        kolumna("data_zlec", "Resstrings_IDS_Data_zlecenia", 100, taLeftJustify);
        kolumna("data_real", "Resstrings_IDS_Data_realizacji", 100, taLeftJustify);
        kolumna("kwota", "Resstrings_IDS_Kwota", 90, taRightJustify);
        kolumna("zaplacone", "Resstrings_IDS_Zaplacone", 70, taCenter);
        DodajKolumneCheckBox(QStringLiteral("zaplacone"), false);
        KolumnaDaty = QStringLiteral("data_zlec");
        PolaKwotowe.Add(QStringLiteral("kwota"));
        // Each column's field name above must appear in this select. Both ends of the period are
        // inclusive, and okres_od and okres_do need values before the query is opened.
        Lista->SetCommandText(QStringLiteral(
            "select id, guid, numer, kontrahent, data_zlec, data_real, kwota, zaplacone, "
            "0 as czy_zaznaczono_ramka from zlecenie_test "
            "where data_zlec >= :okres_od and data_zlec <= :okres_do"));
    }
};

class Tlista_zlecen_form : public Tlista_core_VCL_form
{
public:
    Tlista_zlecen_form(int fl, bool modalne)
        : Tlista_core_VCL_form(Application, kNazwaDll, 0, modalne)
    {
        // The name and caption are set first because Inicjalizuj below receives both.
        SetName(UniqueFormName(Owner(), QStringLiteral("lista_zlecen_form")));
        SetCaption(QStringLiteral("Zlecenia"));
        auto *ramka = vcl::Create<Tlista_zlecen_frame>(this);
        ramka->SetParent(this);
        ramka->SetAlign(alClient);
        Ramka = ramka;
        ramka->Inicjalizuj(kNazwaDll, false, fl, Caption(), Name(), false);
    }
};

// Turns null by itself when the form is destroyed, so the exports can test it instead of keeping a
// dangling pointer.
QPointer<Tlista_zlecen_form> lista;

} // namespace

extern "C" {

__attribute__((visibility("default"))) void _Execute(TComponent *owner, int fl)
{
    // A second call raises the open list instead of creating another. With a null owner the search
    // is skipped and a new form is made.
    if (owner && owner->FindComponent(QStringLiteral("lista_zlecen_form"))) {
        if (lista)
            lista->BringToFront();
        return;
    }
    lista = vcl::Create<Tlista_zlecen_form>(fl, false);
}

__attribute__((visibility("default"))) void _SetDllInstance(intptr_t hInstance)
{
    // The list may not exist yet, so this tries three times, half a second apart. A zero handle is
    // never stored, and the call then returns after about 1.5 seconds.
    for (int proba = 0; proba < 3; ++proba) {
        if (lista && hInstance != 0) {
            lista->UchwytModulu = hInstance;
            return;
        }
        rtl::hooks::sleep(500);
    }
}

__attribute__((visibility("default"))) void _GetModuleName(QString *wynik)
{
    *wynik = QStringLiteral("TST");
}

__attribute__((visibility("default"))) void _GetDllCode(QString *wynik)
{
    // Built from the module name, which gives TST_TESTMOD_MOD.
    QString modul;
    _GetModuleName(&modul);
    *wynik = modul + QStringLiteral("_TESTMOD_MOD");
}

// The list shown modally over the caller; freed when it closes.
__attribute__((visibility("default"))) void _ShowListFormModal(int fl)
{
    // The modal form is not put into lista, so _SetDllInstance does not reach it.
    Tlista_zlecen_form *okno = vcl::Create<Tlista_zlecen_form>(fl, true);
    try {
        okno->ShowModal();
    } catch (...) {
        // The form is freed on this path too, before the exception goes on to the caller.
        vcl::Free(okno);
        throw;
    }
    vcl::Free(okno);
}

} // extern "C"

// These checks run at compile time: an export that no longer matches the contract stops the build
// instead of failing when the host calls it.
static_assert(contract::Defines(contract::module::Execute, &_Execute));
static_assert(contract::Defines(contract::module::SetDllInstance, &_SetDllInstance));
static_assert(contract::Defines(contract::module::GetModuleName, &_GetModuleName));
static_assert(contract::Defines(contract::module::GetDllCode, &_GetDllCode));
