// The reference of queue_job_bench: one program per report that exports it to PDF and ends.
//   queue_job_reference <report.rpt> <@kto value> <output.pdf>
#include "platform/crpe/crpe.h"

#include <QApplication>

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    QApplication app(argc, argv);
    TCrpe c;
    c.SetReportName(QString::fromLocal8Bit(argv[1]));
    c.ParamByName(QStringLiteral("@kto"))->SetCurrentValue(QString::fromLocal8Bit(argv[2]));
    c.ExportOptions()->SetFileType(etPDF);
    c.ExportOptions()->SetFileName(QString::fromLocal8Bit(argv[3]));
    c.Export();
    return 0;
}
