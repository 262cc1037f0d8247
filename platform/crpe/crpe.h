// TCrpe: the report component. A report definition (our XML in a .rpt file) is loaded, its
// parameters and formulas bound, its rows read (SQL over the logged-on database, an XML data
// file, or none), laid out into pages in twips and then shown, printed or exported.
//
// Properties read through a member named after them and are written with Set<Property>(), as
// in platform/rtl. The lists (parameters, formulas, fields, text objects, pictures, graphs,
// sections) always show the sub-report selected with Subreports()->SetIndex (0 is the main
// report); each list can also be positioned with its own SetIndex and read through Item().
//
// A failing call records the error as the last error (number and text) and raises ECrpeError.
// A report whose data source gives no rows runs normally and leaves the last error number -1.
#pragma once

#include "platform/rtl/component.h"
#include "platform/rtl/exceptions.h"
#include "platform/win/wintypes.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QWidget;
class QObject;
using TObject = QObject;
class TStrings;
class TWinControl;
class TADOConnection;

namespace crpe {
struct Job;
struct ReportDef;
class Loader;
class PageView;
} // namespace crpe

// Error numbers the component raises.
enum : int {
    crpeNoData = -1, // not raised: left as the last error when there are no rows
    crpeNotEnoughMemory = 500, // memory ran out in a print or an export
    crpeReportNotFound = 503, // the .rpt file is missing or unreadable
    crpeBadDefinition = 504, // the definition does not parse or breaks its own rules
    crpeNothingToExport = 505, // only by injection
    crpeNoSuchName = 510, // no parameter, formula or item of that name or index
    crpeDataFileMissing = 512, // the XML data file of the report cannot be read
    crpeFormulaError = 515, // a formula does not parse or cannot be evaluated
    crpeParameterNoValue = 519, // a parameter the report needs has no value
    crpeDatabaseError = 520, // logon or query failed
    crpeExportFormatError = 524, // only by injection
    crpeCannotWriteFile = 530, // the export or print file cannot be written
    crpeBadParameterValue = 536, // the value does not fit the parameter's type
    crpeWindowClosed = 542, // only by injection
    crpeJobCancelled = 543, // only by injection
    crpeOutOfResources = 544, // only by injection
    crpeCancelledByUser = 545, // a print dialog was cancelled
};

// What a formula error (515) is about, as data: a caller says it in its own words from these,
// never from the message, which is the component's own. Names as the definition writes them,
// without braces.
struct TCrpeErrorCause
{
    enum Kind : uint8_t {
        None, // not told apart
        MissingField, // the data lack `field`
        MissingTable, // the data lack `table`, which `field` names
        Formula, // `formula` does not parse or cannot be evaluated
        OutsideFolder, // the definition `report` names `file` outside its own folder
    };
    Kind kind = None;
    QString field;
    QString table;
    QString formula; // also with a missing field or table, when a formula read it
    QString report;
    QString file;
};

class ECrpeError : public vcl::Exception
{
public:
    ECrpeError(int errorNo, const QString &message, const QString &sqlState = {},
        TCrpeErrorCause cause = {})
        : vcl::Exception(message)
        , ErrNo(errorNo)
        , SQLState(sqlState)
        , Cause(std::move(cause))
    { }
    const char *ClassName() const override { return "ECrpeError"; }
    int ErrNo;
    QString SQLState; // of the database's error, when a database call failed
    TCrpeErrorCause Cause;
};

// Export types as the component counts them.
enum TCrpeExportType : int {
    etPDF = 0,
    etHTML = 4,
    etExcel = 5,
    etRTF = 10,
    etSeparatedValues = 12,
    etXML = 14,
};
enum TCrpeExportDestination : int { edToFile = 0 };

// Value types of fields, parameters and formulas.
enum TCrpeFieldValueType : int {
    fvUnknown = 0,
    fvInt8s = 1,
    fvInt8u = 2,
    fvInt16s = 3,
    fvInt16u = 4,
    fvInt32s = 5,
    fvInt32u = 6,
    fvNumber = 7,
    fvCurrency = 8,
    fvBoolean = 9,
    fvDate = 10,
    fvTime = 11,
    fvString = 12,
    fvTransientMemo = 13,
    fvPersistentMemo = 14,
    fvBlob = 15,
    fvDateTime = 16,
};

// Horizontal alignment of a field's format.
enum TCrpeHorAlign : int { haDefault = 0, haLeft = 1, haCenter = 2, haRight = 3, haJustify = 4 };

// Page orientation as the printer counts it.
enum : int { crpePortrait = 1, crpeLandscape = 2 };

// Status of the job.
enum TCrpeStatus : int {
    crsSetup = 0,        // no report loaded
    crsJobNotStarted = 1,
    crsJobInProgress = 2,
    crsJobCompleted = 3,
    crsJobFailed = 4,
};

class TCrpe;

// ---- formats ----

class TCrpeNumberFormat
{
public:
    bool UseThousandsSeparators() const { return m_thousands; }
    bool GetUseThousandsSeparators() const { return m_thousands; }
    void SetUseThousandsSeparators(bool on);
    int DecimalPlaces() const { return m_decimals; }
    void SetDecimalPlaces(int places);

private:
    friend struct crpe::Job;
    friend struct crpe::ReportDef;
    friend class crpe::Loader;
    crpe::Job *m_job = nullptr;
    bool m_thousands = true;
    int m_decimals = 2;
};

// A date format: the report designers' default prints "dd-MM-yyyy" (order 1, type 2, year,
// month and day format 1, day of week 2, separators "-", era 2, calendar 0, no prefix/suffix).
class TCrpeDateFormat
{
public:
    int Order() const { return m_order; } // 0 year-month-day, 1 day-month-year, 2 month-day-year
    void SetOrder(int v);
    int DateType() const { return m_type; } // 0 short (Windows), 1 long (Windows), 2 user-defined
    void SetDateType(int v);
    int YearFormat() const { return m_year; } // 0 two digits, 1 four digits, 2 none
    void SetYearFormat(int v);
    int MonthFormat() const { return m_month; } // 0 numeric, 1 two digits, 2 short name, 3 long name, 4 none
    void SetMonthFormat(int v);
    int DayFormat() const { return m_day; } // 0 numeric, 1 two digits, 2 none
    void SetDayFormat(int v);
    int DayOfWeekType() const { return m_dayOfWeek; } // 0 short, 1 long, 2 none
    void SetDayOfWeekType(int v);
    QString FirstSeparator() const { return m_first; }
    void SetFirstSeparator(const QString &v);
    QString SecondSeparator() const { return m_second; }
    void SetSecondSeparator(const QString &v);
    int Era() const { return m_era; } // 2 none
    void SetEra(int v);
    int CalendarType() const { return m_calendar; } // 0 Gregorian
    void SetCalendarType(int v);
    QString PrefixSeparator() const { return m_prefix; }
    void SetPrefixSeparator(const QString &v);
    QString SuffixSeparator() const { return m_suffix; }
    void SetSuffixSeparator(const QString &v);

private:
    friend struct crpe::Job;
    friend struct crpe::ReportDef;
    friend class crpe::Loader;
    crpe::Job *m_job = nullptr;
    int m_order = 1, m_type = 2, m_year = 1, m_month = 1, m_day = 1, m_dayOfWeek = 2;
    QString m_first = QStringLiteral("-"), m_second = QStringLiteral("-");
    int m_era = 2, m_calendar = 0;
    QString m_prefix, m_suffix;
};

// The format of a placed field: alignment, number and date format, and the field-format
// formulas by code (15 to 28 are the date-related ones).
class TCrpeFieldFormat
{
public:
    int Alignment() const { return m_alignment; } // TCrpeHorAlign
    void SetAlignment(int alignment);
    TCrpeNumberFormat *Number() { return &m_number; }
    TCrpeDateFormat *Date() { return &m_date; }
    QStringList FormatFormula(int code) const;
    void SetFormatFormula(int code, const QStringList &lines);

private:
    friend struct crpe::Job;
    friend struct crpe::ReportDef;
    friend class crpe::Loader;
    crpe::Job *m_job = nullptr;
    int m_alignment = haDefault;
    TCrpeNumberFormat m_number;
    TCrpeDateFormat m_date;
    std::vector<std::pair<int, QStringList>> m_formulas;
};

// ---- items ----

// Something placed in a section: position and size in twips.
class TCrpeObjectItem
{
public:
    virtual ~TCrpeObjectItem() = default;
    QString Section() const { return m_section; }
    int Left() const { return m_left; }
    void SetLeft(int v);
    int Top() const { return m_top; }
    void SetTop(int v);
    int Width() const { return m_width; }
    void SetWidth(int v);
    int Height() const { return m_height; }
    void SetHeight(int v);
    TCrpeFieldFormat *Format() { return &m_format; }

protected:
    friend struct crpe::Job;
    friend struct crpe::ReportDef;
    friend class crpe::Loader;
    void changed();
    crpe::Job *m_job = nullptr;
    QString m_section;
    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    TCrpeFieldFormat m_format;
};

class TCrpeDatabaseFieldsItem : public TCrpeObjectItem
{
public:
    QString Name() const { return m_name; } // "{table.field}"
    int FieldType() const { return m_type; } // TCrpeFieldValueType
    int ValueType() const { return m_type; }
    // The type of a field whose data file carries only texts: a number type makes its texts
    // that read as numbers numbers of a spreadsheet.
    void SetFieldType(int type);

private:
    friend struct crpe::Job;
    friend struct crpe::ReportDef;
    friend class crpe::Loader;
    QString m_name;
    int m_type = fvString;
};

class TCrpeTextObjectsItem : public TCrpeObjectItem
{
public:
    QStringList Lines() const { return m_lines; }
    QString Text() const { return m_lines.join(QLatin1Char('\n')); }
    void SetLines(const QStringList &lines);
    // Inserts the lines before line `atLine` (0: before all; Count or more: after all).
    void InsertText(const QStringList &lines, int atLine = 0);
    // Deletes lines first..last (inclusive; last -1 to the end). DeleteText() empties the text.
    void DeleteText(int first = 0, int last = -1);

private:
    friend struct crpe::Job;
    friend struct crpe::ReportDef;
    friend class crpe::Loader;
    QStringList m_lines;
};

class TCrpeOleObjectsItem : public TCrpeObjectItem
{
public:
    QString FileName() const { return m_file; } // the picture, relative to the report's folder
    void SetFileName(const QString &file);

private:
    friend struct crpe::Job;
    friend struct crpe::ReportDef;
    friend class crpe::Loader;
    QString m_file;
};

class TCrpeGraphsItem : public TCrpeObjectItem
{
public:
    QString Category() const { return m_category; } // field or formula giving the bars' labels
    QString Value() const { return m_value; }       // field or formula giving the bars' heights
    QString Title() const { return m_title; }

private:
    friend struct crpe::Job;
    friend struct crpe::ReportDef;
    friend class crpe::Loader;
    QString m_category, m_value, m_title;
};

class TCrpeParamFieldsItem
{
public:
    QString Name() const { return m_name; } // as the report declares it, e.g. "@kto"
    int ValueType() const { return m_type; } // TCrpeFieldValueType
    int ParamType() const { return m_type; }
    // Set for parameters whose value is taken as text as it stands (strings, dates, date-times):
    // a caller adapting decimal separators leaves such values alone.
    bool PassValueUnchanged() const { return m_type != fvNumber && m_type != fvCurrency; }
    QString Prompt() const { return m_prompt; }
    QString CurrentValue() const { return m_value; }
    bool HasCurrentValue() const { return m_hasValue; }
    // Numbers with "," or "."; dates and date-times as "y,M,d h:m:s", "y,M,d" or "yyyy-MM-dd";
    // booleans "1"/"0"/"true"/"false". A value that does not fit raises ECrpeError (536).
    void SetCurrentValue(const QString &value);
    void ClearCurrentValue();
    TCrpeDateFormat *DateFormat() { return &m_format; }
    TCrpeFieldFormat *Format() { return &m_fieldFormat; }

private:
    friend struct crpe::Job;
    friend struct crpe::ReportDef;
    friend class crpe::Loader;
    crpe::Job *m_job = nullptr;
    QString m_name, m_prompt, m_value;
    bool m_hasValue = false;
    int m_type = fvString;
    TCrpeDateFormat m_format;
    TCrpeFieldFormat m_fieldFormat;
};

class TCrpeFormulasItem : public TCrpeObjectItem
{
public:
    QString Name() const { return m_name; }                      // "stopka"
    QString FieldName() const { return "{@" + m_name + "}"; }    // "{@stopka}"
    int ValueType() const { return m_type; }
    QStringList Formula() const { return m_text; }
    QString FormulaText() const { return m_text.join(QLatin1Char('\n')); }
    // The text is checked when the report runs; one that does not parse raises ECrpeError (515).
    void SetFormula(const QStringList &lines);
    void SetFormula(const QString &text);
    void SetFormula(const TStrings &lines);
    bool Placed() const { return m_placed; } // shown in a section (Section, Left... are its place)

private:
    friend struct crpe::Job;
    friend struct crpe::ReportDef;
    friend class crpe::Loader;
    QString m_name;
    QStringList m_text;
    int m_type = fvString;
    bool m_placed = false;
};

class TCrpeSectionSizeItem
{
public:
    QString Section() const { return m_def->name; }
    int Height() const { return m_def->height; }
    void SetHeight(int height);
    int Width() const { return m_def->width; }
    void SetWidth(int width);

    struct Data
    {
        QString name;
        int height = 0;
        int width = 0;
        bool suppress = false;
    };

private:
    friend struct crpe::Job;
    friend struct crpe::ReportDef;
    friend class crpe::Loader;
    crpe::Job *m_job = nullptr;
    Data *m_def = nullptr;
};

class TCrpeSectionFormatItem
{
public:
    QString Section() const { return m_def->name; }
    bool Suppress() const { return m_def->suppress; }
    void SetSuppress(bool on);

private:
    friend struct crpe::Job;
    friend struct crpe::ReportDef;
    friend class crpe::Loader;
    crpe::Job *m_job = nullptr;
    TCrpeSectionSizeItem::Data *m_def = nullptr;
};

class TCrpeSubreportsItem
{
public:
    QString Name() const { return m_name; }

private:
    friend struct crpe::Job;
    friend struct crpe::ReportDef;
    friend class crpe::Loader;
    QString m_name;
};

// ---- lists ----

// A list of the selected sub-report's items of one kind. SetIndex(-1) resets the position.
template <class T>
class TCrpeItems
{
public:
    explicit TCrpeItems(TCrpe *owner, std::vector<T *> (*items)(TCrpe *)) : m_owner(owner), m_items(items) {}
    int Count() const { return int(m_items(m_owner).size()); }
    int Index() const { return m_index; }
    int GetIndex() const { return m_index; }
    // Raises ECrpeError (510) outside 0..Count-1; -1 resets the position.
    void SetIndex(int index);
    // The item at the position; raises ECrpeError (510) when there is none.
    T *Item() const { return Items(m_index); }
    T *Items(int index) const;
    T *operator[](int index) const { return Items(index); }

private:
    TCrpe *m_owner;
    std::vector<T *> (*m_items)(TCrpe *);
    int m_index = -1;
};

using TCrpeDatabaseFields = TCrpeItems<TCrpeDatabaseFieldsItem>;
using TCrpeTextObjects = TCrpeItems<TCrpeTextObjectsItem>;
using TCrpeOleObjects = TCrpeItems<TCrpeOleObjectsItem>;
using TCrpeGraphs = TCrpeItems<TCrpeGraphsItem>;
using TCrpeRunningTotals = TCrpeItems<TCrpeDatabaseFieldsItem>; // the definitions have none
using TCrpeSectionFormat = TCrpeItems<TCrpeSectionFormatItem>;

class TCrpeParamFields : public TCrpeItems<TCrpeParamFieldsItem>
{
public:
    using TCrpeItems::TCrpeItems;
    // Position of the parameter of that name ("@" optional, case-insensitive), -1 when absent.
    int IndexOf(const QString &name) const;
    QStringList Names() const;
};

class TCrpeFormulas : public TCrpeItems<TCrpeFormulasItem>
{
public:
    using TCrpeItems::TCrpeItems;
    int IndexOf(const QString &name) const; // case-insensitive; "{@name}" accepted
    QStringList Names() const;              // plain names, as "stopka"
};

class TCrpeSectionSize : public TCrpeItems<TCrpeSectionSizeItem>
{
public:
    using TCrpeItems::TCrpeItems;
    int IndexOf(const QString &section) const; // exact name as "PHb"; -1 when absent
    // Positions the list on the section; raises ECrpeError (510) when there is none.
    TCrpeSectionSizeItem *ByName(const QString &section);
};

class TCrpeSubreports : public TCrpeItems<TCrpeSubreportsItem>
{
public:
    TCrpeSubreports(TCrpe *owner, std::vector<TCrpeSubreportsItem *> (*items)(TCrpe *));
    // Selects the sub-report every list of the component shows (0: the main report).
    void SetIndex(int index);
    int Index() const;
    int GetIndex() const { return Index(); }

private:
    TCrpe *m_crpe;
};

// ---- component settings ----

class TCrpeMargins
{
public:
    explicit TCrpeMargins(TCrpe *owner) : m_owner(owner) {}
    int Left() const;
    void SetLeft(int twips);
    int Right() const;
    void SetRight(int twips);
    int Top() const;
    void SetTop(int twips);
    int Bottom() const;
    void SetBottom(int twips);

private:
    TCrpe *m_owner;
};

class TCrpeConnect
{
public:
    QString DatabaseName() const { return m_database; }
    void SetDatabaseName(const QString &v) { m_database = v; m_changed = true; }
    QString ServerName() const { return m_server; }
    void SetServerName(const QString &v) { m_server = v; m_changed = true; }
    QString UserID() const { return m_user; }
    void SetUserID(const QString &v) { m_user = v; m_changed = true; }
    QString Password() const { return m_password; }
    void SetPassword(const QString &v) { m_password = v; m_changed = true; }
    // The connection string of the logon, as platform/ado reads it.
    QString ConnectionString() const;

private:
    friend class TCrpe;
    friend struct crpe::Job;
    QString m_database, m_server, m_user, m_password;
    bool m_changed = false;
};

class TCrpeSQL
{
public:
    explicit TCrpeSQL(TCrpe *owner) : m_owner(owner) {}
    // Reads the query text of the selected sub-report into Query (empty without SQL).
    void Retrieve();
    QStringList Query() const { return m_query; }
    QString QueryText() const { return m_query.join(QLatin1Char('\n')); }
    // Replaces the selected sub-report's query text.
    void SetQuery(const QStringList &lines);

private:
    TCrpe *m_owner;
    QStringList m_query;
};

class TCrpePages
{
public:
    explicit TCrpePages(TCrpe *owner) : m_owner(owner) {}
    // Runs the report when it has not run since the last change.
    int Count();
    // The page the window shows (1-based); 0 before the report runs.
    int GetIndex() const;
    int Index() const { return GetIndex(); }
    int GetDisplayed() const { return GetIndex(); }
    void GoToPage(int16_t page);
    void First();
    void Next();
    void Previous();
    void Last();

private:
    TCrpe *m_owner;
};

class TCrpeWindowZoom
{
public:
    explicit TCrpeWindowZoom(TCrpe *owner) : m_owner(owner) {}
    int Preview() const { return m_preview; } // 0 normal (100 %), 1 page width, 2 whole page
    void SetPreview(int mode);
    int Magnification() const { return m_magnification; } // percent; -1 none set
    void SetMagnification(int percent);

private:
    friend class TCrpe;
    TCrpe *m_owner;
    int m_preview = 0;
    int m_magnification = -1;
};

class TCrpeWindowCursor
{
public:
    explicit TCrpeWindowCursor(TCrpe *owner) : m_owner(owner) {}
    int HyperLink() const { return m_hyperLink; } // the cursor over links; 19 a pointing hand
    void SetHyperLink(int cursor);
    int OnDemandSubreport() const { return m_onDemand; }
    void SetOnDemandSubreport(int cursor) { m_onDemand = cursor; }

private:
    TCrpe *m_owner;
    int m_hyperLink = 0;
    int m_onDemand = 0;
};

class TCrpeWindowButtonBar
{
public:
    bool Visible() const { return m_visible; }
    void SetVisible(bool on) { m_visible = on; }
    bool GetAllowDrillDown() const { return m_drillDown; }
    bool AllowDrillDown() const { return m_drillDown; }
    void SetAllowDrillDown(bool on) { m_drillDown = on; }

private:
    bool m_visible = true;
    bool m_drillDown = false;
};

// Members of the printer option set: use the printer's name, its mode (device settings), its
// orientation; an empty set prints on the default printer as the report defines it.
enum TCrpePrinterOption : unsigned { popPrinter = 1, popMode = 2, popOrientation = 4 };

class TCrpePrinter
{
public:
    explicit TCrpePrinter(TCrpe *owner) : m_owner(owner) {}
    QString Name() const { return m_name; }
    void SetName(const QString &v) { m_name = v; }
    QString Driver() const { return m_driver; }
    void SetDriver(const QString &v) { m_driver = v; }
    QString Port() const { return m_port; }
    void SetPort(const QString &v) { m_port = v; }
    // The device settings (opaque to the engine; copied from one component to another).
    QByteArray Mode() const;
    void SetMode(const QByteArray &mode);
    int Orientation() const; // 1 portrait, 2 landscape
    void SetOrientation(int orientation);
    unsigned PrinterOptions() const { return m_options; }
    void SetPrinterOptions(unsigned options) { m_options = options; }
    // The printer dialog; true when confirmed. It may change the printer, page range, copies
    // and collation. Tests replace it with SetPromptHook.
    bool Prompt();
    using PromptFn = std::function<bool(TCrpe *)>;
    static PromptFn SetPromptHook(PromptFn fn);
    // The pages the printer dialog offers when the report prints as the first part of a larger
    // document: the whole document's; 0, the report's own.
    int DocumentPages() const { return m_documentPages; }
    void SetDocumentPages(int pages) { m_documentPages = pages; }

private:
    TCrpe *m_owner;
    QString m_name, m_driver, m_port;
    QByteArray m_mode;
    unsigned m_options = 0;
    int m_documentPages = 0;
};

class TCrpePrintOptions
{
public:
    // Start page 1, stop page 65535 (past every page), one copy, collated, no output file, every
    // page in order.
    void Clear();
    uint16_t StartPage() const { return m_start; }
    uint16_t GetStartPage() const { return m_start; }
    void SetStartPage(uint16_t page) { m_start = page; }
    uint16_t StopPage() const { return m_stop; }
    uint16_t GetStopPage() const { return m_stop; }
    void SetStopPage(uint16_t page) { m_stop = page; }
    int Copies() const { return m_copies; }
    int GetCopies() const { return m_copies; }
    void SetCopies(int copies) { m_copies = copies; }
    bool Collation() const { return m_collation; }
    bool GetCollation() const { return m_collation; }
    void SetCollation(bool on) { m_collation = on; }
    // When set, Print writes a PDF file instead of using a printer.
    QString OutputFileName() const { return m_outputFile; }
    void SetOutputFileName(const QString &file) { m_outputFile = file; }
    // Which pages from start to stop the printer dialog chose, by their numbers in the report:
    // the odd or the even ones, those in a list of ranges (first, last; empty: all); and
    // whether the last comes out first.
    enum PageSet { AllPages, OddPages, EvenPages };
    PageSet GetPageSet() const { return m_pageSet; }
    void SetPageSet(PageSet set) { m_pageSet = set; }
    const std::vector<std::pair<int, int>> &GetPageRanges() const { return m_ranges; }
    void SetPageRanges(std::vector<std::pair<int, int>> ranges) { m_ranges = std::move(ranges); }
    bool GetReverseOrder() const { return m_reverse; }
    void SetReverseOrder(bool on) { m_reverse = on; }
    // The pages Print prints of a report of `count` pages (numbered from 1), in printing order.
    std::vector<int> ChosenPages(int count) const;

private:
    uint16_t m_start = 1, m_stop = 65535;
    int m_copies = 1;
    bool m_collation = true;
    QString m_outputFile;
    PageSet m_pageSet = AllPages;
    std::vector<std::pair<int, int>> m_ranges;
    bool m_reverse = false;
};

class TCrpeExportOptions
{
public:
    int Destination() const { return m_destination; }
    void SetDestination(int destination) { m_destination = destination; }
    int FileType() const { return m_fileType; } // TCrpeExportType
    void SetFileType(int type) { m_fileType = type; }
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &file) { m_fileName = file; }
    // HTML: links between pages, and a visible break between pages.
    bool HTMLPageNavigator() const { return m_htmlNavigator; }
    void SetHTMLPageNavigator(bool on) { m_htmlNavigator = on; }
    bool HTMLSeparatePages() const { return m_htmlSeparate; }
    void SetHTMLSeparatePages(bool on) { m_htmlSeparate = on; }
    // Excel: page header and footer 1 once per report, 2 on each page; column width.
    int ExcelPageHeaders() const { return m_excelHeaders; }
    void SetExcelPageHeaders(int mode) { m_excelHeaders = mode; }
    int ExcelColumnWidth() const { return m_excelColumnWidth; } // characters
    void SetExcelColumnWidth(int chars) { m_excelColumnWidth = chars; }
    // Separated values.
    QString FieldSeparator() const { return m_separator; }
    void SetFieldSeparator(const QString &s) { m_separator = s; }
    QString StringDelimiter() const { return m_delimiter; }
    void SetStringDelimiter(const QString &s) { m_delimiter = s; }

private:
    int m_destination = edToFile;
    int m_fileType = etPDF;
    QString m_fileName;
    bool m_htmlNavigator = true, m_htmlSeparate = true;
    int m_excelHeaders = 2;
    int m_excelColumnWidth = 36;
    QString m_separator = QStringLiteral(";");
    QString m_delimiter = QStringLiteral("\"");
};

// ---- the component ----

class TCrpe : public TComponent
{
    Q_OBJECT
public:
    explicit TCrpe(TComponent *owner = nullptr);
    ~TCrpe() override;

    // Loads the definition at once (closing the previous job); "" closes the job. A missing file
    // raises ECrpeError 503, a malformed one 504.
    QString ReportName() const { return m_reportName; }
    void SetReportName(const QString &fileName);
    // The job is opened by SetReportName; true while a report is loaded.
    bool LoadEngine();
    QString ReportTitle() const;
    QString GetReportTitle() const { return ReportTitle(); }
    void SetReportTitle(const QString &title);

    TWinControl *WindowParent() const { return m_windowParent; }
    void SetWindowParent(TWinControl *parent) { m_windowParent = parent; }
    TWinControl *DialogParent() const { return m_dialogParent; }
    void SetDialogParent(TWinControl *parent) { m_dialogParent = parent; }
    bool ProgressDialog() const { return m_progressDialog; }
    void SetProgressDialog(bool on) { m_progressDialog = on; }
    bool WindowEvents() const { return m_windowEvents; }
    void SetWindowEvents(bool on) { m_windowEvents = on; }

    TCrpeConnect *Connect() { return &m_connect; }
    TCrpeMargins *Margins() { return &m_margins; }
    TCrpeSectionSize *SectionSize() { return &m_sectionSize; }
    TCrpeSectionFormat *SectionFormat() { return &m_sectionFormat; }
    TCrpeTextObjects *TextObjects() { return &m_textObjects; }
    TCrpeOleObjects *OleObjects() { return &m_oleObjects; }
    TCrpeGraphs *Graphs() { return &m_graphs; }
    TCrpeDatabaseFields *DatabaseFields() { return &m_databaseFields; }
    TCrpeRunningTotals *RunningTotals() { return &m_runningTotals; }
    TCrpeParamFields *ParamFields() { return &m_paramFields; }
    TCrpeFormulas *Formulas() { return &m_formulas; }
    TCrpeSubreports *Subreports() { return &m_subreports; }
    TCrpeSQL *SQL() { return &m_sql; }
    TCrpePages *Pages() { return &m_pages; }
    TCrpeWindowZoom *WindowZoom() { return &m_zoom; }
    TCrpeWindowCursor *WindowCursor() { return &m_cursor; }
    TCrpeWindowButtonBar *WindowButtonBar() { return &m_buttonBar; }
    TCrpePrinter *Printer() { return &m_printer; }
    TCrpePrintOptions *PrintOptions() { return &m_printOptions; }
    TCrpeExportOptions *ExportOptions() { return &m_exportOptions; }

    // The parameter / formula of the selected sub-report; ECrpeError 510 when there is none.
    TCrpeParamFieldsItem *ParamByName(const QString &name, const QString &subreport = QString());
    TCrpeFormulasItem *FormulaByName(const QString &name, const QString &subreport = QString());

    // Runs the report (when it changed since the last run) and shows its page view in the window
    // parent; true when shown.
    bool Show();
    // Reads the rows again and lays the report out anew; the window keeps its page.
    void Refresh();
    void CloseWindow();
    // Closes the window and the job; the definition stays loaded until SetReportName.
    void CloseJob();
    int Status() const { return m_status; }
    bool Print();
    bool Export();

    // The page view while shown (null otherwise) and its window handle.
    QWidget *ReportWindow() const;
    HWND ReportWindowHandle();
    void ShowWindow();
    void HideWindow();
    void SetFocus();
    // Finds the text after the current hit (case-insensitive), goes to its page and marks it;
    // after the last hit it starts again from the first page. False when there is none.
    bool Search(const QString &text);

    // The last error of the component, 0 when the last call succeeded; -1 after a run without
    // rows.
    int16_t LastErrNumber() const { return m_lastErrorNumber; }
    QString LastErrString() const { return m_lastErrorText; }
    const TCrpeErrorCause &LastErrCause() const { return m_lastErrorCause; }
    void ClearLastError();

    // Events of the page view: its page changed (Cancel ignored), a group was drilled (Cancel
    // stops the drill), a hyperlink was clicked (its text).
    std::function<void(TObject *Sender, bool &Cancel)> wOnStopEvent;
    std::function<void(TObject *Sender, const QStringList &GroupList, int DrillType, bool &Cancel)>
            wOnDrillGroup;
    std::function<void(TObject *Sender, const QString &HyperLinkText, bool &Cancel)>
            wOnDrillHyperLink;

    // Tests: the next calls of that kind ("Show", "Print", "Export", "Pages", "SetCurrentValue",
    // or "" for any) fail with the error number.
    static void InjectError(const QString &call, int errorNo, int times = 1);
    static void ClearInjectedErrors();

    // ---- for the engine's own units ----
    crpe::Job *job() const { return m_job.get(); }
    [[noreturn]] void fail(int errorNo, const QString &text, const QString &sqlState = {},
        const TCrpeErrorCause &cause = {});
    void checkInjected(const QString &call);
    void pageViewChanged();

private:
    friend class TCrpePages;
    friend class TCrpeSubreports;
    friend class TCrpeWindowZoom;
    friend class TCrpeWindowCursor;
    void run();
    void requireReport() const;

    QString m_reportName;
    std::unique_ptr<crpe::Job> m_job;
    TWinControl *m_windowParent = nullptr;
    TWinControl *m_dialogParent = nullptr;
    bool m_progressDialog = false;
    bool m_windowEvents = true;
    int m_status = crsSetup;
    int16_t m_lastErrorNumber = 0;
    QString m_lastErrorText;
    TCrpeErrorCause m_lastErrorCause;

    TCrpeConnect m_connect;
    TCrpeMargins m_margins{this};
    TCrpeSectionSize m_sectionSize;
    TCrpeSectionFormat m_sectionFormat;
    TCrpeTextObjects m_textObjects;
    TCrpeOleObjects m_oleObjects;
    TCrpeGraphs m_graphs;
    TCrpeDatabaseFields m_databaseFields;
    TCrpeRunningTotals m_runningTotals;
    TCrpeParamFields m_paramFields;
    TCrpeFormulas m_formulas;
    TCrpeSubreports m_subreports;
    TCrpeSQL m_sql{this};
    TCrpePages m_pages{this};
    TCrpeWindowZoom m_zoom{this};
    TCrpeWindowCursor m_cursor{this};
    TCrpeWindowButtonBar m_buttonBar;
    TCrpePrinter m_printer{this};
    TCrpePrintOptions m_printOptions;
    TCrpeExportOptions m_exportOptions;
    // The page view lives in the window parent's widget, which may go first: it is reached
    // only while it is alive.
    crpe::PageView *view() const;
    crpe::PageView *m_view = nullptr;
    QPointer<QObject> m_viewAlive;
    HWND m_viewHandle = nullptr;
};
