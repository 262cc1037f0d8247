// TDBEngine: the database access of a company's business objects: one connection (borrowed, or
// opened on the host folder's database at first use), its queries and save procedures, and the
// session values the objects read (user, language).
#pragma once

#include "platform/rtl/variant.h"

#include <QString>
#include <memory>
#include <utility>
#include <vector>

class TADOConnection;
class TADOQuery;
class TADOStoredProc;

class TDBEngine
{
public:
    // Borrows `cnt` (owns it when `wlasne`); without one the engine opens its own connection
    // with DomyslnyTekstPolaczenia() when it is first needed.
    explicit TDBEngine(TADOConnection *cnt = nullptr, bool wlasne = false);
    ~TDBEngine();
    TDBEngine(const TDBEngine &) = delete;
    TDBEngine &operator=(const TDBEngine &) = delete;

    // The connection, opened when needed; raises EOleException when it cannot be opened.
    TADOConnection *Get_cnt();

    using Parametry = std::vector<std::pair<QString, Variant>>;
    // An open query on the connection ("select ... where id = :id").
    std::unique_ptr<TADOQuery> Otworz(const QString &sql, const Parametry &parametry = {});
    // A stored procedure with its declared parameters (@RETURN_VALUE first) and these values.
    std::unique_ptr<TADOStoredProc> Procedura(const QString &nazwa, const Parametry &wartosci = {});

    // The connection string of engines without a connection; empty (the default) means the
    // main database in "baza" under the program folder.
    static void UstawTekstPolaczenia(const QString &tekst);
    static QString DomyslnyTekstPolaczenia();

    // The logged-in user and the language of texts, set by the host at login (user 0 and
    // Polish until then).
    static void UstawSesje(int idU, int idJezyka);
    static int IdUzytkownika();
    static int IdJezyka();

private:
    TADOConnection *m_cnt = nullptr;
    std::unique_ptr<TADOConnection> m_wlasne;
};

namespace ostoja {
// The package's texts: Polish for language 1, English otherwise.
QString Tekst(int idJezyka, const char *pl, const char *en);
} // namespace ostoja
