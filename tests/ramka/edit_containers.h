// The windows a list opens its edit windows in, as the host keeps them: it finds a list's
// windows by their Tag, and the test frees whatever is left of them at its end.
#pragma once

#include "funkcje/pustak_child_unit.h"
#include "host/core/session.h"
#include "platform/vcl/forms.h"

#include <vector>

namespace km::test {

inline void FindContainersByTag()
{
    host::Session::Instance().SetChildFormsFinder([](TForm *lista, std::vector<TForm *> *okna) {
        for (int i = 0; i < Application->ComponentCount(); ++i)
            if (auto *f = qobject_cast<Tpustak_child_form *>(Application->Components(i)))
                if (f->Tag() == reinterpret_cast<intptr_t>(lista))
                    okna->push_back(f);
    });
}

inline void FreeContainers()
{
    host::Session::Instance().SetChildFormsFinder(nullptr);
    for (int i = Application->ComponentCount() - 1; i >= 0; --i)
        if (auto *f = qobject_cast<Tpustak_child_form *>(Application->Components(i)))
            vcl::Free(f);
}

} // namespace km::test
