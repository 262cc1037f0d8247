// Bulk actions on the selected rows of a business-object list: the menu of the binder's three
// groups, the run over the rows through the binder, one report of errors and warnings, the save,
// and one undo snapshot of what changed.
#include "framework/ramka_lista_core_vcl.h"

#include "framework/multiakcje_core_VCL_unit.h"
#include "framework/szablon_edycja_base.h"

#include "funkcje/messages.h"
#include "funkcje/translation.h"
#include "platform/ostoja/rozlistaobiekt.h"
#include "platform/ostoja/rozobiekt.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/menus.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

// Serves both as the name of the parent item and as the prefix of its children's names: the action
// with id 12 becomes multiakcje_core_MI12.
const QString kMenuMultiakcji = QStringLiteral("multiakcje_core_MI");
constexpr int kDlugoscKomunikatu = 4000;

// Each entry in the collected messages starts with a line break, so the joined text starts with
// one too; this removes it. A text of nothing but white space comes back empty.
QString BezWiodacychOdstepow(const QString &tekst)
{
    int i = 0;
    while (i < tekst.size() && (tekst[i].isSpace()))
        ++i;
    return tekst.mid(i);
}

} // namespace

// The binder's state for one bulk action: bulk mode, commits that neither save nor push a
// snapshot; both back as they were when it ends.
struct Tramka_lista_core_VCL::TTrybMultiakcji
{
    Tszablon_edycja_base *baza;
    bool zapis;
    // Only ZapisDoBazy is remembered. The display mode goes back to TrybEdycji whatever it was
    // before, so an instance belongs around a binder that is in edit mode.
    explicit TTrybMultiakcji(Tszablon_edycja_base *b) : baza(b), zapis(b->ZapisDoBazy)
    {
        baza->TrybWyswietlania = TrybMultiakcji;
        baza->ZapisDoBazy = false;
    }
    ~TTrybMultiakcji()
    {
        baza->TrybWyswietlania = TrybEdycji;
        baza->ZapisDoBazy = zapis;
    }
};

void Tramka_lista_core_VCL::UtworzMenuMultiakcji()
{
    // Builds the menu once. When all three groups are empty the flag stays unset, so a later call
    // asks the binder again.
    if (!m_baza || m_menuZbudowane)
        return;
    const std::deque<int> g1 = m_baza->MultiakcjeZmiana();
    const std::deque<int> g2 = m_baza->MultiakcjeGrupa2();
    const std::deque<int> g3 = m_baza->MultiakcjeWlasne();
    if (g1.empty() && g2.empty() && g3.empty())
        return;

    const auto pozycja = [this](const QString &nazwa, const QString &napis) {
        auto *m = new TMenuItem(dostosuj_popup);
        // Two groups may use the same number; the second item then goes without a name.
        if (!dostosuj_popup->FindComponent(nazwa))
            m->SetName(nazwa);
        m->SetCaption(napis);
        return m;
    };
    m_multiakcjeMI = pozycja(kMenuMultiakcji,
        PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Zmien_dane_dla_zaz_rek")));
    dostosuj_popup->Items()->Add(m_multiakcjeMI);
    // The id travels in the item's Tag, which the three click handlers read back to know which
    // action was chosen.
    const auto dodaj = [&](int id, void (Tramka_lista_core_VCL::*klik)(TObject *)) {
        TMenuItem *m = pozycja(kMenuMultiakcji + QString::number(id), NazwaWlasciwosci(id));
        m->SetTag(id);
        m->OnClick = [this, klik](TObject *s) { (this->*klik)(s); };
        m_multiakcjeMI->Add(m);
    };
    for (int id : g1)
        dodaj(id, &Tramka_lista_core_VCL::MultiakcjaZmianaClick);
    if (!g1.empty())
        m_menuZbudowane = true;
    if (g2.empty() && g3.empty())
        return;
    // The separator needs a first group above it. That something follows it is already sure, since
    // the method has returned if groups two and three are both empty.
    if (!g1.empty())
        m_multiakcjeMI->Add(pozycja(QStringLiteral("SeparatorMultiakcje"), QStringLiteral("-")));
    for (int id : g2)
        dodaj(id, &Tramka_lista_core_VCL::MultiakcjaGrupa2Click);
    for (int id : g3)
        dodaj(id, &Tramka_lista_core_VCL::MultiakcjaWlasnaClick);
    m_menuZbudowane = true;
}

void Tramka_lista_core_VCL::PokazPostepMultiakcji(int n)
{
    multiakcjePB->SetMin(0);
    // Outside TrybObiektowy the saving pass has its own half of the bar: for 5 rows the maximum is
    // 10, the row loop brings it to 5 and ZakonczMultiakcje adds one step per object.
    multiakcjePB->SetMax(TrybObiektowy ? n : 2 * n);
    multiakcjePB->SetPosition(0);
    multiakcjePB->SetVisible(true);
}

void Tramka_lista_core_VCL::MultiakcjaZmianaClick(TObject *Sender)
{
    auto *pozycja = qobject_cast<TMenuItem *>(Sender);
    MoznaZamknac();
    std::vector<SCheck> wiersze;
    PobierzZaznaczone(&wiersze);
    if (wiersze.empty() || !m_baza || !pozycja)
        return;
    // The first row's object is needed before the dialog opens, because the dialog is built on the
    // binder holding it. If it cannot be had, the whole action ends here.
    TRozObiekt *obiekt = ObiektWiersza(wiersze[0].id, wiersze[0].guid);
    if (!obiekt)
        return;

    // Properties that depend on each other are edited in one dialog; an id without related ones is
    // edited alone.
    std::deque<int> ids = m_baza->MultiakcjePowiazane(int(pozycja->Tag()));
    if (ids.empty())
        ids.push_back(int(pozycja->Tag()));
    {
        TTrybMultiakcji tryb(m_baza);
        std::unique_ptr<Tmultiakcje_core_VCL, void (*)(Tmultiakcje_core_VCL *)> okno(
                nullptr, [](Tmultiakcje_core_VCL *o) { vcl::Free(o); });
        SMultiakcja run;
        run.obiekty.push_back(obiekt);
        QString opis = obiekt->Opis();
        m_baza->Set_RozObiekt(obiekt);
        okno.reset(vcl::Create<Tmultiakcje_core_VCL>(m_baza, &ids));
        if (okno->ShowModal() != mrOk) {
            m_baza->ZapisDoBazy = tryb.zapis;
            m_baza->ZwolnijRozObiekt();
        } else {
            PokazPostepMultiakcji(int(wiersze.size()));
            // The first pass reuses the object loaded for the dialog; later passes load their own.
            // A row whose object cannot be had is skipped, and the others still go through.
            for (size_t i = 0; i < wiersze.size(); ++i) {
                multiakcjePB->SetPosition(int(i) + 1);
                if (i > 0) {
                    obiekt = ObiektWiersza(wiersze[i].id, wiersze[i].guid);
                    if (!obiekt)
                        continue;
                    run.obiekty.push_back(obiekt);
                    opis = obiekt->Opis();
                    m_baza->Set_RozObiekt(obiekt);
                }
                // The values entered in the dialog go into this row's edited copy.
                for (int id : ids) {
                    const auto grupa = m_baza->MapaKomponentow.find(id);
                    if (grupa == m_baza->MapaKomponentow.end())
                        continue;
                    for (TControl *kontrolka : grupa->second)
                        if (kontrolka)
                            m_baza->ZmianaVCL(kontrolka);
                }
                // The binder edits a copy: the row's object still holds its state before.
                if (m_baza->Get_RozObiekt() && m_baza->Get_RozObiekt()->Get_zmiana())
                    run.kopie.push_back(m_baza->RozObiektZrodlowy->Clone());
                // Must follow the cloning above: the commit carries the edits over to the row's
                // object, after which its earlier state could no longer be copied.
                ZatwierdzObiektMultiakcji(opis, run);
            }
            // The order matters: ZakonczMultiakcje settles the warning flag and drops the copies
            // of rows that were not saved, and ZapamietajMultiakcje then turns what is left into
            // the undo snapshot.
            ZakonczMultiakcje(run);
            ZapamietajMultiakcje(run);
        }
        // Called while the dialog still exists, because the binder's MapaKomponentow holds plain
        // pointers to controls.
        m_baza->UsunVCL();
        okno.reset();
    }
}

void Tramka_lista_core_VCL::MultiakcjaGrupa2Click(TObject *Sender)
{
    auto *pozycja = qobject_cast<TMenuItem *>(Sender);
    std::vector<SCheck> wiersze;
    PobierzZaznaczone(&wiersze);
    if (wiersze.empty() || !m_baza || !pozycja)
        return;
    TTrybMultiakcji tryb(m_baza);
    SMultiakcja run;
    PokazPostepMultiakcji(int(wiersze.size()));
    for (size_t i = 0; i < wiersze.size(); ++i) {
        multiakcjePB->SetPosition(int(i) + 1);
        TRozObiekt *obiekt = ObiektWiersza(wiersze[i].id, wiersze[i].guid);
        if (!obiekt)
            continue;
        run.obiekty.push_back(obiekt);
        m_baza->Set_RozObiekt(obiekt);
        // Read before the action runs, so a message names the row as it was before the change.
        const QString opis = obiekt->Opis();
        m_baza->WykonajMultiakcje(int(pozycja->Tag()));
        if (m_baza->Get_RozObiekt() && m_baza->Get_RozObiekt()->Get_zmiana())
            run.kopie.push_back(obiekt->Clone());
        ZatwierdzObiektMultiakcji(opis, run);
    }
    ZakonczMultiakcje(run);
    ZapamietajMultiakcje(run);
}

void Tramka_lista_core_VCL::MultiakcjaWlasnaClick(TObject *Sender)
{
    auto *pozycja = qobject_cast<TMenuItem *>(Sender);
    std::vector<SCheck> wiersze;
    PobierzZaznaczone(&wiersze);
    if (wiersze.empty() || !m_baza || !pozycja)
        return;
    TTrybMultiakcji tryb(m_baza);
    SMultiakcja run;
    PokazPostepMultiakcji(int(wiersze.size()));
    for (size_t i = 0; i < wiersze.size(); ++i) {
        multiakcjePB->SetPosition(int(i) + 1);
        if (TRozObiekt *obiekt = ObiektWiersza(wiersze[i].id, wiersze[i].guid))
            run.obiekty.push_back(obiekt);
    }
    // Hidden here because ZakonczMultiakcje, which hides the bar for the other groups, runs only
    // if the action returns true.
    multiakcjePB->SetVisible(false);
    // The action changes the objects themselves: their state before it is kept to put back
    // what does not reach the database. This group leaves no undo snapshot.
    for (TRozObiekt *obiekt : run.obiekty)
        run.kopie.push_back(obiekt->Clone());
    if (m_baza->WykonajMultiakcjeWlasna(int(pozycja->Tag()), &run.obiekty)) {
        for (TRozObiekt *obiekt : run.obiekty) {
            // The binder's copy starts unchanged and the commit passes that on: what the
            // action changed must still be written.
            const bool zmieniony = obiekt->Get_zmiana();
            m_baza->Set_RozObiekt(obiekt);
            ZatwierdzObiektMultiakcji(obiekt->Opis(), run);
            if (zmieniony && !obiekt->Get_zmiana())
                obiekt->WymusZapis(true);
        }
        ZakonczMultiakcje(run);
    }
}

// Checks the object now in the binder, commits it if allowed and releases it. Ids above 0 from
// Sprawdz are errors and -1 is a warning. A result of {3, -1} sets both flags in the run, but its
// text goes to the errors only.
void Tramka_lista_core_VCL::ZatwierdzObiektMultiakcji(const QString &opis, SMultiakcja &run)
{
    TRozObiekt *edytowany = m_baza->Get_RozObiekt();
    if (!edytowany)
        return;
    QString tekst;
    const std::deque<int> wynik = edytowany->Sprawdz(tekst);
    const bool blad = std::any_of(wynik.begin(), wynik.end(), [](int id) { return id > 0; });
    const bool ostrzezenie = std::find(wynik.begin(), wynik.end(), -1) != wynik.end();
    if (blad)
        run.jestBlad = true;
    if (ostrzezenie)
        run.jestOstrzezenie = true;
    if (blad)
        run.bledy += QStringLiteral("\n") + opis + QStringLiteral(": ") + tekst;
    else if (ostrzezenie)
        run.ostrzezenia += QStringLiteral("\n") + opis + QStringLiteral(": ") + tekst;
    // In a business list the first error stops every later commit.
    if (!TrybObiektowy || !run.jestBlad)
        m_baza->Zatwierdz();
    // Released even when the commit was held back, so that the next row does not start with this
    // one's edits.
    m_baza->ZwolnijRozObiekt();
}

void Tramka_lista_core_VCL::ZakonczMultiakcje(SMultiakcja &run)
{
    // With m_kontekst.ZapisDoBazy at 0 nothing is saved or put back here; only the bar is hidden
    // and the list refreshed.
    if (m_kontekst.ZapisDoBazy != 0) {
        QString tekst = run.jestBlad ? run.bledy : run.jestOstrzezenie ? run.ostrzezenia : QString();
        tekst = BezWiodacychOdstepow(tekst).left(kDlugoscKomunikatu);
        if (run.jestBlad) {
            PokazOknoKomunikatu(tekst,
                                QStringLiteral("Zmiany nie zostaną wprowadzone ponieważ zostały wykryte błędy:"),
                                4, false);
        } else if (run.jestOstrzezenie) {
            tekst += QStringLiteral("\n")
                    + PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_ChildZapisacTarcze"));
            // Yes clears the flag, which has two effects: the save below goes ahead and
            // ZapamietajMultiakcje may keep the snapshot.
            if (PokazOknoKomunikatu(tekst, QStringLiteral("Ostrzeżenie"), 2, false) == IDYES)
                run.jestOstrzezenie = false;
        }

        // What the database does not take goes back to its state before the action, so the
        // list never shows values that are not stored.
        std::map<TGUID, TRozObiekt *> przed;
        for (TRozObiekt *k : run.kopie)
            przed[k->Get_guid()] = k;
        // Puts one object back to its copy and then destroys the copy. An object without a copy is
        // left as it is. The pointer must leave run.kopie before the delete, or ~SMultiakcja would
        // delete it a second time.
        const auto przywroc = [&](TRozObiekt *obiekt) {
            const auto k = przed.find(obiekt->Get_guid());
            if (k == przed.end())
                return;
            obiekt->Kopiuj(*k->second);
            obiekt->WymusZapis(false);
            run.kopie.erase(std::find(run.kopie.begin(), run.kopie.end(), k->second));
            delete k->second;
            przed.erase(k);
        };
        // An error or a declined warning stops the save for all rows. A failure of Zapisz itself
        // concerns one object: that one is put back and the rest are still saved.
        const bool zapisz = !run.jestBlad && !run.jestOstrzezenie;
        QString niezapisane;
        for (TRozObiekt *obiekt : run.obiekty) {
            multiakcjePB->StepBy(1);
            if (zapisz && !obiekt->Zapisz()) {
                niezapisane += QStringLiteral("\n") + obiekt->Opis() + QStringLiteral(": ")
                        + obiekt->Get_blad_zapisu();
                przywroc(obiekt);
            } else if (!zapisz) {
                przywroc(obiekt);
            }
            if (!TrybObiektowy) {
                // The module made these objects for the rows; it reads them again when asked.
                if (obiekt->CzyNaLiscie())
                    obiekt->Get_RozListaObiekt()->EraseGuid(obiekt->Get_guid(), true);
                else
                    delete obiekt;
            }
        }
        // Outside TrybObiektowy these pointers now lead to destroyed objects, so none may be used
        // after the loop.
        run.obiekty.clear();
        if (!niezapisane.isEmpty())
            PokazOknoKomunikatu(BezWiodacychOdstepow(niezapisane).left(kDlugoscKomunikatu),
                                PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_ZapisZmianBlad2")),
                                4, false);
    }
    multiakcjePB->SetVisible(false);
    odswiezClick(odswiez);
}

void Tramka_lista_core_VCL::ZapamietajMultiakcje(SMultiakcja &run)
{
    // A warning flag still set here means the user did not agree to save, so there is nothing to
    // undo.
    if (run.jestBlad || run.jestOstrzezenie || run.kopie.empty() || !m_baza)
        return;
    m_baza->StosZmienionych.DodajListe(run.kopie, false);
    // The copies now belong to the undo stack; clearing the vector keeps ~SMultiakcja from
    // deleting them.
    run.kopie.clear();
}

Tramka_lista_core_VCL::SMultiakcja::~SMultiakcja()
{
    // The run owns whatever copies were not handed to the undo stack, for example after an error
    // or for the third group.
    for (TRozObiekt *kopia : kopie)
        delete kopia;
}
