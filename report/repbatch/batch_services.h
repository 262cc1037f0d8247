// The host's services as the batch renderer answers them: from its job window, the job's
// settings and connection, and the database's translation table. Never from a host.
#pragma once

#include "funkcje/hostless_services.h"
#include "platform/rtl/exceptions.h"

class TForm27;

namespace repbatch {

// Raised for a setting the job did not bring: the job cannot be rendered as asked.
class EBrakUstawienia : public vcl::Exception
{
public:
    using vcl::Exception::Exception;
    const char *ClassName() const override { return "EBrakUstawienia"; }
};

class UslugiRepbatch final : public funkcje::HostlessServices
{
public:
    explicit UslugiRepbatch(TForm27 *forma)
        : m_forma(forma)
    { }

    // PobierzZmienna: the job's setting as text; a missing one is logged and fails the job.
    Variant setting(const QString &zmienna, const QString &sekcja) override;
    // PobierzBaze: the job's connection, opened by its first user.
    TADOConnection *database() override;
    // PobierzTekstZasobu: the translation of the key, else the key.
    QString text(const QString &klucz) override;
    // PobierzWersjePliku (whatever the file) and PobierzPatchKlienta.
    QString productVersion() override;
    QString clientPatch() override;

private:
    TForm27 *m_forma;
};

} // namespace repbatch
