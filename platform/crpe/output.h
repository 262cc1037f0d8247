// Output of a laid-out report: painting a page with QPainter (preview, printer, PDF), the text
// exports written from the band instances, and printing.
#pragma once

#include "platform/crpe/layout.h"

#include <QFont>
#include <QFontMetricsF>
#include <vector>

class QPainter;

namespace crpe {

// Fonts of a result, sized in twips (the painter draws in twips).
class FontCache
{
public:
    explicit FontCache(const Result &r);
    const QFont &font(int i) const { return m_fonts[size_t(i)]; }
    double ascent(int i) const { return m_ascent[size_t(i)]; }
    // Widest advance among Latin letters (Polish ones included), digits and punctuation: a
    // text of n such characters is at most n times as wide.
    double latinCharWidth(int i) const { return m_latinWidth[size_t(i)]; }
    double width(int i, const QString &text) const { return m_metrics[size_t(i)].horizontalAdvance(text); }

private:
    std::vector<QFont> m_fonts;
    std::vector<QFontMetricsF> m_metrics;
    std::vector<double> m_ascent, m_latinWidth;
};

// Paints one page; the painter's coordinates are twips. `mark` is an operation to highlight
// (a search hit), -1 for none.
void paintPage(
    QPainter &p, const Result &r, const FontCache &fonts, const Page &page, int mark = -1);

// Writes the export the component's options ask for; raises through the owner.
bool exportReport(TCrpe *owner, const Result &r);
bool printReport(TCrpe *owner, const Result &r);

// Why a file was not written, in words for the user; empty when it was.
using WriteError = QString;

// The separate formats, each writing `file` whole or not at all: the bytes go to a temporary
// file beside it, which replaces `file` only once every write succeeded. An error leaves `file`
// as it was (absent, or the previous one) and says why.
WriteError writePdf(const Result &r, const QString &file);
WriteError writeCsv(
    const Result &r, const QString &file, const QString &separator, const QString &delimiter);
WriteError writeHtml(const Result &r, const QString &file, bool navigator, bool separatePages);
WriteError writeXml(const Result &r, const QString &file);
WriteError writeRtf(const Result &r, const QString &file);
WriteError writeXls(
    const Result &r, const QString &file, bool headersOncePerReport, int columnWidthChars);

// The lines of a page for the exports: each band instance with its texts from left to right.
// Page headers and footers come once per report when `onceHeaders`, else on each page.
struct ExportLine
{
    const BandInstance *band = nullptr;
    std::vector<const Op *> cells;
};
std::vector<ExportLine> exportLines(const Result &r, const Page &page, bool onceHeaders);
// The same into `lines`, whose room serves again: an export lays out page after page alike.
void exportLines(
    const Result &r, const Page &page, bool onceHeaders, std::vector<ExportLine> &lines);

} // namespace crpe
