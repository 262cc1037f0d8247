/*
 * Checks what one notch of the mouse wheel does over an embedded report preview: scroll within the
 * page, turn the page, or step across to another part of the report. The first test feeds a table
 * of states to the decision function alone, with no window involved. The other two open real
 * previews, send Qt wheel events to the page view and read the outcome from the form's page number
 * and the scroll bar.
 */
#include "report/repengine/viewer_embedding.h"

#include "platform/crpe/crpe.h"
#include "report/repengine/preview_window.h"
#include "tests/report/repengine/preview_fixture.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using repengine::Podglad;
using repengine::RuchKolka;
using repengine::StanKolka;
using repengine::test::rowsReport;
using repengine::test::writeReport;

namespace {

TEST(MouseWheel, ScrollsInsideAPageTurnsItAtItsEndsAndCrossesParts)
{
    // S = 3 main pages, W = 2 RWU pages; a scroll bar from 0 to 500 unless said otherwise.
    struct Case
    {
        const char *what;
        Podglad viewer;
        // up is a notch away from the user; with scrollBar false there is nothing to scroll, so a
        // notch in either direction leaves the page at once.
        bool rmkpp, up, scrollBar;
        // page runs on through the parts: with 3 main and 2 RWU pages, 4 is the first RWU page, 5
        // the last one and 6 the first RON page.
        int pos, page;
        RuchKolka expected;
    } cases[] = {
        { "short page, down", Podglad::Glowny, false, false, false, 0, 1,
            RuchKolka::KlawiszStrony },
        { "short page, up", Podglad::Glowny, false, true, false, 0, 2, RuchKolka::KlawiszStrony },
        { "middle of a page", Podglad::Glowny, false, false, true, 200, 1,
            RuchKolka::KlawiszLinii },
        { "middle, up", Podglad::Glowny, false, true, true, 200, 1, RuchKolka::KlawiszLinii },
        { "bottom of a page", Podglad::Glowny, false, false, true, 500, 1,
            RuchKolka::KlawiszStrony },
        { "top of a page, up", Podglad::Glowny, false, true, true, 0, 2, RuchKolka::KlawiszStrony },
        { "top of a page, down", Podglad::Glowny, false, false, true, 0, 1,
            RuchKolka::KlawiszLinii },
        { "bottom of the last page, single report", Podglad::Glowny, false, false, true, 500, 3,
            RuchKolka::KlawiszStrony },
        { "bottom of the main report's last page", Podglad::Glowny, true, false, true, 500, 3,
            RuchKolka::NastepnaStrona },
        { "main report not yet at its end", Podglad::Glowny, true, false, true, 500, 2,
            RuchKolka::KlawiszStrony },
        { "top of the first RWU page, up", Podglad::RWU, true, true, true, 0, 4,
            RuchKolka::PoprzedniaStrona },
        { "top of the second RWU page, up", Podglad::RWU, true, true, true, 0, 5,
            RuchKolka::KlawiszStrony },
        { "bottom of the last RWU page", Podglad::RWU, true, false, true, 500, 5,
            RuchKolka::NastepnaStrona },
        { "short last RWU page", Podglad::RWU, true, false, false, 0, 5,
            RuchKolka::NastepnaStrona },
        { "middle of the last RWU page", Podglad::RWU, true, false, true, 100, 5,
            RuchKolka::KlawiszLinii },
        { "top of the first RON page, up", Podglad::RON, true, true, true, 0, 6,
            RuchKolka::PoprzedniaStrona },
        { "bottom of a RON page", Podglad::RON, true, false, true, 500, 6,
            RuchKolka::KlawiszStrony },
    };
    for (const Case &c : cases) {
        StanKolka s;
        s.podglad = c.viewer;
        s.czyRMKPP = c.rmkpp;
        s.odUzytkownika = c.up;
        s.pasekPionowy = c.scrollBar;
        s.pozycja = c.pos;
        // The end of the scroll range: a row at 500 going down has no room left and leaves the
        // page, while one at 200 still scrolls by a line.
        s.dol = 500;
        s.biezacaStrona = c.page;
        s.stronyGlowne = 3;
        s.stronyRWU = 2;
        EXPECT_EQ(repengine::DecyzjaKolka(s), c.expected) << c.what;
    }
}

class ViewerEmbedding : public repengine::test::PreviewFixture
{
protected:
    static void wheel(QWidget *view, bool up)
    {
        // A scroll area takes wheel input through its viewport, so the event is sent there as real
        // input would be; a plain widget gets it directly.
        QAbstractScrollArea *area = qobject_cast<QAbstractScrollArea *>(view);
        QWidget *target = area ? area->viewport() : view;
        const QPointF at(10, 10);
        // An angle delta of 120 is one notch in Qt's units; the pixel delta stays null, as with an
        // ordinary wheel.
        QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, up ? 120 : -120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers before it returns, so the caller can check the page right after the
        // notch.
        QApplication::sendEvent(target, &e);
    }
    // The bar is looked up on each call and not kept, since a re-run can replace the page view.
    static QScrollBar *bar(TCrpe *raport)
    {
        return qobject_cast<QAbstractScrollArea *>(raport->ReportWindow())->verticalScrollBar();
    }
};

TEST_F(ViewerEmbedding, TheWheelScrollsThePageThenTurnsIt)
{
    // The 200 rows have to fill at least three pages, because the last check expects to reach page
    // 3.
    Tcrystal_raport_form *okno = open(writeReport(host, u"ROZ_PROBA.rpt"_s, rowsReport(200)));
    ASSERT_EQ(PrzygotujRaport(okno, 0), 0);
    QWidget *view = okno->CrystalRaport->ReportWindow();
    ASSERT_GT(bar(okno->CrystalRaport)->maximum(), 0) << "an A4 page is taller than the window";

    wheel(view, false);
    EXPECT_EQ(okno->biezacaStrona, 1);
    EXPECT_GT(bar(okno->CrystalRaport)->value(), 0) << "one line down";
    bar(okno->CrystalRaport)->setValue(bar(okno->CrystalRaport)->maximum());
    wheel(view, false);
    EXPECT_EQ(okno->biezacaStrona, 2) << "at the bottom the next notch turns the page";
    EXPECT_EQ(okno->MemoStronaZ->Text(), u"2"_s);
    // The new page opens at its top, which is why the single notch up below turns back instead of
    // scrolling.
    EXPECT_EQ(bar(okno->CrystalRaport)->value(), 0);
    wheel(view, true);
    EXPECT_EQ(okno->biezacaStrona, 1) << "at the top a notch away turns back";

    // A whole page in view has no scroll bar: each notch turns a page.
    okno->ZoomCalaTBClick(okno->ZoomCalaTB);
    wheel(view, false);
    wheel(view, false);
    EXPECT_EQ(okno->biezacaStrona, 3);
}

TEST_F(ViewerEmbedding, EachPreviewKeepsItsOwnWheel)
{
    const QString path = writeReport(host, u"ROZ_PROBA.rpt"_s, rowsReport(200));
    Tcrystal_raport_form *first = open(path);
    ASSERT_EQ(PrzygotujRaport(first, 0), 0);
    QPointer<Tcrystal_raport_form> firstAlive = first;
    // A second preview (in a window of its own) runs after the first one.
    auto *second = vcl::Create<Tcrystal_raport_form>(Application);
    second->zadanie.ReportName = path;
    second->CrystalRaport->SetWindowParent(second);
    second->CrystalRaport->SetReportName(path);
    ASSERT_EQ(PrzygotujRaport(second, 0), 0);

    // With the whole page in view one notch is enough to turn it, so a notch that reached the
    // wrong preview would show at once in the page numbers.
    first->ZoomCalaTBClick(first->ZoomCalaTB);
    wheel(first->CrystalRaport->ReportWindow(), false);
    EXPECT_EQ(first->biezacaStrona, 2);
    EXPECT_EQ(second->biezacaStrona, 1) << "the later preview is not touched";
    EXPECT_EQ(second->CrystalRaport->Pages()->GetIndex(), 1);

    // The later one goes; the earlier one's wheel still works on its own pages.
    vcl::Free(second);
    wheel(first->CrystalRaport->ReportWindow(), false);
    EXPECT_EQ(first->biezacaStrona, 3);

    // A re-run after an orientation change hooks the new page view.
    first->ustawDrukarke(u"Biuro,winspool,Ne01:"_s);
    first->ZoomCalaTBClick(first->ZoomCalaTB);
    ASSERT_EQ(PrzygotujRaport(first, 1), 0);
    // The view is fetched only after the re-run, since that may have replaced the earlier widget.
    QWidget *view = first->CrystalRaport->ReportWindow();
    EXPECT_EQ(static_cast<QWidget *>(first->Podglady()->Widok(Podglad::Glowny)), view);
    wheel(view, false);
    // The re-run starts again at page 1, so one notch gives 2 although the preview stood at 3
    // before.
    EXPECT_EQ(first->biezacaStrona, 2);
}

} // namespace
