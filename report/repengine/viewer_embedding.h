// The report component's page views inside a report window: found after each run step, laid out
// under the tool bar, and their mouse wheel taken over so that it scrolls line by line inside a
// page, turns the page at its ends and crosses between the parts of a three-part report. Each
// window keeps its own hooks: two previews never share them, and a hook dies with its window.
#pragma once

#include <QObject>
#include <QPointer>

#include <array>
#include <memory>

class QAbstractScrollArea;
class QWidget;
class TCrpe;
class Tcrystal_raport_form;

namespace repengine {

enum class Podglad { Glowny = 0, RON = 1, RWU = 2 };

// What one notch of the wheel does.
enum class RuchKolka {
    KlawiszStrony, // page key to the view (turns its page)
    KlawiszLinii, // line key to the view (scrolls inside the page)
    NastepnaStrona, // the window's next page (into the next part)
    PoprzedniaStrona, // the window's previous page (back into the previous part)
};

struct StanKolka
{
    Podglad podglad = Podglad::Glowny;
    bool czyRMKPP = false;
    bool odUzytkownika = false; // the wheel turned away from the user (upwards)
    bool pasekPionowy = false; // the view has a vertical scroll bar
    int pozycja = 0; // its position
    int dol = 0; // its position at the bottom of the page
    int biezacaStrona = 0; // across the parts
    int stronyGlowne = 0;
    int stronyRWU = 0;
};

RuchKolka DecyzjaKolka(const StanKolka &stan);

class ViewerHooks
{
public:
    explicit ViewerHooks(Tcrystal_raport_form *okno);
    ~ViewerHooks();
    ViewerHooks(const ViewerHooks &) = delete;
    ViewerHooks &operator=(const ViewerHooks &) = delete;

    // Finds and hooks the main viewer and, for the three-part report, the RON and RWU viewers.
    void OsadzWszystkie();
    // Finds one viewer's page view (forgetting the one found before) and takes over its wheel.
    void Osadz(Podglad ktory, TCrpe *raport);
    // The page view found for the viewer; null when none (or it has gone).
    QAbstractScrollArea *Widok(Podglad ktory) const;
    // Lets every page view go.
    void Zwolnij();

    // One notch of the wheel over the viewer's page view; `doGory` away from the user.
    void Kolko(Podglad ktory, bool doGory);

private:
    class Filtr;
    struct Stan
    {
        QPointer<QAbstractScrollArea> widok;
        std::unique_ptr<Filtr> filtr;
    };
    Tcrystal_raport_form *m_okno;
    std::array<Stan, 3> m_stany;
};

// Scrolls a page view to the top or the bottom of its page.
void PrzewinWidok(QAbstractScrollArea *widok, bool naDol);

} // namespace repengine
