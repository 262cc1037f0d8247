/*
 * Reads an XML report definition and builds the tree of objects that describes the report. Loading
 * parses the file, a loader walks the main report and then its sub-reports, and attaching finally
 * gives the items their job and joins placed formulas to their formula items. Objects go into one
 * flat list of placements per report, which sections refer to by index and which points at items
 * owned by other lists. Wrong content ends the load through the owner's fail, which the code
 * relies on not to return. Fonts, parameters and formulas are read before the sections, because
 * objects refer to them.
 */
#include "platform/crpe/report_def.h"

#include "platform/crpe/layout.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/hostpath.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <map>
#include <pugixml.hpp>

namespace crpe {

Job::Job() = default;
Job::~Job() = default;

namespace {

// The default stands in only for a missing attribute. One that is present but empty gives an empty
// string, so paper="" is refused rather than read as A4.
QString attr(const pugi::xml_node &n, const char *name, const QString &def = QString())
{
    const pugi::xml_attribute a = n.attribute(name);
    return a ? QString::fromUtf8(a.value()) : def;
}

// Lengths in a definition: a page is about 17,000 twips, so a million is far past any real
// one, and a few thousand of them still add up within an int while the layout sums them.
constexpr int kMaxTwips = 1000000;
// Kept in 64 bits, like the running sum compared with it.
constexpr qint64 kMaxReportHeight = 100000000; // all sections of one report together
// The main report is not counted: a sub-report placed directly in it is at depth 1.
constexpr int kMaxSubreportDepth = 16;
// Placements of sub-reports in all, one inside a sub-report counted once for each placement of
// that sub-report: what the layout of a single row may multiply to, the data aside.
constexpr int kMaxSubreportInstances = 1000;

// Takes any value an int can hold; text that is no number, or is too large for an int, fails the
// load. Spaces around the number are allowed.
int intAttr(TCrpe *owner, const pugi::xml_node &n, const char *name, int def)
{
    const pugi::xml_attribute a = n.attribute(name);
    if (!a)
        return def;
    bool ok = false;
    const int v = QString::fromUtf8(a.value()).trimmed().toInt(&ok);
    if (!ok)
        owner->fail(crpeBadDefinition, QStringLiteral("Bad report definition: <%1 %2=\"%3\"> is not a number.")
                                               .arg(QString::fromUtf8(n.name()), QString::fromUtf8(name),
                                                    QString::fromUtf8(a.value())));
    return v;
}

// A number in [low, high]; anything else (also one past the range of an int) is refused.
int rangedAttr(TCrpe *owner, const pugi::xml_node &n, const char *name, int def, int low, int high)
{
    // A missing attribute gives the default as it is, without the range check.
    const pugi::xml_attribute a = n.attribute(name);
    if (!a)
        return def;
    bool ok = false;
    // Read in 64 bits so that the message can name the allowed range: 3000000000 parses here and
    // is then refused as too high.
    const qlonglong v = QString::fromUtf8(a.value()).trimmed().toLongLong(&ok);
    if (!ok || v < low || v > high)
        owner->fail(crpeBadDefinition,
            QStringLiteral("Bad report definition: <%1 %2=\"%3\"> is not a number from %4 to %5.")
                .arg(QString::fromUtf8(n.name()), QString::fromUtf8(name),
                    QString::fromUtf8(a.value()))
                .arg(low)
                .arg(high));
    // The value lies between two ints by now, so the cast loses nothing.
    return int(v);
}

// Upper and lower case are the same here, and a missing or empty type means string. An unknown
// word fails the load, so no value is returned after the last check.
int valueType(TCrpe *owner, const QString &text)
{
    const QString t = text.toLower();
    if (t.isEmpty() || t == "string")
        return fvString;
    if (t == "number")
        return fvNumber;
    if (t == "integer")
        return fvInt32s;
    if (t == "currency")
        return fvCurrency;
    if (t == "boolean")
        return fvBoolean;
    if (t == "date")
        return fvDate;
    if (t == "datetime")
        return fvDateTime;
    if (t == "time")
        return fvTime;
    if (t == "memo")
        return fvPersistentMemo;
    owner->fail(crpeBadDefinition, QStringLiteral("Bad report definition: unknown type \"%1\".").arg(text));
}

// An unknown word is not an error here, unlike in the anchor attribute: it gives the default
// alignment, as a missing one does.
int alignment(const QString &text)
{
    const QString t = text.toLower();
    if (t == "left")
        return haLeft;
    if (t == "right")
        return haRight;
    if (t == "center" || t == "centre")
        return haCenter;
    if (t == "justify")
        return haJustify;
    return haDefault;
}

// Line elements win over the node's own text, and an empty one is kept as a blank line: "A"
// followed by an empty line element gives two lines. Without them the text is split at its
// newlines, and no text gives no lines.
QStringList textLines(const pugi::xml_node &n)
{
    QStringList lines;
    bool hasLineElements = false;
    for (pugi::xml_node c : n.children("line")) {
        hasLineElements = true;
        lines << QString::fromUtf8(c.text().get());
    }
    if (!hasLineElements) {
        const QString t = QString::fromUtf8(n.text().get());
        if (!t.isEmpty())
            lines = t.split(QLatin1Char('\n'));
    }
    return lines;
}

} // namespace

// One loader serves one load. The main report must come first, since fonts of the sub-reports are
// looked up in and added to its table; the font ids and item numbers gathered here also last over
// all reports of the load.
class Loader
{
public:
    Loader(TCrpe *owner, Job *job) : m_owner(owner), m_job(job) {}

    // Fills one report from its element and calls itself for each sub-report. Only the main
    // report's call looks for sub-report elements, so they all stand directly under the root and
    // refer to each other by name.
    void report(ReportDef &def, const pugi::xml_node &root, bool main)
    {
        def.title = attr(root, "title");
        if (attr(root, "orientation").toLower() == "landscape")
            def.orientation = crpeLandscape;
        // A4 sets nothing: the sizes the definition starts with stand for it.
        const QString paper = attr(root, "paper", "A4").toUpper();
        if (paper == "A5") {
            def.paperWidth = 8391;
            def.paperHeight = 11907;
        } else if (paper == "LETTER") {
            // There are 1440 twips to the inch, so 8.5 by 11 inches is 12240 by 15840.
            def.paperWidth = 12240;
            def.paperHeight = 15840;
        } else if (paper != "A4") {
            bad(QStringLiteral("unknown paper \"%1\"").arg(paper));
        }
        if (pugi::xml_node m = root.child("margins")) {
            // Each side left out keeps the margin the definition already had.
            def.marginLeft = rangedAttr(m_owner, m, "left", def.marginLeft, 0, kMaxTwips);
            def.marginRight = rangedAttr(m_owner, m, "right", def.marginRight, 0, kMaxTwips);
            def.marginTop = rangedAttr(m_owner, m, "top", def.marginTop, 0, kMaxTwips);
            def.marginBottom = rangedAttr(m_owner, m, "bottom", def.marginBottom, 0, kMaxTwips);
        }
        // The paper's sizes stay those of the upright sheet and are swapped where they are used.
        // Letter in landscape with side margins of 720 gives 15840 - 720 - 720 = 14400.
        def.designWidth = (def.orientation == crpeLandscape ? def.paperHeight : def.paperWidth)
            - def.marginLeft - def.marginRight;
        // One font table serves the main report and its sub-reports.
        if (main) {
            // Must come before the first font is read, as the font methods work on this table. Its
            // first entry is the plain default that objects start from.
            m_main = &def;
            def.fonts.push_back(FontSpec());
        }
        // A font element may itself name an earlier id and change parts of it. The ids of the main
        // report hold in its sub-reports too; when an id is repeated, its first meaning stands.
        for (pugi::xml_node f : root.child("fonts").children("font"))
            m_fontNames.emplace_back(attr(f, "id"), int(addFont(def, font(def, f, FontSpec()))));

        for (pugi::xml_node p : root.child("parameters").children("parameter")) {
            auto item = std::make_unique<TCrpeParamFieldsItem>();
            item->m_name = attr(p, "name");
            if (item->m_name.isEmpty())
                bad(QStringLiteral("a parameter without a name"));
            item->m_type = valueType(m_owner, attr(p, "type"));
            item->m_prompt = attr(p, "prompt");
            // The presence of the attribute counts, not its text: an empty default is still a
            // value, which is different from having none.
            if (p.attribute("default")) {
                item->m_value = attr(p, "default");
                item->m_hasValue = true;
            }
            def.params.push_back(std::move(item));
        }
        for (pugi::xml_node f : root.child("formulas").children("formula")) {
            auto item = std::make_unique<TCrpeFormulasItem>();
            item->m_name = attr(f, "name");
            if (item->m_name.isEmpty())
                bad(QStringLiteral("a formula without a name"));
            item->m_type = valueType(m_owner, attr(f, "type"));
            item->m_text = textLines(f);
            def.formulas.push_back(std::move(item));
        }
        if (pugi::xml_node d = root.child("data")) {
            // When both sources are given, the SQL one is taken; with neither, the kind of data
            // stays as it was.
            if (pugi::xml_node s = d.child("sql")) {
                def.dataKind = DataKind::Sql;
                def.sql = QString::fromUtf8(s.text().get()).split(QLatin1Char('\n'));
            } else if (pugi::xml_node x = d.child("xml")) {
                def.dataKind = DataKind::XmlFile;
                def.dataFile = attr(x, "file");
                def.rowElement = attr(x, "row", "row");
                if (def.dataFile.isEmpty())
                    bad(QStringLiteral("<xml> without a file"));
            }
            def.tableName = attr(d, "table");
            for (pugi::xml_node g : d.children("group"))
                def.groups.push_back(attr(g, "field"));
            for (pugi::xml_node l : d.children("link"))
                def.links.emplace_back(attr(l, "field"), attr(l, "parameter"));
        }

        qint64 reportHeight = 0;
        for (pugi::xml_node s : root.children("section")) {
            SectionDef sec;
            // Kept on the heap because the size and format items point to it: it stays in place
            // when the section moves into the list.
            sec.data = std::make_unique<TCrpeSectionSizeItem::Data>();
            sec.data->name = attr(s, "name");
            sec.area = areaOf(sec.data->name);
            if (sec.area.isEmpty())
                bad(QStringLiteral("unknown section \"%1\"").arg(sec.data->name));
            sec.data->height = rangedAttr(m_owner, s, "height", 0, 0, kMaxTwips);
            // A section without a width spans the whole sheet as turned, margins included.
            sec.data->width = rangedAttr(m_owner, s, "width",
                def.orientation == crpeLandscape ? def.paperHeight : def.paperWidth, 0, kMaxTwips);
            // Checked after each section, so the sum passes the limit by one section at most.
            reportHeight += sec.data->height;
            if (reportHeight > kMaxReportHeight)
                bad(QStringLiteral("the sections are more than %1 twips high together")
                        .arg(kMaxReportHeight));
            sec.data->suppress = attr(s, "suppress") == "1" || attr(s, "suppress").toLower() == "true";
            for (pugi::xml_node o : s.children())
                object(def, sec, o);
            def.sections.push_back(std::move(sec));
        }
        // Done once all sections are read, since numbers run through the whole report. Sorting
        // leaves the placements valid, because they hold the items' addresses and not their
        // positions.
        numberItems(def.fields);
        numberItems(def.texts);
        numberItems(def.pictures);
        numberItems(def.graphs);
        // Both items of a section share its one set of data, so a change made through one is seen
        // through the other.
        for (SectionDef &sec : def.sections) {
            auto size = std::make_unique<TCrpeSectionSizeItem>();
            size->m_def = sec.data.get();
            def.sectionSizes.push_back(std::move(size));
            auto format = std::make_unique<TCrpeSectionFormatItem>();
            format->m_def = sec.data.get();
            def.sectionFormats.push_back(std::move(format));
        }

        // Sub-reports come after the main report's own fonts and sections, and names are checked
        // once all are loaded. So their order in the file does not matter.
        if (main) {
            for (pugi::xml_node s : root.children("subreport")) {
                auto sub = std::make_unique<ReportDef>();
                sub->name = attr(s, "name");
                sub->folder = def.folder;
                if (sub->name.isEmpty())
                    bad(QStringLiteral("a sub-report without a name"));
                report(*sub, s, false);
                def.subreports.push_back(std::move(sub));
            }
            for (const Placed &p : def.placed)
                if (p.kind == ObjKind::Subreport
                    && std::none_of(def.subreports.begin(), def.subreports.end(),
                                    [&](const auto &s) { return s->name == p.ref; }))
                    bad(QStringLiteral("no sub-report \"%1\"").arg(p.ref));
            checkSubreportNesting(def);
        }
        // Runs for each report against its own formulas: a sub-report cannot place a formula of
        // the main one.
        for (const Placed &p : def.placed)
            if (p.kind == ObjKind::Formula
                && std::none_of(def.formulas.begin(), def.formulas.end(),
                                [&](const auto &f) { return f->m_name == p.ref; }))
                bad(QStringLiteral("no formula \"%1\"").arg(p.ref));
    }

private:
    // A sub-report placed inside itself, directly or through others, would be laid out without
    // end; a chain of them deeper than any report needs is refused with it, and so is a
    // definition whose placements multiply (each level placing the next several times) past
    // what any report needs. Each sub-report is walked once: what it holds is counted on the
    // first visit and reused, so the check itself never multiplies.
    void checkSubreportNesting(const ReportDef &main)
    {
        // What the check knows of one sub-report; its height and instances are final once the
        // state is Done.
        struct Walk
        {
            // Open means the sub-report is on the path being walked now, so meeting it again
            // closes a circle.
            enum State : uint8_t { New, Open, Done } state = New;
            int height = 0; // the longest chain that starts here, itself included
            qint64 instances = 0; // itself and everything placed inside it, along every path
        };
        std::map<const ReportDef *, Walk> walks;
        // The first sub-report of a name is the one meant.
        auto find = [&](const QString &name) -> const ReportDef * {
            for (const auto &s : main.subreports)
                if (s->name == name)
                    return s.get();
            return nullptr;
        };
        auto tooDeep = [&] {
            bad(QStringLiteral("sub-reports placed more than %1 deep").arg(kMaxSubreportDepth));
        };
        // The depth is bounded before the recursion goes on, so the stack stays shallow.
        std::function<qint64(const ReportDef *, int)> visit
            = [&](const ReportDef *sub, int level) -> qint64 {
            Walk &w = walks[sub];
            // If A places B and B places A, the walk goes A, B, A and finds A still open.
            if (w.state == Walk::Open)
                bad(QStringLiteral("the sub-report \"%1\" is placed inside itself").arg(sub->name));
            if (level > kMaxSubreportDepth)
                tooDeep();
            if (w.state == Walk::Done) {
                // A finished sub-report may be met again lower down, where its known height must
                // still fit. With a height of 3 it passes at level 14 (13 + 3 = 16) and is refused
                // at level 15 (17).
                if (level - 1 + w.height > kMaxSubreportDepth)
                    tooDeep();
                return w.instances;
            }
            w.state = Walk::Open;
            int height = 1;
            qint64 instances = 1;
            for (const Placed &p : sub->placed)
                if (p.kind == ObjKind::Subreport)
                    if (const ReportDef *inner = find(p.ref)) {
                        // Held at one past the limit: enough to be refused later, and the sum
                        // cannot grow without bound. If A places B ten times and B places C ten
                        // times, C counts 1, B 11 and A 111.
                        instances = std::min(instances + visit(inner, level + 1),
                            qint64(kMaxSubreportInstances) + 1);
                        // The visit just above has finished the inner one, so its height is final
                        // here.
                        height = std::max(height, 1 + walks[inner].height);
                    }
            // The map keeps its entries where they are: `w` is still this one's.
            w.state = Walk::Done;
            w.height = height;
            w.instances = instances;
            return instances;
        };
        qint64 instances = 0;
        for (const Placed &p : main.placed)
            if (p.kind == ObjKind::Subreport)
                if (const ReportDef *s = find(p.ref)) {
                    // The total is tested after each placement. With an A that counts 111, nine
                    // placements give 999 and pass; the tenth gives 1110 and is refused.
                    instances += visit(s, 1);
                    if (instances > kMaxSubreportInstances)
                        bad(QStringLiteral("more than %1 placements of sub-reports in all")
                                .arg(kMaxSubreportInstances));
                }
    }

    [[noreturn]] void bad(const QString &what)
    {
        // The attribute above promises callers that control does not come back, which holds only
        // while fail itself does not return.
        m_owner->fail(crpeBadDefinition, QStringLiteral("Bad report definition: %1.").arg(what));
    }

    // Gives the area a section belongs to, or an empty string when the name follows no known
    // pattern, which the caller refuses. Case matters.
    static QString areaOf(const QString &name)
    {
        static const char *const fixed[] = { "RH", "PH", "RF", "PF" };
        for (const char *f : fixed)
            if (name.startsWith(QLatin1String(f))) {
                // Small letters tell sections of one area apart: "PH" and "PHb" are both "PH",
                // while "PH1" is none.
                const QString rest = name.mid(2);
                if (rest.isEmpty() || std::all_of(rest.begin(), rest.end(), [](QChar c) { return c.isLower(); }))
                    return QString::fromLatin1(f);
                return QString();
            }
        if (name.startsWith(QLatin1String("GH")) || name.startsWith(QLatin1String("GF"))) {
            int i = 2;
            // The group's number is part of its area: "GH12a" gives "GH12", and "GH" without a
            // digit is refused.
            while (i < name.size() && name[i].isDigit())
                ++i;
            if (i == 2)
                return QString();
            return name.left(i);
        }
        if (name.startsWith(QLatin1Char('D'))) {
            // An empty rest passes too, so "D" and "Da" are both the area "D".
            const QString rest = name.mid(1);
            if (std::all_of(rest.begin(), rest.end(), [](QChar c) { return c.isLower(); }))
                return QStringLiteral("D");
        }
        return QString();
    }

    // Builds a font in layers: the base given, then a named font, then the single attributes over
    // it. What is not mentioned comes from the layer below.
    FontSpec font(const ReportDef &, const pugi::xml_node &o, FontSpec base)
    {
        if (o.attribute("font")) {
            const QString id = attr(o, "font");
            auto it = std::find_if(m_fontNames.begin(), m_fontNames.end(),
                                   [&](const auto &f) { return f.first == id; });
            if (it == m_fontNames.end())
                bad(QStringLiteral("unknown font \"%1\"").arg(id));
            // The named font replaces the base as a whole, so nothing of the base is left. The
            // copy also keeps the table's entry unchanged.
            base = m_main->fonts[size_t(it->second)];
        }
        if (o.attribute("family"))
            base.family = attr(o, "family");
        // Text that is no number gives 0, which the size check below refuses.
        if (o.attribute("size"))
            base.size = attr(o, "size").toDouble();
        if (o.attribute("bold"))
            base.bold = attr(o, "bold") == "1";
        if (o.attribute("italic"))
            base.italic = attr(o, "italic") == "1";
        if (o.attribute("underline"))
            base.underline = attr(o, "underline") == "1";
        if (o.attribute("color"))
            base.color = QColor(attr(o, "color"));
        // Written as a negated range so that a size that is not a number fails as well.
        if (!(base.size > 0 && base.size <= 1000))
            bad(QStringLiteral("font size %1").arg(base.size));
        return base;
    }

    // Equal fonts share one entry. Entries are only added at the end, so an index handed out
    // earlier stays right, while a reference into the table may not survive the next call.
    size_t addFont(ReportDef &, const FontSpec &f)
    {
        std::vector<FontSpec> &fonts = m_main->fonts;
        auto it = std::find(fonts.begin(), fonts.end(), f);
        if (it != fonts.end())
            return size_t(it - fonts.begin());
        fonts.push_back(f);
        return fonts.size() - 1;
    }

    // Reads what all objects have in common and records the placement. The caller sets the kind
    // and what belongs to it beforehand, and keeps the item, moving it into its own list
    // afterwards; the placement only points to it.
    void place(ReportDef &def, SectionDef &sec, const pugi::xml_node &o, TCrpeObjectItem *item,
               Placed p)
    {
        item->m_section = sec.data->name;
        // Lines may run left or up: their extents may be negative.
        item->m_left = rangedAttr(m_owner, o, "left", 0, -kMaxTwips, kMaxTwips);
        item->m_top = rangedAttr(m_owner, o, "top", 0, -kMaxTwips, kMaxTwips);
        item->m_width = rangedAttr(m_owner, o, "width", 0, -kMaxTwips, kMaxTwips);
        // The default of 240 twips is 12 points, at 20 twips to the point.
        item->m_height = rangedAttr(m_owner, o, "height", 240, -kMaxTwips, kMaxTwips);
        item->m_format.m_alignment = alignment(attr(o, "align"));
        // Set only when given, so that otherwise the format's own number of decimals stands.
        if (o.attribute("decimals"))
            item->m_format.m_number.m_decimals = rangedAttr(m_owner, o, "decimals", 2, 0, 15);
        if (o.attribute("thousands"))
            item->m_format.m_number.m_thousands = attr(o, "thousands") == "1";
        p.item = item;
        // The base is the table's first entry, passed as a copy: adding a font may move the table.
        p.font = int(addFont(def, font(def, o, m_main->fonts.front())));
        p.link = attr(o, "hyperlink");
        // The default of 15 twips is three quarters of a point.
        p.lineWidth = rangedAttr(m_owner, o, "lineWidth", 15, 0, kMaxTwips);
        const QString anchor = attr(o, "anchor", "left").toLower();
        if (anchor == "right")
            p.anchor = Anchor::Right;
        else if (anchor == "both")
            p.anchor = Anchor::Both;
        else if (anchor != "left")
            bad(QStringLiteral("unknown anchor \"%1\"").arg(anchor));
        // Taken before the placement is added, the size is the index it is about to get. Both
        // lists thus keep document order.
        sec.objects.push_back(int(def.placed.size()));
        def.placed.push_back(p);
    }

    // Makes the item that fits the element's name and files it with its owner. Texts, fields,
    // pictures and graphs have lists of their own and may carry a number; the other kinds share
    // one list and are not numbered.
    void object(ReportDef &def, SectionDef &sec, const pugi::xml_node &o)
    {
        const QString kind = QString::fromUtf8(o.name());
        Placed p;
        if (kind == "text") {
            auto item = std::make_unique<TCrpeTextObjectsItem>();
            item->m_lines = textLines(o);
            p.kind = ObjKind::Text;
            place(def, sec, o, item.get(), p);
            // The item's address is the key, which stays the same when its pointer moves into the
            // list. -1 stands for no number.
            m_numbers.emplace(item.get(), intAttr(m_owner, o, "number", -1));
            def.texts.push_back(std::move(item));
        } else if (kind == "field") {
            auto item = std::make_unique<TCrpeDatabaseFieldsItem>();
            item->m_name = attr(o, "name");
            // The braces belong to the name and are kept in it, as the placement's reference too.
            if (!item->m_name.startsWith('{') || !item->m_name.endsWith('}'))
                bad(QStringLiteral("field name \"%1\" is not {table.field}").arg(item->m_name));
            item->m_type = valueType(m_owner, attr(o, "type"));
            p.kind = ObjKind::Field;
            p.ref = item->m_name;
            place(def, sec, o, item.get(), p);
            m_numbers.emplace(item.get(), intAttr(m_owner, o, "number", -1));
            def.fields.push_back(std::move(item));
        } else if (kind == "formula") {
            p.kind = ObjKind::Formula;
            p.ref = attr(o, "name");
            auto item = std::make_unique<TCrpeObjectItem>();
            place(def, sec, o, item.get(), p);
            def.others.push_back(std::move(item));
        } else if (kind == "param") {
            p.kind = ObjKind::Param;
            p.ref = attr(o, "name");
            // Can be checked at once, since the parameters were read before the sections. Only
            // this report's own are looked at, so a sub-report must declare those it places.
            if (std::none_of(def.params.begin(), def.params.end(),
                             [&](const auto &x) { return x->m_name == p.ref; }))
                bad(QStringLiteral("no parameter \"%1\"").arg(p.ref));
            auto item = std::make_unique<TCrpeObjectItem>();
            place(def, sec, o, item.get(), p);
            def.others.push_back(std::move(item));
        } else if (kind == "special") {
            p.kind = ObjKind::Special;
            const QString k = attr(o, "kind").toLower();
            if (k == "pagenumber")
                p.special = Special::PageNumber;
            else if (k == "pagecount")
                p.special = Special::PageCount;
            else if (k == "pagenofm")
                p.special = Special::PageNofM;
            else if (k == "printdate")
                p.special = Special::PrintDate;
            else if (k == "recordnumber")
                p.special = Special::RecordNumber;
            else
                bad(QStringLiteral("unknown special field \"%1\"").arg(k));
            // For a special field the reference is the text pattern, not the name of something to
            // look up.
            p.ref = attr(o, "text"); // "Strona %1 z %2"
            auto item = std::make_unique<TCrpeObjectItem>();
            place(def, sec, o, item.get(), p);
            def.others.push_back(std::move(item));
        } else if (kind == "picture") {
            auto item = std::make_unique<TCrpeOleObjectsItem>();
            item->m_file = attr(o, "file");
            p.kind = ObjKind::Picture;
            place(def, sec, o, item.get(), p);
            m_numbers.emplace(item.get(), intAttr(m_owner, o, "number", -1));
            def.pictures.push_back(std::move(item));
        } else if (kind == "graph") {
            auto item = std::make_unique<TCrpeGraphsItem>();
            item->m_category = attr(o, "category");
            item->m_value = attr(o, "value");
            item->m_title = attr(o, "title");
            p.kind = ObjKind::Graph;
            place(def, sec, o, item.get(), p);
            m_numbers.emplace(item.get(), intAttr(m_owner, o, "number", -1));
            def.graphs.push_back(std::move(item));
        } else if (kind == "line" || kind == "box") {
            p.kind = kind == "line" ? ObjKind::Line : ObjKind::Box;
            auto item = std::make_unique<TCrpeObjectItem>();
            place(def, sec, o, item.get(), p);
            def.others.push_back(std::move(item));
        } else if (kind == "subreport") {
            p.kind = ObjKind::Subreport;
            // The name may belong to a sub-report not read yet, so it is only noted here.
            p.ref = attr(o, "name");
            auto item = std::make_unique<TCrpeObjectItem>();
            place(def, sec, o, item.get(), p);
            def.others.push_back(std::move(item));
        } else {
            bad(QStringLiteral("unknown object <%1> in section %2").arg(kind, sec.data->name));
        }
    }

    // Items with a number come first in its order; the others follow in document order.
    template <class T>
    void numberItems(std::vector<std::unique_ptr<T>> &items)
    {
        // Two items without a number count as equal, and the stable sort then leaves them in their
        // order. Numbers -1, 1, -1, 0 become 0, 1, -1, -1.
        std::stable_sort(items.begin(), items.end(), [&](const auto &a, const auto &b) {
            const int na = m_numbers[a.get()], nb = m_numbers[b.get()];
            if (na < 0 || nb < 0)
                return na >= 0 && nb < 0;
            return na < nb;
        });
        for (size_t i = 0; i < items.size(); ++i) {
            const int n = m_numbers[items[i].get()];
            // Numbers start at 0 and must equal the position reached: 0, 1, 3 fails at 3. A number
            // used twice fails as well, since in 0, 1, 1 the second 1 stands at position 2. Any
            // negative number counts as none.
            if (n >= 0 && n != int(i))
                bad(QStringLiteral("objects are numbered with a gap before %1").arg(n));
        }
    }

    TCrpe *m_owner;
    Job *m_job;
    // Holds the shared font table; null until the main report's call sets it.
    ReportDef *m_main = nullptr;
    // Font ids with their index in the shared table; several ids may lead to the same entry.
    std::vector<std::pair<QString, int>> m_fontNames;
    std::map<const void *, int> m_numbers;
};

// Returns the finished definition, already attached to the job. Messages show the path as the
// caller gave it, while the file is opened under the host's own form of it.
std::unique_ptr<ReportDef> ReportDef::load(TCrpe *owner, Job *job, const QString &path)
{
    const QString native = rtl::NativePath(path);
    QFile file(native);
    if (!file.open(QIODevice::ReadOnly))
        owner->fail(crpeReportNotFound, QStringLiteral("Cannot open report \"%1\".").arg(path));
    const QByteArray bytes = file.readAll();
    pugi::xml_document doc;
    // The bytes are taken as UTF-8 whatever encoding the XML declaration names.
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.constData(), size_t(bytes.size()),
                                                          pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        owner->fail(crpeBadDefinition, QStringLiteral("Bad report definition \"%1\": %2 at offset %3.")
                                               .arg(path, QString::fromUtf8(parsed.description()))
                                               .arg(qlonglong(parsed.offset)));
    const pugi::xml_node root = doc.child("report");
    if (!root)
        owner->fail(crpeBadDefinition,
                    QStringLiteral("Bad report definition \"%1\": no <report> element.").arg(path));
    auto def = std::make_unique<ReportDef>();
    // Absolute, so it does not depend on the current directory later; sub-reports get the same
    // folder.
    def->folder = QFileInfo(native).absolutePath();
    Loader(owner, job).report(*def, root, true);
    // Comes after the whole tree is built, since it follows pointers between placements, items and
    // sub-reports.
    def->attach(job);
    return def;
}

// Gives the job to everything in this report and below it, and joins formulas with their
// placements. Formulas first copy their place from the placed items; only then are the placements
// turned to the formula items. The other way round, a formula would copy from itself.
void ReportDef::attach(Job *job)
{
    // The number and date parts of a format keep job pointers of their own, so setting the outer
    // one is not enough.
    auto formatOf = [&](TCrpeFieldFormat &f) {
        f.m_job = job;
        f.m_number.m_job = job;
        f.m_date.m_job = job;
    };
    auto object = [&](TCrpeObjectItem &o) {
        o.m_job = job;
        formatOf(o.m_format);
    };
    for (auto &p : params) {
        p->m_job = job;
        p->m_format.m_job = job;
        formatOf(p->m_fieldFormat);
    }
    for (auto &f : formulas) {
        // The first placement in document order gives the formula its place; the flag keeps later
        // ones from changing it. A formula that is not placed keeps its defaults.
        for (const Placed &pl : placed)
            if (pl.kind == ObjKind::Formula && pl.ref == f->m_name && !f->m_placed) {
                f->m_placed = true;
                f->m_section = pl.item->m_section;
                f->m_left = pl.item->m_left;
                f->m_top = pl.item->m_top;
                f->m_width = pl.item->m_width;
                f->m_height = pl.item->m_height;
                // Its alignment and number format as placed, too.
                f->m_format = pl.item->m_format;
            }
        // Must follow the copy above: the copied format brings the placed item's job pointers,
        // which may not be set yet.
        object(*f);
    }
    for (Placed &pl : placed) {
        object(*pl.item);
        // A placed formula's place is its formula item's own.
        if (pl.kind == ObjKind::Formula)
            for (auto &f : formulas)
                if (f->m_name == pl.ref && f->m_section == pl.item->m_section) {
                    // From here on, a change to the formula item acts on the placed object. The
                    // item replaced stays owned by its list. A placement in another section than
                    // the formula's first one keeps its own item.
                    pl.item = f.get();
                    break;
                }
    }
    for (auto &s : sectionSizes)
        s->m_job = job;
    for (auto &s : sectionFormats)
        s->m_job = job;
    // Sub-reports are attached by the same steps, each with its own formulas and placements.
    for (auto &s : subreports)
        s->attach(job);
    // Only the main report has no name, as the loader refuses a sub-report without one. The first
    // item stands for the main report itself, so the sub-report at index 0 has its item at index
    // 1. Clearing first keeps a second call from doubling the list.
    if (name.isEmpty()) {
        subreportItems.clear();
        auto mainItem = std::make_unique<TCrpeSubreportsItem>();
        subreportItems.push_back(std::move(mainItem));
        for (auto &s : subreports) {
            auto item = std::make_unique<TCrpeSubreportsItem>();
            item->m_name = s->name;
            subreportItems.push_back(std::move(item));
        }
    }
}

// The name must match exactly, case included; -1 means no such section, and the first of equal
// names wins.
int ReportDef::sectionIndex(const QString &sectionName) const
{
    for (size_t i = 0; i < sections.size(); ++i)
        if (sections[i].data->name == sectionName)
            return int(i);
    return -1;
}

} // namespace crpe
