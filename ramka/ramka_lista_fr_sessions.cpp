// The grid list frame's editor sessions: editors left open reopened at the next start.
#include "ramka/ramka_lista_fr.h"

#include "ramka/editor_sessions.h"
#include "ramka/ramka_services.h"

namespace {

// Reopens editors from stored ids and opens the records queued in listaDoOtwarcia. UruchomSesje
// only starts Timer1 when there is work, and the timer's single tick does it: the session first,
// then the queue. Each id is made the current record before edycjaClick, which is why the list has
// to be open by then.
const QString kZrodlo = QStringLiteral("ramka\\ramka_lista_fr");

bool OtwieranieSesji()
{
    return PobierzZmienna(QStringLiteral("cb_run_session"), QStringLiteral("ALL")).toBool();
}

} // namespace

void Tramka_lista_frame::UruchomSesje()
{
    try {
        if ((OtwieranieSesji() && !sesjeOtwarte) || !listaDoOtwarcia.empty())
            Timer1->SetEnabled(true);
    } catch (const std::exception &) {
        // The list opens whatever became of its last session.
    }
}

void Tramka_lista_frame::Timer1Timer(TObject *)
{
    // Stopped first, because ProcessMessages below could otherwise deliver another tick in the
    // middle of this one.
    Timer1->SetEnabled(false);
    try {
        if (OtwieranieSesji() && !sesjeOtwarte) {
            // Set before the loop, so a session that fails halfway is not tried again.
            sesjeOtwarte = true;
            for (int id : ramka::storedEditorIds(nazwaDll)) {
                if (!UstawRekordWgId(id, QStringLiteral("id")))
                    continue; // the record is no longer in the list
                Application->ProcessMessages();
                // Raised only around the click, so other openings of an editor do not count as
                // session ones.
                otwieranieSesji = true;
                edycjaClick(edycja);
                otwieranieSesji = false;
                Application->ProcessMessages();
            }
            ramka::ensureListMarker(nazwaDll);
        }
        // A copy is walked, since handlers run by ProcessMessages may change the member.
        const std::vector<int> doOtwarcia = listaDoOtwarcia;
        for (int id : doOtwarcia) {
            if (id > 0) {
                // An editor already open for the id is brought up instead of a second one.
                if (TForm *okno = ZnajdzOknoEdycji(FormaRamki(), id, 0)) {
                    Application->ProcessMessages();
                    okno->Show();
                    Application->ProcessMessages();
                    continue;
                }
            }
            const bool naLiscie = UstawRekordWgId(id, QStringLiteral("id")) != 0;
            if (naLiscie)
                idSpozaListy = 0;
            else if (otworzSpozaListy)
                idSpozaListy = id;
            // A record missing from the list is opened only if otworzSpozaListy allows it and its
            // id is positive.
            if (naLiscie || idSpozaListy > 0) {
                WyczyscZaznaczone();
                Application->ProcessMessages();
                edycjaClick(edycja);
                Application->ProcessMessages();
            }
            idSpozaListy = 0;
        }
    } catch (const std::exception &) {
        // An exception from edycjaClick skips the reset in the loop, so it is done here.
        otwieranieSesji = false;
        ZapiszDebugLog(kZrodlo, QStringLiteral("Tramka_lista_frame::Timer1Timer"), __LINE__,
            QStringLiteral("CATCH"));
    }
    listaDoOtwarcia.clear();
}

void Tramka_lista_frame::UsunSesje()
{
    try {
        if (ramka::sessionRowsGoOnClose())
            ramka::deleteSessionRows(nazwaDll);
    } catch (const std::exception &) {
        // The list closes whatever became of its session rows.
    }
}
