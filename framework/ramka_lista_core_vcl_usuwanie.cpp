// Deleting business objects from the list: the question, the undo snapshot of the deleted
// objects, the deletion of one object, and the worker's routine behind the progress window.
#include "framework/ramka_lista_core_vcl.h"

#include "framework/szablon_edycja_base.h"

#include "funkcje/database.h"
#include "funkcje/messages.h"
#include "funkcje/translation.h"
#include "platform/ostoja/rozlistaobiekt.h"
#include "platform/ostoja/rozobiekt.h"
#include "platform/vcl/thread.h"
#include "platform/vdx/vdxadodataset.h"

#include <memory>

void Tramka_lista_core_VCL::UsunZaznaczone(bool)
{
    if (Komunikat(HWND(Handle()),
                  PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Czy_usunac_zaznaczone_pozycje")),
                  MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return;
    std::vector<SCheck> wiersze;
    PobierzZaznaczone(&wiersze);
    if (wiersze.size() == 1)
        ZapamietajDoCofniecia(wiersze);
    Tramka_lista_vtree::UsunZaznaczone(false);
}

namespace {

// The object of a row to delete. Made from the database just now in dataset mode, it takes what
// the list showed as read: the user decided on that, and a record changed since is not deleted
// unseen.
TRozObiekt *ObiektDoUsuniecia(Tramka_lista_core_VCL *ramka, const SCheck &wiersz)
{
    TRozObiekt *obiekt = ramka->ObiektWiersza(wiersz.id, wiersz.guid);
    if (obiekt && !ramka->TrybObiektowy
        && UstawRekordWgId(ramka->Lista, wiersz.id, QStringLiteral("id")))
        obiekt->TakeReadFromRow(*ramka->Lista);
    return obiekt;
}

} // namespace

bool Tramka_lista_core_VCL::Usuwanie_rekordu(SCheck wiersz)
{
    TRozObiekt *obiekt = ObiektDoUsuniecia(this, wiersz);
    return UsunObiekt(obiekt);
}

bool Tramka_lista_core_VCL::UsunObiekt(TRozObiekt *&obiekt)
{
    if (!obiekt) {
        PokazWyjatek(QString(), nullptr);
        return false;
    }
    const bool zapis = m_kontekst.ZapisDoBazy != 0;
    // What the object was before its mark, for a deletion the database refuses.
    std::unique_ptr<TRozObiekt> przed(zapis ? obiekt->Clone() : nullptr);
    QString powod;
    if (!obiekt->Set_do_usuniecia(powod, false)) {
        PokazWyjatek(powod, nullptr);
        return false;
    }
    if (!zapis)
        return true; // marked; its owner saves it later

    // A record someone else deleted meanwhile is gone as asked.
    if (!obiekt->Zapisz() && obiekt->Get_kod_zapisu() != wzUsuniety) {
        const QString blad = obiekt->Get_blad_zapisu();
        obiekt->Kopiuj(*przed);
        PokazWyjatek(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Usuniecie_nieudane"))
                             + QStringLiteral("\n") + blad,
                     nullptr);
        return false;
    }
    if (obiekt->CzyNaLiscie())
        obiekt->Get_RozListaObiekt()->EraseGuid(obiekt->Get_guid(), false);
    delete obiekt;
    obiekt = nullptr;
    return true;
}

void Tramka_lista_core_VCL::ZapamietajDoCofniecia(std::vector<SCheck> wiersze)
{
    if (wiersze.empty())
        PobierzZaznaczone(&wiersze);
    std::vector<TRozObiekt *> kopie;
    for (const SCheck &w : wiersze) {
        TRozObiekt *obiekt = ObiektWiersza(w.id, w.guid);
        if (!obiekt)
            continue;
        kopie.push_back(obiekt->Clone());
        // In dataset mode the module made the object for this row alone.
        if (!TrybObiektowy && obiekt->CzyNaLiscie()) {
            obiekt->Get_RozListaObiekt()->EraseGuid(obiekt->Get_guid(), false);
            delete obiekt;
        }
    }
    if (kopie.empty())
        return;
    if (m_baza) {
        m_baza->StosZmienionych.DodajListe(kopie, false);
    } else {
        for (TRozObiekt *k : kopie)
            delete k;
    }
}

// On the worker thread of the deletion's progress run. Each object is deleted on the UI thread
// between the worker's steps, where its messages can show and its viewers hear of it; the
// worker paces the rows, reports each one to the window and stops on Cancel.
void Tramka_lista_core_VCL::UsunZaznaczoneWatek(Tramka_lista_vtree *r, Postep postep)
{
    auto *ramka = static_cast<Tramka_lista_core_VCL *>(r);
    std::vector<SCheck> wiersze;
    TThread::Synchronize(nullptr, [&] { wiersze = ramka->WierszeDoUsuniecia; });
    postep.UstawPozycje(0);
    postep.UstawMaksimum(int(wiersze.size()));

    std::vector<TRozObiekt *> kopie;
    for (size_t i = 0; i < wiersze.size(); ++i) {
        postep.UstawPozycje(int(i) + 1);
        TThread::Synchronize(nullptr, [&] {
            TRozObiekt *obiekt = ObiektDoUsuniecia(ramka, wiersze[i]);
            std::unique_ptr<TRozObiekt> kopia(obiekt ? obiekt->Clone() : nullptr);
            if (ramka->UsunObiekt(obiekt)) {
                ramka->Usunieto = 1;
                if (kopia)
                    kopie.push_back(kopia.release());
            }
        });
        if (postep.Anulowano())
            break;
    }
    if (kopie.empty())
        return;
    TThread::Synchronize(nullptr, [&] {
        if (ramka->m_baza) {
            ramka->m_baza->StosZmienionych.DodajListe(kopie, false);
        } else {
            for (TRozObiekt *k : kopie)
                delete k;
        }
    });
}
