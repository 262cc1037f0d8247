// The edit window of one minimum wage rate: country (with its help page), validity by month,
// kind, and either the single hourly amount or the rate's value rows.
#pragma once

#include "framework/szablon_edycja_core_VCL_unit.h"

#include <QPointer>

class TGroupBox;
class TLabel;
class TPanel;
class TRozStawkaMinimalna;
class TVDXComboBoxnew;
class TVDXDateTimePickerEdit;
class TVDXFloatEdit;
class TWebBrowser;
class Tlista_stawka_minimalna_wartosc_frame;

class Tedycja_stawka_minimalna_form : public Tszablon_edycja_core_VCL
{
    Q_OBJECT
public:
    Tedycja_stawka_minimalna_form(TRozStawkaMinimalna *obj, KontekstVCL *ctx);
    ~Tedycja_stawka_minimalna_form() override;

    // Shown modally as a new record; only an editable window saves or commits.
    int PokazModalnie(bool edytowalne);
    // The binder's copy of the rate; null before the binder exists.
    TRozStawkaMinimalna *EdytowanaStawka() const;

    TGroupBox *dane_podstGB;
    TVDXComboBoxnew *panstwoCB;
    TVDXDateTimePickerEdit *data_odDTPE;
    TVDXDateTimePickerEdit *data_doDTPE;
    TVDXComboBoxnew *rodzajCB;
    TLabel *stawkiL;
    TVDXFloatEdit *kwotaFE;
    TLabel *walutaL;
    TPanel *st_min_wartP;
    TWebBrowser *panstwoWB;
    // The rate's value rows, shown in st_min_wartP. Owned by the window, so vcl::Free of the
    // window may have freed it before the destructor runs.
    QPointer<Tlista_stawka_minimalna_wartosc_frame> ListaWartosci;

protected:
    void PoKonstrukcji() override;
    Tszablon_edycja_base *NowaBaza(TRozObiekt *obiekt, KontekstVCL *kontekst) override;
    void ZarejestrujVCL() override;
    void InicjalizujWszystkieVCL() override;
    void InicjalizujWszystkieListyVCL() override;
    void OdswiezWidok() override;
};
