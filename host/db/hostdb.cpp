#include "host/db/hostdb.h"

#include "platform/ado/refusal.h"
#include "platform/rtl/shared_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace hostdb {

namespace {

enum class Database { Main, Config };

// One part of the schema. `steps[0]` creates the part's objects when missing and runs at every
// preparation; each later step runs once, when the stamp of the part is below its number. A
// stamp is never lowered: a later build's steps are not made again after this build ran.
// `demo` fills a database created here: demo data only, so a part new to a database that
// already holds a site's data comes empty. What the program needs to be right (its texts among
// them) comes by steps, so that it reaches a database made by any earlier build too.
struct SchemaPart
{
    const char *name;
    Database database;
    std::vector<const char *> steps;
    const char *demo;
};

const std::vector<SchemaPart> &Parts()
{
    static const std::vector<SchemaPart> parts = {
        { "mdf", Database::Main, { ":/hostdb/sql/mdf_schema.sql", ":/hostdb/sql/mdf_2.sql" },
            ":/hostdb/sql/mdf_demo.sql" },
        { "konfig", Database::Config, { ":/hostdb/sql/konfig_schema.sql" },
            ":/hostdb/sql/konfig_demo.sql" },
        { "stawki", Database::Main,
            { ":/hostdb/sql/stawki_schema.sql", ":/hostdb/sql/stawki_2.sql" },
            ":/hostdb/sql/stawki_demo.sql" },
        { "minrates", Database::Main, { ":/hostdb/sql/minrates_schema.sql" }, nullptr },
        { "ramka", Database::Main, { ":/hostdb/sql/ramka_schema.sql" }, nullptr },
        { "dokumenty", Database::Main, { ":/hostdb/sql/dokumenty_schema.sql" }, nullptr },
        { "edycja", Database::Main, { ":/hostdb/sql/edycja_schema.sql" }, nullptr },
        { "lista_obiektow", Database::Main, { ":/hostdb/sql/lista_obiektow_schema.sql" }, nullptr },
        { "teksty", Database::Main,
            { ":/hostdb/sql/teksty_schema.sql", ":/hostdb/sql/teksty_2.sql",
                ":/hostdb/sql/teksty_3.sql", ":/hostdb/sql/teksty_4.sql",
                ":/hostdb/sql/teksty_5.sql" },
            nullptr },
        { "impdefs", Database::Main, { ":/hostdb/sql/impdefs_schema.sql" },
            ":/hostdb/sql/impdefs_demo.sql" },
        { "czas_pracy", Database::Main, { ":/hostdb/sql/czas_pracy_schema.sql" },
            ":/hostdb/sql/czas_pracy_demo.sql" },
    };
    return parts;
}

QByteArray ReadScript(const char *resource)
{
    QFile file(QString::fromLatin1(resource));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            QStringLiteral("hostdb: missing schema script %1").arg(QLatin1String(resource)));
    return file.readAll();
}

struct CloseDb
{
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, CloseDb>;

// The files SQLite keeps beside a database while it is written.
const char *const CompanionSuffixes[] = { "-wal", "-shm", "-journal" };

// The first of a database's folder, file and companion files that this user may not write;
// empty when none refuses. A folder that is missing is made first.
QString Refusing(const QString &path, bool *folder)
{
    const QString baza = QFileInfo(path).absolutePath();
    *folder = true;
    if (!QDir().mkpath(baza))
        return baza;
    const ado::WriteRefusal refusal = ado::whatRefusesWriting(path);
    *folder = refusal.isFolder;
    return refusal.path;
}

[[noreturn]] void ThrowNotWritable(const QString &refusing, bool folder, const QString &why)
{
    throw NotWritable(
        QStringLiteral("hostdb: %1 may not be written: %2").arg(refusing, why), refusing, folder);
}

// A link, a folder, a fifo or a device where a database or one of its companion files should be:
// nothing is opened through it (a fifo would hang every start).
void ThrowIfNotAFile(const QString &path)
{
    for (const char *suffix : { "", "-wal", "-shm", "-journal" }) {
        const QString file = path + QLatin1String(suffix);
        const rtl::FileKind kind = rtl::KindOf(QFile::encodeName(file));
        if (kind != rtl::FileKind::Missing && kind != rtl::FileKind::Regular)
            throw NotAFile(QStringLiteral("hostdb: %1 is not a regular file").arg(file), file);
    }
}

// Made or opened as every user of the folder shares it, before SQLite opens it: checked that
// this user may write it and what SQLite keeps beside it, so that nothing is made while a start
// that is refused looks. A file cut short or not a database is SQLite's to tell, under its locks
// (the header of a file being checkpointed may count pages not yet written).
void OpenShared(const QString &path)
{
    ThrowIfNotAFile(path);
    // What SQLite made beside it took the file's access of the time, 0444 as well when the file
    // was read-only for a moment: this user's are widened before anything is checked.
    for (const char *suffix : CompanionSuffixes)
        rtl::WidenIfOwn(QFile::encodeName(path + QLatin1String(suffix)));
    bool folder = false;
    QString refusing = Refusing(path, &folder);
    if (!refusing.isEmpty())
        ThrowNotWritable(refusing, folder, QStringLiteral("access refused"));
    const int fd = rtl::OpenSharedFile(QFile::encodeName(path), O_RDWR | O_CREAT);
    if (fd < 0) {
        const int error = errno;
        if (rtl::IsNotRegular(error))
            throw NotAFile(QStringLiteral("hostdb: %1 is not a regular file").arg(path), path);
        refusing = Refusing(path, &folder);
        ThrowNotWritable(refusing.isEmpty() ? path : refusing, folder,
            QString::fromLocal8Bit(std::strerror(error)));
    }
    ::close(fd);
}

// The kind of failure a result code is: a database held by another program, a file or folder
// that may not be written (named: the first that refuses), a damaged file, or anything else.
[[noreturn]] void Throw(int rc, const QString &text, const QString &path)
{
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw InUse(text);
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM: {
        bool folder = false;
        const QString refusing = Refusing(path, &folder);
        throw NotWritable(text, refusing.isEmpty() ? path : refusing, folder);
    }
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        throw Damaged(text, path);
    default:
        throw Error(text);
    }
}

class Session
{
public:
    Session(const QString &path, const BusyWait &whileBusy)
        : m_path(path)
        , m_whileBusy(whileBusy)
    {
        sqlite3 *raw = nullptr;
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
        m_db.reset(raw);
        if (rc != SQLITE_OK)
            Fail(rc, "cannot open");
        sqlite3_busy_handler(m_db.get(), &Session::OnBusy, this);
    }

    void Exec(const QByteArray &sql, const char *what)
    {
        char *message = nullptr;
        const int rc = sqlite3_exec(m_db.get(), sql.constData(), nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            const std::string text = message ? message : sqlite3_errmsg(m_db.get());
            sqlite3_free(message);
            Throw(sqlite3_extended_errcode(m_db.get()),
                QStringLiteral("hostdb: %1: %2: %3")
                    .arg(m_path, QLatin1String(what), QString::fromStdString(text)),
                m_path);
        }
    }

    // A later step of a part. A column it adds that the table has already (a database the
    // original server made holds it) is left as it is.
    void ExecStep(const QByteArray &script, const char *what)
    {
        static const QRegularExpression addColumn(
            QStringLiteral("^(?:\\s|--[^\\n]*\\n)*alter\\s+table\\s+(\\w+)\\s+add\\s+"
                           "(?:column\\s+)?(\\w+)"),
            QRegularExpression::CaseInsensitiveOption);
        QByteArray statement;
        for (const char c : script) {
            statement += c;
            if (c != ';' || !sqlite3_complete(statement.constData()))
                continue;
            const auto added = addColumn.match(QString::fromUtf8(statement));
            if (!added.hasMatch()
                || !HasColumn(added.captured(1).toUtf8(), added.captured(2).toUtf8()))
                Exec(statement, what);
            statement.clear();
        }
        if (!statement.trimmed().isEmpty())
            Exec(statement, what);
    }

    bool HasColumn(const QByteArray &table, const QByteArray &column)
    {
        sqlite3_stmt *stmt = nullptr;
        const char *sql = "select 1 from pragma_table_info(?1) where name = ?2 collate nocase";
        const int prepared = sqlite3_prepare_v2(m_db.get(), sql, -1, &stmt, nullptr);
        if (prepared != SQLITE_OK)
            Fail(prepared, sql);
        sqlite3_bind_text(stmt, 1, table.constData(), int(table.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, column.constData(), int(column.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            Fail(rc, sql);
        return rc == SQLITE_ROW;
    }

    // The first column of the first row, or `fallback` when there is no row.
    long long Number(const char *sql, const QByteArray &bind, long long fallback)
    {
        sqlite3_stmt *stmt = nullptr;
        const int prepared = sqlite3_prepare_v2(m_db.get(), sql, -1, &stmt, nullptr);
        if (prepared != SQLITE_OK)
            Fail(prepared, sql);
        if (!bind.isNull())
            sqlite3_bind_text(stmt, 1, bind.constData(), int(bind.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stmt);
        const long long value = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : fallback;
        sqlite3_finalize(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            Fail(rc, sql);
        return value;
    }

    // A journal-mode change is refused at once, without the busy handler, while another
    // connection turns the file to WAL or holds it: it is tried again for as long as the wait
    // lasts.
    void ExecWhileBusy(const QByteArray &sql, const char *what)
    {
        for (;;) {
            const int rc = sqlite3_exec(m_db.get(), sql.constData(), nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK)
                return;
            if ((rc & 0xFF) != SQLITE_BUSY || !KeepWaiting(false))
                Fail(rc, what);
        }
    }

    void Rollback() { sqlite3_exec(m_db.get(), "rollback", nullptr, nullptr, nullptr); }

    [[noreturn]] void Fail(int rc, const char *what)
    {
        Throw(m_db ? sqlite3_extended_errcode(m_db.get()) : rc,
            QStringLiteral("hostdb: %1: %2: %3")
                .arg(m_path, QLatin1String(what),
                    QString::fromUtf8(m_db ? sqlite3_errmsg(m_db.get()) : "out of memory")),
            m_path);
    }

private:
    static int OnBusy(void *session, int count)
    {
        return static_cast<Session *>(session)->KeepWaiting(count == 0) ? 1 : 0;
    }

    // One short pause of a wait for another program's lock; false once it is given up.
    bool KeepWaiting(bool first)
    {
        if (first || !m_waited.isValid())
            m_waited.start();
        const int waited = int(m_waited.elapsed());
        if (m_whileBusy ? !m_whileBusy(waited) : waited >= 30000)
            return false;
        sqlite3_sleep(first ? 10 : 50);
        return true;
    }

    QString m_path;
    BusyWait m_whileBusy;
    QElapsedTimer m_waited;
    DbHandle m_db;
};

// Brings one database file up to date with its parts; true when it was created here.
bool Prepare(const QString &path, Database database, const BusyWait &whileBusy)
{
    Session session(path, whileBusy);
    // Every connection of the data layer works in WAL mode; the mode stays with the file.
    session.ExecWhileBusy("pragma journal_mode = wal", "journal mode");
    session.Exec("begin immediate", "begin");
    try {
        // Decided under the write lock: of several processes preparing at once, one creates.
        const bool created = session.Number("select count(*) from sqlite_master", {}, 0) == 0;
        session.Exec("create table if not exists schemat_wersja ("
                     " czesc nvarchar(50) primary key, wersja int not null)",
            "stamp table");
        if (created)
            session.Exec("insert into schemat_wersja values ('demo', 1)", "demo stamp");

        for (const SchemaPart &part : Parts()) {
            if (part.database != database)
                continue;
            const QByteArray name(part.name);
            const long long stamp
                = session.Number("select wersja from schemat_wersja where czesc = ?", name, 0);
            session.Exec(ReadScript(part.steps[0]), part.steps[0]);
            for (size_t step = 1; step < part.steps.size(); ++step) {
                if (stamp < static_cast<long long>(step + 1))
                    session.ExecStep(ReadScript(part.steps[step]), part.steps[step]);
            }
            if (created && part.demo)
                session.Exec(ReadScript(part.demo), part.demo);
            const long long version = static_cast<long long>(part.steps.size());
            if (stamp < version) {
                session.Exec("insert or replace into schemat_wersja values ('" + name + "', "
                        + QByteArray::number(version) + ")",
                    "stamp");
            }
        }
        session.Exec("commit", "commit");
        return created;
    } catch (...) {
        session.Rollback();
        throw;
    }
}

} // namespace

DatabaseFiles FilesIn(const QString &hostFolder)
{
    const QDir folder(QDir(hostFolder).filePath("baza"));
    return { folder.filePath(QStringLiteral("KolmarMDF.db")),
        folder.filePath(QStringLiteral("KolmarKONFIG.db")) };
}

QString ConnectionString(const QString &hostFolder)
{
    return QStringLiteral("Provider=SQLOLEDB.1;Data Source=\"%1\";Initial Catalog=%2")
        .arg(QDir(hostFolder).absoluteFilePath(QStringLiteral("baza")),
            QLatin1String(MainDatabaseName));
}

PrepareResult PrepareDatabaseFiles(const DatabaseFiles &files, const BusyWait &whileBusy)
{
    // Both are checked before either is opened.
    OpenShared(files.main);
    OpenShared(files.config);
    PrepareResult result;
    result.createdMain = Prepare(files.main, Database::Main, whileBusy);
    result.createdConfig = Prepare(files.config, Database::Config, whileBusy);
    return result;
}

PrepareResult PrepareDatabases(const QString &hostFolder, const BusyWait &whileBusy)
{
    return PrepareDatabaseFiles(FilesIn(hostFolder), whileBusy);
}

QString UserLanguageCode(const QString &hostFolder, const QString &login)
{
    const QString main = FilesIn(hostFolder).main;
    // Only a regular file is read: a fifo there would never answer.
    for (const char *suffix : { "", "-wal", "-shm" }) {
        const rtl::FileKind kind = rtl::KindOf(QFile::encodeName(main + QLatin1String(suffix)));
        if (kind != rtl::FileKind::Regular && (*suffix == 0 || kind != rtl::FileKind::Missing))
            return {};
    }
    // A reader makes the -wal and -shm it does not find, as this user's: the file is then read as
    // it stands, so that a start that is refused leaves nothing another user could not write.
    // Without its -wal, the file holds every change; a folder that may not be written has no
    // room for them either.
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(main).absoluteFilePath()).toEncoded();
    const bool companions = QFileInfo::exists(main + QLatin1String("-wal"))
        && QFileInfo::exists(main + QLatin1String("-shm"));
    std::vector<QByteArray> tries { QByteArray("?mode=ro&immutable=1") };
    if (companions)
        tries.insert(tries.begin(), QByteArray("?mode=ro"));
    for (const QByteArray &options : tries) {
        sqlite3 *raw = nullptr;
        const int opened = sqlite3_open_v2((uri + options).constData(), &raw,
            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr);
        const DbHandle db(raw);
        if (opened != SQLITE_OK)
            continue;
        sqlite3_stmt *stmt = nullptr;
        const char *sql = "select kod_jezyka from jezyk order by case when id_jezyka ="
                          " (select id_jezyka from uzytkownik where case when ?1 = ''"
                          " then czy_administrator = 1 and czy_aktywny = 1 else uzytkownik = ?1"
                          " end order by uid limit 1) then 0 when czy_domyslny = 1 then 1"
                          " else 2 end, id_jezyka limit 1";
        if (sqlite3_prepare_v2(db.get(), sql, -1, &stmt, nullptr) != SQLITE_OK)
            continue;
        const QByteArray user = login.toUtf8();
        sqlite3_bind_text(stmt, 1, user.constData(), int(user.size()), SQLITE_TRANSIENT);
        QString code;
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            code = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            return code;
    }
    return {};
}

} // namespace hostdb
