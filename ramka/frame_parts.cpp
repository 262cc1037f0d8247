#include "ramka/frame_parts.h"

#include "funkcje/drawing.h"

namespace ramka {

TToolBar *newToolBar(TComponent *owner, TWinControl *parent, const QString &name)
{
    auto *bar = new TToolBar(owner);
    bar->SetName(name);
    bar->SetParent(parent);
    return bar;
}

TMenuItem *newMenuItem(
    TComponent *owner, TPopupMenu *menu, const QString &name, const QString &caption)
{
    auto *item = new TMenuItem(owner);
    item->SetName(name);
    item->SetCaption(caption);
    menu->Items()->Add(item);
    return item;
}

void setBarImages(TToolBar *bar, const QString &standard, const QString &greyed, const QString &hot)
{
    bar->SetImages(mainFormImageList(standard));
    bar->SetDisabledImages(mainFormImageList(greyed));
    bar->SetHotImages(mainFormImageList(hot));
}

} // namespace ramka
