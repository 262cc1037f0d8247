/*
 * Creates and connects the parts that the list frames share, writing the pointers into the
 * ListFrameParts it is given. Bars and menu items must exist before their images and handlers are
 * set, because the pointers are used without a null check. The components without a window are
 * created here and need nothing built before them.
 */
#include "ramka/frame_parts.h"

#include "funkcje/drawing.h"

namespace ramka {

// The owner frees the bar, and the parent is the window it is shown in; the two may differ.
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

// The three lists are alternatives for the same button, so an image index must mean the same
// picture in each.
void setBarImages(TToolBar *bar, const QString &standard, const QString &greyed, const QString &hot)
{
    bar->SetImages(mainFormImageList(standard));
    bar->SetDisabledImages(mainFormImageList(greyed));
    bar->SetHotImages(mainFormImageList(hot));
}

// All five bars must be built first. The three small bars of the filter strip share one set of
// images.
void setFrameBarImages(ListFrameParts &parts)
{
    setBarImages(parts.ToolBar, QStringLiteral("ilToBaGlownyStd"),
        QStringLiteral("ilToBaGlownySzare"), QStringLiteral("ilToBaGlownyAktyw"));
    setBarImages(parts.ToolBarDodatkowy, QStringLiteral("ilToBaDodatkStd"),
        QStringLiteral("ilToBaDodatkSzare"), QStringLiteral("ilToBaDodatkAktyw"));
    for (TToolBar *bar :
        { parts.tbZapiszFiltryListy, parts.tbOkres_zastosuj, parts.tbWyszukiwanieFrazy })
        setBarImages(bar, QStringLiteral("ilToBaFiltrStd"), QStringLiteral("ilToBaFiltrSzare"),
            QStringLiteral("ilToBaFiltrAktyw"));
}

// Call this once the menu's items exist and the handlers are filled in: events are assigned from
// their present values, so a handler set later in the struct does not reach its item.
// NZaznaczKreska gets no handler.
void wireListMenu(ListFrameParts &parts, TControl *grid, const ListFrameHandlers &handlers)
{
    parts.pnowy->OnClick = handlers.pnowyClick;
    parts.pedycja->OnClick = handlers.pedycjaClick;
    parts.pusun->OnClick = handlers.pusunClick;
    parts.pKopiowanie->OnClick = handlers.pKopiowanieClick;
    parts.Odwiez1->OnClick = handlers.odswiezClick;
    parts.pZaznaczAll->OnClick = handlers.pZaznaczAllClick;
    parts.pOdznaczAll->OnClick = handlers.pOdznaczAllClick;
    parts.pzapisz->OnClick = handlers.pzapiszClick;
    parts.ppodglad->OnClick = handlers.ppodgladClick;
    parts.pwidoczne->OnClick = handlers.pwidoczneClick;
    parts.dostosuj_popup->OnPopup = handlers.dostosuj_popupPopup;
    grid->SetPopupMenu(parts.dostosuj_popup);
}

void buildNonVisualComponents(
    TComponent *owner, ListFrameParts &parts, const ListFrameHandlers &handlers)
{
    // Gives each procedure component its owner, component name and database procedure; the ";1" is
    // the procedure's number within its group.
    const auto procedure = [owner](const char *name, const char *procedureName) {
        auto *p = new TADOStoredProc(owner);
        p->SetName(QString::fromLatin1(name));
        p->SetProcedureName(QString::fromLatin1(procedureName));
        return p;
    };
    parts.usuwanie = procedure("usuwanie", "PCanDel;1");
    // This and the next component call the same procedure but stay separate, so each holds its own
    // parameters.
    parts.usun_rekord = procedure("usun_rekord", "PUsunW;1");
    parts.UsunPowiazPliki = procedure("UsunPowiazPliki", "PUsunW;1");
    parts.qListaPowiazPliki = new TADOQuery(owner);
    parts.qListaPowiazPliki->SetName(QStringLiteral("qListaPowiazPliki"));
    parts.kwerkaTarno = new TADOQuery(owner);
    parts.kwerkaTarno->SetName(QStringLiteral("kwerkaTarno"));
    parts.kwerkaTarno->SetTag(-1);

    parts.SD = new TSaveDialog(owner);
    parts.SD->SetName(QStringLiteral("SD"));
    parts.OD = new TOpenDialog(owner);
    parts.OD->SetName(QStringLiteral("OD"));

    parts.Timer1 = new TTimer(owner);
    parts.Timer1->SetName(QStringLiteral("Timer1"));
    // Created switched off, so nothing fires while the frame is being built; once enabled, it
    // ticks after 300 ms.
    parts.Timer1->SetEnabled(false);
    parts.Timer1->SetInterval(300);
    parts.Timer1->OnTimer = handlers.Timer1Timer;
}

} // namespace ramka
