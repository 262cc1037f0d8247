/*
 * Gives loaded rows the behaviour of a dataset: typed fields, a cursor, filter, sort, search and
 * bookmarks. Opening fills the row store, binds fields to its columns, compiles filter and sort
 * against those fields and then builds the view, a list of stored row numbers in visible order.
 * Navigation only changes a position in that view, and fields convert the cell of the current row
 * when read. Fields can be written only between Append and Post. Data links hear of changes
 * through notify, while a data source tells its own links when its dataset is swapped or
 * destroyed.
 */
#include "platform/ado/db.h"

#include "platform/ado/sql_rewrite.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/thread_checks.h"

#include <algorithm>
#include <cmath>

namespace ado {

// The text is split at its first parenthesis: "nvarchar(max)" is matched as "nvarchar" while
// "(max)" is kept for the length and scale tests. An empty or unlisted name gives ftUnknown, on
// which bindFields looks at the cells instead.
TFieldType fieldTypeOfDeclared(const QString &declaredType)
{
    QString t = declaredType.trimmed().toLower();
    const int paren = t.indexOf(QLatin1Char('('));
    const QString args = paren < 0 ? QString() : t.mid(paren);
    if (paren >= 0)
        t = t.left(paren).trimmed();
    if (t.isEmpty())
        return ftUnknown;
    if (t == QLatin1String("int") || t == QLatin1String("integer"))
        return ftInteger;
    if (t == QLatin1String("smallint") || t == QLatin1String("tinyint"))
        return ftSmallint;
    if (t == QLatin1String("bigint"))
        return ftLargeint;
    if (t == QLatin1String("bit"))
        return ftBoolean;
    if (t == QLatin1String("money") || t == QLatin1String("smallmoney"))
        return ftBCD;
    if (t == QLatin1String("decimal") || t == QLatin1String("numeric")) {
        // A Currency holds four decimals; a finer scale stays a float.
        const QStringList ps = QString(args).remove(QLatin1Char('(')).remove(QLatin1Char(')')).split(QLatin1Char(','));
        // decimal(18,2) has scale 2 and becomes ftBCD, decimal(18,6) becomes ftFloat, and
        // decimal(18), having no second argument, counts as ftBCD.
        return ps.size() > 1 && ps[1].trimmed().toInt() > 4 ? ftFloat : ftBCD;
    }
    if (t == QLatin1String("float") || t == QLatin1String("real") || t == QLatin1String("double"))
        return ftFloat;
    if (t == QLatin1String("datetime") || t == QLatin1String("smalldatetime")
        || t == QLatin1String("datetime2"))
        return ftDateTime;
    if (t == QLatin1String("date"))
        return ftDate;
    if (t == QLatin1String("uniqueidentifier"))
        return ftGuid;
    const bool max = args.contains(QLatin1String("max"));
    if (t == QLatin1String("nvarchar"))
        return max ? ftWideMemo : ftWideString;
    if (t == QLatin1String("nchar"))
        return ftFixedWideChar;
    if (t == QLatin1String("varchar"))
        return max ? ftMemo : ftString;
    if (t == QLatin1String("char"))
        return ftFixedChar;
    if (t == QLatin1String("text"))
        return ftMemo;
    if (t == QLatin1String("ntext"))
        return ftWideMemo;
    if (t == QLatin1String("varbinary") || t == QLatin1String("binary") || t == QLatin1String("image")
        || t == QLatin1String("blob"))
        return ftBlob;
    return ftUnknown;
}

namespace {

// Picks a type for a column whose declaration says nothing. For integers the whole column is
// scanned, because a single value such as 3000000000 needs ftLargeint for the field; real or text
// cells among them do not change the choice.
TFieldType fieldTypeOfCells(const RowStore &rows, int column)
{
    switch (rows.firstValueType(column)) {
    case CellType::Integer: {
        for (int r = 0; r < rows.rowCount(); ++r)
            if (rows.type(column, r) == CellType::Integer) {
                const int64_t v = rows.integer(column, r);
                if (v < INT32_MIN || v > INT32_MAX)
                    return ftLargeint;
            }
        return ftInteger;
    }
    case CellType::Real:
        return ftFloat;
    case CellType::Blob:
        return ftBlob;
    default:
        return ftWideString;
    }
}

} // namespace

double numberOfCell(const RowStore &rows, int c, int row, bool *ok)
{
    *ok = true;
    switch (rows.type(c, row)) {
    case CellType::Integer:
        return double(rows.integer(c, row));
    case CellType::Real:
        return rows.real(c, row);
    default: {
        return rows.text(c, row).trimmed().toDouble(ok);
    }
    }
}

// GUIDs, blobs and unknown types count as text too: cellValue returns them as strings and Locate
// compares them as strings.
bool isTextFieldType(TFieldType t)
{
    switch (t) {
    case ftString: case ftWideString: case ftFixedChar: case ftFixedWideChar: case ftMemo:
    case ftWideMemo: case ftGuid: case ftBlob: case ftUnknown:
        return true;
    default:
        return false;
    }
}

namespace {

bool isDateType(TFieldType t)
{
    return t == ftDateTime || t == ftDate || t == ftTime;
}

// The server's day numbers of 0001-01-01 and of the end of 9999-12-31: what a TDateTime holds.
constexpr double firstDay = -693595;
// The upper bound is exclusive: day 2958463 is 9999-12-31, so 2958463.75 is still a time on that
// date and 2958464 is refused.
constexpr double lastDay = 2958464;

// Stored days count from 1900-01-01 as 0, a TDateTime from 1899-12-30, hence the 2 added: stored 0
// becomes 2. The negated range test also refuses NaN, for which both comparisons are false.
Variant dateOfDay(double day)
{
    if (!(day >= firstDay && day < lastDay))
        throw EDatabaseError(
            QStringLiteral("%1 is not a valid date: the day number is out of range")
                .arg(QString::number(day, 'g', 17)));
    return Variant(TDateTime(day + 2));
}

// A whole number as the field type gives it; one past 32 bits stays as it is.
Variant wholeNumber(int64_t value, TFieldType type)
{
    // A 5 comes out as an int for ftInteger but as a 64-bit value for ftLargeint; 3000000000 comes
    // out as 64 bits for either.
    if (type != ftLargeint && value >= INT32_MIN && value <= INT32_MAX)
        return Variant(int(value));
    return Variant((long long)value);
}

} // namespace

// Goes by what the cell really holds as well as by the field type, since an SQLite column can mix
// storage classes. Text that does not read as the wanted type is returned as text instead of
// raising, so callers must check the variant's type. Only dates and money out of range raise
// EDatabaseError.
Variant cellValue(const RowStore &rows, int c, int row, TFieldType type)
{
    const CellType cell = rows.type(c, row);
    if (cell == CellType::Null)
        return Null();
    if (isTextFieldType(type)) {
        switch (cell) {
        case CellType::Integer: return Variant(QString::number(rows.integer(c, row)));
        case CellType::Real: return Variant(FloatToStr(rows.real(c, row)));
        default: return Variant(rows.text(c, row));
        }
    }
    bool ok = true;
    if (isDateType(type)) {
        if (cell == CellType::Text) {
            if (const auto day = dayNumberOfText(rows.text(c, row)))
                return dateOfDay(*day);
            return Variant(rows.text(c, row));
        }
        // A numeric cell is taken as a day number with the time as its fraction: 45000.5 becomes
        // the TDateTime 45002.5, at noon.
        return dateOfDay(numberOfCell(rows, c, row, &ok));
    }
    if (cell == CellType::Text) {
        const QString text = rows.text(c, row).trimmed();
        if (type == ftBoolean) {
            if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                return Variant(true);
            if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                return Variant(false);
        }
        // This parse is only a test. An entry such as "abc" in a number column leaves here as the
        // untrimmed stored text; the number itself is read below.
        text.toDouble(&ok);
        if (!ok)
            return Variant(rows.text(c, row));
    }
    const double number = numberOfCell(rows, c, row, &ok);
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: {
        if (cell == CellType::Integer)
            return wholeNumber(rows.integer(c, row), type);
        // The fraction is cut towards zero, so 3.9 gives 3 and -3.9 gives -3. The range test must
        // come before the cast to int64_t, which is undefined for a double outside the type. The
        // upper bound is exclusive because 2 to the power 63 itself no longer fits.
        const double whole = std::trunc(number);
        // Past 64 bits a number is no whole number of the column: it stays as stored.
        if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0))
            return Variant(number);
        return wholeNumber(int64_t(whole), type);
    }
    case ftBoolean:
        return Variant(number != 0);
    case ftBCD: case ftFMTBcd:
        // A Delphi Currency is a 64-bit integer counting ten-thousandths, which ends a little
        // above 922337203685477. Larger amounts, and NaN through the negated test, raise here
        // before the conversion.
        if (!(std::fabs(number) < 922337203685477.0))
            throw EDatabaseError(
                QStringLiteral("%1 is out of the range of money values")
                    .arg(QString::number(number, 'g', 17)));
        return Variant(Currency(number));
    case ftCurrency: case ftFloat:
    default:
        return Variant(number);
    }
}

} // namespace ado

// ---- TField ----

TField::TField(TComponent *owner) : TComponent(owner) {}

// Only a persistent field removes itself. A generated field is owned by the dataset, which drops
// it from the list on its own, and a dataset that dies first has already cleared m_dataSet.
TField::~TField()
{
    if (m_dataSet && m_persistent)
        m_dataSet->removePersistent(this);
}

int TField::Index() const
{
    if (!m_dataSet)
        return -1;
    const auto &list = m_dataSet->m_fields.m_list;
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : int(it - list.begin());
}

// The field leaves its old dataset before it joins the new one. If the new one is open,
// addPersistent raises and the field is left belonging to neither.
void TField::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->removePersistent(this);
    if (dataSet)
        dataSet->addPersistent(this);
}

// A field without a column, such as one of a closed dataset or one that is not fkData, counts as
// null here, whereas Value raises when the dataset is closed.
bool TField::IsNull() const
{
    if (!m_dataSet || m_column < 0)
        return true;
    const int row = m_dataSet->currentRow();
    return row < 0 || m_dataSet->m_rows.type(m_column, row) == ado::CellType::Null;
}

Variant TField::Value() const
{
    if (!m_dataSet || !m_dataSet->Active())
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on a closed dataset")
                                 .arg(m_fieldName));
    const int row = m_dataSet->currentRow();
    if (m_column < 0 || row < 0)
        return Null();
    // cellValue knows nothing of fields, so its range errors are raised again with the field's
    // name in front.
    try {
        return ado::cellValue(m_dataSet->m_rows, m_column, row, m_dataType);
    } catch (const EDatabaseError &e) {
        throw EDatabaseError(QStringLiteral("%1: %2").arg(m_fieldName, e.Message));
    }
}

// Date and number fields can carry a text variant when the stored text could not be read as their
// type. The variant's type is therefore tested before formatting, and such text is shown as it was
// stored.
QString TField::textOf(const Variant &v) const
{
    if (v.IsNull() || v.IsEmpty())
        return QString();
    switch (m_dataType) {
    case ftBoolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ftDateTime:
        return v.VarType() == varDate ? DateTimeToStr(v.toDateTime()) : v.toString();
    case ftDate:
        return v.VarType() == varDate ? DateToStr(v.toDateTime()) : v.toString();
    case ftFloat: case ftCurrency:
        return v.IsNumeric() ? FloatToStr(v.toDouble()) : v.toString();
    case ftBCD: case ftFMTBcd:
        return v.IsNumeric() ? CurrToStr(v.toCurrency()) : v.toString();
    default:
        return v.toString();
    }
}

QString TField::AsString() const
{
    return textOf(Value());
}

// Like the other typed readers below, this turns NULL into the type's zero value, so a caller that
// must tell NULL from 0 asks IsNull. A closed dataset still raises, through Value.
int TField::AsInteger() const
{
    const Variant v = Value();
    return v.IsNull() ? 0 : v.toInt();
}

int64_t TField::AsLargeInt() const
{
    const Variant v = Value();
    return v.IsNull() ? 0 : v.toInt64();
}

double TField::AsFloat() const
{
    const Variant v = Value();
    return v.IsNull() ? 0.0 : v.toDouble();
}

Currency TField::AsCurrency() const
{
    const Variant v = Value();
    return v.IsNull() ? Currency() : v.toCurrency();
}

TDateTime TField::AsDateTime() const
{
    const Variant v = Value();
    return v.IsNull() ? TDateTime() : v.toDateTime();
}

bool TField::AsBoolean() const
{
    const Variant v = Value();
    return v.IsNull() ? false : v.toBool();
}

// Writes straight into the row that Append added to the store, not into a buffer, so the value is
// there before Post. The storage class follows the field type, to let cellValue read the cell back
// as that type. Any state but dsInsert raises.
void TField::SetValue(const Variant &v)
{
    if (m_dataSet)
        rtl::assertOwnThread(m_dataSet, "TField::SetValue");
    if (!m_dataSet || m_dataSet->State() != dsInsert)
        throw EDatabaseError(QStringLiteral("%1: Dataset not in edit or insert mode")
                                 .arg(m_dataSet ? m_dataSet->Name() : m_fieldName));
    // Fields that are not bound to a column, such as calculated ones, have nowhere to store a
    // value.
    if (m_column < 0)
        throw EDatabaseError(QStringLiteral("%1: Field '%2' cannot be modified")
                                 .arg(m_dataSet->Name(), m_fieldName));
    ado::RowStore &rows = m_dataSet->m_rows;
    const int row = m_dataSet->m_insertRow;
    if (v.IsNull() || v.IsEmpty()) {
        rows.setNull(m_column, row);
        return;
    }
    switch (m_dataType) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
        rows.setInteger(m_column, row, v.toInt64());
        break;
    case ftBoolean:
        rows.setInteger(m_column, row, v.toBool() ? 1 : 0);
        break;
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
        rows.setReal(m_column, row, v.toDouble());
        break;
    // This undoes the shift of dateOfDay: the TDateTime 2, which is 1900-01-01, is written as 0.
    case ftDateTime: case ftDate: case ftTime:
        // Stored as the server's day number, as a query gives it.
        rows.setReal(m_column, row, v.toDateTime().Val - 2);
        break;
    // Going through TGUID gives the stored text one spelling, whatever form the value came in.
    case ftGuid:
        rows.setText(m_column, row, GUIDToString(v.toGUID()));
        break;
    default:
        rows.setText(m_column, row, v.toString());
        break;
    }
}

// The handler receives the formatted text and may replace it, which affects display only: AsString
// does not call it. It takes a non-const field, hence the cast in this const method.
QString TField::DisplayText() const
{
    QString text = formattedText();
    if (OnGetText)
        OnGetText(const_cast<TField *>(this), text, true);
    return text;
}

QString TField::formattedText() const
{
    return AsString();
}

// NULL is answered with a default TGUID, so StringToGUID is not asked to parse the text of a null
// field.
TGUID TGuidField::AsGuid() const
{
    return IsNull() ? TGUID() : StringToGUID(AsString());
}

// Money is formatted from a Currency and other numbers from a double. A cell whose text is no
// number skips the format and is shown as stored.
QString TNumericField::formattedText() const
{
    const Variant v = Value();
    if (v.IsNull())
        return QString();
    if (m_displayFormat.isEmpty() || !v.IsNumeric())
        return textOf(v);
    if (DataType() == ftBCD || DataType() == ftFMTBcd)
        return FormatCurr(m_displayFormat, v.toCurrency());
    return FormatFloat(m_displayFormat, v.toDouble());
}

// The format applies only to a real date variant; text that could not be read as a date is shown
// unchanged.
QString TDateTimeField::formattedText() const
{
    const Variant v = Value();
    if (v.IsNull())
        return QString();
    if (m_displayFormat.isEmpty() || v.VarType() != varDate)
        return textOf(v);
    return FormatDateTime(m_displayFormat, v.toDateTime());
}

// ---- TFieldDefs ----

void TFieldDefs::Add(const QString &name, TFieldType type, int size, bool required)
{
    m_defs.push_back(TFieldDef{name, type, size, required});
}

const TFieldDef &TFieldDefs::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EDatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_defs[size_t(index)];
}

int TFieldDefs::IndexOf(const QString &name) const
{
    for (size_t i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// ---- TFields ----

TField *TFields::Fields(int index) const
{
    if (index < 0 || index >= Count())
        throw EDatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_list[size_t(index)];
}

// Names compare without case and the list is searched in order, so of two fields with the same
// name the first is found. A missing name gives null here and an exception in FieldByName.
TField *TFields::FindField(const QString &name) const
{
    for (TField *f : m_list)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

TField *TFields::FieldByName(const QString &name) const
{
    if (TField *f = FindField(name))
        return f;
    const QString owner = m_owner ? m_owner->Name() : QString();
    throw EDatabaseError(owner.isEmpty() ? QStringLiteral("Field '%1' not found").arg(name)
                                         : QStringLiteral("%1: Field '%2' not found").arg(owner, name));
}

// ---- TDataSet ----

TDataSet::TDataSet(TComponent *owner) : TComponent(owner)
{
    m_fields.m_owner = this;
}

// Persistent fields are not owned by the dataset and may outlive it. Clearing their pointer keeps
// their destructors from calling removePersistent on a dataset that is gone.
TDataSet::~TDataSet()
{
    for (TField *f : m_persistent) {
        f->m_dataSet = nullptr;
        f->m_column = -1;
    }
}

// Columns are assigned to fields only while opening, in bindFields, so a field that joined an open
// dataset would have none; hence the refusal.
void TDataSet::addPersistent(TField *field)
{
    if (Active())
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on an open dataset").arg(Name()));
    field->m_dataSet = this;
    field->m_persistent = true;
    m_persistent.push_back(field);
    m_fields.m_list.push_back(field);
}

void TDataSet::removePersistent(TField *field)
{
    m_persistent.erase(std::remove(m_persistent.begin(), m_persistent.end(), field), m_persistent.end());
    auto &list = m_fields.m_list;
    list.erase(std::remove(list.begin(), list.end(), field), list.end());
    field->m_dataSet = nullptr;
    field->m_column = -1;
    field->m_persistent = false;
}

// Builds the field list for the rows just loaded: either the persistent fields alone or one
// generated field per column. A persistent data field whose column is not in the result raises,
// and SetActive then undoes the opening.
void TDataSet::bindFields()
{
    m_fields.m_list.clear();
    m_defaultFields.clear();
    if (!m_persistent.empty()) {
        // With persistent fields the dataset has those and no others.
        for (TField *f : m_persistent) {
            // Fields of another kind than fkData keep column -1, which makes them read as null and
            // refuse writes.
            f->m_column = f->FieldKind() == fkData ? m_rows.columnIndex(f->FieldName()) : -1;
            if (f->FieldKind() == fkData && f->m_column < 0)
                throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(Name(), f->FieldName()));
            m_fields.m_list.push_back(f);
        }
        return;
    }
    for (int c = 0; c < m_rows.columnCount(); ++c) {
        // The type comes from the first source that knows it: the definition given to
        // CreateDataSet, then the declared column type, then the cells. For a query
        // m_memoryColumns is empty, so the first source is skipped.
        TFieldType type = c < int(m_memoryColumns.size())
                ? m_memoryColumns[size_t(c)].second
                : ado::fieldTypeOfDeclared(m_rows.column(c).declaredType);
        if (type == ftUnknown)
            type = ado::fieldTypeOfCells(m_rows, c);
        std::unique_ptr<TField> f;
        switch (type) {
        case ftSmallint: f = std::make_unique<TSmallintField>(); break;
        case ftInteger: case ftWord: f = std::make_unique<TIntegerField>(); break;
        case ftAutoInc: f = std::make_unique<TAutoIncField>(); break;
        case ftLargeint: f = std::make_unique<TLargeintField>(); break;
        case ftBoolean: f = std::make_unique<TBooleanField>(); break;
        case ftFloat: f = std::make_unique<TFloatField>(); break;
        case ftCurrency: f = std::make_unique<TCurrencyField>(); break;
        case ftBCD: case ftFMTBcd: f = std::make_unique<TBCDField>(); break;
        case ftDateTime: f = std::make_unique<TDateTimeField>(); break;
        case ftDate: f = std::make_unique<TDateField>(); break;
        case ftGuid: f = std::make_unique<TGuidField>(); break;
        case ftString: case ftFixedChar: f = std::make_unique<TStringField>(); break;
        case ftMemo: f = std::make_unique<TMemoField>(); break;
        case ftWideMemo: f = std::make_unique<TWideMemoField>(); break;
        case ftBlob: f = std::make_unique<TBlobField>(); break;
        default: f = std::make_unique<TWideStringField>(); break;
        }
        // Some types share a field class, for example ftFixedChar with TStringField and ftWord
        // with TIntegerField. The exact type is put back because reading, writing and comparing go
        // by m_dataType.
        if (type == ftFixedChar || type == ftFixedWideChar || type == ftWord)
            f->m_dataType = type;
        f->SetFieldName(m_rows.column(c).name);
        f->m_dataSet = this;
        f->m_column = c;
        m_fields.m_list.push_back(f.get());
        // The list above holds plain pointers; m_defaultFields owns the objects. Whoever clears
        // the owners must empty the list first.
        m_defaultFields.push_back(std::move(f));
    }
}

void TDataSet::unbindFields()
{
    // Persistent fields stay the dataset's fields while it is closed.
    m_fields.m_list.assign(m_persistent.begin(), m_persistent.end());
    // The generated fields are destroyed only after the list was refilled without them. Pointers
    // to them that callers kept from the open dataset end here.
    m_defaultFields.clear();
    for (TField *f : m_persistent)
        f->m_column = -1;
}

namespace {
ado::CompareAs compareAsOf(TFieldType t)
{
    switch (t) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: case ftFloat:
    case ftCurrency: case ftBCD: case ftFMTBcd:
        return ado::CompareAs::Number;
    case ftBoolean:
        return ado::CompareAs::Boolean;
    case ftDateTime: case ftDate: case ftTime:
        return ado::CompareAs::DateTime;
    default:
        return ado::CompareAs::Text;
    }
}
} // namespace

// The filter and sort parsers call this to turn a name into a column and a way of comparing. Names
// that are unknown or have no column give nullopt. It needs bound columns, which is why filter and
// sort are compiled only on an open dataset.
std::optional<ado::FieldRef> TDataSet::resolveField(const QString &name) const
{
    TField *f = m_fields.FindField(name);
    if (!f || f->m_column < 0)
        return std::nullopt;
    return ado::FieldRef{f->m_column, compareAsOf(f->DataType())};
}

// Opens or closes the dataset; asking for the present state does nothing, not even fire events.
// Filter and sort texts survive closing and are compiled anew at the next opening against the new
// columns.
void TDataSet::SetActive(bool active)
{
    if (active == Active())
        return;
    rtl::assertOwnThread(this, active ? "TDataSet::Open" : "TDataSet::Close");
    if (active) {
        if (BeforeOpen)
            BeforeOpen(this);
        m_rows.clear();
        m_sortedRows.clear();
        m_sortedValid = false;
        try {
            // CreateDataSet sets m_creating to get empty rows with its own columns. On a normal
            // opening the old definitions are dropped first, or bindFields would use their types
            // for the query's columns.
            if (m_creating) {
                std::vector<ado::ColumnInfo> columns;
                for (const auto &c : m_memoryColumns)
                    columns.push_back(c.first);
                m_rows.setColumns(std::move(columns));
            } else {
                m_memoryColumns.clear();
                OpenCursor(m_rows);
            }
            bindFields();
            m_state = dsBrowse;
            // A new generation makes bookmarks from an earlier opening invalid, since their row
            // numbers may now mean other records.
            ++m_generation;
            if (m_filtered && !m_filterText.trimmed().isEmpty())
                m_filter = std::make_unique<ado::RowFilter>(
                    m_filterText, [this](const QString &n) { return resolveField(n); });
            m_sortKeys = m_sortText.trimmed().isEmpty()
                ? std::vector<ado::SortKey>{}
                : ado::parseSort(m_sortText, [this](const QString &n) { return resolveField(n); });
        } catch (...) {
            // Anything raised while loading, binding or compiling takes the dataset back to closed
            // before the error goes on. BeforeOpen has then run, but AfterOpen has not.
            m_state = dsInactive;
            m_filter.reset();
            unbindFields();
            m_rows.clear();
            CloseCursor();
            throw;
        }
        rebuildView(false);
        // The cursor goes to the first row without a scroll event; links get a single change event
        // instead. AfterScroll still runs below, provided there is a row.
        moveTo(0, false);
        notify(deDataSetChange);
        if (AfterOpen)
            AfterOpen(this);
        if (!IsEmpty() && AfterScroll)
            AfterScroll(this);
    } else {
        if (BeforeClose)
            BeforeClose(this);
        CloseCursor();
        m_state = dsInactive;
        m_insertRow = -1;
        m_memoryColumns.clear();
        m_filter.reset();
        unbindFields();
        m_rows.clear();
        m_view.clear();
        m_kept = {};
        m_sortedRows.clear();
        m_sortedValid = false;
        m_positionOfRow.clear();
        // The closed state is an identity view over no rows, with no position and both BOF and EOF
        // true, so loops that test EOF end at once.
        m_identityView = true;
        m_pos = -1;
        m_bof = m_eof = true;
        notify(deDataSetChange);
        if (AfterClose)
            AfterClose(this);
    }
}

// Recomputes which stored rows are visible and in what order. With the sorted order 2, 0, 3, 1 and
// a filter that keeps rows 0 and 3, m_view becomes 0, 3. Without keepPosition m_pos is left
// untouched and may no longer fit, so the caller must set the position afterwards.
void TDataSet::rebuildView(bool keepPosition)
{
    // Has to be read before the view changes, because m_pos counts in the old view.
    const int keepRow = keepPosition ? currentRow() : -1;
    m_positionOfRow.clear();
    const bool filtering = m_filtered && m_filter;
    if (!filtering && !m_rowTest && m_sortKeys.empty()) {
        // With no filter, row test or sort, position and row number are the same, so no list is
        // stored and m_view stays empty.
        m_identityView = true;
        m_view.clear();
    } else {
        m_identityView = false;
        const int n = m_rows.rowCount();
        const bool sorted = !m_sortKeys.empty();
        // The sorted order is kept across filter changes and redone only after m_sortedValid was
        // cleared, which happens when rows are added or posted or the keys change.
        if (sorted && !m_sortedValid) {
            // Sorting every row once keeps the order of any filtered part: the sort is stable.
            m_sortedRows.resize(size_t(n));
            for (int r = 0; r < n; ++r)
                m_sortedRows[size_t(r)] = r;
            ado::sortRows(m_sortedRows, m_rows, m_sortKeys);
            m_sortedValid = true;
        }
        m_view.clear();
        if (!filtering && !m_rowTest) {
            m_view = m_sortedRows;
        } else {
            m_view.reserve(size_t(n));
            // The filter reads the rows in stored order, which the cache follows; a sorted order
            // then only looks up the answers.
            if (filtering)
                m_filter->matchAll(m_rows, m_kept);
            // The row test runs last, so it is asked only about rows that the filter kept.
            auto passes = [&](int r) {
                return (!filtering || m_kept[size_t(r)]) && (!m_rowTest || acceptsRow(r));
            };
            if (sorted) {
                for (int r : m_sortedRows)
                    if (passes(r))
                        m_view.push_back(r);
            } else {
                for (int r = 0; r < n; ++r)
                    if (passes(r))
                        m_view.push_back(r);
            }
        }
    }
    if (keepRow >= 0) {
        const int pos = positionOfRow(keepRow);
        // If the kept row is no longer visible the cursor falls back to the first visible row, or
        // to -1 when there is none.
        m_pos = pos >= 0 ? pos : (visibleCount() > 0 ? 0 : -1);
    }
}

// The reverse of m_view, built on the first request after the view changed. For three rows and the
// view 2, 0 it holds 1, -1, 0: row 1 is hidden. A row number outside the store also gives -1.
int TDataSet::positionOfRow(int row) const
{
    if (row < 0 || row >= m_rows.rowCount())
        return -1;
    if (m_identityView)
        return row;
    if (m_positionOfRow.empty()) {
        m_positionOfRow.assign(size_t(m_rows.rowCount()), -1);
        for (size_t p = 0; p < m_view.size(); ++p)
            m_positionOfRow[size_t(m_view[p])] = int(p);
    }
    return m_positionOfRow[size_t(row)];
}

void TDataSet::notify(TDataEvent event)
{
    if (ControlsDisabled())
        return;
    // The links are copied because a callback may add or remove links, which would upset a loop
    // over m_links. A link removed during the round is still called in it.
    const auto links = m_links;
    for (const auto &link : links)
        link.second(event);
}

// Disabled controls silence only the links; AfterScroll runs regardless.
void TDataSet::scrolled()
{
    notify(deDataSetScroll);
    if (AfterScroll)
        AfterScroll(this);
}

// The position is clamped, so asking for 9 among 5 rows lands on 4. EOF is cleared whenever there
// is a row: only Last, or MoveBy past the end, sets it on a dataset with rows.
void TDataSet::moveTo(int position, bool notifyScroll)
{
    rtl::assertOwnThread(this, "TDataSet::moveTo");
    const int n = visibleCount();
    if (n == 0) {
        m_pos = -1;
        m_bof = m_eof = true;
    } else {
        m_pos = std::clamp(position, 0, n - 1);
        m_bof = m_pos == 0;
        m_eof = false;
    }
    if (notifyScroll)
        scrolled();
}

static void requireActive(const TDataSet *ds)
{
    if (!ds->Active())
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(ds->Name()));
}

namespace {

// The column type a query would declare for a field of this type.
QString declaredTypeOf(TFieldType type, int size)
{
    // A size of zero or less means no limit, so a wide string without a size is declared as
    // nvarchar(max).
    const QString n = size > 0 ? QStringLiteral("(%1)").arg(size) : QStringLiteral("(max)");
    switch (type) {
    case ftSmallint: return QStringLiteral("smallint");
    case ftInteger: case ftWord: case ftAutoInc: return QStringLiteral("int");
    case ftLargeint: return QStringLiteral("bigint");
    case ftBoolean: return QStringLiteral("bit");
    case ftFloat: case ftCurrency: return QStringLiteral("float");
    case ftBCD: case ftFMTBcd: return QStringLiteral("money");
    case ftDateTime: case ftTimeStamp: return QStringLiteral("datetime");
    case ftDate: return QStringLiteral("date");
    case ftGuid: return QStringLiteral("uniqueidentifier");
    case ftString: return QStringLiteral("varchar") + n;
    case ftFixedChar: return QStringLiteral("char") + n;
    case ftFixedWideChar: return QStringLiteral("nchar") + n;
    case ftMemo: return QStringLiteral("text");
    case ftWideMemo: return QStringLiteral("ntext");
    case ftBlob: case ftGraphic: case ftBytes: case ftVarBytes: return QStringLiteral("blob");
    default: return QStringLiteral("nvarchar") + n;
    }
}

} // namespace

// Opens the dataset in memory, without a query. The columns are the field definitions followed by
// the persistent data fields that no definition names, so a field present in both appears once,
// with the definition's type.
void TDataSet::CreateDataSet()
{
    rtl::assertOwnThread(this, "TDataSet::CreateDataSet");
    if (Active())
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on an open dataset").arg(Name()));
    std::vector<std::pair<ado::ColumnInfo, TFieldType>> columns;
    for (int i = 0; i < m_fieldDefs.Count(); ++i) {
        const TFieldDef &d = m_fieldDefs.Items(i);
        columns.push_back({{d.Name, declaredTypeOf(d.DataType, d.Size)}, d.DataType});
    }
    for (TField *f : m_persistent)
        if (f->FieldKind() == fkData && m_fieldDefs.IndexOf(f->FieldName()) < 0)
            columns.push_back({{f->FieldName(), declaredTypeOf(f->DataType(), f->Size())}, f->DataType()});
    if (columns.empty())
        throw EDatabaseError(QStringLiteral("%1: No fields defined. Cannot create dataset").arg(Name()));
    m_memoryColumns = std::move(columns);
    // The flag holds only for this one opening. After a Close, a plain Open goes through
    // OpenCursor again.
    m_creating = true;
    try {
        SetActive(true);
    } catch (...) {
        m_creating = false;
        m_memoryColumns.clear();
        throw;
    }
    m_creating = false;
}

// Adds an empty row at the end of the store and enters insert state. A row still being inserted is
// posted first, so at most one is pending.
void TDataSet::Append()
{
    rtl::assertOwnThread(this, "TDataSet::Append");
    requireActive(this);
    if (m_state == dsInsert)
        Post();
    m_rows.appendEmptyRow();
    // The cached order lacks the new row and must be sorted again.
    m_sortedValid = false;
    m_insertRow = m_rows.rowCount() - 1;
    // The cached reverse map has the old row count, and looking up the new row in it would read
    // past its end.
    m_positionOfRow.clear();
    m_state = dsInsert;
}

// The values are already in the store, so posting means working out the view again: the new row
// may sort elsewhere or fail the filter, in which case the cursor goes to the first visible row.
void TDataSet::Post()
{
    rtl::assertOwnThread(this, "TDataSet::Post");
    if (m_state != dsInsert)
        throw EDatabaseError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(Name()));
    m_sortedValid = false;
    // The rebuild notes the current row, so it runs while m_state and m_insertRow still describe
    // the insert; both are reset only afterwards.
    rebuildView(true);
    m_state = dsBrowse;
    m_insertRow = -1;
    // The position is set already; this call brings BOF and EOF in line with it.
    moveTo(m_pos, false);
    notify(deDataSetChange);
}

void TDataSet::First()
{
    requireActive(this);
    if (BeforeScroll)
        BeforeScroll(this);
    moveTo(0);
}

// Sets the position directly because moveTo would clear EOF. With no rows the position becomes -1
// and both ends are true.
void TDataSet::Last()
{
    requireActive(this);
    if (BeforeScroll)
        BeforeScroll(this);
    const int n = visibleCount();
    m_pos = n - 1;
    m_bof = n == 0;
    m_eof = true;
    scrolled();
}

// Returns how far the cursor really went. Among 5 rows, moving 4 on from position 3 aims at 7,
// stops at 4, returns 1 and sets EOF.
int TDataSet::MoveBy(int distance)
{
    rtl::assertOwnThread(this, "TDataSet::MoveBy");
    requireActive(this);
    if (BeforeScroll)
        BeforeScroll(this);
    const int n = visibleCount();
    int moved = 0;
    // Once EOF is set a forward move does nothing, and likewise a backward move at BOF. Since
    // moveTo sets BOF on the first row, Prior from there stays put.
    if (n > 0 && ((distance > 0 && !m_eof) || (distance < 0 && !m_bof))) {
        const int target = m_pos + distance;
        const int clamped = std::clamp(target, 0, n - 1);
        moved = clamped - m_pos;
        m_pos = clamped;
        // EOF needs an attempt to go beyond the last row. Reaching that row leaves it false, so a
        // loop calling Next until EOF still handles the last record.
        m_eof = target > n - 1;
        m_bof = target < 0;
    }
    // The scroll events are sent even when the cursor did not move.
    scrolled();
    return moved;
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

// Counts the visible rows, so a filter lowers the result.
int TDataSet::RecordCount() const
{
    return Active() ? visibleCount() : 0;
}

int TDataSet::RecNo() const
{
    return Active() && m_pos >= 0 && visibleCount() > 0 ? m_pos + 1 : -1;
}

// Record numbers start at 1, and numbers out of range are clamped: 0 goes to the first row and 99
// among 5 rows to the last.
void TDataSet::SetRecNo(int recNo)
{
    requireActive(this);
    if (BeforeScroll)
        BeforeScroll(this);
    moveTo(recNo - 1);
}

bool TDataSet::Locate(const QString &keyFields, const Variant &keyValue, TLocateOptions options)
{
    return Locate(keyFields, std::vector<Variant>{keyValue}, options);
}

// Searches the visible rows from the first one, not from the cursor, and moves to the first row on
// which every key matches. Without a match it returns false and leaves the cursor alone. The key
// values are converted once, ahead of the scan.
bool TDataSet::Locate(const QString &keyFields, const std::vector<Variant> &keyValues,
                      TLocateOptions options)
{
    requireActive(this);
    const QStringList names = keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.size() != int(keyValues.size()))
        throw EDatabaseError(QStringLiteral("%1: Locate needs one value per key field").arg(Name()));
    struct Key
    {
        TField *field;
        Variant value;
        QString text;
        double number = 0;
        bool numeric = false;
    };
    std::vector<Key> keys;
    for (int i = 0; i < names.size(); ++i) {
        Key k{FieldByName(names[i].trimmed()), keyValues[size_t(i)], {}, 0, false};
        // A known field without a column cannot match, so the answer is false; an unknown name
        // raises in FieldByName.
        if (k.field->m_column < 0)
            return false;
        const TFieldType t = k.field->DataType();
        if (!k.value.IsNull() && !k.value.IsEmpty()) {
            if (ado::isTextFieldType(t)) {
                k.text = k.value.toString();
            } else if (t == ftDateTime || t == ftDate || t == ftTime) {
                k.numeric = true;
                // Brought to the stored day number, so that cells compare without being converted:
                // the TDateTime 2 is looked for as 0.
                k.number = double(k.value.toDateTime()) - 2;
            } else {
                k.numeric = true;
                k.number = k.value.toDouble();
            }
        }
        keys.push_back(std::move(k));
    }
    const bool caseless = options & loCaseInsensitive;
    const bool partial = options & loPartialKey;
    const int n = visibleCount();
    for (int p = 0; p < n; ++p) {
        const int row = rowAt(p);
        bool all = true;
        for (const Key &k : keys) {
            const int c = k.field->m_column;
            const bool cellNull = m_rows.type(c, row) == ado::CellType::Null;
            // A null or empty key value matches only NULL cells, and a NULL cell matches nothing
            // else.
            if (k.value.IsNull() || k.value.IsEmpty()) {
                all = cellNull;
            } else if (cellNull) {
                all = false;
            } else if (k.numeric) {
                bool ok = true;
                const double v = ado::numberOfCell(m_rows, c, row, &ok);
                all = ok && v == k.number;
            } else {
                const QString cell = ado::cellValue(m_rows, c, row, k.field->DataType()).toString();
                // GUID text compares without case whatever the options say, since its hex digits
                // may be written either way. A partial key applies only to text comparisons;
                // numbers and dates must be equal.
                const Qt::CaseSensitivity cs = caseless || k.field->DataType() == ftGuid
                    ? Qt::CaseInsensitive : Qt::CaseSensitive;
                all = partial ? cell.startsWith(k.text, cs) : cell.compare(k.text, cs) == 0;
            }
            if (!all)
                break;
        }
        if (all) {
            if (BeforeScroll)
                BeforeScroll(this);
            moveTo(p);
            return true;
        }
    }
    return false;
}

// A bookmark holds the stored row number, not the position, so it still finds its record after a
// new sort. With no current row it is empty.
TBookmark TDataSet::GetBookmark() const
{
    const int row = Active() ? currentRow() : -1;
    return row < 0 ? TBookmark{} : TBookmark{row, m_generation};
}

// A bookmark counts only within the opening that made it and while its row is visible. One hidden
// by a filter becomes valid again once the row is shown.
bool TDataSet::BookmarkValid(const TBookmark &bookmark) const
{
    return Active() && bookmark.generation == m_generation && positionOfRow(bookmark.row) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark &bookmark)
{
    requireActive(this);
    if (!BookmarkValid(bookmark))
        throw EDatabaseError(QStringLiteral("%1: Record not found").arg(Name()));
    if (BeforeScroll)
        BeforeScroll(this);
    moveTo(positionOfRow(bookmark.row));
}

// Empty bookmarks come before others: with only a empty the result is 0 - 1 = -1. Two visible rows
// compare by position; if either is hidden both compare by stored row number, so the two scales
// are not mixed.
int TDataSet::CompareBookmarks(const TBookmark &a, const TBookmark &b) const
{
    if (a.IsEmpty() || b.IsEmpty())
        return int(!a.IsEmpty()) - int(!b.IsEmpty());
    const int pa = positionOfRow(a.row), pb = positionOfRow(b.row);
    const int x = pa >= 0 && pb >= 0 ? pa : a.row, y = pa >= 0 && pb >= 0 ? pb : b.row;
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Calls nest, and only the one that brings the count to zero tells the links, with one change
// event for all they missed. Extra calls do nothing.
void TDataSet::EnableControls()
{
    if (m_disableCount > 0 && --m_disableCount == 0)
        notify(deDataSetChange);
}

// Ids only count up and are not reused, so removing an old id a second time cannot hit a newer
// link.
int TDataSet::AddDataLink(std::function<void(TDataEvent)> link)
{
    m_links.emplace_back(m_nextLink, std::move(link));
    return m_nextLink++;
}

void TDataSet::RemoveDataLink(int id)
{
    m_links.erase(std::remove_if(m_links.begin(), m_links.end(),
                                 [id](const auto &l) { return l.first == id; }),
                  m_links.end());
}

// On an open, filtered dataset the new filter is compiled before anything is stored, so an
// exception from it leaves the old text and filter in force. Otherwise only the text is kept, and
// SetFiltered or the next opening compiles it.
void TDataSet::SetFilter(const QString &text)
{
    rtl::assertOwnThread(this, "TDataSet::SetFilter");
    if (Active() && m_filtered) {
        auto filter = text.trimmed().isEmpty()
            ? nullptr
            : std::make_unique<ado::RowFilter>(text, [this](const QString &n) { return resolveField(n); });
        m_filterText = text;
        m_filter = std::move(filter);
        rebuildView(false);
        First();
        notify(deDataSetChange);
        return;
    }
    m_filterText = text;
    m_filter.reset();
}

// As in SetFilter, compiling comes before the members change. Either switch sends the cursor to
// the first visible row.
void TDataSet::SetFiltered(bool filtered)
{
    rtl::assertOwnThread(this, "TDataSet::SetFiltered");
    if (filtered == m_filtered)
        return;
    if (Active()) {
        std::unique_ptr<ado::RowFilter> filter;
        if (filtered && !m_filterText.trimmed().isEmpty())
            filter = std::make_unique<ado::RowFilter>(m_filterText,
                                                      [this](const QString &n) { return resolveField(n); });
        m_filtered = filtered;
        m_filter = std::move(filter);
        rebuildView(false);
        First();
        notify(deDataSetChange);
        return;
    }
    m_filtered = filtered;
}

// Applies the present filter, row test and sort once more, for when the row test would now answer
// differently. Nothing is parsed again, and a valid sorted order is reused.
void TDataSet::refilter()
{
    if (!Active())
        return;
    rebuildView(false);
    First();
    notify(deDataSetChange);
}

// Unlike a filter change, a new sort keeps the cursor on its record. The text is parsed before it
// is stored, so a parse error leaves the old order. On a closed dataset the text just waits for
// the next opening.
void TDataSet::setSortText(const QString &text)
{
    rtl::assertOwnThread(this, "TDataSet::setSortText");
    if (Active()) {
        auto keys = text.trimmed().isEmpty()
            ? std::vector<ado::SortKey>{}
            : ado::parseSort(text, [this](const QString &n) { return resolveField(n); });
        m_sortText = text;
        // The parsed keys are compared rather than the texts, so a difference in blanks or letter
        // case alone does not cause another sort.
        const bool same = keys.size() == m_sortKeys.size()
            && std::equal(keys.begin(), keys.end(), m_sortKeys.begin(),
                          [](const ado::SortKey &a, const ado::SortKey &b) {
                              return a.field.column == b.field.column
                                  && a.field.compareAs == b.field.compareAs
                                  && a.descending == b.descending;
                          });
        // The same order again leaves the rows where they are.
        if (!same || !m_sortedValid || m_state == dsInsert) {
            m_sortKeys = std::move(keys);
            m_sortedValid = false;
            rebuildView(true);
        }
        notify(deDataSetChange);
        return;
    }
    m_sortText = text;
}

// Takes a record number counted from 1, like RecNo, without moving the cursor; a number out of
// range gives an empty bookmark.
TBookmark TDataSet::BookmarkAt(int recNo) const
{
    if (!Active() || recNo < 1 || recNo > visibleCount())
        return {};
    return {rowAt(recNo - 1), m_generation};
}

// Fills the caller's vector with stored row numbers in visible order, so a vector used again keeps
// its memory. An identity view has no list to copy, so the numbers are generated.
void TDataSet::VisibleRows(std::vector<int> &rows) const
{
    rows.clear();
    if (!Active())
        return;
    if (!m_identityView) {
        rows.assign(m_view.begin(), m_view.end());
        return;
    }
    rows.resize(size_t(m_rows.rowCount()));
    for (size_t r = 0; r < rows.size(); ++r)
        rows[r] = int(r);
}

// ---- TDataSource ----

TDataSource::TDataSource(TComponent *owner) : TComponent(owner) {}

TDataSource::~TDataSource()
{
    QObject::disconnect(m_destroyed);
}

// The link to the old dataset is cut first, leaving at most one connection. Links are told after
// the pointer has changed, so they see the new dataset, which may be null.
void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    QObject::disconnect(m_destroyed);
    m_dataSet = dataSet;
    // The destroyed signal lets the links learn of a dataset that is deleted without SetDataSet
    // being called.
    if (dataSet)
        m_destroyed = QObject::connect(dataSet, &QObject::destroyed, this,
                                       [this] { dataSetChanged(); });
    dataSetChanged();
}

int TDataSource::AddLink(std::function<void()> dataSetChanged)
{
    m_links.emplace_back(m_nextLink, std::move(dataSetChanged));
    return m_nextLink++;
}

void TDataSource::RemoveLink(int id)
{
    m_links.erase(std::remove_if(m_links.begin(), m_links.end(),
                                 [id](const auto &l) { return l.first == id; }),
                  m_links.end());
}

// Works on a copy, so a callback may add or remove links. Record moves and data changes do not
// come through here; they go to the links added with AddDataLink.
void TDataSource::dataSetChanged()
{
    const auto links = m_links;
    for (const auto &link : links)
        link.second();
}
