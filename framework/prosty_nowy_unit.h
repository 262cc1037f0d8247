// The quick-add strip: a borderless row of the binder's editors laid under the list grid's
// column captions, one under each visible column, with apply and close buttons at its right
// end. The list shows it modally for "new", then deletes it and the binder it made for it.
#pragma once

#include "platform/ostoja/classviewer.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/forms.h"

#include <vector>

class TColumn;
class TOdswiezThread;
class Tramka_lista_core_VCL;
class Tszablon_edycja_base;

class Tprosty_nowy_form : public TForm, public IClassViewer
{
    Q_OBJECT
public:
    // Owned by the frame. The binder is the caller's, made for the strip; it is switched to
    // quick-add mode and bound to a new object of the frame's list.
    Tprosty_nowy_form(Tramka_lista_core_VCL *ramka, Tszablon_edycja_base *baza);
    ~Tprosty_nowy_form() override;

    TSpeedButton *zastosujSB;
    TSpeedButton *anulujSB;

    void zastosujSBClick(TObject *Sender);
    void anulujSBClick(TObject *Sender);
    void FormKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    void FormShow(TObject *Sender);
    void FormCloseQuery(TObject *Sender, bool &CanClose);

    // IClassViewer
    void Zmiana() override;
    void Odswiez() override;
    HWND Get_Handle() override;
    bool CzyAktywny() override { return true; }

    // The control that takes the focus when the strip shows.
    TControl *PierwszyEdytor() const { return m_pierwszy; }
    // Hidden columns shown for the strip because they hold a required property.
    const std::vector<TColumn *> &PokazaneKolumny() const { return m_kolumny; }

private:
    void UtworzObiekt();
    void UlozEdytory();
    // Hides the columns shown for the strip and gives the header its height back.
    void PrzywrocSiatke();

    Tramka_lista_core_VCL *m_ramka;
    Tszablon_edycja_base *m_baza;
    std::vector<TColumn *> m_kolumny;
    TControl *m_pierwszy = nullptr;
    TOdswiezThread *m_odswiez = nullptr;
    int m_wysokoscNaglowka = 0;
    bool m_siatkaPrzywrocona = false;
};
