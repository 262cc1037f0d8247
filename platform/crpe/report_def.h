// The loaded report definition: the main report and its sub-reports, each with its parameters,
// formulas, data source, sections and placed objects. The component's items live here.
#pragma once

#include "platform/crpe/crpe.h"

#include <QColor>
#include <QFile>
#include <QString>
#include <map>
#include <memory>
#include <vector>

namespace crpe {

// A drawing style of text: family, size in points, weight, slant, colour.
struct FontSpec
{
    QString family = QStringLiteral("Arial");
    double size = 9;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
    bool operator==(const FontSpec &) const = default;
};

enum class ObjKind : uint8_t {
    Text,      // text object (static lines)
    Field,     // database field
    Formula,   // formula field
    Param,     // parameter field
    Special,   // page number, page count, "page N of M", print date
    Picture,
    Graph,
    Line,
    Box,
    Subreport, // the rows of a sub-report, laid below the object's top
};

enum class Special : uint8_t { PageNumber, PageCount, PageNofM, PrintDate, RecordNumber };

// Which edges of the page's printable width an object keeps its distance to when that width is
// not the one the report was designed for (turned to landscape, other side margins): the left
// edge only (it stays), the right edge (it moves along), or both (it grows or shrinks).
enum class Anchor : uint8_t { Left, Right, Both };

// One object placed in a section.
struct Placed
{
    ObjKind kind = ObjKind::Text;
    TCrpeObjectItem *item = nullptr; // position, size and format
    QString ref;                     // field "{t.f}", formula or parameter name, sub-report name
    Special special = Special::PageNumber;
    int font = 0;                    // index into ReportDef::fonts
    int lineWidth = 15;              // lines and boxes, twips
    QString link;                    // hyperlink: a formula text giving "key:value"
    bool suppressIfZero = false;
    Anchor anchor = Anchor::Left;
};

struct SectionDef
{
    std::unique_ptr<TCrpeSectionSizeItem::Data> data;
    QString area; // "RH", "PH", "GH1", "D", "GF1", "RF", "PF"
    std::vector<int> objects; // indexes into ReportDef::placed
};

enum class DataKind { None, Sql, XmlFile };

struct ReportDef
{
    QString name;    // "" for the main report
    QString folder;  // of the .rpt file, for data files and pictures
    QString title;
    int paperWidth = 11907, paperHeight = 16840; // portrait A4
    int orientation = crpePortrait;
    int marginLeft = 567, marginRight = 567, marginTop = 567, marginBottom = 567;
    // The printable width the objects were placed for: the page of the definition's own
    // orientation less its own side margins.
    int designWidth = 11907 - 2 * 567;

    std::vector<std::unique_ptr<TCrpeParamFieldsItem>> params;
    std::vector<std::unique_ptr<TCrpeFormulasItem>> formulas;
    std::vector<std::unique_ptr<TCrpeDatabaseFieldsItem>> fields;
    std::vector<std::unique_ptr<TCrpeTextObjectsItem>> texts;
    std::vector<std::unique_ptr<TCrpeOleObjectsItem>> pictures;
    std::vector<std::unique_ptr<TCrpeGraphsItem>> graphs;
    std::vector<std::unique_ptr<TCrpeObjectItem>> others; // params, specials, lines, boxes
    std::vector<std::unique_ptr<TCrpeSectionSizeItem>> sectionSizes;
    std::vector<std::unique_ptr<TCrpeSectionFormatItem>> sectionFormats;
    std::vector<SectionDef> sections;
    std::vector<Placed> placed;
    std::vector<FontSpec> fonts;

    DataKind dataKind = DataKind::None;
    QStringList sql;           // with {?@param} references
    QString dataFile;          // relative to folder
    QString rowElement = QStringLiteral("row");
    QString tableName;         // the table part of field references, informative
    std::vector<QString> groups;   // group n+1 is groups[n]: a field reference or formula name
    std::vector<std::pair<QString, QString>> links; // sub-report: parent field -> parameter

    std::vector<std::unique_ptr<ReportDef>> subreports;
    std::vector<std::unique_ptr<TCrpeSubreportsItem>> subreportItems; // main only: 0 main, then subs

    // Loads a definition file; raises ECrpeError 503 / 504 through the owner.
    static std::unique_ptr<ReportDef> load(TCrpe *owner, Job *job, const QString &path);
    void attach(Job *job);
    int sectionIndex(const QString &name) const;
};

struct Result;

// The loaded job: the definition, the selected sub-report and the last run's result.
struct Job
{
    TCrpe *owner = nullptr;
    std::unique_ptr<ReportDef> report;
    std::vector<ReportDef *> all; // 0 the main report, then the sub-reports
    int selected = 0;
    bool dirty = true;
    std::unique_ptr<Result> result;
    std::unique_ptr<TADOConnection> connection;
    QString connectedWith;
    // XML data files as first opened, by path: the job keeps them open, so laying it out again
    // (an export, another layout) reads the rows it read first, whatever lies under that name.
    std::map<QString, std::shared_ptr<QFile>> dataFiles;

    Job();
    ~Job();
    ReportDef *current() const { return all.at(size_t(selected)); }
    void changed() { dirty = true; }
};

} // namespace crpe
