// Parts both list frames design alike: their tool bars and the bars' images, the pop-up menu's
// items and wiring, and the components without a window. Each frame keeps what it designs its
// own way (sizes, captions, shortcuts).
#pragma once

#include "platform/ado/adodb.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/menus.h"

#include <QString>

namespace ramka {

// A tool bar named and placed on its parent.
TToolBar *newToolBar(TComponent *owner, TWinControl *parent, const QString &name);
// A menu item named and captioned, added at the end of the menu.
TMenuItem *newMenuItem(
    TComponent *owner, TPopupMenu *menu, const QString &name, const QString &caption);
// The bar's standard, greyed and hot images: the main window's image lists of those names.
void setBarImages(
    TToolBar *bar, const QString &standard, const QString &greyed, const QString &hot);

// The images of the frame's main bar, its additional bar and the filter strip's small bars.
template <class Frame> void setFrameBarImages(Frame *f)
{
    setBarImages(f->ToolBar, QStringLiteral("ilToBaGlownyStd"), QStringLiteral("ilToBaGlownySzare"),
        QStringLiteral("ilToBaGlownyAktyw"));
    setBarImages(f->ToolBarDodatkowy, QStringLiteral("ilToBaDodatkStd"),
        QStringLiteral("ilToBaDodatkSzare"), QStringLiteral("ilToBaDodatkAktyw"));
    for (TToolBar *bar : { f->tbZapiszFiltryListy, f->tbOkres_zastosuj, f->tbWyszukiwanieFrazy })
        setBarImages(bar, QStringLiteral("ilToBaFiltrStd"), QStringLiteral("ilToBaFiltrSzare"),
            QStringLiteral("ilToBaFiltrAktyw"));
}

// The pop-up menu's items wired to the frame's handlers of the same names; the grid shows it.
template <class Frame> void wireListMenu(Frame *f)
{
    f->pnowy->OnClick = [f](TObject *s) { f->pnowyClick(s); };
    f->pedycja->OnClick = [f](TObject *s) { f->pedycjaClick(s); };
    f->pusun->OnClick = [f](TObject *s) { f->pusunClick(s); };
    f->pKopiowanie->OnClick = [f](TObject *s) { f->pKopiowanieClick(s); };
    f->Odwiez1->OnClick = [f](TObject *s) { f->odswiezClick(s); };
    f->pZaznaczAll->OnClick = [f](TObject *s) { f->pZaznaczAllClick(s); };
    f->pOdznaczAll->OnClick = [f](TObject *s) { f->pOdznaczAllClick(s); };
    f->pzapisz->OnClick = [f](TObject *s) { f->pzapiszClick(s); };
    f->ppodglad->OnClick = [f](TObject *s) { f->ppodgladClick(s); };
    f->pwidoczne->OnClick = [f](TObject *s) { f->pwidoczneClick(s); };
    f->dostosuj_popup->OnPopup = [f](TObject *s) { f->dostosuj_popupPopup(s); };
    f->ListaGrid->SetPopupMenu(f->dostosuj_popup);
}

// The components without a window: the deletion procedures and the linked-files query (their
// parameters come later), the spare query, the file dialogs, and the timer that reopens the
// edit windows of the last session.
template <class Frame> void buildNonVisualComponents(Frame *f)
{
    const auto procedure = [f](const char *name, const char *procedureName) {
        auto *p = new TADOStoredProc(f);
        p->SetName(QString::fromLatin1(name));
        p->SetProcedureName(QString::fromLatin1(procedureName));
        return p;
    };
    f->usuwanie = procedure("usuwanie", "PCanDel;1");
    f->usun_rekord = procedure("usun_rekord", "PUsunW;1");
    f->UsunPowiazPliki = procedure("UsunPowiazPliki", "PUsunW;1");
    f->qListaPowiazPliki = new TADOQuery(f);
    f->qListaPowiazPliki->SetName(QStringLiteral("qListaPowiazPliki"));
    f->kwerkaTarno = new TADOQuery(f);
    f->kwerkaTarno->SetName(QStringLiteral("kwerkaTarno"));
    f->kwerkaTarno->SetTag(-1);

    f->SD = new TSaveDialog(f);
    f->SD->SetName(QStringLiteral("SD"));
    f->OD = new TOpenDialog(f);
    f->OD->SetName(QStringLiteral("OD"));

    f->Timer1 = new TTimer(f);
    f->Timer1->SetName(QStringLiteral("Timer1"));
    f->Timer1->SetEnabled(false);
    f->Timer1->SetInterval(300);
    f->Timer1->OnTimer = [f](TObject *s) { f->Timer1Timer(s); };
}

} // namespace ramka
