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

void disableButtonsOfDisabledGrid(TComponent *frame)
{
    for (int i = 0; i < frame->ComponentCount(); ++i)
        if (auto *b = qobject_cast<TToolButton *>(frame->Components(i)))
            if (!b->Parent() || b->Parent()->Name() != QLatin1String("ToolBar1"))
                b->SetEnabled(false);
}

} // namespace ramka
