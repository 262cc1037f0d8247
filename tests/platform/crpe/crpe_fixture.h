// A folder of its own for each test, with small report definitions and data files written
// into it, and the outside readers of what the component writes.
#pragma once

#include "platform/crpe/crpe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

class CrpeFixture : public ::testing::Test
{
protected:
    void TearDown() override { TCrpe::ClearInjectedErrors(); }

    QString path(const QString &name) const { return dir.filePath(name); }

    QString write(const QString &name, const QByteArray &text) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
        f.write(text);
        return path(name);
    }

    // The rows of SYS_R.xml as the list frame writes them: pole1..pole25 per row.
    QString writeListData(const QString &name, const std::vector<QStringList> &rows) const
    {
        QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<xml>\r\n";
        for (const QStringList &row : rows) {
            x += "<row>";
            for (int k = 0; k < 25; ++k) {
                const QByteArray n = QByteArray::number(k + 1);
                x += "<pole" + n + ">" + (k < row.size() ? row[k].toHtmlEscaped().toUtf8() : QByteArray())
                     + "</pole" + n + ">";
            }
            x += "</row>\r\n";
        }
        x += "</xml>\r\n";
        return write(name, x);
    }

    // Output of a program, or "" when it fails.
    static QString run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return QString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    static QString pdfText(const QString &file)
    {
        return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    }

    static int pdfPages(const QString &file)
    {
        const QString info = run(QStringLiteral("pdfinfo"), {file});
        for (const QString &line : info.split('\n'))
            if (line.startsWith(QLatin1String("Pages:")))
                return line.mid(6).trimmed().toInt();
        return -1;
    }

    QTemporaryDir dir;
};
