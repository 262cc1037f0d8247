/*
 * Checks the plain message functions, the exception and save-error reports, and the type that
 * shows nothing. Each test that opens a box installs a ModalResponder that closes it, then reads
 * the returned button or the modal history. That history and the application's title are shared by
 * the whole process, so the fixture clears the one and restores the other.
 */
#include "funkcje/messages.h"

#include "platform/rtl/hostpath.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "tests/support/modal.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using km::test::ModalResponder;

namespace {

class Messages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = rtl::ProgramPath();
        rtl::SetProgramPath(m_dir.path());
        m_title = Application->Title();
        Application->SetTitle(u"Kolmar"_s);
        // Tests here count the history's entries, so boxes left by an earlier test would break
        // them.
        vcl::modal::ClearHistory();
    }
    void TearDown() override
    {
        Application->SetTitle(m_title);
        rtl::SetProgramPath(m_previous);
    }

    QTemporaryDir m_dir;
    QString m_previous;
    QString m_title;
};

TEST_F(Messages, BoxesCarryTheApplicationsTitleAndAnswerWithTheButtonPressed)
{
    QStringList buttons;
    ModalResponder answer(u"MessageBox"_s, [&](vcl::modal::Window &w) {
        // One responder serves every box of this test, so the list is emptied to hold only the
        // buttons of the latest one.
        buttons.clear();
        for (int i = 0; i < w.Form->ComponentCount(); ++i) {
            if (auto *b = qobject_cast<TButton *>(w.Form->Components(i)))
                buttons << b->Name();
        }
        // The answer follows the buttons found: a box with a button named No gets IDNO, another
        // gets IDOK.
        w.Close(buttons.contains(u"No"_s) ? IDNO : IDOK);
    });
    EXPECT_EQ(PokazKomunikat(u"Zapisano."_s, 0, nullptr), IDOK);
    EXPECT_EQ(buttons, QStringList { u"OK"_s });
    EXPECT_EQ(KomunikatNaWierzchu(u"Usunąć?"_s, MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(buttons, (QStringList { u"Yes"_s, u"No"_s }));
    EXPECT_EQ(KomunikatBlad(u"Błąd"_s), IDOK);
    EXPECT_EQ(KomunikatOstrzezenie(u"Uwaga"_s), IDOK);
    EXPECT_EQ(KomunikatInformacja(nullptr, u"Info"_s), IDOK);
    EXPECT_EQ(Komunikat(nullptr, L"Szeroki tekst", 0), IDOK);

    // An empty application title is passed on as an empty caption; no other text replaces it.
    Application->SetTitle(u""_s);
    EXPECT_EQ(PokazKomunikat(u"Bez tytułu"_s, 0, nullptr), IDOK);

    const auto &history = vcl::modal::History();
    // One entry for each of the seven calls above, in call order, so index 5 is the wide-character
    // text and index 6 the box without a title.
    ASSERT_EQ(history.size(), 7u);
    EXPECT_EQ(history[0].Caption, u"Kolmar"_s);
    EXPECT_EQ(history[0].Text, u"Zapisano."_s);
    EXPECT_EQ(history[1].Text, u"Usunąć?"_s);
    EXPECT_EQ(history[5].Text, u"Szeroki tekst"_s);
    EXPECT_EQ(history[6].Caption, QString());
    EXPECT_FALSE(CzyProgramRaportowy());
}

TEST_F(Messages, ExceptionsShowWithTheStepsPrefix)
{
    QString shown;
    ModalResponder answer(u"MessageBox"_s, [&](vcl::modal::Window &w) {
        shown = w.Text;
        w.Close(IDOK);
    });
    vcl::Exception e(u"Nie ma takiej kolumny"_s);
    // The prefix is written into the exception's own Message, so whoever handles e afterwards sees
    // the longer text too.
    PokazWyjatek(u"Wystąpił błąd w funkcji (Tramka_lista_core_VCL::Set_Kontekst):\n"_s, &e);
    EXPECT_EQ(e.Message,
        u"Wystąpił błąd w funkcji (Tramka_lista_core_VCL::Set_Kontekst):\nNie ma takiej kolumny"_s);
    EXPECT_TRUE(shown.startsWith(e.Message));

    // Without an exception the prefix alone is shown.
    PokazWyjatek(u"Wystąpił błąd w funkcji (Tlista::Odswiez)"_s, nullptr);
    EXPECT_TRUE(shown.startsWith(u"Wystąpił błąd w funkcji (Tlista::Odswiez)"_s));
}

TEST_F(Messages, AFailedSaveNamesItsErrorNumber)
{
    // Without the host the keys stand for their texts.
    EXPECT_EQ(
        TekstBleduZapisu(547), u"Resstrings_IDS_ZapisZmianBlad2 Resstrings_IDS_NrBledu 547"_s);
    ModalResponder answer(u"MessageBox"_s, [](vcl::modal::Window &w) { w.Close(IDOK); });
    // Only the ending is compared, since the number comes last, after a space.
    PokazBladZapisu(2627);
    ASSERT_EQ(vcl::modal::History().size(), 1u);
    EXPECT_TRUE(vcl::modal::History()[0].Text.endsWith(u" 2627"_s));
}

TEST_F(Messages, TypeThreeShowsNothing)
{
    // No responder is installed because no window may open; -1 is returned in place of a button.
    EXPECT_EQ(PokazOknoKomunikatu(u"nic"_s, u"tytuł"_s, 3, false), -1);
    EXPECT_TRUE(vcl::modal::History().empty());
}

} // namespace
