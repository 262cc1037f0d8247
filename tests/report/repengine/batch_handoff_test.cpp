// Not run under ThreadSanitizer: it starts a program with QProcess on the main thread, after
// which ThreadSanitizer no longer sees that thread's locks and takes every later send across
// processes for a race (scripts/test-sanitizers says more).
#include "report/repengine/batch_handoff.h"

#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/forms.h"
#include "platform/win/ipc.h"
#include "platform/win/messages.h"
#include "platform/win/process.h"
#include "report/repengine/report_utils.h"
#include "tests/report/repengine/report_fixture.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace Qt::StringLiterals;
using repengine::test::addParam;

namespace {

class BatchHandoff : public km::test::HostFixture
{
protected:
    void TearDown() override
    {
        // The hooks set by the tests capture locals of the test body by reference, and those are
        // gone by now, so the hooks go first, before anything below could call one.
        rtl::hooks::resetAll();
        for (auto &p : m_processes) {
            p->kill();
            p->waitForFinished(10000);
        }
        km::test::HostFixture::TearDown();
    }

    // A job of two parameters and one formula, with fields the renderer is not sent.
    static crystal_param Job(const QString &report)
    {
        crystal_param job;
        job.ReportName = report;
        job.NazwaRaportuOpisu = u"nie wysyłany"_s;
        job.rozciagaj_logo = 1;
        job.czy_osobno = true;
        addParam(job, u"@kto"_s, u"KOMP.1.7"_s);
        // The value mixes the characters XML must escape (&, <, >, both quotes) with Polish
        // letters, so one parameter exercises both the escaping and the encoding.
        addParam(job, u"@nazwa"_s, u"A & B <\"zażółć\"> 'x'"_s);
        job.FormulasByName.push_back({});
        job.FormulasByName.back().name = u"!tlumaczenie"_s;
        job.FormulasByName.back().value = u"C:\\temp\\f.txt"_s;
        job.Pola.push_back({});
        job.Pola.back().nazwa = u"pole1"_s;
        job.IdRealizacji = u"5,6,"_s;
        return job;
    }

    // Our stand-in becomes the host folder's repbatch.
    void InstallReceiver()
    {
        // QFile::copy refuses to overwrite, so a program left at the target has to be removed
        // first.
        const QString target = win::HostProgramPath(u"repbatch.exe"_s);
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(QStringLiteral(KM_BATCH_RECEIVER), target));
    }

    // The receiver takes the caption as its sole argument and exits with 2 without it. The pointer
    // returned stays owned by m_processes; it remains valid when the vector grows, because the
    // vector moves the unique_ptr and not the process. A non-void function cannot use ASSERT_TRUE,
    // hence the EXPECT_TRUE.
    QProcess *StartReceiver(const QString &caption)
    {
        m_processes.push_back(std::make_unique<QProcess>());
        m_processes.back()->start(QStringLiteral(KM_BATCH_RECEIVER), {caption});
        EXPECT_TRUE(m_processes.back()->waitForStarted(10000));
        return m_processes.back().get();
    }

    std::vector<std::unique_ptr<QProcess>> m_processes;
};

// The texts of the message boxes shown, in order.
struct MessageRecorder
{
    // Declared before the responder, whose callback writes here through the captured this: members
    // are destroyed in reverse order, so the list outlives the callback. For the same reason a
    // recorder must stay where it was made and not be copied.
    QStringList texts;
    km::test::ModalResponder responder{u"MessageBox"_s, [this](vcl::modal::Window &w) {
                                           texts << w.Text;
                                           w.Close(IDOK);
                                       }};
};

TEST_F(BatchHandoff, TheJobDocumentMatchesItsGoldenText)
{
    // The settings are given fixed values before the document is built, so that the golden text
    // does not hang on what the database held for them.
    ZapiszZmienna(Variant(12), u"lewy_margines"_s, u"ALL"_s);
    ZapiszZmienna(Variant(7), u"gorny_margines"_s, u"ALL"_s);
    ZapiszZmienna(Variant(u"C:\\logo.bmp"_s), u"sciezka_logo_firmy"_s, u"ALL"_s);
    ZapiszZmienna(Variant(1), u"czy_logo_firmy"_s, u"ALL"_s);
    ZapiszZmienna(Variant(u""_s), u"sciezka_stopka_firmy"_s, u"ALL"_s);
    ZapiszZmienna(Variant(0), u"czy_stopka_wyswietl"_s, u"ALL"_s);
    ZapiszZmienna(Variant(1), u"wydruk_wnioskow_urlop_A5"_s, u"ROZ"_s);
    QByteArray xml = DokumentZadaniaRepbatch(Job(u"C:\\KM\\dane\\Raporty\\ROZ_RMKPP.rpt"_s),
                                             u"D:\\wyniki\\raport.pdf"_s, 0);
    // What depends on the machine and the installation is checked apart from the golden text.
    pugi::xml_document parsed;
    // load_buffer parses a copy, so xml stays as it was for the text comparison below. Parsing
    // also resolves the entities, which lets the attributes be compared with plain values.
    ASSERT_TRUE(parsed.load_buffer(xml.constData(), size_t(xml.size())));
    const pugi::xml_node dane = parsed.child("dane");
    auto attribute = [&](const char *name) { return QString::fromUtf8(dane.attribute(name).value()); };
    // pugixml reads a missing attribute as an empty text, so with an empty connection string the
    // next check would pass even if the attribute were not there.
    ASSERT_FALSE(Baza()->ConnectionString().isEmpty());
    EXPECT_EQ(attribute("ConnectionString"), Baza()->ConnectionString());
    EXPECT_EQ(attribute("ProductVersion"),
              PobierzWersjePliku(Application->ExeName()).replace(u',', u'.'));
    EXPECT_EQ(attribute("ClientVersionPatch"), PobierzPatchKlienta());
    EXPECT_EQ(attribute("id_jezyka"), QString::number(PobierzIdJezyka()));
    EXPECT_EQ(attribute("ShortDateFormat"), FormatSettings.ShortDateFormat);
    QString text = QString::fromUtf8(xml);
    // Each value already checked above is masked, for example id_jezyka="1" becomes id_jezyka="*",
    // and the golden file has to hold the same stars. The pattern stops at the first quote, which
    // is the closing one, as a quote inside a value is written as an entity.
    for (const char *name :
         { "ConnectionString", "ProductVersion", "ClientVersionPatch", "id_jezyka", "ShortDateFormat" })
        text.replace(QRegularExpression(QString::fromLatin1(name) + u"=\"[^\"]*\""_s),
                     QString::fromLatin1(name) + u"=\"*\""_s);
    // Opened without the Text flag, so line ends are compared too.
    QFile golden(QStringLiteral(KM_TEST_DATA) + u"/batch_job.xml"_s);
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(text, QString::fromUtf8(golden.readAll()));
}

TEST_F(BatchHandoff, EveryByteSurvivesTheAnsiWideningAndNarrowing)
{
    QByteArray all;
    // The counter is an int because a char could not reach 256 and end the loop. Zero is left out,
    // so 255 different bytes make the round trip.
    for (int b = 1; b < 256; ++b)
        all += char(b);
    EXPECT_EQ(ZwezPrzezAnsi(PoszerzPrzezAnsi(all)), all);
    // The text has 10 characters, 7 of them Polish letters of two bytes each in UTF-8, so it is 17
    // bytes long and has to widen to 17 characters, not back to 10.
    const QByteArray polish = u"Łódź, żółć"_s.toUtf8();
    EXPECT_EQ(PoszerzPrzezAnsi(polish).size(), polish.size()) << "one character a byte";
}

TEST_F(BatchHandoff, StartsAreRetriedAndEachFailureIsSaid)
{
    rtl::VirtualTime time;
    // A real process supplies a pid that is truly running, for the case of a renderer that starts
    // but shows no window. The terminate hook below only records the pid, so the sleeper lives
    // until the end of the test.
    QProcess sleeper;
    sleeper.start(u"sleep"_s, {u"60"_s});
    ASSERT_TRUE(sleeper.waitForStarted());
    const int64_t live = sleeper.processId();

    struct Case
    {
        const char *what;
        bool installed;
        // Must not be empty, since the hook below indexes it with the smaller of the two sizes
        // minus one.
        std::vector<int64_t> starts; // what each start gives, the last repeating
        int calls;
        QStringList messages;
        bool ended; // the started renderer without a window was ended
    } cases[] = {
        { "no program", false, { -1 }, 0,
            { u"Nie znaleziono pliku [repbatch.exe]"_s,
                u"Nie można znaleźć okna [repbatch.exe]"_s },
            false },
        { "never starts", true, { -1 }, 6,
            { u"Nie można uruchomić [repbatch.exe]"_s, u"Nie można znaleźć okna [repbatch.exe]"_s },
            false },
        { "starts at the third try, shows no window", true, { -1, -1, live }, 3,
            { u"Nie można znaleźć okna [repbatch.exe]"_s }, true },
    };
    for (const Case &c : cases) {
        const QString program = win::HostProgramPath(u"repbatch.exe"_s);
        QFile::remove(program);
        if (c.installed) {
            // An empty file is enough to count as installed, because the start hook stands in for
            // running it.
            QFile f(program);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        std::vector<QStringList> started;
        rtl::hooks::setStartProgram([&](const QStringList &argv, bool hidden) {
            EXPECT_TRUE(hidden);
            started.push_back(argv);
            // The call was pushed just before, so the size is at least 1. With {-1, -1, live} the
            // third call takes index min(3, 3) - 1 = 2 and gives live; with {-1} the sixth takes
            // min(6, 1) - 1 = 0 and gives -1 again.
            return c.starts[std::min(started.size(), c.starts.size()) - 1];
        });
        std::vector<int64_t> ended;
        rtl::hooks::setTerminateProcess([&](int64_t pid, int) {
            ended.push_back(pid);
            return true;
        });
        MessageRecorder messages;
        // All three failures return the same "1", whereas success returns an empty text; only the
        // messages tell them apart.
        EXPECT_EQ(PrzekazDoRepbatch(Job(u"C:\\r.rpt"_s), u"D:\\a.pdf"_s, 0), u"1"_s) << c.what;
        EXPECT_EQ(int(started.size()), c.calls) << c.what;
        EXPECT_EQ(messages.texts, c.messages) << c.what;
        EXPECT_EQ(ended, c.ended ? std::vector<int64_t>{live} : std::vector<int64_t>{}) << c.what;
        for (const QStringList &argv : started) {
            // The size is asserted, not just expected, because the lines below index both
            // elements.
            ASSERT_EQ(argv.size(), 2) << c.what;
            EXPECT_EQ(argv[0], program);
            EXPECT_TRUE(argv[1].startsWith(u"repbatch"_s)) << qPrintable(argv[1]);
        }
    }
    sleeper.kill();
    sleeper.waitForFinished();
}

TEST_F(BatchHandoff, TheRendererGetsTheJobAndItsAnswerIsTheResult)
{
    InstallReceiver();
    const QString out = host.FilePath(u"wynik.pdf"_s);
    crystal_param job = Job(u"C:\\KM\\ROZ_RMKPP.rpt"_s);
    // The receiver writes the bytes it got into the job's output file, so the file read next is
    // the document as it arrived, not a report.
    EXPECT_EQ(PrzekazDoRepbatch(job, out, 0), QString());

    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the call returns once the file is written";
    pugi::xml_document received;
    const QByteArray bytes = file.readAll();
    ASSERT_TRUE(received.load_buffer(bytes.constData(), size_t(bytes.size())));
    pugi::xml_node params = received.child("dane").child("crystal_param").child("ParamsByName");
    std::vector<QString> values;
    for (pugi::xml_node p : params.children("ParamByName"))
        values.push_back(QString::fromUtf8(p.attribute("value").value()));
    // Comparing whole vectors checks the number and order of the parameters as well as their text
    // after widening, sending and narrowing.
    EXPECT_EQ(values, (std::vector<QString>{job.ParamsByName[0].value, job.ParamsByName[1].value}));
    EXPECT_EQ(QString::fromUtf8(received.child("dane").child("crystal_param").child("FormulasByName")
                                        .child("FormulaByName").attribute("name").value()),
              u"!tlumaczenie"_s);

    // "fail" in the report name makes the receiver answer 3 before it touches the output file, so
    // out still holds the first job here and its presence would prove nothing.
    EXPECT_EQ(PrzekazDoRepbatch(Job(u"C:\\KM\\fail.rpt"_s), out, 0),
        PobierzTekstZasobu(u"Resstrings_IDS_raport_blad_generowania"_s))
        << "a failed render is no success";
}

// A render that failed is told as a person reads it ("NO_DATA" as the engine says it); the
// renderer's answer is kept in debug.log.
// Each answer is told in the user's words. The renderer writes its failure's one line of
// debug.log itself: the engine adds a line only for what the renderer could not write (it ended
// without answering) or an answer it never gives.
TEST_F(BatchHandoff, AFailedRenderSaysWhatWentWrong)
{
    InstallReceiver();
    const QString out = host.FilePath(u"wyniki/raport.pdf"_s);
    const QString generowanie = PobierzTekstZasobu(u"Resstrings_IDS_raport_blad_generowania"_s);
    const struct
    {
        // The name steers the receiver: the digits after "answer" are its answer, so
        // "answer12.rpt" gives 12, and "crash.rpt" makes it exit without one.
        const char *report;
        QString result;
        const char *logged; // nullptr: no line of the engine's
    } cases[] = {
        { "answer4.rpt", u"NO_DATA"_s, nullptr },
        { "answer5.rpt", generowanie, nullptr },
        { "answer7.rpt",
            TekstZParametrami(u"Resstrings_IDS_raport_nie_zapisano_pliku"_s, out, nullptr),
            nullptr },
        { "answer8.rpt",
            TekstZParametrami(
                u"Resstrings_IDS_raport_brak_pliku_raportu"_s, u"answer8.rpt"_s, nullptr),
            nullptr },
        { "answer9.rpt", PobierzTekstZasobu(u"Resstrings_IDS_raport_czas_zapytania"_s), nullptr },
        { "answer10.rpt", PobierzTekstZasobu(u"Resstrings_IDS_raport_blad_formuly_raportu"_s),
            nullptr },
        { "answer11.rpt", PobierzTekstZasobu(u"Resstrings_IDS_raport_blad_zapytania"_s), nullptr },
        { "answer12.rpt", PobierzTekstZasobu(u"Resstrings_IDS_raport_brak_pola_raportu"_s),
            nullptr },
        { "answer40.rpt", generowanie, "Błąd generowania raportu w [repbatch.exe] (40)" },
        { "crash.rpt", PobierzTekstZasobu(u"Resstrings_IDS_raport_generator_zakonczony"_s),
            "Błąd komunikacji z [repbatch.exe]" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report);
        // Removed before each case, so that the lines counted below come from this case alone.
        QFile::remove(host.FilePath(u"debug.log"_s));
        // The folder is part of the job, yet the text expected for answer 8 names just
        // "answer8.rpt".
        const QString result
            = PrzekazDoRepbatch(Job(u"C:\\KM\\"_s + QLatin1String(c.report)), out, 0);
        EXPECT_EQ(result, c.result);
        EXPECT_FALSE(result.contains(u"repbatch"_s));
        QFile log(host.FilePath(u"debug.log"_s));
        // A log that was never created cannot be opened and counts as having no lines, which is
        // what the cases with a null logged expect.
        const QStringList lines = log.open(QIODevice::ReadOnly)
            ? QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts)
            : QStringList();
        if (!c.logged) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
            continue;
        }
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.last().contains(QString::fromUtf8(c.logged)))
            << lines.last().toStdString();
    }
}

TEST_F(BatchHandoff, AHungRendererIsEndedAfterTheTimeLimit)
{
    InstallReceiver();
    // The setter hands back the limit it replaces. It is restored right after the call, with no
    // ASSERT in between that could leave the test early and keep the short limit.
    const unsigned previous = UstawCzasRenderowania(300);
    int64_t pid = 0;
    // Starts the program for real but keeps its pid, which the engine does not hand out. The id
    // stays -1 if the start fails, so the check for a pid above 0 catches both that and a hook
    // never called.
    rtl::hooks::setStartProgram([&](const QStringList &argv, bool) {
        qint64 id = -1;
        QProcess::startDetached(argv[0], argv.mid(1), QString(), &id);
        return pid = id;
    });
    MessageRecorder messages;
    EXPECT_EQ(PrzekazDoRepbatch(Job(u"C:\\KM\\hang.rpt"_s), host.FilePath(u"x.pdf"_s), 0),
        PobierzTekstZasobu(u"Resstrings_IDS_raport_czas_generowania"_s));
    UstawCzasRenderowania(previous);
    EXPECT_TRUE(messages.texts.isEmpty());
    ASSERT_GT(pid, 0);
    // The renderer was started detached and is no QProcess of this test, so its end is polled for.
    EXPECT_TRUE(km::test::WaitUntil([&] { return !win::IsProcessRunning(DWORD(pid)); },
        std::chrono::seconds(20), "the hung renderer to be ended"));
}

TEST_F(BatchHandoff, TheJobGoesOnlyToTheRendererThisEngineStarted)
{
    // The caption is predictable from the clock: another program takes it first.
    rtl::hooks::setTickCount([] { return int64_t(4242); });
    // A started process need not have its window yet, so the test waits for the window before the
    // engine looks for one with the same caption.
    QProcess *impostor = StartReceiver(u"repbatch4242"_s);
    km::test::WaitUntil([] { return FindWindow(QString(), u"repbatch4242"_s) != nullptr; },
        std::chrono::seconds(20), "the other program's window");
    ASSERT_NE(FindWindow(QString(), u"repbatch4242"_s), nullptr)
        << impostor->readAllStandardError().toStdString() << impostor->state()
        << qPrintable(win::RuntimeFolder());

    InstallReceiver();
    EXPECT_EQ(PrzekazDoRepbatch(Job(u"C:\\KM\\r.rpt"_s), host.FilePath(u"w.pdf"_s), 0), QString());
    EXPECT_TRUE(QFile::exists(host.FilePath(u"w.pdf"_s)));
    // The receiver creates this file on any job, before it even reads it, and the pid in the name
    // tells the two receivers apart.
    EXPECT_FALSE(QFile::exists(QDir(win::RuntimeFolder())
                                       .filePath(QString::number(impostor->processId()) + ".got")))
        << "the other program never saw the job";
    // A receiver ends after one job, so one still running has had none.
    EXPECT_EQ(impostor->state(), QProcess::Running);
}

} // namespace
