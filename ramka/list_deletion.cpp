/*
 * Deletes list records through stored procedures, together with the files linked to them. The
 * parameters declared by prepareDeletionComponents are the ones the later steps fill by name. One
 * record goes through deleteRecord; for several, deleteRowsOnWorker lends the check and delete
 * procedures a separate connection and has the UI thread run the caller's deletion row by row.
 * Linked files are first collected with the row each belongs to, then removed for just the rows
 * reported as deleted.
 */
#include "ramka/list_deletion.h"

#include "ramka/ramka_services.h"

#include "funkcje/record_deletion.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"
#include "platform/vcl/thread.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace ramka {

namespace {

QString text(const char *key)
{
    return PobierzTekstZasobu(QString::fromLatin1(key));
}

// Quotes a value for SQL text by doubling its apostrophes: O'Neil becomes 'O''Neil'.
QString literal(const QString &value)
{
    return QLatin1Char('\'') + QString(value).replace(QLatin1String("'"), QLatin1String("''"))
        + QLatin1Char('\'');
}

void set(TADOStoredProc *procedure, const char *name, const Variant &value)
{
    procedure->Parameters()->ParamByName(QString::fromLatin1(name))->SetValue(value);
}

Variant get(TADOStoredProc *procedure, const char *name)
{
    return procedure->Parameters()->ParamByName(QString::fromLatin1(name))->Value();
}

// Runs the delete procedure; true when the record is gone: its answer 0, or 101 (the record is
// no longer there). Any other code is told to the user.
bool runDelete(TADOStoredProc *procedure)
{
    if (WykonajProcedure(procedure, false) != 1)
        return false; // the failure was shown where it happened
    const Variant code = get(procedure, "@RETURN_VALUE");
    // A missing return value is read as 0, so a procedure that ran without giving a code counts as
    // successful.
    const int result = code.IsNull() || code.IsEmpty() ? 0 : code.toInt();
    if (result == 0 || result == 101)
        return true;
    PokazKomunikat(text("Resstrings_IDS_Usuniecie_nieudane") + QLatin1Char('\n')
            + text("Resstrings_IDS_NrBledu") + QLatin1Char(' ') + QString::number(result),
        MB_OK | MB_ICONWARNING, HWND(Application->Handle()));
    return false;
}

// Three attempts have two pauses between them, so the waiting adds at most two seconds to the
// attempts themselves.
constexpr int kConnectionAttempts = 3;
constexpr int kConnectionPauseMs = 1000;

} // namespace

void prepareDeletionComponents(TADOStoredProc *check, TADOStoredProc *remove,
    TADOStoredProc *removeFiles, TADOQuery *linkedFiles)
{
    using Parameter = std::tuple<const char *, TFieldType, TParameterDirection, int>;
    // Clearing first keeps a repeated call from adding the same parameters twice. Every parameter
    // starts as Null.
    const auto declare = [](TADOStoredProc *p, std::initializer_list<Parameter> list) {
        p->Parameters()->Clear();
        for (const auto &[name, type, direction, size] : list)
            p->Parameters()->CreateParameter(
                QString::fromLatin1(name), type, direction, size, Null());
    };
    declare(check,
        { { "@RETURN_VALUE", ftInteger, pdReturnValue, 0 }, { "@id", ftInteger, pdInput, 0 },
            { "@tabela", ftString, pdInput, 50 }, { "@id_jezyka", ftInteger, pdInput, 0 },
            { "@czy_wymuszenie", ftInteger, pdInput, 0 },
            { "@odp", ftString, pdInputOutput, 4000 } });
    // Both deletes take the same parameters. The table and key of the file delete are fixed below,
    // while those of the record delete are left to the list.
    for (TADOStoredProc *p : { remove, removeFiles })
        declare(p,
            { { "@RETURN_VALUE", ftInteger, pdReturnValue, 0 },
                { "@tabela", ftString, pdInput, 50 }, { "@nazwa_id", ftString, pdInput, 20 },
                { "@id_u", ftInteger, pdInput, 0 }, { "@czy_wymuszenie", ftInteger, pdInput, 0 },
                { "@id", ftInteger, pdInput, 0 } });
    set(removeFiles, "@tabela", QStringLiteral("dokument_plik"));
    set(removeFiles, "@nazwa_id", QStringLiteral("id_dp"));
    linkedFiles->SetCursorType(ctStatic);
    linkedFiles->SQL()->SetText(
        QStringLiteral("select * from dokument_plik where tabela = :tabela and id_ = :id_"));
}

bool deleteRecord(const RecordDeletion &d, int id)
{
    try {
        // Id 0 returns before the relation check and the callbacks, so none of them runs for such
        // a record.
        if (id == 0)
            return true;
        // The setting defaults to true and reaches only the ordinary delete below; the relation
        // check and the leasing delete pass 0.
        const bool forced = CzytajUstawienie(QStringLiteral("upr_usun_rekord_powiaz"),
            QStringLiteral("ALL"), PobierzIdu(), Variant(true))
                                .toBool();
        if (d.checkRelations) {
            set(d.check, "@id", id);
            set(d.check, "@id_jezyka", PobierzIdJezyka());
            set(d.check, "@czy_wymuszenie", 0);
            WykonajProcedure(d.check, false);
            // The verdict is the text in @odp, with Null handed on as an empty string.
            // SprawdzUsuwanieRekordu decides from it whether the deletion goes on.
            const Variant answer = get(d.check, "@odp");
            if (!SprawdzUsuwanieRekordu(
                    answer.IsNull() ? QString() : answer.toString(), d.check, d.owner, QString()))
                return false;
        }
        if (d.canDelete && !d.canDelete(id))
            return false;

        // A cost that belongs to a leasing: the leasing goes instead.
        if (VarToStr(get(d.remove, "@tabela")) == QLatin1String("koszt")) {
            // The lookup uses the delete procedure's own connection, so during a worker's round it
            // runs on the borrowed one. A result of 0 or less means no leasing, and the cost is
            // deleted in the ordinary way.
            const int leasing = PobierzLiczbeSQL(
                QStringLiteral("select id_leasing from flota_leasing where id_koszt = ")
                    + QString::number(id),
                QStringLiteral("id_leasing"), d.remove->Connection());
            if (leasing > 0) {
                set(d.remove, "@tabela", QStringLiteral("flota_leasing"));
                set(d.remove, "@id_u", PobierzIdu());
                set(d.remove, "@czy_wymuszenie", 0);
                set(d.remove, "@nazwa_id", QStringLiteral("id_leasing"));
                set(d.remove, "@id", leasing);
                // The same procedure serves the next record. Without this reset the next cost
                // would fail the "koszt" test above and its id would be sent against
                // flota_leasing. The destructor runs after runDelete has answered, and also when
                // it throws.
                struct Restore
                {
                    TADOStoredProc *p;
                    ~Restore()
                    {
                        set(p, "@tabela", QStringLiteral("koszt"));
                        set(p, "@nazwa_id", QStringLiteral("id_koszt"));
                    }
                } restore { d.remove };
                return runDelete(d.remove);
            }
        }

        set(d.remove, "@id_u", d.userId ? d.userId() : 0);
        set(d.remove, "@czy_wymuszenie", forced ? 1 : 0);
        set(d.remove, "@id", id);
        if (!runDelete(d.remove))
            return false;
        if (d.afterDelete)
            d.afterDelete(id);
        return true;
    } catch (...) {
        // Exceptions from the callbacks land here too, not just those of the procedures; the user
        // gets the general message and the log gets the source and function the list supplied.
        PokazKomunikat(text("Resstrings_IDS_Usuniecie_nieudane"), MB_OK | MB_ICONWARNING,
            HWND(Application->Handle()));
        ZapiszDebugLog(d.logSource, d.logFunction, __LINE__, QStringLiteral("CATCH"));
        return false;
    }
}

bool collectLinkedFiles(
    TADOQuery *query, const QString &tableName, const std::vector<int> &rowIds, LinkedFiles &files)
{
    // The question starts afresh, but the files are appended to whatever the queues already hold,
    // so the caller should pass an empty LinkedFiles.
    files.question = text("Resstrings_IDS_czyusunpliki") + QLatin1Char('\n');
    query->DisableControls();
    // Turns the controls back on however the function is left, an exception included.
    struct Enable
    {
        TDataSet *d;
        ~Enable() { d->EnableControls(); }
    } enable { query };
    // dokument_plik is searched by the table's number, so the name is first translated through
    // definicja_tabela.
    const int table = PobierzLiczbeSQL(
        QStringLiteral("select tabela from definicja_tabela where tabela_slownie = ")
            + literal(tableName),
        QStringLiteral("tabela"), PobierzBaze());
    if (!query->Connection())
        query->SetConnection(PobierzBaze());
    bool any = false;
    for (int id : rowIds) {
        // The query is closed before its parameters change, so each row gets a fresh result.
        query->Close();
        query->Parameters()->ParamByName(QStringLiteral("tabela"))->SetValue(table);
        query->Parameters()->ParamByName(QStringLiteral("id_"))->SetValue(id);
        OtworzDataSet(query, false);
        if (!query->Active() || query->IsEmpty())
            continue;
        any = true;
        for (query->First(); !query->Eof(); query->Next()) {
            const QString path = query->FieldByName(QStringLiteral("sciezka"))->AsString();
            // The three queues grow together, and index i means the same file in all of them;
            // deleteLinkedFiles relies on that. Two files of row 7 put 7 into rows twice.
            files.paths.push_back(path);
            files.ids.push_back(query->FieldByName(QStringLiteral("id_dp"))->AsInteger());
            files.rows.push_back(id);
            files.question += QStringLiteral("- ") + path + QLatin1Char('\n');
        }
    }
    query->Close();
    return any;
}

QString linkedFileInFolder(const QString &folder, const QString &path)
{
    if (folder.trimmed().isEmpty())
        return QString();
    // The canonical path has ".." and symbolic links resolved and is empty for something that does
    // not exist, so a missing file also gives "".
    const QString root = QFileInfo(rtl::NativePath(folder)).canonicalFilePath();
    const QString file
        = QFileInfo(rtl::NativePath(folder + QLatin1Char('\\') + path)).canonicalFilePath();
    // The slash after the root matters: with root /docs, the file /docs2/a.pdf would otherwise
    // pass as being inside.
    if (root.isEmpty() || file.isEmpty() || !file.startsWith(root + QLatin1Char('/')))
        return QString();
    return file;
}

bool confirmLinkedFiles(const LinkedFiles &files, HWND owner)
{
    QString question = files.question;
    // Ten files are still listed by path; from eleven on the list gives way to their number.
    if (files.paths.size() > 10)
        question = text("Resstrings_IDS_usunxpliki")
                       .replace(QLatin1String("%1"), QString::number(files.paths.size()))
            + QLatin1Char('\n');
    question += text("Resstrings_IDS_CzyKontynuujesz");
    return Komunikat(owner, question, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void deleteLinkedFiles(
    TADOStoredProc *removeFiles, const LinkedFiles &files, const std::vector<int> &deletedRows)
{
    // A row whose deletion was refused or failed is absent from deletedRows, so its files and
    // their records are kept.
    const auto deleted = [&](size_t i) {
        return std::find(deletedRows.begin(), deletedRows.end(), files.rows[i])
            != deletedRows.end();
    };
    const QString folder
        = VarToStr(PobierzZmienna(QStringLiteral("sciezka_dokumenty"), QStringLiteral("ALL")));
    // Only files inside the documents folder are deleted, whatever path a row holds.
    for (size_t i = 0; i < files.paths.size(); ++i) {
        const QString file = deleted(i) ? linkedFileInFolder(folder, files.paths[i]) : QString();
        if (!file.isEmpty())
            DeleteFile(file);
    }
    set(removeFiles, "@id_u", PobierzIdu());
    if (!removeFiles->Connection())
        removeFiles->SetConnection(PobierzBaze());
    // The records go in a second pass, including those whose path gave no file to delete.
    for (size_t i = 0; i < files.ids.size(); ++i) {
        if (!deleted(i))
            continue;
        set(removeFiles, "@id", files.ids[i]);
        WykonajProcedure(removeFiles, false);
    }
}

std::unique_ptr<TADOConnection> openWorkerConnection(const QString &connectionString)
{
    auto own = std::make_unique<TADOConnection>(nullptr);
    // A login prompt would open a dialog from the worker thread.
    own->SetLoginPrompt(false);
    own->SetConnectionString(connectionString);
    for (int attempt = 0; attempt < kConnectionAttempts; ++attempt) {
        try {
            own->Open();
            return own;
        } catch (const vcl::Exception &) {
            // There is no pause after the last attempt. Only vcl::Exception leads to another try;
            // anything else leaves the function.
            if (attempt + 1 < kConnectionAttempts)
                rtl::hooks::sleep(kConnectionPauseMs);
        }
    }
    return nullptr;
}

void deleteRowsOnWorker(Postep progress, TADOStoredProc *check, TADOStoredProc *remove, int count,
    const std::function<void(int row)> &deleteRow)
{
    QString connectionString;
    // The host's connection is read on the UI thread. The new one is then opened on the worker, so
    // its retries and pauses do not freeze the windows.
    TThread::Synchronize(nullptr, [&] {
        if (TADOConnection *host = PobierzBaze())
            connectionString = host->ConnectionString();
    });
    std::unique_ptr<TADOConnection> own = openWorkerConnection(connectionString);
    if (!own) {
        // Nothing is deleted on any other connection.
        TThread::Synchronize(nullptr, [] {
            PokazKomunikat(text("Resstrings_IDS_Usuniecie_nieudane"), MB_OK | MB_ICONWARNING,
                HWND(Application->Handle()));
        });
        return;
    }

    // The rows are deleted on the UI thread, which the connection serves from now on.
    own->moveToThread(QCoreApplication::instance()->thread());
    TADOConnection *checkBefore = nullptr, *removeBefore = nullptr;
    TThread::Synchronize(nullptr, [&] {
        // The former connections are remembered so that both procedures can get them back after
        // the round.
        checkBefore = check->Connection();
        removeBefore = remove->Connection();
        check->SetConnection(own.get());
        remove->SetConnection(own.get());
    });
    progress.UstawPozycje(0);
    progress.UstawMaksimum(count);
    for (int i = 0; i < count; ++i) {
        progress.UstawPozycje(i);
        TThread::Synchronize(nullptr, [&] { deleteRow(i); });
        // Cancel is looked at after the row, so a row that has begun is finished, and even an
        // early Cancel lets the first row through.
        if (progress.Anulowano())
            break;
    }
    TThread::Synchronize(nullptr, [&] {
        // The procedures let go of the connection before it is destroyed, and it is destroyed on
        // the UI thread, to which it was moved.
        check->SetConnection(checkBefore);
        remove->SetConnection(removeBefore);
        own.reset();
    });
}

} // namespace ramka
