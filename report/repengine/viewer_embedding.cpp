/*
 * Turns the mouse wheel over a report's page views into page or line movement, and fits the report
 * windows under the tool bar. Osadz puts an event filter on the page view it finds; a wheel event
 * caught there goes to Kolko, which gathers the scroll position and the form's page counters, lets
 * DecyzjaKolka choose the move and carries it out by a form handler or a synthetic key. The filter
 * belongs to one widget, so a new report window needs Osadz again. Osadz also zeroes the areas
 * that FormResize later lays out by.
 */
#include "report/repengine/viewer_embedding.h"

#include "contract/messages.h"
#include "platform/crpe/crpe.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "report/repengine/preview_window.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace repengine {

// Works only on the values in `s`. Pages are numbered on through the views: main 1..S, RWU
// S+1..S+W, then RON. With S = 3 and W = 2, RWU holds pages 4 and 5 and RON starts at 6.
RuchKolka DecyzjaKolka(const StanKolka &s)
{
    const bool wDol = !s.odUzytkownika;
    const int S = s.stronyGlowne, W = s.stronyRWU, c = s.biezacaStrona;
    // Without a scroll bar both become 0, so the page counts as being at its top and its bottom at
    // once and either wheel direction can leave the view.
    const int poz = s.pasekPionowy ? s.pozycja : 0;
    const int dol = s.pasekPionowy ? s.dol : 0;
    switch (s.podglad) {
    case Podglad::Glowny:
        if (s.czyRMKPP && wDol && c == S && poz == dol)
            return RuchKolka::NastepnaStrona;
        break;
    case Podglad::RWU:
        if (!wDol && c == S + 1 && poz == 0)
            return RuchKolka::PoprzedniaStrona;
        if (wDol && c == S + W && poz == dol)
            return RuchKolka::NastepnaStrona;
        break;
    case Podglad::RON:
        if (!wDol && c == S + W + 1 && poz == 0)
            return RuchKolka::PoprzedniaStrona;
        break;
    }
    // Reached when no view boundary is crossed. With `dol` 40, position 0 and the wheel turned
    // down gives a line key, while position 0 turned up gives a page key.
    if (!s.pasekPionowy || poz == dol || (poz == 0 && s.odUzytkownika))
        return RuchKolka::KlawiszStrony;
    return RuchKolka::KlawiszLinii;
}

// Takes the wheel of one page view for its own window.
class ViewerHooks::Filtr : public QObject
{
public:
    Filtr(ViewerHooks *hooks, Podglad ktory)
        : m_hooks(hooks)
        , m_ktory(ktory)
    { }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        m_hooks->Kolko(m_ktory, delta >= 0);
        // Consumes the event, so the view doesn't also scroll by itself.
        return true;
    }

private:
    ViewerHooks *m_hooks;
    Podglad m_ktory;
};

ViewerHooks::ViewerHooks(Tcrystal_raport_form *okno)
    : m_okno(okno)
{ }

ViewerHooks::~ViewerHooks()
{
    Zwolnij();
}

void ViewerHooks::OsadzWszystkie()
{
    Osadz(Podglad::Glowny, m_okno->CrystalRaport);
    if (m_okno->czyRMKPP) {
        Osadz(Podglad::RON, m_okno->cr_ROZ_RON);
        Osadz(Podglad::RWU, m_okno->cr_ROZ_RWU);
    }
}

namespace {

// The component's report window is its page view; look inside it too, should it ever wrap one.
QAbstractScrollArea *znajdzWidokStrony(QWidget *okno)
{
    if (!okno)
        return nullptr;
    const QString nazwa = QStringLiteral("CrpePageView");
    if (okno->objectName() == nazwa)
        return qobject_cast<QAbstractScrollArea *>(okno);
    QAbstractScrollArea *znaleziony = nullptr;
    for (auto *dziecko : okno->findChildren<QAbstractScrollArea *>())
        if (dziecko->objectName() == nazwa)
            znaleziony = dziecko;
    return znaleziony;
}

} // namespace

void ViewerHooks::Osadz(Podglad ktory, TCrpe *raport)
{
    // The old widget loses the filter before a new one is looked up, so repeated calls don't leave
    // it on a view no longer tracked.
    Stan &stan = m_stany[size_t(ktory)];
    if (stan.widok && stan.filtr) {
        stan.widok->removeEventFilter(stan.filtr.get());
        stan.widok->viewport()->removeEventFilter(stan.filtr.get());
    }
    stan.widok.clear();
    // No tab strip here: the band it left under the tool bar is empty.
    TRect &obszar = ktory == Podglad::Glowny ? m_okno->obszarZakladekGlowny
        : ktory == Podglad::RON              ? m_okno->obszarZakladekRON
                                             : m_okno->obszarZakladekRWU;
    // Cleared before the early return below, so the layout has no strip height even when no page
    // view is found.
    obszar = TRect {};
    QAbstractScrollArea *widok = znajdzWidokStrony(raport ? raport->ReportWindow() : nullptr);
    if (!widok)
        return;
    if (!stan.filtr)
        stan.filtr = std::make_unique<Filtr>(this, ktory);
    stan.widok = widok;
    // Qt delivers wheel events to the viewport of a scroll area, so filtering the area alone would
    // come too late.
    widok->viewport()->installEventFilter(stan.filtr.get());
    widok->installEventFilter(stan.filtr.get());
}

QAbstractScrollArea *ViewerHooks::Widok(Podglad ktory) const
{
    return m_stany[size_t(ktory)].widok.data();
}

void ViewerHooks::Zwolnij()
{
    // The filter objects stay in their slots, and a later Osadz reuses them.
    for (Stan &stan : m_stany) {
        if (stan.widok && stan.filtr) {
            stan.widok->removeEventFilter(stan.filtr.get());
            stan.widok->viewport()->removeEventFilter(stan.filtr.get());
        }
        stan.widok.clear();
    }
}

namespace {

void wyslijKlawisz(QWidget *widok, int klawisz)
{
    // sendEvent handles the event before it returns, which lets both events live on the stack.
    QKeyEvent wcisniety(QEvent::KeyPress, klawisz, Qt::NoModifier);
    QCoreApplication::sendEvent(widok, &wcisniety);
    QKeyEvent puszczony(QEvent::KeyRelease, klawisz, Qt::NoModifier);
    QCoreApplication::sendEvent(widok, &puszczony);
}

} // namespace

void ViewerHooks::Kolko(Podglad ktory, bool doGory)
{
    QPointer<QAbstractScrollArea> widok = Widok(ktory);
    if (!widok)
        return;
    QScrollBar *pasek = widok->verticalScrollBar();
    StanKolka stan;
    stan.podglad = ktory;
    stan.czyRMKPP = m_okno->czyRMKPP;
    stan.odUzytkownika = doGory;
    // A bar with an empty range has nothing to scroll and counts as absent.
    stan.pasekPionowy = pasek && pasek->maximum() > pasek->minimum();
    stan.pozycja = pasek ? pasek->value() : 0;
    stan.dol = pasek ? pasek->maximum() : 0;
    stan.biezacaStrona = m_okno->biezacaStrona;
    stan.stronyGlowne = m_okno->stronyGlowne;
    stan.stronyRWU = m_okno->stronyRWU;
    switch (DecyzjaKolka(stan)) {
    case RuchKolka::NastepnaStrona:
        m_okno->NastepnaStronaTBClick(nullptr);
        return;
    case RuchKolka::PoprzedniaStrona:
        m_okno->PoprzedniaStronaTBClick(nullptr);
        return;
    case RuchKolka::KlawiszStrony:
        wyslijKlawisz(widok, doGory ? Qt::Key_PageUp : Qt::Key_PageDown);
        return;
    case RuchKolka::KlawiszLinii:
        wyslijKlawisz(widok, doGory ? Qt::Key_Up : Qt::Key_Down);
        return;
    }
}

void PrzewinWidok(QAbstractScrollArea *widok, bool naDol)
{
    if (!widok)
        return;
    QScrollBar *pasek = widok->verticalScrollBar();
    pasek->setValue(naDol ? pasek->maximum() : 0);
}

} // namespace repengine

void Tcrystal_raport_form::FormResize(TObject *)
{
    // Both report windows and panels are left alone during preparation and in other output modes.
    if (przygotowanie || trybWyjscia != twOknoLubDrukarka)
        return;
    const int pasek = ToolBar1->Height();
    auto uloz = [&](TCrpe *raport, const TRect &obszar) {
        QWidget *okno = raport->ReportWindow();
        if (!okno)
            return;
        const int h = std::abs(obszar.Bottom - obszar.Top);
        // The strip height `h` is hidden behind the tool bar while the bottom edge stays at the
        // client's. With a tool bar of 30, a client height of 600 and `h` 20, the window starts at
        // 10 and is 590 high; with `h` 0 it starts at 30 and is 570 high.
        okno->setGeometry(0, pasek - h, ClientWidth(), ClientHeight() + h - pasek);
    };
    uloz(CrystalRaport, obszarZakladekGlowny);
    if (czyRMKPP) {
        uloz(cr_ROZ_RON, obszarZakladekRON);
        uloz(cr_ROZ_RWU, obszarZakladekRWU);
    }
    CrystalStronyPanel->Invalidate();
    Panel1->Invalidate();
}
