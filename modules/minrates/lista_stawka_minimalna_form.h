// The module's main window: the rate list, as an MDI child of the host's main window or shown
// modally by another module.
#pragma once

#include "framework/lista_core_vcl_form.h"
#include "funkcje/kontekstvcl.h"

class Tlista_stawka_minimalna_frame;

class Tlista_stawka_minimalna_form : public Tlista_core_VCL_form
{
    Q_OBJECT
public:
    Tlista_stawka_minimalna_form(KontekstVCL *ctx, bool modalne);
    void BeforeDestruction() override;

    Tlista_stawka_minimalna_frame *RamkaStawek() const;
};
