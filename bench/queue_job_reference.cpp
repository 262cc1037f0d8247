// The reference of queue_job_bench: one program per report that logs in to the host's database
// as the report process must, exports the report to PDF and ends.
//   queue_job_reference <host folder> <report.rpt> <@kto value> <output.pdf>
#include "host/db/hostdb.h"
#include "platform/ado/adodb.h"
#include "platform/crpe/crpe.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 5)
        return 2;
    QApplication app(argc, argv);
    try {
        // The login: the host's connection and an active user of it.
        TADOConnection baza;
        baza.SetLoginPrompt(false);
        baza.SetConnectionString(hostdb::ConnectionString(QString::fromLocal8Bit(argv[1])));
        baza.Open();
        TADOQuery uzytkownik;
        uzytkownik.SetConnection(&baza);
        uzytkownik.SQL()->SetText(QStringLiteral(
            "select uid, id_jezyka from uzytkownik"
            " where czy_administrator = 1 and czy_aktywny = 1 order by uid limit 1"));
        uzytkownik.Open();
        if (uzytkownik.IsEmpty())
            return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "queue_job_reference: %s\n", e.what());
        return 1;
    }
    TCrpe c;
    c.SetReportName(QString::fromLocal8Bit(argv[2]));
    c.ParamByName(QStringLiteral("@kto"))->SetCurrentValue(QString::fromLocal8Bit(argv[3]));
    c.ExportOptions()->SetFileType(etPDF);
    c.ExportOptions()->SetFileName(QString::fromLocal8Bit(argv[4]));
    c.Export();
    return 0;
}
