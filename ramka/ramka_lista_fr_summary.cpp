// The grid list frame's summary row.
#include "ramka/ramka_lista_fr.h"

#include "ramka/ramka_services.h"

#include "platform/vcl/headerctrl.h"

void Tramka_lista_frame::UkryjPodsumowanie()
{
    pPanelDoRozPodsumowania->SetVisible(false);
    PodsumowanieHeader->SetVisible(false);
}

int Tramka_lista_frame::IndeksKolumny(const QString &pole, bool takzeUkryte)
{
    for (int i = 0; i < ListaGrid->Columns()->Count(); ++i) {
        TColumn *k = ListaGrid->Columns()->Items(i);
        if (k->FieldName() == pole && (takzeUkryte || k->Visible()))
            return i;
    }
    return -1;
}

int Tramka_lista_frame::SekcjaPodsumowania(const QString &)
{
    return -1;
}
void Tramka_lista_frame::UzgodnijSekcjePodsumowania(int) { }
void Tramka_lista_frame::UkryjSekcjePodsumowania() { }

QString Tramka_lista_frame::TekstSumy(const QString &, int, double, const QString &poprzedni)
{
    return poprzedni;
}

QString Tramka_lista_frame::TekstWartosciPodsumowania(
    const QString &, TField *, const QString &poprzedni)
{
    return poprzedni;
}

void Tramka_lista_frame::pPanelDoRozPodsumowaniaClick(TObject *) { }
void Tramka_lista_frame::KopiujdoschowkaClick(TObject *) { }

bool Tramka_lista_frame::CzyPodsumowanie()
{
    return kolumnyPodsumowania && kolumnyPodsumowania->Count() > 0 && PodsumowanieHeader->Visible()
        && !przeliczPodsumowanie;
}

void Tramka_lista_frame::PrzeliczPodsumowanie() { }

QString Tramka_lista_frame::TekstPodsumowania(const QString &tekst, const QString &)
{
    return tekst;
}

QString Tramka_lista_frame::ZapytaniePodsumowania(const QString &sql, TStrings *, const QString &)
{
    return sql;
}

void Tramka_lista_frame::WypelnijPodsumowanie(TDataSet *) { }
void Tramka_lista_frame::SumujPodsumowanie(TDataSet *) { }
