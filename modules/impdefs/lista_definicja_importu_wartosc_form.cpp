#include "modules/impdefs/lista_definicja_importu_wartosc_form.h"

#include "modules/impdefs/impdefs.h"
#include "modules/impdefs/lista_definicja_importu_wartosc_frame.h"

#include "funkcje/database.h"
#include "platform/ostoja/dbengine.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/sysdefinicjaimportu.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/ostoja/syskierowca.h"
#include "platform/vcl/stdctrls.h"

#include <functional>
#include <map>
#include <set>

namespace {

using Opisy = std::map<const TRozObiekt *, QString>;

// How the elements to be saved are named now, before the save changes what they refer to.
Opisy OpisyZmienionych(const TRozListaObiekt *lista)
{
    Opisy opisy;
    for (const TRozObiekt *o : *lista)
        if (o->Get_zmiana() || o->Get_do_usuniecia() || o->Get_id() == 0)
            opisy[o] = o->Opis();
    return opisy;
}

// Saves the changed elements `zapisac` accepts (all without it), one object at a time; the
// elements whose save failed, each named in `bledy` as `opisy` gives it, with the package's
// reason. What was saved is named in `zapisane`.
std::vector<TRozObiekt *> ZapiszListe(TRozListaObiekt *lista, const Opisy &opisy,
    QStringList &bledy, QStringList &zapisane,
    const std::function<bool(TRozObiekt *)> &zapisac = {})
{
    lista->ZapiszZmianyLista(zapisac);
    // Saved elements are unchanged now (saved deletions have left); the others say why not.
    std::vector<TRozObiekt *> nieudane;
    std::set<const TRozObiekt *> zostaly;
    for (TRozObiekt *o : *lista) {
        zostaly.insert(o);
        const auto opis = opisy.find(o);
        if (opis == opisy.end() || (zapisac && !zapisac(o)))
            continue;
        if (o->Get_kod_zapisu() == wzZapisano) {
            zapisane << opis->second;
            continue;
        }
        bledy << QStringLiteral("%1 – %2").arg(opis->second, o->Get_blad_zapisu());
        nieudane.push_back(o);
    }
    for (const auto &[o, opis] : opisy)
        if (!zostaly.count(o))
            zapisane << opis;
    return nieudane;
}

// An element whose record someone else deleted meanwhile cannot be saved again: it goes. One
// someone else changed shows what is stored now, so a new save starts from that.
void UsunZniknione(TRozListaObiekt *lista, const std::vector<TRozObiekt *> &nieudane)
{
    for (TRozObiekt *o : nieudane)
        if (o->Get_kod_zapisu() == wzUsuniety)
            lista->EraseGuid(o->Get_guid(), true);
        else if (o->Get_kod_zapisu() == wzZmieniony)
            o->Odswiez(true);
}

} // namespace

Tlista_definicja_importu_wartosc_form::Tlista_definicja_importu_wartosc_form(
    KontekstVCL *ctx, int id_k, bool modalne)
    : Tlista_core_VCL_form(ctx->Wlasciciel, impdefs::NazwaDll, 0, ctx->RozKontekst, modalne)
{
    SetName(UniqueFormName(Owner(), QStringLiteral("lista_definicja_importu_wartosc_form")));
    SetClientWidth(640);
    SetClientHeight(420);

    zapiszBTN = new TButton(this);
    zapiszBTN->SetName(QStringLiteral("zapiszBTN"));
    zapiszBTN->SetParent(this);
    zapiszBTN->SetCaption(QStringLiteral("zapisz"));
    zapiszBTN->SetVisible(false);

    if (ctx->Rodzic) {
        SetParent(ctx->Rodzic);
        SetFormStyle(fsMDIForm);
        SetVisible(true);
        SetWindowState(wsMaximized);
        SetAlign(alClient);
        SetBorderStyle(bsNone);
    }

    KontekstVCL kontekst = *ctx;
    kontekst.Wlasciciel = this;
    kontekst.SzybkieDodawanie = 1;
    kontekst.PokazCofnij = 0;
    SetCaption(QStringLiteral("Definicje importu"));

    if (id_k > 0) {
        const int idF = PobierzLiczbeSQL(
            QStringLiteral("select id_f from kierowca where id_k = ") + QString::number(id_k),
            QStringLiteral("id_f"), nullptr);
        m_firma = std::make_unique<TSysFirma>(idF, nullptr, true, false);
        m_kierowca = m_firma->Get_SysListaKierowca()->Get_SysKierowca(
            id_k, SZnajdzRozObiekt { zroLista, zroBaza }, false);
        // A driver the company does not have leaves the list with the caller's context.
        if (m_kierowca) {
            kontekst.RozKontekst
                = m_kierowca->Get_SysListaDefinicjaImportuWartosc()->Get_RozKontekst();
            kontekst.ObiektWywolujacego = 1;
        }
    }
    Ramka = vcl::Create<Tlista_definicja_importu_wartosc_frame>(&kontekst);
}

Tlista_definicja_importu_wartosc_form::~Tlista_definicja_importu_wartosc_form() = default;

void Tlista_definicja_importu_wartosc_form::BeforeDestruction()
{
    // Nothing may reach this window through the module's pointer once it starts to go.
    if (_lista_definicja_importu_wartosc_form == this)
        _lista_definicja_importu_wartosc_form = nullptr;
    // The frame goes before the company whose objects it shows.
    Tramka_lista_vtree *ramka = Ramka;
    Ramka = nullptr;
    vcl::Free(ramka);
    Tlista_core_VCL_form::BeforeDestruction();
    m_firma.reset();
}

Tlista_definicja_importu_wartosc_frame *Tlista_definicja_importu_wartosc_form::RamkaDefinicji() const
{
    return static_cast<Tlista_definicja_importu_wartosc_frame *>(Ramka);
}

void Tlista_definicja_importu_wartosc_form::ZapiszZmiany()
{
    if (!m_firma || !m_kierowca)
        return; // nothing of a driver to save
    QStringList bledy;
    // Named as the user knows them, before the lists take in what others changed.
    TSysListaDefinicjaImportuWartosc *wartosci = m_kierowca->Get_SysListaDefinicjaImportuWartosc();
    const Opisy opisyWartosci = OpisyZmienionych(wartosci);

    // The company's list takes in what others changed meanwhile and keeps its own changes.
    TSysListaDefinicjaImportu *definicje = m_firma->Get_SysListaDefinicjaImportu();
    {
        std::unique_ptr<TSysListaDefinicjaImportu> swieza(
            new TSysListaDefinicjaImportu(m_firma->Get_Kontekst()));
        swieza->PobierzListe(true, true);
        swieza->Clone(definicje, true);
        definicje->Clone(swieza.get(), false);
    }

    // The values first, each in one transaction with its new or renamed definition: a value
    // moved away from a definition marked for deletion is stored under its new one before that
    // deletion takes every value still left with the old one.
    const Opisy opisyDefinicji = OpisyZmienionych(definicje);
    QStringList zapisane;
    const std::vector<TRozObiekt *> nieudane
        = ZapiszListe(wartosci, opisyWartosci, bledy, zapisane);
    // A definition new or renamed with a value that was not saved waits with that value: a
    // value and its definition are stored together or not at all. Nor does a definition go
    // while a stored value of it is not saved: its deletion would take that value with it.
    std::set<const TRozObiekt *> czekaja;
    // Definitions marked for deletion whose stored value someone else changed meanwhile.
    std::vector<TSysDefinicjaImportu *> zmienioneWartosci;
    for (const TRozObiekt *o : nieudane) {
        const auto *w = static_cast<const TSysDefinicjaImportuWartosc *>(o);
        if (const TSysDefinicjaImportu *d = w->Get_SysDefinicjaImportu())
            czekaja.insert(d);
        if (o->Get_kod_zapisu() == wzUsuniety)
            continue;
        if (TSysDefinicjaImportu *d = definicje->Get_SysDefinicjaImportu(w->StoredDefinitionId())) {
            czekaja.insert(d);
            if (o->Get_kod_zapisu() == wzZmieniony && d->Get_do_usuniecia())
                zmienioneWartosci.push_back(d);
        }
    }
    UsunZniknione(definicje,
        ZapiszListe(definicje, opisyDefinicji, bledy, zapisane,
            [&](TRozObiekt *d) { return czekaja.count(d) == 0; }));

    if (nieudane.empty()) {
        wartosci->UsunListe();
        wartosci->PobierzListe(true, true);
    } else {
        // Changes that did not reach the database stay for another try. A value someone else
        // changed shows what is stored now, and so does the definition deleted with it: the
        // next save does not take that value after all.
        UsunZniknione(wartosci, nieudane);
        for (TSysDefinicjaImportu *d : zmienioneWartosci)
            d->Odswiez(false);
    }
    if (auto *ramka = RamkaDefinicji())
        ramka->Set_RozListaObiekt(wartosci);
    wartosci->OdswiezView(nullptr);

    if (bledy.isEmpty())
        return;
    const int jezyk = m_firma->Get_lang_id();
    QString tekst = ostoja::Tekst(jezyk, "Nie zapisano wszystkich zmian definicji importu:",
                        "Not all changes to the import definitions were saved:")
        + QLatin1Char('\n') + bledy.join(QLatin1Char('\n'));
    if (!zapisane.isEmpty())
        tekst += QLatin1Char('\n') + ostoja::Tekst(jezyk, "Zapisano:", "Saved:") + QLatin1Char('\n')
            + zapisane.join(QLatin1Char('\n'));
    throw vcl::Exception(tekst);
}
