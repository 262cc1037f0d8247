// Control helpers of lists and edit windows: the busy guard, the click guard of tool buttons,
// values of combos and edits, focus tests, text fitting and the system's folder services.
#pragma once

#include "funkcje/export.h"
#include "platform/vcl/controls.h"
#include "platform/win/wintypes.h"

#include <QPointer>
#include <QString>
#include <deque>
#include <map>

class TComboBox;
class TVDXComboBox;
class TVDXBoundLabel;
class TVDXCheckListBox;
class TVDXComboBoxnew;
class TVDXFloatEdit;
struct TFileInfo;

// Hourglass and a disabled main form for one long operation on the UI thread.
class TAutoReleaseLock
{
public:
    TAutoReleaseLock();
    ~TAutoReleaseLock();
    TAutoReleaseLock(const TAutoReleaseLock &) = delete;
    TAutoReleaseLock &operator=(const TAutoReleaseLock &) = delete;

private:
    int m_kursorEkranu = 0;
    int m_kursorFormy = 0;
    bool m_aktywny = false;
};

// Reroutes the clicks of the speed and tool buttons below a control while an editor is
// active, and puts them back.
class sNoFocused
{
public:
    struct sParams
    {
        TNotifyEvent zdarzenie; // the click handler that was replaced
        bool flaga = true;
    };

    sNoFocused() = default;
    void PodmienZdarzenia(TWinControl *rodzic, TNotifyEvent zdarzenie, bool flaga);
    // The control and everything below it keep their handlers.
    void Pomin(TControl *kontrolka);
    // The saved handler of a clicked button; the default (no handler, flag true) otherwise.
    sParams ZnajdzZdarzenie(TComponent *przycisk) const;
    void PrzywrocZdarzenia();

private:
    struct Saved
    {
        QPointer<TControl> przycisk;
        sParams params;
    };
    std::map<TControl *, bool> m_pominiete;
    std::map<TComponent *, Saved> m_zapisane;
};

// Checks the item of the object; dodaj adds an item with an empty text for an object not there.
FUNKCJE_EXPORT void UstawWartoscCheckList(TVDXCheckListBox *lista, TObject *obiekt, bool dodaj);
// Unchecks every item, then checks those of the objects.
FUNKCJE_EXPORT void UstawWartoscCheckList(
    TVDXCheckListBox *lista, std::deque<TObject *> obiekty, bool dodaj);
// The objects of the checked items, in item order.
FUNKCJE_EXPORT std::deque<TObject *> ZwrocWartoscCheckList(TVDXCheckListBox *lista);
void UstawZakresFloatEdit(
    TVDXFloatEdit *edycja, int miejsca, long double minimum, long double maksimum);
void UstawBoundLabel(TVDXBoundLabel *etykieta, const QString &tekst);
void UstawBoundLabelNaglowek(TVDXBoundLabel *etykieta, const QString &tekst, int maksSzerokosc);
void UstawWartoscComboBox(
    TVDXComboBoxnew *combo, TObject *obiekt, bool dodaj, const QString &tekst);
TObject *ZwrocWartoscComboBox(TVDXComboBoxnew *combo);
// The control's published "Wymagany" mark: 1 required, 3 holding an entry it rejects; 0 for
// none or no control.
int CzyWymagany(TComponent *kontrolka);
// The control's Tag; 0 when the object is not a control.
int ZwrocTag(TObject *obiekt);
void DopasujSzerokoscListyCombo(TVDXComboBox *combo);
int UstawSzerokoscListyCombo(TWinControl *combo, int szerokosc);
bool CzyMoznaUstawicFokus(TControl *kontrolka, bool pomijajWidocznosc);
bool CzyComboMaFokus(TComponent *korzen);
// Cuts the text and appends "..." until it fits the width in Segoe UI 7 pt.
void SkrocTekstDoSzerokosci(QString &tekst, int, int maksSzerokosc);

bool CzyWindowsXP();
bool CzyWindowsVista();
// The folder the user chose, or "" when cancelled.
QString WybierzKatalog(HWND wlasciciel, const QString &tytul, const QString &poczatkowy);
bool CzyKatalogIstnieje(const QString &sciezka);
// Whether the program the desktop opens PDF files with is Adobe Reader 10 or older.
bool CzyStaryAdobeReader();

namespace funkcje {
// Whether a program's version data name Adobe Reader 10 or older.
bool isOldAdobeReader(const TFileInfo &info);
// The program the desktop opens files of that type with (its default application), or "".
QString programOpening(const QString &mimeType);
} // namespace funkcje
