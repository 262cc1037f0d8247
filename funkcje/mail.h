// E-mail through the user's mail program: a job record, the Simple MAPI message made from it,
// and the thread that hands it over.
#pragma once

#include <QString>
#include <thread>
#include <vector>

class dsll
{
public:
    dsll() = default;

    QString adres; // may be empty: the user fills it in the compose window
    QString temat;
    QString tekst;
    std::vector<QString> zalaczniki; // full paths, in order
    // Filled by the report engine for its own choice of the recipient; not read here.
    bool czy_zlecenie = false;
    bool czy_faktura = false;
    bool czy_zleceniodawca = false;
    int id_realizacji = 0;
    int id_faktury = 0;
    QString tekst1;
    QString tekst2;
};

// The Simple MAPI structures as the mail is handed over, in their Unicode form: the desktop's mail
// path takes every letter a user types, which no single code page holds.
struct MapiRecipDesc
{
    unsigned long ulReserved = 0;
    unsigned long ulRecipClass = 1; // MAPI_TO
    QString lpszName;
    QString lpszAddress;
    unsigned long ulEIDSize = 0;
};

struct MapiFileDesc
{
    unsigned long ulReserved = 0;
    unsigned long flFlags = 0;
    unsigned long nPosition = 0xFFFFFFFF; // no place in the text
    QString lpszPathName;
};

struct MapiMessage
{
    unsigned long ulReserved = 0;
    QString lpszSubject;
    QString lpszNoteText;
    unsigned long flFlags = 0;
    unsigned long nRecipCount = 1;
    std::vector<MapiRecipDesc> lpRecips;
    unsigned long nFileCount = 0;
    std::vector<MapiFileDesc> lpFiles;
};

// The one recipient ("_" without an address, else the address and "SMTP:" + it), the subject,
// the text and every attachment in order.
MapiMessage ZbudujWiadomoscMAPI(const dsll &zadanie);

// The thread routine: copies the job, signals the event "event kelvo mail" (kept for callers
// that still wait on it), then opens the compose window of the user's mail program with the
// message. Where no mail program answers, the message is kept in the user's own folder, the user
// is told and the folder opens. Returns 0.
unsigned long WyslijMailMAPI(void *zadanie);

namespace funkcje {

// Starts the mail of a job on a thread of its own, which owns its copy of the job: the caller
// may drop its record at once and waits for nobody. Join or detach the thread.
std::thread startMail(const dsll &zadanie);

// Where a message that no mail program took is kept: a private folder of the user's own data,
// made when missing; empty when the user has none.
QString undeliveredMailFolder();

// The name of the mail event and the longest wait for it.
inline const QString MailEventName = QStringLiteral("event kelvo mail");
constexpr unsigned long MailEventWaitMs = 3000000;

} // namespace funkcje
