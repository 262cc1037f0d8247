/*
 * Runs queries and stored procedures over one ADO connection, which is either handed in or opened
 * at the first request for it. Otworz and Procedura both reach it through Get_cnt, so the first of
 * them may be the call that connects. The connection string and the session's user and language
 * belong to the whole process, not to one engine: a mutex guards the string, and the two numbers
 * are atomics.
 */
#include "platform/ostoja/dbengine.h"

#include "platform/ado/adodb.h"
#include "platform/rtl/hostpath.h"

#include <QDir>
#include <atomic>
#include <mutex>

namespace {

struct Sesja
{
    std::mutex mutex;
    QString tekstPolaczenia;
    std::atomic<int> idU { 0 };
    std::atomic<int> idJezyka { 1 };
};

Sesja &sesja()
{
    static Sesja s;
    return s;
}

} // namespace

TDBEngine::TDBEngine(TADOConnection *cnt, bool wlasne) : m_cnt(cnt)
{
    if (cnt && wlasne)
        m_wlasne.reset(cnt);
}

TDBEngine::~TDBEngine() = default;

TADOConnection *TDBEngine::Get_cnt()
{
    if (!m_cnt) {
        auto cnt = std::make_unique<TADOConnection>();
        cnt->SetConnectionString(DomyslnyTekstPolaczenia());
        cnt->SetLoginPrompt(false);
        cnt->Open();
        // Kept only once Open has succeeded: if it throws, the local pointer frees the connection,
        // m_cnt stays null and the next call tries again.
        m_wlasne = std::move(cnt);
        m_cnt = m_wlasne.get();
    }
    return m_cnt;
}

std::unique_ptr<TADOQuery> TDBEngine::Otworz(const QString &sql, const Parametry &parametry)
{
    auto q = std::make_unique<TADOQuery>();
    q->SetConnection(Get_cnt());
    q->SQL()->SetText(sql);
    for (const auto &[nazwa, wartosc] : parametry)
        q->Parameters()->ParamByName(nazwa)->SetValue(wartosc);
    q->Open();
    return q;
}

std::unique_ptr<TADOStoredProc> TDBEngine::Procedura(const QString &nazwa, const Parametry &wartosci)
{
    auto p = std::make_unique<TADOStoredProc>();
    p->SetConnection(Get_cnt());
    p->SetProcedureName(nazwa);
    // Fetches the declared parameters first, since the loop below finds them by name. The
    // procedure is returned without being run.
    p->Parameters()->Refresh();
    for (const auto &[parametr, wartosc] : wartosci)
        p->Parameters()->ParamByName(parametr)->SetValue(wartosc);
    return p;
}

// An engine that already has its connection keeps it; the new text counts from the next connection
// opened.
void TDBEngine::UstawTekstPolaczenia(const QString &tekst)
{
    std::lock_guard lock(sesja().mutex);
    sesja().tekstPolaczenia = tekst;
}

QString TDBEngine::DomyslnyTekstPolaczenia()
{
    {
        std::lock_guard lock(sesja().mutex);
        if (!sesja().tekstPolaczenia.isEmpty())
            return sesja().tekstPolaczenia;
    }
    return QStringLiteral("Provider=SQLOLEDB.1;Data Source=\"%1\";Initial Catalog=KolmarMDF")
        .arg(QDir(rtl::ProgramPath()).absoluteFilePath(QStringLiteral("baza")));
}

void TDBEngine::UstawSesje(int idU, int idJezyka)
{
    sesja().idU = idU;
    sesja().idJezyka = idJezyka;
}

int TDBEngine::IdUzytkownika()
{
    return sesja().idU;
}

int TDBEngine::IdJezyka()
{
    return sesja().idJezyka;
}

namespace ostoja {

QString Tekst(int idJezyka, const char *pl, const char *en)
{
    return QString::fromUtf8(idJezyka == 1 ? pl : en);
}

} // namespace ostoja
