// The grid list frame's deletion of records, with its worker and the linked files.
#include "ramka/ramka_lista_fr.h"

#include "ramka/progress_thread.h"
#include "ramka/ramka_services.h"

void Tramka_lista_frame::usunClick(TObject *) { }

bool Tramka_lista_frame::PobierzPlikiDoUsuniecia(
    std::deque<int> &, std::deque<QString> &, std::vector<sIdGuid>, QString &)
{
    return true;
}

void Tramka_lista_frame::UsunPlikiPowiazane(std::deque<int>, std::deque<QString>, QString) { }

void Tramka_lista_frame::doSmth(Tramka_lista_frame *, Postep) { }

bool Tramka_lista_frame::Usuwanie_rekordu(sIdGuid)
{
    return false;
}
