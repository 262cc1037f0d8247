#include "ramka/list_print.h"

#include "ramka/list_export.h"
#include "tests/ramka/list_fixture.h"
#include "tests/ramka/stand_in_repengine.h"
#include "tests/support/modal.h"

#include "funkcje/hostless_services.h"
#include "funkcje/progress_unit.h"
#include "funkcje/translation.h"
#include "platform/win/library.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QWindow>

#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <unistd.h>

using namespace ramka;

namespace {

// The two czy_zaznaczono columns drop out before numbering and placing: kwota becomes pole2 and
// starts right after nazwa, with no room left for the 20 pixels between them. Starts add up as
// previous start + width + a gap of 31, beginning at 155: 100 pixels make 1554 twips, so the next
// start is 155 + 1554 + 31 = 1740; 50 pixels make 777, so the next is 1740 + 777 + 31 = 2548. A
// column of zero width keeps its entry.
TEST(PrintColumns, TwipsFromPixelsAndRowChecksTakeNoNumber)
{
    const PrintColumns c = printColumns({{"nazwa", "Nazwa", 100, 0, "3"},
                                         {"czy_zaznaczono_ramka", "", 20, 0, ""},
                                         {"kwota", "Kwota", 50, 1, "12,50"},
                                         {"czy_zaznaczono", "", 20, 0, ""},
                                         {"opis", "Opis", 0, 2, ""}},
                                        "");
    ASSERT_EQ(c.pola.size(), 3u);
    const struct
    {
        const char *nazwa, *tytul, *podsumowanie;
        int lewa, szerokosc, wyrownanie;
    } expected[] = {{"pole1", "Nazwa", "3", 155, 1554, 0},
                    {"pole2", "Kwota", "12,50", 1740, 777, 1},
                    {"pole3", "Opis", "", 2548, 0, 2}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(c.pola[i].nazwa, expected[i].nazwa);
        EXPECT_EQ(c.pola[i].tytul, expected[i].tytul);
        EXPECT_EQ(c.pola[i].podsumowanie, expected[i].podsumowanie);
        EXPECT_EQ(c.pola[i].lewa, expected[i].lewa) << i;
        EXPECT_EQ(c.pola[i].szerokosc, expected[i].szerokosc) << i;
        EXPECT_EQ(c.pola[i].wyrownanie, expected[i].wyrownanie);
    }
    // The source field names stay in step with pola: fields[i] supplies the data of the column
    // named pole(i+1), so both lists have to skip the same columns.
    EXPECT_EQ(c.fields, (QStringList{"nazwa", "kwota", "opis"}));
    EXPECT_EQ(c.fitCount, 3);
}

// Two separate limits: the count stops at 25 columns, while the page limit leaves later columns in
// pola and only lowers fitCount. Thirty columns of 10 pixels meet the first limit, six of 1000
// pixels the second.
TEST(PrintColumns, AtMostTwentyFiveAndNoneBeyondThePageGetsData)
{
    std::vector<PrintSource> thirty;
    for (int i = 1; i <= 30; ++i)
        thirty.push_back({QString("p%1").arg(i), "K", 10, 0, "s"});
    PrintColumns c = printColumns(thirty, "");
    ASSERT_EQ(c.pola.size(), 25u);
    EXPECT_EQ(c.pola.back().nazwa, "pole25");
    EXPECT_EQ(c.fitCount, 25);

    // Columns of 1000 pixels start at 155, 15730, 31305, 46880, 62455: the fifth is past the
    // page limit and keeps its place without caption and summary.
    std::vector<PrintSource> wide(6, {"f", "Tytuł", 1000, 0, "suma"});
    c = printColumns(wide, "Dodatkowy");
    ASSERT_EQ(c.pola.size(), 7u);
    // Each 1000 pixel column moves the next start by 15575 (15544 wide plus the gap of 31), so the
    // fourth starts at 155 + 3 * 15575 = 46880 and still fits.
    EXPECT_EQ(c.pola[3].lewa, 46880);
    EXPECT_EQ(c.pola[3].tytul, "Tytuł");
    EXPECT_EQ(c.pola[4].lewa, 62455);
    EXPECT_EQ(c.pola[4].tytul, "");
    EXPECT_EQ(c.pola[4].podsumowanie, "");
    EXPECT_EQ(c.fitCount, 4);
    // The extra title comes after the six columns as an entry of its own, with a reserved name
    // instead of a pole number and with no place or width. It is added although the columns before
    // it ran past the page, and fitCount does not count it.
    EXPECT_EQ(c.pola[6].nazwa, "!podsumowanie");
    EXPECT_EQ(c.pola[6].tytul, "Dodatkowy");
    EXPECT_EQ(c.pola[6].lewa, 0);
    EXPECT_EQ(c.pola[6].szerokosc, 0);
}

TEST(PrintDateRange, TextOfTheFilterPanel)
{
    // The fraction of a TDateTime is the time of day, so feb5 is 18:00 and must still print as the
    // bare date. Likewise 0.5 is noon of day zero and counts as no date, just as 0.0 does, which
    // is why the pair 0.0 and 0.5 gives "- wszystkie".
    const TDateTime feb5 = EncodeDate(2024, 2, 5) + 0.75, jan1 = EncodeDate(2024, 1, 1),
                    jan31 = EncodeDate(2024, 1, 31);
    const struct
    {
        PrintDateRange range;
        const char *text;
    } cases[] = {
            {{false, true, true, jan1, jan31}, ""},
            {{true, false, false, jan1, jan31}, ""},
            {{true, true, true, 0.0, 0.5}, "- wszystkie"},
            {{true, true, true, feb5, 0.0}, "- od 05-02-2024"},
            {{true, true, true, 0.0, feb5}, "- do 05-02-2024"},
            {{true, true, true, jan1, jan31}, "- 01-01-2024 - 31-01-2024"},
            {{true, false, true, jan1, jan31}, "- 31-01-2024"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(printDateRangeText(c.range, "wszystkie", "od", "do"), c.text) << c.text;
}

// The order is checked by index, not looked up by name. The title goes out twice, as @tytul and as
// @nazwa_pliku, and the number -3 is sent without its sign, as "3".
TEST(PrintJob, SevenParametersInOrder)
{
    const crystal_param job = printJob(
        "/h/dane/Raporty/SYS_R.rpt", { "Kelvo", -3, "Stawki", "Kowalski Jan", "- wszystkie" }, {});
    const std::pair<const char *, const char *> expected[]
        = { { "@nazwa_programu", "Kelvo" }, { "@data_rap", "3" }, { "@tytul", "Stawki" },
              { "@uzytk_rap", "Kowalski Jan" }, { "@nazwa_pliku", "Stawki" },
              { "@nazwa_pliku2", "- wszystkie" }, { "@chrome_tabs_caption", "" } };
    ASSERT_EQ(job.ParamsByName.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(job.ParamsByName[i].name, expected[i].first);
        EXPECT_EQ(job.ParamsByName[i].value, expected[i].second);
        EXPECT_EQ(job.ParamsByName[i].tekst3, "0");
    }
    EXPECT_TRUE(job.FormulasByName.empty());
    // A job built from default values still carries the seventh parameter, so index 6 exists
    // whatever the caller left out.
    EXPECT_EQ(printJob("r", {}, {}).ParamsByName[6].value, "");
}

class PrintCall : public ListFixture
{
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        engineLibrary = LoadLibrary(QStringLiteral(KM_STAND_IN_ENGINE));
        ASSERT_NE(engineLibrary, nullptr);
        engine = contract::Resolve(engineLibrary, contract::repengine::run_crystal_ext);
        lastCall = reinterpret_cast<StandInLastCallFn>(
                GetProcAddress(engineLibrary, "stand_in_last_call"));
        setResult = reinterpret_cast<StandInSetResultFn>(
                GetProcAddress(engineLibrary, "stand_in_set_result"));
        ASSERT_TRUE(engine && lastCall && setResult);
        // The data file and its lock file are created in this folder, and opening a file for
        // writing does not create missing folders.
        QDir().mkpath(path("dane/Raporty"));
    }
    void TearDown() override { FreeLibrary(engineLibrary); }

    HMODULE engineLibrary = nullptr;
    run_crystal_ext_fn engine = nullptr;
    StandInLastCallFn lastCall = nullptr;
    StandInSetResultFn setResult = nullptr;
};

// The engine reads the data file during the call; it is gone afterwards, and the engine's answer
// comes back to the caller.
TEST_F(PrintCall, EngineReadsTheDataDuringTheCall)
{
    exec("create table t (id int, nazwa nvarchar(20))");
    exec("insert into t values (1, 'a & b')");
    auto q = query("select * from t");
    const PrintColumns columns = printColumns({{"nazwa", "Nazwa", 80, 0, ""}}, "Extra");
    // The query also returns id, but rows carry just the chosen fields, under their pole names:
    // nazwa is written as pole1, matching the name in columns.pola that the report gets.
    const QStringList lines = printDataLines(q.get(), printDataFields(columns.fields, columns.fitCount),
                                             {});
    const crystal_param job = printJob(path("dane/Raporty/SYS_R.rpt"), {}, columns.pola);
    const QString dataFile = path("dane/Raporty/SYS_R.xml");
    setResult("NO_DATA");

    const std::optional<QString> result
        = runPrintJob(engine, job, dataFile, lines, 4242, nullptr, 0, true);

    EXPECT_EQ(result, QString("NO_DATA"));
    EXPECT_FALSE(QFile::exists(dataFile));
    const StandInEngineCall *call = lastCall();
    EXPECT_TRUE(call->dataFileExisted);
    EXPECT_TRUE(call->dataFile.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                          "<xml>\r\n<row><pole1>a &amp; b</pole1>"));
    EXPECT_EQ(call->job.ReportName, path("dane/Raporty/SYS_R.rpt"));
    ASSERT_EQ(call->job.Pola.size(), 2u);
    EXPECT_EQ(call->job.Pola[0].szerokosc, 1243);
    EXPECT_EQ(call->job.Pola[1].nazwa, "!podsumowanie");
    EXPECT_EQ(call->tag, 4242);
    EXPECT_EQ(call->modal, 0);
    EXPECT_TRUE(call->preview);
    // The 6 here and the 1 of clearDummy are not among the arguments passed above; runPrintJob's
    // side supplies them.
    EXPECT_EQ(call->answer, 6);
    EXPECT_FALSE(call->progressDialog);
    EXPECT_EQ(call->dialogParent, nullptr);
    EXPECT_EQ(call->clearDummy, 1);
    EXPECT_EQ(call->outputMode, 0);
    EXPECT_EQ(call->format, 0);
    EXPECT_FALSE(call->keepName);
}

// The English user's words for what the list print says.
class EnglishTexts : public funkcje::HostlessServices
{
public:
    Variant setting(const QString &, const QString &) override { return Variant(); }
    TADOConnection *database() override { return nullptr; }
    QString text(const QString &key) override
    {
        static const std::map<QString, QString> texts {
            { "Resstrings_IDS_wydruk_listy_czeka", "Waiting for another list print" },
            { "Resstrings_IDS_wydruk_listy_czeka_opis",
                "Another list print of this program folder is still running." },
            { "Resstrings_IDS_anuluj", "Cancel" },
        };
        const auto found = texts.find(key);
        // An unknown key comes back as itself, so a window asking for a text not listed above
        // shows the raw key and fails the caption checks.
        return found == texts.end() ? key : found->second;
    }
    QString productVersion() override { return QString(); }
    QString clientPatch() override { return QString(); }
};

// While another print of the folder holds the data file, a print waits in a window that says so
// in the user's words, over the program's main window and not over other programs: it prints
// its own rows once the other lets go, and nothing when the user cancels with the button or
// Esc, leaving the other's file as it was.
TEST_F(PrintCall, APrintWaitsForAnotherPrintOfTheFolderInTheUsersWords)
{
    EnglishTexts english;
    funkcje::setHostlessServices(&english);
    TForm *main = vcl::Create<TForm>(Application);
    Application->SetMainForm(main);
    main->Show();
    // Undoes the global state on every way out, including an ASSERT that returns early. It is
    // declared after english, so it is destroyed first and the services pointer never outlives its
    // object; the main form is unset before it is freed for the same reason.
    struct Restore
    {
        TForm *main;
        ~Restore()
        {
            funkcje::setHostlessServices(nullptr);
            Application->SetMainForm(nullptr);
            vcl::Free(main);
        }
    } restore { main };
    exec("create table t (nazwa nvarchar(20))");
    exec("insert into t values ('moja')");
    auto q = query("select * from t");
    const PrintColumns columns = printColumns({ { "nazwa", "Nazwa", 80, 0, "" } }, "");
    const QStringList lines
        = printDataLines(q.get(), printDataFields(columns.fields, columns.fitCount), {});
    const crystal_param job = printJob(path("dane/Raporty/SYS_R.rpt"), {}, columns.pola);
    const QString dataFile = path("dane/Raporty/SYS_R.xml");
    enum class Answer { CancelButton, Esc, LetGo };
    for (const Answer answer : { Answer::CancelButton, Answer::Esc, Answer::LetGo }) {
        SCOPED_TRACE(int(answer));
        const int callsBefore = lastCall()->calls;
        QFile other(dataFile);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("<xml><row><pole1>cudza</pole1></row></xml>");
        other.close();
        // An flock belongs to the open file description, not to the process, so this descriptor
        // blocks the print's own open of the lock file just as another program's would, and one
        // process is enough for the test.
        int held = ::open(QFile::encodeName(PrintDataLock::LockFileOf(dataFile)).constData(),
            O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        QString title, description, cancel;
        // The flags start at the opposite of what is expected, so the checks below fail if the
        // window never appears.
        bool cancelShown = false, suspendShown = true, onTop = true;
        QWindow *over = nullptr;
        km::test::ModalResponder wait(
            QStringLiteral("NewProgressForm"), [&](vcl::modal::Window &w) {
                auto *form = static_cast<TNewProgressForm *>(w.Form);
                // The responder can call again for the same window; acting on the first step alone
                // keeps the button from being clicked twice and the lock from being closed twice.
                if (w.Step != 0)
                    return;
                title = form->lblTitle->Caption();
                description = form->lblDesc->Caption();
                cancel = form->btnCancel->Caption();
                cancelShown = form->btnCancel->Visible();
                suspendShown = form->btnSuspend->Visible();
                onTop = w.Widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                over = w.Widget->windowHandle() ? w.Widget->windowHandle()->transientParent()
                                                : nullptr;
                switch (answer) {
                case Answer::CancelButton:
                    form->btnCancel->Click();
                    break;
                case Answer::Esc: {
                    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QCoreApplication::sendEvent(w.Widget, &esc);
                    break;
                }
                case Answer::LetGo:
                    ::close(held);
                    // Closing the descriptor released the lock; -1 tells the end of the pass that
                    // nothing is left to close.
                    held = -1;
                    break;
                }
            });

        const std::optional<QString> result
            = runPrintJob(engine, job, dataFile, lines, 0, nullptr, 0, true);

        EXPECT_EQ(title, "Waiting for another list print");
        EXPECT_EQ(description, "Another list print of this program folder is still running.");
        EXPECT_EQ(cancel, "Cancel");
        EXPECT_TRUE(cancelShown);
        EXPECT_FALSE(suspendShown);
        EXPECT_FALSE(onTop) << "the wait stands above the user's other programs";
        EXPECT_EQ(over, main->Widget()->windowHandle());
        if (answer != Answer::LetGo) {
            EXPECT_FALSE(result.has_value());
            // The call counter runs on through all passes, so each pass compares it with the value
            // taken at its start.
            EXPECT_EQ(lastCall()->calls, callsBefore);
            ASSERT_TRUE(other.open(QIODevice::ReadOnly));
            EXPECT_TRUE(other.readAll().contains("cudza"));
            other.close();
        } else {
            EXPECT_TRUE(result.has_value());
            ASSERT_EQ(lastCall()->calls, callsBefore + 1);
            EXPECT_TRUE(lastCall()->dataFile.contains("<pole1>moja</pole1>"));
            EXPECT_FALSE(QFile::exists(dataFile));
        }
        // After a cancelled wait the lock is still held. Without this close the next pass would
        // block forever in its own flock, which waits without a time limit.
        if (held >= 0)
            ::close(held);
    }
}

} // namespace
