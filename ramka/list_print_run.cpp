/*
 * Runs a list's print from its controls, from choosing the columns to telling the engine's answer.
 * choosePrintColumns fills the frame's rows through loadPrintChoice, shows the chooser over them,
 * and then stores or deletes the user's choice in ust_form. runListPrint turns either those rows
 * or the grid's visible columns into column descriptions, and passes the job and a row writer to
 * runPrintJob. In the rows a stan of 2 means ticked and 0 unticked, and their order is the print
 * order.
 */
#include "ramka/list_print_run.h"

#include "ramka/frame_parts.h"
#include "ramka/ramka_services.h"
#include "ramka/summary_row.h"

#include "contract/exports.h"
#include "funkcje/host_library.h"
#include "platform/rtl/hostpath.h"
#include "platform/vdx/vdxdbgrid.h"

namespace ramka {

namespace {

// A text as an SQL literal.
QString literal(const QString &text)
{
    // Doubling the quotes keeps a name such as O'Neil inside its literal: 'O''Neil'. The text is
    // copied first because replace changes the string it is called on.
    return QLatin1Char('\'') + QString(text).replace(QLatin1String("'"), QLatin1String("''"))
        + QLatin1Char('\'');
}

// Begins with " AND " so that it can follow another condition. The typ condition keeps these
// statements off the other kinds of rows in ust_form.
QString choiceCondition(const PrintChoiceKey &key)
{
    return QStringLiteral(" AND typ = 'columns' AND formularz = ") + literal(key.form)
        + QStringLiteral(" AND id_u = ") + literal(key.user);
}

} // namespace

// Appends to rows without clearing them, so the caller must pass an empty deque.
bool loadPrintChoice(
    const PrintChoiceKey &key, TDBGridColumns *columns, std::deque<PrintColumn> &rows)
{
    std::deque<PrintColumn> stored;
    {
        TADOQuery q(nullptr);
        q.SetConnection(key.database);
        // Set before the text: a colon inside a quoted form name would otherwise be parsed as a
        // parameter.
        q.SetParamCheck(false);
        q.SQL()->SetText(
            QStringLiteral("SELECT nazwa, napis FROM [dbo].ust_form WHERE nazwa <> 'check'")
            + choiceCondition(key) + QStringLiteral(" ORDER BY kolejnosc"));
        OtworzDataSet(&q, false);
        // A query that did not open leaves stored empty, and the grid's columns are offered below.
        // For these rows napis holds the width savePrintChoice wrote, not a caption; text that is
        // no number reads as 0.
        if (q.Active())
            for (q.First(); !q.Eof(); q.Next())
                stored.emplace_back(2, QString(),
                    q.FieldByName(QStringLiteral("napis"))->AsString().toInt(),
                    q.FieldByName(QStringLiteral("nazwa"))->AsString());
    }
    if (!stored.empty()) {
        // The stored columns in their order, then the grid's others unticked. A stored column
        // the list no longer has (an upgrade removed it) is left out: it has nothing to print.
        std::deque<PrintColumn> fromGrid;
        for (int i = 0; i < columns->Count(); ++i)
            fromGrid.emplace_back(
                0, columns->Items(i)->Title()->Caption(), 0, columns->Items(i)->FieldName());
        std::deque<PrintColumn> chosen;
        for (PrintColumn &s : stored) {
            // The caption comes from the grid, the width from the store. Taking the match out of
            // fromGrid leaves there just the columns to add unticked, and drops a field stored
            // twice. Stored B, A over a grid of A, B, C gives B, A ticked, then C unticked. The
            // erase invalidates the iterator, hence the break.
            for (auto it = fromGrid.begin(); it != fromGrid.end(); ++it)
                if (it->pole == s.pole) {
                    s.napis = it->napis;
                    fromGrid.erase(it);
                    chosen.push_back(s);
                    break;
                }
        }
        // With none of them left the choice would print nothing: the grid's columns are offered.
        if (!chosen.empty()) {
            for (const PrintColumn &c : chosen)
                rows.push_back(c);
            for (const PrintColumn &g : fromGrid)
                rows.push_back(g);
            return true;
        }
    }
    for (int i = 0; i < columns->Count(); ++i) {
        TColumn *c = columns->Items(i);
        rows.emplace_back(c->Visible() ? 2 : 0, c->Title()->Caption(),
            c->Width() < 1 ? 0 : c->Width(), c->FieldName());
    }
    return false;
}

void savePrintChoice(const PrintChoiceKey &key, const std::deque<PrintColumn> &rows)
{
    // All statements go out as one batch, in order: the marker if it is missing, the removal of
    // the old columns, then the new ones. The removal must come before the insert, or it would
    // delete the new rows too.
    const QString condition = choiceCondition(key);
    // The marker row, then the chosen columns in their order. A choice without a printed row
    // stores no column row.
    QString sql = QStringLiteral("INSERT INTO [dbo].ust_form(nazwa,typ,formularz,id_u) SELECT "
                                 "'check','columns',")
        + literal(key.form) + QLatin1Char(',') + literal(key.user)
        + QStringLiteral(" WHERE NOT EXISTS (SELECT nazwa FROM [dbo].ust_form WHERE nazwa = "
                         "'check'")
        + condition + QStringLiteral(");")
        + QStringLiteral(" DELETE FROM [dbo].ust_form WHERE nazwa <> 'check'") + condition
        + QLatin1Char(';');
    QStringList chosen;
    // The position counts unticked rows as well: ticked, unticked, ticked stores 0 and 2. The gap
    // does no harm, since loading uses the number just for sorting.
    for (size_t m = 0; m < rows.size(); ++m) {
        const PrintColumn &d = rows[m];
        if (d.stan == 2)
            chosen << QStringLiteral(" SELECT ") + literal(d.pole) + QLatin1Char(',')
                    + literal(QString::number(d.szerokosc)) + QStringLiteral(",'columns',")
                    + literal(key.form) + QLatin1Char(',') + literal(QString::number(m))
                    + QLatin1Char(',') + literal(key.user);
    }
    // With nothing ticked the INSERT would have no SELECT and be invalid SQL. The old column rows
    // are gone by then, so the next load falls back to the grid's columns.
    if (!chosen.isEmpty())
        sql += QStringLiteral(
                   " INSERT INTO [dbo].ust_form(nazwa,napis,typ,formularz,kolejnosc,id_u)")
            + chosen.join(QStringLiteral(" UNION ALL"));
    WykonajSQL(sql, key.database);
}

void deletePrintChoice(const PrintChoiceKey &key)
{
    // Cuts the five characters of the leading " AND ", so this number must change with the start
    // of choiceCondition.
    WykonajSQL(QStringLiteral("DELETE FROM [dbo].ust_form WHERE ") + choiceCondition(key).mid(5),
        key.database);
}

int measurePrintWidth(TDataSet *dataSet, TDBGridColumns *columns, const PrintColumn &row)
{
    TCanvas measure;
    int width = 0;
    const int column = columnOfField(columns, row.pole, true);
    if (column >= 0) {
        measure.Font()->SetName(QStringLiteral("Arial"));
        measure.Font()->SetSize(11);
        width = measure.TextWidth(columns->Items(column)->Title()->Caption());
    }
    measure.Font()->SetName(QStringLiteral("Arial"));
    measure.Font()->SetSize(9);
    // Every loaded row counts, whatever the filters show.
    TField *field = dataSet->FindField(row.pole);
    // Reads the row store directly, so the list's current record does not move. A closed data set
    // or an unknown column gives -1, and the title alone decides the width.
    const ado::RowStore &rows = dataSet->Rows();
    const int c = dataSet->Active() ? rows.columnIndex(row.pole) : -1;
    if (field && c >= 0) {
        auto *date = qobject_cast<TDateTimeField *>(field);
        for (int r = 0; r < rows.rowCount(); ++r) {
            if (rows.type(c, r) == ado::CellType::Null)
                continue;
            const Variant v = ado::cellValue(rows, c, r, field->DataType());
            if (date) {
                // Dates all have one length: the first one is measured.
                const QString format = date->DisplayFormat();
                width = std::max(width,
                    measure.TextWidth(format.isEmpty() ? DateTimeToStr(v.toDateTime())
                                                       : FormatDateTime(format, v.toDateTime())));
                break;
            }
            width = std::max(width, measure.TextWidth(v.toString()));
        }
    }
    // A widest text of 120 gives 130, one of 795 is cut to 800, and with nothing to measure the
    // width is 10.
    return std::min(width + 10, 800);
}

int choosePrintColumns(ListFrameParts &parts, const PrintChoiceKey &key, TDBGridColumns *columns)
{
    TDataSet *dataSet = parts.Lista;
    std::deque<PrintColumn> &rows = parts.WierszeWydruku;
    rows.clear();
    const bool own = loadPrintChoice(key, columns, rows);
    auto *chooser = new TPrintColumnChooser(Application, rows,
        [=](const PrintColumn &row) { return measurePrintWidth(dataSet, columns, row); });
    // Frees the chooser on every way out, also when Choose throws; OwnChoice is read before that.
    struct Free
    {
        TForm *form;
        ~Free() { vcl::Free(form); }
    } free { chooser };
    // A result of 3 touches nothing in the database, so an earlier stored choice survives a
    // cancelled chooser.
    const int result = chooser->Choose(own) ? (chooser->OwnChoice() ? 1 : 2) : 3;
    if (result == 1)
        savePrintChoice(key, rows);
    else if (result == 2)
        deletePrintChoice(key);
    return result;
}

// Walks the same source in the same order as the loops in runListPrint, but leaves the row-check
// fields in.
QStringList printedFields(const ListPrintRequest &r)
{
    QStringList fields;
    if (r.chosen) {
        for (const PrintColumn &w : *r.rows)
            if (w.stan != 0)
                fields << w.pole;
    } else {
        for (int i = 0; i < r.columns->Count(); ++i)
            if (r.columns->Items(i)->Visible())
                fields << r.columns->Items(i)->FieldName();
    }
    return fields;
}

void runListPrint(const ListPrintRequest &r)
{
    const auto unavailable = [&r](const QString &key) {
        Komunikat(r.owner, PobierzTekstZasobu(key), MB_OK | MB_ICONWARNING);
    };
    const QString report = rtl::HostPath(QStringLiteral("dane\\Raporty\\SYS_R.rpt"));
    if (!FileExists(report)) {
        unavailable(QStringLiteral("Resstrings_IDS_Brak_definicji_wydruku_listy"));
        return;
    }
    HMODULE engine = PobierzUchwytDLL(funkcje::programFolder() + QStringLiteral("repengine.dll"));
    auto run = engine ? contract::Resolve(engine, contract::repengine::run_crystal_ext) : nullptr;
    if (!run) {
        unavailable(QStringLiteral("Resstrings_IDS_Brak_modulu_raportow"));
        return;
    }

    // The columns: the chooser's rows or the grid's visible columns, with the summary row's text.
    std::vector<PrintSource> sources;
    // The summary callback is optional, and calling an empty std::function would throw.
    const auto summary
        = [&r](const QString &field) { return r.summary ? r.summary(field) : QString(); };
    // A check box prints as its yes or no word, whatever its field holds.
    const auto numeric = [&r](const QString &field) {
        return qobject_cast<TNumericField *>(r.dataSet->FindField(field))
            && !r.texts.checkBoxFields.contains(field, Qt::CaseInsensitive);
    };
    if (r.chosen) {
        for (const PrintColumn &w : *r.rows) {
            if (w.stan == 0 || isRowCheckField(w.pole))
                continue;
            // A chosen column the list no longer has fails the print.
            TColumn *c = r.columns->Items(columnOfField(r.columns, w.pole, true));
            sources.push_back({ w.pole, w.napis, w.szerokosc, uint8_t(c->Alignment()),
                summary(w.pole), numeric(w.pole) });
        }
    } else {
        for (int i = 0; i < r.columns->Count(); ++i) {
            TColumn *c = r.columns->Items(i);
            if (c->Visible() && !isRowCheckField(c->FieldName()))
                sources.push_back({ c->FieldName(), c->Title()->Caption(), c->Width(),
                    uint8_t(c->Alignment()), summary(c->FieldName()), numeric(c->FieldName()) });
        }
    }
    // Positions add up in twips: a first column 100 pixels wide starts at 155 and is 1554 wide,
    // and the next starts at 1740. Only pola is moved out below, so fitCount can still be read for
    // the data fields.
    PrintColumns described = printColumns(sources, r.extraTitle);
    const crystal_param job = printJob(report, r.params, std::move(described.pola));

    const QString data = rtl::HostPath(QStringLiteral("dane\\Raporty\\SYS_R.xml"));
    const QStringList fields = printDataFields(printedFields(r), described.fitCount);
    // Runs inside runPrintJob once the lock is held and the data file is open, so a cancelled or
    // refused print never holds the list. The captures by reference hold because that call returns
    // before these locals go.
    const auto lines = [&](const ExportLine &line) {
        if (r.holdList)
            r.holdList();
        writePrintData(r.dataSet, fields, r.texts, line, r.exportValue);
    };
    const std::optional<QString> printed
        = runPrintJob(run, job, data, lines, r.tag, Application, r.modal, r.preview);
    // A print the user gave up waiting for says nothing more.
    if (!printed)
        return;
    // A lock or data file that could not be used arrives here as text too, and is told by the same
    // warning as an engine error.
    const QString &answer = *printed;
    // The engine's answer is told: a list without data, or why nothing was printed.
    if (answer == QLatin1String("NO_DATA"))
        Komunikat(r.owner, PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Brak_danych")),
            MB_OK | MB_ICONINFORMATION);
    else if (!answer.isEmpty())
        Komunikat(r.owner, answer, MB_OK | MB_ICONWARNING);
}

} // namespace ramka
