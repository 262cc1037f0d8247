// Steps the module libraries' exports take alike: the business objects' session, the list
// window made once per owner, the module's handle given to it, and a modal window that goes
// however its showing ends.
#pragma once

#include "funkcje/kontekstvcl.h"
#include "platform/rtl/hooks.h"
#include "platform/vcl/forms.h"

#include <QString>
#include <cstdint>

namespace framework {

// The business objects speak the language of the user the host logged in.
void useHostSession();

// The module's list window: brought forward when the owner already has one of that name,
// otherwise made with the user's rights flag and the window's own arguments.
template <class Form, class... Args>
void openListWindow(
    Form *&window, TComponent *owner, const QString &name, int fl, const Args &...arguments)
{
    if (owner && owner->FindComponent(name)) {
        if (window)
            window->BringToFront();
        return;
    }
    useHostSession();
    KontekstVCL context(Application);
    context.fl = fl;
    context.ObiektWywolujacego = 0;
    window = vcl::Create<Form>(&context, arguments...);
}

// The host gives the module's handle right after it starts the list window, which another
// thread may still be making: three tries half a second apart.
template <class Form> void giveModuleHandle(Form *const &window, intptr_t handle)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (window && handle != 0) {
            window->UchwytModulu = handle;
            return;
        }
        rtl::hooks::sleep(500);
    }
}

// Shows the window modally through show and frees it however that ends.
template <class Form, class Show> void showModalAndFree(Form *window, Show show)
{
    try {
        show(window);
    } catch (...) {
        vcl::Free(window);
        throw;
    }
    vcl::Free(window);
}

} // namespace framework
