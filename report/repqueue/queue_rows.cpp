#include "report/repqueue/queue_rows.h"

#include "report/repqueue/queue_messages.h"

#include "platform/ado/adodb.h"
#include "platform/rtl/exceptions.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <memory>

namespace repqueue {

namespace {

// A lock another program holds is waited for this long per try; the thread stays quick to end.
constexpr int CzasBlokady = 1000;
constexpr auto PrzerwaPonowienia = std::chrono::milliseconds(500);

std::unique_ptr<TADOQuery> zapytanie(TADOConnection *baza, const QString &sql)
{
    auto q = std::make_unique<TADOQuery>(nullptr);
    q->SetConnection(baza);
    q->SQL()->SetText(sql);
    return q;
}

} // namespace

QString KluczZajecia(const QString &kto)
{
    static std::atomic<int> numer { 0 };
    return QStringLiteral("%1#%2.%3").arg(kto).arg(QCoreApplication::applicationPid()).arg(++numer);
}

int64_t ProcesZajecia(const QString &klucz, const QString &kto)
{
    const QString przedrostek = kto + QLatin1Char('#');
    if (!klucz.startsWith(przedrostek, Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const int64_t pid
        = klucz.mid(przedrostek.size()).section(QLatin1Char('.'), 0, 0).toLongLong(&ok);
    return ok ? pid : 0;
}

WynikZajecia ZajmijWiersz(TADOConnection *baza, int id_rc, const QString &kto,
    const QString &zajety, const std::function<bool()> &czekaj)
{
    for (;;) {
        try {
            auto q = zapytanie(baza,
                QStringLiteral("update run_crystal set kto = :zajety "
                               "where id_rc = :id_rc and kto = :kto"));
            q->Parameters()->ParamByName(QStringLiteral("zajety"))->SetValue(Variant(zajety));
            q->Parameters()->ParamByName(QStringLiteral("id_rc"))->SetValue(Variant(id_rc));
            q->Parameters()->ParamByName(QStringLiteral("kto"))->SetValue(Variant(kto));
            q->ExecSQL();
            if (q->RowsAffected() == 1)
                return WynikZajecia::Zajete;
            auto jest = zapytanie(
                baza, QStringLiteral("select kto from run_crystal where id_rc = :id_rc"));
            jest->Parameters()->ParamByName(QStringLiteral("id_rc"))->SetValue(Variant(id_rc));
            jest->Open();
            return jest->IsEmpty() ? WynikZajecia::Brak : WynikZajecia::Przejete;
        } catch (const std::exception &) {
            if (!czekaj || !czekaj())
                return WynikZajecia::Blad;
        }
    }
}

UsuwanieWierszy::UsuwanieWierszy(
    const QString &polaczenie, const QString &kto, const QString &zajety)
    : m_polaczenie(polaczenie)
    , m_kto(kto)
    , m_zajety(zajety)
    , m_watek([this] { Praca(); })
{ }

UsuwanieWierszy::~UsuwanieWierszy()
{
    {
        std::lock_guard lock(m_mutex);
        m_koniec = true;
    }
    m_cv.notify_all();
    m_watek.join();
}

void UsuwanieWierszy::Usun(const std::vector<int> &id_rc)
{
    if (!id_rc.empty())
        Dodaj({ Zadanie::Wiersze, id_rc });
}

void UsuwanieWierszy::UsunWszystkie()
{
    Dodaj({ Zadanie::Wszystkie, {} });
}

void UsuwanieWierszy::UsunPorzucone()
{
    Dodaj({ Zadanie::Porzucone, {} });
}

bool UsuwanieWierszy::Bezczynne() const
{
    std::lock_guard lock(m_mutex);
    return m_zadania.empty() && !m_wTrakcie;
}

void UsuwanieWierszy::Dodaj(Zadanie z)
{
    {
        std::lock_guard lock(m_mutex);
        m_zadania.push_back(std::move(z));
    }
    m_cv.notify_all();
}

void UsuwanieWierszy::Praca()
{
    std::unique_ptr<TADOConnection> baza;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_cv.wait(lock, [this] { return m_koniec || !m_zadania.empty(); });
        if (m_koniec)
            return;
        const Zadanie z = m_zadania.front();
        m_wTrakcie = true;
        lock.unlock();
        bool zrobione = false;
        try {
            if (!baza) {
                baza = std::make_unique<TADOConnection>(nullptr);
                baza->SetLoginPrompt(false);
                baza->SetConnectionString(m_polaczenie);
                baza->SetBusyTimeout(CzasBlokady);
                baza->Open();
            }
            zrobione = Wykonaj(baza.get(), z);
        } catch (const std::exception &) {
            // A broken connection is made again for the next try.
            baza.reset();
        }
        lock.lock();
        m_wTrakcie = false;
        if (zrobione)
            m_zadania.pop_front();
        else
            m_cv.wait_for(lock, PrzerwaPonowienia, [this] { return m_koniec; });
    }
}

bool UsuwanieWierszy::Wykonaj(TADOConnection *baza, const Zadanie &z)
{
    const auto usun = [&](int id_rc) {
        auto q = zapytanie(baza,
            QStringLiteral("delete from run_crystal where id_rc = :id_rc "
                           "and (kto = :kto or kto = :zajety)"));
        q->Parameters()->ParamByName(QStringLiteral("id_rc"))->SetValue(Variant(id_rc));
        q->Parameters()->ParamByName(QStringLiteral("kto"))->SetValue(Variant(m_kto));
        q->Parameters()->ParamByName(QStringLiteral("zajety"))->SetValue(Variant(m_zajety));
        q->ExecSQL();
    };
    switch (z.rodzaj) {
    case Zadanie::Wiersze:
        for (const int id_rc : z.id_rc)
            usun(id_rc);
        return true;
    case Zadanie::Wszystkie: {
        auto q = zapytanie(baza,
            QStringLiteral("delete from run_crystal "
                           "where kto = :kto or kto = :zajety"));
        q->Parameters()->ParamByName(QStringLiteral("kto"))->SetValue(Variant(m_kto));
        q->Parameters()->ParamByName(QStringLiteral("zajety"))->SetValue(Variant(m_zajety));
        q->ExecSQL();
        return true;
    }
    case Zadanie::Porzucone: {
        auto q = zapytanie(baza,
            QStringLiteral("select id_rc, kto from run_crystal "
                           "where kto like :wzor"));
        q->Parameters()
            ->ParamByName(QStringLiteral("wzor"))
            ->SetValue(Variant(m_kto + QStringLiteral("#%")));
        q->Open();
        std::vector<std::pair<int, QString>> wiersze;
        for (q->First(); !q->Eof(); q->Next())
            wiersze.emplace_back(q->FieldByName(QStringLiteral("id_rc"))->AsInteger(),
                q->FieldByName(QStringLiteral("kto"))->AsString());
        q->Close();
        for (const auto &[id_rc, klucz] : wiersze) {
            const int64_t pid = ProcesZajecia(klucz, m_kto);
            if (pid <= 0 || ProcesDziala(pid))
                continue;
            auto d = zapytanie(baza,
                QStringLiteral("delete from run_crystal "
                               "where id_rc = :id_rc and kto = :klucz"));
            d->Parameters()->ParamByName(QStringLiteral("id_rc"))->SetValue(Variant(id_rc));
            d->Parameters()->ParamByName(QStringLiteral("klucz"))->SetValue(Variant(klucz));
            d->ExecSQL();
        }
        return true;
    }
    }
    return true;
}

} // namespace repqueue
