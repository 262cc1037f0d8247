#include "ramka/list_tool_bar.h"

namespace ramka {

TToolButton *newToolButton(
    TComponent *owner, TToolBar *bar, const QString &name, const QString &hint)
{
    auto *b = new TToolButton(owner);
    b->SetName(name);
    b->SetParent(bar);
    if (!hint.isEmpty())
        b->SetHint(hint);
    return b;
}

} // namespace ramka
