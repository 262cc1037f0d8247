/*
 * Finds or makes the lists of a context, each kept in that context's map under its class.
 * Company-wide lists are looked up in the root context, reached by climbing the parents, so a
 * whole tree of contexts shares one copy; the value rows of a rate stay in the context that is
 * asked. A context without a company has no database engine and takes its language from the
 * session.
 */
#include "platform/ostoja/kontekst.h"

#include "platform/ostoja/dbengine.h"
#include "platform/ostoja/rozstawkaminimalna.h"
#include "platform/ostoja/rozstawkaminimalnawartosc.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/ostoja/syspanstwo.h"
#include "platform/ostoja/systools.h"

TKontekst::TKontekst(TSysFirma *firma, TRozKontekst *rodzic) : m_firma(firma), m_rodzic(rodzic) {}

TKontekst::~TKontekst() = default;

TDBEngine *TKontekst::Get_DBEngine() const
{
    return m_firma ? m_firma->Get_DBEngine() : nullptr;
}

TRozKontekst *TKontekst::Get_Korzen()
{
    TRozKontekst *k = Ja();
    while (k->Get_Rodzic())
        k = k->Get_Rodzic();
    return k;
}

int TKontekst::Get_lang_id() const
{
    return m_firma ? m_firma->Get_lang_id() : TDBEngine::IdJezyka();
}

TSysListaPanstwo *TKontekst::Get_SysListaPanstwo()
{
    TRozKontekst *korzen = Get_Korzen();
    // Tested before Lista, which adds the entry itself; afterwards a new list could not be told
    // from one already read.
    const bool nowa = korzen->m_listy.count(std::type_index(typeid(TSysListaPanstwo))) == 0;
    auto *lista = korzen->Lista<TSysListaPanstwo>();
    if (nowa) {
        try {
            lista->PobierzListe(true, false);
        } catch (...) {
            // Read again at the next call rather than keep an empty dictionary.
            korzen->m_listy.erase(std::type_index(typeid(TSysListaPanstwo)));
            throw;
        }
    }
    return lista;
}

TSysListaTools *TKontekst::Get_SysListaTools()
{
    return Get_Korzen()->Lista<TSysListaTools>();
}

TRozListaStawkaMinimalna *TKontekst::Get_RozListaStawkaMinimalna()
{
    return Get_Korzen()->Lista<TRozListaStawkaMinimalna>();
}

TRozKontekst::TRozKontekst(TSysFirma *firma) : TKontekst(firma, nullptr), m_wlasciciel(firma) {}

// The company comes from the parent, so a null parent gives a root context without one.
TRozKontekst::TRozKontekst(TRozKontekst *rodzic, TRozObiekt *wlasciciel)
    : TKontekst(rodzic ? rodzic->Get_SysFirma() : nullptr, rodzic), m_wlasciciel(wlasciciel)
{}

TRozListaStawkaMinimalnaWartosc *TRozKontekst::Get_RozListaStawkaMinimalnaWartosc()
{
    return Lista<TRozListaStawkaMinimalnaWartosc>();
}
