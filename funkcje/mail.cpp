#include "funkcje/mail.h"

#include "funkcje/desktop_open.h"
#include "funkcje/messages.h"
#include "funkcje/translation.h"
#include "platform/rtl/handoff.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/private_folder.h"
#include "platform/vcl/thread.h"
#include "platform/win/events.h"
#include "platform/win/messages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <atomic>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The named event every library of the process shares; created once, kept for good.
HANDLE mailEvent()
{
    static const HANDLE event = CreateEvent(nullptr, TRUE, FALSE, funkcje::MailEventName);
    return event;
}

// What the platform's mail service takes, made from the MAPI message as a mail program reads it.
// A recipient that is no single plain address (the text standing in for one until the user types
// it, a line break that would add headers) is left out: the user fills it in the compose window.
rtl::hooks::MailMessage toPlatform(const MapiMessage &m)
{
    rtl::hooks::MailMessage mail;
    mail.subject = m.lpszSubject;
    mail.body = m.lpszNoteText;
    for (const MapiRecipDesc &r : m.lpRecips) {
        QString address = r.lpszAddress.trimmed();
        if (address.startsWith(QLatin1String("SMTP:"), Qt::CaseInsensitive))
            address = address.mid(5).trimmed();
        // The system names a recipient by the address itself.
        QString name, plain;
        if (rtl::hooks::splitRecipient(address, name, plain) && name.isEmpty())
            mail.to << plain;
    }
    for (const MapiFileDesc &f : m.lpFiles)
        mail.attachments << f.lpszPathName;
    return mail;
}

// No mail program took the message: it is kept where the user finds it, the user is told in the
// UI thread and its folder opens.
void keepUndelivered(const rtl::hooks::MailMessage &mail)
{
    const QString folder = funkcje::undeliveredMailFolder();
    const QByteArray message = rtl::hooks::mimeMessage(mail);
    bool saved = false;
    if (!message.isEmpty() && !folder.isEmpty()) {
        static std::atomic<int> counter { 0 };
        // The message may carry any of the user's files: it is the user's alone.
        const int fd = rtl::OpenPrivateFile(folder
                + QStringLiteral("/%1-%2.eml")
                      .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")))
                      .arg(++counter),
            O_WRONLY | O_CREAT | O_EXCL);
        QFile f;
        saved = fd >= 0 && f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)
            && f.write(message) == message.size() && f.flush();
        if (fd >= 0 && !f.isOpen())
            ::close(fd);
    }
    auto tell = [folder, saved] {
        if (!saved) {
            PokazKomunikat(PobierzTekstZasobu(QStringLiteral(
                               "Resstrings_IDS_brak_programu_pocztowego_bez_zapisu")),
                MB_ICONWARNING);
            return;
        }
        PokazKomunikat(
            TekstZParametrami(QStringLiteral("Resstrings_IDS_brak_programu_pocztowego"), folder),
            MB_ICONWARNING);
        funkcje::OpenOnDesktop(funkcje::Opened::Folder, folder);
    };
    if (TThread::IsMainThread() || !QCoreApplication::instance())
        tell();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), tell, Qt::QueuedConnection);
}

} // namespace

MapiMessage ZbudujWiadomoscMAPI(const dsll &zadanie)
{
    MapiMessage m;
    MapiRecipDesc recipient;
    if (zadanie.adres.isEmpty()) {
        recipient.lpszName = QStringLiteral("_");
    } else {
        recipient.lpszName = zadanie.adres;
        recipient.lpszAddress = QStringLiteral("SMTP:") + zadanie.adres;
    }
    m.lpRecips.push_back(recipient);
    m.nRecipCount = 1;
    m.lpszSubject = zadanie.temat;
    m.lpszNoteText = zadanie.tekst;
    for (const QString &path : zadanie.zalaczniki) {
        MapiFileDesc file;
        file.lpszPathName = path;
        m.lpFiles.push_back(file);
    }
    m.nFileCount = static_cast<unsigned long>(m.lpFiles.size());
    return m;
}

unsigned long WyslijMailMAPI(void *zadanie)
{
    const dsll own = *static_cast<const dsll *>(zadanie);
    SetEvent(mailEvent());
    // From here on the caller's record is not touched.
    const rtl::hooks::MailMessage mail = toPlatform(ZbudujWiadomoscMAPI(own));
    // The answer may come on the UI thread, which then reads the message built here; the
    // program started on the way hides that order from the thread checker.
    rtl::handOver();
    rtl::hooks::sendMail(mail, [mail](bool przyjeta) {
        if (!przyjeta)
            keepUndelivered(mail);
    });
    return 0;
}

namespace funkcje {

QString undeliveredMailFolder()
{
    return rtl::OwnDataFolder(QStringLiteral("Kolmar/Poczta")).path;
}

std::thread startMail(const dsll &zadanie)
{
    mailEvent();
    return std::thread([job = zadanie]() mutable { WyslijMailMAPI(&job); });
}

} // namespace funkcje
