// The host's session in this process: its connections, the logged-in user and language, its
// configuration variables, texts and settings map, and the libraries it holds loaded. One per
// process (km_host is a shared library); the host program and the test fixture start it, and
// the host libraries' exports answer from it.
#pragma once

#include "contract/exports.h"
#include "platform/rtl/variant.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class TADOConnection;
class TADOQuery;
class TADOStoredProc;
class TForm;

namespace host {

class Session
{
public:
    static Session &Instance();

    // Opens the connections to the databases of the host folder (which must exist; see
    // hostdb::PrepareDatabases) and logs in the user with this login, or the first active
    // administrator when the login is empty. Raises vcl::Exception when the database cannot
    // be opened or the user is unknown or inactive. A started session is stopped first.
    void Start(const QString &hostFolder, const QString &login = {});
    // Closes everything Start opened; the libraries stay loaded.
    void Stop();
    bool Started() const { return m_main != nullptr; }

    QString HostFolder() const { return m_folder; }
    TADOConnection *Connection() const { return m_main.get(); }
    // Opened when first asked for: most processes, a report process among them, never use it.
    TADOConnection *SecondConnection() const;
    TDaneHosta *Dane() { return Started() ? &m_dane : nullptr; }

    int UserId() const { return m_userId; }
    QString Login() const { return m_login; }
    int LanguageId() const { return m_languageId; }
    QString LanguageKey() const { return m_languageKey; }
    // Switches the session's language (texts are read again).
    void SetLanguage(int languageId);

    // The translated text of a message key in the session's language, else in Polish, else "".
    QString Text(const QString &key) const;
    // Reads the texts again (after translations were imported).
    void ReloadTexts();

    // A stored setting (table ustawienia): the user's row when idU > 0 and there is one, else
    // the row for all users; of those, the active company's before the one for all companies
    // (other companies' rows do not count). Its text, or Null when there is none.
    Variant StoredSetting(const QString &name, const QString &module, int idU) const;

    // The host's configuration variables, case-insensitive by module and name; Unassigned
    // when a variable does not exist. Setting one changes it for this session only.
    Variant Variable(const QString &name, const QString &module) const;
    void SetVariable(const QString &name, const QString &module, const Variant &value);

    UstawieniaMain &MainSettings() { return m_mainSettings; }

    // A stored procedure of the database ready to run on the main connection ("zap_ust" or
    // "zap_ust;1"); null when the database has no such procedure. The session owns it.
    TCustomADODataSet *Procedure(const QString &name);

    TForm *ConnErrWindow() const { return m_connErrWindow; }
    void SetConnErrWindow(TForm *window) { m_connErrWindow = window; }

    // The edition code that verinfo reports (0: the main product).
    int Edition() const { return m_edition; }
    void SetEdition(int edition) { m_edition = edition; }

    int GdiLimit() const { return 10000; }
    int UserObjectsLimit() const { return 10000; }

    // Libraries the host has loaded, by their path (a DLL name with or without ".dll", '\' or
    // '/' separators, any case).
    void RegisterLoadedLibrary(const QString &path, HINSTANCE__ *handle);
    void UnregisterLoadedLibrary(HINSTANCE__ *handle);
    HINSTANCE__ *LoadedLibrary(const QString &path) const;

    // What the host functions of Hubstate do: find the windows of a list, open the help.
    using ChildFormsFinder = std::function<void(TForm *list, std::vector<TForm *> *windows)>;
    void SetChildFormsFinder(ChildFormsFinder finder) { m_childFormsFinder = std::move(finder); }
    void FindChildForms(TForm *list, std::vector<TForm *> *windows) const;
    using HelpHandler = std::function<void(int context)>;
    void SetHelpHandler(HelpHandler handler) { m_helpHandler = std::move(handler); }
    void OpenHelp(int context) const;

private:
    Session();
    ~Session();
    void LoadVariables();
    QString LibraryKey(const QString &path) const;

    QString m_folder;
    std::unique_ptr<TADOConnection> m_main;
    mutable std::unique_ptr<TADOConnection> m_second;
    mutable std::mutex m_secondMutex;
    // Settings may be read from worker threads: they use a connection of their own, opened
    // with the first setting read.
    mutable std::unique_ptr<TADOConnection> m_settingsConnection;
    mutable std::mutex m_settingsMutex;
    std::unique_ptr<TADOQuery> m_rights;
    TDaneHosta m_dane;
    std::map<QString, std::unique_ptr<TADOStoredProc>> m_procedures;

    int m_userId = 0;
    QString m_login;
    int m_languageId = 1;
    QString m_languageKey = QStringLiteral("pl");

    mutable std::mutex m_mutex; // texts, variables and libraries
    std::map<QString, QString> m_texts;
    std::map<QString, Variant> m_variables; // key "MODULE\nname" in upper case
    std::map<QString, HINSTANCE__ *> m_libraries;
    UstawieniaMain m_mainSettings;
    TForm *m_connErrWindow = nullptr;
    int m_edition = 0;
    ChildFormsFinder m_childFormsFinder;
    HelpHandler m_helpHandler;
};

} // namespace host
