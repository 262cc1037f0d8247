// The start of the host while its database is not to be had: another program holds it (a window
// says so after a moment and lets the user give up), or its folder or a file of it may not be
// written, or a file of it is damaged. Each is told in the user's language, read from the
// database as it stands.
#pragma once

#include "host/db/hostdb.h"

#include <QString>

class TForm;

namespace host {

// The wait of hostdb::PrepareDatabases while another program holds the database.
class DatabaseWait
{
public:
    DatabaseWait(const QString &hostFolder, const QString &login);
    ~DatabaseWait();
    DatabaseWait(const DatabaseWait &) = delete;
    DatabaseWait &operator=(const DatabaseWait &) = delete;

    // False once the user has given up.
    bool operator()(int waitedMs);
    bool GivenUp() const { return m_givenUp; }

private:
    void ShowWindow();

    QString m_hostFolder;
    QString m_login;
    TForm *m_window = nullptr;
    bool m_givenUp = false;
};

// What the user reads when the databases of the folder could not be prepared.
QString StartFailureText(const hostdb::Error &e, const QString &hostFolder, const QString &login);

} // namespace host
