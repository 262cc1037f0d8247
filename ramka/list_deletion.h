// Deleting the rows of a list: the relation check and the delete procedure for one record, the
// files linked to the rows, and the worker's round over several rows on a connection of its own.
// Both list frames delete through these steps; what differs between them (which rows, the
// questions' owner, the hooks of a derived list) comes in as arguments.
#pragma once

#include "ramka/progress_thread.h"

#include "platform/win/wintypes.h"

#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class TADOConnection;
class TADOQuery;
class TADOStoredProc;

namespace ramka {

// Gives the designed parameters to the relation check ("PCanDel;1"), the delete ("PUsunW;1"), the
// linked-file delete (a "PUsunW;1" on dokument_plik) and the linked-file query.
void prepareDeletionComponents(TADOStoredProc *check, TADOStoredProc *remove,
    TADOStoredProc *removeFiles, TADOQuery *linkedFiles);

// One record's deletion as a list asks for it.
struct RecordDeletion
{
    TADOStoredProc *check = nullptr; // run first when checkRelations
    TADOStoredProc *remove = nullptr; // its @tabela and @nazwa_id set by the list
    bool checkRelations = true;
    HWND owner = nullptr; // of the relation questions
    std::function<int()> userId; // @id_u of the delete; 0 when missing
    std::function<bool(int id)> canDelete;
    std::function<void(int id)> afterDelete;
    QString logSource; // debug.log source and function of a failure
    QString logFunction;
};

// Deletes the record: the relation check with the user, the list's own refusal, a cost's
// leasing in place of the cost, then the delete itself. True when the record is gone; the
// delete procedure's own answer counts (0 or 101), any other code is told to the user. A record
// without an id (known only by its GUID) counts as deleted at once.
bool deleteRecord(const RecordDeletion &deletion, int id);

// Files linked to the rows (table dokument_plik) and the question listing them.
struct LinkedFiles
{
    std::deque<int> ids; // id_dp
    std::deque<QString> paths;
    std::deque<int> rows; // the row each file is linked to
    QString question;
};

// Reads the linked files of the rows of the list's table (tabela_slownie of definicja_tabela);
// true when any row has one.
bool collectLinkedFiles(
    TADOQuery *query, const QString &tableName, const std::vector<int> &rowIds, LinkedFiles &files);

// Asks whether the files go with their rows (more than ten files are counted, not listed); true
// on Yes.
bool confirmLinkedFiles(const LinkedFiles &files, HWND owner);

// Deletes the files of the rows given that lie inside the documents folder, then their
// dokument_plik rows. The files of any other row stay.
void deleteLinkedFiles(
    TADOStoredProc *removeFiles, const LinkedFiles &files, const std::vector<int> &deletedRows);

// A linked file's path from the database as a file inside the documents folder; "" when it
// points anywhere else.
QString linkedFileInFolder(const QString &folder, const QString &path);

// The worker's own connection to the host's database: a few tries with a pause between them;
// null when it cannot be opened.
std::unique_ptr<TADOConnection> openWorkerConnection(const QString &connectionString);

// On the worker thread: the round over `count` rows. The two procedures run on the worker's own
// connection meanwhile and get back the connections they had. Each row's deletion (with its
// questions and messages) runs on the UI thread between the worker's steps; the worker reports
// each row to the progress window and stops after the row during which Cancel was pressed.
void deleteRowsOnWorker(Postep progress, TADOStoredProc *check, TADOStoredProc *remove, int count,
    const std::function<void(int row)> &deleteRow);

} // namespace ramka
