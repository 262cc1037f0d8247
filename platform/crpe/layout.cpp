/*
 * Lays a report definition out into pages of drawing operations, with rows taken from an SQL query
 * or an XML data file. runReport() builds an Engine, whose run() parses the formulas, reads the
 * main report's rows and goes through the layout once to count the pages. The engine then stays in
 * the Result as its layout, and lay() repeats the same pass over the rows already held, handing
 * the wanted pages to a sink. A pass goes from body(), which walks rows and groups, to band(),
 * which breaks pages and places objects; a sub-report runs through the same methods and shares the
 * page, the vertical position and the shared variables with its parent. Formulas come back to the
 * engine through Context, so the current row of a Report must be right before anything is
 * evaluated.
 */
#include "platform/crpe/layout.h"

#include "platform/ado/adodb.h"
#include "platform/ado/errors.h"
#include "platform/crpe/formula.h"
#include "platform/crpe/xml_rows.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cmath>
#include <deque>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace crpe {

namespace {

// Rows of one data source.
struct DataSet
{
    QStringList columns;          // lower-case names
    QHash<QString, int> index;    // lower-case name -> column
    std::deque<Value> cells; // query rows, row after row, one Value per column
    std::unique_ptr<XmlRows> xml; // or a data file's rows, read where they lie
    int rowCount = 0;

    // With a data file the row count is its reader's; rowCount counts query rows and stays 0 then.
    int count() const { return xml ? xml->count() : rowCount; }
    bool empty() const { return count() == 0; }
    // Does no range check: callers test the row against count() and the column against -1 first. A
    // data file's values come out as strings, whatever type the definition gives the field.
    Value cell(int row, int column) const
    {
        if (xml)
            return Value::string(xml->text(row, column));
        // Row-major: with 3 columns, row 2 and column 1 is cell 2 * 3 + 1 = 7. The casts come
        // before the multiplication, so the product is not limited to int.
        return cells[size_t(row) * size_t(columns.size()) + size_t(column)];
    }
    // Leaves the column names and their index alone; setColumns() replaces those when the next
    // data are read.
    void clear()
    {
        cells.clear();
        xml.reset();
        rowCount = 0;
    }

    // Gives -1 for an unknown name. The table part is ignored here, so "{orders.Total}" and
    // "{items.Total}" both look up "total"; otherTable() is what tells tables apart.
    int column(const QString &reference) const
    {
        // "{t.f}", "t.f" or "f": the field part decides.
        const QString r = bareReference(reference);
        const qsizetype dot = r.lastIndexOf(QLatin1Char('.'));
        const QString name = (dot >= 0 ? r.mid(dot + 1) : r).trimmed().toLower();
        return index.value(name, -1);
    }

    // A field reference without its braces: "{t.f}" -> "t.f".
    static QString bareReference(const QString &reference)
    {
        if (reference.startsWith(QLatin1Char('{')) && reference.endsWith(QLatin1Char('}')))
            return reference.mid(1, reference.size() - 2);
        return reference;
    }
};

// Turns a query's cell into a formula value. Empty and null both become Null, so formulas see no
// difference between them.
Value fromVariant(const Variant &v)
{
    switch (v.VarType()) {
    case varEmpty:
    case varNull:
        return Value();
    case varBoolean:
        return Value::boolean(v.toDouble() != 0);
    case varDate: {
        const double d = v.toDateTime().Val;
        // A whole number of days is a plain date and a fraction makes it a date-time: 45000 prints
        // without a time, 45000.5 with 12:00:00.
        return Value::date(d, d != std::floor(d));
    }
    case varOleStr:
    case varString:
    case varUString:
        return Value::string(v.toString());
    // Whatever is not listed above is taken as a number.
    default:
        return Value::number(v.toDouble());
    }
}

// DateType 2 builds the date from the format's own parts; 1 takes the long system format when
// there is one; anything else takes the short one, with dd.MM.yyyy when that is empty.
QString formatDate(const TCrpeDateFormat &f, double days, bool withTime)
{
    QString s;
    if (f.DateType() != 2) {
        const QString fmt = f.DateType() == 1 && !FormatSettings.LongDateFormat.isEmpty()
                                    ? FormatSettings.LongDateFormat
                                    : (FormatSettings.ShortDateFormat.isEmpty() ? QStringLiteral("dd.MM.yyyy")
                                                                                : FormatSettings.ShortDateFormat);
        s = FormatDateTime(fmt, TDateTime(days));
    } else {
        int y = 0, m = 0, d = 0;
        fromDays(days, y, m, d);
        // Format 0 gives two digits (2005 becomes "05"), 2 leaves the year out, any other value
        // prints it in full.
        const QString ys = f.YearFormat() == 0 ? QStringLiteral("%1").arg(y % 100, 2, 10, QLatin1Char('0'))
                           : f.YearFormat() == 2 ? QString()
                                                 : QString::number(y);
        // Month formats other than 1 (two digits) and 4 (left out) print the plain number.
        const QString ms = f.MonthFormat() == 1 ? QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'))
                           : f.MonthFormat() == 4 ? QString()
                                                  : QString::number(m);
        const QString ds = f.DayFormat() == 1 ? QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0'))
                           : f.DayFormat() == 2 ? QString()
                                                : QString::number(d);
        QString a, b, c;
        // Order 0 is year, month, day; 2 is month, day, year; any other value is day, month, year.
        if (f.Order() == 0) {
            a = ys; b = ms; c = ds;
        } else if (f.Order() == 2) {
            a = ms; b = ds; c = ys;
        } else {
            a = ds; b = ms; c = ys;
        }
        // The separators are written even when the part beside them is left out, so a format that
        // drops a part has to have its separators emptied too.
        s = f.PrefixSeparator() + a + f.FirstSeparator() + b + f.SecondSeparator() + c
            + f.SuffixSeparator();
    }
    if (withTime) {
        const double frac = days - std::floor(days);
        // Rounded, not cut: a time of day is seldom an exact binary fraction, and cutting could
        // show one second less. A fraction of 0.75 gives 64800 seconds, printed as 18:00:00.
        const int secs = int(std::lround(frac * 86400));
        s += QStringLiteral(" %1:%2:%3")
                     .arg(secs / 3600, 2, 10, QLatin1Char('0'))
                     .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(secs % 60, 2, 10, QLatin1Char('0'));
    }
    return s;
}

bool numericType(int valueType)
{
    // The range test relies on the integer types standing together in the enum between fvInt8s and
    // fvInt32u; a type put between them becomes an integer here and in formatValue().
    return (valueType >= fvInt8s && valueType <= fvInt32u) || valueType == fvNumber
        || valueType == fvCurrency;
}

// An empty text with room on the page stays as an empty cell: the text exports write one cell
// per placed object, so a row with a missing value keeps its values under their captions. A
// place of no width shows nothing and is no column.
bool holdsCell(const Op &op)
{
    return op.w > 0;
}

// The field's format applies to numbers and dates. Strings go out as they are and Null becomes an
// empty text, which object() then keeps or drops by holdsCell().
QString formatValue(const Value &v, TCrpeFieldFormat &f, int valueType)
{
    switch (v.type) {
    case Value::Null:
        return QString();
    case Value::String:
        return v.str;
    case Value::Number: {
        // An integer field shows no decimals, whatever its number format says.
        const bool integral = valueType >= fvInt8s && valueType <= fvInt32u;
        return toText(v, integral ? 0 : f.Number()->DecimalPlaces(), f.Number()->UseThousandsSeparators());
    }
    case Value::Date:
        return formatDate(*f.Date(), v.num, false);
    case Value::DateTime:
        return formatDate(*f.Date(), v.num, true);
    case Value::Bool:
        return toText(v);
    }
    return QString();
}

class Engine;

// What formulas see: the current row of the report being laid out.
class Context : public FormulaContext
{
public:
    // Both pointers are borrowed and set by prepare(). The context lives inside the Report it
    // points to, so a Report must not be copied or moved once it is prepared.
    Engine *engine = nullptr;
    struct Report *report = nullptr;
    Value field(const QString &reference) override;
    Value previousField(const QString &reference) override;
    Value parameter(const QString &name) override;
    Value formula(const QString &name) override;
    double now() override;
};

// One (sub-)report while it is laid out.
struct Report
{
    ReportDef *def = nullptr;
    // Null for the main report. parameter() climbs this chain for values and m_mainReport() climbs
    // it for the page's margins, headers and footers.
    Report *parent = nullptr;
    DataSet data;
    // -1 while there are no rows. body() sets it back by one while it lays the footers of a group
    // that has ended.
    int row = -1; // current row
    // The name is the sub-report's parameter; the value was read from the parent's row when the
    // sub-report was started.
    std::vector<std::pair<QString, Value>> linked; // parameter values from the parent row
    QHash<QString, int> formulaIndex; // lower-case name -> formulas
    std::vector<Formula> formulas;
    // Indexes of the formulas now being evaluated, the innermost last.
    std::vector<int> evaluating;      // formula recursion guard
    // From a reference as written to its column, or to -1 or kOtherTable, so that failed lookups
    // are remembered too. Valid for one reading of the data.
    QHash<QString, int> columnCache;
    std::vector<int> placedColumn; // column of each placed field once looked up, or kUnknown
    // Each placed field's operation as a pass taking a data file's bytes lays it, less its
    // band's top: its box, look and kind do not change within a pass. Made as first needed.
    std::vector<Op> utf8Ops;
    // Parallel to utf8Ops: 1 where the operation has been made in this pass.
    std::vector<uint8_t> utf8Made;
    Context ctx;
};

// The same -1 that DataSet::column() gives for a missing name, so one test for column >= 0 covers
// "not looked up" and "not found".
constexpr int kUnknown = -1;
// How an error names what was evaluated: a formula by its name, or a reference as written
// ("{@name}" a formula, "{t.f}" a field).
QString evaluated(const QString &what)
{
    // Must come before the test for a plain "{", which a formula reference would pass as well.
    if (what.startsWith(QLatin1String("{@")))
        return QStringLiteral("formula ") + what;
    if (what.startsWith(QLatin1Char('{')))
        return QStringLiteral("field ") + what;
    return QStringLiteral("formula {@%1}").arg(what);
}

// The formula `what` names as evaluated() takes it; "" for a field.
QString formulaName(const QString &what)
{
    // For "{@sum}", 6 characters long, this takes 6 - 3 = 3 characters from position 2: "sum".
    if (what.startsWith(QLatin1String("{@")) && what.endsWith(QLatin1Char('}')))
        return what.mid(2, what.size() - 3);
    return what.startsWith(QLatin1Char('{')) ? QString() : what;
}

// The column of a field whose table is not the report's.
constexpr int kOtherTable = -2;

// The table a field reference names when the report's data are another table's, else "". A
// data file keeps any field a report reads, so without this a field of a table the report does
// not have would print empty.
QString otherTable(const ReportDef &def, const QString &reference)
{
    const QString bare = DataSet::bareReference(reference);
    const qsizetype dot = bare.lastIndexOf(QLatin1Char('.'));
    // With no table in the reference, or none in the definition, there is nothing to compare and
    // the field is taken as the report's own.
    if (dot < 0 || def.tableName.isEmpty())
        return {};
    // With the definition's table "orders", "{Orders.id}" gives "" and "{items.id}" gives "items".
    // The table is all that stands before the last dot.
    const QString table = bare.left(dot).trimmed();
    return table.compare(def.tableName, Qt::CaseInsensitive) == 0 ? QString() : table;
}

// The name in a special's text that is a formula's value ("{@tl_strona}"), or "".
QString formulaNamed(const QString &text)
{
    // Unlike formulaName(), plain text gives "" here, since a special's text may simply be a
    // pattern to print.
    if (text.startsWith(QLatin1String("{@")) && text.endsWith(QLatin1Char('}')))
        return text.mid(2, text.size() - 3);
    return QString();
}

// Pages laid out past the last one asked for end the pass.
struct StopLayout
{
};

// The state of one job's layout. The main report, its rows, the parsed hyperlinks and the loaded
// pictures stay between passes, while pass() and startPage() reset what belongs to a pass or a
// page. The owner and the job are borrowed and must outlive the engine.
class Engine : public Layout
{
public:
    Engine(TCrpe *owner, Job &job) : m_owner(owner), m_job(job) {}

    // Reads the data and counts the pages in a pass that keeps none.
    std::unique_ptr<Result> run()
    {
        auto result = std::make_unique<Result>();
        // Stays valid after run() returns: moving the unique_ptr does not move the Result, and
        // runReport() gives the engine to that same Result.
        m_result = result.get();
        ReportDef &def = *m_job.report;
        m_result->title = def.title;
        const bool landscape = def.orientation == crpeLandscape;
        // A landscape page takes the paper's height as its width and the other way round.
        m_result->pageWidth = landscape ? def.paperHeight : def.paperWidth;
        m_result->pageHeight = landscape ? def.paperWidth : def.paperHeight;
        m_result->fonts = def.fonts;
        // For example, a page 1000 wide with margins of 50 and 50 and a design width of 850 leaves
        // a stretch of 50; a narrower page makes it negative. It must be set before
        // detailColumns(), whose boxes already apply it.
        m_stretch = m_result->pageWidth - def.marginLeft - def.marginRight - def.designWidth;
        m_result->detailColumns = detailColumns(def);

        m_main = std::make_unique<Report>();
        Report &main = *m_main;
        prepare(main, def, nullptr);
        // The probe is thrown away; subreport() prepares a new Report each time one is placed.
        // Doing it here makes a bad formula or a parameter without a value fail before the data
        // are read.
        for (auto &sub : def.subreports) {
            Report probe;
            prepare(probe, *sub, &main); // parses the sub-report's formulas before any output
        }
        // Needs prepare() first: the columns kept of a data file come in part from the parsed
        // formulas, and an SQL text takes its parameters from the checked definition.
        read(main);
        m_result->rowCount = int(main.data.count());
        m_result->noData = def.dataKind != DataKind::None && main.data.empty();
        // No page number is both at least the largest int and at most -1, so m_keep stays false
        // throughout and the null sink is never called.
        pass(std::numeric_limits<int>::max(), -1, nullptr);
        // m_page is the zero-based number of the last page begun. A report without rows still
        // begins one page, so the count is at least 1.
        m_result->pages = m_page + 1;
        return result;
    }

    // Can be called again and again, but after run(): with Headers::Once the last page is
    // recognised by the page count run() stored. The two settings hold for this pass alone.
    void lay(int from, int to, const std::function<bool(const Page &)> &sink, Headers headers,
        Fields fields) override
    {
        m_headersOnce = headers == Headers::Once;
        m_utf8Fields = fields == Fields::Utf8;
        pass(from, to, &sink);
        m_headersOnce = false;
        m_utf8Fields = false;
    }

    // Looks first among the values linked from the parent's row, then in the report's own
    // parameters, then in those of its parents, going up. Names compare without regard to case.
    Value parameter(Report &r, const QString &name)
    {
        // Names with or without their '@', compared in place: formulas ask on every page.
        const auto bare = [](QStringView n) { return n.startsWith(u'@') ? n.mid(1) : n; };
        const QStringView bareName = bare(name);
        for (const auto &l : r.linked)
            if (l.first.compare(name, Qt::CaseInsensitive) == 0
                || (l.first.startsWith(u'@')
                    && QStringView(l.first).mid(1).compare(bareName, Qt::CaseInsensitive) == 0))
                return l.second;
        // In a sub-report a parameter without a value is passed over, so that the parent's
        // parameter of the same name can answer. In the main report it is taken as it is, and
        // parameterValue() is told that it has no value.
        for (Report *x = &r; x; x = x->parent)
            for (auto &p : x->def->params) {
                const QString pn = p->Name();
                if (bare(pn).compare(bareName, Qt::CaseInsensitive) == 0
                    && (p->HasCurrentValue() || !x->parent))
                    return parameterValue(p->ValueType(), p->CurrentValue(), p->HasCurrentValue());
            }
        // Thrown and not failed at once, since the callers know whether to report it as a formula,
        // an SQL text or a placed parameter.
        throw FormulaError(QStringLiteral("no parameter %1").arg(name));
    }

    // Reads a field at a given row, which need not be the current one: previousField() asks for
    // the row before and graph() goes through them all.
    Value field(Report &r, const QString &reference, int row)
    {
        auto it = r.columnCache.find(reference);
        int c = it != r.columnCache.end() ? *it : -1;
        if (it == r.columnCache.end()) {
            c = otherTable(*r.def, reference).isEmpty() ? r.data.column(reference) : kOtherTable;
            r.columnCache.insert(reference, c);
        }
        if (c < 0) {
            // With no data source or no rows, an unknown field is Null and not an error, so an
            // empty report still prints its headers and footers.
            if (r.def->dataKind == DataKind::None || r.data.empty())
                return Value();
            const QString bare = DataSet::bareReference(reference);
            if (c == kOtherTable) {
                const QString table = otherTable(*r.def, reference);
                FormulaError e(
                    QStringLiteral("no table %1 in the data for the field {%2}").arg(table, bare));
                e.missingField = bare;
                e.missingTable = table;
                throw e;
            }
            FormulaError e(QStringLiteral("no field {%1} in the data").arg(bare));
            e.missingField = bare;
            throw e;
        }
        // Row -1 arises when the data are empty and when the first row asks for its previous
        // value; both read as Null.
        if (row < 0 || row >= r.data.count())
            return Value();
        return r.data.cell(row, c);
    }

    double now() const { return m_now; }

    // Evaluates by name at each request and keeps no result, so a formula that sets a variable
    // sets it again each time it is placed or referred to.
    Value formula(Report &r, const QString &name)
    {
        const int i = r.formulaIndex.value(name.toLower(), -1);
        if (i < 0)
            throw FormulaError(QStringLiteral("no formula {@%1}").arg(name));
        // If a refers to b and b to a, the list holds a and b when a is asked for again, and this
        // raises an error where the recursion would otherwise not end.
        if (std::find(r.evaluating.begin(), r.evaluating.end(), i) != r.evaluating.end())
            throw FormulaError(QStringLiteral("formula {@%1} refers to itself").arg(name));
        r.evaluating.push_back(i);
        try {
            Value v = r.formulas[size_t(i)].evaluate(r.ctx);
            r.evaluating.pop_back();
            return v;
        } catch (...) {
            // Popped on failure too, so the guard does not hold a formula that is no longer
            // running.
            r.evaluating.pop_back();
            throw;
        }
    }

private:
    [[noreturn]] void fail(int no, const QString &text) { m_owner->fail(no, text); }

    // A picture or data file a definition names, in the definition's folder: a definition is
    // anyone's to write there, what lies beyond that folder is not its to read. An absolute path,
    // a ".." or a link out of the folder fails the job.
    QString fileInFolder(const QString &folder, const QString &file)
    {
        const QString native = rtl::NativePath(file);
        const QString path = QDir(folder).filePath(native);
        // Judges the name as text. Any ".." part is refused, even in "a/../b.png", which would end
        // inside the folder.
        bool inside = QDir::isRelativePath(native)
            && !native.split(QLatin1Char('/')).contains(QLatin1String(".."));
        const QFileInfo target(path);
        // What exists is judged by where it really lies. A link to nothing has no canonical path
        // and so fails here; a name that does not exist passes, and its absence shows when the
        // file is opened.
        if (inside && (target.exists() || target.isSymLink())) {
            const QString root = QFileInfo(folder).canonicalFilePath();
            const QString real = target.canonicalFilePath();
            // The added slash matters: without it the folder "/data/rep" would also match
            // "/data/report/x.png".
            inside = !root.isEmpty() && real.startsWith(root + QLatin1Char('/'));
        }
        if (inside)
            return path;
        TCrpeErrorCause cause;
        cause.kind = TCrpeErrorCause::OutsideFolder;
        cause.report = QFileInfo(rtl::NativePath(m_owner->ReportName())).fileName();
        cause.file = file;
        m_owner->fail(crpeBadDefinition,
            QStringLiteral("The report \"%1\" names the file \"%2\" outside its folder \"%3\".")
                .arg(cause.report, file, folder),
            QString(), cause);
    }

    // A formula error of `what`, with what it is about as data; `formula` is "" for a field.
    [[noreturn]] void failFormula(
        const FormulaError &e, const QString &what, const QString &formula)
    {
        TCrpeErrorCause cause;
        // The table is tested first because field() sets the missing field as well when the table
        // is missing.
        cause.kind = !e.missingTable.isEmpty() ? TCrpeErrorCause::MissingTable
            : !e.missingField.isEmpty()        ? TCrpeErrorCause::MissingField
            : !formula.isEmpty()               ? TCrpeErrorCause::Formula
                                               : TCrpeErrorCause::None;
        cause.field = e.missingField;
        cause.table = e.missingTable;
        cause.formula = formula;
        m_owner->fail(crpeFormulaError, QStringLiteral("Error in %1: %2.").arg(what, e.text),
            QString(), cause);
    }

    // One layout of every page; the pages [from, to] are built and handed to the sink, the
    // others only counted (their fields are read on the first row alone, for its errors).
    void pass(int from, int to, const std::function<bool(const Page &)> *sink)
    {
        Report &main = *m_main;
        m_from = from;
        m_to = to;
        m_sink = sink;
        m_page = -1;
        // One moment for the whole pass: reading the clock in local time costs a look at the
        // time zone, and every page's date is the print's.
        m_now = rtl::hooks::now().Val;
        // Each pass starts with no shared variables, as the counting pass did, so formulas that
        // count or add up give the same values again and do not go on from the last pass.
        m_shared.clear();
        main.utf8Ops.clear();
        main.utf8Made.clear();
        // Set before the first page begins, so that its header can show fields of the first row.
        main.row = main.data.empty() ? -1 : 0;
        // Run before the first page, so the report and page headers already find the shared
        // variables set.
        evaluateShared(main);
        try {
            startPage(main);
            body(main, true);
            // The last page ends here and not in band(), which ends a page only when another is
            // needed. This call or an earlier one throws StopLayout once no more pages are wanted.
            endPage(main);
        } catch (const StopLayout &) { }
        // Gives back the room of the page, which startPage() keeps from one page to the next.
        m_cur = Page();
    }

    std::vector<int> detailColumns(const ReportDef &def) const
    {
        // The left edges of the detail texts, sorted and without doubles: fields at 300, 50 and
        // 300 give 50 and 300. Hidden sections and texts without width give no column.
        std::vector<int> columns;
        for (const SectionDef &s : def.sections) {
            if (s.area != QLatin1String("D") || !visible(s))
                continue;
            for (int idx : s.objects) {
                const Placed &p = def.placed[size_t(idx)];
                // Relies on the order of ObjKind: the kinds up to Special are the ones laid as
                // text, those after it are not.
                if (p.kind > ObjKind::Special)
                    continue; // not a text
                const Op op = placedBox(p, def.marginLeft, 0);
                if (holdsCell(op))
                    columns.push_back(op.x);
            }
        }
        std::sort(columns.begin(), columns.end());
        columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
        return columns;
    }

    // Expects a fresh Report, since the formulas are appended. It ties the context to the engine,
    // parses the formulas and checks the parameters, but reads no data.
    void prepare(Report &r, ReportDef &def, Report *parent)
    {
        r.def = &def;
        r.parent = parent;
        r.ctx.engine = this;
        r.ctx.report = &r;
        r.ctx.shared = &m_shared;
        for (auto &f : def.formulas) {
            try {
                // Kept in the order of def.formulas; evaluateShared() pairs the two lists by
                // position when it names a formula in an error.
                r.formulas.push_back(Formula::parse(f->FormulaText()));
            } catch (const FormulaError &e) {
                failFormula(e, QStringLiteral("formula {@%1}").arg(f->Name()), f->Name());
            }
            // Of two formulas whose names differ only in case, the later one answers to the name.
            r.formulaIndex.insert(f->Name().toLower(), int(r.formulas.size()) - 1);
        }
        // Parameters the report uses must have values (sub-reports may take them from links or
        // from the main report).
        const QString sqlText = def.sql.join(QLatin1Char('\n'));
        // A missing value is an error only when the parameter is used and no link or main report
        // supplies it. Unused parameters may stay without one.
        for (auto &p : def.params) {
            if (p->HasCurrentValue())
                continue;
            bool linked = std::any_of(def.links.begin(), def.links.end(),
                                      [&](const auto &l) { return l.second.compare(p->Name(), Qt::CaseInsensitive) == 0; });
            if (linked)
                continue;
            if (parent) {
                bool inMain = false;
                for (auto &mp : m_job.report->params)
                    if (mp->Name().compare(p->Name(), Qt::CaseInsensitive) == 0 && mp->HasCurrentValue())
                        inMain = true;
                if (inMain)
                    continue;
            }
            // Use is judged by searching the texts for "{?name}", so a mention inside a formula's
            // comment counts as a use too.
            const QString ref = QStringLiteral("{?") + p->Name() + QLatin1Char('}');
            bool used = def.dataKind == DataKind::Sql && sqlText.contains(ref, Qt::CaseInsensitive);
            for (auto &f : def.formulas)
                used = used || f->FormulaText().contains(ref, Qt::CaseInsensitive);
            for (const Placed &pl : def.placed)
                used = used || (pl.kind == ObjKind::Param && pl.ref == p->Name());
            if (used)
                fail(crpeParameterNoValue,
                     QStringLiteral("The parameter %1 has no value.").arg(p->Name()));
        }
    }

    TADOConnection *connection()
    {
        const QString cs = m_owner->Connect()->ConnectionString();
        if (m_owner->Connect()->ServerName().isEmpty())
            fail(crpeDatabaseError, QStringLiteral("The report is not logged on to a database."));
        // The job keeps its connection, so sub-reports do not log on again for each row. A changed
        // connection string makes a new one.
        if (!m_job.connection || m_job.connectedWith != cs) {
            auto c = std::make_unique<TADOConnection>();
            c->SetConnectionString(cs);
            c->SetLoginPrompt(false);
            try {
                c->Open();
            } catch (const vcl::Exception &e) {
                fail(crpeDatabaseError, QStringLiteral("Logon failed: %1").arg(e.Message));
            }
            // Stored only after Open() has succeeded, so a failed logon leaves the connection the
            // job had before.
            m_job.connection = std::move(c);
            m_job.connectedWith = cs;
        }
        return m_job.connection.get();
    }

    // The position in the list is the column number used everywhere else, so the names must come
    // in the order of the cells.
    void setColumns(DataSet &d, const QStringList &names)
    {
        d.columns.clear();
        d.index.clear();
        for (const QString &n : names) {
            // The size before the append is the new column's number. Of two equal names the later
            // wins the lookup: "ID", "Name", "id" gives id = 2 and name = 1, while all three stay
            // in the list so that cell() steps by the right row width.
            d.index.insert(n.toLower(), int(d.columns.size()));
            d.columns << n.toLower();
        }
    }

    // Drops the remembered columns together with the old rows, since a column number means nothing
    // for other data. A report without a data source is left empty.
    void read(Report &r)
    {
        ReportDef &def = *r.def;
        r.data.clear();
        r.columnCache.clear();
        r.placedColumn.clear();
        if (def.dataKind == DataKind::XmlFile)
            readXml(r);
        else if (def.dataKind == DataKind::Sql)
            readSql(r);
    }

    // Lower-case names of the fields a report reads: placed fields, formulas, groups, graphs and
    // its sub-reports' links. A data file keeps only these columns.
    QStringList referencedFields(Report &r)
    {
        QStringList names;
        auto add = [&](QString ref) {
            // A formula reference is no column; the fields that formula reads are added with the
            // parsed formulas below.
            if (ref.startsWith(QLatin1String("{@")))
                return;
            if (ref.startsWith(QLatin1Char('{')))
                ref = ref.mid(1, ref.size() - 2);
            // "Orders.Total" becomes "total". Without a dot lastIndexOf() gives -1, and the text
            // is taken from position 0.
            ref = ref.mid(ref.lastIndexOf(QLatin1Char('.')) + 1).trimmed().toLower();
            if (!ref.isEmpty() && !names.contains(ref))
                names << ref;
        };
        ReportDef &def = *r.def;
        for (auto &f : def.fields)
            add(f->Name());
        for (const Formula &f : r.formulas)
            for (const QString &ref : f.fields())
                add(ref);
        for (const QString &g : def.groups)
            add(g);
        for (auto &g : def.graphs) {
            add(g->Category());
            add(g->Value());
        }
        // A sub-report reads its link fields from this report's row, so they must be among the
        // columns kept here. Sub-reports are looked up in the main report's list, as subreport()
        // does.
        for (const Placed &p : def.placed)
            if (p.kind == ObjKind::Subreport)
                for (auto &s : m_job.report->subreports)
                    if (s->name == p.ref)
                        for (const auto &l : s->links)
                            add(l.first);
        // Parses the hyperlinks already here, so with a data file a bad one fails before a band of
        // this report is laid.
        for (const Placed &p : def.placed)
            if (!p.link.isEmpty())
                for (const QString &ref : linkFormula(p.link, QStringLiteral("hyperlink")).fields())
                    add(ref);
        return names;
    }

    void readXml(Report &r)
    {
        ReportDef &def = *r.def;
        const QString path = fileInFolder(def.folder, def.dataFile);
        // The job keeps the file it opened first: its rows are read from it as the layout
        // reaches them, and laying it out again (a print, an export, Refresh) reads those rows,
        // though the caller has removed the file or another has written one of that name since.
        auto kept = m_job.dataFiles.find(path);
        if (kept == m_job.dataFiles.end()) {
            auto opened = std::make_shared<QFile>(path);
            if (!opened->open(QIODevice::ReadOnly))
                fail(crpeDataFileMissing,
                    QStringLiteral("Cannot open the data file \"%1\".").arg(path));
            kept = m_job.dataFiles.emplace(path, std::move(opened)).first;
        }
        const std::shared_ptr<QFile> file = kept->second;
        // Must come before the reader is made, which is given these columns and answers by their
        // positions.
        setColumns(r.data, referencedFields(r));
        r.data.xml = std::make_unique<XmlRows>(file, def.rowElement, r.data.columns);
        QString error;
        // Broken XML fails here, before a band of this report is laid.
        if (!r.data.xml->index(&error))
            fail(crpeDataFileMissing,
                QStringLiteral("The data file \"%1\" is not readable XML: %2.").arg(path, error));
    }

    void readSql(Report &r)
    {
        ReportDef &def = *r.def;
        TADOConnection *c = connection();
        // {?@name} becomes a bound parameter.
        QString text = def.sql.join(QLatin1Char('\n'));
        // One entry for each place a parameter stands in the text, in order; a parameter named
        // twice is bound twice.
        std::vector<Value> values;
        QString out;
        for (qsizetype i = 0; i < text.size();) {
            if (text.mid(i, 2) == QLatin1String("{?")) {
                const qsizetype e = text.indexOf(QLatin1Char('}'), i);
                if (e < 0)
                    fail(crpeBadDefinition, QStringLiteral("Unterminated {?parameter} in the SQL text."));
                const QString name = text.mid(i + 2, e - i - 2).trimmed();
                try {
                    values.push_back(parameter(r, name));
                } catch (const FormulaError &err) {
                    fail(crpeBadDefinition, QStringLiteral("SQL text: %1.").arg(err.text));
                }
                // The value is already in the list, so numbering starts at 1: "a = {?@x} and b =
                // {?@y}" becomes "a = :crpe_p1 and b = :crpe_p2". Values are never pasted into the
                // text, so they need no quoting.
                out += QStringLiteral(":crpe_p%1").arg(values.size());
                i = e + 1;
                continue;
            }
            out += text[i++];
        }
        // Lives only for this method: the rows are copied out below, and later passes do not run
        // the query again.
        TADOQuery q;
        q.SetConnection(c);
        q.SQL()->SetText(out);
        for (size_t k = 0; k < values.size(); ++k) {
            // The k + 1 matches the numbers given while the text was rewritten.
            TParameter *p = q.Parameters()->ParamByName(QStringLiteral("crpe_p%1").arg(k + 1));
            const Value &v = values[k];
            switch (v.type) {
            case Value::Null:
                p->SetValue(Variant::NullValue());
                break;
            case Value::String:
                p->SetValue(Variant(v.str));
                break;
            case Value::Bool:
                p->SetValue(Variant(v.num != 0));
                break;
            case Value::Number:
                p->SetValue(Variant(v.num));
                break;
            case Value::Date:
            case Value::DateTime:
                p->SetValue(Variant(TDateTime(v.num)));
                break;
            }
        }
        try {
            q.Open();
            QStringList names;
            for (int i = 0; i < q.FieldCount(); ++i)
                names << q.Fields()->Fields(i)->FieldName();
            // The names are known only once the query is open. They must be set before cells are
            // read, since cell() works out positions from the number of columns.
            setColumns(r.data, names);
            const int n = q.FieldCount();
            for (q.First(); !q.Eof(); q.Next()) {
                for (int i = 0; i < n; ++i)
                    r.data.cells.push_back(fromVariant(q.Fields()->Fields(i)->Value()));
                ++r.data.rowCount;
            }
        } catch (const vcl::Exception &e) {
            // The caller may tell a query past its time limit from other failures.
            const auto *ole = dynamic_cast<const EOleException *>(&e);
            // The SQL state is that of the first error in the list, or empty when the exception
            // carries none.
            m_owner->fail(crpeDatabaseError,
                QStringLiteral("The report's query failed: %1").arg(e.Message),
                ole && !ole->Errors.empty() ? ole->Errors.front().SQLState : QString());
        }
    }

    // Run for what the formulas store; their values are dropped. They go in the definition's
    // order, so a later one can read what an earlier one set.
    void evaluateShared(Report &r)
    {
        for (size_t i = 0; i < r.formulas.size(); ++i)
            if (r.formulas[i].assignsShared())
                eval(r, [&] { return r.formulas[i].evaluate(r.ctx); }, r.def->formulas[i]->Name());
    }

    // Ends the job when f raises a FormulaError, naming `what` in the message. Errors of formulas
    // called inside f pass up to here, so the message names the outermost one. Other exceptions go
    // through untouched.
    template <class F>
    Value eval(Report &r, F &&f, const QString &what)
    {
        (void)r;
        try {
            return f();
        } catch (const FormulaError &e) {
            failFormula(e, evaluated(what), formulaName(what));
        }
    }

    // ---- pages ----

    int pfHeight(Report &r)
    {
        // Uses the same visible() test as band(), so the height kept free is the height the
        // footers take.
        int h = 0;
        for (const SectionDef &s : r.def->sections)
            if (s.area == QLatin1String("PF") && visible(s))
                h += s.data->height;
        return h;
    }

    // A hidden or zero-height section is passed over whole: its objects are not evaluated, so a
    // formula placed there sets nothing.
    static bool visible(const SectionDef &s) { return !s.data->suppress && s.data->height > 0; }

    // Resets the page and lays its headers, the report header first and on the first page only.
    // These bands do not flow: one that could break the page would start another page from inside
    // this method.
    void startPage(Report &main)
    {
        ++m_page;
        // The page range is zero-based and includes both ends.
        m_keep = m_page >= m_from && m_page <= m_to;
        m_cur.number = m_page;
        m_cur.ops.clear(); // keeps its room: pages of a list are alike
        m_cur.bands.clear();
        m_cur.links.clear();
        m_cur.graphs.clear();
        m_cur.utf8.clear();
        m_y = main.def->marginTop;
        // Room for the page footer is taken off at the start. A page 800 high with a bottom margin
        // of 40 and a footer of 30 lets bands reach down to 730.
        m_bottom = m_result->pageHeight - main.def->marginBottom - pfHeight(main);
        if (m_page == 0)
            for (const SectionDef &s : main.def->sections)
                if (s.area == QLatin1String("RH"))
                    band(main, s, false);
        for (const SectionDef &s : main.def->sections)
            if (s.area == QLatin1String("PH"))
                band(main, s, false);
    }

    void endPage(Report &main)
    {
        // The footer goes to the foot of the page wherever the rows ended, at the same height that
        // startPage() stored as m_bottom.
        m_y = m_result->pageHeight - main.def->marginBottom - pfHeight(main);
        for (const SectionDef &s : main.def->sections)
            if (s.area == QLatin1String("PF"))
                band(main, s, false);
        // A page goes to the sink only when it is complete. A sink that returns false, or the last
        // wanted page, ends the pass by exception, from however deep in groups and sub-reports the
        // page was ended.
        if (m_keep && (!(*m_sink)(m_cur) || m_page >= m_to))
            throw StopLayout();
    }

    // Lays the bands of a report's rows; `main` also lays the report footer's page break logic.
    void body(Report &r, bool isMain)
    {
        ReportDef &def = *r.def;
        const int groups = int(def.groups.size());
        std::vector<QString> keys(static_cast<size_t>(groups));
        // Gives pointers into the definition's sections, in their order. The area tells the use:
        // "GH1" and "GF1" are the header and footer of the outermost group, "D" the details.
        auto sectionsOf = [&](const QString &area) {
            std::vector<const SectionDef *> out;
            for (const SectionDef &s : def.sections)
                if (s.area == area)
                    out.push_back(&s);
            return out;
        };
        std::vector<std::vector<const SectionDef *>> gh(static_cast<size_t>(groups)), gf(static_cast<size_t>(groups));
        for (int g = 0; g < groups; ++g) {
            gh[size_t(g)] = sectionsOf(QStringLiteral("GH%1").arg(g + 1));
            gf[size_t(g)] = sectionsOf(QStringLiteral("GF%1").arg(g + 1));
        }
        const auto details = sectionsOf(QStringLiteral("D"));
        // startPage() lays the main report's header, so only a sub-report lays its own here, where
        // its rows begin.
        if (!isMain)
            for (const SectionDef *s : sectionsOf(QStringLiteral("RH")))
                band(r, *s, true);
        const int rows = r.data.count();
        for (int i = 0; i < rows; ++i) {
            r.row = i;
            // The outermost group whose key differs from the row before; the number of groups
            // means that none does.
            int changed = groups;
            for (int g = 0; g < groups; ++g) {
                const QString k = groupKey(r, def.groups[size_t(g)]);
                // With groups by country and city, going from PL/Gdynia to PL/Sopot gives changed
                // = 1, so only the city group ends. On the first row each group counts as changed,
                // so all headers are printed.
                if (i == 0 || k != keys[size_t(g)]) {
                    changed = std::min(changed, g);
                }
                keys[size_t(g)] = k;
            }
            // Footers belong to the rows just finished, so the row steps back while they are laid,
            // the innermost first. All groups inside the changed one end as well, even if their
            // own key is the same.
            if (i > 0 && changed < groups) {
                r.row = i - 1;
                for (int g = groups - 1; g >= changed; --g)
                    for (const SectionDef *s : gf[size_t(g)])
                        band(r, *s, true);
                r.row = i;
            }
            // Headers run from the outermost changed group inwards and already see the new row.
            // When nothing changed the loop does not run.
            for (int g = changed; g < groups; ++g)
                for (const SectionDef *s : gh[size_t(g)])
                    band(r, *s, true);
            for (const SectionDef *s : details)
                band(r, *s, true);
        }
        // No later row shows that the last groups have ended, so their footers are laid here. The
        // row stays on the last one for the report footer; without rows it stays at -1.
        if (rows > 0) {
            r.row = rows - 1;
            for (int g = groups - 1; g >= 0; --g)
                for (const SectionDef *s : gf[size_t(g)])
                    band(r, *s, true);
        }
        for (const SectionDef *s : sectionsOf(QStringLiteral("RF")))
            band(r, *s, true);
    }

    // Groups are compared by the text of their value, so two values that print alike fall into one
    // group.
    QString groupKey(Report &r, const QString &ref)
    {
        Value v;
        if (ref.startsWith(QLatin1String("{@")))
            v = eval(r, [&] { return formula(r, ref.mid(2, ref.size() - 3)); }, ref);
        else
            v = eval(r, [&] { return field(r, ref, r.row); }, ref);
        return toText(v);
    }

    // Lays one section at m_y and moves m_y past it. Flowing bands may end the page first; headers
    // and footers of the page stay where they are put.
    void band(Report &r, const SectionDef &s, bool flowing)
    {
        if (!visible(s))
            return;
        const int h = s.data->height;
        // With m_bottom at 730, a band of 20 at 720 would end at 740 and so moves to a new page. A
        // band at the very top is laid even if it is too tall, since a break there would leave an
        // empty page.
        if (flowing && m_y + h > m_bottom && m_y > m_pageTop()) {
            // A sub-report's bands share the main report's page, so a break in one prints the main
            // report's footer and header, with the main report's current row.
            endPage(*m_mainReport(r));
            startPage(*m_mainReport(r));
        }
        Page &page = m_cur;
        BandInstance b;
        b.section = s.data->name;
        b.area = s.area;
        b.page = m_page;
        // Taken after a possible page break, which empties the list. A band owns the operations
        // from first up to but not including last.
        b.first = uint32_t(page.ops.size());
        const int left = m_mainReport(r)->def->marginLeft;
        // A repeated header or footer is left without objects but keeps its height, so the pages
        // break where run() counted them. Sections that could set a variable are laid in full, or
        // later values would change.
        const bool empty = m_headersOnce
            && ((s.area == QLatin1String("PH") && m_page != 0)
                || (s.area == QLatin1String("PF") && m_page != m_result->pages - 1))
            && quiet(r, s);
        // On a page only counted, a band of texts, fields and rules past the first row does
        // nothing.
        const bool counted = !m_keep && r.row > 0 && inert(r, s);
        // Both sides of the choice in the loop below are const lists, so neither is copied.
        static const std::vector<int> kNone;
        std::vector<const Placed *> subs;
        // A data file's fields taken as bytes, the most of a list's rows, skip the general
        // path once each field's column is known.
        const bool bytes = m_keep && m_utf8Fields && r.data.xml && r.row >= 0
            && r.row < r.data.count() && !r.placedColumn.empty();
        for (int idx : empty || counted ? kNone : s.objects) {
            const Placed &p = r.def->placed[size_t(idx)];
            // Put off until this band is closed: a sub-report lays bands of its own and may start
            // a new page, which would mix them into this band's range or empty it.
            if (p.kind == ObjKind::Subreport) {
                subs.push_back(&p);
                continue;
            }
            // The first time, the column is still unknown and object() looks it up. When
            // utf8Field() gives false the field falls through to object() as well.
            if (bytes && p.kind == ObjKind::Field && r.placedColumn[size_t(idx)] >= 0
                && p.link.isEmpty() && utf8Field(r, p, size_t(idx), left))
                continue;
            object(r, p, left, m_y);
        }
        b.last = uint32_t(m_cur.ops.size());
        if (m_keep)
            m_cur.bands.push_back(std::move(b));
        m_y += h;
        // Laid from below this band, in the order the sub-reports stand in it.
        for (const Placed *p : subs)
            subreport(r, *p);
    }

    // Whether a formula changes nothing but its own value: it sets no variable itself or through
    // the formulas it refers to.
    bool quietFormula(Report &r, const QString &name)
    {
        std::vector<int> seen;
        const std::function<bool(const QString &)> quietOne = [&](const QString &n) {
            const int i = r.formulaIndex.value(n.toLower(), -1);
            // The list of formulas seen also ends the search when formulas refer to each other in
            // a circle. An unknown name counts as quiet because its error comes up when it is
            // evaluated.
            if (i < 0 || std::find(seen.begin(), seen.end(), i) != seen.end())
                return true; // an error, or seen already
            seen.push_back(i);
            const Formula &f = r.formulas[size_t(i)];
            if (f.assigns())
                return false;
            const QStringList refs = f.formulas();
            return std::all_of(refs.begin(), refs.end(), quietOne);
        };
        return quietOne(name);
    }

    // A special whose text is a formula's value that sets a variable ("page N of M" with a
    // translated pattern that counts): it is evaluated on pages only counted too.
    bool assigningSpecial(Report &r, const Placed &p)
    {
        if (p.kind != ObjKind::Special)
            return false;
        // Remembered by the address of the object in the definition, so the answer serves all
        // placements of a sub-report and all passes.
        const auto known = m_assigning.find(&p);
        if (known != m_assigning.end())
            return known->second;
        const QString name = formulaNamed(p.ref);
        const bool result = !name.isEmpty() && !quietFormula(r, name);
        m_assigning.emplace(&p, result);
        return result;
    }

    // Whether a section's objects change nothing but their own output: no sub-report, no
    // hyperlink, no formula that sets a variable itself or through the formulas it refers to,
    // placed or giving a graph its values.
    bool quiet(Report &r, const SectionDef &s)
    {
        // Remembered like m_assigning: the answer depends on the definition and its formulas, not
        // on the row.
        const auto known = m_quiet.find(&s);
        if (known != m_quiet.end())
            return known->second;
        bool result = true;
        for (int idx : s.objects) {
            const Placed &p = r.def->placed[size_t(idx)];
            const auto *graph
                = p.kind == ObjKind::Graph ? static_cast<TCrpeGraphsItem *>(p.item) : nullptr;
            if (p.kind == ObjKind::Subreport || !p.link.isEmpty()
                || (p.kind == ObjKind::Formula && !quietFormula(r, p.ref)) || assigningSpecial(r, p)
                || (graph && !quietGraph(r, *graph))) {
                result = false;
                break;
            }
        }
        m_quiet.emplace(&s, result);
        return result;
    }

    // A category or value that is a plain field gives the name "", which quietFormula() finds no
    // formula for and so takes as quiet.
    bool quietGraph(Report &r, const TCrpeGraphsItem &g)
    {
        return quietFormula(r, formulaNamed(g.Category()))
            && quietFormula(r, formulaNamed(g.Value()));
    }

    // Whether a section holds only texts, fields, specials that set no variable, lines and
    // boxes.
    bool inert(Report &r, const SectionDef &s)
    {
        // Names the same kinds for which object() returns at once on a counted page past the first
        // row. The two must agree, or the counting pass would skip work that the real pass does.
        const auto known = m_inert.find(&s);
        if (known != m_inert.end())
            return known->second;
        const bool result = std::all_of(s.objects.begin(), s.objects.end(), [&](int idx) {
            const Placed &p = r.def->placed[size_t(idx)];
            const ObjKind k = p.kind;
            return k == ObjKind::Text || k == ObjKind::Field
                || (k == ObjKind::Special && !assigningSpecial(r, p)) || k == ObjKind::Line
                || k == ObjKind::Box;
        });
        m_inert.emplace(&s, result);
        return result;
    }

    int m_pageTop() const
    {
        return m_job.report->marginTop;
    }

    Report *m_mainReport(Report &r)
    {
        // Sub-reports may be nested, so this climbs to the top and not just one step.
        Report *x = &r;
        while (x->parent)
            x = x->parent;
        return x;
    }

    // Where a placed object stands on the page, its anchors applied.
    Op placedBox(const Placed &p, int left, int top) const
    {
        const TCrpeObjectItem &it = *p.item;
        Op op;
        op.font = uint16_t(p.font);
        op.x = left + it.Left();
        op.y = top + it.Top();
        op.w = it.Width();
        op.h = it.Height();
        // With a stretch of 50, an object anchored right moves 50 to the right and one anchored on
        // both sides grows by 50. On a narrower page the width stops at 0; objects with other
        // anchors keep their place and size.
        if (p.anchor == Anchor::Right)
            op.x += m_stretch;
        else if (p.anchor == Anchor::Both)
            op.w = std::max(0, op.w + m_stretch);
        return op;
    }

    // Works out what one object shows for the current row and lays it as an operation. Formulas
    // are evaluated on counted pages too, since they may set variables and their errors must come
    // up.
    void object(Report &r, const Placed &p, int left, int top)
    {
        // A page only counted: what these show changes nothing else; a field is read on the
        // first row alone, for its errors.
        if (!m_keep
            && (p.kind == ObjKind::Text || (p.kind == ObjKind::Special && !assigningSpecial(r, p))
                || p.kind == ObjKind::Line || p.kind == ObjKind::Box
                || (p.kind == ObjKind::Field && r.row > 0)))
            return;
        TCrpeObjectItem &it = *p.item;
        Op op = placedBox(p, left, top);
        int align = it.Format()->Alignment();
        // What has been evaluated is simply dropped on a counted page, and a hyperlink is not
        // evaluated there at all.
        auto push = [&](Op &&o) {
            if (!m_keep)
                return;
            // A text with nothing in it gets no link, and neither does an object while the report
            // has no row.
            if (!p.link.isEmpty() && r.row >= 0 && !(o.kind == OpKind::Text && o.empty())) {
                const QString name = QStringLiteral("hyperlink");
                const Formula &f = linkFormula(p.link, name);
                const QString link = toText(eval(r, [&] { return f.evaluate(r.ctx); }, name));
                if (!link.isEmpty()) {
                    m_cur.links.push_back(link);
                    o.link = int32_t(m_cur.links.size() - 1);
                }
            }
            m_cur.ops.push_back(std::move(o));
        };
        switch (p.kind) {
        case ObjKind::Text: {
            auto *t = static_cast<TCrpeTextObjectsItem *>(p.item);
            const QStringList lines = t->Lines();
            op.text = lines.size() == 1 ? lines.front() : lines.join(QLatin1Char('\n'));
            if (op.text.isEmpty() && !holdsCell(op))
                return;
            op.align = uint8_t(align == haDefault ? haLeft : align);
            push(std::move(op));
            return;
        }
        case ObjKind::Field: {
            auto *f = static_cast<TCrpeDatabaseFieldsItem *>(p.item);
            // A row's fields come straight from their columns once each field's column is known.
            r.placedColumn.resize(r.def->placed.size(), kUnknown);
            // Found by its distance from the start of the list, so p must be an element of
            // r.def->placed and not a copy. It is a reference: the lookup below writes the column
            // through it.
            int &column = r.placedColumn[size_t(&p - r.def->placed.data())];
            Value v;
            if (column >= 0 && r.row >= 0 && r.row < r.data.count() && r.data.xml) {
                // A data file's field is a text, shown as it is.
                const std::string_view bytes
                    = m_utf8Fields ? r.data.xml->bytes(r.row, column) : std::string_view();
                // Offsets into the page's bytes are 32 bits wide; a field that would pass that
                // limit is laid as a text instead.
                if (m_utf8Fields && m_cur.utf8.size() + bytes.size() <= UINT32_MAX) {
                    op.utf8At = uint32_t(m_cur.utf8.size());
                    op.utf8Size = uint32_t(bytes.size());
                    m_cur.utf8 += bytes;
                } else {
                    op.text = r.data.xml->text(r.row, column);
                }
                if (op.empty() && !holdsCell(op))
                    return;
                op.align = uint8_t(align != haDefault ? align : haLeft);
                op.number = numericType(f->FieldType());
                push(std::move(op));
                return;
            }
            if (column >= 0 && r.row >= 0 && r.row < r.data.count()) {
                v = r.data.cell(r.row, column);
            } else {
                // The first lookup goes through field(), which raises the errors for a missing
                // field or table.
                const QString name = f->Name();
                v = eval(
                    r, [&] { return field(r, name, r.row); }, name);
                // field() has just stored this very name. A negative result stays negative, so
                // such a field keeps coming this way and never indexes a cell.
                column = r.columnCache.value(name, kUnknown);
            }
            op.text = formatValue(v, *f->Format(), f->FieldType());
            if (op.text.isEmpty() && !holdsCell(op))
                return;
            // Without an alignment of its own a number goes to the right and anything else to the
            // left.
            op.align = uint8_t(align != haDefault ? align : (v.type == Value::Number ? haRight : haLeft));
            // A number column of a data file comes as texts; its type still makes them numbers.
            op.number = v.type == Value::Number
                || (v.type == Value::String && numericType(f->FieldType()));
            push(std::move(op));
            return;
        }
        case ObjKind::Formula: {
            const Value v = eval(r, [&] { return formula(r, p.ref); }, p.ref);
            op.text = formatValue(v, *it.Format(), fvString);
            if (op.text.isEmpty() && !holdsCell(op))
                return;
            op.align = uint8_t(align != haDefault ? align : (v.type == Value::Number ? haRight : haLeft));
            op.number = v.type == Value::Number;
            push(std::move(op));
            return;
        }
        case ObjKind::Param: {
            Value v;
            try {
                v = parameter(r, p.ref);
            } catch (const FormulaError &e) {
                // Reported as a parameter without a value, not as a formula error, since no
                // formula is involved.
                fail(crpeParameterNoValue, e.text);
            }
            op.text = formatValue(v, *it.Format(), fvString);
            if (op.text.isEmpty() && !holdsCell(op))
                return;
            op.align = uint8_t(align == haDefault ? haLeft : align);
            push(std::move(op));
            return;
        }
        case ObjKind::Special:
            op.align = uint8_t(align == haDefault ? haLeft : align);
            switch (p.special) {
            case Special::PageNumber:
                // Only the kind is stored for page numbers and counts; opText() writes the digits
                // later.
                op.kind = OpKind::PageNumber;
                break;
            case Special::PageCount:
                op.kind = OpKind::PageCount;
                break;
            case Special::PageNofM:
                op.kind = OpKind::PageNofM;
                // The pattern comes from a formula, from the object's own text or from the
                // default, in that order. Its %1 and %2 stay in place until opText() fills them.
                if (const QString name = formulaNamed(p.ref); !name.isEmpty())
                    op.text = toText(eval(
                        r, [&] { return formula(r, name); }, name));
                else
                    op.text = p.ref.isEmpty() ? QStringLiteral("Strona %1 z %2") : p.ref;
                break;
            case Special::PrintDate:
                // The time of day is cut off, leaving a plain date.
                op.text = toText(Value::date(std::floor(m_now), false));
                break;
            case Special::RecordNumber:
                // Counts from 1, and shows 0 when the report has no rows.
                op.text = QString::number(r.row + 1);
                break;
            }
            push(std::move(op));
            return;
        case ObjKind::Picture: {
            auto *o = static_cast<TCrpeOleObjectsItem *>(p.item);
            // Called on counted pages too, so run() already loads the pictures and raises their
            // errors. A picture that cannot be read is left out without an error.
            const int img = image(r.def->folder, o->FileName());
            if (img < 0 || op.w <= 0 || op.h <= 0)
                return;
            op.kind = OpKind::Image;
            op.aux = img;
            push(std::move(op));
            return;
        }
        case ObjKind::Graph: {
            auto *g = static_cast<TCrpeGraphsItem *>(p.item);
            // On a page only counted, a graph whose formulas set variables still sets them.
            if (op.w <= 0 || op.h <= 0 || (!m_keep && quietGraph(r, *g)))
                return;
            op.kind = OpKind::Graph;
            // On a counted page this runs for the variables its formulas set; the operation is
            // then dropped by push().
            op.aux = graph(r, *g);
            push(std::move(op));
            return;
        }
        case ObjKind::Line:
        case ObjKind::Box:
            op.kind = p.kind == ObjKind::Line ? OpKind::Line : OpKind::Box;
            op.aux = p.lineWidth;
            push(std::move(op));
            return;
        // Nothing to do here, as band() takes sub-reports out before it calls object().
        case ObjKind::Subreport:
            return;
        }
    }

    // A data file's field at a column already known, laid as its bytes: what object() does
    // for it, without looking its box and format up again. False when its bytes do not fit the
    // page's room for them (object() takes it as a text).
    bool utf8Field(Report &r, const Placed &p, size_t idx, int left)
    {
        // Relies on what band() has tested: a data file, a row in range and a known column.
        const std::string_view bytes = r.data.xml->bytes(r.row, r.placedColumn[idx]);
        if (m_cur.utf8.size() + bytes.size() > UINT32_MAX)
            return false;
        if (r.utf8Made.size() <= idx) {
            r.utf8Made.resize(r.def->placed.size(), 0);
            r.utf8Ops.resize(r.def->placed.size());
        }
        Op &made = r.utf8Ops[idx];
        if (!r.utf8Made[idx]) {
            // Made with top 0, so the box is relative to its band and serves each row; m_y is
            // added to the copy below.
            made = placedBox(p, left, 0);
            const int align = p.item->Format()->Alignment();
            made.align = uint8_t(align != haDefault ? align : haLeft);
            made.number = numericType(static_cast<TCrpeDatabaseFieldsItem *>(p.item)->FieldType());
            r.utf8Made[idx] = 1;
        }
        // True although nothing was laid: the field is dealt with, and false would send it to
        // object() again.
        if (bytes.empty() && !holdsCell(made))
            return true;
        Op &op = m_cur.ops.emplace_back(made);
        op.y += m_y;
        op.utf8At = uint32_t(m_cur.utf8.size());
        op.utf8Size = uint32_t(bytes.size());
        m_cur.utf8 += bytes;
        return true;
    }

    const Formula &linkFormula(const QString &text, const QString &name)
    {
        // A std::map keeps its entries where they are when others are added, so the reference
        // returned stays good while further hyperlinks are parsed.
        auto it = m_linkFormulas.find(text);
        if (it != m_linkFormulas.end())
            return it->second;
        try {
            return m_linkFormulas.emplace(text, Formula::parse(text)).first->second;
        } catch (const FormulaError &e) {
            failFormula(e, QStringLiteral("formula {@%1}").arg(name), name);
        }
    }

    int image(const QString &folder, const QString &file)
    {
        // Gives the picture's place in the result's list, or -1 when there is none to show.
        if (file.isEmpty())
            return -1;
        const QString path = fileInFolder(folder, file);
        auto it = m_images.find(path);
        if (it != m_images.end())
            return *it;
        QImage img(path);
        int index = -1;
        if (!img.isNull()) {
            m_result->images.push_back(img);
            index = int(m_result->images.size()) - 1;
        }
        // A failure is stored as -1 too, so an unreadable picture in a detail band is not tried
        // again for each row. The list outlives a pass, so laying pages again does not load
        // pictures twice.
        m_images.insert(path, index);
        return index;
    }

    int graph(Report &r, TCrpeGraphsItem &g)
    {
        GraphData d;
        d.title = g.Title();
        // Formulas read the row through the context, so it moves along with the loop and is put
        // back afterwards; otherwise the rest of the band would show the last row.
        const int saved = r.row;
        auto valueOf = [&](const QString &ref, int row) {
            r.row = row;
            if (ref.startsWith(QLatin1String("{@")))
                return eval(r, [&] { return formula(r, ref.mid(2, ref.size() - 3)); }, ref);
            return eval(r, [&] { return field(r, ref, row); }, ref);
        };
        for (int i = 0; i < r.data.count(); ++i) {
            const QString cat = toText(valueOf(g.Category(), i));
            const Value v = valueOf(g.Value(), i);
            double n = 0;
            // Fields of a data file are strings and are parsed here; a text that is no number
            // counts as 0, as does a value of another type.
            if (v.type == Value::Number)
                n = v.num;
            else if (v.type == Value::String)
                n = v.str.toDouble();
            // Rows of one category are added into one bar, and bars stand in the order first met:
            // (A, 2), (B, 5), (A, 3) gives A = 5 and B = 5.
            auto it = std::find_if(d.bars.begin(), d.bars.end(), [&](const auto &b) { return b.first == cat; });
            if (it == d.bars.end())
                d.bars.emplace_back(cat, n);
            else
                it->second += n;
        }
        r.row = saved;
        m_cur.graphs.push_back(std::move(d));
        return int(m_cur.graphs.size()) - 1;
    }

    // Reads and lays a sub-report for the parent's current row. Its query runs, or its data file
    // is indexed, each time it is placed.
    void subreport(Report &parent, const Placed &p)
    {
        ReportDef *def = nullptr;
        for (auto &s : m_job.report->subreports)
            if (s->name == p.ref)
                def = s.get();
        // A name that fits no sub-report of the job lays nothing.
        if (!def)
            return;
        Report sub;
        prepare(sub, *def, &parent);
        // The first of a link is the parent's field, the second the sub-report's parameter. The
        // values must be there before read(), whose SQL text may bind them.
        for (const auto &l : def->links)
            sub.linked.emplace_back(l.second,
                                    eval(parent, [&] { return field(parent, l.first, parent.row); }, l.first));
        read(sub);
        sub.row = sub.data.empty() ? -1 : 0;
        body(sub, false);
    }

    TCrpe *m_owner;
    Job &m_job;
    Result *m_result = nullptr;
    // Keeps its rows after run(), so later passes lay out the same data.
    std::unique_ptr<Report> m_main;
    Page m_cur; // the page being laid out
    bool m_keep = false; // whether it is built or only counted
    // The starting values form an empty range, so no page is kept until pass() sets them.
    int m_from = 0, m_to = -1; // the pages built
    // Borrowed from the caller for the length of a pass, and null while run() counts.
    const std::function<bool(const Page &)> *m_sink = nullptr;
    // Reached by the formulas of the main report and its sub-reports alike, which is how one hands
    // totals to the other.
    std::map<QString, Value> m_shared;
    int m_page = 0;
    double m_now = 0; // the pass's moment
    bool m_headersOnce = false;
    bool m_utf8Fields = false;
    std::unordered_map<const SectionDef *, bool> m_quiet, m_inert;
    std::unordered_map<const Placed *, bool> m_assigning;
    // How much wider the page's printable width is than the one the report was designed for.
    int m_stretch = 0;
    // Where the next band's top goes, measured from the top of the page; sub-reports move it as
    // well.
    int m_y = 0;
    // The lowest edge a flowing band may reach on this page.
    int m_bottom = 0;
    // From a picture's path to its place in the result's images, or -1 if it could not be read.
    QHash<QString, int> m_images;
    // Keyed by the hyperlink's text, so objects with the same text share one parsed formula.
    std::map<QString, Formula> m_linkFormulas;
};

Value Context::field(const QString &reference) { return engine->field(*report, reference, report->row); }

Value Context::previousField(const QString &reference)
{
    // On the first row this asks for row -1, which field() answers with Null.
    return engine->field(*report, reference, report->row - 1);
}

Value Context::parameter(const QString &name)
{
    return engine->parameter(*report, name);
}
Value Context::formula(const QString &name)
{
    return engine->formula(*report, name);
}
double Context::now()
{
    return engine->now();
}

} // namespace

// The engine is handed over only after run() is done. From then on the Result owns the engine and
// the engine points back at it, so the owner and the job must live as long as the Result is asked
// for pages.
std::unique_ptr<Result> runReport(TCrpe *owner, Job &job)
{
    auto engine = std::make_unique<Engine>(owner, job);
    std::unique_ptr<Result> result = engine->run();
    result->layout = std::move(engine);
    return result;
}

// Holds one page at a time: the reference returned shows another page after a call with another
// number. A number out of range builds nothing and gives whatever page is held.
const Page &Result::page(int number) const
{
    if (m_page.number != number && number >= 0 && number < pages) {
        m_page = Page();
        forEachPage(
            [this](const Page &p) {
                m_page = p;
                // One page is all that is wanted, so the sink asks for no more.
                return false;
            },
            number, number);
    }
    return m_page;
}

// The page is zero-based, as in Page::number.
QString opText(const Result &r, const Op &op, int page)
{
    switch (op.kind) {
    case OpKind::PageNumber:
        return QString::number(page + 1);
    case OpKind::PageCount:
        return QString::number(r.pageCount());
    case OpKind::PageNofM:
        // Each arg() fills the lowest marker left: with page 2 of a report of 10 pages, "Strona %1
        // z %2" becomes "Strona 3 z 10".
        return QString(op.text).arg(page + 1).arg(r.pageCount());
    default:
        // A field laid as bytes has no text here; its content is in the page's utf8, at the
        // operation's offset and size.
        return op.text;
    }
}

} // namespace crpe
