/*
 * Provides string lists with attached objects, and an ini file held in memory. The general list
 * builds its text, name=value and delimited formats on a few primitive operations, which the
 * concrete list supplies over an array of text and object pairs. When that list is sorted,
 * additions find their place by binary search, and operations that could break the order are
 * refused. The ini file is parsed once on construction, then read and changed in memory, and
 * reaches the disk again only through UpdateFile.
 */
#include "platform/rtl/classes.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"

#include <QFile>
#include <algorithm>

// ---- TStrings -------------------------------------------------------------------------------

void TStrings::InsertObject(int index, const QString &s, void *object)
{
    // The string goes in first, because SetObjects needs an existing index.
    Insert(index, s);
    SetObjects(index, object);
}

int TStrings::Add(const QString &s)
{
    return AddObject(s, nullptr);
}

int TStrings::AddObject(const QString &s, void *object)
{
    const int index = Count();
    InsertObject(index, s, object);
    return index;
}

int TStrings::CompareStrings(const QString &a, const QString &b) const
{
    // The one comparison rule behind searching, name lookup, sorting and binary search, so they
    // agree on which strings are equal.
    return a.compare(b, m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

int TStrings::IndexOf(const QString &s) const
{
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(Strings(i), s) == 0)
            return i;
    return -1;
}

void TStrings::AddStrings(const TStrings &other)
{
    BeginUpdate();
    // Goes through AddObject, so a sorted target places each string by its own order and applies
    // its duplicate rule.
    for (int i = 0; i < other.Count(); ++i)
        AddObject(other.Strings(i), other.Objects(i));
    EndUpdate();
}

void TStrings::Assign(const TStrings &other)
{
    // Clear would otherwise empty the source before it is copied.
    if (&other == this)
        return;
    BeginUpdate();
    Clear();
    m_lineBreak = other.m_lineBreak;
    m_nameValueSeparator = other.m_nameValueSeparator;
    m_delimiter = other.m_delimiter;
    m_quoteChar = other.m_quoteChar;
    m_strictDelimiter = other.m_strictDelimiter;
    AddStrings(other);
    EndUpdate();
}

int TStrings::IndexOfObject(void *object) const
{
    for (int i = 0; i < Count(); ++i)
        if (Objects(i) == object)
            return i;
    return -1;
}

void TStrings::Move(int from, int to)
{
    if (from == to)
        return;
    const QString s = Strings(from);
    void *o = Objects(from);
    Delete(from);
    InsertObject(to, s, o);
}

void TStrings::Exchange(int a, int b)
{
    const QString sa = Strings(a);
    void *oa = Objects(a);
    // Strings(b) is evaluated before the call, so a bad b raises while the list is still
    // unchanged. A sorted TStringList refuses this first write, also before any change.
    SetStrings(a, Strings(b));
    SetObjects(a, Objects(b));
    SetStrings(b, sa);
    SetObjects(b, oa);
}

QString TStrings::Text() const
{
    QString out;
    // Every line gets a break, the last one too; SetText does not turn that final break into an
    // extra line.
    for (int i = 0; i < Count(); ++i)
        out += Strings(i) + m_lineBreak;
    return out;
}

void TStrings::SetText(const QString &text)
{
    BeginUpdate();
    Clear();
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        // Accepts CR, LF and CR LF, whatever m_lineBreak is. "a\r\nb\n" gives two lines: at the CR
        // "a" is added and the LF skipped, at the last LF "b" is added and start reaches the end.
        // "a\n\nb" gives three, the middle one empty.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            Add(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
        ++i;
    }
    // Text after the last break is a line of its own, though nothing ends it.
    if (start < n)
        Add(text.mid(start));
    EndUpdate();
}

QStringList TStrings::ToStringList() const
{
    QStringList out;
    for (int i = 0; i < Count(); ++i)
        out << Strings(i);
    return out;
}

QString TStrings::Names(int index) const
{
    const QString s = Strings(index);
    const qsizetype at = s.indexOf(m_nameValueSeparator);
    return at < 0 ? QString() : s.left(at);
}

QString TStrings::ValueFromIndex(int index) const
{
    const QString s = Strings(index);
    // Only the first separator counts: with "=", the line "k=a=b" has the name "k" and the value
    // "a=b".
    const qsizetype at = s.indexOf(m_nameValueSeparator);
    return at < 0 ? QString() : s.mid(at + 1);
}

int TStrings::IndexOfName(const QString &name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString s = Strings(i);
        const qsizetype at = s.indexOf(m_nameValueSeparator);
        // Lines without a separator have no name and are passed over, even when the whole line
        // equals the one sought.
        if (at >= 0 && CompareStrings(s.left(at), name) == 0)
            return i;
    }
    return -1;
}

QString TStrings::Values(const QString &name) const
{
    const int i = IndexOfName(name);
    // A missing name and a name with an empty value both give an empty string; IndexOfName tells
    // them apart.
    return i < 0 ? QString() : ValueFromIndex(i);
}

void TStrings::SetValues(const QString &name, const QString &value)
{
    const int i = IndexOfName(name);
    // An empty value means removal, so this method never leaves a line of the form "name=".
    if (value.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    const QString line = name + m_nameValueSeparator + value;
    if (i < 0)
        Add(line);
    else
        SetStrings(i, line);
}

QString TStrings::DelimitedText() const
{
    QString out;
    for (int i = 0; i < Count(); ++i) {
        const QString s = Strings(i);
        // Quotes are needed where the item holds a character that SetDelimitedText would take as
        // syntax. Outside strict mode that includes blanks and control characters, which separate
        // items there.
        bool quote = s.contains(m_quoteChar) || s.contains(m_delimiter);
        if (!m_strictDelimiter)
            for (QChar c : s)
                quote = quote || c.unicode() <= ' ';
        if (i > 0)
            out += m_delimiter;
        if (quote) {
            QString q = s;
            // Quotes inside an item are doubled, so with the double quote as quote character, say
            // "hi" becomes "say ""hi""".
            q.replace(m_quoteChar, QString(m_quoteChar) + m_quoteChar);
            out += m_quoteChar + q + m_quoteChar;
        } else {
            out += s;
        }
    }
    return out;
}

void TStrings::SetDelimitedText(const QString &text)
{
    BeginUpdate();
    Clear();
    const qsizetype n = text.size();
    // Outside strict mode a blank ends an item just as the delimiter does, so "a b" gives two
    // items.
    auto isBreak = [&](QChar c) {
        return c == m_delimiter || (!m_strictDelimiter && c.unicode() <= ' ');
    };
    qsizetype i = 0;
    // The test against m_delimiter matters when the delimiter is itself a blank, such as a tab:
    // skipping it would lose an empty item.
    if (!m_strictDelimiter)
        while (i < n && text.at(i).unicode() <= ' ' && text.at(i) != m_delimiter)
            ++i;
    while (i < n) {
        QString item;
        if (text.at(i) == m_quoteChar) {
            ++i;
            while (i < n) {
                if (text.at(i) == m_quoteChar) {
                    // A doubled quote stands for one quote character and the item goes on; a
                    // single one closes the quoted part.
                    if (i + 1 < n && text.at(i + 1) == m_quoteChar) {
                        item += m_quoteChar;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
            // Text that directly follows the closing quote still belongs to the item: "a"b is read
            // as ab.
            while (i < n && !isBreak(text.at(i)))
                item += text.at(i++);
        } else {
            while (i < n && !isBreak(text.at(i)))
                item += text.at(i++);
        }
        Add(item);
        // Blanks around a delimiter are swallowed on both sides, so "a , b" gives two items and
        // not an empty one between them.
        if (!m_strictDelimiter)
            while (i < n && text.at(i).unicode() <= ' ' && text.at(i) != m_delimiter)
                ++i;
        if (i < n && text.at(i) == m_delimiter) {
            ++i;
            if (!m_strictDelimiter)
                while (i < n && text.at(i).unicode() <= ' ' && text.at(i) != m_delimiter)
                    ++i;
            // A delimiter at the very end is followed by one more, empty item: "a," gives "a" and
            // "". The loop would stop before adding it.
            if (i >= n)
                Add(QString());
        }
    }
    EndUpdate();
}

QString TStrings::CommaText() const
{
    // The comma format is fixed, while DelimitedText works from the list's settings; they are
    // switched for the call and then put back.
    auto *self = const_cast<TStrings *>(this);
    const QChar d = m_delimiter, q = m_quoteChar;
    const bool strict = m_strictDelimiter;
    self->m_delimiter = QLatin1Char(',');
    self->m_quoteChar = QLatin1Char('"');
    self->m_strictDelimiter = false;
    const QString out = DelimitedText();
    self->m_delimiter = d;
    self->m_quoteChar = q;
    self->m_strictDelimiter = strict;
    return out;
}

void TStrings::SetCommaText(const QString &text)
{
    const QChar d = m_delimiter, q = m_quoteChar;
    const bool strict = m_strictDelimiter;
    m_delimiter = QLatin1Char(',');
    m_quoteChar = QLatin1Char('"');
    // Blanks separate items in this format, so "a b,c" gives three.
    m_strictDelimiter = false;
    SetDelimitedText(text);
    m_delimiter = d;
    m_quoteChar = q;
    m_strictDelimiter = strict;
}

void TStrings::LoadFromFile(const QString &fileName)
{
    LoadFromFile(fileName, rtl::TextEncoding::Ansi);
}

void TStrings::LoadFromFile(const QString &fileName, rtl::TextEncoding encoding)
{
    QFile f(rtl::NativePath(fileName));
    // The file is opened and read before the list is touched, so a failed open leaves the old
    // lines in place.
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                              .arg(fileName, f.errorString()));
    LoadFromBytes(f.readAll(), encoding);
}

void TStrings::SaveToFile(const QString &fileName, rtl::TextEncoding encoding) const
{
    QFile f(rtl::NativePath(fileName));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                                .arg(fileName, f.errorString()));
    const QByteArray bytes = SaveToBytes(encoding);
    // QFile::write returns -1 on an error, so this one comparison covers both an error and a short
    // write.
    if (f.write(bytes) != bytes.size())
        throw EFCreateError(QStringLiteral("Cannot write file \"%1\". %2")
                                .arg(fileName, f.errorString()));
}

void TStrings::LoadFromBytes(const QByteArray &bytes, rtl::TextEncoding withoutBom)
{
    SetText(rtl::DecodeText(bytes, withoutBom));
}

QByteArray TStrings::SaveToBytes(rtl::TextEncoding encoding) const
{
    return rtl::EncodeText(Text(), encoding);
}

// ---- TStringList ----------------------------------------------------------------------------

TStringList::~TStringList()
{
    if (OwnsObjects)
        for (const Item &item : std::as_const(m_items))
            releaseObject(item.object);
}

void TStringList::checkIndex(int index) const
{
    if (index < 0 || index >= m_items.size())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void TStringList::releaseObject(void *object)
{
    // The list sees objects as untyped pointers and cannot delete them itself; without an
    // ObjectDeleter nothing is released, even when OwnsObjects is set.
    if (OwnsObjects && object && ObjectDeleter)
        ObjectDeleter(object);
}

QString TStringList::Strings(int index) const
{
    checkIndex(index);
    return m_items.at(index).text;
}

void TStringList::SetStrings(int index, const QString &s)
{
    // Changing a text in place could break the order that Find relies on.
    if (m_sorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    checkIndex(index);
    m_items[index].text = s;
}

void *TStringList::Objects(int index) const
{
    checkIndex(index);
    return m_items.at(index).object;
}

void TStringList::SetObjects(int index, void *object)
{
    checkIndex(index);
    // The previous object is not released, even when the list owns its objects. Exchange depends
    // on this, as it passes both pointers through here.
    m_items[index].object = object;
}

void TStringList::Insert(int index, const QString &s)
{
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const QString &s, void *object)
{
    if (m_sorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    // An index equal to the size is valid here, unlike in checkIndex: it appends.
    if (index < 0 || index > m_items.size())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    m_items.insert(index, Item{s, object});
}

void TStringList::Delete(int index)
{
    checkIndex(index);
    void *o = m_items.at(index).object;
    // The item leaves the list before its object is released, so a deleter that looks at the list
    // no longer meets the pointer.
    m_items.removeAt(index);
    releaseObject(o);
}

void TStringList::Clear()
{
    // The list is already empty when the first deleter runs.
    const QList<Item> old = std::exchange(m_items, {});
    for (const Item &item : old)
        releaseObject(item.object);
}

int TStringList::AddObject(const QString &s, void *object)
{
    // The duplicate rule applies to sorted lists only; an unsorted one just appends.
    if (!m_sorted) {
        m_items.append(Item{s, object});
        return int(m_items.size()) - 1;
    }
    int index = 0;
    if (Find(s, index)) {
        switch (m_duplicates) {
        case dupIgnore:
            // The object passed in is neither stored nor released, and the returned index is that
            // of the existing string.
            return index;
        case dupError:
            throw EStringListError(QStringLiteral("String list does not allow duplicates"));
        case dupAccept:
            break;
        }
    }
    // Find has set index even when it found nothing: for "b" in a list of "a" and "c" it is 1.
    // With dupAccept a new string goes in front of its equals.
    m_items.insert(index, Item{s, object});
    return index;
}

int TStringList::IndexOf(const QString &s) const
{
    if (!m_sorted)
        return TStrings::IndexOf(s);
    int index = 0;
    return Find(s, index) ? index : -1;
}

void TStringList::SetCaseSensitive(bool value)
{
    if (value == CaseSensitive())
        return;
    TStrings::SetCaseSensitive(value);
    // The order depends on the case rule, so the old one may be wrong for binary search under the
    // new rule.
    if (m_sorted)
        Sort();
}

void TStringList::SetSorted(bool sorted)
{
    if (sorted && !m_sorted) {
        // Sorting happens only on the change from unsorted to sorted. Duplicates already present
        // stay, and turning sorting off keeps the current order.
        m_sorted = true;
        Sort();
    }
    m_sorted = sorted;
}

// Binary search, valid only while the items are in CompareStrings order, which it does not check.
// When nothing matches, index is the place where the string would have to be inserted.
bool TStringList::Find(const QString &s, int &index) const
{
    int lo = 0, hi = int(m_items.size()) - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = CompareStrings(m_items.at(mid).text, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                // With unique strings the first hit ends the loop, since lo passes hi. With
                // dupAccept the search goes on to the left: in a, b, b, b, c the first hit for b
                // is 2, but index ends at 1, the first b.
                if (m_duplicates != dupAccept)
                    lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

void TStringList::Sort()
{
    // Equal strings keep their relative order. Sorting alone does not mark the list as sorted.
    std::stable_sort(m_items.begin(), m_items.end(), [this](const Item &a, const Item &b) {
        return CompareStrings(a.text, b.text) < 0;
    });
}

void TStringList::CustomSort(const std::function<int(TStringList *, int, int)> &compare)
{
    // The comparer reads the list by index, so sort a permutation and apply it.
    QList<int> order(m_items.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    // The list itself stays unchanged while compare runs, so both indexes refer to the old order;
    // a negative result puts a first.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare(this, a, b) < 0; });
    QList<Item> sorted;
    sorted.reserve(m_items.size());
    for (int i : order)
        sorted.append(m_items.at(i));
    m_items = sorted;
}

// ---- TMemIniFile ----------------------------------------------------------------------------

TMemIniFile::TMemIniFile(const QString &fileName, rtl::TextEncoding encoding)
    : m_fileName(fileName), m_encoding(encoding)
{
    QFile f(rtl::NativePath(fileName));
    if (!f.open(QIODevice::ReadOnly))
        return; // a missing file is an empty ini
    const QByteArray bytes = f.readAll();
    // The detected encoding is kept, so that UpdateFile writes the file back in it. For a missing
    // file the caller's choice stands.
    m_encoding = rtl::DetectEncoding(bytes, encoding);
    TStringList lines;
    lines.SetText(rtl::DecodeText(bytes, encoding));
    Section *current = nullptr;
    for (int i = 0; i < lines.Count(); ++i) {
        const QString line = Trim(lines.Strings(i));
        // Blank lines and comments are not stored, so UpdateFile writes the file without them.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = Trim(line.mid(1, line.size() - 2));
            // A section that appears twice is continued, not started anew.
            current = findSection(name);
            if (!current) {
                m_sections.append(Section{name, {}});
                // An append may move the sections in memory, so the pointer is taken again after
                // it.
                current = &m_sections.last();
            }
            continue;
        }
        // Entries ahead of the first section header belong nowhere and are dropped.
        if (!current)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // "a=b=c" gives the key "a" and the value "b=c"; a line without "=" becomes a key with an
        // empty value.
        const QString key = Trim(eq < 0 ? line : line.left(eq));
        const QString value = eq < 0 ? QString() : Trim(line.mid(eq + 1));
        current->values.append({key, value});
    }
}

// Saves nothing: changes not written with UpdateFile are lost.
TMemIniFile::~TMemIniFile() = default;

const TMemIniFile::Section *TMemIniFile::findSection(const QString &name) const
{
    for (const Section &s : m_sections)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

TMemIniFile::Section *TMemIniFile::findSection(const QString &name)
{
    // as_const selects the const overload; without it this method would call itself. The pointer
    // holds only until sections are added or removed.
    return const_cast<Section *>(std::as_const(*this).findSection(name));
}

const QString *TMemIniFile::findValue(const QString &section, const QString &ident) const
{
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    // When a key is repeated, the first one wins.
    for (const auto &kv : s->values)
        if (kv.first.compare(ident, Qt::CaseInsensitive) == 0)
            return &kv.second;
    return nullptr;
}

QString TMemIniFile::ReadString(const QString &section, const QString &ident,
                                const QString &def) const
{
    const QString *v = findValue(section, ident);
    // The default is for a missing key only; a key with an empty value returns the empty string.
    return v ? *v : def;
}

// Changes memory only. A missing section or key is added at the end, an existing key keeps its
// place and spelling.
void TMemIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    Section *s = findSection(section);
    if (!s) {
        m_sections.append(Section{section, {}});
        s = &m_sections.last();
    }
    for (auto &kv : s->values) {
        if (kv.first.compare(ident, Qt::CaseInsensitive) == 0) {
            kv.second = value;
            return;
        }
    }
    s->values.append({ident, value});
}

int TMemIniFile::ReadInteger(const QString &section, const QString &ident, int def) const
{
    const QString *v = findValue(section, ident);
    // The default also covers a value that is not an integer.
    return v ? StrToIntDef(*v, def) : def;
}

void TMemIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, IntToStr(value));
}

bool TMemIniFile::ReadBool(const QString &section, const QString &ident, bool def) const
{
    // Any integer other than 0 counts as true. Words such as "true" are not integers and give the
    // default.
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TMemIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TMemIniFile::ReadFloat(const QString &section, const QString &ident, double def) const
{
    const QString *v = findValue(section, ident);
    return v ? StrToFloatDef(*v, def) : def;
}

void TMemIniFile::WriteFloat(const QString &section, const QString &ident, double value)
{
    WriteString(section, ident, FloatToStr(value));
}

bool TMemIniFile::SectionExists(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool TMemIniFile::ValueExists(const QString &section, const QString &ident) const
{
    return findValue(section, ident) != nullptr;
}

void TMemIniFile::ReadSection(const QString &section, TStrings &idents) const
{
    idents.Clear();
    if (const Section *s = findSection(section))
        for (const auto &kv : s->values)
            idents.Add(kv.first);
}

void TMemIniFile::ReadSections(TStrings &sections) const
{
    sections.Clear();
    for (const Section &s : m_sections)
        sections.Add(s.name);
}

void TMemIniFile::ReadSectionValues(const QString &section, TStrings &values) const
{
    values.Clear();
    // An unknown section leaves the list empty. The "=" is fixed, so lookups by name in the result
    // need "=" as its separator.
    if (const Section *s = findSection(section))
        for (const auto &kv : s->values)
            values.Add(kv.first + QLatin1Char('=') + kv.second);
}

void TMemIniFile::EraseSection(const QString &section)
{
    for (int i = 0; i < m_sections.size(); ++i)
        if (m_sections.at(i).name.compare(section, Qt::CaseInsensitive) == 0)
            m_sections.removeAt(i--);
}

void TMemIniFile::DeleteKey(const QString &section, const QString &ident)
{
    // All repeats of the key go; removing just the first would let a later one show through in
    // reads.
    if (Section *s = findSection(section))
        for (int i = 0; i < s->values.size(); ++i)
            if (s->values.at(i).first.compare(ident, Qt::CaseInsensitive) == 0)
                s->values.removeAt(i--);
}

void TMemIniFile::Clear()
{
    m_sections.clear();
}

// Rewrites the whole file from memory, with CR LF line ends and a blank line after each section.
// Keys read without "=" are written with one.
void TMemIniFile::UpdateFile() const
{
    QString text;
    for (const Section &s : m_sections) {
        text += QLatin1Char('[') + s.name + QLatin1String("]\r\n");
        for (const auto &kv : s.values)
            text += kv.first + QLatin1Char('=') + kv.second + QLatin1String("\r\n");
        text += QLatin1String("\r\n");
    }
    if (!rtl::WriteTextFile(m_fileName, text, m_encoding))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\"").arg(m_fileName));
}
