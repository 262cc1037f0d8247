/*
 * Opens the database for one user and holds what the host then asks about that user: rights,
 * texts, variables, settings and stored procedures. Start works in order of dependency, from the
 * main connection through the user row and language to the variables; Stop takes it all down and
 * is also the cleanup of a failed Start. Two further connections open on first use, each under its
 * own mutex, while m_mutex guards the text, variable and library maps. Library handles are kept
 * apart from the login and outlive Stop.
 */
#include "host/core/session.h"

#include "host/db/hostdb.h"
#include "host/db/refusal.h"
#include "platform/ado/adodb.h"
#include "platform/ado/refusal.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/language_names.h"
#include "platform/vcl/dialogs.h"

#include <QDir>

namespace host {

namespace {

// Each call makes a separate connection that the caller owns. If Open raises, the unique_ptr
// destroys the half-made one and the exception goes on to the caller.
std::unique_ptr<TADOConnection> OpenConnection(const QString &folder)
{
    auto connection = std::make_unique<TADOConnection>();
    connection->SetLoginPrompt(false);
    connection->SetDefaultDatabase(QString::fromLatin1(hostdb::MainDatabaseName));
    connection->SetProvider(QStringLiteral("SQLOLEDB.1"));
    connection->SetConnectionString(hostdb::ConnectionString(folder));
    connection->Open();
    return connection;
}

// A read-only query on a connection, opened with its parameters.
std::unique_ptr<TADOQuery> Query(TADOConnection *connection, const QString &sql,
    const std::vector<std::pair<QString, Variant>> &parameters = {})
{
    // The query keeps a plain pointer to the connection, so it must be destroyed before that
    // connection is.
    auto query = std::make_unique<TADOQuery>();
    query->SetConnection(connection);
    query->SQL()->SetText(sql);
    // Parameters are found by the names in the SQL, so the text has to be set before this loop.
    for (const auto &[name, value] : parameters)
        query->Parameters()->ParamByName(name)->SetValue(value);
    query->Open();
    return query;
}

// Upper case makes lookups ignore case, and the line break keeps the two parts apart:
// "aktywna_firma" in "ALL" becomes "ALL\nAKTYWNA_FIRMA", while module "A" with name "BC" cannot
// collide with "AB" and "C".
QString VariableKey(const QString &name, const QString &module)
{
    return module.toUpper() + QLatin1Char('\n') + name.toUpper();
}

// Turns a stored text into the type its row names; an unknown type stays text and null stays null.
// Text that does not parse gives 0 instead of an error: as int, " 12 " is 12 but "12a" is 0. As
// bool, "TRUE" and "-1" are true, "0" and "yes" false. A float needs a decimal point.
Variant TypedValue(const QString &type, const Variant &stored)
{
    if (stored.IsNull())
        return stored;
    const QString text = stored.toString();
    if (type.compare(QLatin1String("int"), Qt::CaseInsensitive) == 0)
        return Variant(text.trimmed().toInt());
    if (type.compare(QLatin1String("bool"), Qt::CaseInsensitive) == 0) {
        const QString t = text.trimmed();
        return Variant(
            t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t.toInt() != 0);
    }
    if (type.compare(QLatin1String("float"), Qt::CaseInsensitive) == 0)
        return Variant(text.trimmed().toDouble());
    return Variant(text);
}

} // namespace

Session &Session::Instance()
{
    static Session session;
    return session;
}

Session::Session() = default;
Session::~Session() = default;

TADOConnection *Session::SecondConnection() const
{
    // The lock makes simultaneous first callers share one connection. If opening raises, m_second
    // stays null and the next call tries again. The session owns the result, which is valid until
    // Stop.
    std::lock_guard lock(m_secondMutex);
    if (!m_second && Started())
        m_second = OpenConnection(m_folder);
    return m_second.get();
}

void Session::Start(const QString &hostFolder, const QString &login)
{
    // Lets Start be called on a running session: the old user's state goes before the new one's is
    // read.
    Stop();
    // Made absolute once, because the later connections open from m_folder at a time when the
    // current directory may have changed.
    m_folder = QDir(hostFolder).absolutePath();
    try {
        m_main = OpenConnection(m_folder);

        // An empty login picks the active administrator with the lowest uid; otherwise the row
        // must carry the given login.
        auto user = login.isEmpty()
            ? Query(m_main.get(),
                QStringLiteral(
                    "select uid, uzytkownik, czy_aktywny, id_jezyka, id_f from uzytkownik"
                    " where czy_administrator = 1 and czy_aktywny = 1 order by uid limit 1"))
            : Query(m_main.get(),
                QStringLiteral(
                    "select uid, uzytkownik, czy_aktywny, id_jezyka, id_f from uzytkownik"
                    " where uzytkownik = :login"),
                { { QStringLiteral("login"), login } });
        // Told before anyone is logged in: in the language the login's row gives, else in the
        // database's default one.
        const auto refused = [&](const char *polish, const char *english) {
            // m_languageKey is not set for this user until SetLanguage runs, so the language code
            // is looked up by login here.
            return vcl::Exception(
                PolishOrEnglish(hostdb::UserLanguageCode(m_folder, login), polish, english)
                    .arg(login));
        };
        if (user->IsEmpty())
            throw refused("Nieznany użytkownik: %1", "Unknown user: %1");
        if (!user->FieldByName(QStringLiteral("czy_aktywny"))->AsBoolean())
            throw refused(
                "Konto użytkownika %1 jest nieaktywne", "The user account %1 is not active");
        m_userId = user->FieldByName(QStringLiteral("uid"))->AsInteger();
        m_login = user->FieldByName(QStringLiteral("uzytkownik"))->AsString();
        const int company = user->FieldByName(QStringLiteral("id_f"))->IsNull()
            ? 0
            : user->FieldByName(QStringLiteral("id_f"))->AsInteger();
        // A null language becomes 0, which makes SetLanguage fall back to the default language
        // unless a row really has id 0.
        const int language = user->FieldByName(QStringLiteral("id_jezyka"))->IsNull()
            ? 0
            : user->FieldByName(QStringLiteral("id_jezyka"))->AsInteger();
        user.reset();

        // The query is only prepared here, with its SQL and user id; Start does not open it.
        // m_dane receives a plain pointer while m_rights stays the owner, which is why Stop clears
        // the pointer first.
        m_rights = std::make_unique<TADOQuery>();
        m_rights->SetName(QStringLiteral("Uprawnienia"));
        m_rights->SetConnection(m_main.get());
        m_rights->SQL()->Add(QStringLiteral("select nazwa_dll, kod, fl"));
        m_rights->SQL()->Add(QStringLiteral("from VUprawnienia"));
        m_rights->SQL()->Add(QStringLiteral("where id_u = :id_u"));
        m_rights->SQL()->Add(QString());
        m_rights->Parameters()->ParamByName(QStringLiteral("id_u"))->SetDataType(ftInteger);
        m_rights->Parameters()->ParamByName(QStringLiteral("id_u"))->SetValue(m_userId);
        m_dane.Uprawnienia = m_rights.get();

        // Has to come before the refusal words are set, as that lambda copies m_languageKey as it
        // stands at that moment.
        SetLanguage(language);
        // A write the files refuse from now on is told once, in this user's words: it counts as
        // told once a box has shown them.
        ado::setRefusalWords([code = m_languageKey](const QString &path, bool isFolder) {
            return hostdb::NotWritableText(path, isFolder, code);
        });
        vcl::SetMessageShown(ado::refusalShown);
        LoadVariables();
        // Must follow LoadVariables, which replaces the whole map and would drop this value. The
        // company from the user's row overrides a stored "aktywna_firma"; 0 stands for none.
        SetVariable(QStringLiteral("aktywna_firma"), QStringLiteral("ALL"), company);
        // A stored path wins; only an empty or unset one gets the default, so the folder
        // "/srv/host" gives "/srv/host/dokumenty".
        if (Variable(QStringLiteral("sciezka_dokumenty"), QStringLiteral("ALL"))
                .toString()
                .isEmpty())
            SetVariable(QStringLiteral("sciezka_dokumenty"), QStringLiteral("ALL"),
                QDir(m_folder).filePath(QStringLiteral("dokumenty")));
    } catch (...) {
        // A failure at any step leaves a stopped session, not a half-started one, and the caller
        // still gets the original exception.
        Stop();
        throw;
    }
}

void Session::Stop()
{
    // The order matters: the callbacks go first, then the procedures and the rights query, which
    // point to m_main, and only then the connection itself. Everything here also works on an empty
    // session, as Start relies on. The mutexes are taken one after another, not nested.
    vcl::SetMessageShown({});
    ado::setRefusalWords({});
    m_procedures.clear();
    m_dane.Uprawnienia = nullptr;
    m_rights.reset();
    {
        std::lock_guard lock(m_settingsMutex);
        m_settingsConnection.reset();
    }
    {
        std::lock_guard lock(m_secondMutex);
        m_second.reset();
    }
    m_main.reset();
    std::lock_guard lock(m_mutex);
    m_texts.clear();
    m_variables.clear();
    m_mainSettings.clear();
    m_userId = 0;
    m_login.clear();
}

// The ORDER BY ranks the wanted id 0, the default language 1 and the others 2, with the lowest id
// breaking ties. If 7 is asked for but missing and 2 is the default, row 2 is taken and
// m_languageId becomes 2, not 7.
void Session::SetLanguage(int languageId)
{
    // The user's language, else the database's default one, else Polish.
    auto language = Query(m_main.get(),
        QStringLiteral("select id_jezyka, kod_jezyka, system_id from jezyk"
                       " order by case when id_jezyka = :id then 0"
                       " when czy_domyslny = 1 then 1 else 2 end, id_jezyka limit 1"),
        { { QStringLiteral("id"), languageId } });
    // With no languages in the table, the id and key keep their previous values and the texts are
    // still reloaded.
    if (!language->IsEmpty()) {
        m_languageId = language->FieldByName(QStringLiteral("id_jezyka"))->AsInteger();
        m_languageKey = language->FieldByName(QStringLiteral("kod_jezyka"))->AsString();
        m_mainSettings[QStringLiteral("LangID")]
            = language->FieldByName(QStringLiteral("system_id"))->Value();
    }
    ReloadTexts();
}

void Session::ReloadTexts()
{
    // Rows of language 1 come first and the current language's overwrite them, so a key lacking a
    // translation keeps the language 1 text. Null texts are filtered out, or they would blank that
    // fallback.
    auto texts = Query(m_main.get(),
        QStringLiteral("select i.identyfikator, t.tresc from ids i"
                       " join tlumaczenie t on t.id_ids = i.id_ids"
                       " where t.id_jezyka in (:j, 1) and t.tresc is not null"
                       " order by case when t.id_jezyka = 1 then 0 else 1 end"),
        { { QStringLiteral("j"), m_languageId } });
    std::map<QString, QString> loaded;
    for (texts->First(); !texts->Eof(); texts->Next())
        loaded[texts->FieldByName(QStringLiteral("identyfikator"))->AsString()]
            = texts->FieldByName(QStringLiteral("tresc"))->AsString(); // the language's text wins
    // Locked only for the swap: the query runs outside, and readers see either the old map or the
    // complete new one.
    std::lock_guard lock(m_mutex);
    m_texts = std::move(loaded);
}

// An empty result means the key has no text; falling back to the key is left to the caller.
QString Session::Text(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_texts.find(key);
    return it == m_texts.end() ? QString() : it->second;
}

Variant Session::StoredSetting(const QString &name, const QString &module, int idU) const
{
    // Held for the whole query, so callers take turns on the settings connection. Variable takes
    // m_mutex inside it, so the order is m_settingsMutex, then m_mutex; code holding m_mutex must
    // not call this.
    std::lock_guard lock(m_settingsMutex);
    if (!Started())
        return Null();
    if (!m_settingsConnection)
        m_settingsConnection = OpenConnection(m_folder);
    // The most specific row wins, and user counts before company: a row for user 5 and any company
    // ranks (0, 1), ahead of (1, 0) for any user and company 3. An idU of 0 or less is passed as
    // null, which equals nothing in SQL, so only rows without a user match.
    auto row = Query(m_settingsConnection.get(),
        QStringLiteral("select wartosc from ustawienia where co = :co and kod = :kod"
                       " and (id_u = :idu or id_u is null) and (id_f = :f or id_f is null)"
                       " order by case when id_u is null then 1 else 0 end,"
                       " case when id_f is null then 1 else 0 end, id_ust limit 1"),
        { { QStringLiteral("co"), name }, { QStringLiteral("kod"), module },
            { QStringLiteral("idu"), idU > 0 ? Variant(idU) : Null() },
            { QStringLiteral("f"), Variable(QStringLiteral("aktywna_firma"), QStringLiteral("ALL")) } });
    return row->IsEmpty() ? Null() : row->FieldByName(QStringLiteral("wartosc"))->Value();
}

void Session::LoadVariables()
{
    std::map<QString, Variant> loaded;
    auto rows = Query(m_main.get(),
        QStringLiteral("select modul, nazwa, typ, wartosc from KolmarKONFIG.zmienne"
                       " where id_u is null or id_u = :idu"
                       " order by case when id_u is null then 0 else 1 end"),
        { { QStringLiteral("idu"), m_userId } });
    for (rows->First(); !rows->Eof(); rows->Next()) // the user's own rows come last and win
        loaded[VariableKey(rows->FieldByName(QStringLiteral("nazwa"))->AsString(),
            rows->FieldByName(QStringLiteral("modul"))->AsString())]
            = TypedValue(rows->FieldByName(QStringLiteral("typ"))->AsString(),
                rows->FieldByName(QStringLiteral("wartosc"))->Value());
    // Replaces the whole map, so values put in by SetVariable and not stored in the table are
    // lost.
    std::lock_guard lock(m_mutex);
    m_variables = std::move(loaded);
}

Variant Session::Variable(const QString &name, const QString &module) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_variables.find(VariableKey(name, module));
    return it == m_variables.end() ? Variant() : it->second;
}

// Changes memory only; the database row, if there is one, stays as it was.
void Session::SetVariable(const QString &name, const QString &module, const Variant &value)
{
    std::lock_guard lock(m_mutex);
    m_variables[VariableKey(name, module)] = value;
}

TCustomADODataSet *Session::Procedure(const QString &name)
{
    if (!m_main)
        return nullptr;
    // The part after ";" is cut off and ";1" added back below, so "Foo", "foo;1" and " FOO " share
    // one cached object. Callers therefore also share its parameter values.
    const QString bare = name.section(QLatin1Char(';'), 0, 0).trimmed();
    auto it = m_procedures.find(bare.toUpper());
    if (it == m_procedures.end()) {
        auto procedure = std::make_unique<TADOStoredProc>();
        procedure->SetConnection(m_main.get());
        procedure->SetProcedureName(bare + QStringLiteral(";1"));
        try {
            // Reads the parameter list from the database, which doubles as the test that the
            // procedure exists. A failure is not cached, so the next call asks again.
            procedure->Parameters()->Refresh();
        } catch (const vcl::Exception &) {
            return nullptr; // no such procedure in the database
        }
        it = m_procedures.emplace(bare.toUpper(), std::move(procedure)).first;
    }
    return it->second.get();
}

QString Session::LibraryKey(const QString &path) const
{
    // Lower case comes first because the suffix test below is case-sensitive. "Datalib.DLL" and
    // "datalib.so" both end up as "datalib", so a library is found whichever extension the caller
    // uses.
    QString key = QDir::cleanPath(rtl::NativePath(path)).toLower();
    for (const char *suffix : { ".dll", ".so", ".exe" })
        if (key.endsWith(QLatin1String(suffix)))
            key.chop(int(qstrlen(suffix)));
    return key;
}

void Session::RegisterLoadedLibrary(const QString &path, HINSTANCE__ *handle)
{
    std::lock_guard lock(m_mutex);
    // A second registration under the same key replaces the handle. The session only records it;
    // unloading is the registering code's job.
    m_libraries[LibraryKey(path)] = handle;
}

void Session::UnregisterLoadedLibrary(HINSTANCE__ *handle)
{
    std::lock_guard lock(m_mutex);
    // Searches by handle, not path, so every path registered for it goes at once; an unknown
    // handle changes nothing.
    std::erase_if(m_libraries, [&](const auto &entry) { return entry.second == handle; });
}

HINSTANCE__ *Session::LoadedLibrary(const QString &path) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_libraries.find(LibraryKey(path));
    return it == m_libraries.end() ? nullptr : it->second;
}

void Session::FindChildForms(TForm *list, std::vector<TForm *> *windows) const
{
    // Without a finder or a list to fill, the caller's vector is left untouched.
    if (m_childFormsFinder && windows)
        m_childFormsFinder(list, windows);
}

void Session::OpenHelp(int context) const
{
    // Does nothing until a handler is set.
    if (m_helpHandler)
        m_helpHandler(context);
}

} // namespace host
