// The grid list frame's painting: cells, check columns, titles with the sort arrow and the
// filter funnel, and the cell hint.
#include "ramka/ramka_lista_fr.h"

#include "ramka/ramka_services.h"

void Tramka_lista_frame::ListaGridDrawColumnCell(
    TObject *, const TRect &, int, TColumn *, TGridDrawState)
{ }

void Tramka_lista_frame::RysujTytulKolumny(int) { }
void Tramka_lista_frame::RysujStrzalkeSortowania(TRect, int) { }
void Tramka_lista_frame::RysujTekstKomorki(const QString &, TRect, TAlignment, bool) { }
void Tramka_lista_frame::RysujTrafienie(const QString &, TRect, TCustomDBGrid *) { }
void Tramka_lista_frame::RysujZnakCheckBoxa(TRect, TColumn *, const QString &) { }
void Tramka_lista_frame::RysujCheckBox(const TRect &, TColumn *, TCustomDBGrid *) { }
void Tramka_lista_frame::KolorKomorki(const TRect &, TColumn *, TCustomDBGrid *) { }

bool Tramka_lista_frame::CzyFiltrKolumny(int)
{
    return false;
}

bool Tramka_lista_frame::CzyNadLejkiem(int)
{
    return false;
}

int Tramka_lista_frame::OtwartyFiltr()
{
    return -1;
}

void Tramka_lista_frame::ListaGridMouseMove(TObject *, TShiftState, int, int) { }
void Tramka_lista_frame::ListaGridMouseLeave(TObject *) { }
void Tramka_lista_frame::PokazPodpowiedz(const QString &, bool) { }

QString Tramka_lista_frame::TekstUcietejKomorki(int, int)
{
    return QString();
}
