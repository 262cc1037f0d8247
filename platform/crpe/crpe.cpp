/*
 * Loads a report, lets its parts be changed, and shows, prints, exports or searches the pages made
 * from it. TCrpe holds one Job at a time, with the report, its subreports and the last result;
 * SetReportName must create it before the rest can work. Setters change the definitions and tell
 * the job. Show, Print, Export, Search and the page count go through run(), which makes a new
 * result only when the job is dirty or has none. The item lists hold no items themselves but fetch
 * them from the job at each access. Errors raised here pass through fail(), which records them and
 * throws.
 */
#include "platform/crpe/crpe.h"

#include "platform/ado/adodb.h"
#include "platform/crpe/formula.h"
#include "platform/crpe/layout.h"
#include "platform/crpe/output.h"
#include "platform/crpe/page_view.h"
#include "platform/crpe/print_dialog.h"
#include "platform/crpe/report_def.h"
#include "platform/rtl/classes.h"
#include "platform/vcl/controls.h"
#include "platform/win/messages.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <mutex>

using crpe::Job;
using crpe::ReportDef;

namespace {

// An error to be raised on purpose: an empty call matches whichever call is checked next, and
// times counts how often it is still to come.
struct Injected
{
    QString call;
    int errorNo;
    int times;
};
// One list for the whole process, so an injected error can strike any component.
std::vector<Injected> &injected()
{
    static std::vector<Injected> list;
    return list;
}

TCrpePrinter::PromptFn &promptHook()
{
    static TCrpePrinter::PromptFn fn;
    return fn;
}

// Brings the spellings of a parameter name to one form: "{?@City}", "@City" and "City" all give
// "City". Both sides of a comparison must go through it.
QString bare(const QString &name)
{
    QString n = name.trimmed();
    if (n.startsWith(QLatin1String("{?")) && n.endsWith(QLatin1Char('}')))
        n = n.mid(2, n.size() - 3);
    if (n.startsWith(QLatin1Char('@')))
        n.remove(0, 1);
    return n;
}

// "{@Total}" gives "Total"; unlike bare(), it leaves an @ without braces in place.
QString bareFormula(const QString &name)
{
    QString n = name.trimmed();
    if (n.startsWith(QLatin1String("{@")) && n.endsWith(QLatin1Char('}')))
        n = n.mid(2, n.size() - 3);
    return n;
}

// An item without a job can still be changed; there is just nobody to tell.
void markChanged(Job *job)
{
    if (job)
        job->changed();
}

// The pointers are only lent: the report keeps ownership, and they are good no longer than its
// items.
template <class T>
std::vector<T *> itemsOf(const std::vector<std::unique_ptr<T>> &v)
{
    std::vector<T *> out;
    out.reserve(v.size());
    for (const auto &p : v)
        out.push_back(p.get());
    return out;
}

// The report that the item lists and the SQL query work on; null while none is loaded.
ReportDef *selected(TCrpe *c)
{
    Job *j = c->job();
    return j ? j->current() : nullptr;
}

// Makes a plain function out of a member of ReportDef, for TCrpe's constructor to hand to its
// lists. As it asks for the selected report at each call, the lists follow the selection, and are
// empty without a report.
template <class T, std::vector<std::unique_ptr<T>> ReportDef::*Member>
std::vector<T *> listOf(TCrpe *c)
{
    ReportDef *d = selected(c);
    return d ? itemsOf(d->*Member) : std::vector<T *>();
}

// Taken from the main report whatever is selected; otherwise choosing a subreport would change the
// very list it was chosen from.
std::vector<TCrpeSubreportsItem *> subreportsOf(TCrpe *c)
{
    Job *j = c->job();
    return j ? itemsOf(j->report->subreportItems) : std::vector<TCrpeSubreportsItem *>();
}

} // namespace

// ---- formats and items ----

void TCrpeNumberFormat::SetUseThousandsSeparators(bool on) { m_thousands = on; markChanged(m_job); }
void TCrpeNumberFormat::SetDecimalPlaces(int places) { m_decimals = places; markChanged(m_job); }

void TCrpeDateFormat::SetOrder(int v) { m_order = v; markChanged(m_job); }
void TCrpeDateFormat::SetDateType(int v) { m_type = v; markChanged(m_job); }
void TCrpeDateFormat::SetYearFormat(int v) { m_year = v; markChanged(m_job); }
void TCrpeDateFormat::SetMonthFormat(int v) { m_month = v; markChanged(m_job); }
void TCrpeDateFormat::SetDayFormat(int v) { m_day = v; markChanged(m_job); }
void TCrpeDateFormat::SetDayOfWeekType(int v) { m_dayOfWeek = v; markChanged(m_job); }
void TCrpeDateFormat::SetFirstSeparator(const QString &v) { m_first = v; markChanged(m_job); }
void TCrpeDateFormat::SetSecondSeparator(const QString &v) { m_second = v; markChanged(m_job); }
void TCrpeDateFormat::SetEra(int v) { m_era = v; markChanged(m_job); }
void TCrpeDateFormat::SetCalendarType(int v) { m_calendar = v; markChanged(m_job); }
void TCrpeDateFormat::SetPrefixSeparator(const QString &v) { m_prefix = v; markChanged(m_job); }
void TCrpeDateFormat::SetSuffixSeparator(const QString &v) { m_suffix = v; markChanged(m_job); }

void TCrpeFieldFormat::SetAlignment(int alignment) { m_alignment = alignment; markChanged(m_job); }

// A code that has no formula gives an empty list.
QStringList TCrpeFieldFormat::FormatFormula(int code) const
{
    for (const auto &f : m_formulas)
        if (f.first == code)
            return f.second;
    return {};
}

void TCrpeFieldFormat::SetFormatFormula(int code, const QStringList &lines)
{
    // Keeps one entry per code: a known code has its lines replaced, a new one is appended.
    for (auto &f : m_formulas)
        if (f.first == code) {
            f.second = lines;
            return;
        }
    m_formulas.emplace_back(code, lines);
}

void TCrpeObjectItem::changed() { markChanged(m_job); }
void TCrpeObjectItem::SetLeft(int v) { m_left = v; changed(); }
void TCrpeObjectItem::SetTop(int v) { m_top = v; changed(); }
void TCrpeObjectItem::SetWidth(int v) { m_width = v; changed(); }
void TCrpeObjectItem::SetHeight(int v) { m_height = v; changed(); }
void TCrpeDatabaseFieldsItem::SetFieldType(int type)
{
    m_type = type;
    changed();
}

void TCrpeTextObjectsItem::SetLines(const QStringList &lines) { m_lines = lines; changed(); }

void TCrpeTextObjectsItem::InsertText(const QStringList &lines, int atLine)
{
    // A position outside the text moves to the nearest end: with 3 lines, 10 becomes 3 and the new
    // lines are appended.
    atLine = std::clamp(atLine, 0, int(m_lines.size()));
    for (int i = 0; i < lines.size(); ++i)
        m_lines.insert(atLine + i, lines[i]);
    changed();
}

void TCrpeTextObjectsItem::DeleteText(int first, int last)
{
    // Both ends are inclusive, and a last line that is negative or too large means the final one.
    // In an empty text last becomes -1, so nothing is removed.
    if (last < 0 || last >= m_lines.size())
        last = int(m_lines.size()) - 1;
    first = std::max(first, 0);
    if (first <= last)
        m_lines.remove(first, last - first + 1);
    changed();
}

void TCrpeOleObjectsItem::SetFileName(const QString &file) { m_file = file; changed(); }

// The value is checked before anything is stored, and fail() throws, so a refused value leaves the
// former one in place. Without a job the value is stored unchecked.
void TCrpeParamFieldsItem::SetCurrentValue(const QString &value)
{
    if (m_job)
        m_job->owner->checkInjected(QStringLiteral("SetCurrentValue"));
    if (!crpe::parameterValueFits(m_type, value) && m_job)
        m_job->owner->fail(crpeBadParameterValue,
                           QStringLiteral("The value \"%1\" does not fit parameter %2.").arg(value, m_name));
    m_value = value;
    m_hasValue = true;
    markChanged(m_job);
}

// An empty text can be a value too; m_hasValue tells it apart from no value.
void TCrpeParamFieldsItem::ClearCurrentValue()
{
    m_value.clear();
    m_hasValue = false;
    markChanged(m_job);
}

void TCrpeFormulasItem::SetFormula(const QStringList &lines) { m_text = lines; changed(); }
void TCrpeFormulasItem::SetFormula(const QString &text) { SetFormula(text.split(QLatin1Char('\n'))); }
void TCrpeFormulasItem::SetFormula(const TStrings &lines) { SetFormula(lines.ToStringList()); }

// The section setters write through m_def straight into the definition; the item keeps no copy of
// these values.
void TCrpeSectionSizeItem::SetHeight(int height) { m_def->height = height; markChanged(m_job); }
void TCrpeSectionSizeItem::SetWidth(int width) { m_def->width = width; markChanged(m_job); }
void TCrpeSectionFormatItem::SetSuppress(bool on) { m_def->suppress = on; markChanged(m_job); }

// ---- lists ----

template <class T>
void TCrpeItems<T>::SetIndex(int index)
{
    // -1 is accepted although it names no item: with 3 items, -1 to 2 pass and 3 raises. A refused
    // index leaves m_index as it was.
    if (index != -1 && (index < 0 || index >= Count()))
        m_owner->fail(crpeNoSuchName, QStringLiteral("Index %1 is out of range (0..%2).")
                                              .arg(index)
                                              .arg(Count() - 1));
    m_index = index;
}

template <class T>
T *TCrpeItems<T>::Items(int index) const
{
    // Fetched anew at each call, so the index is checked against the present items and not an
    // earlier count.
    const std::vector<T *> all = m_items(m_owner);
    if (index < 0 || index >= int(all.size()))
        m_owner->fail(crpeNoSuchName, QStringLiteral("Index %1 is out of range (0..%2).")
                                              .arg(index)
                                              .arg(int(all.size()) - 1));
    return all[size_t(index)];
}

// The member bodies are in this source file only, so a list of a new item type needs its own line
// here, or its users will not link.
template class TCrpeItems<TCrpeDatabaseFieldsItem>;
template class TCrpeItems<TCrpeTextObjectsItem>;
template class TCrpeItems<TCrpeOleObjectsItem>;
template class TCrpeItems<TCrpeGraphsItem>;
template class TCrpeItems<TCrpeSectionFormatItem>;
template class TCrpeItems<TCrpeSectionSizeItem>;
template class TCrpeItems<TCrpeParamFieldsItem>;
template class TCrpeItems<TCrpeFormulasItem>;
template class TCrpeItems<TCrpeSubreportsItem>;

int TCrpeParamFields::IndexOf(const QString &name) const
{
    const QString wanted = bare(name);
    for (int i = 0; i < Count(); ++i)
        if (bare(Items(i)->Name()).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList TCrpeParamFields::Names() const
{
    QStringList names;
    for (int i = 0; i < Count(); ++i)
        names << Items(i)->Name();
    return names;
}

int TCrpeFormulas::IndexOf(const QString &name) const
{
    // Only the wanted name loses its braces; the items' names are compared as they stand.
    const QString wanted = bareFormula(name);
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Name().compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList TCrpeFormulas::Names() const
{
    QStringList names;
    for (int i = 0; i < Count(); ++i)
        names << Items(i)->Name();
    return names;
}

int TCrpeSectionSize::IndexOf(const QString &section) const
{
    // Section names must match exactly, case included, unlike the names of parameters and
    // formulas.
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Section() == section)
            return i;
    return -1;
}

TCrpeSectionSizeItem *TCrpeSectionSize::ByName(const QString &section)
{
    // Finding a section also makes it the list's current item. For a missing one Count() is passed
    // on, one past the last index, which SetIndex refuses.
    const int i = IndexOf(section);
    SetIndex(i < 0 ? Count() : i); // raises for a missing section
    return Item();
}

TCrpeSubreports::TCrpeSubreports(TCrpe *owner, std::vector<TCrpeSubreportsItem *> (*items)(TCrpe *))
    : TCrpeItems(owner, items), m_crpe(owner)
{}

void TCrpeSubreports::SetIndex(int index)
{
    // The range check comes first, so a bad index raises before the job's selection moves.
    TCrpeItems::SetIndex(index);
    if (Job *j = m_crpe->job())
        j->selected = std::max(index, 0);
}

// Reads the job's selection, not the list's own index: after SetIndex(-1) it gives 0.
int TCrpeSubreports::Index() const
{
    Job *j = m_crpe->job();
    return j ? j->selected : 0;
}

// ---- settings ----

namespace {
// Margins and orientation belong to the main report, so they pass over the selected subreport.
ReportDef *mainOf(TCrpe *c)
{
    Job *j = c->job();
    return j ? j->report.get() : nullptr;
}
} // namespace

int TCrpeMargins::Left() const { ReportDef *d = mainOf(m_owner); return d ? d->marginLeft : 0; }
int TCrpeMargins::Right() const { ReportDef *d = mainOf(m_owner); return d ? d->marginRight : 0; }
int TCrpeMargins::Top() const { ReportDef *d = mainOf(m_owner); return d ? d->marginTop : 0; }
int TCrpeMargins::Bottom() const { ReportDef *d = mainOf(m_owner); return d ? d->marginBottom : 0; }

// Each setter writes one field of the main report and tells the job. Without a report it does
// nothing, just as the getters then give 0.
#define KM_CRPE_MARGIN(Setter, field)                                                              \
    void TCrpeMargins::Setter(int twips)                                                           \
    {                                                                                              \
        if (ReportDef *d = mainOf(m_owner)) {                                                      \
            d->field = twips;                                                                      \
            m_owner->job()->changed();                                                             \
        }                                                                                          \
    }
KM_CRPE_MARGIN(SetLeft, marginLeft)
KM_CRPE_MARGIN(SetRight, marginRight)
KM_CRPE_MARGIN(SetTop, marginTop)
KM_CRPE_MARGIN(SetBottom, marginBottom)
#undef KM_CRPE_MARGIN

QString TCrpeConnect::ConnectionString() const
{
    QString s = QStringLiteral("Provider=SQLOLEDB.1;Data Source=") + m_server
                + QStringLiteral(";Initial Catalog=") + m_database;
    // User and password appear only when they are set; an empty one leaves its whole key out.
    if (!m_user.isEmpty())
        s += QStringLiteral(";User ID=") + m_user;
    if (!m_password.isEmpty())
        s += QStringLiteral(";Password=") + m_password;
    return s;
}

// Copies the selected report's query; a report with another kind of data, or no report, gives an
// empty list.
void TCrpeSQL::Retrieve()
{
    ReportDef *d = selected(m_owner);
    m_query = d && d->dataKind == crpe::DataKind::Sql ? d->sql : QStringList();
}

// Also switches the selected report to SQL data, whatever kind it had. Without a report only the
// local copy changes.
void TCrpeSQL::SetQuery(const QStringList &lines)
{
    m_query = lines;
    if (ReportDef *d = selected(m_owner)) {
        d->sql = lines;
        d->dataKind = crpe::DataKind::Sql;
        m_owner->job()->changed();
    }
}

// The number is known only after the pages are made, so asking for it may run the whole report,
// and raises when none is loaded.
int TCrpePages::Count()
{
    m_owner->checkInjected(QStringLiteral("Pages"));
    m_owner->run();
    return m_owner->job()->result->pageCount();
}

// Counts from 1, while the view counts from 0. Without a window it is 1 once a result has pages
// and 0 before that; it starts no run.
int TCrpePages::GetIndex() const
{
    if (m_owner->view())
        return m_owner->view()->page() + 1;
    Job *j = m_owner->job();
    return j && j->result && j->result->pageCount() > 0 ? 1 : 0;
}

void TCrpePages::GoToPage(int16_t page)
{
    if (m_owner->view())
        m_owner->view()->setPage(page - 1);
}

void TCrpePages::First() { GoToPage(1); }
void TCrpePages::Next() { GoToPage(int16_t(GetIndex() + 1)); }
// Does not go below page 1, even when GetIndex() gives 0.
void TCrpePages::Previous() { GoToPage(int16_t(std::max(GetIndex() - 1, 1))); }
// Count() may run the report even with no window open. The number is capped at 32767, the largest
// an int16_t holds.
void TCrpePages::Last() { GoToPage(int16_t(std::min(Count(), 32767))); }

// Choosing a mode drops the percentage, with -1 for none. Both values are kept, so Show can pass
// them to a window it creates later.
void TCrpeWindowZoom::SetPreview(int mode)
{
    m_preview = mode;
    m_magnification = -1;
    if (m_owner->view())
        m_owner->view()->setZoom(mode, -1);
}

// The mode stays as it was and goes to the view together with the percentage.
void TCrpeWindowZoom::SetMagnification(int percent)
{
    m_magnification = percent;
    if (m_owner->view())
        m_owner->view()->setZoom(m_preview, percent);
}

// Kept here too, for Show to pass to a new window.
void TCrpeWindowCursor::SetHyperLink(int cursor)
{
    m_hyperLink = cursor;
    if (m_owner->view())
        m_owner->view()->setLinkCursor(cursor);
}

QByteArray TCrpePrinter::Mode() const { return m_mode; }
void TCrpePrinter::SetMode(const QByteArray &mode) { m_mode = mode; }

int TCrpePrinter::Orientation() const
{
    ReportDef *d = mainOf(m_owner);
    return d ? d->orientation : crpePortrait;
}

void TCrpePrinter::SetOrientation(int orientation)
{
    if (ReportDef *d = mainOf(m_owner)) {
        // Any value other than landscape is stored as portrait.
        d->orientation = orientation == crpeLandscape ? crpeLandscape : crpePortrait;
        m_owner->job()->changed();
    }
}

// A hook, when set, answers in place of the print dialog, for all components at once.
bool TCrpePrinter::Prompt()
{
    if (promptHook())
        return promptHook()(m_owner);
    return crpe::promptPrinter(m_owner);
}

// Hands back the former hook so that the caller can restore it; setting an empty one brings the
// dialog back.
TCrpePrinter::PromptFn TCrpePrinter::SetPromptHook(PromptFn fn)
{
    PromptFn old = std::move(promptHook());
    promptHook() = std::move(fn);
    return old;
}

void TCrpePrintOptions::Clear()
{
    m_start = 1;
    // Only an upper bound: ChosenPages lowers it to the real page count.
    m_stop = 65535;
    m_copies = 1;
    m_collation = true;
    m_outputFile.clear();
    m_pageSet = AllPages;
    m_ranges.clear();
    m_reverse = false;
}

// A page must pass each filter by its own number. With 10 pages, start 2, stop 8, even pages and
// the ranges 1-4 and 7-9, the result is 2, 4, 8, or 8, 4, 2 in reverse. Overlapping ranges give no
// page twice, and without ranges that filter is skipped.
std::vector<int> TCrpePrintOptions::ChosenPages(int count) const
{
    std::vector<int> pages;
    const int last = std::min<int>(m_stop, count);
    for (int n = std::max<int>(m_start, 1); n <= last; ++n) {
        if ((m_pageSet == OddPages && n % 2 == 0) || (m_pageSet == EvenPages && n % 2 != 0))
            continue;
        if (!m_ranges.empty()
            && std::none_of(m_ranges.begin(), m_ranges.end(),
                [n](const std::pair<int, int> &r) { return n >= r.first && n <= r.second; }))
            continue;
        pages.push_back(n);
    }
    if (m_reverse)
        std::reverse(pages.begin(), pages.end());
    return pages;
}

// ---- the component ----

TCrpe::TCrpe(TComponent *owner)
    : TComponent(owner),
      m_sectionSize(this, &listOf<TCrpeSectionSizeItem, &ReportDef::sectionSizes>),
      m_sectionFormat(this, &listOf<TCrpeSectionFormatItem, &ReportDef::sectionFormats>),
      m_textObjects(this, &listOf<TCrpeTextObjectsItem, &ReportDef::texts>),
      m_oleObjects(this, &listOf<TCrpeOleObjectsItem, &ReportDef::pictures>),
      m_graphs(this, &listOf<TCrpeGraphsItem, &ReportDef::graphs>),
      m_databaseFields(this, &listOf<TCrpeDatabaseFieldsItem, &ReportDef::fields>),
      m_runningTotals(this, [](TCrpe *) { return std::vector<TCrpeDatabaseFieldsItem *>(); }),
      m_paramFields(this, &listOf<TCrpeParamFieldsItem, &ReportDef::params>),
      m_formulas(this, &listOf<TCrpeFormulasItem, &ReportDef::formulas>),
      m_subreports(this, &subreportsOf)
{}

// The window holds a pointer to this component, so it has to go first.
TCrpe::~TCrpe()
{
    CloseWindow();
}

// Records the error for later queries, then throws, so control does not come back to the caller.
// Only a job in progress turns to failed; an error at any other time leaves the status alone.
void TCrpe::fail(
    int errorNo, const QString &text, const QString &sqlState, const TCrpeErrorCause &cause)
{
    m_lastErrorNumber = int16_t(errorNo);
    m_lastErrorText = text;
    m_lastErrorCause = cause;
    if (m_status == crsJobInProgress)
        m_status = crsJobFailed;
    // The text is filled in last, so a "%1" inside it is not taken for a place to fill.
    throw ECrpeError(
        errorNo, QStringLiteral("Error:%1 %2").arg(errorNo).arg(text), sqlState, cause);
}

// Raises the first injected error that fits. The number is copied and a used-up entry erased
// before fail() throws; the loop never goes on with the erased iterator.
void TCrpe::checkInjected(const QString &call)
{
    auto &list = injected();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->call.isEmpty() || it->call == call) {
            const int n = it->errorNo;
            if (--it->times <= 0)
                list.erase(it);
            fail(n, QStringLiteral("Injected error in %1.").arg(call));
        }
}

void TCrpe::InjectError(const QString &call, int errorNo, int times)
{
    injected().push_back({call, errorNo, times});
}

void TCrpe::ClearInjectedErrors() { injected().clear(); }

void TCrpe::ClearLastError()
{
    m_lastErrorNumber = 0;
    m_lastErrorText.clear();
    m_lastErrorCause = {};
}

void TCrpe::requireReport() const
{
    // fail() records the error in the component, which a const method may not do without the cast.
    if (!m_job)
        const_cast<TCrpe *>(this)->fail(crpeReportNotFound, QStringLiteral("No report is loaded."));
}

// The old job is gone before the new one loads. If loading throws, the component has no report,
// though the new file name is already stored. An empty name only unloads.
void TCrpe::SetReportName(const QString &fileName)
{
    CloseJob();
    m_job.reset();
    m_reportName = fileName;
    m_status = crsSetup;
    if (fileName.isEmpty())
        return;
    auto job = std::make_unique<Job>();
    job->owner = this;
    // Loading gets the job's address; moving the unique_ptr into m_job later leaves the Job itself
    // where it is.
    job->report = ReportDef::load(this, job.get(), fileName);
    // The main report comes first, then its subreports, all as plain pointers to objects the
    // report owns.
    job->all.push_back(job->report.get());
    for (auto &s : job->report->subreports)
        job->all.push_back(s.get());
    m_job = std::move(job);
    m_status = crsJobNotStarted;
    ClearLastError();
}

// Starts nothing; it only tells whether a report is loaded.
bool TCrpe::LoadEngine() { return m_job != nullptr; }

QString TCrpe::ReportTitle() const { return m_job ? m_job->report->title : QString(); }

void TCrpe::SetReportTitle(const QString &title)
{
    if (m_job) {
        m_job->report->title = title;
        m_job->changed();
    }
}

// Looks in the selected report unless a subreport is named. A name that matches no report leaves
// the selected one in use, and among equal names the last one wins.
TCrpeParamFieldsItem *TCrpe::ParamByName(const QString &name, const QString &subreport)
{
    requireReport();
    ReportDef *d = m_job->current();
    if (!subreport.isEmpty())
        for (ReportDef *s : m_job->all)
            if (s->name.compare(subreport, Qt::CaseInsensitive) == 0)
                d = s;
    const QString wanted = bare(name);
    for (auto &p : d->params)
        if (bare(p->Name()).compare(wanted, Qt::CaseInsensitive) == 0)
            return p.get();
    fail(crpeNoSuchName, QStringLiteral("No parameter \"%1\" in the report.").arg(name));
}

// Chooses the report as ParamByName does; the wanted name may come with its {@...} braces.
TCrpeFormulasItem *TCrpe::FormulaByName(const QString &name, const QString &subreport)
{
    requireReport();
    ReportDef *d = m_job->current();
    if (!subreport.isEmpty())
        for (ReportDef *s : m_job->all)
            if (s->name.compare(subreport, Qt::CaseInsensitive) == 0)
                d = s;
    const QString wanted = bareFormula(name);
    for (auto &f : d->formulas)
        if (f->Name().compare(wanted, Qt::CaseInsensitive) == 0)
            return f.get();
    fail(crpeNoSuchName, QStringLiteral("No formula \"%1\" in the report.").arg(name));
}

// Does nothing while the last result still holds, so callers can ask for it freely.
void TCrpe::run()
{
    requireReport();
    if (!m_job->dirty && m_job->result)
        return;
    m_status = crsJobInProgress;
    ClearLastError();
    m_job->result = crpe::runReport(this, *m_job);
    // Cleared only after runReport has returned: if it throws, the job stays dirty and the next
    // call tries again.
    m_job->dirty = false;
    m_status = crsJobCompleted;
    // No data is not raised as an error: the job completes, and only the last error tells of it.
    if (m_job->result->noData) {
        m_lastErrorNumber = crpeNoData;
        m_lastErrorText = QStringLiteral("The report has no data.");
    }
    // The assignment above let go of the former result, so an open window must get the new one at
    // once.
    if (view())
        view()->setResult(m_job->result.get());
}

// Runs the report first, so a new window has its pages from the start. An open window is used
// again, and the parent counts only when one is created.
bool TCrpe::Show()
{
    requireReport();
    checkInjected(QStringLiteral("Show"));
    run();
    QWidget *parent = m_windowParent ? m_windowParent->ClientWidget() : nullptr;
    if (!view()) {
        // A handle left here belongs to a window that no longer exists; released now, it is made
        // anew for the new window on request.
        if (m_viewHandle) {
            win::ReleaseWindowHandle(m_viewHandle);
            m_viewHandle = nullptr;
        }
        m_view = new crpe::PageView(this, parent);
        m_viewAlive = m_view;
        m_view->setResult(m_job->result.get());
        m_view->setZoom(m_zoom.Preview(), m_zoom.Magnification());
        m_view->setLinkCursor(m_cursor.HyperLink());
    }
    m_view->showView();
    return true;
}

// Tells the job of a change even when nothing was set, to get a new run; without a report it
// quietly does nothing.
void TCrpe::Refresh()
{
    if (!m_job)
        return;
    m_job->changed();
    run();
}

// The handle refers to the view, so it is released first. The view is deleted only if it still
// exists, since something else may have destroyed it. Calling this twice does no harm.
void TCrpe::CloseWindow()
{
    if (m_viewHandle) {
        win::ReleaseWindowHandle(m_viewHandle);
        m_viewHandle = nullptr;
    }
    if (view())
        delete m_view;
    m_view = nullptr;
    m_viewAlive.clear();
}

// Closes the window before dropping the result it shows. The report and its changed settings stay
// loaded; only what a run produced goes, so the next run starts afresh.
void TCrpe::CloseJob()
{
    CloseWindow();
    if (m_job) {
        m_job->result.reset();
        m_job->connection.reset();
        m_job->dataFiles.clear();
        m_job->dirty = true;
        m_status = crsJobNotStarted;
    }
}

// Memory running out while the pages are laid out, drawn or written fails the job with the
// component's own error, as any other failure does.
bool TCrpe::Print()
{
    requireReport();
    checkInjected(QStringLiteral("Print"));
    try {
        // Inside the try as well: if memory runs out here, the status is still in progress and
        // fail() turns it to failed.
        run();
        return crpe::printReport(this, *m_job->result);
    } catch (const std::bad_alloc &) {
        fail(crpeNotEnoughMemory, QStringLiteral("Not enough memory for operation."));
    }
}

bool TCrpe::Export()
{
    requireReport();
    checkInjected(QStringLiteral("Export"));
    try {
        run();
        return crpe::exportReport(this, *m_job->result);
    } catch (const std::bad_alloc &) {
        fail(crpeNotEnoughMemory, QStringLiteral("Not enough memory for operation."));
    }
}

// The one way to ask for the window: m_view alone may point to a widget already destroyed, which
// m_viewAlive shows.
crpe::PageView *TCrpe::view() const { return m_viewAlive ? m_view : nullptr; }

QWidget *TCrpe::ReportWindow() const { return view(); }

// Made on the first request and then kept, so repeated calls give the same handle while the window
// lasts. Its procedure answers 0 to every message; the tie to the view is made by SetWindowObject.
HWND TCrpe::ReportWindowHandle()
{
    if (!view())
        return nullptr;
    if (!m_viewHandle) {
        m_viewHandle = win::CreateWindowHandle(QStringLiteral("CrpeReportWindow"),
                                          [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        win::SetWindowObject(m_viewHandle, m_view);
    }
    return m_viewHandle;
}

// Acts only on a window that exists; Show is the call that creates one.
void TCrpe::ShowWindow()
{
    if (view())
        view()->show();
}

void TCrpe::HideWindow()
{
    if (view())
        view()->hide();
}

void TCrpe::SetFocus()
{
    if (view())
        view()->setFocus();
}

// Works without a prior Show: it runs the report if needed and creates a view without a parent to
// search in.
bool TCrpe::Search(const QString &text)
{
    requireReport();
    run();
    if (!view()) {
        m_view = new crpe::PageView(this, nullptr);
        m_viewAlive = m_view;
        m_view->setResult(m_job->result.get());
    }
    return m_view->search(text);
}

// The handler runs only when one is assigned and m_windowEvents is on.
void TCrpe::pageViewChanged()
{
    if (wOnStopEvent && m_windowEvents) {
        bool cancel = false;
        wOnStopEvent(this, cancel);
    }
}
