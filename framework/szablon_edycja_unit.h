// The edit window of a list record, as the list frames see it: shown modally over the list or
// embedded in a tab or a host child window, with its record id and mode readable, its caption,
// the list refresh after a save and the `sesja` rows that let a list reopen it later.
#pragma once

#include "platform/vcl/forms.h"

class TDataSet;
class Tramka_lista_vtree;

class Tszablon_edycja_form : public TForm
{
    Q_OBJECT
public:
    // Modes of the window.
    enum { trEdycja = 0, trNowy = 1, trKopia = 2 };

    Tszablon_edycja_form(TComponent *Owner, const QString &nazwaModulu,
                         const QString &kluczNowy, const QString &kluczEdycja);
    ~Tszablon_edycja_form() override;

    // Shows the window for the owner dataset's current row: modally when its parent is neither
    // a form nor a tab sheet (the modal result; 2 without a dataset), else embedded (2).
    int Pokaz(TDataSet *lista, int tryb, bool edytowalne);
    int Get_id() const { return id_; }
    int Get_Tryb() const { return tryb_; }
    QString NazwaModulu() const { return nazwaModulu_; }
    TDataSet *ZbiorWlasciciela() const { return lista_; }
    bool Edytowalne() const { return edytowalne_; }

    // Set by the opening list before Pokaz: called after every successful save.
    Tramka_lista_vtree *RamkaListy = nullptr;
    TNotifyEvent OdswiezListe;

    QString TytulNowy;
    QString TytulEdycja;

    void FormShow(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);

protected:
    // Preparation for showing: fields, caption by mode.
    virtual void Przygotuj();
    // Fills the window from the record; registers the open window in `sesja`.
    virtual bool Wypelnij_Pola();
    virtual void Ustaw_Tytul();
    void UstawId(int id) { id_ = id; }

private:
    QString nazwaModulu_;
    TDataSet *lista_ = nullptr;
    int tryb_ = trEdycja;
    bool edytowalne_ = false;
    int id_ = 0;
    bool pominPokaz_ = false;
};
