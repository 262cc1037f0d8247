#include "ramka/list_export.h"

#include "platform/ado/db.h"
#include "platform/rtl/hostpath.h"

#include <QSaveFile>

namespace ramka {

namespace {

bool isCheckBoxField(const ExportTexts &texts, const QString &field)
{
    return texts.checkBoxFields.contains(field, Qt::CaseInsensitive);
}

// Walks every record from the first, telling the percentage as it changes.
void forEachRecord(TDataSet *dataSet, const ExportProgress &progress,
                   const std::function<void()> &record)
{
    const int count = dataSet->RecordCount();
    if (!dataSet->IsEmpty())
        dataSet->First();
    int shown = -1;
    for (int j = 0; j < count; ++j) {
        record();
        const int percent = int(qint64(j) * 100 / count);
        if (percent != shown) {
            shown = percent;
            if (progress)
                progress(percent);
        }
        dataSet->Next();
    }
}

QString csvCell(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    if (text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"'))
        || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))) {
        text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        text = QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text + QLatin1Char(';');
}

QString htmlEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

QString xmlEscaped(QString text)
{
    text.replace(QStringLiteral("&"), QStringLiteral("&amp;"));
    text.replace(QStringLiteral("<"), QStringLiteral("&lt;"));
    text.replace(QStringLiteral(">"), QStringLiteral("&gt;"));
    text.replace(QStringLiteral("'"), QStringLiteral("&#39;"));
    return text;
}

constexpr int kPrintColumns = 25;

} // namespace

ExportFormat exportFormatOfFileName(const QString &fileName)
{
    const QString ending = fileName.right(3);
    if (ending.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return ExportFormat::Csv;
    if (ending.compare(QLatin1String("tml"), Qt::CaseInsensitive) == 0)
        return ExportFormat::Html;
    return ExportFormat::None;
}

QString defaultExportFileName(const QString &title)
{
    QString name = title;
    return name.replace(QLatin1Char('/'), QLatin1Char(' '));
}

QStringList csvLines(TDataSet *dataSet, const std::vector<ExportColumn> &columns,
                     const ExportTexts &texts, const ExportProgress &progress)
{
    QStringList lines;
    lines << texts.title;
    QString captions;
    for (const ExportColumn &c : columns)
        captions += csvCell(c.caption);
    lines << captions << QString();

    std::vector<TField *> fields;
    std::vector<bool> checkBox;
    for (const ExportColumn &c : columns) {
        fields.push_back(dataSet->FieldByName(c.field));
        checkBox.push_back(isCheckBoxField(texts, c.field));
    }
    forEachRecord(dataSet, progress, [&] {
        QString line;
        for (size_t i = 0; i < fields.size(); ++i) {
            TField *f = fields[i];
            QString value;
            if (checkBox[i])
                value = f->IsNull() || f->AsInteger() == 0 ? texts.no : texts.yes;
            else
                value = f->DisplayText().remove(QChar(0x00A0));
            line += csvCell(value);
        }
        lines << line;
    });
    return lines;
}

std::vector<int> htmlWidthPercents(const std::vector<ExportColumn> &columns)
{
    int sum = 0;
    for (const ExportColumn &c : columns)
        sum += c.width;
    std::vector<int> percents;
    for (const ExportColumn &c : columns)
        percents.push_back(sum != 0 ? int(qint64(c.width) * 100 / sum)
                                    : 100 / int(columns.size()));
    return percents;
}

QStringList htmlLines(TDataSet *dataSet, const std::vector<ExportColumn> &columns,
                      const ExportTexts &texts, const ExportProgress &progress)
{
    const std::vector<int> percents = htmlWidthPercents(columns);
    const QString title = htmlEscaped(texts.title);
    QStringList lines;
    lines << QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">")
          << QStringLiteral("<HTML>") << QStringLiteral("<HEAD>")
          << QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; "
                            "charset=win-1250\" />")
          << QStringLiteral("<TITLE>") + title + QStringLiteral("</TITLE>")
          << QStringLiteral("</HEAD>") << QStringLiteral("<BODY LANG=\"pl-PL\" TEXT=\"#000000\">")
          << QStringLiteral("<TABLE WIDTH=100% BORDER=0 BORDERCOLOR=\"#000080\" CELLPADDING=0 "
                            "CELLSPACING=0>")
          << QStringLiteral("<TR>")
          << QStringLiteral("<TH COLSPAN=%1 WIDTH=100% VALIGN=TOP BGCOLOR=\"#919191\">")
                     .arg(columns.size())
          << QStringLiteral("<P ALIGN=CENTER STYLE=\"text-decoration: none\"><FONT "
                            "COLOR=\"#000000\"><FONT FACE=\"Times, serif\"><FONT SIZE=5 "
                            "STYLE=\"font-size: 20pt\"><I><B>")
                     + title + QStringLiteral("</B></I></FONT></FONT></FONT></P>")
          << QStringLiteral("</TH>") << QStringLiteral("</TR>") << QStringLiteral("<TR VALIGN=TOP>");
    for (size_t i = 0; i < columns.size(); ++i) {
        const QString caption = columns[i].caption.isEmpty() ? QStringLiteral("&nbsp")
                                                             : htmlEscaped(columns[i].caption);
        lines << QStringLiteral("<TH WIDTH=%1% BGCOLOR=\"#DCDCDC\">").arg(percents[i])
              << QStringLiteral("<P ALIGN=CENTER STYLE=\"text-decoration: none\"><FONT "
                                "COLOR=\"#000000\"><FONT FACE=\"Times, serif\"><FONT "
                                "SIZE=3><I><B>")
                         + caption + QStringLiteral("</B></I></FONT></FONT></FONT></P>")
              << QStringLiteral("</TH>");
    }
    lines << QStringLiteral("</TR>");

    std::vector<TField *> fields;
    std::vector<bool> checkBox;
    for (const ExportColumn &c : columns) {
        fields.push_back(dataSet->FieldByName(c.field));
        checkBox.push_back(isCheckBoxField(texts, c.field));
    }
    int record = 0;
    forEachRecord(dataSet, progress, [&] {
        const QString colour = record++ % 2 ? QStringLiteral("#F0F0F0") : QStringLiteral("#FFFFFF");
        lines << QStringLiteral("<TR>");
        for (size_t i = 0; i < fields.size(); ++i) {
            TField *f = fields[i];
            const QString text = f->AsString();
            QString value;
            if (text.isEmpty())
                value = QStringLiteral("&nbsp");
            else if (checkBox[i])
                value = htmlEscaped(f->AsInteger() != 0 ? texts.yes : texts.no);
            else
                value = htmlEscaped(text);
            lines << QStringLiteral("<TD WIDTH=%1% VALIGN=TOP BGCOLOR=\"%2\">")
                             .arg(percents[i])
                             .arg(colour)
                  << QStringLiteral("<P ALIGN=CENTER STYLE=\"font-style: normal; font-weight: "
                                    "medium; text-decoration: none\">")
                  << QStringLiteral("<FONT COLOR=\"#000000\"><FONT FACE=\"Times, serif\"><FONT "
                                    "SIZE=3>")
                             + value + QStringLiteral("</FONT></FONT></FONT></P>")
                  << QStringLiteral("</TD>");
        }
        lines << QStringLiteral("</TR>");
    });
    lines << QStringLiteral("</TABLE>") << QStringLiteral("</BODY>");
    return lines;
}

QStringList printDataFields(const QStringList &printedFields, int count)
{
    QStringList fields;
    const int limit = std::min(count, kPrintColumns);
    for (const QString &f : printedFields) {
        if (fields.size() >= limit)
            break;
        if (f == QLatin1String("czy_zaznaczono") || f == QLatin1String("czy_zaznaczono_ramka"))
            continue;
        fields << f;
    }
    return fields;
}

QStringList printDataLines(TDataSet *dataSet, const QStringList &fieldNames,
                           const ExportTexts &texts, const ExportValue &exportValue)
{
    QStringList lines;
    lines << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") << QStringLiteral("<xml>");
    std::vector<TField *> fields;
    std::vector<bool> checkBox;
    for (const QString &name : fieldNames) {
        fields.push_back(dataSet->FieldByName(name));
        checkBox.push_back(isCheckBoxField(texts, name));
    }
    dataSet->First();
    while (!dataSet->Eof()) {
        QString line = QStringLiteral("<row>");
        for (int k = 0; k < kPrintColumns; ++k) {
            QString value;
            if (k < int(fields.size())) {
                TField *f = fields[size_t(k)];
                if (checkBox[size_t(k)]) {
                    const bool on = f->DataType() == ftBoolean ? f->AsBoolean()
                                                               : f->AsInteger() > 0;
                    value = xmlEscaped(on ? texts.yes : texts.no);
                } else {
                    value = xmlEscaped(f->DisplayText());
                }
                if (exportValue)
                    value = exportValue(f->FieldName(), value);
            }
            const QString n = QString::number(k + 1);
            line += QStringLiteral("<pole") + n + QLatin1Char('>') + value + QStringLiteral("</pole")
                    + n + QLatin1Char('>');
        }
        lines << line + QStringLiteral("</row>");
        dataSet->Next();
    }
    lines << QStringLiteral("</xml>");
    return lines;
}

bool saveExportFile(const QStringList &lines, const QString &path, rtl::TextEncoding encoding)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    QSaveFile file(rtl::NativePath(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = rtl::EncodeText(text, encoding);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace ramka
