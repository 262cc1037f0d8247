// Canvas primitives of the list grids and small styling of buttons. Every drawing operation
// leaves the canvas's brush and pen as it found them.
#pragma once

#include "platform/vcl/graphics.h"
#include "platform/vcl/types.h"

#include <cstdint>

class TBitmap;
class TComponent;
class TControl;
class TCustomImageList;

// A colour of these red, green and blue parts.
constexpr TColor rgb(int r, int g, int b)
{
    return TColor(r | (g << 8) | (b << 16));
}

void WypelnijProstokat(TCanvas *canvas, const TRect &prostokat, TColor kolor);
void RysujRamke(TCanvas *canvas, const TRect &prostokat, TColor kolor, bool lewa, bool gorna,
    bool prawa, bool dolna);
TColor KolorRamkiKomorki();
// A right-angled triangle in a corner: 1 top-left, 2 top-right, 4 bottom-left, other
// bottom-right; its legs are rozmiar pixels long, inside the margins.
void RysujTrojkat(TCanvas *canvas, const TRect &prostokat, TColor wypelnienie, TColor obrys,
    uint16_t rog, uint16_t rozmiar, const TRect &marginesy);
void RysujZnacznikKomorki(TCanvas *canvas, const TRect &prostokat);
void RysujObrazZListy(TCustomImageList *lista, int indeks, TBitmap *bitmapa);
// Speed and bitmap buttons only (not their descendants); the list defaults to the main form's
// "SmallButtonsImageList".
void UstawGlifPrzycisku(TComponent *przycisk, int indeks, TCustomImageList *lista = nullptr);

// The image list the host's main window holds under `name`; null without it.
TCustomImageList *mainFormImageList(const QString &name);
void UstawAktywnoscPrzycisku(TControl *kontrolka, bool aktywny);
void UstawKoloryNajechania(TControl *kontrolka);
