// Undo of business-object changes from the list: the menu item, the restore of one copied
// object into the list and the database, and the run behind the progress window when the newest
// snapshot holds several objects.
#include "framework/ramka_lista_core_vcl.h"

#include "framework/szablon_edycja_base.h"
#include "framework/szybka_edycja.h"

#include "funkcje/database.h"
#include "funkcje/messages.h"
#include "funkcje/translation.h"
#include "platform/ostoja/rozlistaobiekt.h"
#include "platform/ostoja/rozobiekt.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/thread.h"
#include "platform/vdx/vdxadodataset.h"

#include <algorithm>
#include <memory>
#include <optional>

void Tramka_lista_core_VCL::UstawPozycjeCofnij()
{
    const bool widoczna = m_kontekst.PokazCofnij != 0;
    pCofnijZmiane->SetVisible(widoczna);
    pCofnijZmiane->SetShortCut(widoczna ? TextToShortCut(QStringLiteral("Ctrl+Z")) : 0);
}

void Tramka_lista_core_VCL::dostosuj_popupPopup(TObject *Sender)
{
    // Opening the menu drops a running in-grid edit.
    if (m_edytor && m_edytor->CzyAktywna())
        m_edytor->Zakoncz(false);
    Tramka_lista_vtree::dostosuj_popupPopup(Sender);
    for (int i = 0; i < dostosuj_popup->Items()->Count(); ++i) {
        TMenuItem *m = dostosuj_popup->Items()->Items(i);
        if (m->Visible() && m->Name() == QLatin1String("pCofnijZmiane"))
            m->SetEnabled(m_baza && m_baza->StosZmienionych.Ilosc() > 0);
    }
}

void Tramka_lista_core_VCL::CofnijZmiany()
{
    if (!m_baza)
        return;
    const int n = m_baza->StosZmienionych.IloscOstatnich();
    if (n == 0)
        return;
    struct Cofanie
    {
        bool &flaga;
        explicit Cofanie(bool &f) : flaga(f) { flaga = true; }
        ~Cofanie() { flaga = false; }
    };
    std::optional<Cofanie> cofanie(std::in_place, m_cofanie);
    if (n == 1) {
        CofnijZmianyBezPostepu();
    } else {
        ListaGrid->SetVisible(false);
        struct Pokaz
        {
            TControl *c;
            ~Pokaz() { c->SetVisible(true); }
        } pokaz{ListaGrid};
        progress_thread<Tramka_lista_core_VCL> watek(this, &Tramka_lista_core_VCL::CofnijZmianyWatek);
        watek.Uruchom(pCofnijZmiane->Caption(), QString(), true);
    }
    cofanie.reset();
    ZglosNieprzywrocone();
    Odswiez();
    PoCofnieciuZmian();
    if (ListaGrid->CanFocus())
        ListaGrid->SetFocus();
}

void Tramka_lista_core_VCL::CofnijZmianyBezPostepu()
{
    if (!m_baza)
        return;
    for (TRozObiekt *kopia : m_baza->StosZmienionych.Zdejmij())
        PrzywrocObiekt(kopia);
}

// On the worker thread of the undo's progress run. Each copy is restored on the UI thread
// between the worker's steps; Cancel is noticed once the copy at hand is restored.
void Tramka_lista_core_VCL::CofnijZmianyWatek(Tramka_lista_core_VCL *ramka, Postep postep)
{
    std::vector<TRozObiekt *> kopie;
    TThread::Synchronize(nullptr, [&] { kopie = ramka->m_baza->StosZmienionych.Zdejmij(); });
    const int n = int(kopie.size());
    postep.UstawPozycje(0);
    postep.UstawMaksimum(n);
    for (int i = 0; i < n; ++i) {
        postep.UstawPozycje(i + 1);
        TThread::Synchronize(nullptr, [&] { ramka->PrzywrocObiekt(kopie[size_t(i)]); });
        if (postep.Anulowano()) {
            std::vector<TRozObiekt *> reszta(kopie.begin() + i + 1, kopie.end());
            if (!reszta.empty())
                TThread::Synchronize(
                    nullptr, [&] { ramka->m_baza->StosZmienionych.DodajListe(reszta, false); });
            break;
        }
    }
}

void Tramka_lista_core_VCL::PrzywrocObiekt(TRozObiekt *&kopia)
{
    if (!kopia)
        return;
    sIdGuid klucz(kopia->Get_id(), kopia->Get_guid());
    const bool zapis = m_baza && m_baza->ZapisDoBazy;
    // A copy whose restore does not reach the database stays for a later undo, and the user
    // hears why once the undo ends.
    const auto zostaw = [&](const QString &powod) {
        m_nieprzywrocone.push_back(kopia);
        m_bledyCofniecia += QStringLiteral("\n") + kopia->Opis() + QStringLiteral(": ") + powod;
        kopia = nullptr;
    };

    TRozObiekt *obiekt = nullptr;
    if (UstawRekordWgIdLubGuid(Lista, klucz.id, klucz.guid, QStringLiteral("id")))
        obiekt = ObiektWiersza(klucz.id, klucz.guid);

    if (obiekt) {
        // The object was changed: it takes its previous values back.
        if (!zapis) {
            obiekt->Kopiuj(*kopia);
        } else {
            std::unique_ptr<TRozObiekt> teraz(obiekt->Clone());
            obiekt->Kopiuj(*kopia);
            QString tekst;
            const std::deque<int> wynik = obiekt->Sprawdz(tekst);
            const bool blad = std::any_of(wynik.begin(), wynik.end(), [](int id) { return id > 0; });
            QString powod;
            if (blad) {
                powod = tekst;
            } else {
                obiekt->WymusZapis(true);
                if (!obiekt->Zapisz())
                    powod = obiekt->Get_blad_zapisu();
            }
            if (!powod.isEmpty()) {
                obiekt->WymusZapis(false);
                obiekt->Kopiuj(*teraz);
                zostaw(powod);
                return;
            }
        }
        delete kopia;
        kopia = nullptr;
    } else if (zapis) {
        // The object was deleted: it is stored again, perhaps under a new id.
        QString tekst;
        const std::deque<int> wynik = kopia->Sprawdz(tekst);
        if (std::any_of(wynik.begin(), wynik.end(), [](int id) { return id > 0; })) {
            zostaw(tekst);
            return;
        }
        const int stareId = kopia->Get_id();
        kopia->WymusZapis(true);
        if (!kopia->Zapisz()) {
            kopia->WymusZapis(false);
            zostaw(kopia->Get_blad_zapisu());
            return;
        }
        if (kopia->Get_id() != stareId) {
            m_baza->StosZmienionych.UsunObiekt(stareId);
            klucz.id = kopia->Get_id();
        }
        if (TrybObiektowy && m_lista) {
            m_lista->PushBack(kopia, false, false, true);
            kopia->DodajView(&m_widok);
        } else {
            delete kopia;
        }
        kopia = nullptr;
    } else if (m_lista) {
        if (TRozObiekt *element = (*m_lista)(klucz.guid, klucz.id)) {
            element->Kopiuj(*kopia);
            delete kopia;
        } else {
            m_lista->PushBack(kopia, false, false, true);
            kopia->DodajView(&m_widok);
        }
        kopia = nullptr;
    } else {
        // Without a list a copy has nowhere to go.
        delete kopia;
        kopia = nullptr;
    }
    ZaznaczPoOdswiezeniu.push_back(TVDXIdGuid{klucz.id, klucz.guid});
}

void Tramka_lista_core_VCL::ZglosNieprzywrocone()
{
    if (m_nieprzywrocone.empty())
        return;
    if (m_baza)
        m_baza->StosZmienionych.DodajListe(m_nieprzywrocone, false);
    else
        for (TRozObiekt *k : m_nieprzywrocone)
            delete k;
    m_nieprzywrocone.clear();
    const QString tekst = m_bledyCofniecia.mid(1);
    m_bledyCofniecia.clear();
    PokazOknoKomunikatu(tekst, PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_ZapisZmianBlad2")), 4,
                        false);
}

void Tramka_lista_core_VCL::PoCofnieciuZmian() {}
