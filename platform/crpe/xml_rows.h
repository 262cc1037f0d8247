// Rows of an XML data file read where they lie: one pass checks the file and notes where each
// row starts, and a row's fields are read from the file when the layout reaches it. Memory holds
// a file position a row, never the file.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QFile;

namespace crpe {

class XmlRows
{
public:
    // Rows are the document element's children named `rowName`, their children the fields; a
    // field's text is all the text inside it. `columns` are the lower-case field names kept.
    XmlRows(std::shared_ptr<QFile> file, const QString &rowName, const QStringList &columns);
    ~XmlRows();

    // Reads the whole file once: false, with `error` set, when it is not well-formed XML.
    bool index(QString *error);
    int count() const { return int(m_offsets.size()); }
    // Field `column` (an index into `columns`) of row `row`: its text as the file's UTF-8 with
    // references resolved, or as a string (null for an absent or empty field). Valid until a
    // third row is read.
    std::string_view bytes(int row, int column) { return slot(row).field(size_t(column)); }
    const QString &text(int row, int column);

private:
    // A decoded row: every kept field's bytes one after another, and its strings once asked for.
    struct Row
    {
        std::string data;
        std::vector<std::pair<size_t, size_t>> spans; // each column's offset and size in data
        std::vector<QString> texts;
        std::vector<bool> made; // texts[i] is made
        std::string_view field(size_t column) const
        {
            return std::string_view(data.data() + spans[column].first, spans[column].second);
        }
        // The text from `text` to `end` as the column's field, less a leading byte-order mark;
        // `plain` when it holds no reference and no CR to decode.
        void add(size_t column, const char *text, const char *end, bool plain);
    };
    struct Scanner;
    struct Check;
    // A name as "name>", with room past it for a word-wide comparison; size 0 for none kept.
    struct Name
    {
        char tag[48] = {};
        size_t size = 0;
        uint64_t head = 0, mask = 0; // the tag's first word, and the bytes of it that count
        void set(std::string_view name);
        // Whether "name>" is at `p`, which may be read 7 bytes past it.
        bool at(const char *p) const;
    };
    Row &slot(int row);
    void read(int row, Row &out);
    // `expected`: the name a row's field had in the row before, updated to this one's.
    static bool plainElement(Scanner &s, Name *expected, unsigned *seen);
    bool readPlain(int row, Row &out);
    static const char *nameEnd(const char *n);
    // The line of file position `at`.
    qint64 lineAt(qint64 at) const;
    // The column a field named `name` goes to (any case); -1 for none.
    int columnNamed(std::string_view name) const;
    // The column the field-th field of a row, named `name`, goes to; -1 for none.
    int columnAt(size_t field, std::string_view name);
    bool plainField(size_t field, Row &out);

    std::shared_ptr<QFile> m_file;
    std::string m_rowName;
    std::vector<std::string> m_columns;
    std::vector<qint64> m_offsets; // each row's, marked when the row is plain (kPlainRow)
    // The field names of plain rows, and the column each goes to (-1 for none).
    std::vector<Name> m_plainNames;
    std::vector<int> m_plainColumns;
    // Two decoded rows: the layout reads the current row and the one before it.
    int m_cachedRow[2] = { -1, -1 };
    Row m_cached[2];
    int m_nextSlot = 0;
    // The n-th field of a row, as last seen, and its column.
    std::vector<std::pair<std::string, int>> m_columnAt;
    std::vector<Name> m_columnTags; // m_columnAt's names, compared a word at a time
    std::unique_ptr<Scanner> m_scanner;
    std::string m_text; // a field's text as it is read
};

} // namespace crpe
