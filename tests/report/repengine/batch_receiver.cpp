// Stands in for repbatch in the hand-off tests: its window takes the caption given, and a job
// sent to it is written, as received, into the job's output file. It answers 1 (written), 3
// for a report whose name holds "fail", N for one whose name holds "answerN" (N of any digits);
// one whose name holds "hang" never answers, and one whose name holds "crash" ends without
// answering. Any job it receives leaves "<pid>.got" in the runtime folder. It ends after one job.
#include "platform/rtl/hostpath.h"
#include "platform/rtl/textfile.h"
#include "platform/win/ipc.h"
#include "platform/win/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <pugixml.hpp>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    HWND window = win::CreateWindowHandle("TRepbatchForm", [](HWND, UINT msg, WPARAM,
                                                              LPARAM l) -> LRESULT {
        if (msg != WM_COPYDATA)
            return 0;
        QFile got(QDir(win::RuntimeFolder()).filePath(QString::number(::getpid()) + ".got"));
        got.open(QIODevice::WriteOnly);
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QString text;
        if (!win::CopyDataText(l, &text))
            return 2;
        const QByteArray bytes = rtl::ToCP1250(text);
        pugi::xml_document job;
        if (!job.load_buffer(bytes.constData(), size_t(bytes.size())))
            return 2;
        const QString report = QString::fromStdString(
                job.child("dane").child("crystal_param").attribute("ReportName").value());
        if (report.contains("hang"))
            for (;;)
                ::pause();
        if (report.contains("crash"))
            ::_exit(9);
        if (report.contains("fail"))
            return 3;
        if (const qsizetype at = report.indexOf("answer"); at >= 0) {
            qsizetype end = at + 6;
            while (end < report.size() && report.at(end).isDigit())
                ++end;
            return report.mid(at + 6, end - at - 6).toInt();
        }
        QFile out(rtl::NativePath(
            QString::fromStdString(job.child("dane").attribute("nazwa_pliku").value())));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return 3;
        return 1;
    });
    win::SetWindowCaption(window, QString::fromLocal8Bit(argv[1]));
    win::SetWindowFindable(window, true);
    return app.exec();
}
