// The dataset and field classes: client-side rows with typed fields, navigation, Locate,
// bookmarks, counted DisableControls, events, and the client-side Filter and Sort.
#pragma once

#include "platform/ado/errors.h"
#include "platform/ado/filter_sort.h"
#include "platform/ado/row_store.h"
#include "platform/rtl/component.h"
#include "platform/rtl/variant.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// The original's numbering.
enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
    ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
    ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
    ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
    ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo
};

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

// dsInsert: a row appended in memory waits for its values (Append ... Post).
enum TDataSetState { dsInactive, dsBrowse, dsInsert };

enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

// What data-aware controls are told while controls are enabled.
enum TDataEvent { deDataSetChange, deDataSetScroll, deLayoutChange, deUpdateState };

// A row of the dataset: stays valid across Filter and Sort until the dataset closes.
struct TBookmark
{
    int row = -1;
    int generation = 0;
    bool IsEmpty() const { return row < 0; }
    bool operator==(const TBookmark &) const = default;
};

class TDataSet;

namespace ado {
// The field type a declared column type gives ("nvarchar(50)" -> ftWideString, ...).
TFieldType fieldTypeOfDeclared(const QString &declaredType);
// Variant of one stored cell read as a field of the given type.
Variant cellValue(const RowStore &rows, int column, int row, TFieldType type);
bool isTextFieldType(TFieldType type);
// A cell as a number (a text is parsed); ok is false for a text that is no number.
double numberOfCell(const RowStore &rows, int column, int row, bool *ok);
} // namespace ado

class TField;
// A field's own display text: Text arrives as the field would show it.
using TFieldGetTextEvent = std::function<void(TField *Sender, QString &Text, bool DisplayText)>;

class TField : public TComponent
{
    Q_OBJECT
public:
    explicit TField(TComponent *owner = nullptr);
    ~TField() override;

    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name) { m_fieldName = name; }
    TFieldType DataType() const { return m_dataType; }
    TFieldKind FieldKind() const { return m_kind; }
    void SetFieldKind(TFieldKind kind) { m_kind = kind; }
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
    void SetDisplayLabel(const QString &label) { m_displayLabel = label; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    int Size() const { return m_size; }
    void SetSize(int size) { m_size = size; }
    int Index() const;
    // The column of the dataset's row store the field reads; -1 for a field it does not hold.
    int StoreColumn() const { return m_column; }
    TDataSet *DataSet() const { return m_dataSet; }
    // Makes this a persistent field of the dataset (closed); nullptr detaches it.
    void SetDataSet(TDataSet *dataSet);

    // The value in the current row.
    bool IsNull() const;
    Variant Value() const;
    Variant AsVariant() const { return Value(); }
    QString AsString() const;
    int AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    Currency AsCurrency() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    // Values go into the row being appended (the dataset in dsInsert); otherwise EDatabaseError.
    void SetValue(const Variant &value);
    void SetAsString(const QString &value) { SetValue(Variant(value)); }
    void SetAsInteger(int value) { SetValue(Variant(value)); }
    void SetAsFloat(double value) { SetValue(Variant(value)); }
    void SetAsCurrency(Currency value) { SetValue(Variant(value)); }
    void SetAsDateTime(TDateTime value) { SetValue(Variant(value)); }
    void SetAsBoolean(bool value) { SetValue(Variant(value)); }
    void Clear() { SetValue(Null()); }
    // The text a grid shows: DisplayFormat where the field has one, then OnGetText.
    QString DisplayText() const;
    QString Text() const { return DisplayText(); }

    TFieldGetTextEvent OnGetText;

protected:
    TField(TComponent *owner, TFieldType type) : TComponent(owner), m_dataType(type) {}
    virtual QString textOf(const Variant &value) const;
    virtual QString formattedText() const;

private:
    friend class TDataSet;
    QString m_fieldName;
    QString m_displayLabel;
    TFieldType m_dataType = ftUnknown;
    TFieldKind m_kind = fkData;
    bool m_visible = true;
    int m_size = 0;
    TDataSet *m_dataSet = nullptr;
    int m_column = -1; // column of the row store, -1 when not bound
    bool m_persistent = false;
};

class TStringField : public TField
{
    Q_OBJECT
public:
    explicit TStringField(TComponent *owner = nullptr) : TField(owner, ftString) {}

protected:
    TStringField(TComponent *owner, TFieldType type) : TField(owner, type) {}
};

class TWideStringField : public TStringField
{
    Q_OBJECT
public:
    explicit TWideStringField(TComponent *owner = nullptr) : TStringField(owner, ftWideString) {}

protected:
    TWideStringField(TComponent *owner, TFieldType type) : TStringField(owner, type) {}
};

// uniqueidentifier: the upper-case "{...}" text.
class TGuidField : public TStringField
{
    Q_OBJECT
public:
    explicit TGuidField(TComponent *owner = nullptr) : TStringField(owner, ftGuid) {}
    TGUID AsGuid() const;
    void SetAsGuid(const TGUID &guid) { SetValue(Variant(guid)); }
};

class TBlobField : public TField
{
    Q_OBJECT
public:
    explicit TBlobField(TComponent *owner = nullptr) : TField(owner, ftBlob) {}

protected:
    TBlobField(TComponent *owner, TFieldType type) : TField(owner, type) {}
};

class TMemoField : public TBlobField
{
    Q_OBJECT
public:
    explicit TMemoField(TComponent *owner = nullptr) : TBlobField(owner, ftMemo) {}

protected:
    TMemoField(TComponent *owner, TFieldType type) : TBlobField(owner, type) {}
};

class TWideMemoField : public TMemoField
{
    Q_OBJECT
public:
    explicit TWideMemoField(TComponent *owner = nullptr) : TMemoField(owner, ftWideMemo) {}
};

class TNumericField : public TField
{
    Q_OBJECT
public:
    QString DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &format) { m_displayFormat = format; }
    QString EditFormat() const { return m_editFormat; }
    void SetEditFormat(const QString &format) { m_editFormat = format; }

protected:
    TNumericField(TComponent *owner, TFieldType type) : TField(owner, type) {}
    QString formattedText() const override;

private:
    QString m_displayFormat;
    QString m_editFormat;
};

class TIntegerField : public TNumericField
{
    Q_OBJECT
public:
    explicit TIntegerField(TComponent *owner = nullptr) : TNumericField(owner, ftInteger) {}

protected:
    TIntegerField(TComponent *owner, TFieldType type) : TNumericField(owner, type) {}
};

class TSmallintField : public TIntegerField
{
    Q_OBJECT
public:
    explicit TSmallintField(TComponent *owner = nullptr) : TIntegerField(owner, ftSmallint) {}
};

class TAutoIncField : public TIntegerField
{
    Q_OBJECT
public:
    explicit TAutoIncField(TComponent *owner = nullptr) : TIntegerField(owner, ftAutoInc) {}
};

class TLargeintField : public TNumericField
{
    Q_OBJECT
public:
    explicit TLargeintField(TComponent *owner = nullptr) : TNumericField(owner, ftLargeint) {}
};

class TFloatField : public TNumericField
{
    Q_OBJECT
public:
    explicit TFloatField(TComponent *owner = nullptr) : TNumericField(owner, ftFloat) {}

protected:
    TFloatField(TComponent *owner, TFieldType type) : TNumericField(owner, type) {}
};

class TCurrencyField : public TFloatField
{
    Q_OBJECT
public:
    explicit TCurrencyField(TComponent *owner = nullptr) : TFloatField(owner, ftCurrency) {}
};

// money and decimal columns: the value is a Currency.
class TBCDField : public TNumericField
{
    Q_OBJECT
public:
    explicit TBCDField(TComponent *owner = nullptr) : TNumericField(owner, ftBCD) {}
};

class TBooleanField : public TField
{
    Q_OBJECT
public:
    explicit TBooleanField(TComponent *owner = nullptr) : TField(owner, ftBoolean) {}
};

class TDateTimeField : public TField
{
    Q_OBJECT
public:
    explicit TDateTimeField(TComponent *owner = nullptr) : TField(owner, ftDateTime) {}
    QString DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &format) { m_displayFormat = format; }

protected:
    TDateTimeField(TComponent *owner, TFieldType type) : TField(owner, type) {}
    QString formattedText() const override;

private:
    QString m_displayFormat;
};

class TDateField : public TDateTimeField
{
    Q_OBJECT
public:
    explicit TDateField(TComponent *owner = nullptr) : TDateTimeField(owner, ftDate) {}
};

// One column of a dataset made in memory (TDataSet::CreateDataSet).
struct TFieldDef
{
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    bool Required = false;
};

class TFieldDefs
{
public:
    void Add(const QString &name, TFieldType type, int size = 0, bool required = false);
    int Count() const { return int(m_defs.size()); }
    // Raises EDatabaseError out of range.
    const TFieldDef &Items(int index) const;
    // Case-insensitive; -1 when none.
    int IndexOf(const QString &name) const;
    void Clear() { m_defs.clear(); }

private:
    std::vector<TFieldDef> m_defs;
};

class TFields
{
public:
    int Count() const { return int(m_list.size()); }
    TField *Fields(int index) const;
    TField *operator[](int index) const { return Fields(index); }
    TField *FindField(const QString &name) const;
    TField *FieldByName(const QString &name) const; // raises EDatabaseError

private:
    friend class TDataSet;
    friend class TField;
    const TDataSet *m_owner = nullptr;
    std::vector<TField *> m_list;
};

class TDataSet : public TComponent
{
    Q_OBJECT
public:
    using TDataSetNotifyEvent = std::function<void(TDataSet *)>;

    explicit TDataSet(TComponent *owner = nullptr);
    ~TDataSet() override;

    bool Active() const { return m_state != dsInactive; }
    void SetActive(bool active);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return m_state; }

    TFields *Fields() { return &m_fields; }
    const TFields *Fields() const { return &m_fields; }
    int FieldCount() const { return m_fields.Count(); }
    TField *FindField(const QString &name) const { return m_fields.FindField(name); }
    TField *FieldByName(const QString &name) const { return m_fields.FieldByName(name); }
    // No persistent fields: the fields are made from the columns at every open. Persistent
    // fields are the dataset's fields also while it is closed.
    bool DefaultFields() const { return m_persistent.empty(); }

    // Rows held in memory: the columns are the field definitions, then every persistent data
    // field that has none. CreateDataSet opens the dataset empty (BeforeOpen and AfterOpen run);
    // Append adds an empty row at the end and makes it current for its fields to be set, and
    // Post keeps it. Raises EDatabaseError on an open dataset, or with no columns at all.
    TFieldDefs *FieldDefs() { return &m_fieldDefs; }
    void CreateDataSet();
    void Append();
    void Post();

    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const { return RecordCount() == 0; }
    // Rows visible through the filter.
    int RecordCount() const;
    // 1-based position in the visible rows, -1 when there is none.
    int RecNo() const;
    void SetRecNo(int recNo);

    // Searches the visible rows from the first for the field value; moves there when found.
    bool Locate(const QString &keyFields, const Variant &keyValue, TLocateOptions options = 0);
    bool Locate(const QString &keyFields, const std::vector<Variant> &keyValues,
                TLocateOptions options = 0);

    TBookmark GetBookmark() const;
    // The bookmark of the visible row at a 1-based position, without moving there; empty out
    // of range. Grids bind their rows with it.
    TBookmark BookmarkAt(int recNo) const;
    // The stored row of every visible row in order, and the generation their bookmarks carry:
    // a grid binds a million rows at once.
    // Fills rows in place, so a grid refreshing reuses its memory.
    void VisibleRows(std::vector<int> &rows) const;
    // Whether the visible rows are every stored row in load order (no filter, sort or row test):
    // the row at position p is stored row p - 1, and a grid binds them without a list.
    bool ShowsRowsInLoadOrder() const { return Active() && m_identityView; }
    int BookmarkGeneration() const { return m_generation; }
    void GotoBookmark(const TBookmark &bookmark);
    void FreeBookmark(TBookmark &) const {}
    bool BookmarkValid(const TBookmark &bookmark) const;
    int CompareBookmarks(const TBookmark &a, const TBookmark &b) const;
    TBookmark Bookmark() const { return GetBookmark(); }
    void SetBookmark(const TBookmark &bookmark) { GotoBookmark(bookmark); }

    void DisableControls() { ++m_disableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }
    // Data-aware controls register here; they hear nothing while controls are disabled.
    int AddDataLink(std::function<void(TDataEvent)> link);
    void RemoveDataLink(int id);

    // Client-side filter over the loaded rows (see ado::RowFilter for the expressions).
    QString Filter() const { return m_filterText; }
    void SetFilter(const QString &text);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool filtered);

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeScroll, AfterScroll;

    // Rows for the layer: the store behind the fields.
    const ado::RowStore &Rows() const { return m_rows; }

protected:
    // Fills the store; raises on failure.
    virtual void OpenCursor(ado::RowStore &rows) = 0;
    virtual void CloseCursor() {}
    // A further row test of a derived dataset (bookmark filtering); refilter() applies a change
    // of it and goes to the first visible row.
    virtual bool acceptsRow(int) const { return true; }
    bool hasRowTest() const { return m_rowTest; }
    void setRowTest(bool on) { m_rowTest = on; }
    void refilter();

    // Client-side sort (the ADO datasets publish it as Sort).
    QString sortText() const { return m_sortText; }
    void setSortText(const QString &text);

private:
    friend class TField;
    void bindFields();
    void unbindFields();
    void rebuildView(bool keepPosition);
    std::optional<ado::FieldRef> resolveField(const QString &name) const;
    void moveTo(int position, bool notify = true);
    void notify(TDataEvent event);
    void scrolled();
    int currentRow() const
    {
        if (m_state == dsInsert)
            return m_insertRow;
        return m_pos >= 0 && m_pos < visibleCount() ? rowAt(m_pos) : -1;
    }
    int visibleCount() const { return m_identityView ? m_rows.rowCount() : int(m_view.size()); }
    int rowAt(int position) const { return m_identityView ? position : m_view[size_t(position)]; }
    void addPersistent(TField *field);
    void removePersistent(TField *field);

    TDataSetState m_state = dsInactive;
    ado::RowStore m_rows;
    TFields m_fields;
    TFieldDefs m_fieldDefs;
    // The columns CreateDataSet is opening, with their field types; empty for a cursor's rows.
    std::vector<std::pair<ado::ColumnInfo, TFieldType>> m_memoryColumns;
    bool m_creating = false;
    int m_insertRow = -1;
    std::vector<TField *> m_persistent;
    std::vector<std::unique_ptr<TField>> m_defaultFields;
    // The visible rows in order; none while every row shows in load order.
    bool m_identityView = true;
    std::vector<int> m_view;
    std::vector<uint8_t> m_kept; // the filter's answers, kept for the next filtering
    // Every row in the sort's order, made once per sort and reused by each filtering.
    std::vector<int> m_sortedRows;
    bool m_sortedValid = false;
    mutable std::vector<int> m_positionOfRow; // built when a bookmark needs it
    int positionOfRow(int row) const;
    int m_pos = -1;
    bool m_bof = true;
    bool m_eof = true;
    int m_generation = 0;
    int m_disableCount = 0;
    QString m_filterText;
    bool m_filtered = false;
    bool m_rowTest = false;
    std::unique_ptr<ado::RowFilter> m_filter;
    QString m_sortText;
    std::vector<ado::SortKey> m_sortKeys;
    std::vector<std::pair<int, std::function<void(TDataEvent)>>> m_links;
    int m_nextLink = 1;
};

// Joins data-aware controls to a dataset; a control registered here is told when the source is
// given another dataset (or its dataset is destroyed), and follows the dataset's own events
// through TDataSet::AddDataLink.
class TDataSource : public TComponent
{
    Q_OBJECT
public:
    explicit TDataSource(TComponent *owner = nullptr);
    ~TDataSource() override;

    TDataSet *DataSet() const { return m_dataSet.data(); }
    void SetDataSet(TDataSet *dataSet);
    int AddLink(std::function<void()> dataSetChanged);
    void RemoveLink(int id);

private:
    void dataSetChanged();
    QPointer<TDataSet> m_dataSet;
    QMetaObject::Connection m_destroyed;
    std::vector<std::pair<int, std::function<void()>>> m_links;
    int m_nextLink = 1;
};
