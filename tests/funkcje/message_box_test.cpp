/*
 * Builds message boxes around a plain main form and checks their layout, captions, button results,
 * overlay and icon. The fixture points the program path at an empty temporary folder, so a box
 * finds no picture unless a test puts one there first. Layout tests only construct the box and
 * read its public controls. Tests that show it install a ModalResponder beforehand, because the
 * showing call returns only after something closes the window.
 */
#include "funkcje/message_box.h"

#include "funkcje/messages.h"
#include "platform/rtl/hostpath.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxedits.h"
#include "tests/support/modal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;
using km::test::ModalResponder;

namespace {

class MessageBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program path is global to the process, so the old one is kept here and put back in
        // TearDown for the tests that follow.
        m_previous = rtl::ProgramPath();
        rtl::SetProgramPath(m_dir.path());
        m_main = vcl::Create<TForm>(Application);
        m_main->SetBounds(100, 50, 800, 600);
        Application->SetMainForm(m_main);
    }
    void TearDown() override
    {
        // The form is detached before it is freed, so that Application does not hold a pointer to
        // a destroyed main form.
        Application->SetMainForm(nullptr);
        vcl::Free(m_main);
        rtl::SetProgramPath(m_previous);
    }

    QTemporaryDir m_dir;
    QString m_previous;
    TForm *m_main = nullptr;
};

TEST_F(MessageBoxTest, AShortTextGivesABoxAsHighAsItsThreeBandsAndAMargin)
{
    TMessageBox box(Application, u"Zapisano zmiany."_s, u"Informacja"_s, 0);
    EXPECT_EQ(box.Okno->Width(), 500);
    EXPECT_EQ(box.PanelTytulu->Height(), 59);
    EXPECT_EQ(box.PanelPrzyciskow->Height(), 59);
    // The label's height depends on the font, so it is read from the box; the title band (59),
    // button band (59) and margin (30) are fixed. A label 20 high would give 168.
    EXPECT_EQ(box.Okno->Height(), 59 + box.EtykietaTekstu->Height() + 59 + 30);
    EXPECT_EQ(box.Okno->BorderStyle(), bsNone);
    EXPECT_EQ(box.EtykietaTytulu->Caption(), u"Informacja"_s);
    EXPECT_EQ(box.EtykietaTytulu->Left(), 90);
    EXPECT_EQ(
        box.EtykietaTytulu->Top(), (box.PanelTytulu->Height() - box.EtykietaTytulu->Height()) / 2);
    EXPECT_EQ(box.EtykietaTekstu->Left(), 47);
    EXPECT_EQ(box.EtykietaTekstu->Top(), 10);
    EXPECT_EQ(box.EtykietaTekstu->Width(), 400);
    ASSERT_NE(box.Przycisk1, nullptr);
    EXPECT_EQ(box.Przycisk2, nullptr);
    EXPECT_EQ(box.Przycisk1->Caption(), u"OK"_s);
    // TRect takes left, top, right and bottom, so the button is 102 wide and 24 high. Its left
    // edge of 197 is not the centred value, which would be 199 in a box 500 wide; centring is
    // computed only with auto width.
    EXPECT_EQ(box.Przycisk1->BoundsRect(), TRect(197, 17, 299, 41));
    EXPECT_EQ(box.Przycisk1->ModalResult(), mrOk);
}

TEST_F(MessageBoxTest, AQuestionHasYesAndNoSideBySide)
{
    TMessageBox box(Application, u"Usunąć rekord?"_s, QString(), 2);
    ASSERT_NE(box.Przycisk2, nullptr);
    // Both buttons are 152 wide, with a gap of 13 between 241 and 254.
    EXPECT_EQ(box.Przycisk1->BoundsRect(), TRect(89, 10, 241, 34));
    EXPECT_EQ(box.Przycisk2->BoundsRect(), TRect(254, 10, 406, 34));
    EXPECT_EQ(box.Przycisk1->ModalResult(), mrYes);
    EXPECT_EQ(box.Przycisk2->ModalResult(), mrNo);
    EXPECT_EQ(box.Przycisk1->ColorStyle(), 2);
    EXPECT_EQ(box.Przycisk2->ColorStyle(), 0);
    EXPECT_EQ(box.Przycisk1->Caption(), u"Resstrings_IDS_DrTygKBisTak"_s);
    // An empty title falls back on the application's title for a question; type 4 below puts its
    // own error word there instead.
    EXPECT_EQ(box.EtykietaTytulu->Caption(), Application->Title());
}

TEST_F(MessageBoxTest, AnErrorWithoutTitleShowsTheErrorWordInLargerRed)
{
    TMessageBox box(Application, u"Nie zapisano."_s, QString(), 4);
    EXPECT_EQ(box.EtykietaTytulu->Caption(), u"RESSTRINGS_IDS_BLAD"_s);
    EXPECT_EQ(box.EtykietaTytulu->Font()->Color(), clRed);
    EXPECT_EQ(box.EtykietaTytulu->Font()->Height(), -15);
}

TEST_F(MessageBoxTest, ATooLongTextIsCutInTheLargestBox)
{
    // Eighty lines need more room than the largest box has, which forces the cut layout.
    QString text;
    for (int i = 0; i < 80; ++i)
        text += u"Wiersz numer %1\n"_s.arg(i);
    TMessageBox box(Application, text, u"Długi"_s, 1);
    EXPECT_EQ(box.Okno->Height(), 700);
    EXPECT_EQ(box.EtykietaTekstu->Align(), alClient);
    EXPECT_FALSE(box.EtykietaTekstu->AutoSize());
    EXPECT_EQ(box.EtykietaTekstu->EllipsisPosition(), epEndEllipsis);
    // An alClient label takes its place from its parent, so the usual offsets of 47 and 10 have to
    // come from the margins instead of Left and Top.
    EXPECT_EQ(box.EtykietaTekstu->Margins()->Left(), 47);
    EXPECT_EQ(box.EtykietaTekstu->Margins()->Top(), 10);
    EXPECT_EQ(box.EtykietaTekstu->Margins()->Right(), 47);
    EXPECT_EQ(box.EtykietaTekstu->Margins()->Bottom(), 0);
}

TEST_F(MessageBoxTest, AutoWidthFollowsTheWidestLineAndCentresTheButton)
{
    // Both lines are narrower than 400, which is the least text width, so the box keeps its 500.
    TMessageBox narrow(Application, u"krótki\ntekst"_s, u"T"_s, 0);
    narrow.UstawAutoSzerokosc(true);
    EXPECT_TRUE(narrow.AutoSzerokosc);
    EXPECT_EQ(narrow.Okno->Width(), 500);
    EXPECT_EQ(narrow.EtykietaTekstu->Width(), 400);

    const QString wide = QString(120, QLatin1Char('W'));
    TMessageBox box(Application, u"krótki\n"_s + wide, u"T"_s, 0);
    const int w = box.SzerokoscTekstu(wide);
    ASSERT_GT(w, 400);
    // The measure is that of the widest line, not of the whole string: a short line in front
    // leaves w unchanged, and an empty text measures 0.
    EXPECT_EQ(box.SzerokoscTekstu(u"krótki\n"_s + wide), w);
    EXPECT_EQ(box.SzerokoscTekstu(QString()), 0);
    const int heightBefore = box.Okno->Height();
    box.UstawAutoSzerokosc(true);
    EXPECT_EQ(box.EtykietaTekstu->Width(), w);
    EXPECT_EQ(box.Okno->Width(), w + 100);
    // Half the button's width of 102 is taken from the middle of the box and the fraction is
    // dropped: w = 501 gives 300.5 - 51 = 249.5, so Left is 249.
    EXPECT_EQ(box.Przycisk1->Left(), int(std::trunc((w + 100) * 0.5 - 102 * 0.5)));
    EXPECT_EQ(box.Okno->Height(), heightBefore);
}

TEST_F(MessageBoxTest, TheOverlayDimsTheMainFormsClientAreaWhileTheBoxIsUp)
{
    TMessageBox box(Application, u"Tekst"_s, u"T"_s, 0);
    // The width outside the client area is split between two side borders: 800 outside and 784
    // inside would give b = 8. The bottom border is taken to be as thick, so what remains of the
    // height above it is the caption and top border.
    const int b = (m_main->Width() - m_main->ClientWidth()) / 2;
    EXPECT_EQ(box.Zaslona->Left(), m_main->Left() + b);
    EXPECT_EQ(box.Zaslona->Top(), m_main->Top() + m_main->Height() - m_main->ClientHeight() - b);
    EXPECT_EQ(box.Zaslona->Width(), m_main->ClientWidth());
    EXPECT_EQ(box.Zaslona->Height(), m_main->ClientHeight());
    EXPECT_TRUE(box.Zaslona->AlphaBlend());
    // 51 of 255 is an opacity of one fifth.
    EXPECT_EQ(box.Zaslona->AlphaBlendValue(), 51);
    EXPECT_EQ(box.Zaslona->Color(), clBlack);

    // The overlay has to be sampled inside the responder, since Pokaz has already hidden it by the
    // time it returns.
    bool overlayShowing = false;
    ModalResponder answer(u"TForm"_s, [&](vcl::modal::Window &w) {
        overlayShowing = box.Zaslona->Showing();
        w.Close(mrYes);
    });
    EXPECT_EQ(box.Pokaz(), mrYes);
    EXPECT_TRUE(overlayShowing);
    EXPECT_FALSE(box.Zaslona->Showing());
}

TEST_F(MessageBoxTest, TheIconComesFromTheHostFolderWhenItIsThere)
{
    // The picture must exist before the box is constructed. The type 0 box below finds no file of
    // its own and stays without a picture, which shows that the file is chosen by type.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(u"gfx/icons"_s));
    QImage icon(45, 44, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    ASSERT_TRUE(icon.save(m_dir.filePath(u"gfx/icons/warning.png"_s)));
    TMessageBox warning(Application, u"Uwaga"_s, u"T"_s, 1);
    EXPECT_EQ(warning.Ikona->Picture()->Width(), 45);
    TMessageBox info(Application, u"Info"_s, u"T"_s, 0);
    EXPECT_EQ(info.Ikona->Picture()->Width(), 0);
}

TEST_F(MessageBoxTest, PokazOknoKomunikatuGivesTheModalResult)
{
    ModalResponder answer(u"TForm"_s, [](vcl::modal::Window &w) { w.Close(mrNo); });
    EXPECT_EQ(PokazOknoKomunikatu(u"Czy zapisać?"_s, u"Pytanie"_s, 2, true), mrNo);
}

} // namespace
