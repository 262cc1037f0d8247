// The report queue panel on the host's main window: the run_crystal jobs of this computer and
// user, run one after another through StartKM_rpt processes, with their progress and results.
#pragma once

#include "report/repqueue/queue_jobs.h"

#include "platform/vcl/forms.h"
#include "platform/vdx/virtualtrees.h"
#include "platform/win/wintypes.h"

#include <deque>
#include <memory>
#include <utility>

class TADOQuery;
namespace repqueue {
class Harmonogram;
struct Widok;
}
class TButton;
class TImage;
class TLabel;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TStatusBar;
class TTimer;
class TToolBar;

class TQueueTree;

class Tramka_repqueue : public TFrame
{
    Q_OBJECT
public:
    explicit Tramka_repqueue(TComponent *owner);
    ~Tramka_repqueue() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;

    void PokazKolejke();
    void Zamknij();
    void FrameResize(TObject *sender);

    bool UsunElement(int pozycja, bool pokaz);
    void OdswiezLicznik();
    void DopasujWysokosc();
    void TlumaczKontrolki();
    bool PokazWynik(PVirtualNode node);
    void OtworzPliki(const QString &lista);
    void OtworzLokalizacjePliku(PVirtualNode node);
    void OdswiezUstawienie(const QString &tekst);
    // The watchdog's step: one completed loop of the busy animation.
    void PetlaAnimacji();

    void btnClearClick(TObject *sender);
    void btnClearPrintedClick(TObject *sender);

    // The entry the list shows in the row of `node`.
    const TElementKolejki *ElementWiersza(PVirtualNode node);

    TLabel *Raporty = nullptr;
    TQueueTree *vdt = nullptr;
    TPanel *Panel1 = nullptr;
    TButton *btnClearPrinted = nullptr;
    TButton *btnClear = nullptr;
    TImage *gif = nullptr;
    TImage *iZazn = nullptr;
    TImage *iNieZazn = nullptr;
    TADOQuery *qKolejka = nullptr;
    TPopupMenu *vdtPM = nullptr;
    TMenuItem *miPokaz = nullptr;
    TMenuItem *miOtworzPlik = nullptr;
    TMenuItem *miUsun = nullptr;
    TMenuItem *miClear = nullptr;
    TTimer *tAnimacja = nullptr;

private:
    void ObsluzKomunikat(TMessage &m);
    void ObsluzDane(TMessage &m);
    void AutoPokazKomunikat(int wartosc);
    void EdytujRekord(int id);
    void DaneKarty(const QString &tekst);
    // Shows what an operation of the schedule left to show.
    void Pokaz(repqueue::Widok w);
    void ZsynchronizujAnimacje();
    void KliknijObrazKolejki();
    void ZbudujKomponenty();
    void InicjujWezly();
    void vdtPMPopup(TObject *sender);
    void vdtMouseMove(int x, int y);
    void PokazIUsun(PVirtualNode node);
    // The mouse is over the delete mark of `e`'s row.
    bool NaZnaku(const TElementKolejki *e) const;

    TWndMethod m_poprzedniaProc;
    bool m_zamknieta = false;
    bool m_otwartaPrzezKolejke = false;
    QString m_separator;
    std::unique_ptr<repqueue::Harmonogram> m_harmonogram;
    // The entry (its id and the schedule's clearing) whose delete mark the mouse is over.
    std::pair<int, int> m_naZnaku { -1, -1 };

    TImage *imgRepqueue = nullptr;
    TToolBar *lblKolejka = nullptr;
    TPanel *panRepqueue = nullptr;
    TPanel *panKolejka = nullptr;
    TStatusBar *StatusBar = nullptr;

    friend class TQueueTree;
};

// The queue list: rows drawn by the frame.
class TQueueTree : public TVirtualStringTree
{
    Q_OBJECT
public:
    TQueueTree(TComponent *owner, Tramka_repqueue *frame);
    // The accumulated vertical scroll offset (kept in gif's tag in the original).
    int Przesuniecie = 0;

protected:
    void DoPaintCell(TCanvas *canvas, PVirtualNode node, TColumnIndex column,
                     const TRect &cellRect) override;

private:
    Tramka_repqueue *m_frame;
};

// Mails report files (the first must exist and be free) with the related documents' files.
void WyslijRaportMailem(const QStringList &pliki, const QString &nazwaRaportu, const QString &tytul,
                        int numer1, int numer2);

// The one frame of the library (null until the first _Execute, and again once it is freed).
extern "C" Tramka_repqueue *_ramka_repqueue;
