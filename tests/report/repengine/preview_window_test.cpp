/*
 * Follows a report preview window through its life: opening, preparing, its caption, errors of the
 * run, drill-down, turning the page and closing. The tests open windows on small reports in the
 * test's host folder, mostly run PrzygotujRaport, and then compare the form's controls with the
 * report component. Messages to the host are recorded by the fixture's main window and not acted
 * on, so a test sees what was asked for without the host doing it. Closing is checked by its
 * traces: staged rows in the database, the temporary report file and the messages sent.
 */
#include "report/repengine/preview_window.h"

#include "funkcje/host_settings.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/crpe/crpe.h"
#include "platform/rtl/hooks.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/imglist.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxedits.h"
#include "platform/win/messages.h"
#include "platform/win/registry.h"
#include "report/repengine/viewer_embedding.h"
#include "tests/report/repengine/preview_fixture.h"
#include "tests/support/modal.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>
#include <optional>

using namespace Qt::StringLiterals;
using repengine::test::addParam;
using repengine::test::rowsReport;
using repengine::test::writeReport;

namespace {

// Looks the text up in the resources, so the expectations follow the translation in use instead of
// fixed words.
QString T(const QString &key)
{
    return PobierzTekstZasobu(key);
}

// Adds helpers for the staged rows in the dummy table, where the column kto tells whose rows they
// are.
class PreviewWindow : public repengine::test::PreviewFixture
{
protected:
    // Counts the rows of one owner with a new query, so the result is what the database holds now
    // and not what an earlier query had read.
    int stagedRows(const QString &kto)
    {
        TADOQuery q;
        q.SetConnection(Baza());
        q.SQL()->SetText(u"select count(*) as n from dummy where kto = :kto"_s);
        q.Parameters()->ParamByName(u"kto"_s)->SetValue(kto);
        q.Open();
        return q.FieldByName(u"n"_s)->AsInteger();
    }
    void stage(const QString &kto)
    {
        TADOQuery q;
        q.SetConnection(Baza());
        q.SQL()->SetText(u"insert into dummy (kto, str1) values (:kto, 'x')"_s);
        q.Parameters()->ParamByName(u"kto"_s)->SetValue(kto);
        q.ExecSQL();
    }
    // Builds the owner key from the computer name and the user number with a point between them,
    // such as PC.7. Closing deletes the rows under this key, so the tests have to stage theirs
    // under the same one.
    QString stagingKey()
    {
        return PobierzNazweKomputera() + u"."_s + QString::number(PobierzIdu());
    }
};

TEST_F(PreviewWindow, AJobIsPreparedShownUnderTheToolBarAndAnnounced)
{
    const QString path = writeReport(host, u"ROZ_PROBA.rpt"_s, rowsReport(200));
    Tcrystal_raport_form *okno = open(path);
    EXPECT_EQ(okno->Caption(), T(u"Resstrings_IDS_trwa_gen"_s));
    EXPECT_FALSE(okno->Panel2->Enabled()) << "the tool bar waits for the run";
    EXPECT_TRUE(okno->przygotowanie);
    EXPECT_TRUE(okno->ZoomNormalTB->Down());
    EXPECT_EQ(okno->ZoomComboBox->Text(), u"100%"_s);
    // The list's texts for whole page and page width are translated, so they are looked for by
    // position, after the percentages.
    EXPECT_EQ(okno->ZoomComboBox->Items()->Strings(19), T(u"Resstrings_IDS_cala_str"_s));
    EXPECT_EQ(okno->ZoomComboBox->Items()->Strings(20), T(u"Resstrings_IDS_szer"_s));
    EXPECT_EQ(okno->DrukujTB->Hint(), T(u"Resstrings_IDS_Quintor__wizual_unit__drukuj"_s));
    EXPECT_FALSE(okno->Panel3->Visible()) << "the search box is not offered";

    EXPECT_EQ(PrzygotujRaport(okno, 0), 0);
    const int pages = okno->CrystalRaport->Pages()->Count();
    EXPECT_GE(pages, 3);
    EXPECT_EQ(okno->stronyGlowne, pages);
    EXPECT_EQ(okno->biezacaStrona, 1);
    EXPECT_EQ(okno->MemoStronaZ->Text(), u"1"_s);
    EXPECT_EQ(
        okno->LabelStronZ->Caption(), T(u"Resstrings_IDS_PodgladZ"_s) + QString::number(pages));
    EXPECT_EQ(okno->Caption(), u"Raport wierszy"_s);
    EXPECT_TRUE(okno->Panel2->Enabled());
    EXPECT_FALSE(okno->przygotowanie);
    EXPECT_EQ(okno->CrystalRaport->WindowCursor()->HyperLink(), 19);

    // The component's page view fills the window under the tool bar and is hooked.
    QWidget *view = okno->CrystalRaport->ReportWindow();
    ASSERT_NE(view, nullptr);
    // The embedding has to hold the very widget that the component reports as its window, not
    // another view of the same report.
    EXPECT_EQ(static_cast<QWidget *>(okno->Podglady()->Widok(repengine::Podglad::Glowny)), view);
    EXPECT_EQ(view->geometry(),
        QRect(0, okno->ToolBar1->Height(), okno->ClientWidth(),
            okno->ClientHeight() - okno->ToolBar1->Height()));
    EXPECT_GT(okno->ToolBar1->Height(), 0);
    // Compares the whole list, so a second announcement of the title would fail as well as a
    // missing one.
    EXPECT_EQ(of(WM_OKNO_TYTUL),
        (std::vector<repengine::test::HostMessage> {
            { WM_OKNO_TYTUL, uintptr_t(okno->Handle()) } }));

    // The busy timer lets the buttons go once the job is done and then stops.
    rtl::VirtualTime time;
    okno->DrukujTB->SetEnabled(false);
    // Switched off and on once the virtual clock is in place, so the timer starts anew and advance
    // can fire it without real waiting.
    okno->CrystalTimer->SetEnabled(false);
    okno->CrystalTimer->SetEnabled(true);
    time.advance(300);
    EXPECT_TRUE(okno->DrukujTB->Enabled());
    EXPECT_TRUE(okno->Close_rap->Enabled());
    EXPECT_FALSE(okno->CrystalTimer->Enabled());
}

TEST_F(PreviewWindow, CaptionFromTheJobsParameters)
{
    const QString title = u"Raport wierszy"_s;
    struct Case
    {
        // Optional, because a missing parameter and an empty one are separate cases here: the
        // first row sends none, the second an empty text.
        std::optional<QString> tabsCaption; // none: no such parameter
        QString fileName; // empty: no such parameter
        QString expected;
    } cases[] = {
        { {}, {}, title },
        // A list's preview sends an empty one: no blank in front of its caption.
        { u""_s, u"Minimalne stawki"_s, u"Minimalne stawki "_s + title },
        { u"PasteNewCaptionReport - Lista"_s, u"plik.pdf"_s, u"(Lista) plik.pdf "_s + title },
        { u"Zbiorczy PasteNewCaptionReport - Lista"_s, {}, u"(Report - Lista) "_s + title },
        { u"Zestawienie"_s, {}, u"Zestawienie "_s + title },
        { u"PasteNewCaptionPrintPreview"_s, u"F1"_s,
            u"F1 - "_s + T(u"Resstrings_IDS_SP_rdsz__drukuj_zlec_unit__GroupBox1"_s).toLower() },
    };
    // One file serves the whole table, since only the job's parameters differ between the rows.
    const QString path = writeReport(host, u"ROZ_PROBA.rpt"_s, rowsReport(1));
    for (const Case &c : cases) {
        crystal_param job;
        if (c.tabsCaption)
            addParam(job, u"@chrome_tabs_caption"_s, *c.tabsCaption);
        if (!c.fileName.isEmpty())
            addParam(job, u"@nazwa_pliku"_s, c.fileName);
        // A second parameter of the same name comes after the first. The expected captions hold
        // nothing of it, so the first one found has to win.
        if (c.tabsCaption)
            addParam(job, u"@chrome_tabs_caption"_s, u"drugi się nie liczy"_s);
        // The window is neither shown as a host child nor prepared; the caption step is called by
        // itself, and the title still comes from the report file.
        Tcrystal_raport_form *okno = open(path, false, job);
        UstawTytulZakladki(okno);
        EXPECT_EQ(okno->Caption(), c.expected) << c.tabsCaption.value_or(u"none"_s).toStdString();
        EXPECT_TRUE(of(WM_OKNO_TYTUL).empty()) << "only a host child window announces it";
        // The next open overwrites the fixture's pointer, and TearDown frees only the window it
        // points to last, so each pass frees its own.
        vcl::Free(okno);
    }
}

TEST_F(PreviewWindow, ClosingDeletesTheStagedRowsTheTemporaryCopyAndTellsTheHost)
{
    const QString copy = writeReport(host, u"ROZ_PROBA0.rpt"_s, rowsReport(5));
    Tcrystal_raport_form *okno = open(copy);
    // The component stays on the copy while the job now names the original report. This difference
    // is what the run leaves behind when it works on a temporary copy.
    okno->zadanie.ReportName = host.FilePath(u"dane/Raporty/ROZ_PROBA.rpt"_s);
    okno->czyscDummy = 1;
    stage(stagingKey());
    // A row of another owner, which must outlive the closing.
    stage(u"inny.1"_s);
    ASSERT_EQ(PrzygotujRaport(okno, 0), 0);
    // Read before the close, because the window no longer exists when the messages are compared.
    const uintptr_t handle = uintptr_t(okno->Handle());
    // Drops what the preparation sent, so that only messages of the closing are left.
    messages.clear();

    okno->Close();
    // The freeing is not finished when Close returns; the event loop has to run before the
    // fixture's guarded pointer turns null.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull()) << "a host child window frees itself";
    EXPECT_EQ(stagedRows(stagingKey()), 0);
    EXPECT_EQ(stagedRows(u"inny.1"_s), 1);
    EXPECT_FALSE(QFile::exists(copy)) << "the run's temporary copy goes";
    EXPECT_EQ(of(WM_OKNO_USUNIETE),
        (std::vector<repengine::test::HostMessage> { { WM_OKNO_USUNIETE, handle } }));
    EXPECT_EQ(of(WM_OKNO_ZAMKNIJ),
        (std::vector<repengine::test::HostMessage> { { WM_OKNO_ZAMKNIJ, 0 } }));
}

TEST_F(PreviewWindow, AWindowWhosePreparationFailedStillCleansUpButClosesNoJob)
{
    const QString path = writeReport(host, u"ROZ_PROBA.rpt"_s, rowsReport(5));
    // The preparation is simply never run here, so the window has no finished job when it is
    // freed. It is also no host child, which is why no WM_OKNO_USUNIETE is expected below.
    Tcrystal_raport_form *okno = open(path, false);
    okno->czyscDummy = 1;
    stage(stagingKey());
    // Freed without a close: the close steps still run once.
    vcl::Free(okno);
    EXPECT_EQ(stagedRows(stagingKey()), 0);
    EXPECT_TRUE(QFile::exists(path)) << "no job was closed, so no copy is deleted";
    EXPECT_EQ(of(WM_OKNO_USUNIETE).size(), 0u);
    EXPECT_EQ(of(WM_OKNO_ZAMKNIJ).size(), 1u);
}

TEST_F(PreviewWindow, TheCloseButtonAndTheCloseMessageCloseTheWindow)
{
    const QString path = writeReport(host, u"ROZ_PROBA.rpt"_s, rowsReport(5));
    Tcrystal_raport_form *okno = open(path);
    ASSERT_EQ(PrzygotujRaport(okno, 0), 0);
    // A host child window asks the host to close it.
    okno->Close_rapClick(okno->Close_rap);
    QApplication::processEvents();
    // The button sends the window's own handle, unlike the closing itself, which sends 0. The
    // fixture only records the message, so the window stays open.
    EXPECT_EQ(of(WM_OKNO_ZAMKNIJ),
        (std::vector<repengine::test::HostMessage> {
            { WM_OKNO_ZAMKNIJ, uintptr_t(okno->Handle()) } }));
    EXPECT_FALSE(window.isNull()) << "the host decides";
    // A posted message waits in the queue, so events are run once to deliver it and again for the
    // freeing that follows.
    PostMessage(okno->Handle(), WM_ZAMKNIJ_RAPORT, 0, 0);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull());
}

TEST_F(PreviewWindow, EngineErrorsOfTheRunComeBackAsTheResult)
{
    // The user's own closing or cancelling is no error to show.
    for (int number : { 542, 543 }) {
        Tcrystal_raport_form *okno = open(writeReport(host, u"ROZ_PROBA.rpt"_s, rowsReport(5)));
        // Set before the run, so that the component's Show step fails with this number.
        // PrzygotujRaport has to hand the same number back and still enable the tool bar.
        TCrpe::InjectError(u"Show"_s, number);
        EXPECT_EQ(PrzygotujRaport(okno, 0), number);
        EXPECT_TRUE(okno->Panel2->Enabled());
        vcl::Free(okno);
    }
    // A report whose query fails is told and its number returned, not passed as shown.
    const QString broken = writeReport(host, u"ROZ_ZLY.rpt"_s,
        rowsReport(5).replace("select 'Wiersz ' || i as opis from n", "select opis from brak"));
    QStringList shown;
    // Answers the message box that would otherwise wait for a user, and keeps its text. It stays
    // in force to the end of the test and so serves the out-of-memory case too.
    km::test::ModalResponder answer(u"TMessageForm"_s, [&](vcl::modal::Window &w) {
        shown << w.Text;
        w.Close(mrOk);
    });
    Tcrystal_raport_form *okno = open(broken);
    EXPECT_EQ(PrzygotujRaport(okno, 0), crpeDatabaseError);
    // Asserted, because the next line reads the first element.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(u" 520\n"_s)) << shown[0].toStdString();

    // Out of memory.
    shown.clear();
    // The fixture's pointer moves on to this second window while the first one is still open.
    Tcrystal_raport_form *drugie = open(writeReport(host, u"ROZ_PROBA.rpt"_s, rowsReport(5)));
    TCrpe::InjectError(u"Show"_s, 500);
    EXPECT_EQ(PrzygotujRaport(drugie, 0), 500);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(T(u"Resstrings_IDS_NiewystarczajacaIloscPamieci"_s)));
    // TearDown frees only the second window, so the first has to be freed here.
    vcl::Free(okno);
}

TEST_F(PreviewWindow, FormulaFilesOfTheJobReachTheReport)
{
    const QString path = writeReport(host, u"ROZ_PROBA.rpt"_s, rowsReport(1));
    Tcrystal_raport_form *okno = open(path);
    // The map takes over the list, keyed by the formula's name. The inner quotes belong to the
    // formula text, which is a string literal in the formula language.
    auto lines = std::make_unique<TStringList>();
    lines->Add(u"\"z pliku\""_s);
    okno->formulyZPlikow[u"dopisek"_s] = std::move(lines);
    ASSERT_EQ(PrzygotujRaport(okno, 0), 0);
    EXPECT_EQ(okno->CrystalRaport->FormulaByName(u"dopisek"_s)->FormulaText(), u"\"z pliku\""_s);
    // Searching without the quotes finds the formula's printed value, which shows that the new
    // text reached the pages and not only the formula object.
    EXPECT_TRUE(okno->CrystalRaport->Search(u"z pliku"_s));
}

TEST_F(PreviewWindow, TheDescriptiveNameIsBuiltOnce)
{
    const QString path = writeReport(host, u"ROZ_PROBA.rpt"_s, rowsReport(1));
    Tcrystal_raport_form *okno = open(path, false);
    // The blanks around the pattern matter: a later call is expected to return the remembered name
    // trimmed, while the first result is remembered just as it was returned.
    okno->wzorOpisu = u" Zestawienie "_s;
    const QString first = okno->OpisRaportu();
    EXPECT_EQ(okno->zapamietanyOpis, first);
    okno->wzorOpisu = u"Inny"_s;
    EXPECT_EQ(okno->OpisRaportu(), first.trimmed());
}

TEST_F(PreviewWindow, DrillDownOpensOnlyTachographRecordsAndAsksForRights)
{
    const QString path = writeReport(host, u"ROZ_PROBA.rpt"_s, rowsReport(1));
    Tcrystal_raport_form *okno = open(path, false);
    // Makes the window act as if inside the report process, where opening a record means a message
    // to the host.
    okno->uruchomionyWProcesieRaportow = true;
    bool cancel = false;
    okno->CrystalRaportwOnDrillHyperLink(okno, u"bez dwukropka"_s, cancel);
    EXPECT_TRUE(cancel) << "the component's own handling is always cancelled";
    // The part before the colon chooses the kind of record and the part after it is the number.
    // Only id_t leads to the editor, so id_x sends nothing.
    okno->CrystalRaportwOnDrillHyperLink(okno, u"id_x:12"_s, cancel);
    EXPECT_TRUE(of(WM_KOLEJKA_EDYTUJ).empty());
    // The demo administrator may use the record editor: inside the report process the host
    // is asked to open the record.
    if (PobierzFlageUprawnien(u"discedit.dll"_s) >= 0) {
        okno->CrystalRaportwOnDrillHyperLink(okno, u"id_t:12"_s, cancel);
        EXPECT_EQ(of(WM_KOLEJKA_EDYTUJ),
            (std::vector<repengine::test::HostMessage> { { WM_KOLEJKA_EDYTUJ, 12 } }));
    } else {
        QStringList shown;
        km::test::ModalResponder answer(u"TMessageForm"_s, [&](vcl::modal::Window &w) {
            shown << w.Text;
            w.Close(mrOk);
        });
        okno->CrystalRaportwOnDrillHyperLink(okno, u"id_t:12"_s, cancel);
        EXPECT_EQ(shown, QStringList { T(u"Resstrings_IDS_Brak_Upr"_s) });
        EXPECT_TRUE(of(WM_KOLEJKA_EDYTUJ).empty());
    }
}

} // namespace

TEST_F(PreviewWindow, TheOrientationButtonTurnsThePageAndRunsTheReportAgain)
{
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(KluczDrukarkiDomyslnej, true));
    // Windows keeps the default printer as name, driver and port separated by commas. The entry is
    // written first so that the report finds a printer whose paper can be turned.
    registry.WriteString(u"Device"_s, u"Biuro,winspool,Ne01:"_s);
    const QString list = host.FilePath(u"dane/Raporty/SYS_R.rpt"_s);
    // The list report takes its rows from this XML file. Its element pole1 has the same name as
    // the job's only column below.
    writeReport(host, u"SYS_R.xml"_s, "<xml><row><pole1>Polska</pole1></row></xml>");
    crystal_param job;
    job.Pola.push_back({ u"pole1"_s, u"Kraj"_s, QString(), 100, 3000, 0 });
    Tcrystal_raport_form *okno = open(list, true, job);
    ASSERT_EQ(PrzygotujRaport(okno, 0), 0);
    ASSERT_TRUE(okno->Orientation->Visible()) << "offered for the list report";
    ASSERT_EQ(okno->CrystalRaport->Printer()->Orientation(), crpePortrait);
    // Kept for comparison, since the second run has to put a new view in place of this one.
    QWidget *before = okno->CrystalRaport->ReportWindow();

    okno->OrientationClick(okno->Orientation);
    EXPECT_EQ(okno->CrystalRaport->Printer()->Orientation(), crpeLandscape);
    // The picture changes with the page: 12 while it is landscape, 13 once it is portrait again.
    EXPECT_EQ(okno->Orientation->ImageIndex(), 12);
    EXPECT_EQ(okno->Orientation->Hint(), T(u"Resstrings_IDS_ChildCyfra__podglad_unit__pion"_s));
    EXPECT_TRUE(okno->Panel2->Enabled()) << "the run step gives the tool bar back";
    EXPECT_NE(okno->CrystalRaport->ReportWindow(), before) << "shown anew";
    okno->OrientationClick(okno->Orientation);
    EXPECT_EQ(okno->CrystalRaport->Printer()->Orientation(), crpePortrait);
    EXPECT_EQ(okno->Orientation->ImageIndex(), 13);
    EXPECT_TRUE(QFile::exists(list)) << "the list report is no temporary copy";
    // Freed here and not in TearDown, so the close steps have run before the last check. The
    // fixture's guarded pointer turns null and the window is not freed twice.
    vcl::Free(okno);
    EXPECT_TRUE(QFile::exists(list));
}

namespace {

// Every button of the tool bars says in words what it does, and shows a picture.
TEST_F(PreviewWindow, EveryToolButtonHasAHintInWordsAndAPicture)
{
    // The window is only opened, not prepared, because hints and pictures have to be there before
    // a report has run.
    Tcrystal_raport_form *okno = open(writeReport(host, u"ROZ_PROBA.rpt"_s, rowsReport(3)));
    for (TToolBar *pasek : { okno->ToolBar1, okno->ToolBar2, okno->ToolBar3 }) {
        for (int i = 0; i < pasek->ButtonCount(); ++i) {
            TToolButton *b = pasek->Buttons(i);
            // Separators have nothing to press, and AnimacjaTB is left out of the check as well.
            if (b == okno->AnimacjaTB || b->Style() == tbsSeparator)
                continue;
            // Names the button in a failure message, as the checks below are the same for each
            // one.
            SCOPED_TRACE(b->Name().toStdString());
            EXPECT_FALSE(b->Hint().isEmpty());
            // A resource key still standing in the hint means that its text was not found in the
            // translation.
            EXPECT_FALSE(b->Hint().contains(u"Resstrings_"_s)) << b->Hint().toStdString();
            const QImage obraz = okno->ilToBaRaportyStd->Image(b->ImageIndex());
            EXPECT_FALSE(obraz.isNull());
            // An image can exist and still be fully transparent, so the pixels are searched for
            // one with some opacity. Both loops stop at the first hit.
            bool farba = false;
            for (int y = 0; y < obraz.height() && !farba; ++y)
                for (int x = 0; x < obraz.width() && !farba; ++x)
                    farba = qAlpha(obraz.pixel(x, y)) > 0;
            EXPECT_TRUE(farba) << "an empty picture";
        }
    }
}

} // namespace
