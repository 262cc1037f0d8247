// The module's list window: the company's import definitions with one driver's values, as an
// MDI child of the host's main window, shown modally, or placed inside a host window.
#pragma once

#include "framework/lista_core_vcl_form.h"
#include "funkcje/kontekstvcl.h"

#include <memory>

class TButton;
class TSysFirma;
class TSysKierowca;
class Tlista_definicja_importu_wartosc_frame;

class Tlista_definicja_importu_wartosc_form : public Tlista_core_VCL_form
{
    Q_OBJECT
public:
    // id_k above 0: the driver whose values the list shows.
    Tlista_definicja_importu_wartosc_form(KontekstVCL *ctx, int id_k, bool modalne);
    ~Tlista_definicja_importu_wartosc_form() override;
    void BeforeDestruction() override;

    TButton *zapiszBTN;

    // Writes the definitions (new, renamed, deleted) and then the driver's values, and shows
    // the values as stored. Raises vcl::Exception naming what could not be saved; what was
    // saved stays saved, and what was not keeps its changes unless its record is gone.
    void ZapiszZmiany();

    TSysFirma *Firma() const { return m_firma.get(); }
    TSysKierowca *Kierowca() const { return m_kierowca; }
    Tlista_definicja_importu_wartosc_frame *RamkaDefinicji() const;

private:
    TSysKierowca *m_kierowca = nullptr; // the company's driver list owns it
    std::unique_ptr<TSysFirma> m_firma;
};
