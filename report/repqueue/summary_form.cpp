#include "report/repqueue/summary_form.h"

#include "funkcje/database.h"
#include "platform/ado/adodb.h"

#include <QFile>

#include <memory>

namespace {

// The path is bound: a path with an apostrophe still addresses its own row.
void wykonaj(const QString &sql, const QString &sciezka, TADOConnection *polaczenie)
{
    auto zapytanie = std::make_unique<TADOQuery>(nullptr);
    zapytanie->SetConnection(polaczenie ? polaczenie : PobierzBaze());
    zapytanie->SQL()->SetText(sql);
    zapytanie->Parameters()->ParamByName(QStringLiteral("sciezka"))->SetValue(Variant(sciezka));
    WykonajZapytanie(zapytanie.get(), false);
}

} // namespace

void UsunWygenerowanyPlik(const QString &sciezka, TADOConnection *polaczenie)
{
    wykonaj(QStringLiteral("delete from szablon_raportow_wygenerowane where sciezka = :sciezka"),
            sciezka, polaczenie);
    QFile::remove(sciezka);
}

void ZatwierdzWygenerowanyPlik(const QString &sciezka, TADOConnection *polaczenie)
{
    wykonaj(QStringLiteral(
                "update szablon_raportow_wygenerowane set eksport = 0 where sciezka = :sciezka"),
            sciezka, polaczenie);
}

void PokazPodsumowanieGeneracji(const QString &, TADOConnection *, bool)
{
}
