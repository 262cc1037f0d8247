#include "funkcje/mail.h"

#include "platform/rtl/hooks.h"
#include "platform/rtl/textfile.h"
#include "platform/win/events.h"

namespace {

// The named event every library of the process shares; created once, kept for good.
HANDLE mailEvent()
{
    static const HANDLE event = CreateEvent(nullptr, TRUE, FALSE, funkcje::MailEventName);
    return event;
}

// What the platform's mail service takes, made from the MAPI message as a mail program reads it.
rtl::hooks::MailMessage toPlatform(const MapiMessage &m)
{
    rtl::hooks::MailMessage mail;
    mail.subject = rtl::FromCP1250(m.lpszSubject);
    mail.body = rtl::FromCP1250(m.lpszNoteText);
    for (const MapiRecipDesc &r : m.lpRecips) {
        QString address = rtl::FromCP1250(r.lpszAddress);
        if (address.startsWith(QLatin1String("SMTP:"), Qt::CaseInsensitive))
            address = address.mid(5);
        if (address.isEmpty())
            continue;
        const QString name = rtl::FromCP1250(r.lpszName);
        mail.to << (name.isEmpty() || name == address
                ? address
                : name + QStringLiteral(" <") + address + QLatin1Char('>'));
    }
    for (const MapiFileDesc &f : m.lpFiles)
        mail.attachments << rtl::FromCP1250(f.lpszPathName);
    return mail;
}

} // namespace

MapiMessage ZbudujWiadomoscMAPI(const dsll &zadanie)
{
    MapiMessage m;
    MapiRecipDesc recipient;
    if (zadanie.adres.isEmpty()) {
        recipient.lpszName = "_";
        recipient.lpszAddress = QByteArray("");
    } else {
        recipient.lpszName = rtl::ToCP1250(zadanie.adres);
        recipient.lpszAddress = rtl::ToCP1250(QStringLiteral("SMTP:") + zadanie.adres);
    }
    m.lpRecips.push_back(recipient);
    m.nRecipCount = 1;
    m.lpszSubject = rtl::ToCP1250(zadanie.temat);
    m.lpszNoteText = rtl::ToCP1250(zadanie.tekst);
    for (const QString &path : zadanie.zalaczniki) {
        MapiFileDesc file;
        file.lpszPathName = rtl::ToCP1250(path);
        m.lpFiles.push_back(file);
    }
    m.nFileCount = static_cast<unsigned long>(m.lpFiles.size());
    return m;
}

unsigned long WyslijMailMAPI(void *zadanie)
{
    const dsll own = *static_cast<const dsll *>(zadanie);
    SetEvent(mailEvent());
    // From here on the caller's record is not touched. Without a mail service nothing is sent
    // and nothing is said, as without a mail program.
    rtl::hooks::sendMail(toPlatform(ZbudujWiadomoscMAPI(own)));
    return 0;
}

namespace funkcje {

std::thread startMail(const dsll &zadanie)
{
    mailEvent();
    return std::thread([job = zadanie]() mutable { WyslijMailMAPI(&job); });
}

} // namespace funkcje
