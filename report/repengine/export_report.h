// The report window's export: its export button and menu, the per-report options of what it
// offers, the save dialog and the overwrite question that only a user can answer, and the
// generated-files window; the export itself is the report service's.
#pragma once

#include "report/repengine/report_service.h"

#include <QString>

#include <memory>

class Tcrystal_raport_form;
struct TInfo;

void UstawOpcjeEksportu(Tcrystal_raport_form *okno, const TInfo &info);
// The render-to-file entry of the report run; false when a file it was asked for was not
// written (the user giving up is no failure).
bool EksportujWgFormatu(Tcrystal_raport_form *okno, unsigned format);
int ZapytajONadpisanie(Tcrystal_raport_form *okno, bool bezTakNaWszystkie, bool pytajOdRazu);
QString NazwaWRepozytorium(repengine::PreparedReport *raport, const QString &rozszerzenie);

namespace repengine {

// The user as the dialogs ask: the window's save dialog and busy timer when there is a window,
// else a save dialog of its own, made only when a question comes.
std::unique_ptr<ReportUser> makeDialogUser(Tcrystal_raport_form *okno = nullptr);

} // namespace repengine
