// The grid list frame's record actions: new, edit and copy, the editor lookup and captions.
#include "ramka/ramka_lista_fr.h"

#include "ramka/ramka_services.h"

void Tramka_lista_frame::nowyClick(TObject *) { }

void Tramka_lista_frame::edycjaClick(TObject *)
{
    Edytuj(false);
}

void Tramka_lista_frame::nkopiowanieClick(TObject *)
{
    Edytuj(true);
}

void Tramka_lista_frame::pKopiowanieClick(TObject *)
{
    if (nkopiowanie->Enabled())
        nkopiowanie->Click();
}

QString Tramka_lista_frame::ZwrocTekstOpis(const QString &szablon, TDataSet *)
{
    return szablon;
}

int Tramka_lista_frame::ZnajdzZakladkeEdycji(TTabSheet *, int, char)
{
    return 0;
}

TForm *Tramka_lista_frame::ZnajdzOknoEdycji(TWinControl *, int, char)
{
    return nullptr;
}

TForm *Tramka_lista_frame::ZnajdzOknoEdycjiListy(int id, char tryb)
{
    return ZnajdzOknoEdycji(FormaRamki(), id, tryb);
}

TForm *Tramka_lista_frame::FormaRamki() const
{
    for (TWinControl *k = Parent(); k; k = k->Parent())
        if (auto *f = qobject_cast<TForm *>(k))
            return f;
    return nullptr;
}

void Tramka_lista_frame::UstawTytulZakladki(TControl *kontrolka)
{
    UstawOpisOkna(kontrolka);
}

void Tramka_lista_frame::Edytuj(bool kopia)
{
    EdytujRekord(kopia);
}

Tpustak_child_form *Tramka_lista_frame::UtworzOknoEdycji()
{
    return nullptr;
}

void Tramka_lista_frame::PowiazOknoEdycji(TComponent *) { }

void Tramka_lista_frame::UstawOpisOkna(TControl *kontrolka)
{
    kontrolka->SetText(ZwrocTekstOpis(szablonOpisu, Lista));
}

QString Tramka_lista_frame::ZwrocOpis(TDataSet *dane)
{
    return ZwrocTekstOpis(szablonOpisu, dane);
}
