// The laid-out report: pages of drawing operations in twips, and the band instances the
// text exports walk. One pass over the rows builds it.
#pragma once

#include "platform/crpe/report_def.h"

#include <QImage>
#include <QString>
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

struct Page
{
    std::vector<Op> ops;
};

struct Result
{
    int pageWidth = 11907, pageHeight = 16840; // twips, with the orientation applied
    std::vector<Page> pages;
    std::vector<BandInstance> bands;
    std::vector<FontSpec> fonts;
    std::vector<QImage> images;
    std::vector<GraphData> graphs;
    std::vector<QString> links;
    int rowCount = 0;
    bool noData = false;
    QString title;

    int pageCount() const { return int(pages.size()); }
};

// Binds, reads and lays out the job's report; raises through the owner's fail().
std::unique_ptr<Result> runReport(TCrpe *owner, Job &job);

// The text an operation shows on a page (page numbers filled in).
QString opText(const Result &r, const Op &op, int page);

} // namespace crpe
