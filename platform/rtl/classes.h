// String lists and ini files.
//
// TStrings is the abstract list controls expose as Items; TStringList keeps its own strings.
// Every string carries an object pointer (Objects), as in the original.
#pragma once

#include "platform/rtl/textfile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

class TStrings
{
public:
    TStrings() = default;
    virtual ~TStrings() = default;
    TStrings(const TStrings &) = delete;
    TStrings &operator=(const TStrings &) = delete;

    virtual int Count() const = 0;
    virtual QString Strings(int index) const = 0;
    virtual void SetStrings(int index, const QString &s) = 0;
    virtual void *Objects(int index) const = 0;
    virtual void SetObjects(int index, void *object) = 0;
    virtual void Insert(int index, const QString &s) = 0;
    virtual void InsertObject(int index, const QString &s, void *object);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual int Add(const QString &s);
    virtual int AddObject(const QString &s, void *object);
    virtual int IndexOf(const QString &s) const;
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}

    QString operator[](int index) const { return Strings(index); }
    void AddStrings(const TStrings &other);
    void Assign(const TStrings &other);
    int IndexOfObject(void *object) const;
    void Move(int from, int to);
    void Exchange(int a, int b);

    // Each line followed by LineBreak (CR LF unless changed). Setting splits at CR, LF and
    // CR LF; a final line break makes no empty last line.
    QString Text() const;
    void SetText(const QString &text);
    QString LineBreak() const { return m_lineBreak; }
    void SetLineBreak(const QString &lineBreak) { m_lineBreak = lineBreak; }
    QStringList ToStringList() const;

    // "name=value" lines; names compare case-insensitively.
    QChar NameValueSeparator() const { return m_nameValueSeparator; }
    void SetNameValueSeparator(QChar c) { m_nameValueSeparator = c; }
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    QString Values(const QString &name) const;
    void SetValues(const QString &name, const QString &value); // an empty value removes the line
    int IndexOfName(const QString &name) const;

    // Comma text: items separated by Delimiter, quoted with QuoteChar when they hold blanks,
    // delimiters or quotes.
    QChar Delimiter() const { return m_delimiter; }
    void SetDelimiter(QChar c) { m_delimiter = c; }
    QString DelimitedText() const;
    void SetDelimitedText(const QString &text);
    bool StrictDelimiter() const { return m_strictDelimiter; }
    void SetStrictDelimiter(bool strict) { m_strictDelimiter = strict; }
    QString CommaText() const;
    void SetCommaText(const QString &text);

    // Without a byte-order mark a file is read as ANSI (CP1250) unless told otherwise. Raise
    // EFOpenError / EFCreateError when the file cannot be opened.
    void LoadFromFile(const QString &fileName);
    void LoadFromFile(const QString &fileName, rtl::TextEncoding encoding);
    void SaveToFile(const QString &fileName,
                    rtl::TextEncoding encoding = rtl::TextEncoding::Ansi) const;
    void LoadFromBytes(const QByteArray &bytes,
                       rtl::TextEncoding withoutBom = rtl::TextEncoding::Ansi);
    QByteArray SaveToBytes(rtl::TextEncoding encoding = rtl::TextEncoding::Ansi) const;

    bool CaseSensitive() const { return m_caseSensitive; }
    virtual void SetCaseSensitive(bool value) { m_caseSensitive = value; }

protected:
    int CompareStrings(const QString &a, const QString &b) const;

private:
    QString m_lineBreak = QStringLiteral("\r\n");
    QChar m_nameValueSeparator = QLatin1Char('=');
    QChar m_delimiter = QLatin1Char(',');
    QChar m_quoteChar = QLatin1Char('"');
    bool m_strictDelimiter = false;
    bool m_caseSensitive = false;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TStrings
{
public:
    TStringList() = default;
    ~TStringList() override;

    int Count() const override { return int(m_items.size()); }
    QString Strings(int index) const override;
    void SetStrings(int index, const QString &s) override;
    void *Objects(int index) const override;
    void SetObjects(int index, void *object) override;
    void Insert(int index, const QString &s) override; // raises EListError when sorted
    void InsertObject(int index, const QString &s, void *object) override;
    void Delete(int index) override;
    void Clear() override;
    int AddObject(const QString &s, void *object) override;
    int IndexOf(const QString &s) const override;
    void SetCaseSensitive(bool value) override;

    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return m_duplicates; }
    void SetDuplicates(TDuplicates d) { m_duplicates = d; }
    // Binary search of a sorted list: true when found; index is where it is or would go.
    bool Find(const QString &s, int &index) const;
    void Sort();
    void CustomSort(const std::function<int(TStringList *, int, int)> &compare);
    // Deletes the objects with Delete/Clear when set, as the original's OwnsObjects.
    bool OwnsObjects = false;
    std::function<void(void *)> ObjectDeleter;

private:
    struct Item
    {
        QString text;
        void *object = nullptr;
    };
    void checkIndex(int index) const;
    void releaseObject(void *object);

    QList<Item> m_items;
    bool m_sorted = false;
    TDuplicates m_duplicates = dupIgnore;
};

// An ini file held in memory: sections and keys case-insensitive, in file order.
// UpdateFile writes it back (CR LF line ends, in the encoding it was read with).
class TMemIniFile
{
public:
    explicit TMemIniFile(const QString &fileName,
                         rtl::TextEncoding encoding = rtl::TextEncoding::Ansi);
    ~TMemIniFile();

    QString FileName() const { return m_fileName; }

    QString ReadString(const QString &section, const QString &ident, const QString &def) const;
    void WriteString(const QString &section, const QString &ident, const QString &value);
    int ReadInteger(const QString &section, const QString &ident, int def) const;
    void WriteInteger(const QString &section, const QString &ident, int value);
    bool ReadBool(const QString &section, const QString &ident, bool def) const;
    void WriteBool(const QString &section, const QString &ident, bool value);
    double ReadFloat(const QString &section, const QString &ident, double def) const;
    void WriteFloat(const QString &section, const QString &ident, double value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;
    void ReadSection(const QString &section, TStrings &idents) const;
    void ReadSections(TStrings &sections) const;
    void ReadSectionValues(const QString &section, TStrings &values) const;
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &ident);
    void Clear();

    void UpdateFile() const; // raises EFCreateError when it cannot write

private:
    struct Section
    {
        QString name;
        QList<std::pair<QString, QString>> values;
    };
    const Section *findSection(const QString &name) const;
    Section *findSection(const QString &name);
    const QString *findValue(const QString &section, const QString &ident) const;

    QString m_fileName;
    rtl::TextEncoding m_encoding;
    QList<Section> m_sections;
};
