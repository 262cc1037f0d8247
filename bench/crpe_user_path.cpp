// One step of a list print on the path a user takes, in a fresh process, for crpe_bench: a host
// folder as the tests have it, the host's libraries and session, the engine library the host
// holds, and a module's list handing its print job and data file to `_run_crystal_ext` as the
// list frame does. The preview opens in the host's window; its first page is painted; then the
// preview's export button (or its menu's format) writes the file.
//
//   crpe_user_path first|pdf|xls|csv DATAFILE ROWS
//
// Prints "<processor ms> <peak KiB>": the milliseconds from the print call to the first page
// painted (first), or of the export button alone (pdf, xls, csv); the peak of the whole process.
#include "contract/exports.h"
#include "funkcje/host_library.h"
#include "funkcje/host_modules.h"
#include "host/core/libraries.h"
#include "host/core/session.h"
#include "platform/crpe/crpe.h"
#include "platform/rtl/hostpath.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/modal.h"
#include "ramka/list_print.h"
#include "tests/support/host_fixture.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace {

qint64 cpuNow()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The columns as the bench's list shows them: caption, width in pixels, right-aligned.
struct Column
{
    const char *field, *caption;
    int width;
    bool right;
};
const Column kColumns[] = { { "kierowca", "Kierowca", 140, false },
    { "firma", "Firma", 167, false }, { "miejscowosc", "Miejscowość", 100, false },
    { "kraj", "Kraj", 60, false }, { "data_od", "Data od", 67, false },
    { "kwota", "Kwota", 73, true }, { "uwagi", "Uwagi", 80, false } };

TForm *previewWindow()
{
    for (int i = 0; i < Application->ComponentCount(); ++i) {
        auto *f = dynamic_cast<TForm *>(Application->Components(i));
        if (f && f->ClassName() == QLatin1String("Tcrystal_raport_form"))
            return f;
    }
    return nullptr;
}

int fail(const char *why)
{
    std::fprintf(stderr, "%s\n", why);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3)
        return fail("crpe_user_path first|pdf|xls|csv DATAFILE ROWS");
    const QString action = args[0], source = args[1];

    km::test::HostFolder host;
    host::LoadHostLibraries();
    host::Session::Instance().Start(host.Path());
    if (!host::LoadHostLibrary(QStringLiteral("repengine.dll")))
        return fail("no engine library in the host folder");
    const QString exports = host.FilePath(QStringLiteral("eksport"));
    QDir().mkpath(exports);
    host::Session::Instance().SetVariable(
        QStringLiteral("sciezka_raporty"), QStringLiteral("ALL"), exports);

    TForm *main = vcl::Create<TForm>(nullptr);
    main->SetFormStyle(fsMDIForm);
    main->SetBounds(0, 0, 1000, 1200);
    main->SetVisible(true);
    Application->SetMainForm(main);
    // The list of generated files the export shows, closed as a user would.
    vcl::modal::SetResponder(
        QStringLiteral("generuj_form"), [](vcl::modal::Window &w) { w.Close(mrOk); });
    vcl::modal::SetFailureHandler([](const QString &message) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::exit(1);
    });

    // The list's data file where the list writes it (linked: the list's writing is not measured).
    const QString data = rtl::HostPath(QStringLiteral("dane\\Raporty\\SYS_R.xml"));
    QFile::remove(data);
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(data).constData()) != 0
        && !QFile::copy(source, data))
        return fail("the data file cannot be put in place");

    std::vector<ramka::PrintSource> sources;
    for (const Column &c : kColumns)
        sources.push_back({ QString::fromLatin1(c.field), QString::fromUtf8(c.caption), c.width,
            uint8_t(c.right ? 1 : 0), QString() });
    ramka::PrintParams params;
    params.programName = QStringLiteral("Kelvo");
    params.title = QStringLiteral("Stawki minimalne kierowców – lista");
    params.userName = QStringLiteral("Jan Kowalski");
    const crystal_param job
        = ramka::printJob(rtl::HostPath(QStringLiteral("dane\\Raporty\\SYS_R.rpt")), params,
            ramka::printColumns(sources, QString()).pola);
    auto run = contract::Resolve(
        PobierzUchwytDLL(funkcje::programFolder() + QStringLiteral("repengine.dll")),
        contract::repengine::run_crystal_ext);
    if (!run)
        return fail("no _run_crystal_ext");

    const qint64 start = cpuNow();
    const QString answer = ramka::callPrintEngine(run, job, data, 0, Application, 0, true);
    Application->ProcessMessages();
    TForm *preview = previewWindow();
    auto *report = preview
        ? dynamic_cast<TCrpe *>(preview->FindComponent(QStringLiteral("CrystalRaport")))
        : nullptr;
    if (!answer.isEmpty() || !report || !report->ReportWindow())
        return fail(qPrintable(QStringLiteral("no preview: ") + answer));
    report->ReportWindow()->grab();
    qint64 measured = cpuNow() - start;

    if (action != QLatin1String("first")) {
        const qint64 exportStart = cpuNow();
        if (action == QLatin1String("pdf")) {
            auto *button
                = dynamic_cast<TToolButton *>(preview->FindComponent(QStringLiteral("ExportTB")));
            if (!button)
                return fail("no export button");
            button->Click();
        } else {
            auto *item = dynamic_cast<TMenuItem *>(preview->FindComponent(
                action == QLatin1String("xls") ? QStringLiteral("XLSPopUmMenu")
                                               : QStringLiteral("CSVPopUmMenu")));
            if (!item)
                return fail("no export menu item");
            item->Click();
        }
        measured = cpuNow() - exportStart;
        // Written into the company's folder under the reports folder.
        if (!QDirIterator(exports, QDir::Files, QDirIterator::Subdirectories).hasNext())
            return fail("the export wrote no file");
    }

    rusage u;
    getrusage(RUSAGE_SELF, &u);
    std::printf("%.1f %ld\n", double(measured) / 1e6, u.ru_maxrss);
    std::fflush(stdout);
    // The process ends here, its windows and session with it; only the host folder is removed.
    QDir(host.Path()).removeRecursively();
    std::_Exit(0);
}
