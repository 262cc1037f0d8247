// The laid-out report: pages of drawing operations in twips, and the band instances the
// text exports walk. One pass over the rows builds it.
#pragma once

#include "platform/crpe/report_def.h"

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace crpe {

enum class OpKind : uint8_t { Text, Line, Box, Image, Graph, PageNumber, PageCount, PageNofM };

// One drawing operation. Texts share the row data (QString is shared, not copied).
struct Op
{
    OpKind kind = OpKind::Text;
    uint8_t align = haLeft;  // TCrpeHorAlign, never haDefault
    uint8_t number = 0;      // the text shows a number (spreadsheets keep it as one)
    uint16_t font = 0;       // Result::fonts
    int32_t x = 0, y = 0, w = 0, h = 0;
    int32_t aux = -1;        // image or graph index, line width, hyperlink index for texts
    QString text;            // text; for PageNofM the pattern with %1 and %2
    int32_t link = -1;       // Result::links
    // A data file's field laid out as bytes (Layout::Fields::Utf8): its UTF-8 is
    // Page::utf8[utf8At, utf8At + utf8Size), and `text` is empty.
    uint32_t utf8At = 0, utf8Size = 0;

    bool empty() const { return text.isEmpty() && utf8Size == 0; }
};

// One printed instance of a section, for the exports: its page and its operations.
struct BandInstance
{
    QString section;   // "PH", "D", "GF1"...
    QString area;      // "PH", "D", "GF"...
    int page = 0;      // 0-based
    uint32_t first = 0, last = 0; // ops [first, last) of that page
};

struct GraphData
{
    QString title;
    std::vector<std::pair<QString, double>> bars;
};

// One laid-out page: its drawing operations, band instances, hyperlinks and graphs.
struct Page
{
    int number = -1; // 0-based
    std::vector<Op> ops;
    std::vector<BandInstance> bands;
    std::vector<QString> links; // Op::link
    std::vector<GraphData> graphs; // Op::aux of graphs
    std::string utf8; // Op::utf8At

    std::string_view utf8Of(const Op &op) const
    {
        return std::string_view(utf8.data() + op.utf8At, op.utf8Size);
    }
};

// Lays a report's pages out again, from the first, as they are asked for.
class Layout
{
public:
    virtual ~Layout() = default;
    // Whose page header and footer a pass fills: every page's, or (for the exports that write
    // them once) the first page's header and the last page's footer alone. Bands left empty keep
    // their place; those that could change what other bands show are always filled.
    enum class Headers { EveryPage, Once };
    // How a data file's fields reach the operations: as texts, or as the file's own UTF-8 for a
    // writer of UTF-8 that takes them as they are.
    enum class Fields { Texts, Utf8 };
    // Hands the pages [from, to] to `sink` in order; `sink` returns false to stop.
    virtual void lay(int from, int to, const std::function<bool(const Page &)> &sink,
        Headers headers, Fields fields)
        = 0;
};

// The laid-out report. Pages are not kept: a first pass counts them, and each use lays out the
// pages it needs, so memory does not grow with the pages.
struct Result
{
    int pageWidth = 11907, pageHeight = 16840; // twips, with the orientation applied
    std::vector<FontSpec> fonts;
    std::vector<QImage> images;
    int pages = 0;
    int rowCount = 0;
    bool noData = false;
    QString title;
    // The left edges of the texts the main report's details show, in order: a sheet's columns.
    std::vector<int> detailColumns;
    std::unique_ptr<Layout> layout;

    int pageCount() const { return pages; }
    // Every page in order (or [from, to]); `sink` returns false to stop.
    void forEachPage(const std::function<bool(const Page &)> &sink, int from = 0, int to = -1,
        Layout::Headers headers = Layout::Headers::EveryPage,
        Layout::Fields fields = Layout::Fields::Texts) const
    {
        if (layout && pages > 0)
            layout->lay(from, to < 0 ? pages - 1 : to, sink, headers, fields);
    }
    // One page, kept until another is asked for (the preview shows one page at a time).
    const Page &page(int number) const;

private:
    mutable Page m_page;
};

// Binds, reads and lays out the job's report; raises through the owner's fail().
std::unique_ptr<Result> runReport(TCrpe *owner, Job &job);

// The text an operation shows on a page (page numbers filled in).
QString opText(const Result &r, const Op &op, int page);

} // namespace crpe
