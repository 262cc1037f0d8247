#include "modules/minrates/lista_stawka_minimalna_form.h"

#include "modules/minrates/lista_stawka_minimalna_frame.h"
#include "modules/minrates/minrates.h"

#include "funkcje/translation.h"

namespace {

// The form's name as its resource gives it; a second window of the same owner gets a numbered
// one, as the form loader numbers duplicates.
QString WolnaNazwa(TComponent *wlasciciel, const QString &nazwa)
{
    if (!wlasciciel || !wlasciciel->FindComponent(nazwa))
        return nazwa;
    for (int i = 1;; ++i) {
        const QString numerowana = nazwa + QLatin1Char('_') + QString::number(i);
        if (!wlasciciel->FindComponent(numerowana))
            return numerowana;
    }
}

} // namespace

Tlista_stawka_minimalna_form::Tlista_stawka_minimalna_form(KontekstVCL *ctx, bool modalne)
    : Tlista_core_VCL_form(ctx->Wlasciciel, minrates::NazwaDll, 0, ctx->RozKontekst, modalne)
{
    SetName(WolnaNazwa(Owner(), QStringLiteral("lista_stawka_minimalna_form")));
    SetClientWidth(900);
    SetClientHeight(560);

    KontekstVCL kontekst = *ctx;
    kontekst.Wlasciciel = this;
    // A caller that keeps the saving to itself gets a list that does not save either.
    kontekst.ZapisDoBazy = ctx->ZapisDoBazy == 0 ? 0 : 1;
    kontekst.SzybkieDodawanie = 0;
    kontekst.PokazCofnij = 0;
    SetCaption(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_min_stawki_wynagrodzenia_ik")));
    Ramka = vcl::Create<Tlista_stawka_minimalna_frame>(&kontekst);
}

void Tlista_stawka_minimalna_form::BeforeDestruction()
{
    // Nothing may reach this window through the module's pointer once it starts to go.
    if (_lista_stawka_minimalna_form == this)
        _lista_stawka_minimalna_form = nullptr;
    Tlista_core_VCL_form::BeforeDestruction();
}

Tlista_stawka_minimalna_frame *Tlista_stawka_minimalna_form::RamkaStawek() const
{
    return static_cast<Tlista_stawka_minimalna_frame *>(Ramka);
}
