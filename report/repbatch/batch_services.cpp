#include "report/repbatch/batch_services.h"

#include "platform/ado/adodb.h"
#include "report/repbatch/form27.h"

namespace repbatch {

Variant UslugiRepbatch::setting(const QString &zmienna, const QString &sekcja)
{
    const QString nazwaSekcji = sekcja.toUpper();
    const std::map<QString, QString> *mapa = nullptr;
    if (nazwaSekcji == QLatin1String("ALL"))
        mapa = &m_forma->zmienne_all;
    else if (nazwaSekcji == QLatin1String("ROZ"))
        mapa = &m_forma->zmienne_roz;
    if (mapa) {
        const auto it = mapa->find(zmienna);
        if (it != mapa->end())
            return Variant(it->second);
    }
    // Nobody could answer a message box here: the job fails instead of waiting for one.
    const QString opis = QStringLiteral("GETZM: ") + zmienna;
    m_forma->ZglosBlad(QStringLiteral("PobierzZmienna"), opis);
    throw EBrakUstawienia(opis);
}

TADOConnection *UslugiRepbatch::database()
{
    return m_forma->connect;
}

QString UslugiRepbatch::text(const QString &klucz)
{
    QString tekst;
    if (TADOStoredProc *tlumaczenie = m_forma->tlumaczenie) {
        if (!tlumaczenie->Active()) {
            try {
                tlumaczenie->Open();
            } catch (const vcl::Exception &) {
                // Texts stay untranslated; the next key tries again.
            }
        }
        if (tlumaczenie->Active()
            && tlumaczenie->Locate(QStringLiteral("identyfikator"), Variant(klucz), 0)) {
            tekst = tlumaczenie->FieldByName(QStringLiteral("tresc"))->AsString();
            tekst.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            tekst.replace(QStringLiteral("%n"), QStringLiteral("\n"));
            tekst.replace(QStringLiteral("%s"), QStringLiteral(" "));
            tekst.replace(QStringLiteral("\\'"), QStringLiteral("'"));
        }
    }
    return tekst.isEmpty() ? klucz : tekst;
}

QString UslugiRepbatch::productVersion()
{
    return m_forma->numer_wersji;
}

QString UslugiRepbatch::clientPatch()
{
    return m_forma->patch_klienta;
}

} // namespace repbatch
