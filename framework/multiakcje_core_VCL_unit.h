// The bulk-change dialog: the binder's own editors of one property (or of the few properties
// changed together) on one panel each, with OK and Cancel. The list that opens it applies the
// values to every marked row after OK; the dialog only lends the binder its panels while open.
#pragma once

#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

#include <deque>
#include <utility>
#include <vector>

class Tszablon_edycja_base;

class Tmultiakcje_core_VCL : public TForm
{
    Q_OBJECT
public:
    // Made without an owner: the caller deletes it. The binder is the list's, already bound to
    // the first marked row and in bulk mode; the ids stay the caller's.
    Tmultiakcje_core_VCL(Tszablon_edycja_base *baza, std::deque<int> *propertyIds);
    ~Tmultiakcje_core_VCL() override;

    TPanel *mapa_komponentyP;
    TPanel *nawigacjaP;
    TButton *zatwierdzB;
    TButton *anulujB;

    void FormShow(TObject *Sender);
    void FormKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    void FormClose(TObject *Sender, TCloseAction &Action);

    // One panel per property, in the given order, each holding that property's group.
    void UlozPanele();
    // Gives every group the panel it had before the dialog.
    void PrzywrocPanele();

    // (property id, the group's panel before the dialog), in the order the panels were made.
    const std::vector<std::pair<int, TPanel *>> &ZastapionePanele() const { return m_zastapione; }

private:
    // Some group of the dialog holds an entry its control rejects.
    bool MaBledneWpisy();

    Tszablon_edycja_base *m_baza;
    std::deque<int> *m_propertyIds;
    std::vector<std::pair<int, TPanel *>> m_zastapione;
};
