/*
 * Checks how the report preview window counts, shows and changes pages, first on the bare
 * arithmetic that turns a running page number into a part and a page inside it, then on real
 * windows opened on small generated reports. The window tests call the form's event handlers
 * directly, as a click or a key press would. They then compare places that have to agree: the
 * form's running page, the text of the page box and the page index of the report component. Zoom
 * and text search are driven through their handlers in the same way.
 */
#include "report/repengine/page_navigation.h"

#include "funkcje/translation.h"
#include "platform/crpe/crpe.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxedits.h"
#include "report/repengine/preview_window.h"
#include "tests/report/repengine/preview_fixture.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using repengine::CzescRaportu;
using repengine::test::rowsReport;
using repengine::test::writeReport;

namespace {

TEST(PageSequence, PagesOfTheThreePartsFollowEachOther)
{
    // A row gives the running page, the page counts of the main, RWU and RON parts, the three-part
    // flag, and the part and inner page expected. With counts 3, 2 and 4, running page 9 is 9 - 3
    // - 2 = 4 in RON, while page 6 is its page 1.
    struct Case
    {
        int c, S, W, N;
        bool rmkpp;
        CzescRaportu part;
        int page;
    } cases[] = {
        { 5, 7, 0, 0, false, CzescRaportu::Glowny, 5 },
        { 9, 7, 2, 4, false, CzescRaportu::Glowny,
            9 }, // parts only count for the three-part report
        { 3, 3, 2, 0, true, CzescRaportu::Glowny, 3 },
        { 4, 3, 2, 0, true, CzescRaportu::RWU, 1 },
        { 5, 3, 2, 0, true, CzescRaportu::RWU, 2 },
        { 4, 3, 0, 4, true, CzescRaportu::RON, 1 }, // an empty RWU part is skipped
        { 7, 3, 0, 4, true, CzescRaportu::RON, 4 },
        { 6, 3, 2, 4, true, CzescRaportu::RON, 1 },
        { 9, 3, 2, 4, true, CzescRaportu::RON, 4 },
        { 1, 0, 2, 4, true, CzescRaportu::RWU, 1 },
    };
    for (const Case &t : cases) {
        const repengine::MiejsceStrony m = repengine::ZnajdzStrone(t.c, t.S, t.W, t.N, t.rmkpp);
        EXPECT_EQ(m.czesc, t.part) << t.c << " of " << t.S << "/" << t.W << "/" << t.N;
        EXPECT_EQ(m.strona, t.page) << t.c << " of " << t.S << "/" << t.W << "/" << t.N;
    }
}

// Adds a prepared window to the preview fixture, and small helpers that read the component itself,
// so the form's own counters are not checked only against themselves.
class PageNavigation : public repengine::test::PreviewFixture
{
protected:
    // Opens a one-part report and runs the preparation. The check is an EXPECT because
    // googletest's ASSERT macros cannot be used in a function that returns a value.
    Tcrystal_raport_form *prepared(int rows)
    {
        Tcrystal_raport_form *okno = open(writeReport(host, u"ROZ_PROBA.rpt"_s, rowsReport(rows)));
        EXPECT_EQ(PrzygotujRaport(okno, 0), 0);
        return okno;
    }
    // Replaces the box's text and then sends Enter. The key is a variable because the handler
    // takes it by reference and clears it to say that it was used up.
    static void type(Tcrystal_raport_form *okno, const QString &text)
    {
        okno->MemoStronaZ->SetText(text);
        QChar enter(13);
        okno->MemoStronaZKeyPress(okno->MemoStronaZ, enter);
        EXPECT_TRUE(enter.isNull()) << "Enter is not typed into the box";
    }
    // The page inside one component, which starts at 1 in each part, unlike biezacaStrona, which
    // runs on over the parts.
    static int shownPage(TCrpe *raport) { return raport->Pages()->GetIndex(); }
    // Asks for visibility relative to the parent, so the answer depends on whether the view itself
    // is hidden and not on the state of the windows above it. A component without a view counts as
    // not shown.
    static bool shown(TCrpe *raport)
    {
        return raport->ReportWindow()
            && raport->ReportWindow()->isVisibleTo(raport->ReportWindow()->parentWidget());
    }
};

TEST_F(PageNavigation, ButtonsAndThePageBoxStayWithinTheReport)
{
    Tcrystal_raport_form *okno = prepared(400);
    TCrpe *raport = okno->CrystalRaport;
    const int pages = okno->stronyGlowne;
    // The steps below need page 3 to be neither the first nor the last page; 400 rows at about 60
    // a page give enough.
    ASSERT_GE(pages, 5);

    // Going back from page 1 has to stay there.
    okno->PoprzedniaStronaTBClick(okno->PoprzedniaStronaTB);
    EXPECT_EQ(okno->biezacaStrona, 1);
    okno->NastepnaStronaTBClick(okno->NastepnaStronaTB);
    EXPECT_EQ(okno->biezacaStrona, 2);
    EXPECT_EQ(shownPage(raport), 2);
    EXPECT_EQ(okno->MemoStronaZ->Text(), u"2"_s);
    okno->OstatniaStronaTBClick(okno->OstatniaStronaTB);
    EXPECT_EQ(shownPage(raport), pages);
    okno->NastepnaStronaTBClick(okno->NastepnaStronaTB);
    EXPECT_EQ(okno->biezacaStrona, pages) << "the last page stays";
    okno->PierwszaStronaTBClick(okno->PierwszaStronaTB);
    EXPECT_EQ(shownPage(raport), 1);

    // Puts 12 in front of the page count, so 7 pages would give 127: a number past the end is
    // brought down to the last page, and 0 below is raised to 1.
    type(okno, u"12"_s + QString::number(pages));
    EXPECT_EQ(okno->biezacaStrona, pages);
    EXPECT_EQ(shownPage(raport), pages);
    type(okno, u"0"_s);
    EXPECT_EQ(okno->biezacaStrona, 1);
    type(okno, u"3"_s);
    EXPECT_EQ(shownPage(raport), 3);
    type(okno, u"1.5"_s);
    EXPECT_EQ(okno->MemoStronaZ->Text(), u"3"_s)
        << "not a page number: the current page comes back";
    EXPECT_EQ(shownPage(raport), 3);

    // Digits, backspace and the point are typed; anything else is dropped. A box that holds no
    // number gets the current page back first.
    QChar letter('a');
    okno->MemoStronaZKeyPress(okno->MemoStronaZ, letter);
    EXPECT_TRUE(letter.isNull());
    // The page number is put back before the digit is taken. The digit stays in the key and is not
    // yet in the text, so the box reads 3 and not 34.
    okno->MemoStronaZ->SetText(u"x"_s);
    QChar digit('4');
    okno->MemoStronaZKeyPress(okno->MemoStronaZ, digit);
    EXPECT_EQ(digit, QChar('4'));
    EXPECT_EQ(okno->MemoStronaZ->Text(), u"3"_s);

    // Paging in the view itself moves the page box along.
    raport->Pages()->GoToPage(2);
    EXPECT_EQ(okno->biezacaStrona, 2);
    EXPECT_EQ(okno->MemoStronaZ->Text(), u"2"_s);
}

TEST_F(PageNavigation, TheThreePartReportPagesAsOneSequence)
{
    // By row count the main report takes 3 pages and the RWU part 2, which the running numbers
    // below are built on.
    Tcrystal_raport_form *okno = open(writeReport(host, u"ROZ_RMKPP0.rpt"_s, rowsReport(150)));
    okno->czyRMKPP = true;
    okno->cr_ROZ_RWU->SetReportName(writeReport(host, u"ROZ_RWU0.rpt"_s, rowsReport(100)));
    okno->cr_ROZ_RON->SetReportName(writeReport(host, u"ROZ_RON0.rpt"_s, rowsReport(1)));
    for (TCrpe *raport : { okno->CrystalRaport, okno->cr_ROZ_RWU, okno->cr_ROZ_RON })
        ZalogujRaport(raport, Baza());
    okno->stronyRWU = 1; // a part with pages is counted by the run step
    okno->stronyRON = 0; // the RON part has nothing to show
    int32_t result = 0;
    WykonajRaport(okno, 0, &result);
    // Read after the run, which has raised the RWU count from the 1 set above to 2. Both are
    // asserted because the later steps use plain page numbers.
    const int S = okno->stronyGlowne, W = okno->stronyRWU;
    ASSERT_EQ(S, 3);
    ASSERT_EQ(W, 2);
    EXPECT_EQ(okno->stronyRON, 0);
    EXPECT_EQ(okno->LabelStronZ->Caption(),
        PobierzTekstZasobu(u"Resstrings_IDS_PodgladZ"_s) + QString::number(S + W));
    EXPECT_TRUE(shown(okno->CrystalRaport));
    EXPECT_FALSE(shown(okno->cr_ROZ_RWU));
    EXPECT_FALSE(okno->Orientation->Enabled());

    // The last page is 3 + 2 = 5, which is page 2 of the RWU part, so the views have to change
    // places.
    okno->OstatniaStronaTBClick(okno->OstatniaStronaTB);
    EXPECT_EQ(okno->biezacaStrona, 5);
    EXPECT_TRUE(shown(okno->cr_ROZ_RWU));
    EXPECT_FALSE(shown(okno->CrystalRaport));
    EXPECT_EQ(shownPage(okno->cr_ROZ_RWU), 2);
    okno->PoprzedniaStronaTBClick(okno->PoprzedniaStronaTB);
    EXPECT_EQ(okno->biezacaStrona, 4);
    EXPECT_EQ(shownPage(okno->cr_ROZ_RWU), 1);
    // From 4 to 3 crosses back over the border between the parts, and the main report returns on
    // its own last page.
    okno->PoprzedniaStronaTBClick(okno->PoprzedniaStronaTB);
    EXPECT_EQ(okno->biezacaStrona, 3);
    EXPECT_TRUE(shown(okno->CrystalRaport));
    EXPECT_EQ(shownPage(okno->CrystalRaport), 3);

    // A stop event of a component whose pages are not current changes nothing.
    okno->NastepnaStronaTBClick(okno->NastepnaStronaTB);
    bool cancel = false;
    // The main report still stands on its page 3, so acting on this event would set the running
    // page back from 4 to 3.
    okno->CrystalRaportwOnStopEvent(okno->CrystalRaport, cancel);
    EXPECT_EQ(okno->biezacaStrona, 4);
    okno->cr_ROZ_RWU->Pages()->GoToPage(2);
    EXPECT_EQ(okno->biezacaStrona, 5) << "the part's own paging is counted after the main report";

    // Without an RWU part the page after the main report is the RON part's first.
    okno->stronyRWU = 0;
    okno->stronyRON = 1;
    // The counts were changed by hand without a new run. Going to the first page leaves the RWU
    // view before the jump to the last one, now 3 + 0 + 1 = 4.
    okno->PierwszaStronaTBClick(okno->PierwszaStronaTB);
    okno->OstatniaStronaTBClick(okno->OstatniaStronaTB);
    EXPECT_EQ(okno->biezacaStrona, S + 1);
    EXPECT_TRUE(shown(okno->cr_ROZ_RON));
    EXPECT_FALSE(shown(okno->cr_ROZ_RWU));
    EXPECT_EQ(shownPage(okno->cr_ROZ_RON), 1);
}

TEST_F(PageNavigation, ZoomButtonsAndTheZoomList)
{
    Tcrystal_raport_form *okno = prepared(10);
    TCrpeWindowZoom *zoom = okno->CrystalRaport->WindowZoom();
    const QString whole = PobierzTekstZasobu(u"Resstrings_IDS_cala_str"_s);
    const QString width = PobierzTekstZasobu(u"Resstrings_IDS_szer"_s);
    okno->ZoomSzerokoscTBClick(okno->ZoomSzerokoscTB);
    EXPECT_EQ(zoom->Preview(), 1);
    EXPECT_EQ(okno->ZoomComboBox->Text(), width);
    EXPECT_TRUE(okno->ZoomSzerokoscTB->Down());
    EXPECT_FALSE(okno->ZoomNormalTB->Down());

    struct Case
    {
        // A preview of -2 marks a row with a percentage, where the mode is not compared. A
        // magnification of -1 is expected when one of the modes is in force instead.
        QString item;
        int preview, magnification;
        TToolButton *down;
    } cases[] = {
        { u"50%"_s, -2, 50, nullptr },
        { u"100%"_s, 0, -1, okno->ZoomNormalTB }, // the normal mode, not a magnification
        { whole, 2, -1, okno->ZoomCalaTB },
        { u"175%"_s, -2, 175, nullptr },
        { width, 1, -1, okno->ZoomSzerokoscTB },
    };
    for (const Case &c : cases) {
        // Choosing a zoom must not resize the window, so its height is compared after the handler
        // has run.
        const int height = okno->Height();
        okno->ZoomComboBox->SetItemIndex(okno->ZoomComboBox->Items()->IndexOf(c.item));
        okno->ZoomComboBoxChange(okno->ZoomComboBox);
        if (c.preview >= 0) {
            EXPECT_EQ(zoom->Preview(), c.preview) << c.item.toStdString();
        }
        EXPECT_EQ(zoom->Magnification(), c.magnification) << c.item.toStdString();
        // A row with a null button expects none of the three to be down, since no button equals
        // null.
        for (TToolButton *b : { okno->ZoomNormalTB, okno->ZoomSzerokoscTB, okno->ZoomCalaTB })
            EXPECT_EQ(b->Down(), b == c.down)
                << c.item.toStdString() << " " << b->Name().toStdString();
        EXPECT_EQ(okno->Height(), height);
    }
}

TEST_F(PageNavigation, SearchFindsTheTextAndMovesThePageBox)
{
    Tcrystal_raport_form *okno = prepared(200);
    // While the box shows its hint nothing is searched.
    okno->szukany_tekstChange(okno->szukany_tekst);
    EXPECT_EQ(okno->biezacaStrona, 1);
    // Entering the box removes the hint and its italic style, so that what is typed next counts as
    // a search text.
    okno->szukany_tekstEnter(okno->szukany_tekst);
    EXPECT_TRUE(okno->szukany_tekst->Text().isEmpty());
    EXPECT_FALSE(okno->szukany_tekst->Font()->Style().Contains(fsItalic));

    // Row 199 of 200 lies on the last page, and no other row contains this text.
    okno->szukany_tekst->SetText(u"Wiersz 199"_s);
    okno->szukany_tekstChange(okno->szukany_tekst);
    const int last = okno->stronyGlowne;
    EXPECT_EQ(okno->biezacaStrona, last);
    EXPECT_EQ(okno->MemoStronaZ->Text(), QString::number(last));
    EXPECT_EQ(okno->CrystalRaport->Pages()->GetIndex(), last);

    // Enter goes to the next hit: "Wiersz 15" is on the first page, then on a later one.
    okno->szukany_tekst->SetText(u"Wiersz 15"_s);
    okno->szukany_tekstChange(okno->szukany_tekst);
    const int first = okno->biezacaStrona;
    uint16_t enter = 13;
    // The text also matches rows 150 to 159, which makes 11 hits with row 15. The limit of 12 ends
    // the loop even if the search never leaves the page.
    for (int i = 0; i < 12 && okno->biezacaStrona == first; ++i)
        okno->szukany_tekstKeyDown(okno->szukany_tekst, enter, {});
    EXPECT_NE(okno->biezacaStrona, first);
}

} // namespace
