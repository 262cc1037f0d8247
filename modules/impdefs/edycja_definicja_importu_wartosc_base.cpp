#include "modules/impdefs/edycja_definicja_importu_wartosc_base.h"

#include "funkcje/messages.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/sysdefinicjaimportu.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/ostoja/syskierowca.h"
#include "platform/vdx/vdxedits.h"

namespace {

namespace W = SysDefinicjaImportuWartosc;

const QString NazwaWartosci = QStringLiteral("wartoscE");
const QString NazwaDefinicji = QStringLiteral("SysDefinicjaImportuE");

// Shows what escaped one of the binder's steps; the step then ends.
template <class F> void Chronione(const char *krok, F &&cialo)
{
    const QString tekst
        = QStringLiteral("Wystąpił błąd w funkcji (Tedycja_definicja_importu_wartosc_base::%1)")
              .arg(QLatin1String(krok));
    try {
        cialo();
    } catch (vcl::Exception &e) {
        PokazWyjatek(tekst + QStringLiteral(":\n"), &e);
    } catch (...) {
        PokazWyjatek(tekst, nullptr);
    }
}

TEdit *Edycja(const TListaComponent &grupa, const QString &nazwa)
{
    return qobject_cast<TEdit *>(grupa.ZnajdzPoNazwie(nazwa));
}

} // namespace

TSysDefinicjaImportuWartosc *Tedycja_definicja_importu_wartosc_base::Wartosc() const
{
    return static_cast<TSysDefinicjaImportuWartosc *>(Get_RozObiekt());
}

bool Tedycja_definicja_importu_wartosc_base::MaKierowce() const
{
    if (const TSysDefinicjaImportuWartosc *wartosc = Wartosc())
        return wartosc->Get_SysKierowca() != nullptr;
    return Kontekst.RozKontekst
        && dynamic_cast<TSysKierowca *>(Kontekst.RozKontekst->Get_Wlasciciel()) != nullptr;
}

bool Tedycja_definicja_importu_wartosc_base::InitVCLOfRozObiekt(int propertyId)
{
    Chronione("InitVCLOfRozObiekt", [&] {
        TSysDefinicjaImportuWartosc *wartosc = Wartosc();
        const auto grupa = MapaKomponentow.find(propertyId);
        if (!wartosc || grupa == MapaKomponentow.end())
            return;
        if (propertyId == W::wartosc) {
            if (TEdit *e = Edycja(grupa->second, NazwaWartosci))
                e->SetText(wartosc->Get_wartosc());
        } else if (propertyId == W::definicja) {
            if (TEdit *e = Edycja(grupa->second, NazwaDefinicji))
                e->SetText(wartosc->Get_nazwa());
        }
    });
    return true;
}

void Tedycja_definicja_importu_wartosc_base::InitRozObiektOfVCL(TObject *sender)
{
    Chronione("InitRozObiektOfVCL", [&] {
        TSysDefinicjaImportuWartosc *wartosc = Wartosc();
        auto *edycja = qobject_cast<TEdit *>(sender);
        if (!wartosc || !edycja)
            return;
        const QString tekst = edycja->Text().trimmed();
        switch (ZwrocTag(edycja)) {
        case W::wartosc:
            if (MaKierowce())
                wartosc->Set_wartosc(tekst);
            break;
        case W::definicja:
            // The definition is shared: every driver's value shows the new name.
            wartosc->Set_NazwaDefinicji(tekst);
            break;
        default:
            break;
        }
    });
}

void Tedycja_definicja_importu_wartosc_base::PrzedZatwierdzeniem()
{
    TSysDefinicjaImportuWartosc *wartosc = Wartosc();
    if (!wartosc || !wartosc->Get_RozKontekst())
        return;
    TSysDefinicjaImportu *obecna = wartosc->Get_SysDefinicjaImportu();
    if (obecna && !obecna->Get_do_usuniecia())
        return;
    // A value whose definition the list's delete marked keeps that definition's name.
    if (wartosc->NazwaDefinicji.isEmpty() && obecna)
        wartosc->NazwaDefinicji = obecna->Get_nazwa();
    TSysListaDefinicjaImportu *definicje = wartosc->Get_RozKontekst()->Get_SysListaDefinicjaImportu();
    auto *definicja = new TSysDefinicjaImportu(definicje->Get_RozKontekst(), 0, true);
    definicja->Set_nazwa(wartosc->NazwaDefinicji);
    definicje->PushBack(definicja, false, false, true);
    wartosc->Set_SysDefinicjaImportu(definicja);
}

TListaComponent Tedycja_definicja_importu_wartosc_base::NEW_VCL(int propertyId, TWinControl *rodzic)
{
    TListaComponent grupa;
    Chronione("NEW_VCL", [&] {
        if (propertyId != W::wartosc && propertyId != W::definicja)
            return;
        auto *edycja = new TVDXEdit(nullptr);
        edycja->SetParent(rodzic);
        grupa.Dodaj(edycja, propertyId == W::wartosc ? NazwaWartosci : NazwaDefinicji);
    });
    return grupa;
}

void Tedycja_definicja_importu_wartosc_base::UlozVCL(int propertyId)
{
    Chronione("UlozVCL", [&] { Tszablon_edycja_base::UlozVCL(propertyId); });
}

void Tedycja_definicja_importu_wartosc_base::InicjalizujVCL(int propertyId)
{
    Chronione("InicjalizujVCL", [&] {
        PodlaczVCL(propertyId, 3);
        const auto grupa = MapaKomponentow.find(propertyId);
        if (grupa == MapaKomponentow.end())
            return;
        if (propertyId == W::wartosc) {
            if (TEdit *e = Edycja(grupa->second, NazwaWartosci)) {
                e->SetMaxLength(50);
                e->SetEnabled(MaKierowce());
            }
        } else if (propertyId == W::definicja) {
            if (auto *e = qobject_cast<TVDXEdit *>(Edycja(grupa->second, NazwaDefinicji))) {
                e->SetWymagany(1);
                e->SetMaxLength(50);
            }
        }
    });
}

void Tedycja_definicja_importu_wartosc_base::InicjalizujListyVCL(int propertyId)
{
    Chronione("InicjalizujListyVCL", [&] { (void)MapaKomponentow.find(propertyId); });
}

TRozObiekt *Tedycja_definicja_importu_wartosc_base::NowyObiekt(TRozKontekst *kontekst, int id)
{
    return new TSysDefinicjaImportuWartosc(kontekst, id, true);
}

TRozObiekt *Tedycja_definicja_importu_wartosc_base::NowyObiektDla(TSysFirma *firma)
{
    return NowyObiekt(firma ? firma->Get_Kontekst() : nullptr, 0);
}

int Tedycja_definicja_importu_wartosc_base::PropertyZPola(const QString &nazwaPola)
{
    if (nazwaPola == QLatin1String("wartosc"))
        return W::wartosc;
    if (nazwaPola == QLatin1String("nazwa"))
        return W::definicja;
    return 0;
}
