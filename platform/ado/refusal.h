// Writes the database's files refuse (read-only, or not this user's to write): told once a
// session in the words of whoever knows the user, naming what refuses, and silent after the
// user has been shown them.
#pragma once

#include "platform/ado/errors.h"

#include <QString>
#include <functional>
#include <optional>

// A refusal of a path the user has not been shown yet this session, in the user's words; the
// error keeps SQLite's code.
class EDatabaseNotWritable : public EOleException
{
public:
    using EOleException::EOleException;
    const char *ClassName() const override { return "EDatabaseNotWritable"; }
};

// The same refusal again after the user was shown it: it fails the call silently (an EAbort),
// with the same words for a caller that shows them anyway.
KM_DECLARE_EXCEPTION(EDatabaseNotWritableAgain, EAbort)

namespace ado {

// Whether an SQLite failure is a write the files refuse: the read-only family (a moved file is
// a lost server, not this), and on a write a file that cannot be opened or is not permitted.
bool isRefusedWrite(int extendedCode, bool writing);

// What refuses this user's writes to a database: its folder when that may not be written, else
// the first of its files (the database, -wal, -shm, -journal) that exists and may not be
// written. An empty path when none refuses.
struct WriteRefusal
{
    QString path; // with native separators
    bool isFolder = false;
};
WriteRefusal whatRefusesWriting(const QString &databaseFile);

// The words a refused write is told in, naming what refuses. Set by whoever knows the user (the
// host's session); setting them begins a session, in which each refusing path is told once.
// Without them a refusal is an error like any other.
using RefusalWords = std::function<QString(const QString &path, bool isFolder)>;
void setRefusalWords(RefusalWords words);

struct RefusalTold
{
    QString words;
    bool shown = false; // the user has been shown this path's refusal in this session
};
// The words for a refusal and whether the user has seen them; nothing without words. Raising a
// refusal tells nobody: a thread without windows may meet it, or a call that drops it.
std::optional<RefusalTold> tellRefusal(const WriteRefusal &refusal);

// A message the user is shown now (on the UI thread): each refusal whose words it holds counts
// as told from here on.
void refusalShown(const QString &message);

} // namespace ado
